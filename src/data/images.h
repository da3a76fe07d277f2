// Image slots: pictures from data/temp (extracted from gfx.dat on first use) cut into
// tiled textures and counted by loads and unloads.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "data/image_decode.h"
#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

inline constexpr int kTileSize = 512;
inline constexpr int kMaxTileColumns = 6;
inline constexpr int kMaxTileRows = 3;
inline constexpr int kHoleImageSlot = 1;
inline constexpr const char* kHoleImageName = "\"\"hole\"\"";

// Makes an image available in a slot, so that findImage(name) finds it. A leading
// double quote marks an image that stays loaded; loading a name again (with or without
// the quote) only counts one more load.
void loadimage(Engine& engine, std::string_view name);

// Start-up's preloading, so that the first frames do not stall: the text scene's
// overlay image, every cursor image, and the backgrounds and object frames of the
// interface rooms in use (taskbar, action coin, overlay), all kept for the whole game.
// Also looks up those rooms (taskbarRoom, coinRoom, overlayRoom); a coin room that
// does not exist switches the coin off.
void preloadGameImages(Engine& engine);

// Gives back one load; the last one frees the slot and its textures. The caller resets
// the imageSlot caches of the frames that named the image.
void unloadImage(Engine& engine, int slot);

// Slot 1: the built-in 256 x 256 hole picture, grey 64, 64, 64 being transparent.
void createHoleImage(Engine& engine);

// Releases the textures of every slot (shutdown); names and counts stay.
void releaseAllImageTextures(Engine& engine);

// Puts a picture into a slot as tiles: up to 6 x 3 tiles of 512 x 512, each a texture of
// power-of-two size (textureSizeFor). Without a canvas only the layout is kept. A colour
// key or an opacity map (one byte a pixel of the picture) makes pixels transparent.
void setSlotPicture(Engine& engine, Rimages& slot, const Picture& picture, std::optional<Colour> colourKey,
                    const std::vector<uint8_t>& opacity);

// Where tile (column, row), both from 1, sits in its image and the size of its texture.
// The tile's pixels fill the texture's top-left corner; the rest is transparent.
struct TileGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    int textureWidth = 0, textureHeight = 0;
};
TileGeometry tileGeometry(const Rimages& image, int column, int row);

// The smallest power of two from 32 to 512 that holds the given number of pixels.
int textureSizeFor(int pixels);

}  // namespace tessaly

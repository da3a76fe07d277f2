// Loading the bitmap fonts at start-up: the game's fonts from data/fonts.dat (one nested
// archive "font.00" + n per font) and the built-in font from data/font.dat.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Loads fonts 1..fontCount and the built-in font 100 (their glyph textures are made by
// makeGlyphTextures when the engine has a canvas), and logs "¦Gamefonts loaded (n).". A missing font archive or
// description, or a description that cannot be read, gives an error naming the file
// (start-up ends); a missing or broken glyph bitmap only leaves its texture empty.
std::optional<std::string> loadFonts(Engine& engine);

// Makes the glyph textures of a font the first time it is drawn (font numbers as
// TextState::font takes them); nothing once they are made or without a canvas.
void makeGlyphTextures(Engine& engine, int fontNumber);

// Releases the glyph textures of every font.
void releaseFonts(Engine& engine);

// A font description: textureCount, cellWidth, cellHeight, metric4, metric5 and the 224
// widths of characters 32..255, one number a line. nullopt with `error` set ("line 7:
// ...") when the text is not one.
std::optional<Rfont> parseFontDescription(std::string_view text, std::string& error);

}  // namespace tessaly

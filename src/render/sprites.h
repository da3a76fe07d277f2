// Sprites: room objects and characters as textured quads, with their position,
// perspective scale, mirroring, tint and blend mode.
#pragma once

#include <array>
#include <string>

#include "platform/canvas.h"
#include "world/character_states.h"
#include "world/engine.h"

namespace tessaly {

// Where a room's objects land: the shown room, or a room drawn as part of the
// interface (sub-room, action coin, taskbar, overlay room).
struct ObjectPlacement {
    int offsetX = 0, offsetY = 0;  // added after the room's scroll is taken off
    int alpha = 255;
    // Objects of the shown room are lit by its light and darkened by classicdark;
    // interface rooms keep the objects' own tint.
    bool shownRoom = true;
};

// The shown room's placement: shake and slide offsets, opaque.
ObjectPlacement shownRoomPlacement(const Engine& engine);

// Colour from 0..255 channels (clamped), red in the lowest byte.
Colour packColour(int red, int green, int blue, int alpha);
// Each channel times light / 255, rounded.
Colour litColour(int red, int green, int blue, const Rgb& light, int alpha);

// A loaded image's slot, or null: out-of-range and freed slots count as not loaded.
const Rimages* loadedImage(const Engine& engine, int slot);
// Draws every tile of an image at (x, y).
void drawImageTiles(Canvas& canvas, const Rimages& image, float x, float y, Colour tint, BlendMode blend);
// Draws an image stretched into a rectangle, each tile into its share of it.
void drawImageStretchedTiles(Canvas& canvas, const Rimages& image, const RectF& rect, Colour tint, BlendMode blend);
// Alpha for images with an alpha channel, opaque for the rest.
BlendMode imageBlend(const Rimages& image);

void drawRoomObject(Engine& engine, Canvas& canvas, Rroom& room, int slot, const ObjectPlacement& placement);

// Depth of a character's feet in cells, as drawn: its position less the part of the
// step still to walk.
double characterDepth(const Engine& engine, const Rroomchar& character);
// Depth layer in the scene: nearest whole cell with an exact half rounded down, at
// least 1.
int sceneLayer(double depth);
// Depth layer of the mirror pictures: nearest whole cell, halves to even, at least 1.
int mirrorLayer(double depth);
inline constexpr int kDepthLayers = 48;

// Perspective scale at a depth: full size at and below the zoom bottom row, one step
// smaller per row above it down to the top row; times scalePercent; at least 0.05.
double perspectiveScaleAt(const Rroom& room, const Rcharacter& definition, int scalePercent, double depth);
// Stores the perspective scale of a character standing in the room unless it is frozen.
// Walking speed reads the stored value, so this runs whether or not pixels are drawn.
void updatePerspectiveScale(Engine& engine, Rroomchar& character, const Rroom& room);

// The character's definition, or null when its index names none.
const Rcharacter* characterDefinition(const Engine& engine, const Rroomchar& character);
// Left-facing states are the right-facing images drawn mirrored unless the definition
// has its own.
bool drawnMirrored(const Rcharacter& definition, const Rroomchar& character);

// A character standing in a room, with its depth and depth layer.
// Left uninitialised: a RoomCharacters of 300 is made every frame, and only the first
// `count` entries, each written whole, are ever read.
struct PlacedCharacter {
    int index;
    double depth;
    int layer;
};
// The characters standing in a room whose layer (by the given rule) is one of the 48
// drawn, in character order. Fixed capacity: no allocation per frame.
struct RoomCharacters {
    std::array<PlacedCharacter, Capacity::characters> items;
    int count = 0;
    PlacedCharacter* begin() { return items.data(); }
    PlacedCharacter* end() { return items.data() + count; }
};
void collectRoomCharacters(const Engine& engine, const Rroom& room, int (*layerOf)(double), RoomCharacters& out);

// Where a character's feet are on the surface: position less the step still to walk,
// scroll taken off, shake and slide added.
struct ScreenPosition {
    double x = 0, y = 0;
};
ScreenPosition characterScreenPosition(const Engine& engine, const Rroom& room, const Rroomchar& character);
// Nearest whole pixel (halves to even) and whole pixel toward zero, of any value.
double roundPixel(double value);
double truncPixel(double value);

// Draws a character of the shown room at its stored perspective scale.
void drawCharacter(Engine& engine, Canvas& canvas, int index, bool mirrored);


// A character picture placed by its anchor. Shared by the scene and the mirror passes.
struct CharacterSprite {
    int state = 0;
    int frame = 0;
    double scale = 1.0;
    bool mirrored = false;
    bool upsideDown = false;  // floor reflections: flipped, tile rows counted from the bottom
    // Feet position on the surface. Whole pixels, kept as doubles so that any position
    // and scroll a game holds adds up without overflow.
    double baseX = 0, baseY = 0;
    double shiftY = 0;  // extra vertical shift of every tile
    Colour tint = 0xFFFFFFFF;
    bool additive = false;  // classicdark draws characters as added black
};
void drawCharacterSprite(Engine& engine, Canvas& canvas, Rcharacter& definition, const CharacterSprite& sprite);

}  // namespace tessaly

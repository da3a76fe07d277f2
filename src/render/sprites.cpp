/*
 * Draws room objects and characters onto a Canvas as textured tile quads. drawRoomObject checks
 * the slot, state and definition, then takes the stored frame and picks its tint and blend. It
 * draws the frame's two images unscaled, offset by the room scroll and the placement.
 * drawCharacter builds a CharacterSprite from the character's state, the perspective scale stored
 * by updatePerspectiveScale, its screen position and the room light. drawCharacterSprite then
 * scales each frame image about the state's anchor and maps every tile. Image lookups cache slot
 * numbers inside the frames, so drawing writes to the definitions it reads.
 */
#include "render/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "data/images.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Alpha 255 in the top byte and all colour channels zero; it is the tint for the shown room under
// classicDark.
constexpr Colour kOpaqueBlack = 0xFF000000;
// Floor for perspectiveScaleAt, so a scale is never zero or negative however far the zoom steps
// run.
constexpr double kSmallestScale = 0.05;
// Saved games and scripts can hold any scale; beyond this a sprite is not drawn.
constexpr double kLargestDrawnScale = 64.0;
// Depths far outside the 48 layers are clamped before they become ints.
constexpr double kDepthLimit = 1e6;
// Positions beyond this are clamped before rounding; nothing there is on screen.
constexpr double kPixelLimit = 1e12;

// The frame as stored, for writing its image caches; null for frames past the stored
// ones (they are empty and draw nothing).
Rframe* storedFrame(FrameList<Rframe, 30>& frames, int number) {
    // Frame numbers are 1-based: with 3 stored frames, numbers 0 and 4 both give null.
    return number >= 1 && number <= frames.stored() ? &frames.edit(number) : nullptr;
}

// Holds references into an Rframe, so writing slot updates that frame's cache; it must not outlive
// the frame.
struct FrameImage {
    const std::string& name;
    int x, y;
    int& slot;
};

// The two images of a frame in draw order, so image2 lands over image.
std::array<FrameImage, 2> frameImages(Rframe& frame) {
    return {{{frame.image, frame.imageX, frame.imageY, frame.imageSlot},
             {frame.image2, frame.image2X, frame.image2Y, frame.image2Slot}}};
}

// Objects trust their cache: unloading an image resets the caches that named it.
const Rimages* objectImage(const Engine& engine, const FrameImage& image) {
    if (image.name.empty()) return nullptr;
    // A negative slot means no lookup yet; the found slot is written back so later draws skip the
    // search.
    if (image.slot < 0) image.slot = findImage(engine, image.name);
    return loadedImage(engine, image.slot);
}

// Character images are loaded under the name with a quote in front; the cache is checked
// against that name on every draw, since another character's images may have taken the
// slot since.
const Rimages* characterImage(const Engine& engine, const FrameImage& image) {
    if (image.name.empty()) return nullptr;
    const Rimages* cached = loadedImage(engine, image.slot);
    // Accepts the cached image only if its name is exactly a quote followed by this name: for
    // "hero" the slot must hold "hero" with one quote in front and nothing else.
    const bool current = cached && cached->name.size() == image.name.size() + 1 && cached->name.front() == '"' &&
                         cached->name.ends_with(image.name);
    if (!current) image.slot = findImage(engine, image.name);
    return loadedImage(engine, image.slot);
}

int clampChannel(int value) { return std::clamp(value, 0, 255); }

// Both inputs are clamped to 0..255 and the product divided by 255, rounded half to even: channel
// 200 under light 128 gives 25600/255 = 100.39, so 100, while light 255 leaves any channel as it
// is.
int litChannel(int channel, int light) {
    return clampChannel(static_cast<int>(roundHalfEven(clampChannel(channel) * double(clampChannel(light)) / 255.0)));
}

// Precedence matters: dark beats additive, and a tint whose alpha byte is below 255 needs alpha
// blending even on an image without alpha.
BlendMode objectBlend(const Rimages& image, const Robj& definition, Colour tint, bool dark) {
    if (dark) return BlendMode::subtract;
    if (definition.additive) return BlendMode::add;
    if (image.hasAlpha || (tint >> 24) < 255) return BlendMode::alpha;
    return BlendMode::opaque;
}

Colour objectTint(const Engine& engine, const Rroom& room, const Rroomobj& object, const Robj& definition,
                  const ObjectPlacement& placement) {
    const Rgb& own = object.light;
    // Interface rooms keep the object's own light and take the placement's alpha; the shown room
    // is always opaque.
    if (!placement.shownRoom) return packColour(own.r, own.g, own.b, placement.alpha);
    if (engine.render.classicDark) return kOpaqueBlack;
    // Additive objects skip the room light, so their added colour is not dimmed by it.
    if (definition.additive) return packColour(own.r, own.g, own.b, 255);
    return litColour(own.r, own.g, own.b, room.light, 255);
}

// States outside 1..36 give frame 0, which storedFrame turns into null, so nothing is drawn.
int frameOf(const Rroomchar& character, int state) { return state >= 1 && state <= 36 ? character.frame[state] : 0; }

double zoomStepSize(int code) {
    struct Step {
        int code;
        double size;
    };
    static constexpr Step kSteps[] = {{1, 0.01}, {2, 0.02}, {4, 0.04}, {5, 0.05},
                                      {6, 0.06}, {7, 0.07}, {8, 0.08}, {9, 0.09}};
    for (const Step& step : kSteps)
        if (step.code == code) return step.size;
    // Any code not in the table, 3 among them, gives 0.03 per row.
    return 0.03;
}

// One tile's texture coordinates: the tile fills the top-left part of its texture.
struct TileQuad {
    RectF rect;
    float u, v;  // right and bottom texture coordinate of the tile's pixels
};

void mapTile(Canvas& canvas, TextureId texture, const TileQuad& quad, bool mirrored, bool upsideDown, Colour tint,
             BlendMode blend) {
    const RectF& r = quad.rect;
    // Mirroring swaps which side gets u, so the texture runs right to left across an unchanged
    // quad; upside-down does the same with v.
    const float left = mirrored ? quad.u : 0, right = mirrored ? 0 : quad.u;
    const float top = upsideDown ? quad.v : 0, bottom = upsideDown ? 0 : quad.v;
    // Corners run clockwise from top-left, and texCoords lists the same corners in the same order.
    const PointF points[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const PointF texCoords[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const Colour colours[4] = {tint, tint, tint, tint};
    canvas.mapImage(texture, points, colours, texCoords, blend);
}

// Tiles scaled by s about the image's top-left corner at (x, y). Mirrored and upside-down
// tiles are placed from the far edge of the image (at least 1 pixel in), as the engine
// always placed them.
void drawScaledTiles(Canvas& canvas, const Rimages& image, double x, double y, double s, const CharacterSprite& sprite,
                     BlendMode blend) {
    for (int row = 1; row <= image.tileRows; ++row)
        for (int column = 1; column <= image.tileColumns; ++column) {
            const size_t index = size_t((row - 1) * image.tileColumns + column - 1);
            // Tiles are stored row-major from 1-based rows and columns; missing or absent tiles
            // are skipped.
            if (index >= image.tiles.size() || !image.tiles[index]) continue;
            const TileGeometry tile = tileGeometry(image, column, row);
            if (tile.width <= 0 || tile.height <= 0) continue;
            // When mirrored, column c starts at width - c * kTileSize, so the first column lands
            // at the right; an image narrower than one tile puts it at x 1.
            const int tx = sprite.mirrored ? std::max(1, image.width - column * kTileSize) : (column - 1) * kTileSize;
            const int ty = sprite.upsideDown ? std::max(1, image.height - row * kTileSize) : (row - 1) * kTileSize;
            // Offsets and sizes are each truncated toward zero after scaling; u and v are the
            // share of the texture the pixels fill, e.g. 100 pixels in a 128 texture gives
            // 0.78125, so the padding is never sampled.
            TileQuad quad{{float(x + truncPixel(tx * s)), float(y + truncPixel(ty * s) + sprite.shiftY),
                           float(truncPixel(tile.width * s)), float(truncPixel(tile.height * s))},
                          float(tile.width) / float(tile.textureWidth),
                          float(tile.height) / float(tile.textureHeight)};
            mapTile(canvas, image.tiles[index], quad, sprite.mirrored, sprite.upsideDown, sprite.tint, blend);
        }
}

}  // namespace

// Each channel is clamped first: packColour(300, -5, 10, 255) gives 0xFF0A00FF.
Colour packColour(int red, int green, int blue, int alpha) {
    return Colour(clampChannel(red)) | Colour(clampChannel(green)) << 8 | Colour(clampChannel(blue)) << 16 |
           Colour(clampChannel(alpha)) << 24;
}

Colour litColour(int red, int green, int blue, const Rgb& light, int alpha) {
    return packColour(litChannel(red, light.r), litChannel(green, light.g), litChannel(blue, light.b), alpha);
}

// Slot -1 reads entry 0 of imageSlots; slots below -1 or past the end give null, as do entries
// with an empty name.
const Rimages* loadedImage(const Engine& engine, int slot) {
    if (slot < -1 || size_t(slot + 1) >= engine.imageSlots.size()) return nullptr;
    const Rimages& image = engine.imageSlots[size_t(slot + 1)];
    return image.name.empty() ? nullptr : &image;
}

void drawImageTiles(Canvas& canvas, const Rimages& image, float x, float y, Colour tint, BlendMode blend) {
    for (int row = 1; row <= image.tileRows; ++row)
        for (int column = 1; column <= image.tileColumns; ++column) {
            const size_t index = size_t((row - 1) * image.tileColumns + column - 1);
            if (index >= image.tiles.size() || !image.tiles[index]) continue;
            canvas.drawImage(image.tiles[index], x + float((column - 1) * kTileSize), y + float((row - 1) * kTileSize),
                             tint, blend);
        }
}

void drawImageStretchedTiles(Canvas& canvas, const Rimages& image, const RectF& rect, Colour tint, BlendMode blend) {
    // Guards the divisions below against a zero-sized image.
    if (image.width <= 0 || image.height <= 0) return;
    const float sx = rect.width / float(image.width), sy = rect.height / float(image.height);
    for (int row = 1; row <= image.tileRows; ++row)
        for (int column = 1; column <= image.tileColumns; ++column) {
            const size_t index = size_t((row - 1) * image.tileColumns + column - 1);
            if (index >= image.tiles.size() || !image.tiles[index]) continue;
            // The tile's texture may be larger than its pixels (power-of-two sizes); the
            // padding is transparent and stretches along.
            const TileGeometry tile = tileGeometry(image, column, row);
            const RectF part{rect.x + float(tile.x) * sx, rect.y + float(tile.y) * sy, float(tile.textureWidth) * sx,
                             float(tile.textureHeight) * sy};
            canvas.drawImageStretched(image.tiles[index], part, tint, blend);
        }
}

BlendMode imageBlend(const Rimages& image) { return image.hasAlpha ? BlendMode::alpha : BlendMode::opaque; }

ObjectPlacement shownRoomPlacement(const Engine& engine) {
    const RenderState& r = engine.render;
    return {r.shakeX + r.slideX, r.shakeY + r.slideY, 255, true};
}

void drawRoomObject(Engine& engine, Canvas& canvas, Rroom& room, int slot, const ObjectPlacement& placement) {
    // Object slots are 1-based.
    if (slot < 1 || slot > static_cast<int>(room.objects.size())) return;
    Rroomobj& object = room.object(slot);
    // Objects have states 1..10; unnamed objects and ones whose definition index is not valid draw
    // nothing.
    if (object.name.empty() || object.state < 1 || object.state > 10 || !engine.objects.valid(object.objectIndex))
        return;
    Robj& definition = engine.objects[object.objectIndex];
    Rframe* frame = storedFrame(definition.frames[object.state], object.frame[object.state]);
    if (!frame) return;

    // Only the shown room is darkened; interface rooms ignore classicDark.
    const bool dark = placement.shownRoom && engine.render.classicDark;
    const Colour tint = objectTint(engine, room, object, definition, placement);
    // The room scroll is taken off and the placement offset added; each image then adds its own
    // offset within the frame.
    const float x = object.x - float(room.scrollX) + float(placement.offsetX);
    const float y = object.y - float(room.scrollY) + float(placement.offsetY);
    for (const FrameImage& part : frameImages(*frame)) {
        const Rimages* image = objectImage(engine, part);
        if (!image) continue;
        drawImageTiles(canvas, *image, x + float(part.x), y + float(part.y), tint,
                       objectBlend(*image, definition, tint, dark));
    }
}

double characterDepth(const Engine& engine, const Rroomchar& character) {
    // A cell size of zero or less counts as 1, so the division cannot fail.
    const int cell = std::max(engine.cellSize, 1);
    const double depth = (double(character.y) - double(character.remainderY)) / cell;
    // NaN gives depth 0 and the clamp keeps the later int conversions in sceneLayer and
    // mirrorLayer in range.
    return std::isnan(depth) ? 0.0 : std::clamp(depth, -kDepthLimit, kDepthLimit);
}

// ceil(depth - 0.5) rounds an exact half down: 3.5 gives 3, 3.6 gives 4, and 0.2 gives 0, raised
// to 1.
int sceneLayer(double depth) { return std::max(1, static_cast<int>(std::ceil(depth - 0.5))); }

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int mirrorLayer(double depth) { return std::max(1, static_cast<int>(roundHalfEven(depth))); }

// With top row 5, bottom row 10 and step code 5 (0.05): depth 7 gives 1 - 0.05 * 3 = 0.85, depth 3
// or 5 uses the full span, 1 - 0.05 * 5 = 0.75, and depth 10 or more stays 1; the result is then
// times scalePercent / 100.
double perspectiveScaleAt(const Rroom& room, const Rcharacter& definition, int scalePercent, double depth) {
    const double top = room.zoomTopRow, bottom = room.zoomBottomRow;
    double r = 1.0;
    if (top >= depth) r = bottom - top;
    if (top < depth && depth < bottom) r = bottom - depth;
    if (depth < bottom) r = 1.0 - zoomStepSize(room.zoomStep) * r;
    r = scalePercent / 100.0 * r;
    // noZoom discards scalePercent as well as the perspective, leaving exactly 1.
    if (definition.noZoom) r = 1.0;
    return std::max(r, kSmallestScale);
}

const Rcharacter* characterDefinition(const Engine& engine, const Rroomchar& character) {
    return engine.characterDefs.valid(character.characterIndex) ? &engine.characterDefs[character.characterIndex]
                                                                : nullptr;
}

void updatePerspectiveScale(Engine& engine, Rroomchar& character, const Rroom& room) {
    const Rcharacter* definition = characterDefinition(engine, character);
    // Frozen characters and ones without a definition keep whatever scale was stored before.
    if (!definition || character.scaleFrozen) return;
    character.perspectiveScale =
        perspectiveScaleAt(room, *definition, character.scalePercent, characterDepth(engine, character));
}

bool drawnMirrored(const Rcharacter& definition, const Rroomchar& character) {
    return character.direction == 4 && !definition.ownLeftImages;
}

void drawCharacterSprite(Engine& engine, Canvas& canvas, Rcharacter& definition, const CharacterSprite& sprite) {
    if (sprite.state < 1 || sprite.state > 36) return;
    const double s = sprite.scale;
    // Written as a negated test so that NaN scales are rejected too.
    if (!(s > 0.0 && s <= kLargestDrawnScale)) return;
    Rframe* frame = storedFrame(definition.frames[sprite.state], sprite.frame);
    if (!frame) return;
    const Point anchor = definition.anchors[sprite.state];
    const int axis = definition.mirrorAxisX[sprite.state];
    for (const FrameImage& part : frameImages(*frame)) {
        const Rimages* image = characterImage(engine, part);
        if (!image) continue;
        double imageX = part.x, anchorX = anchor.x;
        if (sprite.mirrored) {
            // Reflects the image about the state's axis: axis 40, image x 10 and width 20 gives
            // 10, and anchor 15 becomes 25.
            imageX = axis - imageX - image->width;
            anchorX = axis - anchorX;
        }
        // Scaled about the anchor, so the feet stay where they are.
        const double x = sprite.baseX + truncPixel((1 - s) * anchorX + s * imageX) - anchorX;
        const double y = sprite.baseY + truncPixel((1 - s) * anchor.y + s * part.y) - anchor.y;
        drawScaledTiles(canvas, *image, x, y, s, sprite, sprite.additive ? BlendMode::add : imageBlend(*image));
    }
}

void collectRoomCharacters(const Engine& engine, const Rroom& room, int (*layerOf)(double), RoomCharacters& out) {
    // The list is rebuilt from scratch; entries follow the 1-based character order.
    out.count = 0;
    for (int index = 1; index <= engine.characters.size(); ++index) {
        const Rroomchar& character = engine.characters[index];
        if (character.name.empty() || character.roomName != room.name || !characterDefinition(engine, character))
            continue;
        const double depth = characterDepth(engine, character);
        const int layer = layerOf(depth);
        // Layers past the drawn 48 are skipped, and once items is full every later character is
        // dropped.
        if (layer > kDepthLayers || out.count >= static_cast<int>(out.items.size())) continue;
        out.items[size_t(out.count++)] = {index, depth, layer};
    }
}

// Clamping before the integer conversion keeps huge or infinite values from overflowing it.
double roundPixel(double value) { return double(roundHalfEven(std::clamp(value, -kPixelLimit, kPixelLimit))); }
double truncPixel(double value) { return double(truncToward(std::clamp(value, -kPixelLimit, kPixelLimit))); }

ScreenPosition characterScreenPosition(const Engine& engine, const Rroom& room, const Rroomchar& character) {
    const RenderState& r = engine.render;
    // Position and remainder are rounded separately before subtracting: x 100.5 rounds to 100 and
    // remainder 0.5 to 0, giving 100.
    return {roundPixel(character.x) - roundPixel(character.remainderX) - room.scrollX + r.shakeX + r.slideX,
            roundPixel(character.y) - roundPixel(character.remainderY) - room.scrollY + r.shakeY + r.slideY};
}

void drawCharacter(Engine& engine, Canvas& canvas, int index, bool mirrored) {
    if (!engine.characters.valid(index) || !engine.rooms.valid(engine.currentRoom)) return;
    Rroomchar& character = engine.characters[index];
    if (!characterDefinition(engine, character)) return;
    const Rroom& room = engine.rooms[engine.currentRoom];
    const RenderState& r = engine.render;
    CharacterSprite sprite;
    sprite.state = character.animState;
    sprite.frame = frameOf(character, character.animState);
    // Reads the scale updatePerspectiveScale last stored; drawing never recomputes it.
    sprite.scale = character.perspectiveScale;
    sprite.mirrored = mirrored;
    const ScreenPosition base = characterScreenPosition(engine, room, character);
    sprite.baseX = base.x;
    sprite.baseY = base.y;
    const auto& tint = character.tint;
    // Under classicDark the sprite gets the opaque black tint with additive blending; otherwise
    // tint entries 1..3 are red, green and blue, lit by the room light.
    sprite.tint = r.classicDark ? kOpaqueBlack : litColour(tint[1], tint[2], tint[3], room.light, 255);
    sprite.additive = r.classicDark;
    drawCharacterSprite(engine, canvas, engine.characterDefs[character.characterIndex], sprite);
}

}  // namespace tessaly

/*
 * Renders the shown room's floor and wall mirror reflections into offscreen targets and later
 * blends them into the scene. renderMirrorPictures runs first: it makes sure one floor target,
 * three wall targets and one eraser target exist. For the floor mirror and for each active
 * wall-mirror slot it draws the reflected characters into that target, builds a mask of the shapes
 * in the eraser, and clips the target with it. drawFloorMirror and drawWallMirrors then draw the
 * finished targets tinted by the room's light, so they show whatever the last renderMirrorPictures
 * call produced. Shapes are read from slots 1 to 3 of the room's fxShapes.
 */
#include "render/mirrors.h"

#include <algorithm>

#include "render/sprites.h"
#include "render/targets.h"

namespace tessaly {

namespace {

constexpr Colour kTransparentBlack = 0x00000000;
constexpr Colour kOpaqueWhite = 0xFFFFFFFF;
// As a mirror slot this value selects every slot, so all floor-mirror shapes share one target and
// one mask.
constexpr int kAllShapes = 4;
constexpr int kShapeSlots = 3;

// True for an active shape of the given kind whose slot matches, or for any slot when kAllShapes
// is passed.
bool selected(const Rfxshape& shape, int slot, int mirrorSlot, int kind) {
    return shape.active && shape.kind == kind && (mirrorSlot == kAllShapes || mirrorSlot == slot);
}

// points holds four x,y pairs in room coordinates; subtracting the scroll turns them into target
// coordinates.
void fillShape(Canvas& canvas, const Rroom& room, const Rfxshape& shape, Colour colour, BlendMode blend) {
    PointF corners[4];
    for (size_t i = 0; i < 4; ++i)
        corners[i] = {float(shape.points[i * 2]) - float(room.scrollX),
                      float(shape.points[i * 2 + 1]) - float(room.scrollY)};
    const Colour colours[4] = {colour, colour, colour, colour};
    canvas.fillQuad(corners, colours, blend);
}

RectF wholeTarget(const Engine& engine) {
    return {0, 0, float(engine.render.targetWidth), float(engine.render.targetHeight)};
}

// The eraser starts opaque white and gets a transparent hole for each shape. Punching
// the hole by subtracting white gives the same mask as writing transparent white.
void eraserRender(Canvas& canvas, const Rroom& room, int mirrorSlot, int kind) {
    for (int slot = 1; slot <= kShapeSlots; ++slot)
        if (selected(room.fxShapes[slot], slot, mirrorSlot, kind))
            fillShape(canvas, room, room.fxShapes[slot], kOpaqueWhite, BlendMode::subtract);
}

// Removes everything outside the shapes, then fades what is inside by each shape's
// strength.
void clipPolyRender(Engine& engine, Canvas& canvas, const Rroom& room, int mirrorSlot, int kind) {
    // Subtracting the eraser clears the reflection wherever the eraser is still white, which is
    // everywhere outside the holes. The multiply pass then uses each shape's strength, clamped
    // into 1..255, as its alpha.
    drawTarget(canvas, engine.render.targets.eraser, wholeTarget(engine), kOpaqueWhite, BlendMode::subtract);
    for (int slot = 1; slot <= kShapeSlots; ++slot) {
        const Rfxshape& shape = room.fxShapes[slot];
        if (!selected(shape, slot, mirrorSlot, kind)) continue;
        fillShape(canvas, room, shape, packColour(255, 255, 255, std::clamp(shape.strength, 1, 255)),
                  BlendMode::multiply);
    }
}

CharacterSprite reflection(const Engine& engine, const Rroom& room, const Rroomchar& character, int state, double scale,
                           bool mirrored) {
    CharacterSprite sprite;
    sprite.state = state;
    // Frames are read only for states 1 to 36; any other state uses frame 0.
    sprite.frame = state >= 1 && state <= 36 ? character.frame[state] : 0;
    sprite.scale = scale;
    sprite.mirrored = mirrored;
    const ScreenPosition base = characterScreenPosition(engine, room, character);
    sprite.baseX = base.x;
    sprite.baseY = base.y;
    const auto& tint = character.tint;
    // The tint is built from tint entries 1 to 3 at full alpha.
    sprite.tint = packColour(tint[1], tint[2], tint[3], 255);
    return sprite;
}

// The character upside down below its feet, at the scale of where it stands.
void drawFloorMirrorCharacter(Engine& engine, Canvas& canvas, const Rroom& room, int index, bool mirrored) {
    Rroomchar& character = engine.characters[index];
    Rcharacter& definition = engine.characterDefs[character.characterIndex];
    const double scale =
        perspectiveScaleAt(room, definition, character.scalePercent, characterDepth(engine, character));
    CharacterSprite sprite = reflection(engine, room, character, character.animState, scale, mirrored);
    sprite.upsideDown = true;
    const int state = character.animState;
    const int anchorY = state >= 1 && state <= 36 ? definition.anchors[state].y : 0;
    // The reflection starts at the feet and overlaps them by a few pixels.
    sprite.shiftY = truncPixel(anchorY * scale) - (engine.gameWidth == 320 ? 3 : 5);
    drawCharacterSprite(engine, canvas, definition, sprite);
}

// The character seen in a wall mirror standing in depth layer b: the opposite view,
// standing as far behind the mirror line as the character stands in front of it.
void drawWallMirrorCharacter(Engine& engine, Canvas& canvas, const Rroom& room, int index, bool mirrored,
                             const Rfxshape& shape) {
    Rroomchar& character = engine.characters[index];
    Rcharacter& definition = engine.characterDefs[character.characterIndex];
    // g is the character's depth and b the mirror's layer. s1 is the scale at the depth mirrored
    // across the mirror line, 2b - g, and s2 is the scale at the line itself. For g = 5 and b = 3,
    // the reflection takes the scale of depth 1.
    const double g = characterDepth(engine, character), b = shape.layer;
    const double s1 = perspectiveScaleAt(room, definition, character.scalePercent, 2 * b - g);
    const double s2 = perspectiveScaleAt(room, definition, character.scalePercent, b);
    const double cell = engine.cellSize;
    CharacterSprite sprite = reflection(engine, room, character, mirrorState(definition, character), s1, mirrored);
    // Moves the reflection up by (s1/s2 + 1) * (g - b) cells, offset by shiftY. With g - b = 2, a
    // cell of 10 and s1/s2 = 0.8, that is 16 + 20 = 36 pixels.
    sprite.baseY += truncPixel(shape.shiftY - s1 / s2 * (g - b) * cell - (g - b) * cell);
    if (shape.centreMirror) {
        // h is the distance from the room centre to the character's rounded x minus its remainder.
        // The shift h - trunc(s1/s2 * h) pulls the reflection toward the centre as it shrinks, for
        // example +20 for h = 100 and a ratio of 0.8.
        const double h = room.width / 2 - roundPixel(double(character.x) - double(character.remainderX));
        sprite.baseX += h - truncPixel(s1 / s2 * h);
    } else {
        sprite.baseX += shape.shiftX;
    }
    drawCharacterSprite(engine, canvas, definition, sprite);
}

void floorMirrorRender(Engine& engine, Canvas& canvas, const Rroom& room) {
    RoomCharacters placed;
    collectRoomCharacters(engine, room, mirrorLayer, placed);
    // Ascending layer order; the stable sort keeps collection order between equal layers.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedCharacter& a, const PlacedCharacter& b) { return a.layer < b.layer; });
    for (const PlacedCharacter& p : placed) {
        const Rroomchar& character = engine.characters[p.index];
        drawFloorMirrorCharacter(engine, canvas, room, p.index,
                                 drawnMirrored(engine.characterDefs[character.characterIndex], character));
    }
}

// Nearest layers last, so they cover the ones further back.
void wallMirrorRender(Engine& engine, Canvas& canvas, const Rroom& room, const Rfxshape& shape) {
    RoomCharacters placed;
    collectRoomCharacters(engine, room, mirrorLayer, placed);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedCharacter& a, const PlacedCharacter& b) { return a.layer > b.layer; });
    for (const PlacedCharacter& p : placed) {
        // Characters whose layer is below the mirror's layer are not reflected.
        if (p.layer < shape.layer) continue;
        const Rroomchar& character = engine.characters[p.index];
        // Drawn mirrored when the character has its own left-facing images or does not face
        // direction 3.
        const bool mirrored = engine.characterDefs[character.characterIndex].ownLeftImages || character.direction != 3;
        drawWallMirrorCharacter(engine, canvas, room, p.index, mirrored, shape);
    }
}

// All three groups must be created; the chain stops at the first failure. The three wall targets
// are numbered consecutively from wallMirrors.
bool ensureMirrorTargets(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    const int w = r.targetWidth, h = r.targetHeight;
    return ensureTargets(canvas, r.targets.floorMirror, 1, w, h, true) >= 0 &&
           ensureTargets(canvas, r.targets.wallMirrors, kShapeSlots, w, h, true) >= 0 &&
           ensureTargets(canvas, r.targets.eraser, 1, w, h, true) >= 0;
}

// One mirror picture: the reflections, then the mask of its shapes applied to them.
template <class Reflections>
void renderMirror(Engine& engine, Canvas& canvas, const Rroom& room, int target, int mirrorSlot, int kind,
                  Reflections reflections) {
    // The target is cleared to transparent black and gets the reflections, then the eraser is
    // cleared to white and gets its holes. The last call passes false, so the mask is applied to
    // the reflections already in the target.
    canvas.renderOnTarget(target, kTransparentBlack, true, reflections);
    canvas.renderOnTarget(engine.render.targets.eraser, kOpaqueWhite, true,
                          [&] { eraserRender(canvas, room, mirrorSlot, kind); });
    canvas.renderOnTarget(target, kTransparentBlack, false,
                          [&] { clipPolyRender(engine, canvas, room, mirrorSlot, kind); });
}

const Rroom* mirroredRoom(const Engine& engine) {
    // No room is returned while effect shapes are disabled or the current room index is invalid.
    if (!engine.render.fxShapesEnabled || !engine.rooms.valid(engine.currentRoom)) return nullptr;
    return &engine.rooms[engine.currentRoom];
}

}  // namespace

bool hasActiveShape(const Rroom& room, int kind) {
    return std::any_of(room.fxShapes.begin(), room.fxShapes.end(),
                       [kind](const Rfxshape& shape) { return shape.active && shape.kind == kind; });
}

void renderMirrorPictures(Engine& engine, Canvas& canvas) {
    const Rroom* room = mirroredRoom(engine);
    if (!room) return;
    const bool floor = hasActiveShape(*room, kFloorMirrorShape), wall = hasActiveShape(*room, kWallMirrorShape);
    // Nothing is rendered if no mirror shape is active or a target cannot be made.
    if (!(floor || wall) || !ensureMirrorTargets(engine, canvas)) return;
    const RenderTargetGroups& targets = engine.render.targets;
    if (floor)
        renderMirror(engine, canvas, *room, targets.floorMirror, kAllShapes, kFloorMirrorShape,
                     [&] { floorMirrorRender(engine, canvas, *room); });
    // Each active wall slot has its own target, wallMirrors + slot - 1, masked by its own shape
    // only.
    for (int slot = 1; slot <= kShapeSlots; ++slot) {
        const Rfxshape& shape = room->fxShapes[slot];
        if (!selected(shape, slot, slot, kWallMirrorShape)) continue;
        renderMirror(engine, canvas, *room, targets.wallMirrors + slot - 1, slot, kWallMirrorShape,
                     [&] { wallMirrorRender(engine, canvas, *room, shape); });
    }
}

void drawFloorMirror(Engine& engine, Canvas& canvas, const Rroom& room) {
    if (!engine.render.fxShapesEnabled || !hasActiveShape(room, kFloorMirrorShape)) return;
    // The picture is drawn over the whole target, tinted by the room light at full alpha.
    drawTarget(canvas, engine.render.targets.floorMirror, wholeTarget(engine),
               packColour(room.light.r, room.light.g, room.light.b, 255), BlendMode::alpha);
}

void drawWallMirrors(Engine& engine, Canvas& canvas, const Rroom& room, int layer) {
    // Wall mirrors are skipped while their targets have not been created.
    if (!engine.render.fxShapesEnabled || engine.render.targets.wallMirrors < 0) return;
    for (int slot = 1; slot <= kShapeSlots; ++slot) {
        const Rfxshape& shape = room.fxShapes[slot];
        // Only shapes whose layer equals the depth layer being drawn are shown here, so each wall
        // mirror appears once in the scene's layer order.
        if (!shape.active || shape.kind != kWallMirrorShape || shape.layer != layer) continue;
        drawTarget(canvas, engine.render.targets.wallMirrors + slot - 1, wholeTarget(engine),
                   packColour(room.light.r, room.light.g, room.light.b, 255), BlendMode::alpha);
    }
}

}  // namespace tessaly

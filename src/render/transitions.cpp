// The eight screen changes of room changes, drawn in the interface pass while the
// screen fades out or in.
#include <algorithm>

#include "data/images.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Opaque black, with alpha in the top byte.
constexpr Colour kBlack = 0xFF000000;
constexpr Colour kTransparentBlack = 0x00000000;

int rnd(double value) { return int(roundHalfEven(value)); }

// Sizes a change is drawn with: the game's, the device's and the level clamped to 0..255.
struct Change {
    // Fields: w and h are the game size, dw and dh the display size, and level the fade level.
    int w, h, dw, dh, level;
};

RectF edges(float left, float top, float right, float bottom) { return {left, top, right - left, bottom - top}; }

// Multiplies the display by a grey of the level: 255 leaves it unchanged, 128 roughly halves it, 0
// gives black.
void drawFadeBlack(Engine&, Canvas& canvas, const Change& c) {
    canvas.fillRect(edges(0, 0, float(c.dw), float(c.dh)), packColour(c.level, c.level, c.level, 255),
                    BlendMode::multiply);
}

// Bars close in from all four sides; they are erased to black.
void drawRectangle(Engine&, Canvas& canvas, const Change& c) {
    // Bar thickness grows as the level falls, from 0 at 255 to half the game size at 0, e.g. h
    // 480, level 127 gives rnd(240/255·128) = 120. The side bars span v..dh so they do not repeat
    // the top bar's area.
    const float v = float(rnd((c.h / 2) / 255.0 * (255 - c.level)));
    const float h = float(rnd((c.w / 2) / 255.0 * (255 - c.level)));
    const float dw = float(c.dw), dh = float(c.dh);
    for (const RectF& bar : {edges(0, 0, dw, v), edges(0, dh - v, dw, dh), edges(0, v, h, dh), edges(dw - h, v, dw, dh)})
        if (bar.width > 0 && bar.height > 0) canvas.eraseRect(bar, kTransparentBlack);
}

void drawCircle(Engine& engine, Canvas& canvas, const Change& c) {
    // The radius runs from 0 at level 0 to twice the half-size at 255, e.g. w 640, level 64 gives
    // rx = rnd(160.6) = 161. The hole image fills the ellipse's box, and black bands fill the
    // screen outside it.
    const int ry = rnd((c.h / 2) / 255.0 * 2 * c.level), rx = rnd((c.w / 2) / 255.0 * 2 * c.level);
    const float left = float(c.w / 2 - rx), top = float(c.h / 2 - ry);
    const float right = float(c.w / 2 + rx), bottom = float(c.h / 2 + ry);
    if (const Rimages* hole = loadedImage(engine, kHoleImageSlot); hole && hole->tiles[0])
        canvas.drawImageStretched(hole->tiles[0], edges(left, top, right, bottom), 0xFFFFFFFF, BlendMode::alpha);
    const float w = float(c.w), h = float(c.h);
    // The top and bottom bands are drawn only when at least one pixel is left above the box; the
    // side bands likewise.
    if (c.h / 2 - ry >= 1) {
        canvas.fillRect(edges(0, 0, w, top), kBlack, BlendMode::opaque);
        canvas.fillRect(edges(0, bottom, w, h), kBlack, BlendMode::opaque);
    }
    if (c.w / 2 - rx >= 1) {
        canvas.fillRect(edges(0, top, left, h), kBlack, BlendMode::opaque);
        canvas.fillRect(edges(right, top, w, h), kBlack, BlendMode::opaque);
    }
}

void drawShutters(Engine&, Canvas& canvas, const Change& c) {
    // Band t starts at t·(h/10) and is 256−level−10t tall, capped at 50. For example, level 200
    // draws six bands of 50, 46, 36, 26, 16 and 6; level 0 draws all ten at 50.
    for (int t = 0; t <= 9 && 10 * t < 256 - c.level; ++t) {
        const int height = std::min(50, (256 - c.level) - 10 * t);
        canvas.fillRect({0, float(t * (c.h / 10)), float(c.w), float(height)}, kBlack, BlendMode::opaque);
    }
}

// Four quarters sweep round the centre like clock hands.
void drawClock(Engine&, Canvas& canvas, const Change& c) {
    const float cx = float(c.w / 2), cy = float(c.h / 2), w = float(c.w), h = float(c.h);
    for (int k = 0; k < 4; ++k) {
        // The darkness 255−level is split into four shares of up to 64, and quarter k moves only
        // once the earlier ones are full. For example, level 100 gives shares 64, 64 and 27 and
        // skips quarter 3.
        const int share = std::min(64, 255 - c.level - 64 * k);
        if (share < 1) continue;
        const float dx = float(rnd(c.w / 64.0 * share)), dy = float(rnd(c.h / 64.0 * share));
        const PointF ends[4][2] = {{{cx, cy - h}, {cx + dx, cy - h + dy}},
                                   {{cx + w, cy}, {cx + w - dx, cy + dy}},
                                   {{cx, cy + h}, {cx - dx, cy + h - dy}},
                                   {{cx - w, cy}, {cx - w + dx, cy - dy}}};
        // The triangle is passed as a quad whose fourth corner repeats the third.
        const PointF triangle[4] = {{cx, cy}, ends[k][0], ends[k][1], ends[k][1]};
        const Colour colours[4] = {kBlack, kBlack, kBlack, kBlack};
        canvas.fillQuad(triangle, colours, BlendMode::opaque);
    }
}

void drawBlend(Engine& engine, Canvas& canvas, const Change& c) {
    if (engine.screenState == "voll") return;
    // Opacity rises as the level falls. A held snapshot is drawn over the whole target at that
    // alpha; otherwise black is blended at the same alpha.
    const int alpha = std::clamp(255 - c.level, 0, 255);
    const RenderState& r = engine.render;
    const TextureId snapshot = r.targets.snapshot >= 0 ? canvas.targetTexture(r.targets.snapshot) : 0;
    if (engine.schedule.snapshotHeld && snapshot)
        canvas.drawImageStretched(snapshot, {0, 0, float(r.targetWidth), float(r.targetHeight)},
                                  packColour(255, 255, 255, alpha), BlendMode::alpha);
    else
        canvas.fillRect({0, 0, float(c.w), float(c.h)}, packColour(0, 0, 0, alpha), BlendMode::alpha);
}

using ChangeDrawer = void (*)(Engine&, Canvas&, const Change&);
// Indexed by fadeKind: 0 draws nothing, and 6 and 7 both draw the blend.
constexpr ChangeDrawer kDrawers[] = {nullptr,      drawFadeBlack, drawRectangle, drawCircle,
                                     drawShutters, drawClock,     drawBlend,     drawBlend};

}  // namespace

void drawScreenChange(Engine& engine, Canvas& canvas) {
    // A blend keeps showing its snapshot while the screen is empty between the rooms,
    // so the old picture never gives way to black before the new one comes in.
    const bool blend = engine.fadeKind == 6 || engine.fadeKind == 7;
    if (engine.screenState != "fadein" && engine.screenState != "fadeout" && !(blend && engine.screenState == "leer")) return;
    // Out-of-range kinds and the empty slot 0 draw nothing.
    if (engine.fadeKind < 0 || engine.fadeKind >= int(std::size(kDrawers)) || !kDrawers[engine.fadeKind]) return;
    const Change change{engine.gameWidth, engine.gameHeight, engine.displayWidth, engine.displayHeight,
                        std::clamp(engine.schedule.fadeLevel, 0, 255)};
    kDrawers[engine.fadeKind](engine, canvas, change);
}

}  // namespace tessaly

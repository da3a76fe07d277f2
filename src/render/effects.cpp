// Screen effects: the overlays at the end of the scene pass, the target passes of the
// tick and the compositions of the device render.
#include "render/effects.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "render/frame.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "render/targets.h"
#include "world/text.h"

namespace tessaly {

namespace {

// These colours carry alpha in the top byte, unlike plain RGB values.
constexpr Colour kWhite = 0xFFFFFFFF;
constexpr Colour kBlack = 0xFF000000;
constexpr Colour kTransparentBlack = 0x00000000;
// Thirteen 256 x 256 textures: 0..5 grey noise, 6..11 colour noise, 12 the scanline pattern.
constexpr int kNoiseSize = 256;
constexpr int kNoiseTextures = 13;
constexpr int kScanlineTexture = 12;

int rnd(double value) { return int(roundHalfEven(value)); }

// The overlays, and the monitor blink in finishEffectFrame, are skipped while screenState is
// "leer".
bool shown(const Engine& engine) { return engine.screenState != "leer"; }

// ---- Noise bank: made once, from a random source of its own so that drawing never
// changes the game's random numbers ----

std::vector<uint8_t> noisePixels(std::mt19937& random, bool colour) {
    // Levels run 0..254. The grey draw happens for every pixel even in colour mode, so each colour
    // pixel uses four numbers from the generator, not three.
    std::vector<uint8_t> rgba(size_t(kNoiseSize) * kNoiseSize * 4);
    std::uniform_int_distribution<int> level(0, 254);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const int grey = level(random);
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = uint8_t(colour ? level(random) : grey);
        rgba[i + 3] = 255;
    }
    return rgba;
}

// White with a black line on every third row.
std::vector<uint8_t> scanlinePixels() {
    // Starts all white and opaque; only the colour bytes of the lined rows are set to black, so
    // alpha stays 255.
    std::vector<uint8_t> rgba(size_t(kNoiseSize) * kNoiseSize * 4, 255);
    // Rows 3i + 2 for i = 0..85; the last one (257) falls outside the texture.
    for (int i = 0; 3 * i + 2 < kNoiseSize; ++i)
        for (int x = 0; x < kNoiseSize; ++x) {
            uint8_t* p = &rgba[(size_t(3 * i + 2) * kNoiseSize + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 0;
        }
    return rgba;
}

// Built lazily on first use, and the group number is kept in the render targets so later calls
// return at once. The fixed seed gives the same noise every run. Each set of pixels goes through a
// temporary texture, is drawn opaque into its target, and the texture is released. Returns -1 when
// ensureTargets fails.
int noiseBank(Engine& engine, Canvas& canvas) {
    int& group = engine.render.targets.noiseBank;
    if (group >= 0) return group;
    if (ensureTargets(canvas, group, kNoiseTextures, kNoiseSize, kNoiseSize, false) < 0) return -1;
    std::mt19937 random(0x7e55a1);
    for (int i = 0; i < kNoiseTextures; ++i) {
        const std::vector<uint8_t> pixels = i == kScanlineTexture ? scanlinePixels() : noisePixels(random, i >= 6);
        const TextureId texture = canvas.createTexture({kNoiseSize, kNoiseSize, pixels.data()});
        canvas.renderOnTarget(group + i, kBlack, true, [&] {
            canvas.drawImageStretched(texture, {0, 0, float(kNoiseSize), float(kNoiseSize)}, kWhite,
                                      BlendMode::opaque);
        });
        canvas.releaseTexture(texture);
    }
    return group;
}

// ---- Overlays ----

// First and second colour alphas of the three parts of a bolt's path.
struct BoltAlphas {
    // The alphas of the line from `from` to the first point (start and end of that line), of the
    // middle lines, and of the line from the last point to `to`.
    int startFirst, startSecond, middle, endFirst, endSecond;
};
// The after-glow fades out along its first line, keeps 0x88 in the middle and fades in on its last
// line.
constexpr BoltAlphas kAfterGlow{0x77, 0, 0x88, 0, 0x88};
constexpr BoltAlphas kFull{255, 255, 255, 255, 255};

// Draws count + 1 lines: from, the count points in order, then to. It reads points[count - 1], so
// count must be at least 1; drawLightning checks that.
void boltPath(Canvas& canvas, const LightningBolt& bolt, const std::array<EffectPoint, kLightningMaxPoints>& points,
              int count, const BoltAlphas& a) {
    auto colour = [&](int alpha) { return packColour(bolt.red, bolt.green, bolt.blue, alpha); };
    auto at = [](const EffectPoint& p) { return PointF{float(p.x), float(p.y)}; };
    canvas.antialiasedLine(at(bolt.from), at(points[0]), colour(a.startFirst), colour(a.startSecond), BlendMode::alpha);
    for (int i = 1; i < count; ++i)
        canvas.antialiasedLine(at(points[size_t(i - 1)]), at(points[size_t(i)]), colour(a.middle), colour(a.middle),
                               BlendMode::alpha);
    canvas.antialiasedLine(at(points[size_t(count - 1)]), at(bolt.to), colour(a.endFirst), colour(a.endSecond),
                           BlendMode::alpha);
}

void drawLightning(Engine& engine, Canvas& canvas) {
    for (const LightningBolt& bolt : engine.effects.lightning) {
        if (!bolt.active) continue;
        // The previous bolt as an after-glow, the current one in full.
        if (bolt.previousCount > 0) boltPath(canvas, bolt, bolt.previous, bolt.previousCount, kAfterGlow);
        if (bolt.currentCount > 0) boltPath(canvas, bolt, bolt.current, bolt.currentCount, kFull);
    }
}

// The level is the alpha of a fill in half the room's light colour; with no valid room the default
// Rgb is used.
void drawFog(Engine& engine, Canvas& canvas) {
    const int level = engine.effects.fog.current;
    if (level <= 0) return;
    Rgb light;
    if (engine.rooms.valid(engine.currentRoom)) light = engine.rooms[engine.currentRoom].light;
    const RenderState& r = engine.render;
    canvas.fillRect({0, 0, float(r.targetWidth), float(r.targetHeight)},
                    packColour(light.r / 2, light.g / 2, light.b / 2, level), BlendMode::alpha);
}

// The noise target is stretched over the game area, with the level as alpha; nothing is drawn at
// level 0 or when the bank cannot be made. Callers choose the index as frameCounter / 2, so each
// texture holds for two counter values.
void drawNoiseTexture(Engine& engine, Canvas& canvas, int index, int level, BlendMode blend) {
    if (level <= 0) return;
    const int bank = noiseBank(engine, canvas);
    if (bank < 0) return;
    drawTarget(canvas, bank + index, {0, 0, float(engine.gameWidth), float(engine.gameHeight)}, packColour(255, 255, 255, level),
               blend);
}

// Three black bars, each a fifth of the height, half the height apart and moved by barOffset. Once
// blink reaches 26 of its 1..50 cycle, they drop by a quarter of the height. For h = 480: bars 96
// high at barOffset, 240 + barOffset and 480 + barOffset, and 120 lower during the second half.
void drawMonitor(Engine& engine, Canvas& canvas) {
    const Monitor& m = engine.effects.monitor;
    const int h = engine.gameHeight;
    const float u = m.blink >= 26 ? float(h / 4) : 0;
    const float barHeight = float(h) / 5;
    for (float y : {u + m.barOffset, u + h / 2.0f + m.barOffset, u + h + m.barOffset})
        canvas.fillRect({0, y, float(engine.gameWidth), barHeight}, packColour(0, 0, 0, m.level), BlendMode::alpha);
}

// Adds a grey of 15 * flicker to brighten the frame, then draws each scratch as a line leaning 4
// pixels across the height. Dust quads show only while dustCountdown is below 4, their four
// corners with different alphas.
void drawSuper8(Engine& engine, Canvas& canvas) {
    const Super8& s = engine.effects.super8;
    const int grey = 15 * s.flicker;
    canvas.fillRect({0, 0, float(engine.gameWidth), float(engine.gameHeight)}, packColour(grey, grey, grey, 255),
                    BlendMode::add);
    for (int x : s.scratchX)
        canvas.antialiasedLine({float(x), 0}, {float(x + 4), float(engine.gameHeight)}, packColour(0, 0, 0, 0x66),
                               packColour(0, 0, 0, 0x44), BlendMode::alpha);
    if (s.dustCountdown >= 4) return;
    static constexpr int kDustAlpha[4] = {0x66, 0x44, 0x99, 0x77};
    const Colour colours[4] = {packColour(0, 0, 0, kDustAlpha[0]), packColour(0, 0, 0, kDustAlpha[1]), packColour(0, 0, 0, kDustAlpha[2]),
                               packColour(0, 0, 0, kDustAlpha[3])};
    for (const auto& quad : s.dust) {
        const PointF points[4] = {{float(quad[0].x), float(quad[0].y)},
                                  {float(quad[1].x), float(quad[1].y)},
                                  {float(quad[2].x), float(quad[2].y)},
                                  {float(quad[3].x), float(quad[3].y)}};
        canvas.fillQuad(points, colours, BlendMode::alpha);
    }
}

// ---- Target passes ----

int targetOf(int group, int index) { return group < 0 ? -1 : group + index; }

// The scene group holds two targets; frameParity picks one, and the result is -1 while the group
// does not exist.
int lastScene(const Engine& engine) { return targetOf(engine.render.targets.scene, engine.render.frameParity); }

// copyrender at the target's own size: the caller passes the size.
void copySceneSized(Engine& engine, Canvas& canvas, int target, float width, float height) {
    // Clears the target and stretches the scene opaque into (0, 0, width, height). It does nothing
    // without a scene texture or a target.
    const TextureId scene = canvas.targetTexture(lastScene(engine));
    if (!scene || target < 0) return;
    canvas.renderOnTarget(target, kTransparentBlack, true,
                          [&] { canvas.drawImageStretched(scene, {0, 0, width, height}, kWhite, BlendMode::opaque); });
}

// Runs only when capture is set, which finishEffectFrame clears after advancing the ring. It
// writes slot ring - 1 of five half-size targets, e.g. 320 x 240 for a 640 x 480 scene.
void captureTrail(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    const MotionBlur& m = engine.effects.motionBlur;
    if (!m.capture) return;
    const int w = r.targetWidth / 2, h = r.targetHeight / 2;
    if (ensureTargets(canvas, r.targets.trail, 5, w, h, false) < 0) return;
    copySceneSized(engine, canvas, r.targets.trail + m.ring - 1, float(w), float(h));
}

// Four full-size targets per group: the pair at index parity and parity + 2 belongs to each frame
// parity.
int waterTargets(Engine& engine, Canvas& canvas, int& group) {
    const RenderState& r = engine.render;
    return ensureTargets(canvas, group, 4, r.targetWidth, r.targetHeight, true);
}

// Erases lines first..last (inclusive) of every 64-line period, shifted up by the phase.
void eraseBands(Engine& engine, Canvas& canvas, int first, int last) {
    // Periods are counted to gameHeight / 64 + 1 so the upward phase shift still leaves the bottom
    // covered. For example, band 12..55 with phase 10 erases rows 2..45 in the first period, then
    // 66..109, and so on.
    const int phase = engine.effects.underwater.phase;
    const float width = float(engine.render.targetWidth);
    for (int b = 0; b <= engine.gameHeight / 64 + 1; ++b) {
        const int top = b * 64 - phase + first;
        canvas.eraseRect({0, float(top), width, float(last - first + 1)}, kTransparentBlack);
    }
}

struct Band {
    int first, last;
};
// Per pass, the parts of each 64-line period that are erased.
constexpr std::array<std::array<Band, 2>, 4> kUnderwaterErased{{
    {{{0, 3}, {12, 55}}},
    {{{0, 11}, {24, 63}}},
    {{{0, 35}, {44, 55}}},
    {{{0, 43}, {56, 63}}},
}};

void underwaterPasses(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    if (waterTargets(engine, canvas, r.targets.waterA) < 0 || waterTargets(engine, canvas, r.targets.waterB) < 0)
        return;
    const int p = r.frameParity;
    const int targets[4] = {r.targets.waterA + p, r.targets.waterA + p + 2, r.targets.waterB + p,
                            r.targets.waterB + p + 2};
    for (int pass = 0; pass < 4; ++pass) {
        copySceneSized(engine, canvas, targets[pass], float(r.targetWidth), float(r.targetHeight));
        canvas.renderOnTarget(targets[pass], kTransparentBlack, false, [&] {
            for (const Band& band : kUnderwaterErased[size_t(pass)]) eraseBands(engine, canvas, band.first, band.last);
        });
    }
}

// Keeps the lines whose heat value is the pass number: every other run is erased.
void eraseOtherHeatLines(Engine& engine, Canvas& canvas, int pass) {
    const std::vector<uint8_t>& lines = engine.effects.heat.lines;
    const float width = float(engine.render.targetWidth);
    size_t start = 0;
    while (start < lines.size()) {
        if (lines[start] == pass) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < lines.size() && lines[end] != pass) ++end;
        canvas.eraseRect({0, float(start), width, float(end - start)}, kTransparentBlack);
        start = end;
    }
}

// Whether the scene target is drawn at its own size (not doubled). Then heat takes its
// rows straight from the scene picture, each shifted by its pass (see heatRowShifts);
// scaled up, a row would be filtered with its neighbours, so the rows are first copied
// into targets of their own with the others erased.
bool sceneAtOwnSize(const Engine& engine) {
    // Compares the drawn size with the target size in both directions; any scaling counts as not
    // at its own size.
    const RenderState& r = engine.render;
    return r.targetDrawWidth == r.targetWidth && r.targetDrawHeight == r.targetHeight;
}

// Heat uses only the first group: pass 1 goes into index parity and pass 2 into parity + 2, the
// same pair underwater uses.
void heatPasses(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    if (waterTargets(engine, canvas, r.targets.waterA) < 0) return;
    for (int pass = 1; pass <= 2; ++pass) {
        const int target = r.targets.waterA + r.frameParity + 2 * (pass - 1);
        copySceneSized(engine, canvas, target, float(r.targetWidth), float(r.targetHeight));
        canvas.renderOnTarget(target, kTransparentBlack, false, [&] { eraseOtherHeatLines(engine, canvas, pass); });
    }
}

// Divisor of the pixelate level: half, quarter, eighth size.
int pixelateDivisor(int level) { return 1 << std::clamp(level, 1, 3); }

// The level is clamped to 1..3, giving divisors 2, 4 and 8, and each level has its own pair of
// targets. For 640 x 480 at level 2 the targets are 160 x 120. Returns -1 when the targets cannot
// be made.
int pixelateTarget(Engine& engine, Canvas& canvas, int parity) {
    RenderState& r = engine.render;
    const int level = std::clamp(engine.effects.pixelate.level, 1, 3);
    const int d = pixelateDivisor(level);
    int& group = r.targets.pixelate[size_t(level - 1)];
    if (ensureTargets(canvas, group, 2, r.targetWidth / d, r.targetHeight / d, false) < 0) return -1;
    return group + parity;
}

void pixelatePass(Engine& engine, Canvas& canvas) {
    // Writes the target of the other parity, frameParity ^ 1.
    const int target = pixelateTarget(engine, canvas, engine.render.frameParity ^ 1);
    const int d = pixelateDivisor(engine.effects.pixelate.level);
    copySceneSized(engine, canvas, target, float(engine.render.targetWidth / d), float(engine.render.targetHeight / d));
}

// ---- Compositions ----

struct Quad {
    PointF points[4];
};

// The picture's corners: drugged offsets, the zoom and its shift, then flip and mirror.
Quad cornerQuad(const Engine& engine, const std::array<EffectPoint, 4>& c) {
    // zx and zy are how much the zoom adds to the size: at 150 percent with dw = 640, zx = 320, so
    // the right edge reaches 960. bx is the zoom shift: with z.x = 100 it is 150 - 100 = 50,
    // moving the picture 50 pixels left. The drugged offsets push each corner outward. Flip and
    // mirror reflect about the display size, not the draw size.
    const RenderState& r = engine.render;
    const Zoom& z = engine.effects.zoom;
    const double dw = r.targetDrawWidth, dh = r.targetDrawHeight;
    const double percent = z.current;
    const double zx = rnd(dw / 100 * percent - dw), zy = rnd(dh / 100 * percent - dh);
    const double bx = rnd(z.x / 100.0 * percent) - z.x, by = rnd(z.y / 100.0 * percent) - z.y;
    const double points[4][2] = {{-c[0].x - bx, -c[0].y - by},
                                 {dw + c[1].x + zx - bx, -c[1].y - by},
                                 {dw + c[2].x + zx - bx, dh + c[2].y + zy - by},
                                 {-c[3].x - bx, dh + c[3].y + zy - by}};
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        double x = points[i][0], y = points[i][1];
        if (engine.effects.flip) y = engine.displayHeight - y;
        if (engine.effects.mirror) x = engine.displayWidth - x;
        quad.points[i] = {float(x), float(y)};
    }
    return quad;
}

void mapOnto(Canvas& canvas, TextureId texture, const Quad& quad, Colour tint, BlendMode blend) {
    // The whole texture, 0..1 in both directions, goes onto the quad's corners in order, with the
    // same tint at each corner.
    static constexpr PointF kWhole[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Colour colours[4] = {tint, tint, tint, tint};
    canvas.mapImage(texture, quad.points, colours, kWhole, blend);
}

Quad rectQuad(const RectF& r) {
    const float right = r.x + r.width, bottom = r.y + r.height;
    return {{{r.x, r.y}, {right, r.y}, {right, bottom}, {r.x, bottom}}};
}

std::optional<RectF> uprightRect(const Quad& quad) {
    const PointF* p = quad.points;
    // Accepted only when the edges are axis-aligned in corner order. A mirrored or flipped quad
    // still qualifies, with a negative width or height passed on as it is.
    if (p[0].y != p[1].y || p[2].y != p[3].y || p[0].x != p[3].x || p[1].x != p[2].x) return std::nullopt;
    return RectF{p[0].x, p[0].y, p[1].x - p[0].x, p[3].y - p[0].y};
}

// One picture of the composition: a texture over a quad (its corners in the order of
// the texture's).
struct Composed {
    TextureId texture;
    Quad quad;
    Colour tint;
    BlendMode blend;
    // An empty span by default; heat fills it with one shift per row.
    std::span<const float> rowShifts = {};
    bool nearestAllowed = false;
};

// Draws a stack bottom first inside `area`: as canvas layers (in one pass where the
// device can) when every quad is an upright rectangle, else quad by quad under a clip.
void drawStack(Canvas& canvas, const RectF& area, std::optional<Colour> under, const std::vector<Composed>& stack) {
    std::vector<Layer> layers;
    for (const Composed& c : stack) {
        const std::optional<RectF> rect = uprightRect(c.quad);
        // The first quad that is not upright stops the collection, so the single-pass path is
        // taken only when every picture is a rectangle.
        if (!rect) break;
        layers.push_back({c.texture, *rect, c.tint, c.blend, c.rowShifts, c.nearestAllowed});
    }
    if (layers.size() == stack.size()) {
        canvas.drawLayers(area, under, layers);
        return;
    }
    // On the slow path, the background is erased once, then each picture is drawn in stack order:
    // rectangles as one-layer draws, other quads mapped under a clip of the area, with the clip
    // removed after each.
    if (under) canvas.eraseRect(area, *under);
    for (const Composed& c : stack) {
        if (const std::optional<RectF> rect = uprightRect(c.quad)) {
            const Layer layer{c.texture, *rect, c.tint, c.blend, c.rowShifts, c.nearestAllowed};
            canvas.drawLayers(area, std::nullopt, {&layer, 1});
            continue;
        }
        canvas.setClipRect(area);
        mapOnto(canvas, c.texture, c.quad, c.tint, c.blend);
        canvas.setClipRect(std::nullopt);
    }
}

// Heat needs both remaining ticks and a per-row table.
bool heatShown(const Engine& engine) { return engine.effects.heat.ticksLeft > 0 && !engine.effects.heat.lines.empty(); }

// Horizontal shift of the two heat passes' rows.
constexpr float kHeatShift[2] = {0.7f, 1.4f};

bool trailsShown(const Engine& engine) {
    const MotionBlur& m = engine.effects.motionBlur;
    // Trails are drawn only after counter passes 10 and once the trail targets exist.
    return m.on && m.counter > 10 && engine.render.targets.trail >= 0;
}

// The trail target of the n-th newest trail (1..4).
int trailTarget(const Engine& engine, int n) {
    // The slot number wraps from 6 back to 1. With ring 4, n = 1..4 gives slots 4, 5, 1, 2, that
    // is target indexes 3, 4, 0, 1.
    int k = engine.effects.motionBlur.ring + n - 1;
    if (k > 5) k -= 5;
    return engine.render.targets.trail + k - 1;
}

// While drugged is settled the four trails lie on one quad: they are first mixed at
// their own size as the picture weighs them, and the picture samples that one texture.
// Each trail is drawn over the older ones with the strength a, so from the newest the
// weights are a, a(1-a), a(1-a)^2, a(1-a)^3; the mix holds them divided by their sum,
// and is drawn with that sum as its alpha.
bool trailsMixed(const Engine& engine) { return trailsShown(engine) && engine.effects.drugged.settled; }

// Strength is clamped to 0..255. At 128, a = 0.502 and the weights are 0.502, 0.250, 0.125 and
// 0.062, summing to 0.938.
std::array<double, 4> trailWeights(const MotionBlur& m) {
    const double a = std::clamp(m.strength, 0, 255) / 255.0;
    return {a, a * (1 - a), a * (1 - a) * (1 - a), a * (1 - a) * (1 - a) * (1 - a)};
}

void mixTrails(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    if (!trailsMixed(engine)) return;
    const float w = float(r.targetWidth / 2), h = float(r.targetHeight / 2);
    if (ensureTargets(canvas, r.targets.trailMix, 1, int(w), int(h), false) < 0) return;
    const std::array<double, 4> weights = trailWeights(engine.effects.motionBlur);
    // Oldest first, each over the mix of the older ones with its share of them all.
    std::vector<Layer> layers;
    double older = 0;
    // Each layer's share is its weight over the sum of itself and all older ones. At strength 128
    // the shares come to 255 for the oldest (drawn opaque), then 170, 146 and 136 for the newest.
    // The result is the weights divided by their sum.
    for (int n = 4; n >= 1; --n) {
        older += weights[size_t(n - 1)];
        const int share = older > 0 ? rnd(255 * weights[size_t(n - 1)] / older) : 255;
        layers.push_back({canvas.targetTexture(trailTarget(engine, n)), {0, 0, w, h}, packColour(255, 255, 255, share),
                          n == 4 ? BlendMode::opaque : BlendMode::alpha, {}});
    }
    canvas.renderOnTarget(r.targets.trailMix, kBlack, false, [&] { canvas.drawLayers({0, 0, w, h}, kBlack, layers); });
}

// The motion-blur trails, oldest first (or their mix).
void addTrails(Engine& engine, Canvas& canvas, std::vector<Composed>& stack) {
    const RenderState& r = engine.render;
    const MotionBlur& m = engine.effects.motionBlur;
    if (!trailsShown(engine)) return;
    if (trailsMixed(engine) && r.targets.trailMix >= 0) {
        const std::array<double, 4> weights = trailWeights(m);
        // At strength 128 the sum 0.938 gives an alpha of 239, restoring the total strength the
        // mix left out.
        const int alpha = rnd(255 * (weights[0] + weights[1] + weights[2] + weights[3]));
        stack.push_back({canvas.targetTexture(r.targets.trailMix), cornerQuad(engine, engine.effects.drugged.current),
                         packColour(255, 255, 255, alpha), BlendMode::alpha});
        return;
    }
    for (int n = 4; n >= 1; --n) {
        const int k = trailTarget(engine, n) - r.targets.trail;
        // While the drugged corners are moving, each trail keeps the corners that
        // finishEffectFrame stored for its slot; once settled, all use the current ones. Slots
        // without a texture are skipped.
        const Quad quad =
            cornerQuad(engine, engine.effects.drugged.settled ? engine.effects.drugged.current : m.trailCorners[size_t(k)]);
        const TextureId texture = canvas.targetTexture(r.targets.trail + k);
        if (texture) stack.push_back({texture, quad, packColour(255, 255, 255, m.strength), BlendMode::alpha});
    }
}

// Indexed by the bloom type minus one; types outside 1..5 draw nothing.
constexpr BlendMode kBloomBlends[] = {BlendMode::add, BlendMode::subtract, BlendMode::alpha, BlendMode::multiply,
                                      BlendMode::minimum};

void addBloom(Engine& engine, TextureId picture, std::vector<Composed>& stack) {
    const BloomFamily& b = engine.effects.bloom;
    if (b.amount <= 0 || b.type < 1 || b.type > 5) return;
    const RenderState& r = engine.render;
    // The copies of the scene picture at its own size grow by at most 48 pixels: how they
    // are filtered does not show, and sampling the nearest texel costs software GL far
    // less. A smaller picture (pixelate, blur) or a doubled one keeps the canvas's filtering.
    const bool ownSize = !engine.effects.pixelate.on && sceneAtOwnSize(engine);
    const int alpha = int(b.strength * b.amount);
    const double dw = r.targetDrawWidth, dh = r.targetDrawHeight;
    const double ow = engine.displayWidth, oh = engine.displayHeight;
    // Types 1..3 add six copies and types 4..5 add two. Copy a starts 4a pixels above and to the
    // left, and reaches 8a past the far edge, plus that share of any excess of the draw size over
    // the display size. With equal sizes, copy 1 spans -4..dw + 8. The alpha is strength * amount,
    // truncated.
    for (int a = 1; a <= (b.type <= 3 ? 6 : 2); ++a) {
        const double big = 8.0 * a;
        const double growX = big + rnd(big / ow * (dw - ow)), growY = big + rnd(big / oh * (dh - oh));
        const double left = -4.0 * a, top = -4.0 * a, right = dw + growX, bottom = dh + growY;
        Quad quad{{{float(left), float(top)}, {float(right), float(top)}, {float(right), float(bottom)},
                   {float(left), float(bottom)}}};
        for (PointF& p : quad.points) {
            if (engine.effects.flip) p.y = float(oh) - p.y;
            if (engine.effects.mirror) p.x = float(ow) - p.x;
        }
        stack.push_back({picture, quad, packColour(255, 255, 255, alpha), kBloomBlends[b.type - 1], {}, ownSize});
    }
}

// Heat from the scene picture: the rows of pass 1 and 2 shifted right over it, the
// others not drawn. Rows below the heat lines are below the game picture.
std::vector<float> heatRowShifts(const Engine& engine) {
    const std::vector<uint8_t>& lines = engine.effects.heat.lines;
    // Rows of pass 1 and 2 shift by 0.7 and 1.4; every other row stays NaN.
    std::vector<float> shifts(lines.size(), std::nanf(""));
    for (size_t row = 0; row < lines.size(); ++row)
        if (lines[row] == 1 || lines[row] == 2) shifts[row] = kHeatShift[lines[row] - 1];
    return shifts;
}

}  // namespace

// composeEffects returns false straight away when none of these holds.
bool compositionActive(const Engine& engine) {
    const EffectsState& e = engine.effects;
    return e.flip || e.mirror || e.pixelate.on || e.bloom.amount > 0 || heatShown(engine) || e.motionBlur.on ||
           e.underwater.on || !e.drugged.settled || e.zoom.current != 100 || engine.render.classicDark;
}

// The white flash comes last, so it covers every other overlay.
void drawEffectOverlays(Engine& engine, Canvas& canvas) {
    if (!shown(engine)) return;
    const EffectsState& e = engine.effects;
    drawLightning(engine, canvas);
    drawFog(engine, canvas);
    drawNoiseTexture(engine, canvas, e.noise.frameCounter / 2, e.noise.current, BlendMode::alpha);
    drawNoiseTexture(engine, canvas, 6 + e.colourNoise.frameCounter / 2, e.colourNoise.current, BlendMode::alpha);
    if (e.scanlines.on) drawNoiseTexture(engine, canvas, kScanlineTexture, e.scanlines.level, BlendMode::subtract);
    if (e.monitor.on) drawMonitor(engine, canvas);
    if (e.super8.on) drawSuper8(engine, canvas);
    if (e.whiteFlash.level > 0) {
        const RenderState& r = engine.render;
        canvas.fillRect({0, 0, float(r.targetWidth), float(r.targetHeight)}, packColour(255, 255, 255, e.whiteFlash.level),
                        BlendMode::alpha);
    }
}

void makeDark(Engine& engine, Canvas& canvas) {
    const RenderState& r = engine.render;
    // Multiplies every channel by 94/255, about 0.37.
    canvas.fillRect({0, 0, float(r.targetWidth), float(r.targetHeight)}, packColour(94, 94, 94, 255), BlendMode::multiply);
}

// Nothing runs without a scene target. Capture comes before the mix, so the mix includes the trail
// just taken. Heat passes are made only for a scaled scene; at its own size, composeEffects shifts
// rows directly.
void renderEffectTargets(Engine& engine, Canvas& canvas) {
    const EffectsState& e = engine.effects;
    if (lastScene(engine) < 0) return;
    captureTrail(engine, canvas);
    mixTrails(engine, canvas);
    if (e.underwater.on) underwaterPasses(engine, canvas);
    if (heatShown(engine) && !sceneAtOwnSize(engine)) heatPasses(engine, canvas);
    if (e.pixelate.on) pixelatePass(engine, canvas);
}

bool composeEffects(Engine& engine, Canvas& canvas) {
    if (!compositionActive(engine)) return false;
    const RenderState& r = engine.render;
    const EffectsState& e = engine.effects;
    const int parity = r.frameParity;
    const float dw = float(r.targetDrawWidth), dh = float(r.targetDrawHeight);
    const int scene = lastScene(engine);
    // The pixelate target read here is the one of the current parity.
    const int picture = e.pixelate.on ? pixelateTarget(engine, canvas, parity) : scene;
    const TextureId pictureTexture = canvas.targetTexture(picture), sceneTexture = canvas.targetTexture(scene);
    if (!pictureTexture || !sceneTexture) return false;
    std::vector<Composed> stack;
    auto shifted = [&](TextureId texture, float shift, BlendMode blend) {
        if (texture) stack.push_back({texture, rectQuad({shift, 0, dw, dh}), kWhite, blend});
    };
    // A missing group gives texture 0, which `shifted` skips.
    auto target = [&](int group, int index) { return group < 0 ? 0 : canvas.targetTexture(group + index); };
    const bool heatRows = heatShown(engine) && sceneAtOwnSize(engine);
    const std::vector<float> heatShifts = heatRows ? heatRowShifts(engine) : std::vector<float>();
    // Only the last branch applies zoom, drugged corners, flip and mirror to the base picture; the
    // dark, heat and underwater bases are drawn at (0, 0) or shifted sideways only.
    if (engine.render.classicDark) {
        canvas.fillRect({0, 0, float(engine.gameWidth), float(engine.gameHeight)}, kBlack, BlendMode::opaque);
        shifted(sceneTexture, 0, BlendMode::alpha);
    } else if (heatRows || (heatShown(engine) && r.targets.waterA >= 0)) {
        shifted(sceneTexture, 0, BlendMode::opaque);
        if (heatRows)
            stack.push_back({sceneTexture, rectQuad({0, 0, dw, dh}), kWhite, BlendMode::alpha, heatShifts});
        else
            for (int p = 0; p < 2; ++p) shifted(target(r.targets.waterA, parity + 2 * p), kHeatShift[p], BlendMode::alpha);
    } else if (e.underwater.on && r.targets.waterA >= 0 && r.targets.waterB >= 0) {
        shifted(sceneTexture, 0, BlendMode::opaque);
        shifted(target(r.targets.waterA, parity), 0.5f, BlendMode::alpha);
        shifted(target(r.targets.waterA, parity + 2), 1.0f, BlendMode::alpha);
        shifted(target(r.targets.waterB, parity), -0.5f, BlendMode::alpha);
        shifted(target(r.targets.waterB, parity + 2), -1.0f, BlendMode::alpha);
    } else {
        const bool reflected = e.flip || e.mirror;
        stack.push_back({pictureTexture, cornerQuad(engine, e.drugged.current), kWhite,
                         reflected ? BlendMode::opaque : BlendMode::alpha});
    }
    addTrails(engine, canvas, stack);
    addBloom(engine, pictureTexture, stack);
    // The area is cleared to black first only when devicePassCleared says so; otherwise the stack
    // draws over what is there.
    const std::optional<Colour> under = devicePassCleared(engine) ? std::optional<Colour>(kBlack) : std::nullopt;
    drawStack(canvas, {0, 0, dw, dh}, under, stack);
    return true;
}

void captureSnapshot(Engine& engine, Canvas* canvas) {
    ScheduleState& sched = engine.schedule;
    // A held snapshot is released whenever screenState is "voll". A request is consumed and the
    // snapshot marked held even when there is no canvas.
    if (engine.screenState == "voll") sched.snapshotHeld = false;
    if (!sched.captureRequested) return;
    sched.captureRequested = false;
    sched.snapshotHeld = true;
    if (!canvas) return;
    RenderState& r = engine.render;
    if (ensureTargets(*canvas, r.targets.snapshot, 1, r.targetWidth, r.targetHeight, false) < 0) return;
    // With effect targets ready, the last scene is copied. Otherwise the frame is rendered into
    // the snapshot with scenePass forced on, and the previous value is restored afterwards.
    if (r.effectsReady && lastScene(engine) >= 0) {
        copySceneSized(engine, *canvas, r.targets.snapshot, float(r.targetWidth), float(r.targetHeight));
        return;
    }
    const bool scenePass = r.scenePass;
    r.scenePass = true;
    canvas->renderOnTarget(r.targets.snapshot, kBlack, true, [&] { powerTimerRender(engine, *canvas); });
    r.scenePass = scenePass;
}

void finishEffectFrame(Engine& engine) {
    EffectsState& e = engine.effects;
    // Blink counts 1..50 and wraps back to 1, giving drawMonitor its two halves.
    if (e.monitor.on && shown(engine)) e.monitor.blink = e.monitor.blink >= 50 ? 1 : e.monitor.blink + 1;
    MotionBlur& m = e.motionBlur;
    // The ring advances only on frames that rendered effects. While the drugged corners are
    // unsettled, the slot just captured keeps them for addTrails, and the ring then moves on from
    // 5 back to 1.
    if (m.capture && engine.render.effectsRendering) {
        if (!e.drugged.settled) m.trailCorners[size_t(m.ring - 1)] = e.drugged.current;
        m.ring = m.ring >= 5 ? 1 : m.ring + 1;
        m.capture = false;
    }
}

}  // namespace tessaly

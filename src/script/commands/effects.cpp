// Screen effects, the transparency of the interface rooms and the particle field. The
// commands only set state; the process step advances it and drawing shows it.
#include <algorithm>
#include <cmath>

#include "script/dispatch.h"
#include "script/effect_switches.h"
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Script commands for screen effects, the interface alpha and the particle field. starteffect and
// stopeffect lower their first field and look it up in kEffects, then call that row's start or
// stop function. Start functions read their strengths and modes from the following fields; several
// of them switch off other effects and then call requireEffectsPath. stopeffect always finishes
// with settleEffectsPath. Strength percents become levels through ×2.54, rounded half to even. The
// particle commands set the view, the running state and the parameters that are handed to
// setUpParticles.
std::string loweredField(Engine& engine, const Command& command, int n) {
    return toLower(substitute(engine, command.field(n)));
}

// An evaluated strength where 0 (and so an empty field) takes the default.
int strengthOr(Engine& engine, const Command& command, int n, int fallback) {
    const int value = evaluateInt(engine, command.field(n));
    return value == 0 ? fallback : value;
}

// Examples: 100 becomes 254, 50 becomes 127, and 10 gives 25.4, which rounds to 25.
int levelOf(int strength) { return int(roundHalfEven(strength * 2.54)); }

bool fadeField(Engine& engine, const Command& command, int n) { return loweredField(engine, command, n) == "fade"; }

// A lightning slot number 1..10; 0 for anything else, which the command ignores.
int lightningSlot(Engine& engine, const std::string& field) {
    const int slot = toInt(substitute(engine, field));
    return slot >= 1 && slot <= kLightningSlots ? slot : 0;
}

// ---- starteffect ----

void startLightning(Engine& engine, const Command& command) {
    const int slot = lightningSlot(engine, command.field(2));
    // Slot 0 marks an invalid slot number, so the command is dropped.
    if (slot == 0) return;
    LightningBolt& bolt = engine.effects.lightning[size_t(slot - 1)];
    // An empty x1 field keeps the bolt's previous settings and only restarts it.
    if (const std::string x1 = trim(substitute(engine, command.field(3))); !x1.empty()) {
        // x1 is converted as written, while the other coordinates are evaluated as expressions.
        bolt.from = {double(toInt(x1)), double(evaluateInt(engine, command.field(4)))};
        bolt.to = {double(evaluateInt(engine, command.field(5))), double(evaluateInt(engine, command.field(6)))};
        bolt.red = toInt(substitute(engine, command.field(7)));
        bolt.green = toInt(substitute(engine, command.field(8)));
        bolt.blue = toInt(substitute(engine, command.field(9)));
        // The segment count is limited to 1..kLightningMaxPoints, the spread is at least 0 and the
        // delay is 1..10.
        bolt.segments = std::clamp(evaluateInt(engine, command.field(10)), 1, kLightningMaxPoints);
        bolt.spread = std::max(0, evaluateInt(engine, command.field(11)));
        bolt.delay = std::clamp(evaluateInt(engine, command.field(12)), 1, 10);
    }
    // The countdown restarts from the delay on every start, including a restart that reuses the
    // previous settings.
    bolt.countdown = bolt.delay;
    newLightningBolt(engine, bolt);
    bolt.active = true;
}

void startFading(Engine& engine, const Command& command, FadingOverlay& overlay, int fallback) {
    // For example, the fog default of 50 gives target level 127 and the noise default of 10 gives
    // 25. The current level always starts from 0.
    overlay.target = levelOf(strengthOr(engine, command, 2, fallback));
    overlay.fade = fadeField(engine, command, 3);
    overlay.current = 0;
    overlay.on = true;
}

void startFog(Engine& e, const Command& c) { startFading(e, c, e.effects.fog, 50); }
void startNoise(Engine& e, const Command& c) { startFading(e, c, e.effects.noise, 10); }
void startColourNoise(Engine& e, const Command& c) { startFading(e, c, e.effects.colourNoise, 10); }

void startScanlines(Engine& engine, const Command& command) {
    engine.effects.scanlines = {true, levelOf(strengthOr(engine, command, 2, 25))};
}

void startMonitor(Engine& engine, const Command& command) {
    Monitor& m = engine.effects.monitor;
    m.level = levelOf(strengthOr(engine, command, 2, 34));
    // The bar starts a quarter of the game height above the top; a height of 480 gives -120.
    m.barOffset = engine.gameHeight / -4;
    m.on = true;
}

void startSuper8(Engine& engine, const Command&) {
    resetSuper8(engine);
    engine.effects.super8.on = true;
}

void startSlowMotion(Engine& engine, const Command& command) {
    SlowMotion& s = engine.effects.slowMotion;
    const int speed = strengthOr(engine, command, 2, 50);
    // The speed maps to 88..254. For example, 40 gives 102, 100 gives 255 and is clamped to 254,
    // and 20 gives 51, which is raised to 88. The current value starts at 255.
    s.target = std::clamp(int(roundHalfEven(speed * 2.55)), 88, 254);
    s.fade = fadeField(engine, command, 3);
    s.current = 255;
    s.on = true;
}

void startFlip(Engine& engine, const Command&) {
    engine.effects.flip = true;
    // Heat and motion blur are switched off whenever flip or mirror starts.
    engine.effects.heat.on = engine.effects.motionBlur.on = false;
    requireEffectsPath(engine);
}

void startMirror(Engine& engine, const Command&) {
    engine.effects.mirror = true;
    engine.effects.heat.on = engine.effects.motionBlur.on = false;
    requireEffectsPath(engine);
}

// The level is limited to the three pixelate sizes for every value (a text comparison
// would let "10" through as level 1).
void startPixelate(Engine& engine, const Command& command) {
    engine.effects.pixelate = {true, std::clamp(evaluateInt(engine, command.field(2)), 1, 3)};
    engine.effects.antialias = false;
    requireEffectsPath(engine);
}

void startBlur(Engine& engine, const Command&) {
    // Blur is pixelate at size 1 with antialias turned on.
    engine.effects.pixelate = {true, 1};
    engine.effects.antialias = true;
    requireEffectsPath(engine);
}

template <int type>
void startBloom(Engine& engine, const Command& command) {
    EffectsState& e = engine.effects;
    // The default strength is 17, and every strength is limited to 1..50.
    e.bloom.strength = std::clamp(strengthOr(engine, command, 2, 17), 1, 50);
    e.bloom.fade = fadeField(engine, command, 3);
    // The template value follows the table: 1 for bloom, 2 for darkbloom, 3 for whoosh, 4 for hell
    // and 5 for art.
    e.bloom.type = type;
    e.bloom.amount = 0;
    e.bloom.rising = true;
    e.bloom.on = true;
    // Bloom switches off motion blur, heat and underwater.
    e.motionBlur.on = e.heat.on = e.underwater.on = false;
    requireEffectsPath(engine);
}

void startHeat(Engine& engine, const Command& command) {
    EffectsState& e = engine.effects;
    // Heat reads its fade mode from field 2, not field 3 as the other effects do.
    e.heat.fade = loweredField(engine, command, 2) == "fade";
    newHeatPattern(engine, e.heat.fade);
    // A fading heat effect runs for as many ticks as the game is high; otherwise it runs for a
    // single tick.
    e.heat.ticksLeft = e.heat.fade ? engine.gameHeight : 1;
    e.heat.on = true;
    e.bloom.on = e.motionBlur.on = e.pixelate.on = e.flip = e.mirror = false;
    requireEffectsPath(engine);
}

void startMotionBlur(Engine& engine, const Command& command) {
    EffectsState& e = engine.effects;
    // The default strength is 30, limited to 1..50. The ring restarts at 1 and the counter at 0.
    e.motionBlur.strength = std::clamp(strengthOr(engine, command, 2, 30), 1, 50);
    e.motionBlur.ring = 1;
    e.motionBlur.counter = 0;
    e.motionBlur.on = true;
    e.bloom.on = e.pixelate.on = e.heat.on = e.underwater.on = false;
    requireEffectsPath(engine);
}

void startDrugged(Engine& engine, const Command& command) {
    Drugged& d = engine.effects.drugged;
    // The default amount is 100, limited to 10..500. Both corner sets start at zero.
    d.amount = std::clamp(strengthOr(engine, command, 2, 100), 10, 500);
    d.current = d.target = {};
    d.settled = false;
    d.on = true;
    requireEffectsPath(engine);
}

// Even percents only: the lowest bit is dropped, toward zero for negative values.
int evenPercent(int percent) { return percent < 0 ? -(-percent & ~1) : percent & ~1; }

void startZoom(Engine& engine, const Command& command) {
    Zoom& z = engine.effects.zoom;
    z.x = evaluateInt(engine, command.field(2));
    z.y = evaluateInt(engine, command.field(3));
    z.target = evenPercent(evaluateInt(engine, command.field(4)));
    const std::string mode = loweredField(engine, command, 5);
    // "fadeslow" selects the slow mode. Any other mode starting with "fade" selects the normal
    // fade, and any other text selects neither. Zoom starts from 100 percent.
    z.slow = mode == "fadeslow";
    z.fade = !z.slow && startsWith(mode, "fade");
    z.current = 100;
    z.on = true;
    requireEffectsPath(engine);
}

void startUnderwater(Engine& engine, const Command&) {
    EffectsState& e = engine.effects;
    e.underwater = {true, 0};
    e.bloom.on = e.heat.on = e.motionBlur.on = e.pixelate.on = e.flip = e.mirror = false;
    requireEffectsPath(engine);
}

void startClassicDark(Engine& engine, const Command&) {
    engine.render.classicDark = true;
    requireEffectsPath(engine);
}

// Milliseconds as written (not evaluated); only an empty field takes the default.
int flashTicks(const Command& command, int n, int fallback) {
    const std::string text = toLower(command.field(n));
    // The text is lowered but not substituted. The defaults give 10 ticks in and 20 ticks out, and
    // the result truncates, so "30" gives 1 tick.
    return (text.empty() ? fallback : toInt(text)) / 20;
}

void startWhiteFlash(Engine& engine, const Command& command) {
    WhiteFlash& w = engine.effects.whiteFlash;
    w.inTicks = flashTicks(command, 2, 200);
    w.outTicks = flashTicks(command, 3, 400);
    w.counter = 0;
    w.on = true;
}

// One row per effect name, pairing that name with its start and stop functions.
struct EffectRow {
    std::string_view name;
    void (*start)(Engine&, const Command&);
    void (*stop)(Engine&);
};

// ---- stopeffect ----

void stopAllLightning(Engine& engine) {
    for (LightningBolt& bolt : engine.effects.lightning) bolt.active = false;
}
void stopFog(Engine& e) { e.effects.fog.on = false; }
void stopNoise(Engine& e) { e.effects.noise.on = false; }
void stopColourNoise(Engine& e) { e.effects.colourNoise.on = false; }
void stopWhiteFlash(Engine& e) { e.effects.whiteFlash.on = false; }
void stopScanlines(Engine& e) { e.effects.scanlines.on = false; }
void stopMonitor(Engine& e) { e.effects.monitor.on = false; }
void stopSuper8(Engine& e) { e.effects.super8.on = false; }
void stopSlowMotion(Engine& e) { e.effects.slowMotion.on = false; }
void stopFlip(Engine& e) { e.effects.flip = false; }
void stopMirror(Engine& e) { e.effects.mirror = false; }
void stopClassicDark(Engine& e) { e.render.classicDark = false; }
void stopZoom(Engine& e) { e.effects.zoom.on = false; }
void stopMotionBlur(Engine& e) { e.effects.motionBlur.on = false; }
void stopHeat(Engine& e) { e.effects.heat.on = false; }
void stopUnderwater(Engine& e) { e.effects.underwater.on = false; }
void stopBloom(Engine& e) { e.effects.bloom.on = false; }

void stopPixelate(Engine& engine) {
    engine.effects.pixelate.on = false;
    // Pixelate turned antialias off, so it is turned back on when smoothing is configured.
    if (configuredSmoothing(engine)) engine.effects.antialias = true;
}

void stopBlur(Engine& engine) {
    engine.effects.pixelate.on = false;
    // Blur turned antialias on, so it stays on only when smoothing is configured.
    if (!configuredSmoothing(engine)) engine.effects.antialias = false;
}

// The corners drift back at 1 pixel a tick; the path goes off once they are home.
void stopDrugged(Engine& engine) {
    engine.effects.drugged.on = false;
    engine.effects.drugged.target = {};
}

// Names are lowercase because lookups use the lowered field. "stopeffect all" calls every stop in
// this order: the bloom stop runs five times, and stopPixelate followed by stopBlur leaves
// antialias equal to the configured smoothing.
constexpr EffectRow kEffects[] = {
    {"lightning", startLightning, stopAllLightning},
    {"fog", startFog, stopFog},
    {"noise", startNoise, stopNoise},
    {"colornoise", startColourNoise, stopColourNoise},
    {"whiteflash", startWhiteFlash, stopWhiteFlash},
    {"scanlines", startScanlines, stopScanlines},
    {"monitor", startMonitor, stopMonitor},
    {"super8", startSuper8, stopSuper8},
    {"slowmotion", startSlowMotion, stopSlowMotion},
    {"flip", startFlip, stopFlip},
    {"mirror", startMirror, stopMirror},
    {"classicdark", startClassicDark, stopClassicDark},
    {"zoom", startZoom, stopZoom},
    {"motionblur", startMotionBlur, stopMotionBlur},
    {"heat", startHeat, stopHeat},
    {"underwater", startUnderwater, stopUnderwater},
    {"pixelate", startPixelate, stopPixelate},
    {"blur", startBlur, stopBlur},
    {"drugged", startDrugged, stopDrugged},
    {"bloom", startBloom<1>, stopBloom},
    {"darkbloom", startBloom<2>, stopBloom},
    {"whoosh", startBloom<3>, stopBloom},
    {"hell", startBloom<4>, stopBloom},
    {"art", startBloom<5>, stopBloom},
};

const EffectRow* effectNamed(std::string_view name) {
    // The search is linear; an unknown name gives nullptr.
    for (const EffectRow& row : kEffects)
        if (row.name == name) return &row;
    return nullptr;
}

void cmdStartEffect(Engine& engine, const Command& command) {
    const std::string name = loweredField(engine, command, 1);
    RenderState& r = engine.render;
    // The effects-path readiness and warm-up are reset before the name is looked up, so this also
    // happens for unknown names.
    if (!r.effectsRendering) {
        r.effectsReady = false;
        r.warmupFrames = 0;
    }
    if (const EffectRow* row = effectNamed(name)) row->start(engine, command);
}

void cmdStopEffect(Engine& engine, const Command& command) {
    const std::string name = loweredField(engine, command, 1);
    if (name == "all") {
        for (const EffectRow& row : kEffects) row.stop(engine);
    } else if (name == "lightning" && !trim(substitute(engine, command.field(2))).empty()) {
        if (const int slot = lightningSlot(engine, command.field(2))) engine.effects.lightning[size_t(slot - 1)].active = false;
    } else if (const EffectRow* row = effectNamed(name)) {
        row->stop(engine);
    }
    // This runs after every stopeffect, including one with an unknown name.
    settleEffectsPath(engine);
}

void cmdEnableFxShape(Engine& engine, const Command& command) {
    // Only "true", in any letter case, enables the shapes; any other value disables them.
    engine.render.fxShapesEnabled = toLower(command.field(1)) == "true";
}

void cmdSetTransparency(Engine& engine, const Command& command) {
    const int percent = evaluateInt(engine, toLower(command.field(1)));
    // For example, 100 percent gives alpha 0, 0 percent gives 255, and 40 percent gives 255 - 102
    // = 153.
    engine.header.interfaceAlpha = 255 - int(roundHalfEven(percent * 2.55));
}

// ---- particles ----

void cmdParticleView(Engine& engine, const Command& command) {
    static constexpr std::string_view kViews[] = {"front", "behindfront", "behindmiddle", "back"};
    const std::string view = loweredField(engine, command, 1);
    for (size_t i = 0; i < std::size(kViews); ++i)
        if (view == kViews[i]) {
            // The names map to 1..4 in the order listed, so "front" is 1 and "back" is 4.
            engine.particles.view = int(i) + 1;
            return;
        }
    // Apart from the names, only a one-character value such as "3" is taken as a number; "12" is
    // ignored.
    if (view.size() > 1) return;
    engine.particles.view = toInt(view);
}

void cmdStartParticles(Engine& engine, const Command& command) {
    ParticleState& p = engine.particles;
    // Nothing starts while the speed is -1.
    if (p.speed == -1) return;
    p.running = true;
    // "fast" sets prewarm to the full particle count; otherwise only the running flag is set.
    if (toLower(command.field(1)) == "fast") p.prewarm = kParticleCount;
}

void cmdStopParticles(Engine& engine, const Command& command) {
    ParticleState& p = engine.particles;
    p.running = false;
    // "fast" removes the particles at once; otherwise only the running flag is cleared.
    if (toLower(command.field(1)) == "fast") killParticles(engine);
}

int evaluateRelative(Engine& engine, const Command& command, int n, int current) {
    // Each expression is evaluated with lastValue holding the parameter's current setting.
    engine.script.lastValue = current;
    return evaluateInt(engine, command.field(n));
}

void cmdSetParticles(Engine& engine, const Command& command) {
    const ParticleState& p = engine.particles;
    ParticleSetup setup;
    setup.object = engine.objects.find(loweredField(engine, command, 1));
    setup.speed = evaluateRelative(engine, command, 2, p.speed);
    // The amount field is evaluated against the current spawn interval.
    setup.amount = evaluateRelative(engine, command, 3, p.spawnInterval);
    setup.direction = evaluateRelative(engine, command, 4, p.direction);
    setup.rotation = evaluateRelative(engine, command, 5, p.rotation);
    setup.variation = evaluateRelative(engine, command, 6, p.variation);
    setUpParticles(engine, setup);
}

constexpr CommandRow kRows[] = {
    {"starteffect", cmdStartEffect},
    {"stopeffect", cmdStopEffect},
    {"enablefxshape", cmdEnableFxShape},
    {"settransparency", cmdSetTransparency},
    {"particleview", cmdParticleView},
    {"startparticles", cmdStartParticles},
    {"stopparticles", cmdStopParticles},
    {"setparticles", cmdSetParticles},
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> effectCommands() { return kRows; }

}  // namespace tessaly

/*
 * Advances every screen effect by one tick, in a fixed order, with each effect keeping its state
 * in `engine.effects`. Most effects move a level toward a goal: the target while on, or a resting
 * value while off. Moving there by small steps when fading, or jumping otherwise. Bloom, heat,
 * drugged and zoom call `settleEffectsPath` once they come back to rest after being switched off.
 * Slow motion also writes the engine's step rate.
 */
#include "sim/effects.h"

#include <algorithm>
#include <cmath>

#include "script/effect_switches.h"
#include "sim/pacing.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Moves by at most `step` toward the target without passing it.
int toward(int value, int target, int step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Fog, noise and colour noise.
void advanceFading(FadingOverlay& overlay) {
    // Switched off, the goal is 0. With fade the level moves 2 per tick; without it, it jumps to
    // the goal. The frame counter cycles through 0..11.
    const int goal = overlay.on ? overlay.target : 0;
    overlay.current = overlay.fade ? toward(overlay.current, goal, 2) : goal;
    overlay.frameCounter = overlay.frameCounter >= 11 ? 0 : overlay.frameCounter + 1;
}

// Once fully white the flash holds at 255 (its fade-in ticks become the fade-out ticks)
// until stopeffect switches it off; then it fades out. A fade-in of 0 ticks is white at once.
void advanceWhiteFlash(WhiteFlash& w) {
    // Example fade-in of 4 ticks: levels 64, 128, 191 and 255. The value 127.5 rounds half-even to
    // 128. Afterwards both the counter and the fade-in length equal `outTicks`, so the fade-out
    // counts down from there.
    if (w.on) {
        if (w.counter < w.inTicks) {
            ++w.counter;
            w.level = int(roundHalfEven(double(w.counter) / w.inTicks * 255));
        }
        if (w.counter >= w.inTicks) {
            w.counter = w.inTicks = w.outTicks;
            w.level = 255;
        }
    } else if (w.counter > 0) {
        --w.counter;
        w.level = int(roundHalfEven(double(w.counter) / w.outTicks * 255));
    } else {
        w.level = 0;
    }
}

void advanceMonitor(Engine& engine) {
    Monitor& m = engine.effects.monitor;
    if (!m.on) return;
    // Twelve passes per step: the bar moves down 1 while negative and resets to -gameHeight/4 on
    // reaching 0. With height 480, the cycle runs from -120 to 0.
    for (int i = 0; i < 12; ++i) m.barOffset = m.barOffset < 0 ? m.barOffset + 1 : engine.gameHeight / -4;
}

// Passes the span size high - low + 1, so both ends are included in the span.
int randomBetween(Engine& engine, int low, int high) { return low + randomBelow(engine, high - low + 1); }

// One corner is random on screen. The other three lie 5..34 pixels to the right and/or down, with
// a jitter of ±7.
void newDust(Engine& engine, std::array<EffectPoint, 4>& quad) {
    const double x = randomBelow(engine, engine.gameWidth), y = randomBelow(engine, engine.gameHeight);
    quad[0] = {x, y};
    quad[1] = {x + randomBetween(engine, 5, 34), y + randomBetween(engine, -7, 7)};
    quad[2] = {x + randomBetween(engine, 5, 34), y + randomBetween(engine, 5, 34)};
    quad[3] = {x + randomBetween(engine, -7, 7), y + randomBetween(engine, 5, 34)};
}

void advanceSuper8(Engine& engine) {
    Super8& s = engine.effects.super8;
    if (!s.on) return;
    // The flicker bounces between 1 and 5. Each scratch drifts by its speed, and the speed changes
    // by ±1 at random. Within 10 pixels of an edge it is forced inward, and it is clamped to ±5.
    s.flicker += s.flickerRising ? 1 : -1;
    if (s.flicker >= 5) s.flickerRising = false;
    if (s.flicker <= 1) s.flickerRising = true;
    for (size_t i = 0; i < s.scratchX.size(); ++i) {
        s.scratchX[i] += s.scratchSpeed[i];
        int change = randomBelow(engine, 2) == 0 ? -1 : 1;
        if (s.scratchX[i] < 10) change = 1;
        if (s.scratchX[i] > engine.gameWidth - 10) change = -1;
        s.scratchSpeed[i] = std::clamp(s.scratchSpeed[i] + change, -5, 5);
    }
    // The countdown restarts at 10..19 after reaching 0. New dust appears only when it passes 4,
    // so once per cycle.
    if (--s.dustCountdown <= 0) s.dustCountdown = randomBetween(engine, 10, 19);
    if (s.dustCountdown == 4)
        for (auto& quad : s.dust) newDust(engine, quad);
}

// The step rate follows the slow-motion level; a skipped cutscene runs at full pace.
void advanceSlowMotion(Engine& engine) {
    SlowMotion& s = engine.effects.slowMotion;
    const int goal = s.on ? s.target : 255;
    s.current = s.fade ? toward(s.current, goal, 1) : goal;
    const bool skipping = engine.cutmode.active && engine.cutmode.skipping;
    const double rate = targetStepRate(engine);
    // Example: target 128 at a rate of 50 gives 50 × 128 / 255 ≈ 25.1 steps.
    engine.sim.stepRate = skipping ? rate : rate * s.current / 255.0;
    s.lastRate = engine.sim.stepRate;
}

// The amount is kept in whole hundredths so that the pulse meets 0.5 and 1 exactly.
double hundredths(double amount, int change) { return double(std::lround(amount * 100) + change) / 100.0; }

void advanceBloom(Engine& engine) {
    BloomFamily& b = engine.effects.bloom;
    if (b.on) {
        if (b.rising) {
            // While on, the amount rises to 1. With fade it then swings between 0.5 and 1 by 0.01
            // per tick; without fade it stays at 1.
            b.amount = b.fade ? std::min(1.0, hundredths(b.amount, 1)) : 1.0;
            if (b.amount >= 1.0) b.rising = false;
        } else if (b.fade) {
            b.amount = std::max(0.5, hundredths(b.amount, -1));
            if (b.amount <= 0.5) b.rising = true;
        }
        return;
    }
    // Once the amount is at 0, the early return keeps `settleEffectsPath` from being called again.
    if (b.amount <= 0) return;
    b.amount = b.fade ? std::max(0.0, hundredths(b.amount, -1)) : 0.0;
    if (b.amount <= 0) settleEffectsPath(engine);
}

// The rows move up one place, and the new row enters at the bottom.
void shiftHeatLines(Heat& heat, int entering) {
    if (heat.lines.empty()) return;
    std::move(heat.lines.begin() + 1, heat.lines.end(), heat.lines.begin());
    heat.lines.back() = uint8_t(entering);
}

void advanceHeat(Engine& engine) {
    Heat& heat = engine.effects.heat;
    // The rows are resized to the game height whenever that height changes; a negative height
    // gives no rows.
    if (heat.lines.size() != size_t(std::max(engine.gameHeight, 0))) heat.lines.resize(size_t(std::max(engine.gameHeight, 0)));
    if (heat.on) {
        shiftHeatLines(heat, nextHeatLine(engine));
    } else if (heat.ticksLeft > 0) {
        shiftHeatLines(heat, 0);
        if (--heat.ticksLeft == 0) settleEffectsPath(engine);
    }
}

void advanceMotionBlur(MotionBlur& m) {
    if (!m.on) return;
    // The counter counts up to 200, then cycles from 101 to 200. A capture is requested every tick
    // while the effect is on.
    m.counter = m.counter >= 200 ? 101 : m.counter + 1;
    m.capture = true;
}

double stepToward(double value, double target, double step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

void advanceDrugged(Engine& engine) {
    Drugged& d = engine.effects.drugged;
    if (d.settled) return;
    for (size_t c = 0; c < d.current.size(); ++c) {
        EffectPoint& now = d.current[c];
        EffectPoint& goal = d.target[c];
        // While on, a point that has reached its goal gets a new random goal below `amount`. Each
        // point moves 1 per axis per tick.
        if (d.on && now.x == goal.x && now.y == goal.y)
            goal = {double(randomBelow(engine, d.amount)), double(randomBelow(engine, d.amount))};
        now = {stepToward(now.x, goal.x, 1), stepToward(now.y, goal.y, 1)};
    }
    const bool home = std::all_of(d.current.begin(), d.current.end(),
                                  [](const EffectPoint& p) { return p.x == 0 && p.y == 0; });
    // The effect settles once it is off and every point is at 0,0. After that the early return
    // skips it.
    if (!d.on && home) {
        d.settled = true;
        settleEffectsPath(engine);
    }
}

void advanceUnderwater(Underwater& u) {
    // The phase cycles 1..64 while the effect is on.
    if (u.on) u.phase = u.phase >= 64 ? 1 : u.phase + 1;
}

void advanceZoom(Engine& engine) {
    Zoom& z = engine.effects.zoom;
    const int goal = z.on ? z.target : 100;
    if (z.current == goal) return;
    const bool skipping = engine.cutmode.active && engine.cutmode.skipping;
    // When a skipped cutscene switches zoom off, the zoom jumps straight to 100. Otherwise fade
    // moves 2 per tick and slow moves 1.
    if (z.fade && !(skipping && !z.on))
        z.current = toward(z.current, goal, 2);
    else if (z.slow && !(skipping && !z.on))
        z.current = toward(z.current, goal, 1);
    else
        z.current = goal;
    // The early return at the goal means the settle call happens only on the tick zoom arrives at
    // 100.
    if (!z.on && z.current == 100) settleEffectsPath(engine);
}

void advanceLightning(Engine& engine) {
    for (LightningBolt& bolt : engine.effects.lightning) {
        // A bolt fires when its countdown reaches 0 and then restarts at its delay. A delay of 1
        // fires every tick.
        if (!bolt.active || --bolt.countdown > 0) continue;
        bolt.countdown = bolt.delay;
        newLightningBolt(engine, bolt);
    }
}

}  // namespace

void advanceScreenEffects(Engine& engine) {
    EffectsState& e = engine.effects;
    advanceFading(e.fog);
    advanceWhiteFlash(e.whiteFlash);
    advanceFading(e.noise);
    advanceFading(e.colourNoise);
    advanceMonitor(engine);
    advanceSuper8(engine);
    advanceSlowMotion(engine);
    advanceBloom(engine);
    advanceHeat(engine);
    advanceMotionBlur(e.motionBlur);
    advanceDrugged(engine);
    advanceUnderwater(e.underwater);
    advanceZoom(engine);
    advanceLightning(engine);
}

}  // namespace tessaly

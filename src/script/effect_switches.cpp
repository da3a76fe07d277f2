/*
 * Implements the effect switches: random draws from the engine's generator, new lightning
 * polylines and heat patterns, the Super 8 reset, the particle field setup and the render-target
 * path switch. Every random helper draws through randomBelow, so they all share the one sequence
 * in engine.random. The particle setup writes only engine.particles. The path functions read
 * engine.effects and engine.render and write only the render state. requireEffectsPath restarts
 * the warm-up only when the path was off. settleEffectsPath only ever switches the path off, and
 * only when effectsPathNeeded finds nothing left that uses it.
 */
#include "script/effect_switches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "data/images.h"

namespace tessaly {

int randomBelow(Engine& engine, int n) {
    // A uniform_int_distribution over (0, n - 1) would be an empty range for n below 1, so that
    // case returns 0 without drawing.
    if (n < 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine.random);
}

void newLightningBolt(Engine& engine, LightningBolt& bolt) {
    bolt.previous = bolt.current;
    bolt.previousCount = bolt.currentCount;
    // The clamp keeps every index into current within kLightningMaxPoints. Only the inner points
    // are stored; the ends are the bolt's from and to.
    const int n = std::clamp(bolt.segments, 1, kLightningMaxPoints);
    const double dx = bolt.to.x - bolt.from.x, dy = bolt.to.y - bolt.from.y;
    for (int i = 1; i <= n; ++i) {
        // Point i of n sits at i/(n+1) along the bolt, shifted by up to half a step. For n = 3,
        // point 2 lies between 0.5 - 0.125 and 0.5 + 0.1225, because (0..99 - 50)/100/4 spans
        // -0.125..0.1225.
        const double t = double(i) / (n + 1) + (randomBelow(engine, 100) - 50) / 100.0 / (n + 1);
        EffectPoint& p = bolt.current[size_t(i - 1)];
        // The sideways jitter is randomBelow(spread) - spread/2. With spread 10 that gives -5..4
        // on each axis.
        p.x = bolt.from.x + t * dx + (randomBelow(engine, bolt.spread) - bolt.spread / 2.0);
        p.y = bolt.from.y + t * dy + (randomBelow(engine, bolt.spread) - bolt.spread / 2.0);
    }
    bolt.currentCount = n;
}

int nextHeatLine(Engine& engine) {
    Heat& heat = engine.effects.heat;
    // Inside a run, the line repeats the run's value and uses up one line of it.
    if (heat.runLength > 0) {
        --heat.runLength;
        return heat.runValue;
    }
    // A new run begins. It lasts 0..9 more lines after this one. A draw of 2 after 0, or of 0
    // after 2, becomes 1 instead.
    heat.runLength = randomBelow(engine, 10);
    int value = randomBelow(engine, 3);
    if (std::abs(value - heat.runValue) == 2) value = 1;
    heat.runValue = value;
    return value;
}

void newHeatPattern(Engine& engine, bool calm) {
    Heat& heat = engine.effects.heat;
    // There is one entry per game line, and a negative height gives no lines. Resetting the run
    // state means the next pattern starts a fresh run from value 0.
    heat.lines.assign(size_t(std::max(engine.gameHeight, 0)), 0);
    heat.runValue = 0;
    heat.runLength = 0;
    if (calm) return;
    for (uint8_t& line : heat.lines) line = uint8_t(nextHeatLine(engine));
}

void resetSuper8(Engine& engine) {
    Super8& s = engine.effects.super8;
    for (size_t i = 0; i < s.scratchX.size(); ++i) {
        // Each scratch gets a random x across the game width and starts with speed 0.
        s.scratchX[i] = randomBelow(engine, engine.gameWidth);
        s.scratchSpeed[i] = 0;
    }
    s.flicker = 1;
    s.flickerRising = true;
    s.dustCountdown = 5;
}

namespace {

// Loads every frame image of the object, kept over room changes; returns how many of
// its states show an image in their first frame.
int loadParticleImages(Engine& engine, Robj& object) {
    int states = 0;
    // States are numbered from 1. Both images of every stored frame are loaded, each passed with a
    // '"' put in front of its name.
    for (int state = 1; state <= object.frames.size(); ++state) {
        FrameList<Rframe, 30>& frames = object.frames[state];
        for (int n = 1; n <= frames.stored(); ++n)
            for (const std::string* image : {&frames.at(n).image, &frames.at(n).image2})
                if (!image->empty()) loadimage(engine, "\"" + *image);
        if (!frames.at(1).image.empty()) ++states;
    }
    return states;
}

}  // namespace

void setUpParticles(Engine& engine, const ParticleSetup& setup) {
    ParticleState& p = engine.particles;
    // A speed of -1 marks that no valid particle setup exists yet. Only on that first setup is the
    // wind set straight to its target.
    const bool first = p.speed == -1;
    p.objectIndex = setup.object;
    p.speed = std::max(1, setup.speed);
    // The amount 1..151 becomes a spawn interval of 150..0: amount 151 gives 0 and amount 1 gives
    // 150. Values outside that range are clamped first.
    p.spawnInterval = 151 - std::clamp(setup.amount, 1, 151);
    p.direction = setup.direction < 0 ? 1 : setup.direction;
    p.rotation = setup.rotation;
    p.variation = setup.variation;
    p.spawnCounter = 0;
    p.stateCount = 0;
    // An object that is not valid switches the field off. Its speed goes back to -1, so the next
    // valid setup counts as the first again.
    if (!engine.objects.valid(setup.object)) {
        p.objectIndex = -1;
        p.speed = -1;
        p.running = false;
        return;
    }
    p.stateCount = loadParticleImages(engine, engine.objects[setup.object]);
    // Direction is in degrees. The wind is (sin, cos) times the speed, so direction 0 with speed 2
    // aims at (0, 2). At 90 and 270 the y part is forced to 0 rather than left to cos's tiny rest.
    const double radians = p.direction * std::numbers::pi / 180.0;
    p.windTargetX = std::sin(radians) * p.speed;
    p.windTargetY = p.direction == 90 || p.direction == 270 ? 0.0 : std::cos(radians) * p.speed;
    if (first) {
        p.windX = p.windTargetX;
        p.windY = p.windTargetY;
    }
}

void killParticles(Engine& engine) {
    for (Particle& particle : engine.particles.particles) particle.alive = false;
    engine.particles.living = 0;
}

bool effectsPathNeeded(const Engine& engine) {
    const EffectsState& e = engine.effects;
    // classicdark is kept here too: without the path its dark shapes would land on the
    // screen unfinished.
    return e.flip || e.mirror || e.pixelate.on || e.bloom.amount > 0 || e.bloom.on || e.heat.on ||
           e.heat.ticksLeft > 0 || e.motionBlur.on || e.underwater.on || !e.drugged.settled ||
           e.zoom.current != 100 || e.zoom.on || engine.render.classicDark || engine.gameWidth == 320;
}

void settleEffectsPath(Engine& engine) {
    if (!effectsPathNeeded(engine)) engine.render.effectsRendering = false;
}

void requireEffectsPath(Engine& engine) {
    RenderState& r = engine.render;
    // Only a change from off to on clears the ready flag and the warm-up count. An already running
    // path keeps its state.
    if (!r.effectsRendering) {
        r.effectsReady = false;
        r.warmupFrames = 0;
    }
    r.effectsRendering = true;
}

// The smoothing setting is read from the game header: a zero headerFlag5 means smoothing is on.
bool configuredSmoothing(const Engine& engine) { return engine.header.headerFlag5 == 0; }

}  // namespace tessaly

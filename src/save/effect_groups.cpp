#include "save/effect_groups.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "script/effect_switches.h"
#include "world/engine.h"

namespace tessaly {

namespace {

// --- Lines written from and read into the same variables --------------------------------
// Each group lists its lines once, as a function of a line visitor: the writer visits
// the engine's state, the reader a copy it fills. So the two sides cannot drift apart.

// A number the file may hold only within low..high (anything else cannot have been
// written and would break drawing or pacing).
template <class T>
struct Bounded {
    T& value;
    double low, high;
};
template <class T>
Bounded<T> within(T& value, double low, double high) {
    return {value, low, high};
}

// An object definition index, written 0 for none as other versions do.
template <class T>
struct ObjectIndex {
    T& value;
};
template <class T>
ObjectIndex<T> objectIndex(T& value) {
    return {value};
}

// A colour 0x00BBGGRR from three channels.
template <class T>
struct Channels {
    T& red;
    T& green;
    T& blue;
};
template <class T>
Channels<T> channels(T& red, T& green, T& blue) {
    return {red, green, blue};
}

int clampedChannel(int value) { return std::clamp(value, 0, 255); }

class LineWriter {
public:
    explicit LineWriter(SaveWriter& out) : out_(out) {}
    template <class... Field>
    void operator()(const Field&... fields) {
        (put(fields), ...);
        out_.end();
    }

private:
    void put(bool value) { out_.boolean(value); }
    void put(int value) { out_.integer(value); }
    void put(double value) { out_.fraction(value); }
    template <class T>
    void put(const Bounded<T>& field) {
        put(field.value);
    }
    void put(const ObjectIndex<const int>& field) { out_.integer(std::max(field.value, 0)); }
    void put(const Channels<const int>& c) {
        out_.integer(clampedChannel(c.red) + 256 * clampedChannel(c.green) + 65536 * clampedChannel(c.blue));
    }
    SaveWriter& out_;
};

class LineReader {
public:
    // onTagLine: the first fields follow the group's tag on its line.
    explicit LineReader(SaveReader& in, bool onTagLine = false) : in_(in), onTagLine_(onTagLine) {}
    template <class... Field>
    void operator()(Field&&... fields) {
        if (!onTagLine_) in_.nextLine();
        onTagLine_ = false;
        (get(fields), ...);
    }

private:
    void get(bool& value) { value = in_.boolean(); }
    void get(int& value) { value = in_.integer(); }
    void get(double& value) { value = in_.fraction(); }
    void get(const Bounded<int>& field) {
        field.value = in_.integerIn(static_cast<int>(field.low), static_cast<int>(field.high));
    }
    void get(const Bounded<double>& field) {
        field.value = in_.fractionIn(field.low, field.high);
    }
    void get(const ObjectIndex<int>& field) { field.value = in_.integerIn(0, Capacity::objects); }
    void get(const Channels<int>& c) {
        const int colour = in_.integerIn(0, 0xFFFFFF);
        c.red = colour & 0xFF;
        c.green = (colour >> 8) & 0xFF;
        c.blue = (colour >> 16) & 0xFF;
    }
    SaveReader& in_;
    bool onTagLine_;
};

// Ranges start at 0 where files of other versions hold 0 for an effect never started;
// such a value is taken as the effect's lowest setting when the file is applied.
constexpr int kMaxVariation = 1'000'000;  // percent; keeps the spawn draw in range
constexpr double kMaxStepRate = 1e6;      // steps a second

// --- "x": the particle field ------------------------------------------------------------

// The saved settings of the particle field (the particles themselves are not saved).
struct SavedParticles {
    bool running = false;
    int spawnInterval = 0, speed = -1, direction = 0, variation = 0, objectIndex = 0, stateCount = 0, rotation = 0,
        spawnCounter = 0;
    double windTargetX = 0, windTargetY = 0, windX = 0, windY = 0;
};

template <class Line, class P>
void particleLines(Line& line, P& p) {
    line(p.running);
    line(within(p.spawnInterval, 0, 150));
    line(within(p.speed, -1, INT32_MAX));
    line(p.direction);
    line(within(p.variation, -kMaxVariation, kMaxVariation));
    line(objectIndex(p.objectIndex));
    line(within(p.stateCount, 0, kParticleStates));
    line(p.rotation);
    line(within(p.spawnCounter, 0, 151));
    line(p.windTargetX);
    line(p.windTargetY);
    line(p.windX);
    line(p.windY);
}

// --- "f": the screen effects --------------------------------------------------------------

template <class Line, class Fx, class Flag, class Rate>
void effectLines(Line& line, Fx& fx, Flag& effectsRendering, Rate& timerSpeed) {
    line(effectsRendering);
    line(fx.fog.on, fx.fog.target, fx.fog.current, fx.fog.fade);
    for (auto* noise : {&fx.noise, &fx.colourNoise})
        line(noise->on, noise->target, noise->current, noise->fade, within(noise->frameCounter, 0, 11));
    line(fx.scanlines.on, fx.scanlines.level);
    line(fx.monitor.on, fx.monitor.level, fx.monitor.barOffset, within(fx.monitor.blink, 0, 50));
    line(fx.super8.on, within(fx.super8.flicker, 0, 5));
    auto& slow = fx.slowMotion;
    line(slow.on, within(slow.target, 0, 255), within(slow.current, 0, 255), slow.fade, within(slow.lastRate, 0, kMaxStepRate),
         within(timerSpeed, 1e-3, kMaxStepRate));
    line(fx.flip, fx.mirror);
    line(fx.pixelate.on, within(fx.pixelate.level, 0, 3), fx.antialias);
    auto& bloom = fx.bloom;
    line(bloom.on, within(bloom.strength, 0, 50), within(bloom.type, 0, 5), bloom.fade, bloom.rising, within(bloom.amount, 0, 1));
    line(fx.heat.on, fx.heat.fade);
    line(fx.motionBlur.on, within(fx.motionBlur.strength, 0, 50));
    line(fx.drugged.on, within(fx.drugged.amount, 0, 500));
    line(fx.underwater.on);
}

// --- "1": classicdark and zoom, "2": lightning ------------------------------------------

template <class Line, class Flag, class Z>
void darkAndZoomLines(Line& line, Flag& classicDark, Z& zoom) {
    line(classicDark);
    line(zoom.on, zoom.x, zoom.y, zoom.target, zoom.current);
}

template <class Line, class Bolts>
void lightningLines(Line& line, Bolts& bolts) {
    for (auto& b : bolts)
        line(b.active, b.from.x, b.from.y, b.to.x, b.to.y, within(b.segments, 0, kLightningMaxPoints), b.spread,
             within(b.delay, 0, 10), channels(b.red, b.green, b.blue));
}

// --- "3": what the groups above leave out -----------------------------------------------
// One line: the particle layer, the white flash (on, fade-in and fade-out ticks, counter,
// level), zoom's two fading paces, the effect shapes switch and the interface alpha.

template <class Line, class Int, class Flash, class Flag>
void settingsLines(Line& line, Int& particleView, Flash& w, Flag& zoomFade, Flag& zoomSlow, Flag& fxShapes, Int& interfaceAlpha) {
    line(within(particleView, 0, 9), w.on, within(w.inTicks, 0, 1e6), within(w.outTicks, 0, 1e6), within(w.counter, 0, 1e6),
         within(w.level, 0, 255), zoomFade, zoomSlow, fxShapes, interfaceAlpha);
}

// A tagged group that has only its tag on its first line.
void tagLine(SaveWriter& out, std::string_view tag) { out.raw(tag).end(); }

}  // namespace

void writeParticles(const Engine& e, SaveWriter& out) {
    tagLine(out, "x");
    LineWriter line(out);
    particleLines(line, e.particles);
}

void readParticles(SaveReader& in, LoadPlan& plan) {
    SavedParticles r;
    LineReader line(in);
    particleLines(line, r);
    plan.then([r](Engine& e) {
        ParticleState& p = e.particles;
        p.running = r.running;
        p.spawnInterval = r.spawnInterval;
        p.speed = r.speed;
        p.direction = r.direction;
        p.variation = r.variation;
        p.objectIndex = r.objectIndex;
        p.stateCount = r.stateCount;
        p.rotation = r.rotation;
        p.windTargetX = r.windTargetX;
        p.windTargetY = r.windTargetY;
        p.windX = r.windX;
        p.windY = r.windY;
        // The setup loads the object's images, recounts its states and starts the spawn
        // counter again from 0, as setparticles does.
        setUpParticles(e, {r.objectIndex, r.speed, 151 - r.spawnInterval, r.direction, r.rotation,
                           r.variation});
    });
}

void writeEffects(const Engine& e, SaveWriter& out) {
    tagLine(out, "f");
    LineWriter line(out);
    effectLines(line, e.effects, e.render.effectsRendering, e.sim.stepRate);
}

void readEffects(SaveReader& in, LoadPlan& plan) {
    auto read = std::make_shared<EffectsState>();
    bool effectsRendering = false;
    double timerSpeed = 50.0;
    LineReader line(in);
    effectLines(line, *read, effectsRendering, timerSpeed);
    plan.then([read, effectsRendering, timerSpeed](Engine& e) {
        EffectsState& fx = e.effects;
        const EffectsState& r = *read;
        RenderState& render = e.render;
        render.effectsRendering = effectsRendering;
        if (effectsRendering) {  // the render targets warm up again
            render.effectsReady = false;
            render.warmupFrames = 0;
        }
        e.sim.stepRate = timerSpeed;
        fx.fog = r.fog;
        fx.noise = r.noise;
        fx.colourNoise = r.colourNoise;
        fx.scanlines = r.scanlines;
        fx.monitor = r.monitor;
        fx.slowMotion = r.slowMotion;
        if (fx.slowMotion.current == 0) fx.slowMotion.current = 255;  // never set: normal speed
        fx.flip = r.flip;
        fx.mirror = r.mirror;
        fx.pixelate = {r.pixelate.on, std::max(r.pixelate.level, 1)};
        fx.antialias = r.antialias;
        fx.bloom = r.bloom;
        fx.bloom.strength = std::max(fx.bloom.strength, 1);
        fx.bloom.type = std::max(fx.bloom.type, 1);
        // What is not saved starts again as when its effect starts.
        fx.super8.on = r.super8.on;
        if (fx.super8.on) resetSuper8(e);
        fx.super8.flicker = std::max(r.super8.flicker, 1);
        fx.super8.flickerRising = fx.super8.flicker < 5;
        fx.heat.on = r.heat.on;
        fx.heat.fade = r.heat.fade;
        fx.heat.ticksLeft = 0;
        if (fx.heat.on) {
            newHeatPattern(e, fx.heat.fade);
            fx.heat.ticksLeft = fx.heat.fade ? e.gameHeight : 1;
        }
        fx.motionBlur.on = r.motionBlur.on;
        fx.motionBlur.strength = std::max(r.motionBlur.strength, 1);
        fx.motionBlur.counter = 0;
        fx.motionBlur.capture = false;
        fx.motionBlur.ring = 1;
        fx.drugged.on = r.drugged.on;
        fx.drugged.amount = std::max(r.drugged.amount, 10);
        fx.drugged.current = fx.drugged.target = {};
        fx.drugged.settled = !fx.drugged.on;
        fx.underwater = {r.underwater.on, 1};
    });
}

void writeDarkAndZoom(const Engine& e, SaveWriter& out) {
    tagLine(out, "1");
    LineWriter line(out);
    darkAndZoomLines(line, e.render.classicDark, e.effects.zoom);
}

void readDarkAndZoom(SaveReader& in, LoadPlan& plan) {
    bool classicDark = false;
    Zoom zoom;
    LineReader line(in);
    darkAndZoomLines(line, classicDark, zoom);
    plan.then([classicDark, zoom](Engine& e) {
        e.render.classicDark = classicDark;
        Zoom& z = e.effects.zoom;
        z.on = zoom.on;
        z.x = zoom.x;
        z.y = zoom.y;
        z.target = zoom.target;
        z.current = zoom.current;
    });
}

void writeLightning(const Engine& e, SaveWriter& out) {
    tagLine(out, "2");
    LineWriter line(out);
    lightningLines(line, e.effects.lightning);
}

void readLightning(SaveReader& in, LoadPlan& plan) {
    auto read = std::make_shared<std::array<LightningBolt, kLightningSlots>>();
    LineReader line(in);
    lightningLines(line, *read);
    plan.then([read](Engine& e) {
        for (size_t slot = 0; slot < read->size(); ++slot) {
            LightningBolt& bolt = e.effects.lightning[slot];
            bolt = (*read)[slot];
            bolt.segments = std::max(bolt.segments, 1);
            bolt.delay = std::max(bolt.delay, 1);
            // A bolt that runs gets a new polyline, as when it starts.
            bolt.countdown = bolt.delay;
            if (bolt.active) newLightningBolt(e, bolt);
        }
    });
}

// The fields follow the tag on its line: a reader that does not know the group passes
// over one line, and cannot take a line of it for another group's tag.
void writeEffectSettings(const Engine& e, SaveWriter& out) {
    out.raw("3");
    LineWriter line(out);
    settingsLines(line, e.particles.view, e.effects.whiteFlash, e.effects.zoom.fade, e.effects.zoom.slow,
                  e.render.fxShapesEnabled, e.header.interfaceAlpha);
}

void readEffectSettings(SaveReader& in, LoadPlan& plan) {
    int particleView = 1, interfaceAlpha = 255;
    WhiteFlash flash;
    bool zoomFade = false, zoomSlow = false, fxShapes = false;
    // Files written before held the fields on a line of their own, after the tag.
    LineReader line(in, in.hasField());
    settingsLines(line, particleView, flash, zoomFade, zoomSlow, fxShapes, interfaceAlpha);
    // A flash fading out never counts from above its fade-out ticks.
    if (!flash.on) flash.counter = std::min(flash.counter, flash.outTicks);
    plan.then([=](Engine& e) {
        e.particles.view = particleView;
        e.effects.whiteFlash = flash;
        e.effects.zoom.fade = zoomFade;
        e.effects.zoom.slow = zoomSlow;
        e.render.fxShapesEnabled = fxShapes;
        e.header.interfaceAlpha = interfaceAlpha;
    });
}

}  // namespace tessaly

// State of the screen effects and of the particle field. All of it is game state: it
// advances in the process step, or with each drawn frame (the monitor's blink, the
// motion-blur trail ring), the same headless and in a window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "world/records.h"

namespace tessaly {

struct EffectPoint {
    double x = 0, y = 0;
};

inline constexpr int kLightningSlots = 10;
inline constexpr int kLightningMaxPoints = 20;

struct LightningBolt {
    bool active = false;
    EffectPoint from, to;
    int red = 255, green = 255, blue = 255;
    int segments = 1;  // 1..20 points between the ends
    int spread = 0;    // pixels
    int delay = 1;     // ticks between new bolts, at most 10
    int countdown = 0;
    std::array<EffectPoint, kLightningMaxPoints> current{}, previous{};
    int currentCount = 0, previousCount = 0;  // 0: no polyline yet
};

// Fog, noise and colour noise: a level that follows its target, at once or by 2 a tick.
struct FadingOverlay {
    bool on = false;
    bool fade = false;
    int target = 0;
    int current = 0;
    int frameCounter = 0;  // noise texture frames 0..11
};

struct Scanlines {
    bool on = false;
    int level = 0;
};

struct Monitor {
    bool on = false;
    int level = 0;
    int barOffset = 0;
    int blink = 1;  // 1..50, advanced by each drawn frame
};

struct Super8 {
    bool on = false;
    std::array<int, 3> scratchX{}, scratchSpeed{};
    int flicker = 1;  // 1..5
    bool flickerRising = true;
    int dustCountdown = 5;
    std::array<std::array<EffectPoint, 4>, 2> dust{};
};

struct SlowMotion {
    bool on = false;
    bool fade = false;
    int target = 255;   // 88..254 while on
    int current = 255;  // 255: normal speed
    double lastRate = 50.0;  // the rate at the last re-pitch
};

struct Pixelate {
    bool on = false;
    int level = 1;  // 1..3: half, quarter, eighth size
};

// Bloom, darkbloom, whoosh, hell, art: one effect with five looks.
struct BloomFamily {
    bool on = false;
    int type = 1;  // 1 bloom, 2 darkbloom, 3 whoosh, 4 hell, 5 art
    int strength = 17;
    bool fade = false;
    double amount = 0.0;  // 0..1
    bool rising = false;
};

struct Heat {
    bool on = false;
    bool fade = false;
    std::vector<uint8_t> lines;  // pattern value 0..2 per screen line
    int runValue = 0, runLength = 0;
    int ticksLeft = 0;
};

struct MotionBlur {
    bool on = false;
    int strength = 30;
    int counter = 0;
    int ring = 1;  // next trail target 1..5
    bool capture = false;
    // Drugged corners at each trail's capture; valid while drugged is not settled.
    std::array<std::array<EffectPoint, 4>, 5> trailCorners{};
};

struct Drugged {
    bool on = false;
    int amount = 100;
    std::array<EffectPoint, 4> current{}, target{};
    bool settled = true;
};

struct Zoom {
    bool on = false;
    int x = 0, y = 0;
    int target = 100;   // percent, even
    int current = 100;  // 100: no zoom
    bool fade = false;  // 2 percent a tick
    bool slow = false;  // 1 percent a tick
};

struct Underwater {
    bool on = false;
    int phase = 1;  // 1..64
};

struct WhiteFlash {
    bool on = false;
    int inTicks = 0, outTicks = 0;
    int counter = 0;
    int level = 0;
};

struct EffectsState {
    std::array<LightningBolt, kLightningSlots> lightning{};
    FadingOverlay fog, noise, colourNoise;
    Scanlines scanlines;
    Monitor monitor;
    Super8 super8;
    SlowMotion slowMotion;
    bool flip = false, mirror = false;
    Pixelate pixelate;
    // Texture smoothing of the canvas: from the game header, switched by pixelate and blur.
    bool antialias = true;
    BloomFamily bloom;
    Heat heat;
    MotionBlur motionBlur;
    Drugged drugged;
    Zoom zoom;
    Underwater underwater;
    WhiteFlash whiteFlash;
};

inline constexpr int kParticleCount = 500;
inline constexpr int kParticleStates = 10;

struct Particle {
    bool alive = false;
    double x = 0, y = 0;  // top-left, screen pixels
    double angle = 0;     // radians, 0..2 pi
    int objectIndex = 0;
    int state = 1;
    double variationFactor = 0;
    int cullDelay = 0;
    Array1<int, kParticleStates> delayCounter{}, frame{};
};

struct ParticleState {
    int objectIndex = -1;  // object definition shown; -1 none
    int speed = -1;        // -1: never configured
    int spawnInterval = 0; // 151 - amount; 0 spawns two a step
    int direction = 0;     // degrees
    int rotation = 0;      // degrees a step
    int variation = 0;     // percent
    int stateCount = 0;
    bool running = false;
    int prewarm = 0;
    int spawnCounter = 0;
    double windTargetX = 0, windTargetY = 0;
    double windX = 0, windY = 0;
    int cursor = 1;  // next slot 1..500
    int view = 1;    // 1 front, 2 behind front, 3 behind middle, 4 back
    // At least the particles alive: counted by the pass, raised by each spawn, so that
    // an empty field costs the step nothing.
    int living = 0;
    std::array<Particle, kParticleCount> particles{};
};

}  // namespace tessaly

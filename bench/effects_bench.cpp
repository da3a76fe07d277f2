// Cost of the heaviest effects: bloom, motion blur, heat, 500 particles and a lightning
// bolt (and each of the first three alone with the particles and the bolt) over a room
// with a full-screen background, drawn through renderFrame and finishFrame on the
// headless offscreen canvas (one process step's effect and particle work a frame),
// beside the minimal SDL + OpenGL loop at the same size; and the same room without
// effects (moving by a pixel each frame). Wall time and process CPU time a frame, best
// of a few rounds, with the load average, since the machine may be shared.
//
//   tessaly_bench_effects [FRAMES] [ROUNDS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "data/images.h"
#include "minimal_loop.h"
#include "platform/window.h"
#include "render/frame.h"
#include "script/interpreter.h"
#include "sim/effects.h"
#include "sim/particles.h"

namespace tessaly {
namespace {

constexpr double kTargetCostRatio = 3.0;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void buildRoom(Engine& engine, Canvas& canvas, int width, int height) {
    engine.services.canvas = &canvas;
    engine.gameWidth = engine.displayWidth = width;
    engine.gameHeight = engine.displayHeight = height;
    engine.cellSize = width / 32;
    engine.imageSlotCount = 100;
    createHoleImage(engine);
    Rroom room;
    room.name = "hall";
    room.width = width;
    room.height = height;
    Rimages& wall = engine.imageSlot(2);
    // A room background is opaque, as every photograph or painting of a room is.
    std::vector<uint8_t> wallPixels = bench::testPattern(width, height);
    for (size_t i = 3; i < wallPixels.size(); i += 4) wallPixels[i] = 255;
    setSlotPicture(engine, wall, Picture{width, height, std::move(wallPixels)}, std::nullopt, {});
    wall.name = "wall";
    wall.refCount = 1;
    room.backgroundImage = "wall";
    engine.rooms.add(std::move(room));
    Rimages& flake = engine.imageSlot(3);
    setSlotPicture(engine, flake, Picture{12, 12, bench::testPattern(12, 12)}, std::nullopt, {});
    flake.name = "\"flake";
    flake.refCount = 1;
    Robj snow;
    snow.name = "snow";
    snow.width = snow.height = 12;
    snow.frames[1].edit(1).image = "flake";
    engine.objects.add(std::move(snow));
    engine.currentRoom = 1;
    engine.screenState = "voll";
    startRendering(engine, &canvas);
}

// What a frame runs besides the room. The first is the combination asked of the
// benchmark; bloom, motion blur and heat switch each other off when started, so it is
// forced together and no game can show it. The others are what a game can run: each of
// the three with the particles and the bolt.
struct Scenario {
    const char* label;
    const char* effect;  // started after the particles and the bolt; null for none
    bool forceTogether;
};

constexpr Scenario kPlain{"plain room, no effect:", nullptr, false};
constexpr Scenario kScenarios[] = {
    {"bloom+blur+heat+500 particles+bolt:", nullptr, true},
    {"bloom+500 particles+bolt:", "starteffect (bloom; 20)", false},
    {"motion blur+500 particles+bolt:", "starteffect (motionblur; 30)", false},
    {"heat+500 particles+bolt:", "starteffect (heat)", false},
};

bool hasEffects(const Scenario& scenario) { return scenario.effect || scenario.forceTogether; }

void startEffects(Engine& engine, const Scenario& scenario) {
    for (const char* line : {"starteffect (lightning; 1; 20; 10; 500; 400; 255; 255; 200; 12; 30; 2)",
                             "setparticles (snow; 3; 151; 20; 3; 30)", "startparticles (fast)"})
        executeCommand(engine, line);
    if (scenario.effect) executeCommand(engine, scenario.effect);
    if (scenario.forceTogether) {
        for (const char* line : {"starteffect (bloom; 20)", "starteffect (motionblur; 30)", "starteffect (heat)"})
            executeCommand(engine, line);
        engine.effects.bloom.on = engine.effects.motionBlur.on = engine.effects.heat.on = true;
        engine.effects.heat.ticksLeft = 1;
    }
    advanceParticles(engine);
}

struct Cost {
    double fps = 0, cpuMillis = 0;
};

Cost measure(int frames, int width, int height, const Scenario& scenario) {
    const bool effects = hasEffects(scenario);
    WindowSettings settings;
    settings.headless = true;
    settings.backBufferWidth = width;
    settings.backBufferHeight = height;
    std::string error;
    auto window = createWindow(settings, error);
    if (!window) {
        std::fprintf(stderr, "window: %s\n", error.c_str());
        return {};
    }
    Canvas& canvas = window->canvas();
    Engine engine;
    buildRoom(engine, canvas, width, height);
    if (effects) startEffects(engine, scenario);
    auto tick = [&] {
        if (effects) {
            advanceParticles(engine);
            advanceScreenEffects(engine);
            advanceParticleFrames(engine);
        } else {
            // A frame that repeats the screen is not drawn at all: the plain room shakes
            // by a pixel, so that every frame is drawn.
            engine.render.shakeX ^= 1;
        }
        finishFrame(engine, &canvas, renderFrame(engine, &canvas));
    };
    for (int i = 0; i < 12; ++i) tick();  // warm-up of the effects path and the trails
    canvas.readPixels(-1, 0, 0, 1, 1);
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    for (int i = 0; i < frames; ++i) tick();
    canvas.readPixels(-1, 0, 0, 1, 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    releaseAllImageTextures(engine);
    return {frames / seconds, cpu * 1000 / frames};
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

int parse(const char* text, int fallback, int most) {
    if (!text) return fallback;
    const int value = std::atoi(text);
    return value > 0 && value <= most ? value : fallback;
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
    using namespace tessaly;
    const int frames = parse(argc > 1 ? argv[1] : nullptr, 300, 100000);
    const int rounds = parse(argc > 2 ? argv[2] : nullptr, 3, 100);
    std::printf("%d frames a round, headless, uncapped, best of %d rounds; load average %.2f at start\n", frames,
                rounds, loadAverage());
    for (auto [width, height] : {std::pair{640, 480}, {1024, 768}}) {
        double minimal = 0;
        Cost plain;
        Cost heavy[std::size(kScenarios)];
        for (int round = 0; round < rounds; ++round) {
            minimal = std::max(minimal, bench::minimalFramesPerSecond(frames, width, height, true));
            const Cost p = measure(frames, width, height, kPlain);
            if (p.fps > plain.fps) plain = p;
            for (size_t i = 0; i < std::size(kScenarios); ++i) {
                const Cost h = measure(frames, width, height, kScenarios[i]);
                if (h.fps > heavy[i].fps) heavy[i] = h;
            }
        }
        if (minimal <= 0 || plain.fps <= 0) return 1;
        std::printf("%d x %d\n", width, height);
        std::printf("  %-36s %8.1f frames/s\n", "minimal SDL + OpenGL (smoothed):", minimal);
        std::printf("  %-36s %8.1f frames/s  %.2f ms CPU a frame\n", kPlain.label, plain.fps, plain.cpuMillis);
        for (size_t i = 0; i < std::size(kScenarios); ++i) {
            if (heavy[i].fps <= 0) return 1;
            const double ratio = minimal / heavy[i].fps;
            std::printf("  %-36s %8.1f frames/s  %.2f ms CPU a frame  cost %.2f x minimal (%s, target at most %.1f)\n",
                        kScenarios[i].label, heavy[i].fps, heavy[i].cpuMillis, ratio,
                        ratio <= kTargetCostRatio ? "met" : "NOT met", kTargetCostRatio);
        }
    }
    std::printf("load average %.2f at the end\n", loadAverage());
    return 0;
}

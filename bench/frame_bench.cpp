// Cost of an idle frame: an empty room fully shown, drawn through renderFrame and
// finishFrame on the headless offscreen canvas, uncapped, beside the minimal SDL +
// OpenGL loop (one full-screen textured quad). A room with a full-screen background is
// the same work as the minimal frame; it is measured sharp and smoothed (the header's
// default), each beside the minimal loop sampling the same way, since smoothing alone
// doubles the cost on a software renderer. Each figure is the best of a few rounds, as
// the machine may be busy.
//
//   tessaly_bench_frame [FRAMES] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "data/images.h"
#include "minimal_loop.h"
#include "platform/window.h"
#include "render/frame.h"

namespace tessaly {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kTargetCostRatio = 1.5;

using Clock = std::chrono::steady_clock;

void buildIdleRoom(Engine& engine, Canvas& canvas, bool withBackground) {
    engine.services.canvas = &canvas;
    engine.gameWidth = kWidth;
    engine.gameHeight = kHeight;
    engine.cellSize = kWidth / 32;
    createHoleImage(engine);
    Rroom room;
    room.name = "hall";
    room.width = kWidth;
    room.height = kHeight;
    if (withBackground) {
        Rimages& slot = engine.imageSlot(2);
        setSlotPicture(engine, slot, Picture{kWidth, kHeight, bench::testPattern(kWidth, kHeight)}, std::nullopt, {});
        slot.name = "wall";
        slot.refCount = 1;
        room.backgroundImage = "wall";
    }
    engine.rooms.add(std::move(room));
    engine.currentRoom = 1;
    engine.screenState = "voll";
    startRendering(engine, &canvas);
}

struct IdleScene {
    const char* name;
    bool withBackground;
    bool antialias;
};
constexpr IdleScene kScenes[] = {
    {"idle frame, empty room:", false, false},
    {"idle, background, sharp:", true, false},
    {"idle, background, smoothed:", true, true},
};

// Frames per second of idle ticks, or a negative number with the reason printed.
double idleFramesPerSecond(int frames, const IdleScene& scene) {
    WindowSettings settings;
    settings.headless = true;
    settings.backBufferWidth = kWidth;
    settings.backBufferHeight = kHeight;
    std::string error;
    auto window = createWindow(settings, error);
    if (!window) {
        std::fprintf(stderr, "window: %s\n", error.c_str());
        return -1;
    }
    Canvas& canvas = window->canvas();
    canvas.setAntialias(scene.antialias);
    Engine engine;
    buildIdleRoom(engine, canvas, scene.withBackground);
    auto tick = [&] { finishFrame(engine, &canvas, renderFrame(engine, &canvas)); };
    tick();
    canvas.readPixels(-1, 0, 0, 1, 1);  // waits for the uploads and the first frame

    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) tick();
    canvas.readPixels(-1, 0, 0, 1, 1);  // waits for the last frame
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    releaseAllImageTextures(engine);
    return frames / seconds;
}

int parse(const char* text, int fallback, int most) {
    if (!text) return fallback;
    const int value = std::atoi(text);
    return value > 0 && value <= most ? value : fallback;
}

// Our frame's cost over the minimal one that samples the same way.
void report(const char* what, double fps, double minimal) {
    const double ratio = minimal / fps;
    std::printf("  %-28s %8.1f frames/s  cost %.2f x minimal (%s, target at most %.1f)\n", what, fps, ratio,
                ratio <= kTargetCostRatio ? "met" : "NOT met", kTargetCostRatio);
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
    using namespace tessaly;
    const int frames = parse(argc > 1 ? argv[1] : nullptr, 2000, 1000000);
    const int rounds = parse(argc > 2 ? argv[2] : nullptr, 3, 100);
    double minimal[2] = {};  // sharp, smoothed
    double best[std::size(kScenes)] = {};
    for (int round = 0; round < rounds; ++round) {
        for (bool smooth : {false, true})
            minimal[smooth] = std::max(minimal[smooth], bench::minimalFramesPerSecond(frames, kWidth, kHeight, smooth));
        for (size_t i = 0; i < std::size(kScenes); ++i)
            best[i] = std::max(best[i], idleFramesPerSecond(frames, kScenes[i]));
    }
    if (std::min(minimal[0], minimal[1]) <= 0 || *std::min_element(std::begin(best), std::end(best)) <= 0) return 1;
    std::printf("%d frames of %d x %d, headless, uncapped, best of %d rounds\n", frames, kWidth, kHeight, rounds);
    std::printf("  %-28s %8.1f frames/s\n", "minimal SDL + OpenGL:", minimal[0]);
    std::printf("  %-28s %8.1f frames/s\n", "minimal, smoothed:", minimal[1]);
    for (size_t i = 0; i < std::size(kScenes); ++i) report(kScenes[i].name, best[i], minimal[kScenes[i].antialias]);
    return 0;
}

// Baseline for the cost of a frame: a bare SDL + OpenGL program that clears and draws
// one full-screen textured quad per frame, uncapped on the headless offscreen driver,
// then the same frame drawn through our Canvas. Prints frames per second of each.
//
//   tessaly_bench_minimal_gl [FRAMES] [WIDTH HEIGHT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "minimal_loop.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessaly::bench::minimalFramesPerSecond;
using tessaly::bench::testPattern;

double canvasFramesPerSecond(int frames, int width, int height) {
    tessaly::WindowSettings settings;
    settings.headless = true;
    settings.backBufferWidth = width;
    settings.backBufferHeight = height;
    std::string error;
    auto window = tessaly::createWindow(settings, error);
    if (!window) {
        std::fprintf(stderr, "window: %s\n", error.c_str());
        return -1;
    }
    tessaly::Canvas& canvas = window->canvas();
    const std::vector<uint8_t> pixels = testPattern(width, height);
    const tessaly::TextureId texture = canvas.createTexture({width, height, pixels.data()});
    canvas.setAntialias(false);
    const auto draw = [&] { canvas.drawImage(texture, 0, 0, 0xFFFFFFFF, tessaly::BlendMode::opaque); };
    canvas.readPixels(-1, 0, 0, 1, 1);  // waits for the upload

    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        canvas.renderDevice(0xFF000000, true, draw);
        canvas.present();
    }
    canvas.readPixels(-1, 0, 0, 1, 1);  // waits for the last frame
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return frames / seconds;
}

int parse(const char* text, int fallback) {
    if (!text) return fallback;
    const int value = std::atoi(text);
    return value > 0 && value <= 100000 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = parse(argc > 1 ? argv[1] : nullptr, 2000);
    const int width = parse(argc > 3 ? argv[2] : nullptr, 640);
    const int height = parse(argc > 3 ? argv[3] : nullptr, 480);
    if (width > 8192 || height > 8192) {
        std::fprintf(stderr, "size at most 8192 x 8192\n");
        return 2;
    }
    const double minimal = minimalFramesPerSecond(frames, width, height);
    const double ours = canvasFramesPerSecond(frames, width, height);
    if (minimal < 0 || ours < 0) return 1;
    std::printf("%d frames of %d x %d, one full-screen textured quad, headless, uncapped\n", frames, width, height);
    std::printf("  minimal SDL + OpenGL: %8.1f frames/s\n", minimal);
    std::printf("  Canvas:               %8.1f frames/s (%.0f%% of minimal)\n", ours, 100.0 * ours / minimal);
    return 0;
}

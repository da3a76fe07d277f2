// Cost of one frame showing a very long text in an empty room: a 1 MB speech (the
// off-screen voice's text, laid out in lines above its place), a 1 MB text output without
// a blank, and a 100 KB row of a text scene. Each is drawn through renderFrame and
// finishFrame on the headless offscreen canvas, a new text every frame; the figure is the
// wall time of the frame (best of a few; the text is made before the clock starts) and
// the growth of the process's peak memory over frames of the same text kept short.
// Targets: under 20 ms and under 64 MiB each.
//
//   tessaly_bench_text [ROUNDS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "data/images.h"
#include "platform/window.h"
#include "render/frame.h"

namespace tessaly {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kTargetMs = 20.0, kTargetMiB = 64.0;

using Clock = std::chrono::steady_clock;

// Peak resident memory of the process so far, in KiB.
long peakKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A font of 16 x 20 cells, every character 10 pixels wide, on one white glyph texture.
void addFont(Engine& engine, Canvas& canvas) {
    Rfont& font = engine.text.fonts[1];
    font.textureCount = 1;
    font.cellWidth = 16;
    font.cellHeight = 20;
    font.metric4 = 16;
    font.metric5 = 12;
    font.charWidths.fill(10);
    std::vector<uint8_t> white(size_t(Rfont::kTextureSize) * Rfont::kTextureSize * 4, 255);
    font.glyphTextures[0] = canvas.createTexture({Rfont::kTextureSize, Rfont::kTextureSize, white.data()});
    engine.text.defaultFont = 1;
}

void buildEmptyRoom(Engine& engine, Canvas& canvas) {
    engine.services.canvas = &canvas;
    engine.gameWidth = kWidth;
    engine.gameHeight = kHeight;
    engine.cellSize = kWidth / 32;
    createHoleImage(engine);
    Rroom room;
    room.name = "hall";
    room.width = kWidth;
    room.height = kHeight;
    engine.rooms.add(std::move(room));
    engine.currentRoom = 1;
    engine.screenState = "voll";
    engine.textEnabled = true;
    addFont(engine, canvas);
    startRendering(engine, &canvas);
}

std::string words(size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + 5 <= bytes) text += "word ";
    return text;
}

// Each scene shows its text of the given size; `variant` changes the text's first
// character, so that every measured frame has a draw list of its own to draw.
void showSpeech(Engine& engine, size_t bytes, int variant) {
    engine.text.offSpeech.text = words(bytes);
    engine.text.offSpeech.text[0] = char('A' + variant % 26);
    engine.text.offSpeech.x = kWidth / 2;
    engine.text.offSpeech.y = kHeight - 40;
    engine.text.offSpeech.font = 1;
    engine.schedule.offSpeechTicks = 1000;
}

void showTextOutput(Engine& engine, size_t bytes, int variant) {
    if (engine.textLines.size() < 1) engine.textLines.add();
    RTextline& line = engine.textLines[1];
    line.text = std::string(bytes, 'x');
    line.text[0] = char('A' + variant % 26);
    line.sourceText = line.text;
    line.visible = true;
    line.fadeAlpha = 255;
    line.font = 1;
    line.x = 10;
    line.y = 100;
    line.color = 0xFFFFFF;
}

void showSceneRow(Engine& engine, size_t bytes, int variant) {
    Rtextmode& t = engine.textmode;
    t.active = true;
    t.machineState = 2;  // the choices are shown
    t.choiceCount = 1;
    t.choiceTexts[1] = "1" + words(bytes);
    t.choiceTexts[1][1] = char('A' + variant % 26);
    t.areaWidth = kWidth;
    engine.schedule.textSceneFade.alpha = 255;
}

struct TextScene {
    const char* name;
    void (*show)(Engine&, size_t bytes, int variant);
    size_t bytes;
};
constexpr TextScene kScenes[] = {
    {"1 MB speech:", showSpeech, 1 << 20},
    {"1 MB textout:", showTextOutput, 1 << 20},
    {"100 KB text-scene row:", showSceneRow, 100 << 10},
};

struct Figures {
    double ms = -1;
    double mib = 0;
};

Figures measure(const TextScene& scene, int rounds) {
    WindowSettings settings;
    settings.headless = true;
    settings.backBufferWidth = kWidth;
    settings.backBufferHeight = kHeight;
    std::string error;
    auto window = createWindow(settings, error);
    if (!window) {
        std::fprintf(stderr, "window: %s\n", error.c_str());
        return {};
    }
    Canvas& canvas = window->canvas();
    Engine engine;
    buildEmptyRoom(engine, canvas);
    auto frame = [&] {
        const auto start = Clock::now();
        finishFrame(engine, &canvas, renderFrame(engine, &canvas));
        canvas.readPixels(-1, 0, 0, 1, 1);  // waits for the frame
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // The warm-up shows the same kind of text, short, so that the glyph texture and the
    // drawing state are in use before the long text comes.
    for (int i = 0; i < 5; ++i) {
        scene.show(engine, 64, i);
        frame();
    }
    const long emptyPeak = peakKiB();
    Figures figures;
    for (int i = 0; i < rounds; ++i) {
        scene.show(engine, scene.bytes, i);
        const double ms = frame();
        if (std::getenv("TEXT_BENCH_VERBOSE")) std::fprintf(stderr, "%s frame %d: %.3f ms\n", scene.name, i, ms);
        figures.ms = figures.ms < 0 ? ms : std::min(figures.ms, ms);
    }
    figures.mib = double(peakKiB() - emptyPeak) / 1024.0;
    releaseAllImageTextures(engine);
    return figures;
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
    using namespace tessaly;
    const int rounds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 1000) : 5;
    std::printf("one frame of %d x %d, headless, best of %d; memory: peak growth over the empty room\n", kWidth,
                kHeight, rounds);
    std::fflush(stdout);
    bool met = true;
    // Each scene in a process of its own, so that one's peak memory does not hide the next's.
    for (const TextScene& scene : kScenes) {
        const pid_t child = ::fork();
        if (child == 0) {
            const Figures f = measure(scene, rounds);
            if (f.ms < 0) std::_Exit(1);
            const bool ok = f.ms < kTargetMs && f.mib < kTargetMiB;
            std::printf("  %-24s %8.2f ms %8.1f MiB  (%s; targets under %.0f ms and %.0f MiB)\n", scene.name, f.ms,
                        f.mib, ok ? "met" : "NOT met", kTargetMs, kTargetMiB);
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 2);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
        if (WEXITSTATUS(status) == 1) return 1;
        met = met && WEXITSTATUS(status) == 0;
    }
    return met ? 0 : 2;
}

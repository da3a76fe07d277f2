// Whole-program frame cost in a window: the program plays three generated games in a
// window of the SDL offscreen driver (no display; the swap does not wait), beside a
// minimal SDL2 + OpenGL program that draws one textured quad a frame at 50 frames a
// second. For each run: CPU seconds per wall second, presents per second, CPU per
// present and peak memory, measured from the first present (start-up left out) by a
// preloaded counter of SDL_GL_SwapWindow. Runs are interleaved and repeated; medians
// are shown. CPU time is the better figure on a shared machine: wall time and the
// presents a second depend on what else runs.
//
//   tessaly_bench_program [SECONDS] [REPEATS] [OTHER_PROGRAM]
//     OTHER_PROGRAM, another build of the program (an older one, say), plays the
//     same games in the same interleaved rounds, for before-and-after figures.
//   tessaly_bench_program --minimal WIDTH HEIGHT FPS SECONDS   (the minimal program)
//   tessaly_bench_program --write-games DIR   (the three games, for profiling)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gamebuilder/game_builder.h"
#include "minimal_loop.h"
#include "program_runs.h"

namespace fs = std::filesystem;

namespace {

using namespace tessaly;
using namespace tessaly::bench;

// ---- Generated games ----

build::Frame frame(const std::string& image) {
    build::Frame f;
    f.image = image;
    return f;
}

build::PlacedObject placed(const std::string& name, const std::string& object, int x, int y, int depthClass) {
    build::PlacedObject o;
    o.name = name;
    o.object = object;
    o.x = x;
    o.y = y;
    o.depthClass = depthClass;
    return o;
}

// An object definition whose first state shows `frames` pictures, one a step.
build::ObjectDef animatedObject(GameBuilder& g, const std::string& name, int size, int frames) {
    build::ObjectDef def;
    def.name = name;
    def.width = def.height = size;
    build::State state;
    state.delay = 1;
    for (int f = 1; f <= frames; ++f) {
        const std::string image = name + "_" + std::to_string(f);
        addImage(g, image, size, size, f * 3);
        state.frames.push_back(frame(image));
    }
    def.states = {state};
    return def;
}

// 640 x 480: a background and one 64 x 64 object whose picture changes every step.
GameBuilder animatedGame() {
    GameBuilder g = roomGame("640", 640, 480);
    g.objects = {animatedObject(g, "spinner", 64, 2)};
    g.rooms[0].objects = {placed("spinner", "spinner", 288, 208, 0)};
    return g;
}

// The same room with nothing that moves.
GameBuilder stillGame() {
    GameBuilder g = roomGame("640", 640, 480);
    g.objects = {animatedObject(g, "spinner", 64, 1)};
    g.rooms[0].objects = {placed("spinner", "spinner", 288, 208, 0)};
    return g;
}

// 1024 x 768: parallax and background, 50 animated objects and 10 characters walking
// to and fro.
GameBuilder busyGame() {
    GameBuilder g = roomGame("102", 1024, 768);
    build::Room& room = g.rooms[0];
    room.parallax = "far";
    addImage(g, "far", 1024, 768, 5);
    g.objects = {animatedObject(g, "lamp", 48, 4)};
    for (int i = 0; i < 50; ++i)
        room.objects.push_back(
            placed("lamp" + std::to_string(i), "lamp", 20 + (i % 10) * 100, 20 + (i / 10) * 110, i % 3 == 1 ? 1 : 0));
    room.walkmap.assign(24, std::string(32, '.'));

    build::CharacterDef walker;
    walker.name = "walker";
    walker.walkSpeed = 5;
    for (int state = 1; state <= 9; ++state) {
        build::CharacterState s;
        s.delay = 3;
        for (int f = 1; f <= 4; ++f) {
            const std::string image = "walker_" + std::to_string(state) + "_" + std::to_string(f);
            addImage(g, image, 40, 80, state + f);
            s.frames.push_back(frame(image));
        }
        s.anchorX = 20;
        s.anchorY = 80;
        walker.states.push_back(s);
    }
    g.characterDefs = {walker};
    std::string enter = "on (enter) {";
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "w" + std::to_string(i);
        const int row = 2 + i * 2;
        g.characters.push_back({name, "walker", "room", 64, row * 32 - 16, 3, true, {}});
        g.cutscenes.push_back({"walk" + std::to_string(i),
                               {"walkto (" + name + "; 30; " + std::to_string(row) + ")",
                                "walkto (" + name + "; 3; " + std::to_string(row) + ")"}});
        enter += "function (walk" + std::to_string(i) + "; *) ";
    }
    room.script = {enter + "}"};
    return g;
}

// ---- The minimal program ----

// One full-window textured quad a frame, paced on absolute deadlines (or uncapped with
// fps 0), for `seconds`.
int minimalProgram(int width, int height, int fps, double seconds) {
    bench::MinimalLoop loop;
    loop.width = width;
    loop.height = height;
    loop.framesPerSecond = fps;
    loop.swapInterval = 1;
    loop.seconds = seconds;
    return bench::runMinimalLoop(loop) < 0 ? 1 : 0;
}

struct Scenario {
    std::string name;
    std::vector<std::string> args;  // the program and its arguments
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    if (argc == 6 && std::string(argv[1]) == "--minimal")
        return minimalProgram(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));

    const bool writeOnly = argc == 3 && std::string(argv[1]) == "--write-games";
    const double seconds = argc > 1 && !writeOnly ? std::clamp(std::atof(argv[1]), 1.0, 600.0) : 6.0;
    const int repeats = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 3;
    const fs::path program = TESSALY_PROGRAM, counter = TESSALY_PRESENT_COUNTER;
    const fs::path other = argc > 3 && !writeOnly ? fs::path(argv[3]) : fs::path();
    const fs::path work =
        writeOnly ? fs::path(argv[2]) : fs::temp_directory_path() / ("tessaly_bench_program_" + std::to_string(getpid()));
    fs::create_directories(work);
    const struct {
        const char* name;
        GameBuilder game;
    } games[] = {{"animated", animatedGame()}, {"still", stillGame()}, {"busy", busyGame()}};
    for (const auto& g : games)
        if (auto error = g.game.writeGameFolder(work / g.name)) {
            std::fprintf(stderr, "%s: %s\n", g.name, error->c_str());
            return 1;
        }
    if (writeOnly) return 0;
    const std::string steps = std::to_string(int(seconds * 50));
    const std::string time = std::to_string(seconds);
    auto game = [&](const char* name, bool vsync, const fs::path& binary) {
        std::vector<std::string> a = {binary.string(), "-window", "--steps", steps};
        if (!vsync) a.push_back("-novsync");
        a.push_back((work / name).string());
        return a;
    };
    auto minimal = [&](const char* w, const char* h, const char* fps) {
        return std::vector<std::string>{self.string(), "--minimal", w, h, fps, time};
    };
    std::vector<Scenario> scenarios;
    for (const fs::path& binary : {program, other}) {
        if (binary.empty()) continue;
        const std::string tag = binary == program ? "" : "other: ";
        scenarios.push_back({tag + "animated 640x480", game("animated", true, binary)});
        scenarios.push_back({tag + "animated 640x480 -novsync", game("animated", false, binary)});
        scenarios.push_back({tag + "still 640x480", game("still", true, binary)});
        scenarios.push_back({tag + "busy 1024x768", game("busy", true, binary)});
    }
    scenarios.push_back({"minimal 640x480 at 50/s", minimal("640", "480", "50")});
    scenarios.push_back({"minimal 640x480 uncapped", minimal("640", "480", "0")});
    scenarios.push_back({"minimal 1024x768 at 50/s", minimal("1024", "768", "50")});
    scenarios.push_back({"minimal 1024x768 uncapped", minimal("1024", "768", "0")});
    const size_t count = scenarios.size();
    std::vector<std::vector<Figures>> results(count);
    const double loadBefore = loadAverage();
    for (int r = 0; r < repeats; ++r)
        for (size_t i = 0; i < count; ++i) results[i].push_back(runMeasured(scenarios[i].args, counter, work));
    const double loadAfter = loadAverage();
    fs::remove_all(work);

    std::printf("In a window of the SDL offscreen driver, %.0f s a run, medians of %d interleaved runs\n", seconds,
                repeats);
    std::printf("load average %.2f before, %.2f after, %u cores\n", loadBefore, loadAfter,
                std::thread::hardware_concurrency());
    std::printf("%-35s %12s %12s %14s %10s\n", "", "CPU s/wall s", "presents/s", "CPU/present ms", "peak MB");
    for (size_t i = 0; i < count; ++i) {
        auto pick = [&](double (Figures::*f)() const) {
            std::vector<double> v;
            for (const Figures& x : results[i]) v.push_back((x.*f)());
            return median(v);
        };
        std::vector<double> peaks;
        for (const Figures& x : results[i]) peaks.push_back(x.peakMb);
        std::printf("%-35s %12.3f %12.1f %14.2f %10.1f\n", scenarios[i].name.c_str(), pick(&Figures::cpuPerWall),
                    pick(&Figures::presentsPerSecond), pick(&Figures::cpuPerPresentMs), median(peaks));
    }
    return 0;
}

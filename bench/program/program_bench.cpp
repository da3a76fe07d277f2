// Whole-program frame cost in a window: the program plays three generated games in a
// window of the SDL offscreen driver (no display; the swap does not wait), beside a
// minimal SDL2 + OpenGL program that draws one textured quad a frame at 50 frames a
// second. For each run: CPU seconds per wall second, presents per second, CPU per
// present and peak memory, measured from the first present (start-up left out) by a
// preloaded counter of SDL_GL_SwapWindow. Runs are interleaved and repeated; medians
// are shown, with the time from start to the first picture (the first present that is
// not black) and, for each game, its peak memory and first picture beside the minimal
// program of its size. CPU time is the better figure on a shared machine: wall time and
// the presents a second depend on what else runs.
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

struct Scenario {
    std::string name;
    std::vector<std::string> args;  // the program and its arguments
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    if (argc == 6 && std::string(argv[1]) == "--minimal")
        return tessaly::bench::runPacedMinimalProgram(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                                      std::atof(argv[5]));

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
    } games[] = {{"animated", animatedRoomGame()}, {"still", stillRoomGame()}, {"busy", busyRoomGame()}};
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
    std::printf("%-35s %12s %12s %14s %10s %14s\n", "", "CPU s/wall s", "presents/s", "CPU/present ms", "peak MB",
                "1st picture ms");
    std::vector<double> peakOf(count), pictureOf(count);
    for (size_t i = 0; i < count; ++i) {
        auto pick = [&](double (Figures::*f)() const) {
            std::vector<double> v;
            for (const Figures& x : results[i]) v.push_back((x.*f)());
            return median(v);
        };
        std::vector<double> peaks, pictures;
        for (const Figures& x : results[i]) {
            peaks.push_back(x.peakMb);
            pictures.push_back(x.firstPictureMs);
        }
        peakOf[i] = median(peaks);
        pictureOf[i] = median(pictures);
        std::printf("%-35s %12.3f %12.1f %14.2f %10.1f %14.0f\n", scenarios[i].name.c_str(),
                    pick(&Figures::cpuPerWall), pick(&Figures::presentsPerSecond), pick(&Figures::cpuPerPresentMs),
                    peakOf[i], pictureOf[i]);
    }
    // Each game beside the minimal program of its size at 50 frames a second.
    auto find = [&](const std::string& name) {
        for (size_t i = 0; i < count; ++i)
            if (scenarios[i].name == name) return i;
        return count;
    };
    std::printf("\nbeside the minimal program of the same size (medians):\n");
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = scenarios[i].name;
        if (name.find("minimal") != std::string::npos || name.find("-novsync") != std::string::npos) continue;
        const size_t base = find(name.find("1024x768") != std::string::npos ? "minimal 1024x768 at 50/s"
                                                                          : "minimal 640x480 at 50/s");
        if (base == count) continue;
        std::printf("%-35s peak memory %+7.1f MB, first picture %+6.0f ms\n", name.c_str(), peakOf[i] - peakOf[base],
                    pictureOf[i] - pictureOf[base]);
    }
    return 0;
}

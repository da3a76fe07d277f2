// Process steps per second, headless, measured on the whole program the way authors run
// it (`tessaly --headless --steps N GAME`): the cost that decides how fast automated
// play-throughs and a skipped cutscene (10,000 steps a second) run. Three games: the
// demo (the build's packed one), a 640 x 480 room with one animated object, and a
// 1024 x 768 room with 50 animated objects and 10 walkers. For each: steps per CPU
// second and per wall second (start-up included) and peak resident memory, as medians
// with the range over interleaved runs. CPU time is the better figure on a shared
// machine.
//
//   tessaly_bench_step [STEPS] [REPEATS] [OTHER_PROGRAM]
//     OTHER_PROGRAM, another build of the program (an older one, say), runs the same
//     games in the same rounds, for before-and-after figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program/program_runs.h"

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::bench;

namespace {

struct Run {
    double wall = 0, cpu = 0, peakMib = 0;
    bool ok = false;
};

Run runHeadless(const fs::path& program, long steps, const fs::path& game) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        const std::string count = std::to_string(steps);
        execl(program.c_str(), program.c_str(), "--headless", "--steps", count.c_str(), game.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakMib = double(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

struct Range {
    double low, median, high;
};

Range rangeOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), median(v), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const long steps = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 1000000;
    const int repeats = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 3;
    const fs::path other = argc > 3 ? fs::path(argv[3]) : fs::path();
    const fs::path work = fs::temp_directory_path() / ("tessaly_bench_step_" + std::to_string(getpid()));
    fs::create_directories(work);
    const struct {
        const char* name;
        GameBuilder game;
    } generated[] = {{"animated", animatedRoomGame()}, {"busy", busyRoomGame()}};
    for (const auto& g : generated)
        if (auto error = g.game.writeGameFolder(work / g.name)) {
            std::fprintf(stderr, "%s: %s\n", g.name, error->c_str());
            return 1;
        }
    struct Scenario {
        std::string name;
        fs::path program, game;
        std::vector<Run> runs;
    };
    std::vector<Scenario> scenarios;
    for (const fs::path& program : {fs::path(TESSALY_PROGRAM), other}) {
        if (program.empty()) continue;
        const std::string tag = program == other ? "other: " : "";
        scenarios.push_back({tag + "demo", program, TESSALY_DEMO_GAME, {}});
        scenarios.push_back({tag + "640x480, 1 animated object", program, work / "animated", {}});
        scenarios.push_back({tag + "1024x768, 50 objects, 10 walkers", program, work / "busy", {}});
    }
    const double loadBefore = loadAverage();
    for (int r = 0; r < repeats; ++r)
        for (Scenario& s : scenarios) s.runs.push_back(runHeadless(s.program, steps, s.game));
    const double loadAfter = loadAverage();
    fs::remove_all(work);

    std::printf("Headless, %ld steps a run, start-up included; median [range] of %d interleaved runs\n", steps,
                repeats);
    std::printf("load average %.2f before, %.2f after, %u cores\n", loadBefore, loadAfter,
                std::thread::hardware_concurrency());
    std::printf("%-40s %30s %30s %22s\n", "", "steps per CPU second", "steps per wall second", "peak MiB");
    int failures = 0;
    for (const Scenario& s : scenarios) {
        std::vector<double> perCpu, perWall, peak;
        for (const Run& r : s.runs) {
            failures += r.ok ? 0 : 1;
            perCpu.push_back(r.cpu > 0 ? double(steps) / r.cpu : 0);
            perWall.push_back(r.wall > 0 ? double(steps) / r.wall : 0);
            peak.push_back(r.peakMib);
        }
        const Range c = rangeOf(perCpu), w = rangeOf(perWall), m = rangeOf(peak);
        std::printf("%-40s %10.0f [%8.0f..%8.0f] %10.0f [%8.0f..%8.0f] %6.1f [%5.1f..%5.1f]\n", s.name.c_str(),
                    c.median, c.low, c.high, w.median, w.low, w.high, m.median, m.low, m.high);
    }
    if (failures) std::fprintf(stderr, "%d runs did not end normally\n", failures);
    return failures ? 1 : 0;
}

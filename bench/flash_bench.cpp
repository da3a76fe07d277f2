// The Flash player's costs: tessellating one shape of 10,000 edges once (target under
// 20 ms), and playing a 640 x 480 movie of 300 animated gradient shapes at 30 frames a
// second in a window of the offscreen driver, CPU per wall second beside the minimal
// SDL2 + OpenGL program at 50 frames a second (target at most 2 times).
//
//   tessaly_bench_flash [SECONDS] [REPEATS]
//   tessaly_bench_flash --minimal WIDTH HEIGHT FPS SECONDS   (the minimal program)
//   tessaly_bench_flash --write-game DIR   (the movie's game, for profiling)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flash/swf_writer.h"
#include "minimal_loop.h"
#include "platform/flash/shape_mesh.h"
#include "platform/impl/glu_tessellator.h"
#include "program/program_runs.h"

namespace fs = std::filesystem;
using namespace tessaly;

namespace {

// A closed outline of `edges` straight edges: a star whose points alternate between two
// radii (the worst case: about a thousand edges cross each sweep line), or a circle with
// a small ripple, like a detailed coastline (a few edges cross each sweep line).
swf::Shape outline(int edges, bool star) {
    swf::Shape shape;
    shape.fills.resize(1);
    swf::ShapePath path{0, 1, 0, {}};
    auto at = [&](int i) {
        const double angle = 2 * M_PI * i / edges;
        const double radius = star ? (i % 2 ? 4000 : 6000) : 5000 + 40 * std::sin(angle * 97) + 15 * std::sin(angle * 1013);
        return swf::Point{radius * std::cos(angle), radius * std::sin(angle)};
    };
    for (int i = 0; i < edges; ++i) {
        const swf::Point a = at(i), b = at((i + 1) % edges);
        path.edges.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b, false});
    }
    shape.paths.push_back(std::move(path));
    return shape;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of this thread (the machine may be shared; wall time would count the others).
double tessellationMs(int edges, bool star, int repeats) {
    const swf::Shape shape = outline(edges, star);
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto tessellator = makeGluTessellator();
        const double start = threadCpuMs();
        const swf::ShapeMesh mesh = swf::buildMesh(shape, 0.3, *tessellator);
        const double end = threadCpuMs();
        if (mesh.fills.empty()) return -1;
        times.push_back(end - start);
    }
    return bench::median(times);
}

// 300 gradient ellipses (4 curves each) drifting across a 640 x 480 stage, 30 frames.
std::string animatedMovie() {
    test::SwfWriter w(640, 480, 30);
    w.background(0x202040);
    for (int i = 0; i < 4; ++i) {
        const uint32_t inner = 0xFF000080u >> (i * 8) | 0x000000FF, outer = 0x10FF40FFu + uint32_t(i) * 0x20000000u;
        test::ShapeOutline ellipse{600, 0, {{0, 400, std::make_pair(600, 400)}, {-600, 0, std::make_pair(-600, 400)},
                                             {0, -400, std::make_pair(-600, -400)}, {600, 0, std::make_pair(600, -400)}}};
        w.shape(uint16_t(i + 1), {test::radialFill(inner, outer, 0.04, 0, 0)}, {ellipse});
    }
    for (int i = 0; i < 300; ++i) w.place(i + 1, uint16_t(i % 4 + 1), (i * 37) % 640, (i * 53) % 480);
    w.showFrame();
    for (int f = 1; f < 30; ++f) {
        for (int i = 0; i < 300; ++i) w.moveTo(i + 1, (i * 37 + f * 4) % 640, (i * 53 + f * 3) % 480);
        w.actions(f == 29 ? std::vector<std::vector<uint8_t>>{test::actionGotoFrame(0), test::actionPlay()}
                          : std::vector<std::vector<uint8_t>>{});
        w.showFrame();
    }
    w.end();
    const std::vector<uint8_t> bytes = w.cws();
    return std::string(bytes.begin(), bytes.end());
}

GameBuilder flashGame() {
    GameBuilder g = bench::roomGame("640", 640, 480);
    g.cutscenes[0].script.push_back("playswf (anim)");
    g.addMedia(build::Archive::movie, "anim", "swf", animatedMovie());
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    if (argc == 6 && std::string(argv[1]) == "--minimal")
        return tessaly::bench::runPacedMinimalProgram(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                                      std::atof(argv[5]));
    if (argc == 3 && std::string(argv[1]) == "--write-game") {
        if (auto error = flashGame().writeGameFolder(argv[2])) {
            std::fprintf(stderr, "flash game: %s\n", error->c_str());
            return 1;
        }
        return 0;
    }
    const double seconds = argc > 1 ? std::clamp(std::atof(argv[1]), 1.0, 600.0) : 6.0;
    const int repeats = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 3;

    std::printf("tessellating one shape of 10,000 edges once, CPU, median of 5: rippled circle %.2f ms, star %.2f ms\n",
                tessellationMs(10000, false, 5), tessellationMs(10000, true, 5));
    std::fflush(stdout);  // before the measured runs fork

    const fs::path work = fs::temp_directory_path() / ("tessaly_bench_flash_" + std::to_string(getpid()));
    fs::create_directories(work);
    if (auto error = flashGame().writeGameFolder(work / "flash")) {
        std::fprintf(stderr, "flash game: %s\n", error->c_str());
        return 1;
    }
    const std::vector<std::string> program = {TESSALY_PROGRAM, "-window", "--steps", std::to_string(int(seconds * 50)),
                                              (work / "flash").string()};
    const std::vector<std::string> minimal = {self.string(), "--minimal", "640", "480", "50", std::to_string(seconds)};
    std::vector<double> programCpu, minimalCpu, programPresents;
    const double loadBefore = bench::loadAverage();
    for (int r = 0; r < repeats; ++r) {
        const bench::Figures p = bench::runMeasured(program, TESSALY_PRESENT_COUNTER, work);
        const bench::Figures m = bench::runMeasured(minimal, TESSALY_PRESENT_COUNTER, work);
        programCpu.push_back(p.cpuPerWall());
        programPresents.push_back(p.presentsPerSecond());
        minimalCpu.push_back(m.cpuPerWall());
    }
    fs::remove_all(work);
    const double p = bench::median(programCpu), m = bench::median(minimalCpu);
    std::printf("300 gradient shapes at 30 frames/s, 640x480 window (offscreen driver), %.0f s a run, medians of %d\n",
                seconds, repeats);
    std::printf("load average %.2f before, %.2f after, %u cores\n", loadBefore, bench::loadAverage(),
                std::thread::hardware_concurrency());
    std::printf("program: %.3f CPU s/wall s, %.1f presents/s; minimal at 50/s: %.3f CPU s/wall s; ratio %.2f\n", p,
                bench::median(programPresents), m, m > 0 ? p / m : 0.0);
    return 0;
}

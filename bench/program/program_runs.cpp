#include "program_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "gamebuilder/font_render.h"

namespace fs = std::filesystem;

namespace tessaly::bench {

std::string patternBitmap(int width, int height, int seed) {
    // Rows are bottom-up in the file: the pattern is the file's, row for row.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
            p[2] = uint8_t((x + seed * 40) ^ y);
            p[1] = uint8_t(x * 3 + y + seed * 70);
            p[0] = uint8_t((x / 8 + y / 8 + seed) * 20);
        }
    return bmpFile(width, height, rgb);
}

void addImage(GameBuilder& g, const std::string& name, int width, int height, int seed) {
    g.addMedia(build::Archive::gfx, name, "bmp", patternBitmap(width, height, seed));
}

GameBuilder roomGame(const std::string& resolution, int width, int height) {
    GameBuilder g;
    g.header.resolution = resolution;
    g.header.fadeKind = 0;
    build::Room room;
    room.name = "room";
    room.width = width;
    room.height = height;
    room.background = "back";
    addImage(g, "back", width, height, 1);
    g.rooms = {room};
    build::Cutscene start;
    start.name = "start";
    start.script = {"loadroom (room)"};
    g.cutscenes = {start};
    return g;
}

Figures runMeasured(const std::vector<std::string>& args, const fs::path& counterLib, const fs::path& work,
                    const Environment& environment) {
    const fs::path report = work / "presents.txt";
    fs::remove(report);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LD_PRELOAD", counterLib.c_str(), 1);
        setenv("TESSALY_BENCH_PRESENTS", report.c_str(), 1);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Figures f;
    f.peakMb = double(usage.ru_maxrss) / 1024.0;
    std::ifstream in(report);
    if (!(in >> f.presents >> f.wall >> f.cpu)) std::fprintf(stderr, "no figures from %s\n", args[0].c_str());
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace tessaly::bench

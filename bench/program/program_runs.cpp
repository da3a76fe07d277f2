/*
 * Builds the generated benchmark games and runs one measured child process. patternBitmap and
 * addImage make deterministic BMP media. roomGame gives a single room with a start cutscene, and
 * the animated, still and busy games extend it. runMeasured forks the program with the offscreen
 * driver and the present counter preloaded, waits for it, and combines the counter's report file
 * with peak memory from rusage. median and loadAverage summarise the runs.
 */
#include "program_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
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
            // Image row y goes to stored row height-1-y; with height 480, y = 0 lands in row 479.
            uint8_t* p = &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
            // Each channel wraps modulo 256, and the seed shifts the pattern so images differ;
            // seed 1 at (0,0) gives 40, 70 and 20.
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
    // The room list is replaced by this one room, so callers can rely on rooms[0].
    g.rooms = {room};
    build::Cutscene start;
    start.name = "start";
    start.script = {"loadroom (room)"};
    g.cutscenes = {start};
    return g;
}

namespace {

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
    // A delay of 1 with one picture per frame changes the picture every step.
    state.delay = 1;
    for (int f = 1; f <= frames; ++f) {
        const std::string image = name + "_" + std::to_string(f);
        // The seed f*3 gives each frame a different pattern.
        addImage(g, image, size, size, f * 3);
        state.frames.push_back(frame(image));
    }
    def.states = {state};
    return def;
}

}  // namespace

// 640 x 480: a background and one 64 x 64 object whose picture changes every step.
GameBuilder animatedRoomGame() {
    GameBuilder g = roomGame("640", 640, 480);
    g.objects = {animatedObject(g, "spinner", 64, 2)};
    // The position (288, 208) is (640-64)/2 and (480-64)/2, which centres the 64-pixel object.
    g.rooms[0].objects = {placed("spinner", "spinner", 288, 208, 0)};
    return g;
}

// The same room with nothing that moves.
GameBuilder stillRoomGame() {
    GameBuilder g = roomGame("640", 640, 480);
    // A single frame, so the same object never changes its picture.
    g.objects = {animatedObject(g, "spinner", 64, 1)};
    g.rooms[0].objects = {placed("spinner", "spinner", 288, 208, 0)};
    return g;
}

// 1024 x 768: parallax and background, 50 animated objects and 10 characters walking
// to and fro.
GameBuilder busyRoomGame() {
    GameBuilder g = roomGame("102", 1024, 768);
    build::Room& room = g.rooms[0];
    room.parallax = "far";
    addImage(g, "far", 1024, 768, 5);
    g.objects = {animatedObject(g, "lamp", 48, 4)};
    // There are 10 columns 100 apart and 5 rows 110 apart, and every index with i%3 == 1 gets
    // depth class 1. For example, i = 13 goes at (320, 130) with class 1.
    for (int i = 0; i < 50; ++i)
        room.objects.push_back(
            placed("lamp" + std::to_string(i), "lamp", 20 + (i % 10) * 100, 20 + (i / 10) * 110, i % 3 == 1 ? 1 : 0));
    // The walkmap is 24 strings of 32 characters, which is 768/32 by 1024/32.
    room.walkmap.assign(24, std::string(32, '.'));

    build::CharacterDef walker;
    walker.name = "walker";
    walker.walkSpeed = 5;
    // There are nine states of four 40 x 80 frames, each anchored at the bottom centre (20, 80).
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
        // Rows run from 4 to 22 in steps of 2, and the start y is row*32-16; row 4 gives 112.
        const int row = 2 + i * 2;
        g.characters.push_back({name, "walker", "room", 64, row * 32 - 16, 3, true, {}});
        // Each character's cutscene walks it to 30 and back to 3 on its own row.
        g.cutscenes.push_back({"walk" + std::to_string(i),
                               {"walkto (" + name + "; 30; " + std::to_string(row) + ")",
                                "walkto (" + name + "; 3; " + std::to_string(row) + ")"}});
        enter += "function (walk" + std::to_string(i) + "; *) ";
    }
    // A single enter handler calls all ten walk cutscenes.
    room.script = {enter + "}"};
    return g;
}

Figures runMeasured(const std::vector<std::string>& args, const fs::path& counterLib, const fs::path& work,
                    const Environment& environment) {
    const fs::path report = work / "presents.txt";
    // Removes any old report so that a child which writes none cannot pass off an earlier run's
    // figures.
    fs::remove(report);
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    // This is the monotonic clock in nanoseconds, the same clock the counter reads, so their
    // difference is start to first picture.
    const std::string startNs = std::to_string(int64_t(started.tv_sec) * 1000000000 + started.tv_nsec);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TESSALY_BENCH_START_NS", startNs.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The preloaded counter's SDL_GL_SwapWindow takes precedence over SDL's and forwards to
        // it.
        setenv("LD_PRELOAD", counterLib.c_str(), 1);
        setenv("TESSALY_BENCH_PRESENTS", report.c_str(), 1);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Only stdout is silenced; stderr stays visible for errors.
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        // Reached only if execv failed; _exit skips the parent's exit handlers in this copy.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns this child's resource use; ru_maxrss is in kilobytes on Linux, hence the
    // division by 1024.
    wait4(pid, &status, 0, &usage);
    Figures f;
    f.peakMb = double(usage.ru_maxrss) / 1024.0;
    std::ifstream in(report);
    double firstPicture = -1;
    // There is no report when the child failed or never presented, since the counter writes one
    // only after a present.
    if (!(in >> f.presents >> f.wall >> f.cpu >> firstPicture))
        std::fprintf(stderr, "no figures from %s\n", args[0].c_str());
    f.firstPictureMs = firstPicture >= 0 ? firstPicture * 1000 : -1;
    return f;
}

// Takes a copy, so sorting leaves the caller's vector alone. An even count takes the upper middle,
// so {1,2,3,4} gives 3, and an empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double loadAverage() {
    double load[1] = {0};
    // Returns -1 when the one-minute load average cannot be read.
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace tessaly::bench

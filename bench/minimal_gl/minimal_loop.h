// The baseline frame: a bare SDL + OpenGL program that clears and draws one full-screen
// textured quad, uncapped on the headless offscreen driver. Benchmarks compare our
// frames with it.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly::bench {

// A fixed RGBA pattern of the given size.
std::vector<uint8_t> testPattern(int width, int height);

struct MinimalLoop {
    int width = 640, height = 480;
    bool smooth = false;   // sample the texture linearly instead of by nearest pixel
    int framesPerSecond = 0;  // paced on absolute deadlines; 0 runs uncapped
    int swapInterval = 0;
    int frames = 0;        // how many frames, or, when 0, for `seconds`
    double seconds = 0.0;
};

// Runs the bare loop; frames per second, or a negative number with the reason printed.
double runMinimalLoop(const MinimalLoop& loop);

// The bare loop paced at `fps` with vsync for `seconds`, as the program benchmarks run
// it beside the program: 0 when it ran, 1 when it could not.
int runPacedMinimalProgram(int width, int height, int fps, double seconds);

// Frames per second of the bare loop, uncapped, without vsync.
double minimalFramesPerSecond(int frames, int width, int height, bool smooth = false);

}  // namespace tessaly::bench

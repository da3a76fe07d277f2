// The baseline frame: a bare SDL + OpenGL program that clears and draws one full-screen
// textured quad, uncapped on the headless offscreen driver. Benchmarks compare our
// frames with it.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly::bench {

// A fixed RGBA pattern of the given size.
std::vector<uint8_t> testPattern(int width, int height);

// Frames per second of the bare loop, or a negative number with the reason printed.
// `smooth` samples the texture linearly instead of by nearest pixel.
double minimalFramesPerSecond(int frames, int width, int height, bool smooth = false);

}  // namespace tessaly::bench

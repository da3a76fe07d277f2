// Pieces shared by the whole-program benchmarks: generated room games and a measured run
// of a program with the present counter preloaded.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gamebuilder/game_builder.h"

namespace tessaly::bench {

// A 24-bit bitmap with a pattern that depends on `seed`.
std::string patternBitmap(int width, int height, int seed);
void addImage(GameBuilder& game, const std::string& name, int width, int height, int seed);
// One room with a patterned background, loaded by the start cutscene.
GameBuilder roomGame(const std::string& resolution, int width, int height);

// The rooms the program and step benchmarks play: 640 x 480 with one 64 x 64 object
// whose picture changes every step; the same room with nothing that moves; 1024 x 768
// with parallax, 50 animated objects and 10 characters walking to and fro.
GameBuilder animatedRoomGame();
GameBuilder stillRoomGame();
GameBuilder busyRoomGame();

struct Figures {
    double presents = 0, wall = 0, cpu = 0, peakMb = 0;
    double firstPictureMs = -1;  // from the start of the program to its first non-black present
    double cpuPerWall() const { return wall > 0 ? cpu / wall : 0; }
    double presentsPerSecond() const { return wall > 0 ? presents / wall : 0; }
    double cpuPerPresentMs() const { return presents > 0 ? 1000 * cpu / presents : 0; }
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program in a window of the SDL offscreen driver with the present counter
// preloaded (and `environment` set); wall and CPU time from the first present to the
// end, from the counter, and the child's peak resident memory.
Figures runMeasured(const std::vector<std::string>& args, const std::filesystem::path& counterLib,
                    const std::filesystem::path& work, const Environment& environment = {});

double median(std::vector<double> values);
double loadAverage();

}  // namespace tessaly::bench

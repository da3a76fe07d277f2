// What sound costs the whole program: the program idles in a room in a window of the
// SDL offscreen driver with OpenAL Soft's null backend (it mixes in real time like a
// sound card, writing nowhere) while the music cross-fades between two Ogg Vorbis
// tracks, five WAV loops play and an Ogg voice speaks; against the same room with the
// same device open and nothing playing. CPU seconds per wall second of the whole
// process from the first present to the end, runs interleaved and repeated, medians.
//
//   tessaly_bench_audio [SECONDS] [REPEATS] [OTHER_PROGRAM]
//     OTHER_PROGRAM, another build of the program, runs the same rounds.
//   tessaly_bench_audio --write-games DIR   (the two games, for profiling)
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gamebuilder/game_builder.h"
#include "program_runs.h"

namespace fs = std::filesystem;

namespace {

using namespace tessaly;
using namespace tessaly::bench;

constexpr double kTargetAdded = 0.02;  // CPU s per wall s that sound may add
constexpr int kRate = 44100;

// A few drifting tones with a little noise, so the encoder and decoder have real work.
std::vector<float> signal(double seconds, int channels, double base, unsigned seed) {
    const size_t frames = size_t(seconds * kRate);
    std::vector<float> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
        const double v = 0.2 * std::sin(2 * M_PI * base * t) + 0.1 * std::sin(2 * M_PI * base * 1.5 * t * (1 + 0.01 * std::sin(t))) +
                         0.05 * std::sin(2 * M_PI * base * 2.01 * t) * std::sin(M_PI * t) + noise;
        for (int c = 0; c < channels; ++c) samples[f * size_t(channels) + size_t(c)] = float(v * (c ? 0.9 : 1.0));
    }
    return samples;
}

// Encodes through libsndfile into a scratch file and returns its bytes. A sound that
// cannot be made ends the benchmark: a game of empty sounds would measure nothing.
std::string encode(const fs::path& scratch, int format, double seconds, int channels, double base, unsigned seed) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(scratch.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", scratch.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    const std::vector<float> samples = signal(seconds, channels, base, seed);
    // In blocks: one large write makes libvorbis's analysis overrun its buffers.
    const size_t frames = samples.size() / size_t(channels), block = 4096;
    for (size_t f = 0; f < frames; f += block)
        sf_writef_float(file, samples.data() + f * size_t(channels), sf_count_t(std::min(block, frames - f)));
    sf_close(file);
    std::ifstream in(scratch, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The room of the program benchmark with the sound files; with `playing`, the start
// cutscene starts five loops and a track, cross-fades to a second and lets a voice speak.
GameBuilder soundGame(const fs::path& scratch, bool playing) {
    GameBuilder g = roomGame("640", 640, 480);
    const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS, wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    for (int i = 1; i <= 5; ++i)
        g.addMedia(build::Archive::sfx, "loop" + std::to_string(i), "wav",
                   encode(scratch, wav, 2.0, 2, 110.0 * i, unsigned(i)));
    g.addMedia(build::Archive::sfx, "voice", "ogg", encode(scratch, ogg, 60.0, 1, 180.0, 7u));
    g.addMedia(build::Archive::music, "one", "ogg", encode(scratch, ogg, 20.0, 2, 220.0, 11u));
    g.addMedia(build::Archive::music, "two", "ogg", encode(scratch, ogg, 20.0, 2, 330.0, 13u));
    if (!playing) return g;
    ScriptLines& script = g.cutscenes[0].script;
    for (int i = 1; i <= 5; ++i) script.push_back("loopsound (loop" + std::to_string(i) + "; 40)");
    // The first track fades in within two seconds; the cross-fade to the second takes 40 s
    // and runs through the rest of the measurement.
    for (const char* line : {"fadespeed (2000ms)", "playmusic (one)", "wait (2)", "fadespeed (60000ms)",
                             "playmusic (two)", "offspeech (2; 2; Hello there; voice)"})
        script.push_back(line);
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    const bool writeOnly = argc == 3 && std::string(argv[1]) == "--write-games";
    const double seconds = argc > 1 && !writeOnly ? std::clamp(std::atof(argv[1]), 2.0, 50.0) : 10.0;
    const int repeats = argc > 2 && !writeOnly ? std::clamp(std::atoi(argv[2]), 1, 20) : 5;
    const fs::path program = TESSALY_PROGRAM, counter = TESSALY_PRESENT_COUNTER;
    const fs::path other = argc > 3 && !writeOnly ? fs::path(argv[3]) : fs::path();
    const fs::path work =
        writeOnly ? fs::path(argv[2]) : fs::temp_directory_path() / ("tessaly_bench_audio_" + std::to_string(getpid()));
    fs::create_directories(work);
    const struct {
        const char* name;
        bool playing;
    } games[] = {{"sound", true}, {"silent", false}};
    for (const auto& g : games)
        if (auto error = soundGame(work / "scratch", g.playing).writeGameFolder(work / g.name)) {
            std::fprintf(stderr, "%s: %s\n", g.name, error->c_str());
            return 1;
        }
    fs::remove(work / "scratch");
    if (writeOnly) return 0;

    const Environment nullDevice = {{"ALSOFT_DRIVERS", "null"}};
    const std::string steps = std::to_string(int(seconds * 50));
    struct Scenario {
        std::string name;
        std::vector<std::string> args;
    };
    std::vector<Scenario> scenarios;
    for (const fs::path& binary : {program, other}) {
        if (binary.empty()) continue;
        const std::string tag = binary == program ? "" : "other: ";
        for (const auto& g : games)
            scenarios.push_back({tag + g.name, {binary.string(), "-window", "--steps", steps, (work / g.name).string()}});
    }
    std::vector<std::vector<Figures>> results(scenarios.size());
    const double loadBefore = loadAverage();
    for (int r = 0; r < repeats; ++r)
        for (size_t i = 0; i < scenarios.size(); ++i)
            results[i].push_back(runMeasured(scenarios[i].args, counter, work, nullDevice));
    const double loadAfter = loadAverage();
    fs::remove_all(work);

    std::printf("Room idling in a window (SDL offscreen driver, OpenAL Soft null backend), %.0f s a run,\n"
                "medians of %d interleaved runs; load average %.2f before, %.2f after, %u cores\n",
                seconds, repeats, loadBefore, loadAfter, std::thread::hardware_concurrency());
    std::printf("%-16s %12s %12s %10s\n", "", "CPU s/wall s", "min..max", "peak MB");
    std::vector<double> perWall(scenarios.size());
    for (size_t i = 0; i < scenarios.size(); ++i) {
        std::vector<double> v, peaks;
        for (const Figures& f : results[i]) {
            v.push_back(f.cpuPerWall());
            peaks.push_back(f.peakMb);
        }
        perWall[i] = median(v);
        std::printf("%-16s %12.4f %5.4f..%5.4f %10.1f\n", scenarios[i].name.c_str(), perWall[i],
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), median(peaks));
    }
    for (size_t i = 0; i + 1 < scenarios.size(); i += 2) {
        const double added = perWall[i] - perWall[i + 1];
        std::printf("%ssound adds %.4f CPU s per wall s (%s, target at most %.2f)\n", i ? "other: " : "", added,
                    added <= kTargetAdded ? "met" : "NOT met", kTargetAdded);
    }
    return 0;
}

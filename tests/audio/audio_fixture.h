// Sound fixtures: generated WAV files, a tiny tracker module, and an engine whose sound
// pool names them, playing through the silent service on a virtual clock. A recording
// layer over the service keeps what the engine asked of it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/impl/silent_audio.h"
#include "world/clock.h"
#include "world/engine.h"

namespace tessaly::test {

namespace fs = std::filesystem;

// Appends the value's bytes in host order, which matches the little-endian order WAV and MOD
// fields need.
template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian host
    out.append(bytes, sizeof(T));
}

// A 16-bit PCM WAV of a sine tone (silence when hertz is 0).
inline std::string wavBytes(int rate, int channels, double seconds, double hertz = 440.0, double amplitude = 0.5) {
    // Rounding gives whole frames, e.g. 0.5 s at 22050 Hz gives 11025 frames.
    const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
    std::string data;
    for (uint32_t f = 0; f < frames; ++f) {
        // A hertz of 0 or less gives silence; otherwise each frame samples the sine at f / rate
        // seconds.
        const double v = hertz > 0 ? amplitude * std::sin(2 * M_PI * hertz * f / rate) : 0.0;
        // The same sample goes to each channel, interleaved, scaled so that amplitude 1.0 reaches
        // 32767.
        for (int c = 0; c < channels; ++c) put<int16_t>(data, static_cast<int16_t>(std::lround(v * 32767)));
    }
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: 4 ("WAVE") + 8 (fmt header) + 16 (fmt
    // body) + 8 (data header) = 36, plus the samples.
    put<uint32_t>(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    // This is the PCM fmt body: 16 bytes, format 1, channels, rate, bytes per second, bytes per
    // frame and bits per sample. For example, 44100 Hz stereo gives 176400 bytes per second and 4
    // bytes per frame.
    put<uint32_t>(out, 16);
    put<uint16_t>(out, 1);
    put<uint16_t>(out, static_cast<uint16_t>(channels));
    put<uint32_t>(out, static_cast<uint32_t>(rate));
    put<uint32_t>(out, static_cast<uint32_t>(rate * channels * 2));
    put<uint16_t>(out, static_cast<uint16_t>(channels * 2));
    put<uint16_t>(out, 16);
    out += "data";
    put<uint32_t>(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

// A ProTracker module without samples: `orders` entries of one empty pattern.
inline std::string modBytes(int orders) {
    // The 20-byte title begins "test" and is padded with zeros.
    std::string out(20, '\0');
    out.replace(0, 4, "test");
    // Thirty-one sample headers of 30 zero bytes each, so the module has no samples.
    for (int s = 0; s < 31; ++s) out += std::string(30, '\0');
    out += static_cast<char>(orders);
    out += static_cast<char>(127);
    // All 128 order slots are zero, so every order plays pattern 0.
    out += std::string(128, '\0');
    out += "M.K.";
    // One pattern: 64 rows × 4 channels × 4 bytes = 1024 bytes. The whole module is 20 + 930 + 2 +
    // 128 + 4 + 1024 = 2108 bytes.
    out += std::string(64 * 4 * 4, '\0');
    return out;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the engine asked of the service, per handle.
struct Recorded {
    bool module = false;
    ModuleOptions options;
    bool reverb = false;
    double frequency = 0.0;
    double volume = 1.0;
    bool loop = false;
    int plays = 0, stops = 0;
    int order = -1, row = -1;
    bool released = false;
    fs::path file;
};

// Each call is passed to the inner service. The calls that change a handle's state also write into
// calls[h], so a test can see what the engine asked for even when the silent service keeps no
// trace of it.
class RecordingAudio : public AudioService {
public:
    explicit RecordingAudio(std::unique_ptr<AudioService> inner) : inner_(std::move(inner)) {}

    AudioHandle openStream(const fs::path& file, bool reverb) override {
        const AudioHandle h = inner_->openStream(file, reverb);
        // Only handles that opened (non-zero) get a record; the frequency starts at the inner
        // service's base frequency and the volume at 1.0.
        if (h) calls[h] = Recorded{false, {}, reverb, inner_->baseFrequency(h), 1.0, false, 0, 0, -1, -1, false, file};
        return h;
    }
    AudioHandle openModule(const fs::path& file, const ModuleOptions& options, bool reverb) override {
        const AudioHandle h = inner_->openModule(file, options, reverb);
        // A module's loop flag starts from its options, unlike a stream, which starts unlooped.
        if (h) calls[h] = Recorded{true, options, reverb, inner_->baseFrequency(h), 1.0, options.loop, 0, 0, -1, -1, false, file};
        return h;
    }
    // Feeds and their samples are not recorded.
    AudioHandle openFeed(int rate, int channels) override { return inner_->openFeed(rate, channels); }
    int feed(AudioHandle h, const float* s, int n) override { return inner_->feed(h, s, n); }
    void release(AudioHandle h) override {
        // operator[] makes a record even for a handle that was never opened, so the release is
        // still noted.
        calls[h].released = true;
        inner_->release(h);
    }
    double baseFrequency(AudioHandle h) const override { return inner_->baseFrequency(h); }
    void setFrequency(AudioHandle h, double hz) override {
        calls[h].frequency = hz;
        inner_->setFrequency(h, hz);
    }
    double frequency(AudioHandle h) const override { return inner_->frequency(h); }
    void setVolume(AudioHandle h, double v) override {
        calls[h].volume = v;
        inner_->setVolume(h, v);
    }
    void setLoop(AudioHandle h, bool loop) override {
        calls[h].loop = loop;
        inner_->setLoop(h, loop);
    }
    void play(AudioHandle h, bool restart) override {
        ++calls[h].plays;
        inner_->play(h, restart);
    }
    void stop(AudioHandle h) override {
        ++calls[h].stops;
        inner_->stop(h);
    }
    bool playing(AudioHandle h) const override { return inner_->playing(h); }
    double lengthSeconds(AudioHandle h) const override { return inner_->lengthSeconds(h); }
    void setModulePosition(AudioHandle h, int order, int row) override {
        calls[h].order = order;
        calls[h].row = row;
        inner_->setModulePosition(h, order, row);
    }
    void pauseOutput() override {
        paused = true;
        inner_->pauseOutput();
    }
    void resumeOutput() override {
        paused = false;
        inner_->resumeOutput();
    }
    bool reverbAvailable() const override { return inner_->reverbAvailable(); }
    void setReverb(int environment) override {
        reverb = environment;
        inner_->setReverb(environment);
    }

    // The map is keyed by handle; callsOf reads it with at(), so it throws for a handle never
    // seen.
    std::map<AudioHandle, Recorded> calls;
    bool paused = false;
    // The value stays -1 until setReverb has been called.
    int reverb = -1;

private:
    std::unique_ptr<AudioService> inner_;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name includes the process id and test name, so tests run side by side do not
        // share files.
        root = fs::temp_directory_path() / ("tessaly-audio-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier crashed run are removed before the folder is rebuilt.
        fs::remove_all(root);
        engine.paths = Paths::inGameFolder(root);
        fs::create_directories(engine.paths.tempDir);
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        // The silent service reads time from the virtual clock, so the tests decide how much
        // playback time passes.
        auto silent = makeSilentAudio([this] { return clock.seconds(); }, true);
        audio = std::make_unique<RecordingAudio>(std::move(silent));
        // The engine keeps a raw pointer; the fixture owns the service through audio.
        engine.services.audio = audio.get();
        engine.services.clock = &clock;
        engine.audio.eaxAvailable = true;
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so audio goes before engine; clearing the
        // pointer first keeps the engine from holding a dangling one.
        engine.services.audio = nullptr;
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing inside TearDown.
        fs::remove_all(root, ec);
    }

    // A sound of the pool with its file already in the temporary folder.
    void addSound(const std::string& name, const std::string& bytes, const std::string& extension = "wav") {
        engine.soundPool.add(name, extension);
        // The engine's counts are kept equal to the pool sizes after each add.
        engine.soundCount = engine.soundPool.size();
        writeFile(engine.paths.tempDir / (name + "." + extension), bytes);
    }
    void addMusic(const std::string& name, const std::string& bytes, const std::string& extension) {
        engine.musicPool.add(name, extension);
        engine.musicCount = engine.musicPool.size();
        writeFile(engine.paths.tempDir / (name + "." + extension), bytes);
    }
    const Recorded& callsOf(uint32_t handle) { return audio->calls.at(handle); }

    fs::path root;
    VirtualClock clock;
    Engine engine;
    std::unique_ptr<RecordingAudio> audio;
};

}  // namespace tessaly::test

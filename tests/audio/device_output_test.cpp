// The OpenAL output end to end, on OpenAL Soft's file-writing backend: what the engine
// plays arrives in the written file at the volume it was given, and reverb adds a tail.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"
#include "platform/impl/openal_audio.h"

namespace tessaly::test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns an empty vector if the file cannot be opened, leaving rate unchanged. Otherwise each
// frame becomes the sum of the absolute values of its channels.
std::vector<float> readMono(const fs::path& file, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    rate = info.samplerate;
    std::vector<float> mono(static_cast<size_t>(info.frames));
    for (size_t i = 0; i < mono.size(); ++i)
        for (int c = 0; c < info.channels; ++c) mono[i] += std::fabs(frames[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)]);
    return mono;
}

// Mean absolute level between two times (seconds from the start of the file).
double level(const std::vector<float>& mono, int rate, double from, double to) {
    // Seconds become sample indices, e.g. 0.15 s at 44100 Hz is index 6615. The end is clipped to
    // the file's length, and an empty range gives 0.
    const auto a = static_cast<size_t>(from * rate), b = std::min(mono.size(), static_cast<size_t>(to * rate));
    if (a >= b) return 0.0;
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += mono[i];
    return sum / static_cast<double>(b - a);
}

TEST_F(AudioTest, ToneAndReverbTailReachTheWrittenFile) {
    const fs::path out = root / "out.wav";
    const fs::path conf = root / "alsoft.conf";
    // The config makes OpenAL Soft write stereo at 44100 Hz into out.wav instead of sending it to
    // a sound card.
    writeFile(conf, "[general]\nchannels=stereo\nfrequency=44100\nhrtf=false\n[wave]\nfile=" + out.string() + "\n");
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    writeFile(root / "tone.wav", wavBytes(44100, 2, 1.0, 440.0, 0.5));
    writeFile(root / "burst.wav", wavBytes(44100, 2, 0.2, 440.0, 0.5));

    std::string error;
    std::unique_ptr<AudioService> audio = openDeviceAudio(true, error);
    ASSERT_NE(audio, nullptr) << error;
    // Times are counted from opening the device, so a time here matches a position in the written
    // file.
    const auto opened = Clock::now();
    auto at = [&] { return std::chrono::duration<double>(Clock::now() - opened).count(); };
    // Sleeping to absolute times keeps small delays from adding up over the test.
    auto sleepUntil = [&](double t) { std::this_thread::sleep_until(opened + std::chrono::duration<double>(t)); };

    const AudioHandle tone = audio->openStream(root / "tone.wav", true);
    ASSERT_NE(tone, 0u);
    EXPECT_DOUBLE_EQ(audio->baseFrequency(tone), 44100);
    audio->setLoop(tone, true);
    const double toneStart = at();
    audio->play(tone);
    sleepUntil(toneStart + 0.5);
    const double halfStart = at();
    audio->setVolume(tone, 0.5);
    sleepUntil(halfStart + 0.5);
    audio->stop(tone);
    EXPECT_FALSE(audio->playing(tone));

    const AudioHandle burst = audio->openStream(root / "burst.wav", true);
    // The 0.2 s gap keeps the burst apart from the end of the tone in the file.
    const double dryStart = at() + 0.2;
    sleepUntil(dryStart);
    audio->play(burst);
    ASSERT_TRUE(audio->reverbAvailable());
    sleepUntil(dryStart + 1.0);
    EXPECT_FALSE(audio->playing(burst)) << "a sound that is not looped ends";
    // The engine's environment number 8 is named a cave in the call's own comment.
    audio->setReverb(8);  // cave
    const double wetStart = at();
    audio->play(burst);
    sleepUntil(wetStart + 1.0);
    audio.reset();  // closes the file

    int rate = 0;
    const std::vector<float> mono = readMono(out, rate);
    ASSERT_GT(rate, 0);
    // Each window starts 0.15 s into its half-second span and ends at 0.4 s, clear of the span's
    // edges.
    const double full = level(mono, rate, toneStart + 0.15, toneStart + 0.4);
    const double half = level(mono, rate, halfStart + 0.15, halfStart + 0.4);
    EXPECT_GT(full, 0.1);
    // Halving the volume should halve the mean level, within 0.08.
    EXPECT_NEAR(half / full, 0.5, 0.08);
    const double dryTail = level(mono, rate, dryStart + 0.45, dryStart + 0.8);
    const double wetTail = level(mono, rate, wetStart + 0.45, wetStart + 0.8);
    EXPECT_LT(dryTail, 0.002);
    // Without reverb the 0.2 s burst is silent 0.45 s after it starts; with reverb the tail must
    // be well above that.
    EXPECT_GT(wetTail, 10 * dryTail + 0.002) << "the cave's reverb rings on after the sound";
}

}  // namespace
}  // namespace tessaly::test

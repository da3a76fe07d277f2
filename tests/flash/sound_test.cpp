// Movie sound: the decoders, event sounds and the streaming sound on the audio
// service (the silent one: same channels, no output).
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "platform/flash/flash_sound.h"
#include "platform/impl/silent_audio.h"

namespace tessaly::test {
namespace {

using swf::SoundFormat;

TEST(FlashSound, DecodesPcmAndAdpcmAndLeavesMp3) {
    struct Case {
        const char* name;
        SoundFormat format;
        std::vector<uint8_t> data;
        std::optional<std::vector<float>> samples;
    };
    const std::vector<Case> cases = {
        {"8-bit PCM", {3, 5512, false, false}, {128, 255, 0}, std::vector<float>{0, 127 / 128.f, -1}},
        {"16-bit PCM, odd byte dropped", {0, 5512, true, false}, {0x00, 0x40, 0x00, 0x80, 0x12},
         std::vector<float>{0.5f, -1}},
        // 4-bit ADPCM from sample 0, index 0: code 7 adds 0+7+3+1 = 11 and moves the index
        // to 8 (step 16); the next 7 adds 2+16+8+4 = 30.
        {"4-bit ADPCM", {1, 5512, true, false}, {0x80, 0x00, 0x00, 0x77},
         std::vector<float>{0, 11 / 32768.f, 41 / 32768.f}},
        {"ADPCM cut inside its first header", {1, 5512, true, false}, {0x80, 0x00}, std::vector<float>{}},
        {"MP3", {2, 44100, true, true}, {0xFF, 0xFB, 0x90, 0x00}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto samples = swf::decodeSound(c.format, c.data);
        ASSERT_EQ(samples.has_value(), c.samples.has_value()) << c.name;
        if (!samples) continue;
        ASSERT_GE(samples->size(), c.samples->size()) << c.name;
        for (size_t i = 0; i < c.samples->size(); ++i) EXPECT_FLOAT_EQ((*samples)[i], (*c.samples)[i]) << c.name << " " << i;
        if (c.format.format != 1) {
            EXPECT_EQ(samples->size(), c.samples->size()) << c.name;
        }
    }
}

struct SoundPlayer : PlayerWithLog {
    double now = 0;
    std::unique_ptr<AudioService> audio = makeSilentAudio([this] { return now; }, false);
    FlashPlayer sounding{withAudio(log, audio.get())};

    static FlashPlayerSetup withAudio(std::vector<std::string>& log, AudioService* audio) {
        FlashPlayerSetup s = setup(log);
        s.audio = audio;
        return s;
    }
    void play(const std::vector<uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(sounding.startBytes(bytes, "test.swf", error)) << error;
    }
};

TEST(FlashSound, AnEventSoundHoldsAChannelForItsLengthAndStopEndsIt) {
    SwfWriter w(100, 100, 10);
    // One second of 8-bit mono PCM at 5512 Hz.
    w.sound(4, 3, 0, false, false, 5512, std::vector<uint8_t>(5512, 128));
    w.startSound(4);
    w.showFrame();
    for (int i = 0; i < 10; ++i) w.showFrame();
    w.startSound(4, true);
    w.showFrame();
    w.end();
    SoundPlayer p;
    p.play(w.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    for (int i = 0; i < 49; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u) << "released after 50 steps";

    SwfWriter longer(100, 100, 10);
    longer.sound(4, 3, 0, false, false, 5512 * 4, std::vector<uint8_t>(5512 * 4, 128));
    longer.startSound(4);
    longer.showFrame();
    longer.showFrame();
    longer.startSound(4, true);
    longer.showFrame();
    longer.end();
    p.play(longer.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    for (int i = 0; i < 10; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u) << "stopped by the third frame";
    EXPECT_TRUE(p.log.empty());
}

TEST(FlashSound, TheStreamFollowsTheFramesAndMp3IsLoggedOnce) {
    SwfWriter w(100, 100, 10);
    w.soundStreamHead(3, 1, true, false, 1102);  // 11025 Hz: a tenth of a second a frame
    for (int i = 0; i < 3; ++i) {
        w.soundStreamBlock(std::vector<uint8_t>(1102 * 2, 0));
        w.showFrame();
    }
    w.showFrame();
    w.end();
    SoundPlayer p;
    p.play(w.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    for (int i = 0; i < 14; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 1u) << "three blocks of 5 steps each";
    for (int i = 0; i < 6; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u);

    SwfWriter mp3(100, 100, 10);
    mp3.sound(4, 2, 3, true, true, 1152, {0, 0, 0xFF, 0xFB, 0x90, 0x00});
    mp3.startSound(4);
    mp3.showFrame();
    mp3.startSound(4);
    mp3.showFrame();
    mp3.end();
    p.play(mp3.fws());
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    EXPECT_EQ(p.log, (std::vector<std::string>{"Flash movie test.swf: its MP3 and other compressed sounds are not played."}));
}

}  // namespace
}  // namespace tessaly::test

// Movie sound: the decoders, event sounds and the streaming sound on the audio
// service (the silent one: same channels, no output).
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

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
        // Only the leading samples are compared. ADPCM may return more than listed, so its length
        // is not checked exactly.
        ASSERT_GE(samples->size(), c.samples->size()) << c.name;
        for (size_t i = 0; i < c.samples->size(); ++i) EXPECT_FLOAT_EQ((*samples)[i], (*c.samples)[i]) << c.name << " " << i;
        if (c.format.format != 1) {
            EXPECT_EQ(samples->size(), c.samples->size()) << c.name;
        }
    }
}

// `now` is the clock the silent audio service reads through the lambda. `audio` is declared before
// `sounding` so it is built first, since members are initialised in declaration order and
// `sounding` takes `audio.get()`.
struct SoundPlayer : PlayerWithLog {
    double now = 0;
    std::unique_ptr<AudioService> audio = makeSilentAudio([this] { return now; }, false);
    FlashPlayer sounding{withAudio(log, audio.get())};

    static FlashPlayerSetup withAudio(std::vector<std::string>& log, AudioService* audio) {
        FlashPlayerSetup s = setup(log);
        s.audio = audio;
        return s;
    }
    // A failed ASSERT here returns only from play, not from the calling test.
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
    // This stop comes in the twelfth frame, after the one-second sound has already ended.
    w.startSound(4, true);
    w.showFrame();
    w.end();
    SoundPlayer p;
    p.play(w.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    // At 10 frames a second and five steps a frame, one second is 50 steps. The channel must still
    // be held after 49 and released on the 50th.
    for (int i = 0; i < 49; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u) << "released after 50 steps";

    SwfWriter longer(100, 100, 10);
    // Four seconds of sound, with the stop in the third frame.
    longer.sound(4, 3, 0, false, false, 5512 * 4, std::vector<uint8_t>(5512 * 4, 128));
    longer.startSound(4);
    longer.showFrame();
    longer.showFrame();
    longer.startSound(4, true);
    longer.showFrame();
    longer.end();
    p.play(longer.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    // Ten steps cover two frames. The stop in the third frame must have freed the channel well
    // before the four seconds run out.
    for (int i = 0; i < 10; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u) << "stopped by the third frame";
    EXPECT_TRUE(p.log.empty());
}

TEST(FlashSound, TheStreamFollowsTheFramesAndOtherCodecsAreLoggedOnce) {
    SwfWriter w(100, 100, 10);
    w.soundStreamHead(3, 1, true, false, 1102);  // 11025 Hz: a tenth of a second a frame
    for (int i = 0; i < 3; ++i) {
        // Each block holds 1102 samples of two bytes, a tenth of a second, which is one frame at
        // 10 frames a second.
        w.soundStreamBlock(std::vector<uint8_t>(1102 * 2, 0));
        w.showFrame();
    }
    w.showFrame();
    w.end();
    SoundPlayer p;
    p.play(w.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    // Three blocks of five steps make 15. The channel is still held after 14 and gone by step 20.
    for (int i = 0; i < 14; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 1u) << "three blocks of 5 steps each";
    for (int i = 0; i < 6; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u);

    SwfWriter nellymoser(100, 100, 10);
    // Format 6 is not one the player decodes. It is started in two frames, yet the log must hold
    // exactly one message.
    nellymoser.sound(4, 6, 3, true, false, 256, std::vector<uint8_t>(64, 0x11));
    nellymoser.startSound(4);
    nellymoser.showFrame();
    nellymoser.startSound(4);
    nellymoser.showFrame();
    nellymoser.end();
    p.play(nellymoser.fws());
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    p.sounding.advanceStep();
    EXPECT_EQ(p.log, (std::vector<std::string>{
                         "Flash movie test.swf: its sounds in compressed formats other than MP3 are not played."}));
}

// Half a second of a 440 Hz tone, encoded as MP3 frames at 22050 Hz mono.
std::optional<std::vector<uint8_t>> mp3Tone() {
    // With no MP3 encoder built into libavcodec, the result is nullopt. If the encoder fails to
    // open, an empty vector comes back instead.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!codec) return std::nullopt;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 22050;
    c->bit_rate = 64000;
    av_channel_layout_default(&c->ch_layout, 1);
    // Uses the encoder's first listed sample format, or planar 16-bit if it lists none.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
    std::vector<uint8_t> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        // Moves every packet the encoder has ready into `out`, unreferencing each so the packet
        // can be reused.
        auto drain = [&] {
            while (avcodec_receive_packet(c, packet) == 0) {
                out.insert(out.end(), packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        };
        // Feeds whole frames until at least 11025 samples, half a second at 22050 Hz, have been
        // sent. The last frame may run a little past that.
        for (int done = 0; done < 11025; done += c->frame_size) {
            frame->nb_samples = c->frame_size;
            frame->format = c->sample_fmt;
            av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
            av_frame_get_buffer(frame, 0);
            for (int i = 0; i < c->frame_size; ++i) {
                const double v = 0.5 * std::sin(2 * M_PI * 440 * (done + i) / 22050.0);
                // The layout is mono and planar, so data[0] holds every sample, written as floats
                // or scaled to 16-bit to match the chosen format.
                if (c->sample_fmt == AV_SAMPLE_FMT_FLTP) reinterpret_cast<float*>(frame->data[0])[i] = float(v);
                else reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(v * 32767);
            }
            avcodec_send_frame(c, frame);
            drain();
            // The frame's buffer is released here and allocated again on the next pass.
            av_frame_unref(frame);
        }
        // Sending a null frame flushes the encoder, and the final drain collects its remaining
        // packets.
        avcodec_send_frame(c, nullptr);
        drain();
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&c);
    return out;
}

TEST(FlashSound, Mp3SoundsAreDecodedAndPlayed) {
    const std::optional<std::vector<uint8_t>> tone = mp3Tone();
    if (!tone || tone->empty()) GTEST_SKIP() << "no MP3 encoder";
    const std::unique_ptr<swf::CompressedSound> decoder = makeLazyMp3();
    ASSERT_TRUE(decoder);
    const std::vector<float> samples = decoder->decode(*tone, 1);
    // Expects 11025 samples plus the encoder's delay and padding, within 10000 to 14000.
    EXPECT_GT(samples.size(), 10000u);
    EXPECT_LT(samples.size(), 14000u);
    double energy = 0;
    for (float s : samples) energy += double(s) * s;
    // A sine of amplitude 0.5 has a root mean square of 0.5/√2 ≈ 0.354. The 0.2 floor leaves room
    // for the silent lead-in.
    EXPECT_GT(std::sqrt(energy / double(samples.size())), 0.2) << "a tone of amplitude 0.5 (0.35 root mean square) after the encoder's delay";

    std::vector<uint8_t> body(tone->size() + 2, 0);  // first two bytes: no samples to skip
    std::copy(tone->begin(), tone->end(), body.begin() + 2);
    SwfWriter w(100, 100, 10);
    // Format 2 is the MP3 format of the decode test.
    w.sound(4, 2, 2, true, false, 11025, body);
    w.startSound(4);
    w.showFrame();
    w.showFrame();
    w.end();
    SoundPlayer p;
    p.play(w.fws());
    EXPECT_EQ(p.sounding.soundChannels(), 1u);
    // Thirty steps is six frames, or 0.6 seconds at five steps a frame, which outlasts half a
    // second plus padding.
    for (int i = 0; i < 30; ++i) p.sounding.advanceStep();
    EXPECT_EQ(p.sounding.soundChannels(), 0u) << "half a second and the encoder's padding";
    EXPECT_TRUE(p.log.empty());
}

}  // namespace
}  // namespace tessaly::test

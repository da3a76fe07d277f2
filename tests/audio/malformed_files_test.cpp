/*
 * Checks that broken or unsuitable input yields no sound and an error rather than a crash, both
 * through the engine's playsound command and the stream and module decoders directly. It also
 * checks that a working stream decoder reports its rate, channel count and length, and reads no
 * more frames than the file holds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audio_fixture.h"
#include "platform/impl/sound_decoder.h"
#include "script/interpreter.h"

namespace tessaly::test {
namespace {

// True only when exactly one log line contains the text, so a message logged twice also fails.
bool logged(const Engine& engine, const std::string& text) {
    int count = 0;
    for (const std::string& line : engine.konsole.log) count += line.find(text) != std::string::npos;
    return count == 1;
}

TEST_F(AudioTest, DamagedSoundFilesPlayNothingAndAreNamedOnceInTheLog) {
    const std::string good = wavBytes(22050, 1, 0.5);
    struct Case {
        const char* name;
        std::string bytes;
        const char* extension;
    };
    // The module case has a wav extension, so a real module under the wrong extension also counts
    // as damaged.
    const Case cases[] = {
        {"empty", "", "wav"},
        {"header", good.substr(0, 30), "wav"},
        {"text", "this is not a sound at all, just some words", "ogg"},
        {"noise", std::string(4096, '\x5a'), "mp3"},
        {"module", modBytes(2), "wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addSound(c.name, c.bytes, c.extension);
        executeCommand(engine, std::string("playsound (") + c.name + ")");
        // The second play checks that a failed sound is not reported again.
        executeCommand(engine, std::string("playsound (") + c.name + ")");
        EXPECT_EQ(engine.audio.cache[1].name, c.name);
        // Slot 1 keeps the sound's name with handle 0, so the failure is remembered rather than
        // retried.
        EXPECT_EQ(engine.audio.cache[1].handle, 0u);
        EXPECT_TRUE(logged(engine, std::string(c.name) + "." + c.extension + " cannot be played"));
    }
    // A file cut inside its samples plays what it holds.
    addSound("cut", good.substr(0, good.size() / 2));
    executeCommand(engine, "playsound (cut)");
    EXPECT_NE(engine.audio.cache[1].handle, 0u);
}

// A FIFO in a sound's place is refused without waiting for a writer.
TEST_F(AudioTest, AFifoIsNoSound) {
    // Opening a FIFO for reading would block until a writer came, so the decoder must check the
    // file type first.
    ASSERT_EQ(::mkfifo((root / "fifo.wav").c_str(), 0644), 0);
    std::string error;
    EXPECT_EQ(openStreamDecoder(root / "fifo.wav", error), nullptr);
    EXPECT_EQ(error, "not a regular file");
}

TEST_F(AudioTest, DamagedModulesAreRefused) {
    const std::string mod = modBytes(4);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The 600-byte cut ends inside the sample headers of the 2108-byte module.
    const Case cases[] = {{"zero", ""}, {"half", mod.substr(0, 600)}, {"words", std::string(2000, 'w')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        writeFile(root / "m.mod", c.bytes);
        EXPECT_EQ(openModuleDecoder(root / "m.mod", {}, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    writeFile(root / "m.mod", mod);
    auto decoder = openModuleDecoder(root / "m.mod", {}, error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->sampleRate(), kModuleRate);
}

TEST_F(AudioTest, StreamDecodersReportRateChannelsAndLength) {
    std::string error;
    writeFile(root / "tone.wav", wavBytes(32000, 2, 1.5));
    auto decoder = openStreamDecoder(root / "tone.wav", error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->sampleRate(), 32000);
    EXPECT_EQ(decoder->channels(), 2);
    EXPECT_DOUBLE_EQ(decoder->lengthSeconds(), 1.5);
    std::vector<float> frames(2 * 70000);
    // 1.5 s at 32000 Hz is 48000 frames, so a request for 70000 returns only 48000.
    EXPECT_EQ(decoder->read(frames.data(), 70000), 48000);
    decoder->rewind();
    EXPECT_EQ(decoder->read(frames.data(), 10), 10);
}

}  // namespace
}  // namespace tessaly::test

// Sound run by the program headless, read back from the state dump: the channel list
// with each channel's table, slot, volume, loop flag and playing state, and the
// playback rates slow motion lowers and gives back.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "../audio/audio_fixture.h"
#include "test_game.h"

namespace tessaly {
namespace {

using test::TempFolder;

class AudioRun : public ::testing::Test {
protected:
    void SetUp() override {
        GameBuilder g = test::smallGame();
        g.cutscenes[0].script = {"playsound (Knock; 80)", "loopsound (rain; 60)", "loopsound (wind)",
                                 "playmusic (theme)",     "musicvolume (70)",     "seteax (cave)",
                                 "starteffect (slowmotion; 50)", "wait (1)", "stopeffect (slowmotion)"};
        g.addMedia(build::Archive::sfx, "knock", "wav", test::wavBytes(22050, 1, 20.0));
        g.addMedia(build::Archive::sfx, "rain", "wav", test::wavBytes(11025, 1, 20.0));
        g.addMedia(build::Archive::sfx, "wind", "wav", test::wavBytes(8000, 1, 0.05));
        g.addMedia(build::Archive::music, "theme", "wav", test::wavBytes(44100, 2, 20.0));
        ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    }

    nlohmann::json run(int steps) {
        const auto dump = work.path() / "state.json";
        test::ProgramRun r = test::runInProcess(
            {"--headless", "--steps", std::to_string(steps), "--dump-state", dump.string(), game.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        return nlohmann::json::parse(test::readText(dump));
    }

    // The channel of a sound in the dump's list (null when it is not listed).
    static nlohmann::json channelOf(const nlohmann::json& state, const std::string& sound) {
        for (const nlohmann::json& c : state["audio"]["channels"])
            if (c["sound"] == sound) return c;
        return nullptr;
    }

    TempFolder game, work;
};

TEST_F(AudioRun, TheDumpListsEveryChannelAndSlowMotionLowersTheirRates) {
    nlohmann::json state = run(12);
    const nlohmann::json& audio = state["audio"];
    EXPECT_EQ(audio["music"], "theme");
    EXPECT_EQ(audio["musicVolume"], 70);
    EXPECT_EQ(audio["reverb"], "cave");
    EXPECT_EQ(audio["video"], "");
    ASSERT_EQ(audio["channels"].size(), 4u) << audio.dump();

    struct Expected {
        const char* sound;
        int channel;
        const char* table;
        int slot, volume;
        bool loop, playing;
        int baseRate;
    };
    // The step rate under slow motion is 50 x level / 255 steps a second; rates are the
    // file's rate scaled by it, rounded.
    double level = 0;
    for (const nlohmann::json& effect : state["effects"])
        if (effect["kind"] == "slowmotion") level = effect["level"];
    ASSERT_GT(level, 120);
    ASSERT_LT(level, 130);
    const double rate = 50.0 * level / 255;
    for (const Expected& e : {Expected{"knock", 1, "effects", 1, 80, false, true, 22050},
                              Expected{"rain", 17, "loops", 2, 60, true, true, 11025},
                              Expected{"wind", 18, "loops", 3, 100, true, true, 8000},
                              Expected{"theme", 23, "music", 2, 70, true, true, 44100}}) {
        const nlohmann::json c = channelOf(state, e.sound);
        ASSERT_FALSE(c.is_null()) << e.sound;
        EXPECT_EQ(c["channel"], e.channel) << e.sound;
        EXPECT_EQ(c["table"], e.table) << e.sound;
        EXPECT_EQ(c["slot"], e.slot) << e.sound;
        EXPECT_EQ(c["pan"], 0) << e.sound;
        EXPECT_EQ(c["loop"], e.loop) << e.sound;
        EXPECT_EQ(c["playing"], e.playing) << e.sound;
        EXPECT_EQ(c["frequency"], std::round(e.baseRate / 50.0 * rate)) << e.sound;
        if (std::string(e.table) != "music") {  // the music is still fading in
            EXPECT_EQ(c["volume"], e.volume) << e.sound;
        }
    }

    // Once slow motion stops, every channel plays at its own rate again; the short
    // loop still plays, the music has faded in to its volume.
    state = run(150);
    EXPECT_EQ(channelOf(state, "knock")["frequency"], 22050);
    EXPECT_EQ(channelOf(state, "rain")["frequency"], 11025);
    EXPECT_EQ(channelOf(state, "wind")["playing"], true) << "a loop";
    EXPECT_EQ(channelOf(state, "theme")["frequency"], 44100);
    EXPECT_EQ(channelOf(state, "theme")["volume"], 70);
}

}  // namespace
}  // namespace tessaly

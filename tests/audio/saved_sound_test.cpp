// What saved games do to sound: a load stops the voices and sound effects and brings
// back the music volume; a new game also stops the music and the loops.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "data/sounds.h"
#include "save/save_game.h"
#include "script/interpreter.h"
#include "script/voice.h"
#include "sim/process_step.h"

namespace tessaly::test {
namespace {

class SavedSound : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        installSaveGames(engine);
        engine.screenState = "leer";  // loads apply at once
        for (const char* name : {"knock", "rain", "voice"}) addSound(name, wavBytes(22050, 1, 5.0));
        addMusic("theme", wavBytes(44100, 2, 5.0), "wav");
        std::string error;
        ASSERT_TRUE(writeSaveFile(engine, 99, error)) << error;  // the restart state
        for (const char* line : {"playsound (knock)", "loopsound (rain)", "playmusic (theme)"}) executeCommand(engine, line);
        playSpeechVoice(engine, "voice");
    }
    bool playing(const SoundChannel& c) { return channelPlaying(engine, c); }
};

TEST_F(SavedSound, LoadingStopsVoicesAndEffectsAndBringsBackTheMusicVolume) {
    executeCommand(engine, "musicvolume (40)");
    executeCommand(engine, "savegame (2)");
    executeCommand(engine, "musicvolume (90)");
    ASSERT_EQ(engine.audio.musicVolume, 900);

    executeCommand(engine, "loadgame (2)");

    EXPECT_EQ(engine.audio.musicVolume, 400);
    EXPECT_FALSE(playing(engine.audio.cache[1]));
    EXPECT_FALSE(playing(engine.audio.voices[4]));
    EXPECT_TRUE(playing(engine.audio.loops[2])) << "loops are not saved and play on";
    EXPECT_TRUE(playing(engine.audio.music[2].stream));
    EXPECT_EQ(engine.audio.currentMusic, "theme");
}

TEST_F(SavedSound, ANewGameStopsTheMusicAndTheLoops) {
    executeCommand(engine, "restart ()");
    EXPECT_FALSE(playing(engine.audio.loops[2]));
    EXPECT_EQ(engine.audio.currentMusic, "");
    EXPECT_EQ(engine.audio.musicBalanceTarget, 1000) << "the music fades out";
    EXPECT_FALSE(playing(engine.audio.cache[1]));
    EXPECT_FALSE(playing(engine.audio.voices[4]));
    EXPECT_EQ(engine.audio.musicVolume, 1000) << "as at start-up";
}

// Slow motion sets the step rate in the process step, and every playing channel is
// told its new rate there; stopping it gives the rates back.
TEST_F(SavedSound, SlowMotionRepitchesEveryChannel) {
    const uint32_t knock = engine.audio.cache[1].handle, rain = engine.audio.loops[2].handle;
    executeCommand(engine, "starteffect (slowmotion; 20)");
    processStep(engine);
    EXPECT_DOUBLE_EQ(engine.sim.stepRate, 50.0 * 88 / 255) << "the speed level is limited to 88";
    EXPECT_DOUBLE_EQ(audio->frequency(knock), 7609) << "round(441 x 17.25...)";
    EXPECT_DOUBLE_EQ(audio->frequency(rain), 7609);
    executeCommand(engine, "playsound (voice)");
    EXPECT_DOUBLE_EQ(audio->frequency(engine.audio.cache[1].handle), 7609) << "a sound opened now starts slowed";
    executeCommand(engine, "stopeffect (slowmotion)");
    processStep(engine);
    EXPECT_DOUBLE_EQ(audio->frequency(knock), 22050);
    EXPECT_DOUBLE_EQ(audio->frequency(rain), 22050);
}

}  // namespace
}  // namespace tessaly::test

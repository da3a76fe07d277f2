/*
 * Drives the script's sound, music, voice, reverb, walk-sound and video commands through
 * executeCommand against the AudioTest fixture, whose audio service keeps a record of calls per
 * handle that callsOf reads back. Each test registers files with addSound or addMusic, runs
 * commands, and calls the per-step stages (advanceMusicCrossFade, advanceMusicDucking,
 * repitchForStepRate) by hand as many times as its numbers need. Whether a channel still plays
 * follows the fixture clock, so time moves only when a test advances it. The engine's channel
 * tables (cache, loops, voices, music) are indexed from 1 throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixture.h"
#include "data/sounds.h"
#include "platform/video.h"
#include "script/interpreter.h"
#include "script/voice.h"
#include "sim/audio_stages.h"

namespace tessaly::test {
namespace {

// Lists the cache's names in stored order; the checks below show the most recently played name
// first.
std::vector<std::string> cacheNames(const Engine& engine) {
    std::vector<std::string> names;
    for (const SoundChannel& c : engine.audio.cache) names.push_back(c.name);
    return names;
}

TEST_F(AudioTest, ElevenSoundsKeepTheTenMostRecentAndAReplayedSoundMovesToTheFront) {
    // Files are added under lower-case names while the commands ask for S1 to S11, so the pool
    // lookup ignores case.
    for (int i = 1; i <= 11; ++i) addSound("s" + std::to_string(i), wavBytes(22050, 1, 0.1));
    for (int i = 1; i <= 11; ++i) executeCommand(engine, "playsound (S" + std::to_string(i) + ")");
    // Eleven distinct plays into a ten-entry cache: s1, the oldest, is dropped and the rest run
    // newest first.
    EXPECT_EQ(cacheNames(engine),
              (std::vector<std::string>{"s11", "s10", "s9", "s8", "s7", "s6", "s5", "s4", "s3", "s2"}));
    // The cache is indexed from 1, so entry 7 is the seventh name listed above, s5.
    const uint32_t s5 = engine.audio.cache[7].handle;
    // The second argument is a volume in percent, recorded on the handle as 40 / 100 = 0.4.
    executeCommand(engine, "playsound (s5; 40)");
    EXPECT_EQ(cacheNames(engine),
              (std::vector<std::string>{"s5", "s11", "s10", "s9", "s8", "s7", "s6", "s4", "s3", "s2"}));
    // After the move s5 is entry 1 with the same handle, and its play count rises to 2 instead of
    // a new handle being opened.
    EXPECT_EQ(engine.audio.cache[1].handle, s5) << "a cached sound is not opened again";
    EXPECT_DOUBLE_EQ(callsOf(s5).volume, 0.4);
    EXPECT_EQ(callsOf(s5).plays, 2);
    EXPECT_TRUE(callsOf(s5).reverb);

    // nosuchsound is not in the pool, so the cache order is left as it was.
    executeCommand(engine, "playsound (nosuchsound)");
    EXPECT_EQ(engine.audio.cache[1].name, "s5") << "a name outside the pool changes nothing";
    // Even with the argument x, stopsound leaves no cached channel playing.
    executeCommand(engine, "stopsound (x)");
    for (const SoundChannel& c : engine.audio.cache) EXPECT_FALSE(channelPlaying(engine, c)) << c.name;
}

TEST_F(AudioTest, LoopSlotsAreUsedInTurnAndASixthLoopReusesTheOldestSlot) {
    // Six names for five loop slots, so the last one must reuse a slot.
    for (const char* name : {"rain", "wind", "fire", "sea", "birds", "crowd"}) addSound(name, wavBytes(22050, 1, 0.1));
    // Volume 30 is recorded on the handle as 0.3.
    executeCommand(engine, "loopsound (rain; 30)");
    // Rain differs only in case from the rain already looping, so no second slot is taken.
    executeCommand(engine, "loopsound (Rain)");
    EXPECT_EQ(engine.audio.loops[2].name, "rain") << "the first loop of a run plays on slot 2";
    EXPECT_TRUE(engine.audio.loops[3].name.empty()) << "the same loop twice plays once";
    const uint32_t rain = engine.audio.loops[2].handle;
    EXPECT_TRUE(callsOf(rain).loop);
    EXPECT_DOUBLE_EQ(callsOf(rain).volume, 0.3);
    EXPECT_TRUE(channelPlaying(engine, engine.audio.loops[2]));

    // rain took slot 2, so wind, fire and sea fill slots 3, 4 and 5 and birds wraps round to slot
    // 1.
    for (const char* name : {"wind", "fire", "sea", "birds"}) executeCommand(engine, std::string("loopsound (") + name + ")");
    EXPECT_EQ(engine.audio.loops[1].name, "birds");
    // All five slots are full, so crowd takes slot 2, the one filled first, and rain's handle
    // there is stopped and released.
    executeCommand(engine, "loopsound (crowd)");
    EXPECT_EQ(engine.audio.loops[2].name, "crowd");
    EXPECT_TRUE(callsOf(rain).released) << "the reused slot's sound is stopped and freed";

    // The name matches regardless of case; stopping empties the slot's name and zeroes its handle.
    executeCommand(engine, "loopstop (CROWD)");
    EXPECT_TRUE(engine.audio.loops[2].name.empty());
    EXPECT_EQ(engine.audio.loops[2].handle, 0u);
}

TEST_F(AudioTest, PlayMusicAlternatesChannelsAndStopMusicFadesToTheEmptySide) {
    addMusic("theme", wavBytes(44100, 2, 0.5), "wav");
    // The first music goes to side 2 (music[2]) and the balance target -1000 points at that side;
    // it opens looping at volume 0, to be raised by the cross-fade stage.
    executeCommand(engine, "playmusic (Theme)");
    EXPECT_EQ(engine.audio.currentMusic, "theme");
    EXPECT_EQ(engine.audio.musicBalanceTarget, -1000);
    const uint32_t first = engine.audio.music[2].stream.handle;
    ASSERT_NE(first, 0u);
    EXPECT_DOUBLE_EQ(callsOf(first).volume, 0.0);
    EXPECT_TRUE(callsOf(first).loop);
    EXPECT_FALSE(callsOf(first).reverb) << "music gets reverb only while seteax is on";

    executeCommand(engine, "playmusic (theme)");
    EXPECT_EQ(engine.audio.music[2].stream.handle, first) << "the music that plays is not started again";

    // stopmusic clears the name and points the target at +1000, side 1, which holds nothing, while
    // side 2 keeps its handle so it can fade out.
    executeCommand(engine, "stopmusic ()");
    EXPECT_EQ(engine.audio.currentMusic, "");
    EXPECT_EQ(engine.audio.musicBalanceTarget, 1000) << "the balance turns to the freed side";
    EXPECT_EQ(engine.audio.music[2].stream.handle, first) << "the playing music fades out";

    executeCommand(engine, "seteax (cave)");
    // With the target on side 1 the new music takes side 2 again: the handle still there is
    // released and a new one opened, this time with reverb because seteax ran.
    executeCommand(engine, "playmusic (theme)");
    EXPECT_EQ(engine.audio.musicBalanceTarget, -1000);
    const uint32_t again = engine.audio.music[2].stream.handle;
    EXPECT_NE(again, first);
    EXPECT_TRUE(callsOf(first).released);
    EXPECT_TRUE(callsOf(again).reverb);

    // An unknown name takes side 1 without opening anything (handle 0), and the target turns to
    // that empty side.
    executeCommand(engine, "playmusic (unknown)");
    EXPECT_EQ(engine.audio.currentMusic, "unknown") << "a name outside the pool is remembered all the same";
    EXPECT_EQ(engine.audio.music[1].stream.handle, 0u);
    EXPECT_EQ(engine.audio.musicBalanceTarget, 1000) << "so the old music fades out";
}

TEST_F(AudioTest, ModulesStartAtTheirOrderWithTheSurroundFlag) {
    addMusic("song", modBytes(8), "mod");
    addMusic("tune", modBytes(8), "xm");  // the pool's extension decides, the loader reads the content
    // A numeric second argument is the start order, here 5 with row 0; the module opens with its
    // loop option on and surround off.
    executeCommand(engine, "playmusic (song; 5)");
    const uint32_t song = engine.audio.music[2].module.handle;
    ASSERT_NE(song, 0u);
    EXPECT_TRUE(callsOf(song).module);
    EXPECT_EQ(callsOf(song).order, 5);
    EXPECT_EQ(callsOf(song).row, 0);
    EXPECT_FALSE(callsOf(song).options.surround);
    EXPECT_TRUE(callsOf(song).options.loop);
    EXPECT_GT(engine.services.audio->lengthSeconds(song), 0.0);

    // A boolean second argument sets surround instead and leaves the order at 0; this second music
    // alternates to side 1.
    executeCommand(engine, "playmusic (tune; true)");
    const uint32_t tune = engine.audio.music[1].module.handle;
    ASSERT_NE(tune, 0u);
    EXPECT_EQ(callsOf(tune).order, 0);
    EXPECT_TRUE(callsOf(tune).options.surround);
}

TEST_F(AudioTest, MusicStartedWhileSkippingWaitsForTheSkipToEnd) {
    addMusic("battle", wavBytes(44100, 2, 0.2), "ogg");
    engine.cutmode.active = true;
    engine.cutmode.skipping = true;
    // While a cutscene is skipped playmusic does not run: each call overwrites afterSkipMusic, so
    // calm, though absent from the pool, is replaced by battle and no stream opens.
    executeCommand(engine, "playmusic (calm)");
    executeCommand(engine, "playmusic (battle)");
    EXPECT_EQ(engine.cutmode.afterSkipMusic, "playmusic (battle)") << "only the last one counts";
    EXPECT_EQ(engine.audio.currentMusic, "");
    EXPECT_EQ(engine.audio.music[2].stream.handle, 0u);
}

TEST_F(AudioTest, FadeSpeedInMillisecondsAndLevels) {
    struct Case {
        const char* argument;
        int step;
    };
    // The millisecond pairs fit 20 ms a step across the 2000 units from -1000 to 1000: 2000 ms is
    // 100 steps of 20, 500 ms is 25 steps of 80, 3000 ms gives 2000 × 20 / 3000 = 13.3, kept as
    // 13, and 0 ms crosses in one step of 2000. Bare numbers are levels; 15, 16 and 0 all give
    // 200.
    const Case cases[] = {{"2000ms", 20}, {"0ms", 2000}, {"500MS", 80}, {"3000ms", 13}, {"1", 1},
                          {"9", 10},      {"13", 40},    {"15", 200},   {"16", 200},    {"0", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        executeCommand(engine, std::string("fadespeed (") + c.argument + ")");
        EXPECT_EQ(engine.audio.musicFadeStep, c.step);
    }
}

// Music "one" heard alone on side B, "two" ready to fade in.
class CrossFade : public AudioTest {
protected:
    // fadespeed 0ms makes the step 2000, so the single advance carries the balance straight to
    // -1000 and one plays at full volume on side 2.
    void SetUp() override {
        AudioTest::SetUp();
        addMusic("one", wavBytes(44100, 2, 0.2), "wav");
        addMusic("two", wavBytes(44100, 2, 0.2), "wav");
        executeCommand(engine, "fadespeed (0ms)");
        executeCommand(engine, "playmusic (one)");
        advanceMusicCrossFade(engine);
    }
};

TEST_F(CrossFade, AFullCrossFadeAtTwoSecondsTakesOneHundredStepsAndStopsTheOldSide) {
    const uint32_t one = engine.audio.music[2].stream.handle;
    EXPECT_EQ(engine.audio.musicBalance, -1000);
    EXPECT_DOUBLE_EQ(callsOf(one).volume, 1.0);

    executeCommand(engine, "fadespeed (2000ms)");
    // two goes to side 1 and the balance rises 20 a step from -1000: after 99 steps it is 980, so
    // side 1 is heard at (980 + 1000) / 2000 = 0.99 and side 2 is not yet stopped.
    executeCommand(engine, "playmusic (two)");
    const uint32_t two = engine.audio.music[1].stream.handle;
    for (int step = 1; step <= 99; ++step) advanceMusicCrossFade(engine);
    EXPECT_EQ(engine.audio.musicBalance, 980);
    EXPECT_EQ(callsOf(one).stops, 0);
    EXPECT_DOUBLE_EQ(callsOf(two).volume, 0.99);
    // The hundredth step reaches 1000; only then is side 2 stopped, once, and set to volume 0.
    advanceMusicCrossFade(engine);
    EXPECT_EQ(engine.audio.musicBalance, 1000);
    EXPECT_EQ(callsOf(one).stops, 1) << "the side that faded out is stopped";
    EXPECT_DOUBLE_EQ(callsOf(two).volume, 1.0);
    EXPECT_DOUBLE_EQ(callsOf(one).volume, 0.0);
}

TEST_F(AudioTest, MusicVolumeOutsideItsRangeIsIgnoredAndTheVolumeFollowsTheTarget) {
    addMusic("one", wavBytes(44100, 2, 0.2), "wav");
    executeCommand(engine, "fadespeed (0ms)");
    executeCommand(engine, "playmusic (one)");
    advanceMusicCrossFade(engine);
    // Percent arguments are stored ten times over, 50 as 500; 150 and -1 lie outside 0..100 and
    // leave the stored 1000 unchanged.
    executeCommand(engine, "musicvolume (150)");
    EXPECT_EQ(engine.audio.musicVolume, 1000);
    executeCommand(engine, "musicvolume (-1)");
    EXPECT_EQ(engine.audio.musicVolume, 1000);
    executeCommand(engine, "musicvolume (50)");
    EXPECT_EQ(engine.audio.musicVolume, 500);
    executeCommand(engine, "fadespeed (11)");  // 20 a step
    // playedMusicVolume moves toward musicVolume by the fade step: from 1000 down to 500 takes 500
    // / 20 = 25 steps, after which the stream is heard at 0.5.
    for (int step = 0; step < 25; ++step) advanceMusicCrossFade(engine);
    EXPECT_EQ(engine.audio.playedMusicVolume, 500);
    EXPECT_DOUBLE_EQ(callsOf(engine.audio.music[2].stream.handle).volume, 0.5);
    // Speech volume is kept in percent as given; 101 is out of range and leaves 100.
    executeCommand(engine, "speechvolume (101)");
    EXPECT_EQ(engine.audio.speechVolume, 100);
    executeCommand(engine, "speechvolume (30)");
    EXPECT_EQ(engine.audio.speechVolume, 30);
}

// Both volumes take 0..100, their bounds included; anything outside leaves them as they are.
TEST_F(AudioTest, VolumesAcceptTheirBounds) {
    struct Case {
        const char* argument;
        int music, speech;  // after the command, from 500 and 50
    };
    for (const Case c : {Case{"100", 1000, 100}, Case{"0", 0, 0}, Case{"101", 500, 50}, Case{"-1", 500, 50}}) {
        engine.audio.musicVolume = 500;
        engine.audio.speechVolume = 50;
        executeCommand(engine, std::string("musicvolume (") + c.argument + ")");
        executeCommand(engine, std::string("speechvolume (") + c.argument + ")");
        EXPECT_EQ(engine.audio.musicVolume, c.music) << c.argument;
        EXPECT_EQ(engine.audio.speechVolume, c.speech) << c.argument;
    }
}

// The side values are rounded (halves to even) from the balance of each step: at 10 a
// step from -1000 the rising side is heard at round(0.5) = 0, then 1, then round(1.5) = 2.
TEST_F(CrossFade, RoundsTheBalanceAtEachStep) {
    executeCommand(engine, "fadespeed (9)");  // 10 a step
    executeCommand(engine, "playmusic (two)");
    const uint32_t two = engine.audio.music[1].stream.handle;
    for (const double heard : {0.0, 0.01, 0.02}) {
        advanceMusicCrossFade(engine);
        EXPECT_DOUBLE_EQ(callsOf(two).volume, heard) << "balance " << engine.audio.musicBalance;
    }
}

TEST_F(AudioTest, ChannelsFollowAChangedStepRate) {
    addSound("knock", wavBytes(22050, 1, 0.5));
    addSound("rain", wavBytes(11025, 1, 0.5));
    addMusic("theme", wavBytes(44100, 2, 0.5), "wav");
    executeCommand(engine, "playsound (knock)");
    executeCommand(engine, "loopsound (rain)");
    executeCommand(engine, "playmusic (theme)");
    const uint32_t knock = engine.audio.cache[1].handle, rain = engine.audio.loops[2].handle,
                   theme = engine.audio.music[2].stream.handle;
    EXPECT_DOUBLE_EQ(callsOf(knock).frequency, 22050);
    // Channel frequency is round(stepRate × rate / 50): at 75, 22050 Hz becomes 33075, 11025 Hz
    // becomes 16537.5 rounded to 16538, and 44100 Hz becomes 66150.
    engine.sim.stepRate = 75;
    repitchForStepRate(engine);
    EXPECT_DOUBLE_EQ(callsOf(knock).frequency, 33075);
    EXPECT_DOUBLE_EQ(callsOf(rain).frequency, 16538) << "round(75 x 11025 / 50), halves to even";
    EXPECT_DOUBLE_EQ(callsOf(theme).frequency, 66150);
    addSound("bell", wavBytes(8000, 1, 0.5));
    // bell opens after the change, so its 8000 Hz already plays at 75 × 8000 / 50 = 12000.
    executeCommand(engine, "playsound (bell)");
    EXPECT_DOUBLE_EQ(callsOf(engine.audio.cache[1].handle).frequency, 12000) << "new sounds open at the rate";
}

TEST_F(AudioTest, MusicDucksUnderAVoiceAndComesBack) {
    // Ducking is switched on in the header; the level moves only while voiceActive is set, which
    // playSpeechVoice does.
    engine.header.musicDucking = true;
    Rroomchar speaker;
    speaker.name = "hero";
    engine.characters.add(std::move(speaker));
    addSound("hello", wavBytes(22050, 1, 2.0));
    engine.characters[1].speechTicks = 100;
    ASSERT_GT(playSpeechVoice(engine, "hello"), 0.0);
    EXPECT_TRUE(engine.audio.voiceActive);
    // Each ducking step lowers the level by 0.07 from 1.0, to 0.93 here, toward a floor of 0.28
    // that the next 20 steps reach and hold.
    advanceMusicDucking(engine);
    EXPECT_NEAR(engine.audio.musicLevel, 0.93, 1e-9);
    for (int step = 0; step < 20; ++step) advanceMusicDucking(engine);
    EXPECT_DOUBLE_EQ(engine.audio.musicLevel, 0.28);

    engine.characters[1].speechTicks = 0;
    // Once speechTicks is 0 the voice flag clears and the level climbs 0.004 a step: 0.28 to
    // 0.284, and 1.0 after 180 steps, so 200 steps end capped at 1.0.
    advanceMusicDucking(engine);
    EXPECT_FALSE(engine.audio.voiceActive);
    EXPECT_NEAR(engine.audio.musicLevel, 0.284, 1e-9);
    for (int step = 0; step < 200; ++step) advanceMusicDucking(engine);
    EXPECT_DOUBLE_EQ(engine.audio.musicLevel, 1.0);

    engine.characters[1].speechTicks = 50;  // speech without a voice leaves the music alone
    advanceMusicDucking(engine);
    EXPECT_DOUBLE_EQ(engine.audio.musicLevel, 1.0);
}

TEST_F(AudioTest, VoicesRotateFromChannelFourAndReportTheirLength) {
    addSound("hello", wavBytes(22050, 1, 2.0));
    std::vector<int> used;
    for (int i = 0; i < 4; ++i) {
        // Each call returns the voice's length in seconds, 2.0 for the two-second file, with the
        // name matched regardless of case.
        EXPECT_DOUBLE_EQ(playSpeechVoice(engine, "Hello"), 2.0);
        used.push_back(lastVoiceChannel(engine));
    }
    // Voices take channels in turn starting at 4 and wrapping after 5 back to 1.
    EXPECT_EQ(used, (std::vector<int>{4, 5, 1, 2}));
    // An unknown voice returns a negative length and leaves the rotation where it was, so the next
    // voice below takes channel 3.
    EXPECT_LT(playSpeechVoice(engine, "nobody"), 0.0);
    EXPECT_EQ(lastVoiceChannel(engine), 2) << "an absent voice takes no channel";

    // The new speech volume of 40 percent reaches the next voice as 0.4.
    executeCommand(engine, "speechvolume (40)");
    playSpeechVoice(engine, "hello");
    EXPECT_DOUBLE_EQ(callsOf(engine.audio.voices[3].handle).volume, 0.4);
    EXPECT_TRUE(channelPlaying(engine, engine.audio.voices[3]));
    stopVoiceChannel(engine, 3);
    EXPECT_FALSE(channelPlaying(engine, engine.audio.voices[3]));
}

TEST_F(AudioTest, ASoundEndsAfterItsLengthAndHoldsWhileOutputIsPaused) {
    addSound("knock", wavBytes(22050, 1, 1.0));
    executeCommand(engine, "playsound (knock)");
    SoundChannel& knock = engine.audio.cache[1];
    // The clock counts microseconds: 0.6 s of play, five paused seconds that do not count, 0.3 s
    // more still playing, then 0.2 s that passes the 1.0 s length.
    clock.advance(600000);
    setAllOutputPaused(engine, true);
    EXPECT_TRUE(audio->paused);
    clock.advance(5000000);
    EXPECT_TRUE(channelPlaying(engine, knock)) << "paused output keeps its place";
    setAllOutputPaused(engine, false);
    clock.advance(300000);
    EXPECT_TRUE(channelPlaying(engine, knock));
    clock.advance(200000);
    EXPECT_FALSE(channelPlaying(engine, knock));
}

TEST_F(AudioTest, ReverbEnvironmentsAndOff) {
    // Environment names ignore case and are stored lower-case; none turns reverb off and sets the
    // service's environment to 0.
    executeCommand(engine, "seteax (Cave)");
    EXPECT_TRUE(engine.audio.eaxEnabled);
    EXPECT_EQ(audio->reverb, 8);
    EXPECT_EQ(engine.audio.reverbName, "cave");
    executeCommand(engine, "seteax (psychotic)");
    EXPECT_EQ(audio->reverb, 25);
    executeCommand(engine, "seteax (none)");
    EXPECT_FALSE(engine.audio.eaxEnabled);
    EXPECT_EQ(audio->reverb, 0);
    // With eaxAvailable false even a known environment leaves reverb disabled.
    engine.audio.eaxAvailable = false;
    executeCommand(engine, "seteax (cave)");
    EXPECT_FALSE(engine.audio.eaxEnabled) << "without reverb support seteax does nothing";
}

TEST_F(AudioTest, SetWalkSoundOpensALoopingStreamThatFollowsTheGameSpeed) {
    addSound("steps", wavBytes(22050, 1, 0.3));
    Rroomchar hero;
    hero.name = "hero";
    engine.characters.add(std::move(hero));
    Rroomchar& c = engine.characters[1];
    // Setting the walk sound opens it looping at once and keeps its handle in walkSoundChannel as
    // an int.
    executeCommand(engine, "setwalksound (hero; Steps)");
    EXPECT_TRUE(c.walkSoundOn);
    ASSERT_NE(c.walkSoundChannel, 0);
    const auto handle = static_cast<uint32_t>(c.walkSoundChannel);
    EXPECT_TRUE(callsOf(handle).loop);
    // startWalkSound and stopWalkSound play and stop that same handle.
    startWalkSound(engine, c);
    EXPECT_TRUE(engine.services.audio->playing(handle));
    // Step rate 25 halves the 22050 Hz file to 11025, as for any other channel.
    engine.sim.stepRate = 25;
    repitchForStepRate(engine);
    EXPECT_DOUBLE_EQ(callsOf(handle).frequency, 11025);
    stopWalkSound(engine, c);
    EXPECT_FALSE(engine.services.audio->playing(handle));

    // An unknown sound name switches the walk sound off, zeroes the channel and releases the old
    // handle.
    executeCommand(engine, "setwalksound (hero; nothing)");
    EXPECT_FALSE(c.walkSoundOn);
    EXPECT_EQ(c.walkSoundChannel, 0);
    EXPECT_TRUE(callsOf(handle).released);
}

TEST_F(AudioTest, LoadingAGameStopsVoicesAndEffectsButNotLoopsOrMusic) {
    addSound("knock", wavBytes(22050, 1, 5.0));
    addSound("rain", wavBytes(22050, 1, 5.0));
    executeCommand(engine, "playsound (knock)");
    executeCommand(engine, "loopsound (rain)");
    playSpeechVoice(engine, "knock");
    // The voice went to channel 4, first in the rotation; the loop on slot 2 is expected to keep
    // playing.
    stopVoicesAndEffects(engine);
    EXPECT_FALSE(channelPlaying(engine, engine.audio.cache[1]));
    EXPECT_FALSE(channelPlaying(engine, engine.audio.voices[4]));
    EXPECT_TRUE(channelPlaying(engine, engine.audio.loops[2]));
}

// A movie whose container claims any length (huge, endless, none) plays with a wait the
// game can count, never a conversion error.
TEST_F(AudioTest, AVideoOfAnyClaimedLengthGetsAWaitTheGameCanCount) {
    struct FixedLengthVideo : VideoService {
        double duration = 0;
        bool start(const std::filesystem::path&, std::string&) override { return true; }
        void stop() override {}
        bool running() const override { return true; }
        double durationSeconds() const override { return duration; }
        bool advance() override { return false; }
        void draw(Canvas&, const RectF&) override {}
        void setPaused(bool) override {}
    } video;
    // The local service reports whatever duration a case sets and ignores the file it is given.
    engine.services.video = &video;
    engine.moviePool.add("intro", "avi");
    writeFile(engine.paths.tempDir / "intro.avi", "not read by this service");
    struct Case {
        double duration;
        int ticks;
    };
    // 2.5 s gives 150 ticks; 1e12 s is held at 21474836 × 50 ticks, which still fits an int;
    // infinite, NaN and negative lengths all give 50.
    const Case cases[] = {{2.5, 150}, {1e12, 21474836 * 50}, {INFINITY, 50}, {NAN, 50}, {-4, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        video.duration = c.duration;
        // Reset before each case so the checked value is the one this command set.
        engine.sim.videoTicksLeft = 0;
        EXPECT_NO_THROW(executeCommand(engine, "playavi (intro; true; 0; 0; 640; 480)"));
        EXPECT_EQ(engine.sim.videoTicksLeft, c.ticks);
    }
}

}  // namespace
}  // namespace tessaly::test

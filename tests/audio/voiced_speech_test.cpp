// Speech with a voice file, from the command through the sound pool, the silent
// service's measure of the file and the speech countdown to the cutscene that waits
// for it.
#include <gtest/gtest.h>

#include <functional>

#include "audio_fixture.h"
#include "data/sounds.h"
#include "script/command_line.h"
#include "script/interpreter.h"
#include "sim/process_step.h"

namespace tessaly::test {
namespace {

class VoicedSpeech : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine.services.runCommandLine = runCommandLine;
        engine.cellSize = 20;
        Rroom hall;
        hall.name = "hall";
        hall.width = 640;
        hall.height = 480;
        engine.currentRoom = engine.rooms.add(hall);
        engine.screenState = "voll";
        Rcharacter look;
        look.name = "look";
        look.font = 1;
        Rroomchar bob;
        bob.name = "bob";
        bob.roomName = "hall";
        bob.characterIndex = engine.characterDefs.add(look);
        bob.visible = true;
        engine.characters.add(bob);
        engine.text.fonts[1].metric4 = 10;  // a loaded font
        engine.numbers.add(Rgameint{"after", false, "", 0, 0.0});
    }

    Rroomchar& bob() { return engine.characters[1]; }
    int after() const { return engine.numbers[engine.numbers.find("after")].value; }

    // Runs a cutscene that speaks the line and then sets "after"; the steps it waited.
    // duringStep is called after every step.
    int stepsHeldBy(const std::string& speech, const std::function<void()>& duringStep = [] {}) {
        engine.numbers[engine.numbers.find("after")].value = 0;
        engine.scripts.add(Rcutscene{"talk" + std::to_string(++scenes_), {speech + " setnum (after; 1)"}});
        executeCommand(engine, "cutscene (talk" + std::to_string(scenes_) + ")");
        int steps = 0;
        while (after() == 0 && steps < 1000) {
            clock.advance(20000);
            runStep(engine, [](const std::string&) {});
            ++steps;
            duringStep();
        }
        return steps;
    }

private:
    int scenes_ = 0;
};

TEST_F(VoicedSpeech, LastsTheVoicePlusBothFadesAndFifteenSteps) {
    addSound("hello", wavBytes(8000, 1, 2.0));
    addSound("long", wavBytes(22050, 2, 2.5));
    struct Case {
        const char* line;
        int fade;
        int ticks;
    };
    const Case cases[] = {
        {"speech (bob; Hi; hello)", 0, 2 * 50 + 15},
        {"speech (bob; Hi; HELLO)", 5, 2 * 50 + 2 * 5 + 15},
        {"speech (bob; Hi; long)", 0, 125 + 15},
        {"speech (bob; Hello; nosuchvoice)", 0, 5 * 3 + 50},  // timed by its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        engine.text.fonts[1].fadeTicks = c.fade;
        executeCommand(engine, c.line);
        EXPECT_EQ(bob().speechTicks, c.ticks);
    }
    executeCommand(engine, "offspeech (1; 1; Far; hello)");
    EXPECT_EQ(engine.schedule.offSpeechTicks, 2 * 50 + 15);
    EXPECT_TRUE(engine.text.offSpeech.voiced);
}

TEST_F(VoicedSpeech, HoldsACutsceneForTheVoicesLengthWhileTheVoicePlays) {
    addSound("hello", wavBytes(8000, 1, 2.0));
    const int textOnly = stepsHeldBy("speech (bob; Hello)");  // 65 steps
    EXPECT_EQ(bob().voiceChannel, 0);

    bool checked = false;
    const int voiced = stepsHeldBy("speech (bob; Hi; hello)", [&] {
        if (checked || bob().speechTicks == 0) return;
        checked = true;
        ASSERT_EQ(bob().voiceChannel, 4) << "the first voice after start-up plays on channel 4";
        EXPECT_TRUE(channelPlaying(engine, engine.audio.voices[4]));
        EXPECT_TRUE(engine.audio.voiceActive);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(voiced - textOnly, 115 - 65);
    EXPECT_FALSE(channelPlaying(engine, engine.audio.voices[4])) << "the two seconds have passed";
    EXPECT_EQ(bob().speechTicks, 0);

    // The next speech of the same speaker stops the voice it may still be speaking.
    executeCommand(engine, "speech (bob; Hi; hello; dontwait)");
    executeCommand(engine, "speech (bob; Hi; hello; dontwait)");
    EXPECT_EQ(bob().voiceChannel, 1);
    EXPECT_FALSE(channelPlaying(engine, engine.audio.voices[5]));
    EXPECT_TRUE(channelPlaying(engine, engine.audio.voices[1]));
}

}  // namespace
}  // namespace tessaly::test

// A whole dialogue: levels, rows shown and hidden, picked rows running their blocks,
// gotolevel, the fall back to level 1 and endscene with the fade.
#include <gtest/gtest.h>

#include "schedule_fixture.h"

namespace tessaly {
namespace {

using test::Scenario;

struct Dialogue : Scenario {
    Rtextmode& t = engine.textmode;

    Dialogue() {
        show(addRoom("hall"));
        counter("said");
        counter("deep");
        addScript("chat", {
                              "level (1) {",
                              "  row (1; Hello [said]; true) { setnum (said; 1) activate (self; 1; 3) }",
                              "  row (2; Bye; 1) { endscene () }",
                              "  row (3; Secret; false) { gotolevel (2) }",
                              "}",
                              "level (2) {",
                              "  row (1; Deep; true) { setnum (deep; 1) deactivate (self; 2; 1) }",
                              "}",
                          });
        engine.header.textSceneFadeTicks = 5;
    }

    std::vector<std::string> choices() const {
        std::vector<std::string> out;
        for (int i = 1; i <= t.choiceCount; ++i) out.push_back(t.choiceTexts[i]);
        return out;
    }

    // What the click on a shown choice does: its row block of the current level goes to
    // the main queue, the choices fade out and the machine waits for the block.
    void pick(int choice) {
        ASSERT_EQ(t.machineState, 2);
        t.selectedChoice = choice;
        collectEventBlock(engine, t.rows, std::string(1, t.choiceTexts[choice][0]), false, "row");
        t.opening = false;
        t.choiceDelay = 25;
        t.machineState = 3;
    }
};

TEST(TextScene, WholeDialogue) {
    Dialogue d;
    d.run("textscene (chat)");
    d.step();
    EXPECT_EQ(d.t.machineState, 2);
    EXPECT_EQ(d.choices(), (std::vector<std::string>{"1Hello 0", "2Bye"}));
    EXPECT_EQ(d.engine.textmode.fadeCounter, 1);

    d.pick(1);
    d.step();  // the row block runs
    EXPECT_EQ(d.value("said"), 1);
    d.step();  // the queue is empty: build again
    d.step();
    EXPECT_EQ(d.choices(), (std::vector<std::string>{"1Hello 1", "2Bye", "3Secret"}));

    d.pick(3);
    d.steps(3);
    EXPECT_EQ(d.t.level, 2);
    EXPECT_EQ(d.choices(), (std::vector<std::string>{"1Deep"}));

    d.pick(1);
    d.steps(2);
    EXPECT_EQ(d.value("deep"), 1);
    // Level 2 has no row left: back to level 1 on the next build.
    d.steps(2);
    EXPECT_EQ(d.t.level, 1);
    EXPECT_EQ(d.choices(), (std::vector<std::string>{"1Hello 1", "2Bye", "3Secret"}));
    EXPECT_TRUE(d.t.active);

    d.steps(5);  // fully faded in
    EXPECT_EQ(d.t.fadeCounter, 5);
    d.pick(2);
    d.step();  // endscene while the fade is still out: the scene ends with it
    EXPECT_TRUE(d.t.ending);
    EXPECT_TRUE(d.t.active);
    d.steps(4);
    EXPECT_FALSE(d.t.active);
    EXPECT_FALSE(d.t.ending);
}

TEST(TextScene, LevelOneWithoutRowsEndsTheScene) {
    Dialogue d;
    d.addScript("empty", {"level (1) { row (1; Hidden; false) { } }"});
    d.run("textscene (empty)");
    d.step();
    EXPECT_FALSE(d.t.active);
}

TEST(TextScene, WaitsForSpeechBeforeItShows) {
    Dialogue d;
    d.engine.schedule.offSpeechTicks = 3;
    d.run("textscene (chat)");
    d.step();
    EXPECT_EQ(d.t.machineState, 1);
    d.steps(3);
    EXPECT_EQ(d.t.machineState, 2);
}

}  // namespace
}  // namespace tessaly

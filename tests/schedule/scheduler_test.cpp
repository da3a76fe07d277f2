/*
 * Checks what each step of the scheduler runs, holds and resumes: cutscenes and their skipping,
 * minicuts, the main queue, room loops, the main script, timers, functions, the custom menu, text
 * scenes, walk-then-act and character waits. Work starts through run(), which acts at once, or
 * queue(), which the next step picks up. Each test then counts steps and reads counters or engine
 * fields. Timings assume 50 steps a second, so wait (1) lasts 50 steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "schedule_fixture.h"
#include "sim/scheduler.h"

namespace tessaly {
namespace {

using test::Scenario;

TEST(Cutscene, SkippedCutsceneEndsInTheLastRoomWithTheLastMusic) {
    Scenario s;
    s.counter("song");
    s.show(s.addRoom("hall"));
    s.addRoom("cellar");
    s.addRoom("attic");
    const int garden = s.addRoom("garden");
    // The tour changes room three times, once with a blend, and sets song to 1 along the way.
    s.addScript("tour", {"loadroom (cellar) loadroom (attic; blend) setnum (song; 1) loadroom (garden)"});
    s.run("cutscene (tour)");
    // Skipping is set after the cutscene command but before its first step, so the whole tour runs
    // in skip mode.
    s.engine.cutmode.skipping = true;
    // What the music commands record while skipping: only the last one stays.
    s.engine.cutmode.afterSkipMusic = "setnum (song; 2)";
    s.step();
    EXPECT_TRUE(s.engine.cutmode.active);  // the start waits one step
    // While skipping, the step rate is 10000; it returns to 50 once the room change is done.
    EXPECT_EQ(s.engine.sim.stepRate, 10000.0);
    s.step();
    EXPECT_FALSE(s.engine.cutmode.active);
    EXPECT_FALSE(s.engine.cutmode.skipping);
    EXPECT_TRUE(s.engine.cutmode.afterSkipRoom.empty());
    EXPECT_TRUE(s.engine.cutmode.afterSkipMusic.empty());
    // The recorded music command runs when the skip ends, so song ends at 2 rather than the 1 set
    // inside the tour.
    EXPECT_EQ(s.value("song"), 2);
    EXPECT_EQ(s.engine.screenState, "fadeout");
    // Only the last room change is kept, and it is started as a pending command behind a fade-out;
    // the earlier rooms are never entered.
    EXPECT_EQ(s.engine.sim.pendingRoomCommand, "loadroom (garden)");
    s.steps(70);
    EXPECT_EQ(s.engine.currentRoom, garden);
    EXPECT_EQ(s.engine.screenState, "voll");
    EXPECT_EQ(s.engine.fadeKind, 1);  // the blend of a skipped change never applied
    EXPECT_EQ(s.engine.sim.stepRate, 50.0);
}

TEST(Cutscene, EndRefreshesTheHoverButAMinicutDoesNot) {
    // The callback captures nothing, so it counts into a static that the test resets first.
    static int refreshes;
    refreshes = 0;
    Scenario s;
    s.show(s.addRoom("hall"));
    s.engine.schedule.mouseMoved = [](Engine&) { ++refreshes; };
    s.addScript("short", {"setnum (x; 1)"});
    s.run("cutscene (short)");
    // The end of the cutscene refreshes the hover once.
    s.steps(3);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(s.engine.schedule.interaction.lastHover, "aaaaaaaaaaaaaaaaaaaaaa");
    // A minicut from the main queue ends without another refresh, which leaves the count at 1.
    s.queue("minicut () setnum (x; 2)");
    s.steps(3);
    EXPECT_FALSE(s.engine.cutmode.active);
    EXPECT_EQ(refreshes, 1);
}

TEST(Cutscene, WaitsUntilNobodySpeaks) {
    Scenario s;
    s.counter("x");
    s.show(s.addRoom("hall"));
    Rroomchar hero;
    hero.name = "hero";
    // speechTicks is set by hand, and five steps do not bring it to 0, so the scene keeps waiting.
    hero.speechTicks = 10;
    s.engine.characters.add(hero);
    s.addScript("scene", {"setnum (x; 1)"});
    s.run("cutscene (scene)");
    s.steps(5);
    EXPECT_EQ(s.value("x"), 0);
    // Once nobody speaks, the next step runs the scene's statement.
    s.engine.characters[1].speechTicks = 0;
    s.steps(1);
    EXPECT_EQ(s.value("x"), 1);
}

TEST(Minicut, WaitInItDelaysTheRestOfTheBlock) {
    Scenario s;
    s.counter("x");
    s.show(s.addRoom("hall"));
    s.queue("minicut () wait (2) setnum (x; 1)");
    s.step();  // minicut sets queueWait 1, which holds the queue
    int ran = 0;
    // Records the first step in which x becomes 1.
    for (int n = 2; n <= 200 && !ran; ++n) {
        s.step();
        if (s.value("x") == 1) ran = n;
    }
    EXPECT_EQ(ran, 102);  // the wait ran in step 2
    s.step();
    EXPECT_FALSE(s.engine.cutmode.active);
}

// An enter block that opens its own room as an overlay queues itself again and again.
// Each time the room's whole script is read for it (a long script: the reading ends the
// step) and its statements run (a short one: their count ends the step). Before, a 1 MB
// script kept one step busy for hours, and a short one for a second under sanitizers.
TEST(RoomEvents, ABlockReopeningItsOwnRoomEndsTheStep) {
    struct Case {
        size_t fillerLines;
        int mostOpeningsAStep;
    };
    // With 20000 filler lines, reading the script limits a step to fewer than 20 openings. Without
    // filler, the statement count limits it to fewer than 20000. The second step must go on and
    // stay under twice the bound.
    for (const Case c : {Case{20000, 20}, Case{0, 20000}}) {
        SCOPED_TRACE(c.fillerLines);
        Scenario s;
        s.counter("opened");
        // Each filler line is 48 spaces and a script comment, so the script is long without adding
        // statements.
        LineList script(c.fillerLines, std::string(48, ' ') + "(* filler *)");
        script.push_back("on (enter) { setnum (opened; [opened]+1) subroom (hall; 0) }");
        const int hall = s.addRoom("hall", script);
        s.show(hall);
        // The hall opens over itself, and its enter block reopens it, queueing the block again.
        s.run("subroom (hall; 0)");
        s.step();
        const int first = s.value("opened");
        EXPECT_GT(first, 0);
        EXPECT_LT(first, c.mostOpeningsAStep);
        s.step();
        EXPECT_GT(s.value("opened"), first) << "the next step goes on";
        EXPECT_LT(s.value("opened"), 2 * c.mostOpeningsAStep);
    }
}

TEST(MainQueue, WaitOutsideScenesHasNoEffect) {
    Scenario s;
    s.counter("x");
    s.show(s.addRoom("hall"));
    // Outside a scene, wait is passed over, so the whole block runs in one step.
    s.queue("wait (2) setnum (x; 1)");
    s.step();
    EXPECT_EQ(s.value("x"), 1);
}

TEST(Loops, Loop2StartsOverAfterACutsceneWhileLoop1GoesOn) {
    Scenario s;
    for (const char* name : {"l1", "l2start", "l2end"}) s.counter(name);
    const int hall = s.addRoom("hall", {"on (loop1) {setnum (l1; +1)}",
                                        "on (loop2) {setnum (l2start; +1) wait (5) setnum (l2end; +1)}"});
    s.addScript("short", {"wait (1)"});
    s.show(hall);
    // wait (5) is 250 steps; loop2 starts in the first step, so 240 remain after 10.
    s.steps(10);
    EXPECT_EQ(s.value("l2start"), 1);
    EXPECT_EQ(s.engine.script.loop2Wait, 240);
    // loop2 is stopped while the cutscene runs, but loop1 counts in every step, so l1 equals the
    // step count.
    s.run("cutscene (short)");
    s.steps(50);
    EXPECT_TRUE(s.engine.cutmode.active);
    s.steps(5);
    EXPECT_FALSE(s.engine.cutmode.active);
    s.steps(245);  // 310 steps in all: loop 2's wait ended at step 251
    EXPECT_EQ(s.value("l1"), 310);
    // After the cutscene, loop2 starts again from its top, so the interrupted wait never sets
    // l2end.
    EXPECT_EQ(s.value("l2start"), 2);
    EXPECT_EQ(s.value("l2end"), 0);
}

// A statement of loop 2 that starts a scene stops loop 2 at once, and loop 2 starts
// over from its top afterwards.
TEST(Loops, Loop2StopsAtTheStatementThatStartsACutscene) {
    Scenario s;
    for (const char* name : {"a", "b"}) s.counter(name);
    s.addScript("short", {"setnum (a; +0)"});
    // if_num lets only the first pass start the cutscene. That pass stops before setnum (b; +1),
    // and every later pass sets both counters.
    s.show(s.addRoom("hall", {"on (loop2) {setnum (a; +1) if_num (a; 1) cutscene (short) setnum (b; +1)}"}));
    s.step();
    EXPECT_TRUE(s.engine.cutmode.active);
    EXPECT_EQ(s.value("a"), 1);
    EXPECT_EQ(s.value("b"), 0);
    s.steps(3);
    EXPECT_FALSE(s.engine.cutmode.active);
    // b trails a by exactly the one pass the cutscene cut short.
    EXPECT_EQ(s.value("b"), s.value("a") - 1);
}

TEST(Loops, BreakRewindsTheLoopForTheNextStep) {
    Scenario s;
    for (const char* name : {"a", "b"}) s.counter(name);
    // break ends the block for this step, and the next step starts it from its top, so b is never
    // set.
    s.show(s.addRoom("hall", {"on (loop1) {setnum (a; +1) break () setnum (b; +1)}"}));
    s.steps(3);
    EXPECT_EQ(s.value("a"), 3);
    EXPECT_EQ(s.value("b"), 0);
}

TEST(MainScript, RunsCompletelyEachStepAndStopsOnEmptyScreen) {
    Scenario s;
    for (const char* name : {"a", "b"}) s.counter(name);
    // Both lines of the main script run in every step while the room is shown.
    s.engine.mainScriptIndex = s.addScript("main", {"setnum (a; +1)", "setnum (b; +2)"});
    s.show(s.addRoom("hall"));
    s.steps(4);
    EXPECT_EQ(s.value("a"), 4);
    EXPECT_EQ(s.value("b"), 8);
    // leer, the empty screen, stops the main script.
    s.engine.screenState = "leer";
    s.steps(2);
    EXPECT_EQ(s.value("a"), 4);
}

// A delayed command counts down only while the game runs normally.
TEST(DeferredCommands, FrozenWhileSomethingHoldsTheGame) {
    struct Hold {
        const char* name;
        std::function<void(Engine&, bool)> set;
    };
    // Three ways to hold the game, each switched on and off by one lambda and tried in a fresh
    // scenario.
    const Hold holds[] = {
        {"dialogue", [](Engine& e, bool on) {
             e.textmode.active = on;
             e.textmode.ready = true;
             e.textmode.machineState = 2;
         }},
        {"custom menu", [](Engine& e, bool on) { e.script.customMenuOpen = on; }},
        {"empty screen", [](Engine& e, bool on) { e.screenState = on ? "leer" : "voll"; }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        Scenario s;
        s.counter("late");
        s.show(s.addRoom("hall"));
        // timer (3) lasts 150 steps of normal running. The 51 steps before the hold and the 99
        // after it make 150, and the command fires in the next step, so none of the 100 held steps
        // counted.
        s.queue("timer (3) setnum (late; 1)");
        s.steps(51);
        hold.set(s.engine, true);
        s.steps(100);
        hold.set(s.engine, false);
        s.steps(99);  // 250
        EXPECT_EQ(s.value("late"), 0);
        s.step();
        EXPECT_EQ(s.value("late"), 1);
    }
}

TEST(Functions, WaitResumesExactlyFiftyStepsLater) {
    Scenario s;
    for (const char* name : {"a", "b"}) s.counter(name);
    s.show(s.addRoom("hall"));
    s.addScript("f", {"setnum (a; +1) wait (1) setnum (b; +1)"});
    // function (f; 2) runs f twice. The loop finds the steps in which the second run starts and
    // ends.
    s.run("function (f; 2)");
    int secondStart = 0, secondEnd = 0;
    for (int n = 1; n <= 200 && !secondEnd; ++n) {
        s.step();
        if (!secondStart && s.value("a") == 2) secondStart = n;
        if (!secondEnd && s.value("b") == 2) secondEnd = n;
    }
    ASSERT_GT(secondStart, 0);
    // After its last run the function's slot is emptied.
    EXPECT_EQ(secondEnd - secondStart, 50);
    EXPECT_TRUE(s.engine.functions[1].name.empty());
}

// Functions run before the main queue within a step: a function the queue starts runs
// up to its one-tick wait at once, is passed over by the function phase of the next
// step, and resumes in the step after (a step earlier if the queue ran first).
TEST(Functions, StartedFromTheMainQueueResumeAfterTheirWaitInStepThree) {
    Scenario s;
    for (const char* name : {"a", "b"}) s.counter(name);
    s.show(s.addRoom("hall"));
    // wait (0,02) is one step.
    s.addScript("f", {"setnum (a; +1) wait (0,02) setnum (b; +1)"});
    s.queue("function (f)");
    std::vector<std::pair<int, int>> seen;
    for (int n = 1; n <= 4; ++n) {
        s.step();
        seen.push_back({s.value("a"), s.value("b")});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 1}, {1, 1}}));
}

TEST(Functions, ElevenAtOnceEachRunTheirOwnBody) {
    Scenario s;
    s.show(s.addRoom("hall"));
    // Eleven functions start at once, each with its own counter and increment; * keeps them
    // running.
    for (int k = 1; k <= 11; ++k) {
        const std::string n = std::to_string(k);
        s.counter("c" + n);
        s.addScript("f" + n, {"setnum (c" + n + "; +" + n + ")"});
        s.run("function (f" + n + "; *)");
    }
    // Each function runs once when started and once in each of the four steps, five runs in all,
    // so c3 ends at 15.
    s.steps(4);
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(s.value("c" + std::to_string(k)), 5 * k) << k;
}

TEST(Functions, BreakCountsRunsOff) {
    Scenario s;
    for (const char* name : {"x", "never"}) s.counter(name);
    s.show(s.addRoom("hall"));
    s.addScript("counted", {"setnum (x; +1) break () setnum (never; 1)"});
    // A run that reaches break uses up an extra run. After the immediate run, one of three is
    // left, and one step ends the function with x at 2.
    s.run("function (counted; 3)");
    EXPECT_EQ(s.engine.functions[1].runCount, 1);
    EXPECT_EQ(s.engine.functions[1].name, "counted");
    s.step();
    EXPECT_TRUE(s.engine.functions[1].name.empty());
    EXPECT_EQ(s.value("x"), 2);

    s.addScript("endless", {"setnum (x; +1) break () setnum (never; 1)"});
    // inf keeps runCount at -1. The immediate run and three steps add four to x, giving 6, and the
    // statement after break never runs.
    s.run("function (endless; inf)");
    s.steps(3);
    EXPECT_EQ(s.engine.functions[1].runCount, -1);
    EXPECT_EQ(s.value("x"), 6);
    EXPECT_EQ(s.value("never"), 0);
}

TEST(CustomMenu, HoldsMainScriptLoop2AndLoop2FunctionsOnly) {
    Scenario s;
    for (const char* name : {"m", "l1", "l2", "fl", "fp"}) s.counter(name);
    // The header's menu room name differs from the room's name only in case, and it still matches.
    s.engine.header.menuRoomName = "Menu";
    s.addRoom("menu");
    s.addRoom("closeup");
    s.engine.mainScriptIndex = s.addScript("main", {"setnum (m; +1)"});
    s.addScript("yielding", {"setnum (fl; +1)"});
    s.addScript("plain", {"setnum (fp; +1)"});
    s.show(s.addRoom("hall", {"on (loop1) {setnum (l1; +1)} on (loop2) {setnum (l2; +1)}"}));
    // Both functions run once when started, so their counts are one ahead of the others.
    s.run("function (yielding; loop2)");
    s.run("function (plain; *)");
    s.steps(2);
    const auto counts = [&] {
        return std::vector<int>{s.value("m"), s.value("l1"), s.value("l2"), s.value("fl"), s.value("fp")};
    };
    EXPECT_EQ(counts(), (std::vector<int>{2, 2, 2, 3, 3}));

    // An overlay of a room other than the menu room does not open the custom menu, and everything
    // keeps running.
    s.run("subroom (closeup; 0)");
    EXPECT_FALSE(s.engine.script.customMenuOpen);
    s.steps(2);
    EXPECT_EQ(counts(), (std::vector<int>{4, 4, 4, 5, 5}));
    s.run("realreturn ()");

    // With the menu room open, the main script, loop2 and the loop2 function stop for five steps,
    // while loop1 and the * function run on.
    s.run("subroom (menu; 0)");
    EXPECT_TRUE(s.engine.script.customMenuOpen);
    s.steps(5);
    EXPECT_EQ(counts(), (std::vector<int>{4, 9, 4, 5, 10}));
    s.run("realreturn ()");
    EXPECT_FALSE(s.engine.script.customMenuOpen);
    // After realreturn, everything runs again in the next step.
    s.steps(1);
    EXPECT_EQ(counts(), (std::vector<int>{5, 10, 5, 6, 11}));
}

TEST(TextScene, BuildsChoicesFallsBackAndEnds) {
    struct Case {
        const char* name;
        int level;
        bool stillActive;
        int expectedLevel;
        std::vector<std::string> choices;
    };
    // Rows whose third argument is true or 1 are shown, and each choice text is the row number
    // followed by its label.
    const Case cases[] = {
        {"shown rows of level 1", 1, true, 1, {"1Hello", "3Bye"}},
        {"a missing level falls back to 1", 5, true, 1, {"1Hello", "3Bye"}},
        {"a level without shown rows returns to 1", 2, true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.show(s.addRoom("hall"));
        s.addScript("talk", {"level (1) {row (1; Hello; true) {setnum (x; 1)}", "row (2; Secret; false) {endscene ()}",
                             "row (3; Bye; 1) {endscene ()} }",
                             "level (2) {row (1; Later; false) {endscene ()}}"});
        Rtextmode& t = s.engine.textmode;
        t.active = true;
        t.sceneName = "talk";
        t.level = c.level;
        // Machine state 1 makes the next step build the choices for the set level.
        t.machineState = 1;
        s.step();
        EXPECT_EQ(t.active, c.stillActive);
        EXPECT_EQ(t.level, c.expectedLevel);
        std::vector<std::string> shown;
        for (int i = 1; i <= t.choiceCount; ++i) shown.push_back(t.choiceTexts[i]);
        EXPECT_EQ(shown, c.choices);
    }
}

TEST(TextScene, EndsAtLevelOneWithoutShownRows) {
    Scenario s;
    s.show(s.addRoom("hall"));
    // A level 1 without any shown row ends the scene.
    s.addScript("talk", {"level (1) {row (1; Hidden; false) {endscene ()}}"});
    Rtextmode& t = s.engine.textmode;
    t.active = true;
    t.sceneName = "talk";
    s.step();
    EXPECT_FALSE(t.active);
}

// Sets up the hero far from a walk goal at cell 6,13, with a use action pending on a stored block.
struct Walker : Scenario {
    Walker() {
        show(addRoom("hall"));
        counter("acted");
        Rroomchar hero;
        hero.name = "hero";
        hero.roomName = "hall";
        hero.goalX = 6;
        hero.goalY = 13;
        hero.x = 30;
        hero.y = 30;
        engine.characters.add(hero);
        engine.focusChar = "hero";
        engine.script.storedActionBlock = "setnum (acted; 1)";
        engine.script.actionPending = true;
        engine.script.currentAction = "use";
        engine.schedule.interaction.infoText = " door";
    }
    Rroomchar& hero() { return engine.characters[1]; }
};

TEST(WalkThenAct, HandsTheBlockOverOnArrival) {
    Walker w;
    w.engine.actionNames[1] = {"use", "Use", "Use"};
    w.step();
    // The goal is coded as goalX × 1000 + goalY, which is 6 × 1000 + 13.
    EXPECT_EQ(w.engine.script.actionGoal, 6013);
    EXPECT_EQ(w.engine.schedule.interaction.pendingActionText, "Use door");
    // With 20-pixel cells counted from 1, x 110 and y 245 lie in cell 6,13, which is the goal.
    w.hero().x = 110;
    w.hero().y = 245;
    w.step();
    EXPECT_TRUE(w.engine.script.storedActionBlock.empty());
    EXPECT_EQ(w.engine.schedule.interaction.executedInfoText, " door");
    EXPECT_EQ(w.engine.schedule.interaction.executedAction, "use");
    // Arrival hands the block over and records the action, but the block runs only in the
    // following step.
    EXPECT_EQ(w.value("acted"), 0);
    w.step();
    EXPECT_EQ(w.value("acted"), 1);
    EXPECT_FALSE(w.engine.script.actionPending);
}

TEST(WalkThenAct, ANewGoalCancelsTheAction) {
    Walker w;
    w.step();
    // A changed goal cancels the pending action and clears the stored block.
    w.hero().goalX = 20;
    w.step();
    EXPECT_TRUE(w.engine.script.storedActionBlock.empty());
    // Standing on the new goal cell 20,13 runs nothing, and actionGoal reads -1.
    w.hero().x = 390;
    w.hero().y = 245;
    w.steps(3);
    EXPECT_EQ(w.value("acted"), 0);
    EXPECT_EQ(w.engine.script.actionGoal, -1);
}

TEST(CharacterWaits, ReleasedWhenTheCharacterStands) {
    Scenario s;
    Rroomchar hero;
    hero.name = "hero";
    hero.animState = 4;  // walking
    s.engine.characters.add(hero);
    // -1 holds the queue, and waitFlags[1] marks the hero as waited on.
    s.engine.script.queueWait = -1;
    s.engine.characters[1].waitFlags[1] = true;
    releaseCharacterWaits(s.engine);
    EXPECT_EQ(s.engine.script.queueWait, -1);
    s.engine.characters[1].animState = 35;
    // Animation state 35 releases the hold and clears the flag, where walking state 4 kept it.
    releaseCharacterWaits(s.engine);
    EXPECT_EQ(s.engine.script.queueWait, 0);
    EXPECT_FALSE(s.engine.characters[1].waitFlags[1]);
}

}  // namespace
}  // namespace tessaly

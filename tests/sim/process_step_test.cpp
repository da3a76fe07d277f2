/*
 * Drives runStep through a SteppedEngine, whose virtual clock moves on before every step and whose
 * reports collect each message the step passes out, so every test runs headless and gives the same
 * result each time. The stop-condition table finds out where a step ended by placing three
 * counters one tick from changing and seeing which ones moved. Other tests call the stage helpers
 * (advanceCursorAnimation, advanceDeferredRoomChange) on their own. The rest run whole steps and
 * check the step count, the real-time wait, conversion errors, the close-request file, the step
 * rate and the input countdowns.
 */
#include "sim/process_step.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "world/clock.h"
#include "world/text.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// An engine on a virtual clock that advances 20 ms before each step, as a headless run.
struct SteppedEngine {
    Engine engine;
    VirtualClock clock;

    // The engine reads time only through this pointer, so every step here sees the virtual clock
    // and never the wall clock.
    SteppedEngine() { engine.services.clock = &clock; }
    bool step() {
        // 20000 units are the 20 ms of the comment above, so five steps reach the 0.1 s used by
        // the real-time wait test.
        clock.advance(20000);
        // Passes on runStep's result, which is false when a conversion error ended the step.
        return runStep(engine, [this](const std::string& message) { reports.push_back(message); });
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    std::vector<std::string> reports;
};

// Markers of three stage positions: before the stop checks (cursor, stage 4), between
// the pause and the menu check (double-click window, stage 10) and after the menu check
// (wheel countdown, stage 20).
struct Progress {
    bool cursor, doubleClick, wheel;
    bool operator==(const Progress&) const = default;
};

// Each marker sits one tick from a change, so it reads true only when its stage ran. setUp runs
// after these defaults, so a case can override them.
Progress runOneStepWith(void (*setUp)(Engine&)) {
    SteppedEngine s;
    Rmouse& mouse = s.engine.mouse;
    // With a delay of 5 the counter goes 1 -> 2 without reaching the delay, so the frame stays put
    // and the counter alone shows that stage 4 ran.
    mouse.delay[1] = 5;
    mouse.delayCounter[1] = 1;
    s.engine.sim.doubleClickTicks = 3;
    mouse.wheelUpTicks = 3;
    setUp(s.engine);
    s.step();
    return {mouse.delayCounter[1] == 2, s.engine.sim.doubleClickTicks == 2, mouse.wheelUpTicks == 2};
}

TEST(ProcessStep, StopConditionsEndTheStepAtTheirStage) {
    struct Case {
        const char* name;
        void (*setUp)(Engine&);
        Progress expected;
    };
    // Frozen and the real-time wait stop before stage 4. The developer pause stops after the
    // cursor and before the double-click window. An opening menu fade stops between stages 10 and
    // 20.
    const Case cases[] = {
        {"running", [](Engine&) {}, {true, true, true}},
        {"frozen", [](Engine& e) { e.sim.processFrozen = true; }, {false, false, false}},
        {"devPause", [](Engine& e) { e.sim.devPause = true; }, {true, false, false}},
        {"menuOpen",
         [](Engine& e) {
             e.sim.menuOpen = true;
             e.schedule.menuFade.menuFadeOpening = true;
         },
         {true, true, false}},
        {"realTimeWait",
         [](Engine& e) {
             e.sim.realTimeWaitActive = true;
             // 100 s is far past the 0.02 s the clock reads on the first step, so the wait is
             // still running when the stop checks are made.
             e.sim.realTimeWaitEnd = 100.0;
         },
         {false, false, false}},
    };
    // Streaming the name labels the case that failed.
    for (const Case& c : cases) EXPECT_EQ(runOneStepWith(c.setUp), c.expected) << c.name;
}

TEST(ProcessStep, EveryCallCountsAsAStepEvenWhenFrozen) {
    SteppedEngine s;
    s.engine.sim.processFrozen = true;
    s.steps(3);
    // The count goes up even though every step stopped at the frozen check, so it is counted
    // before that check.
    EXPECT_EQ(s.engine.sim.stepCount, 3);
}

TEST(ProcessStep, RealTimeWaitEndsWhenTheClockPassesItsEnd) {
    SteppedEngine s;
    s.engine.sim.doubleClickTicks = 100;
    s.engine.sim.realTimeWaitActive = true;
    s.engine.sim.realTimeWaitEnd = 0.1;  // five steps of 20 ms
    s.steps(4);
    EXPECT_TRUE(s.engine.sim.realTimeWaitActive);
    // The double-click window has not counted down, so stage 10 was skipped while the wait ran.
    EXPECT_EQ(s.engine.sim.doubleClickTicks, 100);
    // This fifth step brings the clock to 0.1, which ends the wait within the same step, and stage
    // 10 then runs (100 -> 99).
    s.step();
    EXPECT_FALSE(s.engine.sim.realTimeWaitActive);
    EXPECT_EQ(s.engine.sim.doubleClickTicks, 99);
}

// Frames start at 1 and the delay counter at 0. Call one raises the counter to 1 and holds frame
// 1, call two reaches the delay of 2 and moves to frame 2, and call six wraps from 3 back to 1.
TEST(CursorAnimation, AdvancesByTheFrameSchemeAndWraps) {
    Rmouse mouse;
    mouse.delay[2] = 2;
    mouse.imageCount[2] = 3;
    std::vector<int> frames;
    for (int i = 0; i < 8; ++i) {
        advanceCursorAnimation(mouse, 2);
        frames.push_back(mouse.frame[2]);
    }
    // Delay counter 1 -> 2 holds the frame; reaching the delay resets it and moves on.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 3, 3, 1, 1, 2}));
}

TEST(CursorAnimation, RunsForCurrentAndWaitCursorOnlyWithoutCutscene) {
    SteppedEngine s;
    Rmouse& mouse = s.engine.mouse;
    mouse.currentCursor = 3;
    // Cursor 4 is neither the current cursor nor cursor 10, so it stays on frame 1.
    for (int c : {3, 10, 4}) mouse.imageCount[c] = 5;  // delay 0: a new frame every step
    s.step();
    EXPECT_EQ(mouse.frame[3], 2);
    EXPECT_EQ(mouse.frame[10], 2);
    EXPECT_EQ(mouse.frame[4], 1);
    // In an active cutscene the animation is skipped, so both frames stay at 2.
    s.engine.cutmode.active = true;
    s.step();
    EXPECT_EQ(mouse.frame[3], 2);
    EXPECT_EQ(mouse.frame[10], 2);
}

TEST(DeferredRoomChange, RunsThePendingCommandAtOneAndStartsTheFadeInAtFive) {
    Engine engine;
    // The vector is static because the capture-less lambda can reach it only this way. clear()
    // resets it between runs of the test.
    static std::vector<std::string> executed;
    executed.clear();
    engine.services.runCommandLine = [](Engine&, const std::string& line) { executed.push_back(line); };
    engine.sim.pendingRoomCommand = "loadroom (\"hall\")";
    // From 3 the calls go 3 -> 2 (nothing happens), 2 -> 1 (the command runs once and is cleared)
    // and 1 -> 0 (nothing more).
    engine.sim.roomLoadCountdown = 3;
    advanceDeferredRoomChange(engine);
    EXPECT_TRUE(executed.empty());
    advanceDeferredRoomChange(engine);
    EXPECT_EQ(executed, (std::vector<std::string>{"loadroom (\"hall\")"}));
    EXPECT_TRUE(engine.sim.pendingRoomCommand.empty());
    EXPECT_EQ(engine.sim.roomLoadCountdown, 1);
    advanceDeferredRoomChange(engine);  // 1 -> 0 runs nothing more
    EXPECT_EQ(executed.size(), 1u);

    engine.sim.roomLoadCountdown = 7;
    advanceDeferredRoomChange(engine);
    // Starting from 7, the first call leaves the screen "leer". The next call starts "fadein" and
    // sets the countdown to 0, and no command runs because none is pending.
    EXPECT_EQ(engine.screenState, "leer");
    advanceDeferredRoomChange(engine);
    EXPECT_EQ(engine.screenState, "fadein");
    EXPECT_EQ(engine.sim.roomLoadCountdown, 0);
    EXPECT_EQ(executed.size(), 1u);
}

TEST(ConversionErrorInAStep, EndsTheStepAndIsReported) {
    SteppedEngine s;
    // toInt on "x1" raises the conversion error while the deferred room change runs. From 2 the
    // countdown reaches 1 on this step, which is when the command runs.
    s.engine.services.runCommandLine = [](Engine&, const std::string& line) { toInt(line); };
    s.engine.sim.pendingRoomCommand = "x1";
    s.engine.sim.roomLoadCountdown = 2;
    s.engine.sim.doubleClickTicks = 5;
    EXPECT_FALSE(s.step());
    EXPECT_EQ(s.reports, (std::vector<std::string>{"'x1' is not a valid integer value"}));
    EXPECT_EQ(s.engine.sim.doubleClickTicks, 5);  // stage 10 did not run
    // The pending command was cleared before it ran, so the failure is reported only once.
    EXPECT_TRUE(s.step());                        // the next step goes on; the command is not retried
    EXPECT_EQ(s.engine.sim.doubleClickTicks, 4);
    EXPECT_EQ(s.reports.size(), 1u);
}

TEST(Housekeeping, CloseRequestFileEndsTheGameWithinFiftyStepsAndIsRemoved) {
    // The random suffix keeps test runs that happen at the same moment out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() / ("tessaly-sim-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    SteppedEngine s;
    s.engine.paths.gameDir = dir;
    s.steps(10);
    // An empty file is enough: only its presence is checked.
    std::ofstream(dir / kCloseRequestFile) << "";
    // Steps 11 to 49 do not act on the file, so it is checked only on every 50th step.
    s.steps(39);
    EXPECT_FALSE(s.engine.sim.terminateRequested);
    EXPECT_TRUE(fs::exists(dir / kCloseRequestFile));
    s.step();  // the 50th step
    EXPECT_TRUE(s.engine.sim.terminateRequested);
    EXPECT_FALSE(fs::exists(dir / kCloseRequestFile));
    // The housekeeping counter starts over at 0 once the check has run.
    EXPECT_EQ(s.engine.sim.housekeepingTicks, 0);
    fs::remove_all(dir);
}

TEST(Housekeeping, OnlyARegularFileIsACloseRequest) {
    fs::path dir = fs::temp_directory_path() / ("tessaly-sim-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / kCloseRequestFile);
    SteppedEngine s;
    s.engine.paths.gameDir = dir;
    // 100 steps take in two checks, and neither treats the directory as a request.
    s.steps(100);
    EXPECT_FALSE(s.engine.sim.terminateRequested);
    EXPECT_TRUE(fs::is_directory(dir / kCloseRequestFile));  // left alone
    fs::remove(dir / kCloseRequestFile);
    // The link is left dangling, so neither it nor anything it points to is a regular file.
    fs::create_symlink("elsewhere", dir / kCloseRequestFile);
    s.steps(50);
    EXPECT_FALSE(s.engine.sim.terminateRequested);
    fs::remove_all(dir);
}

TEST(StepRate, FollowsTheSpeedFactor) {
    SteppedEngine s;
    s.engine.sim.speedFactor = 1.5;
    s.step();
    // The rate is 50 steps a second times the speed factor: 50 * 1.5 = 75. It is worked out again
    // on every step.
    EXPECT_DOUBLE_EQ(s.engine.sim.stepRate, 75.0);
    s.engine.sim.speedFactor = 1.0;
    s.step();
    EXPECT_DOUBLE_EQ(s.engine.sim.stepRate, 50.0);
}

TEST(InputCountdowns, UntestedKeyDownExpiresAfterItsCountdown) {
    SteppedEngine s;
    KeyState& key = s.engine.script.keyStates[65];
    key.pressed = true;
    key.held = true;
    key.countdown = 2;
    s.engine.script.keysCountingDown = 1;  // as a key-down sets it
    KeyState& idle = s.engine.script.keyStates[66];
    idle.pressed = true;  // no countdown running: left alone
    std::vector<int> countdowns;
    std::vector<bool> pressed;
    for (int i = 0; i < 4; ++i) {
        s.step();
        countdowns.push_back(key.countdown);
        pressed.push_back(key.pressed);
    }
    // The countdown goes 2 -> 1 -> 0. At -1 the key-down expires and pressed is cleared, and after
    // that the countdown stays at -1.
    EXPECT_EQ(countdowns, (std::vector<int>{1, 0, -1, -1}));
    EXPECT_EQ(pressed, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(key.held);
    EXPECT_TRUE(idle.pressed);
    // At -1 no countdown runs, so pressed is left alone.
    EXPECT_EQ(idle.countdown, -1);
}

TEST(InputCountdowns, WheelCountdownsFallToZero) {
    SteppedEngine s;
    s.engine.mouse.wheelDownTicks = 2;
    s.engine.mouse.wheelUpTicks = 1;
    s.steps(3);
    // Both countdowns stop at zero and never go negative.
    EXPECT_EQ(s.engine.mouse.wheelDownTicks, 0);
    EXPECT_EQ(s.engine.mouse.wheelUpTicks, 0);
}

}  // namespace
}  // namespace tessaly

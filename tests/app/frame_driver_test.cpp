#include "app/frame_driver.h"

#include <gtest/gtest.h>

#include "test_game.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::TempFolder;

struct RunningGame {
    TempFolder dir;
    Session session;

    RunningGame() {
        test::writeSmallGame(dir.path());
        session.headless = true;
        auto failure = startGame(session, CommandLine{}, dir.path());
        EXPECT_EQ(failure, std::nullopt);
    }
    ~RunningGame() { shutdownGame(session); }
    Engine& engine() { return *session.engine; }
};

TEST(FrameLoop, HeadlessRunsOneStepPerFrameOnTheVirtualClock) {
    RunningGame game;
    FrameLoopOptions options;
    options.maxSteps = 25;
    EXPECT_TRUE(runFrameLoop(game.session, options));
    EXPECT_EQ(game.engine().sim.stepCount, 25);
    EXPECT_EQ(game.session.clock->microseconds(), 25 * kHeadlessFrameMicros);
}

TEST(FrameLoop, ReplayedEventsArriveOnceTheirStepHasRun) {
    std::string error;
    auto replay = InputReplay::parse("5 move 100 120\n", "play.txt", error);
    ASSERT_TRUE(replay) << error;
    for (int64_t steps : {5, 6}) {
        RunningGame game;
        InputReplay copy = *replay;
        FrameLoopOptions options;
        options.maxSteps = steps;
        options.replay = &copy;
        runFrameLoop(game.session, options);
        Point expected = steps == 5 ? Point{} : Point{100, 120};
        EXPECT_EQ(game.engine().sim.mousePosition, expected) << steps << " steps";
    }
}

TEST(FrameLoop, ConversionErrorIsReportedAndTheGameGoesOn) {
    RunningGame game;
    Engine& e = game.engine();
    e.services.runCommandLine = [](Engine&, const std::string& line) { toInt(line); };
    e.sim.pendingRoomCommand = "1x";
    e.sim.roomLoadCountdown = 2;
    FrameLoopOptions options;
    options.maxSteps = 4;
    testing::internal::CaptureStderr();
    runFrameLoop(game.session, options);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("'1x' is not a valid integer value"), std::string::npos) << errors;
    EXPECT_EQ(e.konsole.log.back(), "\xA6'1x' is not a valid integer value");
    EXPECT_EQ(e.sim.stepCount, 4);
}

TEST(FrameLoop, StopSignalEndsTheLoopBeforeAnotherStep) {
    RunningGame game;
    volatile std::sig_atomic_t stop = 1;
    FrameLoopOptions options;
    options.stopSignal = &stop;
    EXPECT_TRUE(runFrameLoop(game.session, options));
    EXPECT_EQ(game.engine().sim.stepCount, 0);
}

}  // namespace
}  // namespace tessaly

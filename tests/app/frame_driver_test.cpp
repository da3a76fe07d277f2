#include "app/frame_driver.h"

#include <gtest/gtest.h>

#include "script/command_line.h"
#include "sim/pacing.h"
#include "test_game.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::solidBitmap;
using test::TempFolder;

struct RunningGame {
    TempFolder dir;
    Session session;

    explicit RunningGame(const GameBuilder& game = test::smallGame()) {
        EXPECT_EQ(game.writeGameFolder(dir.path()), std::nullopt);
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
    options.maxSteps = 50;
    EXPECT_TRUE(runFrameLoop(game.session, options));
    EXPECT_EQ(game.engine().sim.stepCount, 50);
    EXPECT_EQ(game.session.clock->microseconds(), 50 * kHeadlessFrameMicros);
    EXPECT_EQ(game.engine().render.framesPerSecond, 50) << "after one second of virtual time";
}

// Each frame runs the steps its time is worth at the game's step rate, at most 32; the
// step limit is met exactly even inside a frame of 32.
TEST(FrameLoop, StepsFollowTheStepRate) {
    struct Case {
        const char* what;
        double speed;
        bool skipping;
        int64_t steps;
        int frames;
    };
    GameBuilder longCutscene = test::smallGame();
    longCutscene.cutscenes[0].script = {"wait (100)"};
    for (const Case c : {Case{"100 steps a second", 2.0, false, 20, 10}, Case{"25 steps a second", 0.5, false, 10, 20},
                         Case{"skipped cutscene", 1.0, true, 96, 3}, Case{"limit inside a frame", 1.0, true, 40, 2}}) {
        SCOPED_TRACE(c.what);
        RunningGame game(longCutscene);
        Engine& e = game.engine();
        ASSERT_TRUE(e.cutmode.active);
        e.cutmode.skipping = c.skipping;
        e.sim.speedFactor = c.speed;
        e.sim.stepRate = targetStepRate(e);
        FrameLoopOptions options;
        options.maxSteps = c.steps;
        runFrameLoop(game.session, options);
        EXPECT_EQ(e.sim.stepCount, c.steps);
        EXPECT_EQ(game.session.clock->microseconds(), c.frames * kHeadlessFrameMicros);
        EXPECT_EQ(e.cutmode.skipping, c.skipping) << "the cutscene ran to its end";
    }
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

// A screenshot shows the room the start script loads. The doubled 320-wide mode shows
// the scene target drawn a tick earlier, so the frame before the shot must draw too.
TEST(FrameLoop, ScreenshotShowsTheRoomOfTheStartScript) {
    struct Case {
        const char* resolution;
        int scale;
    };
    for (const Case c : {Case{"640", 1}, Case{"320", 2}}) {
        SCOPED_TRACE(c.resolution);
        TempFolder dir, work;
        GameBuilder g = test::smallGame();
        g.header.resolution = c.resolution;
        g.rooms[0].background = "wall";
        g.addMedia(build::Archive::gfx, "wall", "bmp", solidBitmap(40, 30, 0x00FF00));
        g.cutscenes[0].script = {"loadroom (hall)"};
        ASSERT_EQ(g.writeGameFolder(dir.path()), std::nullopt);
        Session session;
        session.headless = true;
        CommandLine line;
        const std::string shot = (work.path() / "shot.png").string();
        line.screenshots = {{60, shot}};
        if (auto failure = startGame(session, line, dir.path())) {
            shutdownGame(session);
            GTEST_SKIP() << "no headless graphics: " << failure->message;
        }
        session.engine->services.runCommandLine = [](Engine& e, const std::string& l) { runCommandLine(e, l); };
        FrameLoopOptions options;
        options.maxSteps = 60;
        options.screenshots = line.screenshots;
        EXPECT_TRUE(runFrameLoop(session, options));
        EXPECT_TRUE(std::filesystem::exists(shot));
        // The back buffer still holds the frame of the screenshot.
        auto pixel = [&](int x, int y) { return session.window->canvas().readPixels(-1, x, y, 1, 1); };
        EXPECT_EQ(pixel(5, 5), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(pixel(39 * c.scale, 29 * c.scale), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(pixel(40 * c.scale + 2, 5), (std::vector<uint8_t>{0, 0, 0, 255}));
        shutdownGame(session);
    }
}

// In a window (of the offscreen driver: no display needed) a frame equal to the one on
// screen is not presented again: once a still room shows, presents stop, while a room
// whose object changes picture every step keeps presenting.
TEST(FrameLoop, AWindowPresentsOnlyFramesThatChange) {
    struct Case {
        const char* name;
        int frames;  // pictures of the room's object, one a step
        bool keepsPresenting;
    };
    for (const Case c : {Case{"still", 1, false}, Case{"animated", 2, true}}) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        GameBuilder g = test::smallGame();
        g.header.fadeKind = 0;
        g.rooms[0].background = "wall";
        g.addMedia(build::Archive::gfx, "wall", "bmp", solidBitmap(640, 480, 0x336699));
        build::ObjectDef lamp;
        lamp.name = "lamp";
        build::State state;
        state.delay = 1;
        for (int f = 1; f <= c.frames; ++f) {
            const std::string image = "lamp" + std::to_string(f);
            g.addMedia(build::Archive::gfx, image, "bmp", solidBitmap(16, 16, f == 1 ? 0xFF0000 : 0x00FF00));
            build::Frame frame;
            frame.image = image;
            state.frames.push_back(frame);
        }
        lamp.states = {state};
        g.objects = {lamp};
        build::PlacedObject placed;
        placed.name = placed.object = "lamp";
        placed.x = placed.y = 100;
        g.rooms[0].objects = {placed};
        g.cutscenes[0].script = {"loadroom (hall)"};
        ASSERT_EQ(g.writeGameFolder(dir.path()), std::nullopt);

        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Session session;
        CommandLine line;
        line.window = true;
        if (auto failure = startGame(session, line, dir.path())) {
            shutdownGame(session);
            GTEST_SKIP() << "no offscreen window: " << failure->message;
        }
        session.engine->services.runCommandLine = [](Engine& e, const std::string& l) { runCommandLine(e, l); };
        FrameLoopOptions options;
        options.maxSteps = 15;  // the room is shown
        runFrameLoop(session, options);
        const int64_t shown = session.engine->render.framesPresented;
        options.maxSteps = 30;
        runFrameLoop(session, options);
        EXPECT_GT(shown, 0);
        EXPECT_EQ(session.engine->render.framesPresented > shown, c.keepsPresenting);
        shutdownGame(session);
        unsetenv("SDL_VIDEODRIVER");
    }
}

// A clock that creeps 100 microseconds a read and raises `stopped` once it has moved
// half a step's time, before the pacing of steps could credit another one.
class CreepingClock : public Clock {
public:
    int64_t microseconds() const override {
        now_ += 100;
        if (now_ >= kStart + kHeadlessFrameMicros / 2) stopped = 1;
        return now_;
    }
    mutable volatile std::sig_atomic_t stopped = 0;

private:
    static constexpr int64_t kStart = 1000000;
    mutable int64_t now_ = kStart;
};

// The start script loads its room in the first step and the room shows from the
// second. In a window the first frame runs both (its own picture, drawn before them,
// is the empty start), so the frame after it shows the room and follows at once.
TEST(FrameLoop, AWindowsFirstFrameRunsTheStepsThatShowTheStartRoom) {
    TempFolder dir;
    GameBuilder g = test::smallGame();
    g.rooms[0].background = "wall";
    g.addMedia(build::Archive::gfx, "wall", "bmp", solidBitmap(640, 480, 0x336699));
    g.cutscenes[0].script = {"loadroom (hall)"};
    ASSERT_EQ(g.writeGameFolder(dir.path()), std::nullopt);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Session session;
    auto clock = std::make_unique<CreepingClock>();
    const CreepingClock& creeping = *clock;
    session.clock = std::move(clock);
    CommandLine line;
    line.window = true;
    if (auto failure = startGame(session, line, dir.path())) {
        shutdownGame(session);
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no offscreen window: " << failure->message;
    }
    FrameLoopOptions options;
    options.maxSteps = 2;
    options.stopSignal = &creeping.stopped;
    EXPECT_TRUE(runFrameLoop(session, options));
    EXPECT_EQ(session.engine->sim.stepCount, 2) << "both steps in the first frame";
    EXPECT_EQ(session.engine->render.framesPresented, 1) << "the empty start, drawn before the steps ran";
    shutdownGame(session);
    unsetenv("SDL_VIDEODRIVER");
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

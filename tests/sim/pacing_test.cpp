/*
 * Tests StepPacer, which turns elapsed microseconds into whole simulation steps at a given rate in
 * steps a second. It carries the leftover fraction from frame to frame, credits at most 32 steps
 * at a time and tells how long remains until the next step. Also tests catchUpGuard, which skips
 * steps crowding into one millisecond at normal speed, and targetStepRate, which derives the rate
 * from the speed factor and a cutscene skip. Times are in microseconds, hence kMs.
 */
#include "sim/pacing.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

constexpr int64_t kMs = 1000;

// Starts a pacer at time 0, advances the clock by each gap in milliseconds and records the steps
// credited at each frame.
std::vector<int> stepsPerFrame(double rate, std::initializer_list<int64_t> frameGapsMs) {
    StepPacer pacer;
    pacer.start(0);
    int64_t now = 0;
    std::vector<int> out;
    for (int64_t gap : frameGapsMs) {
        now += gap * kMs;
        out.push_back(pacer.stepsDue(now, rate));
    }
    return out;
}

TEST(StepPacer, CreditsElapsedTimeTimesRateKeepingTheFraction) {
    // 25 frames a second at 50 steps a second: two steps each frame.
    EXPECT_EQ(stepsPerFrame(50, {40, 40, 40}), (std::vector<int>{2, 2, 2}));
    // 60 frames a second: the fractions add up to 50 steps over 60 frames.
    StepPacer pacer;
    pacer.start(0);
    int total = 0;
    // Frame times are frame × 10⁶/60 µs, truncated to integers; one second at 50 steps a second
    // totals exactly 50 steps.
    for (int frame = 1; frame <= 60; ++frame) total += pacer.stepsDue(frame * 1000000LL / 60, 50);
    EXPECT_EQ(total, 50);
    // 1.5 steps a frame alternate between one and two.
    EXPECT_EQ(stepsPerFrame(75, {20, 20, 20, 20}), (std::vector<int>{1, 2, 1, 2}));
}

TEST(StepPacer, StallCreditsAtMost32AndDropsTheBacklog) {
    // 2000 ms would be 100 steps, but 32 are credited and the rest is dropped, so the next 40 ms
    // frame credits the usual 2. At 10000 steps a second, 20 ms would be 200 steps, capped to 32
    // each frame.
    EXPECT_EQ(stepsPerFrame(50, {2000, 40}), (std::vector<int>{32, 2}));
    EXPECT_EQ(stepsPerFrame(10000, {20, 20}), (std::vector<int>{32, 32}));
}

TEST(StepPacer, HeadlessFrameOf20msIsOneStepAtNormalSpeed) {
    EXPECT_EQ(stepsPerFrame(50, {20, 20, 20}), (std::vector<int>{1, 1, 1}));
}

// A window waiting for the next step wakes when stepsDue credits it, not before.
TEST(StepPacer, TheWaitForTheNextStepEndsWhenItIsCredited) {
    // Every pairing of these rates and frame times, with the wait asked 3 ms after the frame.
    for (double rate : {50.0, 75.0, 33.3})
        for (int64_t frameMs : {0, 7, 16, 20}) {
            SCOPED_TRACE(std::to_string(rate) + " steps a second, frame at " + std::to_string(frameMs) + " ms");
            StepPacer pacer;
            pacer.start(0);
            pacer.stepsDue(frameMs * kMs, rate);
            const int64_t now = (frameMs + 3) * kMs;
            const int64_t wait = pacer.microsUntilNextStep(now, rate);
            // Guarantees that now + wait − 2 still lies after now.
            ASSERT_GT(wait, 2);
            // A copy, so that the early check does not use up the credit the real pacer is tested
            // with.
            StepPacer early = pacer;
            EXPECT_EQ(early.stepsDue(now + wait - 2, rate), 0);
            EXPECT_EQ(pacer.stepsDue(now + wait, rate), 1);
        }
    StepPacer due;
    due.start(0);
    // 25 ms at 50 steps a second is already 1.25 steps, so the wait is 0; at rate 0 no step ever
    // comes, shown as −1.
    EXPECT_EQ(due.microsUntilNextStep(25 * kMs, 50), 0) << "a step is due already";
    EXPECT_EQ(due.microsUntilNextStep(25 * kMs, 0), -1) << "a paused game credits none";
}

TEST(StepPacer, ClockGoingBackwardsCreditsNothing) {
    StepPacer pacer;
    pacer.start(100 * kMs);
    // The earlier reading becomes the new reference: from 50 ms to 70 ms is 20 ms, which is one
    // step at 50 a second.
    EXPECT_EQ(pacer.stepsDue(50 * kMs, 50), 0);
    EXPECT_EQ(pacer.stepsDue(70 * kMs, 50), 1);
}

// Runs `count` steps within one millisecond; returns which were skipped.
std::vector<bool> skippedInOneMillisecond(double rate, int count) {
    SimState sim;
    std::vector<bool> skipped;
    // The first call at millisecond 1 sets the last step time, so each later call at millisecond 2
    // counts as crowding into one millisecond.
    catchUpGuard(sim, 1, rate);  // a previous step one millisecond earlier
    for (int i = 0; i < count; ++i) skipped.push_back(catchUpGuard(sim, 2, rate));
    return skipped;
}

TEST(CatchUpGuard, FourthStepInTheSameMillisecondIsSkippedOnlyAtNormalSpeed) {
    // At 50 steps a second, the first three calls at millisecond 2 run and every later one is
    // skipped. The skip rate and 51 skip none.
    EXPECT_EQ(skippedInOneMillisecond(50, 5), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(skippedInOneMillisecond(kSkipStepRate, 5), (std::vector<bool>(5, false)));
    EXPECT_EQ(skippedInOneMillisecond(51, 5), (std::vector<bool>(5, false)));
}

TEST(CatchUpGuard, LevelFallsWhenTimeMoves) {
    struct Case {
        int before, after;
    };
    // One millisecond of movement lowers the level by 2 down to 0 (3 → 1, 2 → 0, 1 → 0), moves
    // lastStepTime along and skips nothing.
    for (Case c : {Case{3, 1}, Case{2, 0}, Case{1, 0}, Case{0, 0}}) {
        SimState sim;
        sim.catchUpLevel = c.before;
        sim.lastStepTime = 10;
        EXPECT_FALSE(catchUpGuard(sim, 11, 50));
        EXPECT_EQ(sim.catchUpLevel, c.after) << "from " << c.before;
        EXPECT_EQ(sim.lastStepTime, 11);
    }
}

TEST(TargetStepRate, FollowsSpeedFactorAndCutsceneSkip) {
    Engine engine;
    engine.sim.speedFactor = 3.0;
    // 3 × 50 = 150 steps a second.
    EXPECT_DOUBLE_EQ(targetStepRate(engine), 150.0);
    engine.cutmode.skipping = true;  // a skip request without a running cutscene changes nothing
    EXPECT_DOUBLE_EQ(targetStepRate(engine), 150.0);
    // A skip request while a cutscene is active switches to kSkipStepRate.
    engine.cutmode.active = true;
    EXPECT_DOUBLE_EQ(targetStepRate(engine), kSkipStepRate);
}

}  // namespace
}  // namespace tessaly

// Screen effects as game state: their commands and their evolution tick by tick.
#include <gtest/gtest.h>

#include "schedule/schedule_fixture.h"

namespace tessaly::test {
namespace {

// Each test starts from a new Scenario and reaches its effects state through effects().
class EffectsTest : public ::testing::Test {
protected:
    Scenario s;
    EffectsState& effects() { return s.engine.effects; }
};

// Level of an effect after n ticks, as a table of (ticks, level).
struct Sample {
    // Ticks are counted from the start of a run of samples, so each loop steps only the difference
    // from the previous sample.
    int ticks, level;
};

TEST_F(EffectsTest, FogFadesInByTwoATickTo127) {
    s.run("starteffect (fog; ; fade)");
    // With fade, fog aims for 127 and rises toward it.
    EXPECT_EQ(effects().fog.target, 127);
    int done = 0;
    // 2 a tick: 63 ticks give 126, and the 64th is capped at 127.
    for (Sample sample : {Sample{1, 2}, {10, 20}, {63, 126}, {64, 127}, {80, 127}}) {
        s.steps(sample.ticks - done);
        done = sample.ticks;
        EXPECT_EQ(effects().fog.current, sample.level) << "after " << sample.ticks << " ticks";
    }
    s.run("stopeffect (fog)");
    // Stopping fades down 2 a tick from 127: 63 ticks leave 1, and one more tick ends at 0 rather
    // than −1.
    s.steps(63);
    EXPECT_EQ(effects().fog.current, 1);
    s.step();
    EXPECT_EQ(effects().fog.current, 0);
}

TEST_F(EffectsTest, DefaultsOfTheStrengths) {
    s.run("starteffect (fog)");
    // Percent strengths are scaled by 2.54 and rounded: 20 gives 50.8 → 51, and a strength of 0
    // gives 25.
    s.run("starteffect (noise; 0)");
    s.run("starteffect (colornoise; 20)");
    s.run("starteffect (scanlines)");
    s.run("starteffect (monitor)");
    s.step();
    EXPECT_EQ(effects().fog.current, 127);  // rnd(50 x 2.54) at once without "fade"
    EXPECT_EQ(effects().noise.current, 25);
    EXPECT_EQ(effects().colourNoise.current, 51);
    EXPECT_EQ(effects().scanlines.level, 64);
    EXPECT_EQ(effects().monitor.level, 86);
}

// The flash comes in over 10 ticks, holds white until stopeffect, then goes out over 20.
TEST_F(EffectsTest, WhiteFlashHoldsWhiteUntilStopped) {
    s.run("starteffect (whiteflash)");
    // Steps the scenario between cumulative samples and checks the white level after each one.
    const auto expectLevels = [&](std::initializer_list<Sample> samples) {
        int done = 0;
        for (Sample sample : samples) {
            s.steps(sample.ticks - done);
            done = sample.ticks;
            EXPECT_EQ(effects().whiteFlash.level, sample.level) << "after " << sample.ticks << " ticks";
        }
    };
    // In over 10 ticks is 25.5 a tick: 26 after 1 tick, 128 after 5 (127.5) and 255 after 10, then
    // it holds.
    expectLevels({{1, 26}, {5, 128}, {10, 255}, {11, 255}, {200, 255}});
    EXPECT_TRUE(effects().whiteFlash.on);
    s.run("stopeffect (whiteflash)");
    // Out over 20 ticks is 12.75 a tick: 242 after 1 tick, 128 after 10 and 13 after 19.
    expectLevels({{1, 242}, {10, 128}, {19, 13}, {20, 0}, {30, 0}});

    s.run("starteffect (whiteflash; 0; 0)");  // no fade either way: white at once, gone at once
    expectLevels({{1, 255}, {50, 255}});
    s.run("stopeffect (all)");
    // stopeffect (all) ends the flash too, here at once because its fade out is 0.
    expectLevels({{1, 0}});
}

TEST_F(EffectsTest, SlowMotionIsLimitedTo88AndSetsTheStepRate) {
    s.run("starteffect (slowmotion; 20)");
    EXPECT_EQ(effects().slowMotion.target, 88);
    s.step();
    EXPECT_EQ(effects().slowMotion.current, 88);
    // The step rate scales 50 steps a second by current/255, so 88 gives about 17.25.
    EXPECT_DOUBLE_EQ(s.engine.sim.stepRate, 50.0 * 88 / 255);

    s.run("stopeffect (slowmotion)");
    // The normal rate comes back only after a step.
    s.step();
    EXPECT_DOUBLE_EQ(s.engine.sim.stepRate, 50.0);

    s.run("starteffect (slowmotion; 50; fade)");
    s.steps(3);
    EXPECT_EQ(effects().slowMotion.current, 252);
}

TEST_F(EffectsTest, ZoomFadeslowReaches150ByOnePercentATick) {
    // A strength of 151 is limited to a target of 150, and starting a zoom turns the effects path
    // on.
    s.run("starteffect (zoom; 320; 240; 151; fadeslow)");
    EXPECT_EQ(effects().zoom.target, 150);
    EXPECT_TRUE(s.engine.render.effectsRendering);
    s.steps(25);
    // fadeslow adds 1 a tick from 100: 125 after 25 ticks and 150 after 50, where it holds.
    EXPECT_EQ(effects().zoom.current, 125);
    s.steps(25);
    EXPECT_EQ(effects().zoom.current, 150);
    s.steps(5);
    EXPECT_EQ(effects().zoom.current, 150);
    // Back to 100 the same way; the effects path goes off once it is there.
    s.run("stopeffect (zoom)");
    EXPECT_TRUE(s.engine.render.effectsRendering);
    // Back down 1 a tick: 101 after 49 ticks, and the path stays on until the 50th tick reaches
    // 100.
    s.steps(49);
    EXPECT_EQ(effects().zoom.current, 101);
    EXPECT_TRUE(s.engine.render.effectsRendering);
    s.step();
    EXPECT_FALSE(s.engine.render.effectsRendering);
}

TEST_F(EffectsTest, BloomPulsesWithFadeAndHoldsWithout) {
    s.run("starteffect (bloom; 20; fade)");
    int done = 0;
    struct Amount {
        int ticks;
        double amount;
    };
    // With fade, the amount rises 0.01 a tick to 1.0 by tick 100, then swings between 0.5 and 1.0
    // at the same rate.
    for (Amount a : {Amount{50, 0.5}, {100, 1.0}, {150, 0.5}, {200, 1.0}, {225, 0.75}}) {
        s.steps(a.ticks - done);
        done = a.ticks;
        EXPECT_DOUBLE_EQ(effects().bloom.amount, a.amount) << "after " << a.ticks << " ticks";
    }
    // hell sets bloom type 4 and strength 17, and without fade the amount holds at 1.0.
    s.run("starteffect (hell)");
    EXPECT_EQ(effects().bloom.type, 4);
    EXPECT_EQ(effects().bloom.strength, 17);
    s.steps(30);
    EXPECT_DOUBLE_EQ(effects().bloom.amount, 1.0);
}

TEST_F(EffectsTest, DruggedStraightensAfterStopBeforeThePathGoesOff) {
    s.run("starteffect (drugged; 40)");
    s.steps(30);
    auto largest = [&] {
        double m = 0;
        // Starts from 0, so only positive offsets count toward the largest.
        for (const EffectPoint& p : effects().drugged.current) m = std::max({m, p.x, p.y});
        return m;
    };
    ASSERT_GT(largest(), 0);
    s.run("stopeffect (drugged)");
    EXPECT_TRUE(s.engine.render.effectsRendering);
    // After stop, every offset shrinks toward zero. The path stays on until the effect has
    // settled.
    for (double before = largest(); before > 0; before = largest()) {
        EXPECT_FALSE(effects().drugged.settled);
        s.step();
        EXPECT_EQ(largest(), before - 1);  // one pixel a tick toward home
    }
    EXPECT_TRUE(effects().drugged.settled);
    EXPECT_FALSE(s.engine.render.effectsRendering);
}

TEST_F(EffectsTest, PixelateLevelIsLimitedForEveryValue) {
    // The level is limited to the range 1 to 3: 0 and −4 give 1, and 5 or more give 3.
    for (auto [argument, level] : {std::pair{"0", 1}, {"2", 2}, {"3", 3}, {"5", 3}, {"10", 3}, {"25", 3}, {"-4", 1}}) {
        s.run(std::string("starteffect (pixelate; ") + argument + ")");
        EXPECT_EQ(effects().pixelate.level, level) << argument;
    }
    // Pixelate turns smoothing off while it runs.
    EXPECT_FALSE(effects().antialias);
    s.run("stopeffect (pixelate)");
    EXPECT_TRUE(effects().antialias);  // the game asks for smoothing
    // blur starts pixelate at level 1 while keeping smoothing on.
    s.run("starteffect (blur)");
    EXPECT_TRUE(effects().pixelate.on);
    EXPECT_EQ(effects().pixelate.level, 1);
    EXPECT_TRUE(effects().antialias);
}

TEST_F(EffectsTest, LightningSlotsStopOneOrAll) {
    // Slots are numbered from 1 in the command and from 0 in the array.
    for (int slot = 1; slot <= 4; ++slot)
        s.run("starteffect (lightning; " + std::to_string(slot) + "; 10; 10; 300; 200; 255; 255; 200; 8; 20; 3)");
    // Slot 11 lies beyond the slots filled here and changes nothing.
    s.run("starteffect (lightning; 11; 10; 10; 300; 200; 255; 255; 200; 8; 20; 3)");  // ignored
    EXPECT_TRUE(effects().lightning[0].active);
    EXPECT_EQ(effects().lightning[0].currentCount, 8);
    // Stopping slot 3 clears lightning[2] alone.
    s.run("stopeffect (lightning; 3)");
    EXPECT_FALSE(effects().lightning[2].active);
    EXPECT_TRUE(effects().lightning[1].active);
    EXPECT_TRUE(effects().lightning[3].active);
    // A new bolt every `delay` ticks; the old one stays as the after-glow.
    const EffectPoint first = effects().lightning[0].current[0];
    // After three ticks the first bolt's points appear in previous, with its count of 8.
    s.steps(3);
    EXPECT_EQ(effects().lightning[0].previous[0].x, first.x);
    EXPECT_EQ(effects().lightning[0].previousCount, 8);
    // Without a slot number, stopeffect clears every slot.
    s.run("stopeffect (lightning)");
    for (const LightningBolt& bolt : effects().lightning) EXPECT_FALSE(bolt.active);
}

TEST_F(EffectsTest, StopAllSwitchesEverythingOffAndThePathWithIt) {
    for (const char* name : {"fog", "flip", "mirror", "pixelate", "motionblur", "underwater", "classicdark", "super8"})
        s.run(std::string("starteffect (") + name + ")");
    EXPECT_TRUE(s.engine.render.effectsRendering);
    s.run("stopeffect (all)");
    EXPECT_FALSE(s.engine.render.effectsRendering);
    // Stopping all clears each of these, including classicDark, which lives in the render state.
    EXPECT_FALSE(effects().flip || effects().mirror || effects().pixelate.on || effects().underwater.on ||
                 s.engine.render.classicDark || effects().super8.on);
}

// In a 320 × 240 game the doubled mode needs the effects path, so it stays on after the flip
// stops.
TEST_F(EffectsTest, TheDoubledModesKeepThePathOn) {
    s.engine.gameWidth = 320;
    s.engine.gameHeight = 240;
    s.engine.render.effectsRendering = true;
    s.run("starteffect (flip)");
    s.run("stopeffect (flip)");
    EXPECT_TRUE(s.engine.render.effectsRendering);
}

TEST_F(EffectsTest, StartingAnEffectRestartsTheWarmUpOnlyWhenThePathWasOff) {
    s.engine.render.warmupFrames = 5;
    s.engine.render.effectsReady = true;
    // The path was off, so starting fog restarts the warm-up: frames go to 0 and effectsReady to
    // false.
    s.run("starteffect (fog)");
    EXPECT_FALSE(s.engine.render.effectsReady);
    EXPECT_EQ(s.engine.render.warmupFrames, 0);
    s.run("starteffect (mirror)");
    s.engine.render.effectsReady = true;
    // The path is already on from mirror, so effectsReady stays true.
    s.run("starteffect (heat)");
    EXPECT_TRUE(s.engine.render.effectsReady);
    EXPECT_FALSE(effects().mirror);  // heat switches mirror off
}

TEST_F(EffectsTest, HeatPatternRisesLineByLine) {
    s.run("starteffect (heat; fade)");
    // One entry per line of a 480-line screen, all 0 at the start.
    ASSERT_EQ(effects().heat.lines.size(), 480u);
    EXPECT_EQ(std::count(effects().heat.lines.begin(), effects().heat.lines.end(), 0), 480);
    s.steps(100);
    // Runs never jump straight between 0 and 2.
    const auto& lines = effects().heat.lines;
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(std::abs(lines[i] - lines[i - 1]), 2) << i;
    s.run("stopeffect (heat)");
    // After stopping, 480 ticks bring every line back to 0, and the path goes off.
    s.steps(480);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 0), 480);
    EXPECT_FALSE(s.engine.render.effectsRendering);
}

TEST_F(EffectsTest, TransparencyOfTheInterfaceRooms) {
    s.run("settransparency (20)");
    // 20 percent transparency leaves 80 percent of 255, which is 204.
    EXPECT_EQ(s.engine.header.interfaceAlpha, 204);
    s.run("enablefxshape (TRUE)");
    EXPECT_TRUE(s.engine.render.fxShapesEnabled);
    // Only TRUE switches it on here; yes switches it off.
    s.run("enablefxshape (yes)");
    EXPECT_FALSE(s.engine.render.fxShapesEnabled);
}

}  // namespace
}  // namespace tessaly::test

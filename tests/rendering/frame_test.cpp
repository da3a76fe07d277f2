// The tick's composition: backgrounds, the doubled modes, the effects warm-up and the
// frames that draw or show nothing.
#include "render_fixture.h"

namespace tessaly::test {
namespace {

using FrameTest = RenderingTest;

// Each colour channel is scaled by the matching light channel over 255; green keeps its 100
// because its light is 255, and a tolerance of 0 means 100.4 must come out as exactly 100.
TEST_F(FrameTest, BackgroundIsLitByTheRoomLight) {
    addImage("wall", 640, 480, packColour(200, 100, 255, 255));
    room().backgroundImage = "wall";
    room().light = {128, 255, 64};
    draw();
    // 200 x 128 / 255 = 100.4, 255 x 64 / 255 = 64.
    EXPECT_TRUE(nearRgb(pixel(300, 200), {100, 100, 64}, 0));
}

TEST_F(FrameTest, ParallaxScrollsAtHalfSpeedBehindTheBackground) {
    // Parallax: blue with a red column at x 100. Background: transparent with a green
    // column at x 100.
    addImage("sky", 640, 480, [](int x, int) { return x == 100 ? kRed : kBlue; });
    addImage(
        "front", 640, 480, [](int x, int) { return x == 100 ? kGreen : kClear; }, true);
    room().parallaxImage = "sky";
    room().backgroundImage = "front";
    room().scrollX = 41;  // half of it truncates to 20
    // The parallax is offset by half the scroll and the background by the whole of it: the red
    // column at sky x 100 lands at 100 - 20 = 80, the green one at 100 - 41 = 59, and screen x 100
    // shows sky x 120, which is blue through the clear background.
    draw();
    EXPECT_TRUE(nearRgb(pixel(80, 10), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(59, 10), kGreenPixel));
    EXPECT_TRUE(nearRgb(pixel(100, 10), kBluePixel));
}

TEST_F(FrameTest, NothingOfTheRoomIsDrawnWhileTheScreenIsEmpty) {
    addImage("wall", 640, 480, kRed);
    room().backgroundImage = "wall";
    engine.screenState = "leer";
    // With the state "leer" the red wall must not reach the back buffer, so the pixel stays black.
    draw();
    EXPECT_TRUE(nearRgb(pixel(300, 200), kBlackPixel));
}

// During a slide the back buffer is not cleared and the scene is clipped to the part of
// the screen the room already covers, so the rest keeps the previous picture.
TEST_F(FrameTest, SlidingRoomRedrawsOnlyItsClippedPart) {
    addImage("old", 640, 480, kRed);
    addImage("new", 640, 480, kGreen);
    room().backgroundImage = "old";
    tick();
    room().backgroundImage = "new";
    // With slideX 200 only x 200 onwards is redrawn, so x 150 keeps the red of the previous tick
    // and x 250 shows the new green.
    engine.render.slideX = 200;
    tick();
    EXPECT_TRUE(nearRgb(pixel(150, 100), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(250, 100), kGreenPixel));
}

TEST_F(FrameTest, DoubledModeShowsEveryGamePixelTwice) {
    setGameSize(320, 240);
    addImage("tiny", 320, 240, [](int x, int y) { return x == 10 && y == 10 ? kRed : kBlue; });
    room().backgroundImage = "tiny";
    // A 320x240 game is drawn twice the size, so its pixel (10, 10) covers window pixels 20 and 21
    // on both axes; four ticks are enough to get past the three-tick warm-up.
    for (int i = 0; i < 4; ++i) tick();
    ASSERT_TRUE(engine.render.effectsReady);
    draw();
    for (auto [x, y] : {std::pair{20, 20}, {21, 20}, {20, 21}, {21, 21}})
        EXPECT_TRUE(nearRgb(pixel(x, y), kRedPixel)) << x << ", " << y;
    for (auto [x, y] : {std::pair{19, 20}, {22, 20}, {20, 22}, {639, 479}})
        EXPECT_TRUE(nearRgb(pixel(x, y), kBluePixel)) << x << ", " << y;
}

TEST_F(FrameTest, DoubledModeWarmsUpForThreeFramesAndShowsLastTicksPicture) {
    setGameSize(320, 240);
    EXPECT_TRUE(engine.render.effectsRendering);
    addImage("wall", 320, 240, kRed);
    room().backgroundImage = "wall";
    std::vector<bool> ready;
    std::vector<int> parity;
    for (int i = 0; i < 5; ++i) {
        tick();
        ready.push_back(engine.render.effectsReady);
        parity.push_back(engine.render.frameParity);
    }
    EXPECT_EQ(ready, (std::vector<bool>{false, false, false, true, true}));
    // The parity starts at 1 after the first tick and flips on every tick after that.
    EXPECT_EQ(parity, (std::vector<int>{1, 0, 1, 0, 1}));

    // The composed picture is the one drawn on the previous tick.
    room().light = {0, 255, 0};
    // A red wall under a light with no red should be black, but red still shows because the
    // composed picture comes from the previous tick.
    draw();
    EXPECT_TRUE(nearRgb(pixel(100, 100), kRedPixel));
    // Finishing a drawn and presented frame moves the new, black picture into the composition for
    // the next draw.
    finishFrame(engine, &canvas(), {true, true});
    draw();
    EXPECT_TRUE(nearRgb(pixel(100, 100), {0, 0, 0, 255}));
}

TEST_F(FrameTest, WarmUpStartsAgainWhenTheEffectsPathIsSwitchedOn) {
    // At 640x480 the effects path starts off, so nothing warms up until it is switched on.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_FALSE(engine.render.effectsReady);
    engine.render.effectsRendering = true;  // as an effect switches it on
    std::vector<bool> ready;
    for (int i = 0; i < 4; ++i) {
        tick();
        ready.push_back(engine.render.effectsReady);
    }
    EXPECT_EQ(ready, (std::vector<bool>{false, false, false, true}));
    engine.render.effectsRendering = false;
    // Switching the path off clears readiness on the very next tick.
    tick();
    EXPECT_FALSE(engine.render.effectsReady);
}

TEST_F(FrameTest, RealTimeWaitDrawsNothingAndKeepsParity) {
    addImage("wall", 640, 480, kRed);
    room().backgroundImage = "wall";
    tick();
    room().light = {0, 0, 0};
    engine.sim.realTimeWaitActive = true;
    tick();
    // Parity stays at the 1 from the first tick, and the red stays although the light is now
    // black.
    EXPECT_EQ(engine.render.frameParity, 1);
    EXPECT_TRUE(nearRgb(pixel(10, 10), kRedPixel));
}

TEST_F(FrameTest, SkippedCutsceneRendersAndPresentsNothingButTheTickGoesOn) {
    addImage("wall", 640, 480, kRed);
    room().backgroundImage = "wall";
    tick();
    room().light = {0, 0, 0};
    engine.cutmode.active = engine.cutmode.skipping = true;
    FrameResult frame = draw();
    EXPECT_TRUE(frame.drawn);
    EXPECT_FALSE(frame.present);
    EXPECT_TRUE(nearRgb(pixel(10, 10), kRedPixel));
    finishFrame(engine, &canvas(), frame);
    // The skipped frame still finishes: its parity flips from 1 to 0, unlike the real-time wait.
    EXPECT_EQ(engine.render.frameParity, 0);
}

TEST_F(FrameTest, ScreenModesSetTheTargetSizes) {
    struct Case {
        int width, height, targetWidth, targetHeight, drawWidth, drawHeight;
        bool effectsFromStart;
    };
    // In every case here the target is the smallest power of two not below the game size; the draw
    // size equals it, except at 320x240 and 320x200, where it is doubled and the effects path
    // starts on.
    for (const Case& c : {Case{640, 480, 1024, 512, 1024, 512, false}, Case{800, 600, 1024, 1024, 1024, 1024, false},
                          Case{1024, 768, 1024, 1024, 1024, 1024, false}, Case{320, 240, 512, 256, 1024, 512, true},
                          Case{320, 200, 512, 256, 1024, 512, true}}) {
        Engine fresh;
        fresh.gameWidth = c.width;
        fresh.gameHeight = c.height;
        startRendering(fresh, nullptr);
        const RenderState& r = fresh.render;
        EXPECT_EQ((std::array{r.targetWidth, r.targetHeight, r.targetDrawWidth, r.targetDrawHeight}),
                  (std::array{c.targetWidth, c.targetHeight, c.drawWidth, c.drawHeight}))
            << c.width << " x " << c.height;
        EXPECT_EQ(r.effectsRendering, c.effectsFromStart) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace tessaly::test

// Effects and screen changes on the picture: compositions through the effects path,
// overlays and the eight room changes at chosen levels.
#include "rendering/render_fixture.h"
#include "script/interpreter.h"

#include <cmath>

namespace tessaly::test {
namespace {

constexpr Rgba kBluePx{0, 0, 255, 255};

class EffectsPictureTest : public RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        if (IsSkipped()) return;
        engine.displayWidth = kBackWidth;
        engine.displayHeight = kBackHeight;
    }
    void background(const std::function<Colour(int, int)>& colourAt) {
        addImage("wall", 640, 480, colourAt);
        room().backgroundImage = "wall";
    }
    void run(const std::string& line) { executeCommand(engine, line); }
    // Enough ticks for the effects path to warm up and show last tick's picture.
    void settle() {
        for (int i = 0; i < 6; ++i) tick();
        draw();
    }
    static bool near(const Rgba& a, const Rgba& b, int tolerance = 2) {
        return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
    }
};

Colour markedAt(int x, int y) { return x == 10 && y == 20 ? kRed : kBlue; }

TEST_F(EffectsPictureTest, FlipAndMirrorMoveAMarkedPixel) {
    background(markedAt);
    struct Case {
        const char* effect;
        int x, y;
    };
    for (Case c : {Case{"flip", 10, 459}, {"mirror", 629, 20}}) {
        run("stopeffect (all)");
        run(std::string("starteffect (") + c.effect + ")");
        settle();
        EXPECT_EQ(pixel(c.x, c.y), kRedPixel) << c.effect;
        EXPECT_EQ(pixel(10, 20), kBluePixel) << c.effect;
    }
}

TEST_F(EffectsPictureTest, PixelateLevelThreeShowsEightPixelBlocks) {
    background([](int x, int y) { return packColour(x & 255, y & 255, 0, 255); });
    run("starteffect (pixelate; 10)");
    settle();
    const Rgba corner = pixel(16, 16);
    for (auto [x, y] : {std::pair{23, 16}, {16, 23}, {23, 23}, {19, 20}}) EXPECT_EQ(pixel(x, y), corner) << x << "," << y;
    EXPECT_NE(pixel(24, 16), corner);
    EXPECT_NE(pixel(16, 24), corner);
    EXPECT_EQ(pixel(24, 16)[0] - corner[0], 8);
}

TEST_F(EffectsPictureTest, ScanlinesDarkenAllButTheLinesOfTheTexture) {
    background([](int, int) { return 0xFFFFFFFF; });
    run("starteffect (scanlines)");  // level 64, subtracted
    draw();
    for (int y = 0; y < 480; ++y) {
        const double sample = (y + 0.5) * 256 / 480;
        if (sample - std::floor(sample) < 0.01) continue;  // on a texel edge either row may be taken
        const int textureRow = int(sample);
        const int expected = textureRow % 3 == 2 ? 255 : 255 - 64;
        EXPECT_NEAR(pixel(100, y)[0], expected, 1) << "row " << y;
    }
}

TEST_F(EffectsPictureTest, FogAndWhiteFlashCoverTheScene) {
    background([](int, int) { return kBlue; });
    engine.effects.fog = {true, false, 127, 127, 0};
    draw();
    // Half the room light (127) at alpha 127 over blue.
    EXPECT_TRUE(near(pixel(5, 5), {63, 63, 191, 255})) << pixel(5, 5)[0] << " " << pixel(5, 5)[2];
    engine.effects.fog = {};
    engine.effects.whiteFlash.level = 255;
    draw();
    EXPECT_EQ(pixel(300, 300), (Rgba{255, 255, 255, 255}));
}

// ---- Screen changes ----

class ScreenChangeTest : public EffectsPictureTest {
protected:
    void at(int kind, int level, const char* state = "fadeout") {
        engine.fadeKind = kind;
        engine.schedule.fadeLevel = level;
        engine.screenState = state;
        draw();
    }
};

TEST_F(ScreenChangeTest, FadeToBlackMultipliesByTheLevel) {
    background([](int, int) { return kBlue; });
    at(1, 128);
    EXPECT_TRUE(near(pixel(100, 100), {0, 0, 128, 255}));
    at(1, 300);  // drawn clamped to 255
    EXPECT_EQ(pixel(100, 100), kBluePx);
}

TEST_F(ScreenChangeTest, RectangleClosesInFromAllSides) {
    background([](int, int) { return kBlue; });
    at(2, 128);  // bars 120 high and 159 wide
    EXPECT_EQ(pixel(320, 119), kBlackPixel);
    EXPECT_EQ(pixel(320, 120), kBluePx);
    EXPECT_EQ(pixel(320, 360), kBlackPixel);
    EXPECT_EQ(pixel(158, 300), kBlackPixel);
    EXPECT_EQ(pixel(159, 300), kBluePx);
    EXPECT_EQ(pixel(481, 300), kBlackPixel);
}

TEST_F(ScreenChangeTest, CircleHalfWayKeepsTheMiddle) {
    background([](int, int) { return kBlue; });
    createHoleImage(engine);
    at(3, 64);  // radii 120 and 161
    EXPECT_EQ(pixel(320, 240), kBluePx);
    EXPECT_EQ(pixel(320, 150), kBluePx);
    EXPECT_EQ(pixel(320, 100), kBlackPixel);  // above the circle's box
    EXPECT_EQ(pixel(100, 240), kBlackPixel);  // left of it
    EXPECT_EQ(pixel(170, 130), kBlackPixel);  // a corner of the box, outside the circle
}

TEST_F(ScreenChangeTest, ClockHalfWayCoversTheRightHalf) {
    background([](int, int) { return kBlue; });
    at(5, 127);
    EXPECT_EQ(pixel(500, 100), kBlackPixel);
    EXPECT_EQ(pixel(500, 400), kBlackPixel);
    EXPECT_EQ(pixel(100, 100), kBluePx);
    EXPECT_EQ(pixel(100, 400), kBluePx);
}

TEST_F(ScreenChangeTest, ShuttersAtTheirLowestLevelCoverEverything) {
    background([](int, int) { return kBlue; });
    at(4, 200);  // six slats, 50, 46, 36, 26, 16 and 6 high, every 48 lines
    EXPECT_EQ(pixel(100, 93), kBlackPixel);
    EXPECT_EQ(pixel(100, 95), kBluePx);
    EXPECT_EQ(pixel(100, 245), kBlackPixel);
    EXPECT_EQ(pixel(100, 247), kBluePx);
    at(4, 90);
    for (int y = 0; y < 480; y += 7) EXPECT_EQ(pixel(100, y), kBlackPixel) << y;
}

TEST_F(ScreenChangeTest, BlendFadesFromTheSnapshotOfTheOldRoom) {
    background([](int, int) { return kBlue; });
    engine.schedule.captureRequested = true;
    engine.fadeKind = 6;
    engine.schedule.fadeLevel = 270;
    engine.screenState = "fadeout";
    draw();  // the snapshot of the blue room is taken
    EXPECT_TRUE(engine.schedule.snapshotHeld);
    // The new room is green; the snapshot covers it at first and fades by 8 a tick.
    addImage("lawn", 640, 480, kGreen);
    room().backgroundImage = "lawn";
    at(6, -10, "fadein");
    EXPECT_EQ(pixel(50, 50), kBluePx);
    at(6, -10 + 8 * 16, "fadein");  // level 118: snapshot alpha 137
    EXPECT_TRUE(near(pixel(50, 50), {0, 118, 137, 255})) << pixel(50, 50)[1] << " " << pixel(50, 50)[2];
    at(6, 254, "fadein");
    EXPECT_TRUE(near(pixel(50, 50), {0, 254, 1, 255}));
    engine.screenState = "voll";
    draw();
    EXPECT_FALSE(engine.schedule.snapshotHeld);
}

TEST_F(EffectsPictureTest, ParticlesAreDrawnInTheirLayer) {
    addImage("flake", 8, 8, kRed);
    const int definition = addObjectDefinition("flake");
    Particle& p = engine.particles.particles[0];
    p = Particle{};
    p.alive = true;
    p.objectIndex = definition;
    p.state = 1;
    p.x = 100;
    p.y = 100;
    p.frame.fill(1);
    engine.particles.view = 1;
    draw();
    EXPECT_EQ(pixel(100, 100), kRedPixel);
    EXPECT_EQ(pixel(110, 100), kBlackPixel);
    run("starteffect (classicdark)");  // no particles in the dark
    draw();
    EXPECT_NE(pixel(100, 100), kRedPixel);
}

// Each trail is drawn over the older ones with the strength a: over the picture D the
// four trails from the newest weigh a, a(1-a), a(1-a)^2, a(1-a)^3 and D what is left.
TEST_F(EffectsPictureTest, MotionBlurWeighsTheTrailsNewestFirst) {
    background([](int, int) { return 0xFFFFFFFF; });
    run("starteffect (motionblur; 60)");
    MotionBlur& m = engine.effects.motionBlur;
    auto step = [&](int i) {
        room().light = {40 + i * 12, 250 - i * 13, i * 15};
        m.counter = 50;
        m.capture = true;
    };
    for (int i = 0; i < 14; ++i) {
        step(i);
        tick();
    }
    step(14);
    const int ring = m.ring;
    draw();
    const RenderTargetGroups& groups = engine.render.targets;
    const Rgba picture = pixel(100, 100, groups.scene + engine.render.frameParity);
    std::array<Rgba, 4> trails;
    for (int n = 1; n <= 4; ++n) trails[size_t(n - 1)] = pixel(50, 50, groups.trail + (ring + n - 2) % 5);
    const double a = 60 / 255.0;
    for (int c = 0; c < 3; ++c) {
        double expected = std::pow(1 - a, 4) * picture[size_t(c)], weight = a;
        for (const Rgba& trail : trails) {
            expected += weight * trail[size_t(c)];
            weight *= 1 - a;
        }
        // The trails are mixed with their weights in 8 bits first; drawn one by one they
        // round after each: either way within 3 of the exact sum, while weights taken in
        // the wrong order would be 5 off.
        EXPECT_NEAR(pixel(100, 100)[size_t(c)], expected, 3) << "channel " << c;
    }
    EXPECT_NE(trails[0], trails[3]) << "the trails hold different pictures";
}

}  // namespace
}  // namespace tessaly::test

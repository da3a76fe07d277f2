// Movies drawn on the headless canvas: solid, gradient and bitmap fills, a masked
// layer, a faded object, the stage stretched to the rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "flash/flash_fixture.h"
#include "platform/flash/device_font.h"
#include "support/headless_window.h"
#include "support/recording_canvas.h"

namespace tessaly::test {
namespace {

constexpr int kWidth = 64, kHeight = 48;

class FlashDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window()) GTEST_SKIP() << "no headless OpenGL context: " << sharedHeadlessWindow(kWidth, kHeight).reason;
        canvas().setAntialias(false);
    }
    static Window* window() { return sharedHeadlessWindow(kWidth, kHeight).window; }
    Canvas& canvas() { return window()->canvas(); }

    void draw(FlashPlayer& player, RectF rect) {
        canvas().renderDevice(0xFF000000, true, [&] { player.draw(canvas(), rect); });
    }
    Rgba pixel(int x, int y) {
        const std::vector<uint8_t> p = canvas().readPixels(-1, x, y, 1, 1);
        return p.size() == 4 ? Rgba{p[0], p[1], p[2], p[3]} : Rgba{-1, -1, -1, -1};
    }
};

// A gradient met for the first time draws from a texture of its own; from the next frame
// on, from the page it shares with the movie's other gradients.
constexpr const char* kFrames[] = {"first frame", "second frame"};

// A 64 x 48 stage, one pixel a twentieth of... one stage pixel per canvas pixel.
std::vector<uint8_t> sampler() {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0x000000);
    // A black-to-white gradient across a 32 x 16 rectangle.
    w.shape(2, {linearFill(0x000000FF, 0xFFFFFFFF, 640.0 / 32768, 320, 160)}, {rectangle(0, 0, 32, 16)});
    // A 2 x 2 bitmap scaled 8 times over a 16 x 16 rectangle.
    w.losslessBitmap(7, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    w.shape(3, {bitmapFill(7, 160, 160, 0, 0)}, {rectangle(0, 0, 16, 16)});
    // A mask over x 40..56, y 16..32, and a green rectangle under it over x 32..64, y 16..48.
    w.shape(4, {solidFill(0xFFFFFFFF)}, {rectangle(0, 0, 16, 16)});
    w.shape(5, {solidFill(0x00FF00FF)}, {rectangle(0, 0, 32, 32)});
    // A white square drawn at half opacity.
    w.shape(6, {solidFill(0xFFFFFFFF)}, {rectangle(0, 0, 16, 16)});
    redSquare(w, 1);
    w.placeScaled(1, 1, 1.6, 0, 0);  // 16 x 16
    w.place(2, 2, 16, 0);
    w.place(3, 3, 0, 16);
    w.place(10, 4, 40, 16, 11);
    w.place(11, 5, 32, 16);
    w.place(12, 6, 16, 32);
    w.fade(12, 128);
    w.showFrame();
    w.end();
    return w.fws();
}

TEST_F(FlashDrawing, FillsMasksAndFadesShowAtTheirPlaces) {
    PlayerWithLog p;
    p.start(sampler());
    struct Probe {
        const char* what;
        int x, y;
        Rgba colour;
        int tolerance;
    };
    const std::vector<Probe> probes = {
        {"solid red square", 8, 8, {255, 0, 0, 255}, 1},
        {"gradient, left end", 17, 8, {12, 12, 12, 255}, 12},
        {"gradient, middle", 32, 8, {128, 128, 128, 255}, 12},
        {"gradient, right end", 46, 8, {243, 243, 243, 255}, 12},
        {"bitmap, top left", 4, 20, {255, 0, 0, 255}, 1},
        {"bitmap, top right", 12, 20, {0, 255, 0, 255}, 1},
        {"bitmap, bottom left", 4, 28, {0, 0, 255, 255}, 1},
        {"bitmap, bottom right", 12, 28, {255, 255, 255, 255}, 1},
        {"masked layer inside the mask", 48, 24, {0, 255, 0, 255}, 1},
        {"masked layer outside the mask", 36, 40, {0, 0, 0, 255}, 1},
        {"the mask itself is not drawn", 52, 20, {0, 255, 0, 255}, 1},
        {"half-faded white over black", 24, 40, {128, 128, 128, 255}, 3},
    };
    for (const char* frame : kFrames) {
        draw(p.player, {0, 0, kWidth, kHeight});
        for (const Probe& probe : probes)
            EXPECT_TRUE(near(pixel(probe.x, probe.y), probe.colour, 3, probe.tolerance)) << probe.what << ", " << frame;
    }
}

// A circle of radius r pixels around (x, y) from eight quadratic curves, in twips.
ShapeOutline circle(int x, int y, int r) {
    ShapeOutline outline{(x + r) * 20, y * 20, {}};
    const double step = 3.14159265358979 / 4, reach = r * 20 / std::cos(step / 2);
    for (int i = 1; i <= 8; ++i) {
        const double middle = (i - 0.5) * step;
        outline.edges.push_back({int(std::lround(x * 20 + r * 20 * std::cos(i * step))),
                                 int(std::lround(y * 20 + r * 20 * std::sin(i * step))),
                                 std::pair{int(std::lround(x * 20 + reach * std::cos(middle))),
                                           int(std::lround(y * 20 + reach * std::sin(middle)))}});
    }
    return outline;
}

TEST_F(FlashDrawing, MasksClipToTheirFilledShapeNotTheirBox) {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0x000000);
    // A triangle (0,0) (20,0) (0,20) masking green over 0..24 x 0..24.
    w.shape(1, {solidFill(0xFFFFFFFF)}, {ShapeOutline{0, 0, {{400, 0, {}}, {0, 400, {}}, {0, 0, {}}}}});
    w.shape(2, {solidFill(0x00FF00FF)}, {rectangle(0, 0, 24, 24)});
    // A circle of radius 10 around (40, 24) masking green over 28..52 x 12..36.
    w.shape(3, {solidFill(0x00000000)}, {circle(40, 24, 10)});  // a clear fill masks all the same
    // Two overlapping squares (two fills: two meshes that overlap) masking half-white.
    w.shape(4, {solidFill(0xFFFFFFFF), solidFill(0xFFFFFFFF)}, {rectangle(0, 38, 12, 8, 1), rectangle(6, 38, 12, 8, 2)});
    w.shape(5, {solidFill(0xFFFFFF80)}, {rectangle(0, 36, 24, 12)});
    w.place(1, 1, 0, 0, 2);
    w.place(2, 2);
    w.place(3, 3, 0, 0, 4);
    w.place(4, 2, 28, 12);
    w.place(5, 4, 0, 0, 6);
    w.place(6, 5);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    draw(p.player, {0, 0, kWidth, kHeight});
    struct Probe {
        const char* what;
        int x, y;
        int level;  // of every colour channel the layer has
    };
    const Probe probes[] = {
        {"triangle, inside", 4, 4, 255},
        {"triangle, near its slanted edge", 14, 3, 255},
        {"triangle, in its box past the slanted edge", 16, 16, 0},
        {"circle, centre", 40, 24, 255},
        {"circle, inside near the rim", 47, 24, 255},
        {"circle, in its box outside the rim", 32, 16, 0},
        {"circle, another corner of its box", 48, 32, 0},
        {"two squares, one of them", 3, 42, 128},
        {"two squares, where they overlap (drawn once)", 9, 42, 128},
        {"two squares, outside both", 21, 42, 0},
    };
    for (const Probe& probe : probes) {
        const Rgba expected = probe.y >= 36 ? Rgba{uint8_t(probe.level), uint8_t(probe.level), uint8_t(probe.level), 255}
                                            : Rgba{0, uint8_t(probe.level), 0, 255};
        EXPECT_TRUE(near(pixel(probe.x, probe.y), expected, 3, 4)) << probe.what;
    }
}

TEST_F(FlashDrawing, RepeatingBitmapsTileAndFocalGradientsCentreOnTheirFocus) {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0x000000);
    // A 2 x 2 bitmap at 4 pixels a texel: tiles of 8 x 8 over 0..32 x 0..16, and clamped
    // over 0..32 x 24..40.
    w.losslessBitmap(7, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    w.shape(1, {bitmapFill(7, 80, 80, 0, 0, false)}, {rectangle(0, 0, 32, 16)});
    w.shape(2, {bitmapFill(7, 80, 80, 0, 480, true)}, {rectangle(0, 24, 32, 16)});
    // Black to white over a circle of radius 16 around (48, 24), focus three quarters right.
    w.shape(3, {focalFill(0x000000FF, 0xFFFFFFFF, 320.0 / 16384, 960, 480, 0.75)}, {rectangle(32, 8, 32, 32)}, 4);
    w.place(1, 1);
    w.place(2, 2);
    w.place(3, 3);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    struct Probe {
        const char* what;
        int x, y;
        Rgba colour;
        int tolerance;
    };
    const Probe probes[] = {
        {"repeating, first tile", 2, 2, {255, 0, 0, 255}, 1},
        {"repeating, first tile's right half", 6, 2, {0, 255, 0, 255}, 1},
        {"repeating, second tile", 10, 2, {255, 0, 0, 255}, 1},
        {"repeating, fourth tile, lower left", 26, 14, {0, 0, 255, 255}, 1},
        {"repeating, the seam between tiles", 8, 8, {255, 0, 0, 255}, 1},
        {"clipped, past the bitmap: its edge", 26, 38, {255, 255, 255, 255}, 1},
        {"focal, at the focus", 59, 24, {9, 9, 9, 255}, 14},
        {"focal, at the centre", 48, 24, {109, 109, 109, 255}, 14},
        {"focal, past the circle", 33, 9, {255, 255, 255, 255}, 3},
    };
    for (const char* frame : kFrames) {
        draw(p.player, {0, 0, kWidth, kHeight});
        for (const Probe& probe : probes)
            EXPECT_TRUE(near(pixel(probe.x, probe.y), probe.colour, 3, probe.tolerance)) << probe.what << ", " << frame;
    }
}

// An L of a white line 8 pixels wide: (10,10) right to (40,10), then down to (40,30).
TEST_F(FlashDrawing, LinesHaveTheirCapsAndJoins) {
    struct Probe {
        int x, y;
        bool white;
    };
    struct Case {
        const char* name;
        LineEnds ends;
        std::vector<Probe> probes;
    };
    const Probe onTheLine{20, 12, true}, cornerTip{43, 7, false};
    const std::vector<Case> cases = {
        {"round", {0, 0}, {onTheLine, {8, 10, true}, {6, 6, false}, {42, 7, true}, cornerTip}},
        {"no cap, bevel", {1, 1}, {onTheLine, {8, 10, false}, {41, 8, true}, {42, 7, false}, cornerTip}},
        {"square cap, miter", {2, 2}, {onTheLine, {6, 6, true}, {43, 7, true}, {44, 11, false}}},
        {"a miter past its limit is bevelled", {1, 2, 0.5}, {{41, 8, true}, cornerTip}},
    };
    for (const Case& c : cases) {
        SwfWriter w(kWidth, kHeight, 10);
        w.background(0x000000);
        w.shape(1, {}, {ShapeOutline{200, 200, {{800, 200, {}}, {800, 600, {}}}, 0, 0, 1}}, 4, false,
                {{160, 0xFFFFFFFF}}, c.ends);
        w.place(1, 1);
        w.showFrame();
        w.end();
        PlayerWithLog p;
        p.start(w.fws());
        draw(p.player, {0, 0, kWidth, kHeight});
        for (const Probe& probe : c.probes)
            EXPECT_TRUE(near(pixel(probe.x, probe.y), probe.white ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}, 3))
                << c.name << " at " << probe.x << "," << probe.y;
    }
}

TEST_F(FlashDrawing, GradientsKeepTheirEndColoursBeyondTheirSquare) {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0x0000FF);
    // Black to yellow over x 16..48 (a square of 32 pixels), the shape over all 64 x 16.
    w.shape(1, {linearFill(0x000000FF, 0xFFFF00FF, 640.0 / 32768, 640, 160)}, {rectangle(0, 0, 64, 16)});
    // Red to green over a circle of radius 8 around (32, 32), the shape over 0..64 x 20..44.
    w.shape(2, {radialFill(0xFF0000FF, 0x00FF00FF, 160.0 / 16384, 640, 640)}, {rectangle(0, 20, 64, 24)});
    w.place(1, 1);
    w.place(2, 2);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    for (const char* frame : kFrames) {
        draw(p.player, {0, 0, kWidth, kHeight});
        EXPECT_TRUE(near(pixel(4, 8), {0, 0, 0, 255}, 3, 4)) << "left of the square, " << frame;
        EXPECT_TRUE(near(pixel(32, 8), {128, 128, 0, 255}, 3, 12)) << "in the middle, " << frame;
        EXPECT_TRUE(near(pixel(60, 8), {255, 255, 0, 255}, 3, 4)) << "right of the square, " << frame;
        EXPECT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}, 3, 40)) << "by the circle's centre, " << frame;
        EXPECT_TRUE(near(pixel(32, 21), {0, 255, 0, 255}, 3, 4)) << "above the circle, " << frame;
        EXPECT_TRUE(near(pixel(4, 22), {0, 255, 0, 255}, 3, 4)) << "far outside the circle, " << frame;
        EXPECT_TRUE(near(pixel(60, 42), {0, 255, 0, 255}, 3, 4)) << "far outside, the other corner, " << frame;
    }
}

// Shapes with different gradients draw from one texture a frame (a texture switch per
// shape costs software GL more than the shapes' pixels); translucent gradients from
// another, so the opaque ones are not blended.
TEST(FlashGradientPages, GradientsShareATextureByOpacityFromTheSecondFrameOn) {
    SwfWriter w(kWidth, kHeight, 10);
    w.shape(1, {linearFill(0x000000FF, 0xFFFF00FF, 640.0 / 32768, 320, 160)}, {rectangle(0, 0, 32, 16)});
    w.shape(2, {radialFill(0xFF0000FF, 0x00FF00FF, 160.0 / 16384, 160, 480)}, {rectangle(0, 16, 16, 16)});
    w.shape(3, {radialFill(0xFF000080, 0x00FF0080, 160.0 / 16384, 480, 480)}, {rectangle(16, 16, 16, 16)});
    for (uint16_t id : {1, 2, 3}) w.place(id, id);
    w.showFrame();
    w.end();
    RecordingCanvas canvas;
    PlayerWithLog p;
    p.start(w.fws());
    auto texturesDrawn = [&] {
        std::set<TextureId> drawn;
        for (const RecordingCanvas::Quad& q : canvas.quads) drawn.insert(q.texture);
        canvas.clear();
        return drawn;
    };
    p.player.draw(canvas, {0, 0, kWidth, kHeight});
    const std::set<TextureId> own = texturesDrawn();
    EXPECT_EQ(own.size(), 3u) << "first frame: a texture each";
    for (int frame = 2; frame <= 3; ++frame) {
        p.player.draw(canvas, {0, 0, kWidth, kHeight});
        const std::set<TextureId> shared = texturesDrawn();
        EXPECT_EQ(shared.size(), 2u) << "frame " << frame << ": one page for the opaque gradients, one for the other";
        for (TextureId id : own) EXPECT_TRUE(canvas.released.count(id)) << "a texture of its own, no longer drawn";
        EXPECT_EQ(canvas.live.size(), 2u) << "frame " << frame << ": the pages alone, made once";
    }
    p.player.stop();
    EXPECT_TRUE(canvas.live.empty());
}

// A morph gradient makes a texture for each ratio it is shown at; a long tween must not
// keep them all (at most 512 textures are kept).
TEST(FlashGradientPages, MorphGradientTexturesAreBounded) {
    constexpr int kFrames = 700;
    SwfWriter w(kWidth, kHeight, 50);  // a frame a step
    w.radialMorph(1, rectangle(0, 0, 32, 32), 0xFF0000FF, 0x0000FFFF, 0x00FF00FF);
    w.place(1, 1);
    for (int f = 0; f < kFrames; ++f) {
        w.showRatio(1, uint16_t(f * 90));
        w.showFrame();
    }
    w.end();
    RecordingCanvas canvas;
    PlayerWithLog p;
    p.start(w.fws());
    size_t most = 0;
    for (int f = 0; f < kFrames; ++f) {
        canvas.clear();
        p.player.draw(canvas, {0, 0, kWidth, kHeight});
        ASSERT_FALSE(canvas.quads.empty()) << "frame " << f;
        most = std::max(most, canvas.live.size());
        p.steps(1);
    }
    EXPECT_GT(most, 100u) << "a texture a ratio, for a while";
    EXPECT_LE(most, 512u + 1u);
    p.player.stop();
    EXPECT_TRUE(canvas.live.empty());
}

// Drawn no larger than its picture, a gradient is sampled at the nearest texel (as good
// to the eye, and cheaper); larger, it keeps the game's filtering.
TEST(FlashGradientPages, OnlyGradientsShownLargerThanTheirPictureAreFiltered) {
    SwfWriter w(kWidth, kHeight, 10);
    // Radial squares of 32 and 640 pixels; a radial picture is 128 texels across.
    w.shape(1, {radialFill(0xFF0000FF, 0x00FF00FF, 320.0 / 16384, 320, 320)}, {rectangle(0, 0, 32, 32)});
    w.shape(2, {radialFill(0xFF0000FF, 0x00FF00FF, 6400.0 / 16384, 960, 320)}, {rectangle(32, 0, 32, 32)});
    w.place(1, 1);
    w.place(2, 2);
    w.showFrame();
    w.end();
    RecordingCanvas canvas;  // outlives the movie, which releases its textures on it
    PlayerWithLog p;
    p.start(w.fws());
    for (bool gameSmooths : {true, false}) {
        canvas.smooth = gameSmooths;
        for (int frame = 1; frame <= 2; ++frame) {
            canvas.clear();
            p.player.draw(canvas, {0, 0, kWidth, kHeight});
            ASSERT_FALSE(canvas.quads.empty());
            for (const RecordingCanvas::Quad& q : canvas.quads)
                EXPECT_EQ(q.smooth, gameSmooths && q.x + q.width / 2 > 32) << "at x " << q.x << ", frame " << frame;
            EXPECT_EQ(canvas.smooth, gameSmooths) << "the game's filtering again afterwards";
        }
    }
}

TEST_F(FlashDrawing, ASpriteInAButtonIsDrawn) {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0x000000);
    redSquare(w, 1);
    SwfWriter body(kWidth, kHeight, 10);
    body.place(1, 1, 2, 2);
    body.showFrame();
    w.sprite(2, body, 1);
    w.button(3, 2, 2, {}, 1);
    w.place(1, 3, 20, 20);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    draw(p.player, {0, 0, kWidth, kHeight});
    EXPECT_TRUE(near(pixel(27, 27), {255, 0, 0, 255}, 3));
    EXPECT_TRUE(near(pixel(21, 21), {0, 0, 0, 255}, 3));
}

TEST_F(FlashDrawing, TheStageStretchesToTheRectangleAndDrawsNothingOutsideIt) {
    SwfWriter w(100, 50, 10);
    w.background(0x0000FF);
    redSquare(w, 1);  // 10 x 10 at the stage's top left: a tenth of its width, a fifth of its height
    w.place(1, 1);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    canvas().renderDevice(0xFF00FF00, true, [&] { p.player.draw(canvas(), {8, 8, 40, 20}); });
    EXPECT_TRUE(near(pixel(9, 9), {255, 0, 0, 255}, 3));
    EXPECT_TRUE(near(pixel(11, 11), {255, 0, 0, 255}, 3));   // 4 x 4 of red: x 8..12, y 8..12
    EXPECT_TRUE(near(pixel(13, 9), {0, 0, 255, 255}, 3));
    EXPECT_TRUE(near(pixel(9, 13), {0, 0, 255, 255}, 3));
    EXPECT_TRUE(near(pixel(47, 27), {0, 0, 255, 255}, 3));
    EXPECT_TRUE(near(pixel(48, 20), {0, 255, 0, 255}, 3));  // outside: what was there
    EXPECT_TRUE(near(pixel(20, 28), {0, 255, 0, 255}, 3));
}

TEST_F(FlashDrawing, TheGamesTextureFilteringIsKept) {
    SwfWriter w(kWidth, kHeight, 10);
    w.losslessBitmap(7, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    w.shape(1, {bitmapFill(7, 160, 160, 0, 0, true, false)}, {rectangle(0, 0, 16, 16)});  // not smoothed
    w.place(1, 1);
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    for (bool smooth : {true, false}) {
        canvas().setAntialias(smooth);
        draw(p.player, {0, 0, kWidth, kHeight});
        EXPECT_EQ(canvas().antialias(), smooth);
    }
}

TEST_F(FlashDrawing, TessellationsAreReusedAcrossFrames) {
    PlayerWithLog p;
    p.start(sampler());
    draw(p.player, {0, 0, kWidth, kHeight});
    const size_t meshes = p.player.cachedMeshes();
    EXPECT_EQ(meshes, 6u);  // six shapes, the mask's among them
    for (int i = 0; i < 3; ++i) draw(p.player, {0, 0, kWidth, kHeight});
    EXPECT_EQ(p.player.cachedMeshes(), meshes);
    draw(p.player, {0, 0, kWidth * 8, kHeight * 8});  // much larger: finer curves, new meshes
    EXPECT_GT(p.player.cachedMeshes(), meshes);
}

TEST_F(FlashDrawing, TextFieldsUseTheDeviceFontInsideTheirBounds) {
    SwfWriter w(kWidth, kHeight, 10);
    w.background(0xFFFFFF);
    w.editText(1, 40, 20, "<p>HH</p>", 16, 0x000000FF, true);
    w.place(1, 1, 4, 4);
    w.showFrame();
    w.end();
    std::vector<std::string> log;
    FlashPlayerSetup setup = PlayerWithLog::setup(log);
    setup.deviceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FlashPlayer player(std::move(setup));
    std::string error;
    ASSERT_TRUE(player.startBytes(w.fws(), "text.swf", error)) << error;
    draw(player, {0, 0, kWidth, kHeight});
    const std::vector<uint8_t> pixels = canvas().readPixels(-1, 0, 0, kWidth, kHeight);
    int darkInside = 0, darkOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool dark = pixels[(size_t(y) * kWidth + x) * 4] < 100;
            const bool inside = x >= 4 && x < 44 && y >= 4 && y < 24;
            (inside ? darkInside : darkOutside) += dark;
        }
    EXPECT_GT(darkInside, 20) << "two letters H of 16 pixels";
    EXPECT_EQ(darkOutside, 0);
    EXPECT_TRUE(log.empty());
}

// Shapes copied from their pictures show exactly the pixels they show drawn as they are:
// moving by whole pixels and by fractions, scaled, with lines, gradients and translucent
// neighbours, and past the page's room, where it starts over.
TEST_F(FlashDrawing, ShapesCopiedFromPicturesShowWhatTheyShowDrawn) {
    struct Case {
        const char* name;
        std::vector<uint8_t> movie;
        std::vector<RectF> rects;  // the frames' rectangles, one a frame
        size_t picturesAtLeast;    // in the last frame
    };
    const auto moving = [] {
        SwfWriter w(kWidth, kHeight, 10);
        w.background(0x102030);
        w.shape(1, {radialFill(0xFFFF00FF, 0x0000FFFF, 400.0 / 16384, 0, 0)}, {circle(0, 0, 10)});
        ShapeOutline outlined = circle(0, 0, 8);
        outlined.line = 1;
        w.shape(2, {solidFill(0x00FF00FF)}, {outlined}, 4, false, {{60, 0xFFFFFFFF}});
        w.shape(3, {solidFill(0xFF000080)}, {circle(0, 0, 12)});
        w.place(1, 1, 10, 10);
        w.place(2, 2, 40, 30);
        w.place(3, 3, 30, 20);
        w.placeScaled(4, 1, 1.5, 50, 12);
        w.showFrame();
        for (int f = 1; f < 6; ++f) {
            w.moveTo(1, 10 + 3 * f, 10 + f);
            w.moveTo(2, 40 - 2 * f, 30 - f);
            w.moveTo(3, 30 + f, 20);
            w.showFrame();
        }
        w.end();
        return w.fws();
    };
    // Six shapes of about 400 pixels each, and the page holds four such pictures: the two
    // rings over the stage take the places of the first circles, whose pictures must not
    // show through their holes.
    const auto large = [] {
        SwfWriter w(kWidth, kHeight, 10);
        w.background(0x000000);
        for (int i = 0; i < 4; ++i) {
            w.shape(uint16_t(i + 1), {solidFill(0x40FF0000u * uint32_t(i + 1) | 0xFF)}, {circle(0, 0, 195)});
            w.place(i + 1, uint16_t(i + 1), -170 + 12 * i, -180 + 7 * i);
        }
        for (int i = 4; i < 6; ++i) {
            w.shape(uint16_t(i + 1), {solidFill(0x00FF00FFu)}, {circle(0, 0, 195), circle(0, 0, 120)});
            w.place(i + 1, uint16_t(i + 1), 32 + i, 24);
        }
        for (int f = 0; f < 6; ++f) w.showFrame();
        w.end();
        return w.fws();
    };
    const RectF whole{0, 0, kWidth, kHeight}, shifted{0.25f, 0.6f, kWidth, kHeight};
    const std::vector<Case> cases = {
        {"whole pixels", moving(), {whole, whole, whole, whole, whole, whole}, 3},
        {"a fraction of a pixel off, then scaled", moving(),
         {shifted, shifted, shifted, {1.3f, 0.2f, 60, 45}, {1.3f, 0.2f, 60, 45}, shifted}, 1},
        {"more pictures than the page holds", large(), {whole, whole, whole, whole, whole, whole}, 1},
    };
    for (const Case& c : cases) {
        PlayerWithLog pictured, drawn(false);
        pictured.start(c.movie);
        drawn.start(c.movie);
        for (size_t frame = 0; frame < c.rects.size(); ++frame) {
            std::vector<uint8_t> pixels[2];
            for (PlayerWithLog* p : {&pictured, &drawn}) {
                draw(p->player, c.rects[frame]);
                pixels[p == &drawn] = canvas().readPixels(-1, 0, 0, kWidth, kHeight);
                p->steps(5);  // a frame of the movie
            }
            // Gradients may pick the neighbouring texel where a texel boundary crosses a
            // pixel centre: interpolation differs in its last bits where the shape lies.
            int differing = 0;
            for (size_t i = 0; i < pixels[0].size(); ++i) differing += std::abs(pixels[0][i] - pixels[1][i]) > 8;
            EXPECT_EQ(differing, 0) << c.name << ", frame " << frame;
        }
        EXPECT_GE(pictured.player.shapePictures(), c.picturesAtLeast) << c.name;
        EXPECT_EQ(drawn.player.shapePictures(), 0u) << c.name;
    }
}

TEST(FlashText, HtmlFieldsKeepTheirTextAndLineEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"<p align=\"left\"><font size=\"12\">Hello</font></p>", "Hello"},
        {"one<br>two<BR/>three", "one\ntwo\nthree"},
        {"<p>a</p><p>b</p>", "a\nb"},
        {"fish &amp; chips &lt;3 &quot;x&quot; &apos;y&apos; &unknown;", "fish & chips <3 \"x\" 'y' &unknown;"},
        {"cut <b", "cut "},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(swf::plainTextOfHtml(html), text) << html;
}

}  // namespace
}  // namespace tessaly::test

// The OpenGL canvas on the headless offscreen context: blend modes, render targets,
// clipping, colour order, colour keys and the drawing primitives, checked by reading
// pixels back.
#include "canvas_fixture.h"

namespace tessaly::test {
namespace {

struct BlendCase {
    const char* name;
    BlendMode blend;
    Rgba expected;  // destination (200, 100, 50) under source (100, 150, 200) with alpha 128
};

class BlendTest : public CanvasTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, CombinesSourceAndDestinationAsTheTableSays) {
    const BlendCase& c = GetParam();
    // Colours pack red in the lowest byte and alpha in the highest. So destination is (200, 100,
    // 50), opaque, and source is (100, 150, 200) with alpha 0x80 = 128, as BlendCase::expected
    // assumes.
    const Colour destination = 0xFF3264C8, source = 0x80C89664;
    canvas().renderDevice(destination, true, [&] { canvas().fillRect({4, 4, 8, 8}, source, c.blend); });
    EXPECT_TRUE(nearRgb(pixel(6, 6), c.expected));
    // (2, 2) lies outside the rectangle {4, 4, 8, 8}, so it must still hold the cleared
    // destination.
    EXPECT_TRUE(nearRgb(pixel(2, 2), {200, 100, 50, 255})) << "outside the rectangle";

    // The textured path blends the same way: a white texel tinted by the source colour.
    const TextureId white = texture(1, 1, {kWhite});
    canvas().renderDevice(destination, true, [&] {
        canvas().drawImageStretched(white, {4, 4, 8, 8}, source, c.blend);
    });
    EXPECT_TRUE(nearRgb(pixel(6, 6), c.expected));
    canvas().releaseTexture(white);
}

// Worked numbers with a = 128/255 ≈ 0.5. Alpha mixes the two: (100+200)/2 = 150, (150+100)/2 = 125
// and (200+50)/2 = 125. Add is destination plus source·a: 250, 175, 150. Subtract is destination
// minus source·a, so blue clamps at 0. Multiply ignores alpha: 100·200/255 ≈ 78, 150·100/255 ≈ 59,
// 200·50/255 ≈ 39. Minimum takes each channel's smaller value.
INSTANTIATE_TEST_SUITE_P(Modes, BlendTest,
                         ::testing::Values(BlendCase{"opaque", BlendMode::opaque, {100, 150, 200}},
                                           BlendCase{"alpha", BlendMode::alpha, {150, 125, 125}},
                                           BlendCase{"add", BlendMode::add, {250, 175, 150}},
                                           BlendCase{"subtract", BlendMode::subtract, {150, 25, 0}},
                                           BlendCase{"multiply", BlendMode::multiply, {78, 59, 39}},
                                           BlendCase{"minimum", BlendMode::minimum, {100, 100, 50}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clear colour 0x000000FF is red only if red sits in the lowest byte. Green at (0, 0) shows
// the origin is top left, and blue at the far corner shows it is bottom right.
TEST_F(CanvasTest, ColoursHaveRedInTheLowestByteAndOriginTopLeft) {
    canvas().renderDevice(0x000000FF, true, [&] {
        canvas().fillRect({0, 0, 1, 1}, kGreen, BlendMode::opaque);
        canvas().fillRect({kWidth - 1, kHeight - 1, 1, 1}, kBlue, BlendMode::opaque);
    });
    EXPECT_TRUE(nearRgb(pixel(5, 5), {255, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(0, 0), {0, 255, 0}));
    EXPECT_TRUE(nearRgb(pixel(kWidth - 1, kHeight - 1), {0, 0, 255}));
    // The bottom-left pixel keeps the red background, so neither corner fill spilled into another
    // row.
    EXPECT_TRUE(nearRgb(pixel(0, kHeight - 1), {255, 0, 0}));

    // A full read comes back with its top row first.
    std::vector<uint8_t> all = canvas().readPixels(-1, 0, 0, kWidth, kHeight);
    ASSERT_EQ(all.size(), size_t(kWidth * kHeight * 4));
    EXPECT_EQ(all[1], 255);                   // green of (0, 0)
    // size − 4 is where the last pixel starts, and +2 is its blue byte.
    EXPECT_EQ(all[all.size() - 4 + 2], 255);  // blue of the last pixel
}

TEST_F(CanvasTest, TintMultipliesTexels) {
    const TextureId image = texture(1, 1, {0xFF3264C8});
    // The tint multiplies each channel by tint/255. Texel (200, 100, 50) times tint (128, 255, 64)
    // gives 200·128/255 ≈ 100, then 100, then 50·64/255 ≈ 13.
    canvas().renderDevice(kBlack, true, [&] { canvas().drawImage(image, 3, 3, 0xFF40FF80, BlendMode::opaque); });
    EXPECT_TRUE(nearRgb(pixel(3, 3), {100, 100, 13}));
    EXPECT_TRUE(nearRgb(pixel(4, 3), {0, 0, 0})) << "drawImage draws at the texture's own size";
    canvas().releaseTexture(image);
}

TEST_F(CanvasTest, RenderTargetRoundTripKeepsOrientation) {
    // addRenderTargets returns the id of the first requested target, or −1 when it refuses.
    const TargetId target = canvas().addRenderTargets(1, 16, 16, true);
    ASSERT_GE(target, 0);
    canvas().renderOnTarget(target, kBlue, true, [&] { canvas().fillRect({4, 2, 3, 3}, kRed, BlendMode::opaque); });
    // A third argument to pixel reads from that render target instead of the back buffer.
    EXPECT_TRUE(near(pixel(5, 3, target), {255, 0, 0, 255}));

    // Drawing the 16×16 target at (10, 20) maps target (x, y) to screen (x+10, y+20). (14, 22) and
    // (16, 24) are the red square's corners (4, 2) and (6, 4). (14, 32) is target row 12; a
    // flipped texture would show row 15−12 = 3 there, which is red.
    canvas().renderDevice(
        kBlack, true, [&] { canvas().drawImage(canvas().targetTexture(target), 10, 20, kWhite, BlendMode::opaque); });
    EXPECT_TRUE(nearRgb(pixel(14, 22), {255, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(16, 24), {255, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(14, 32), {0, 0, 255})) << "target drawn upside down";
    EXPECT_TRUE(nearRgb(pixel(10, 20), {0, 0, 255}));
    // The column just left of the image keeps the black clear, so the image is not shifted.
    EXPECT_TRUE(nearRgb(pixel(9, 20), {0, 0, 0}));

    // Drawing into the target again without clearing keeps what is there.
    canvas().renderOnTarget(target, kGreen, false, [&] { canvas().fillRect({0, 0, 1, 1}, kGreen, BlendMode::opaque); });
    EXPECT_TRUE(near(pixel(5, 3, target), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(0, 0, target), {0, 255, 0, 255}));
}

TEST_F(CanvasTest, NestedTargetPassReturnsToTheBackBuffer) {
    const TargetId target = canvas().addRenderTargets(1, 8, 8, true);
    ASSERT_GE(target, 0);
    canvas().renderDevice(kBlack, true, [&] {
        // This clip belongs to the back-buffer pass. The nested target pass must neither inherit
        // it nor lose it.
        canvas().setClipRect(RectF{0, 0, 4, 4});
        canvas().renderOnTarget(target, kBlack, true, [&] {
            canvas().fillRect({0, 0, 8, 8}, kGreen, BlendMode::opaque);
        });
        // This fill comes after the nested pass returns, so with the clip restored only pixels
        // 0..3 in each direction turn red.
        canvas().fillRect({0, 0, 8, 8}, kRed, BlendMode::opaque);
    });
    EXPECT_TRUE(near(pixel(7, 7, target), {0, 255, 0, 255})) << "the target pass starts unclipped";
    EXPECT_TRUE(nearRgb(pixel(1, 1), {255, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(6, 6), {0, 0, 0})) << "the back buffer's clip comes back after the nested pass";
}

struct AlphaChannelCase {
    const char* name;
    bool withAlpha;
    int readAlpha;  // alpha read back after clearing to blue with alpha 0
    Rgba drawn;     // the target drawn with alpha over red
};

class TargetAlphaTest : public CanvasTest, public ::testing::WithParamInterface<AlphaChannelCase> {};

TEST_P(TargetAlphaTest, TargetsWithoutAlphaReadOpaque) {
    const AlphaChannelCase& c = GetParam();
    // Two targets are made and only the second one, target + 1, is used. This relies on the ids of
    // one request being consecutive.
    const TargetId target = canvas().addRenderTargets(2, 8, 8, c.withAlpha);
    ASSERT_GE(target, 0);
    // An empty callback only clears; 0x00FF0000 is blue with alpha 0.
    canvas().renderOnTarget(target + 1, 0x00FF0000, true, {});
    EXPECT_TRUE(near(pixel(3, 3, target + 1), {0, 0, 255, c.readAlpha}));
    canvas().renderDevice(
        kRed, true, [&] { canvas().drawImage(canvas().targetTexture(target + 1), 0, 0, kWhite, BlendMode::alpha); });
    EXPECT_TRUE(nearRgb(pixel(3, 3), c.drawn));
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetAlphaTest,
                         ::testing::Values(AlphaChannelCase{"withAlpha", true, 0, {255, 0, 0}},
                                           AlphaChannelCase{"withoutAlpha", false, 255, {0, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, ClipLimitsDrawingOnBackBufferAndTargets) {
    const TargetId target = canvas().addRenderTargets(1, 16, 16, true);
    ASSERT_GE(target, 0);
    // The clip {2, 3, 4, 5} covers x 2..5 and y 3..7 inclusive. setClipRect(nullopt) must lift it
    // again so the green pixel at (15, 15) lands.
    const auto clippedFill = [&] {
        canvas().setClipRect(RectF{2, 3, 4, 5});
        canvas().fillRect({0, 0, 16, 16}, kRed, BlendMode::opaque);
        canvas().setClipRect(std::nullopt);
        canvas().fillRect({15, 15, 1, 1}, kGreen, BlendMode::opaque);
    };
    // −1 runs the same lambda on the back buffer and target runs it on the render target, so one
    // set of checks covers both surfaces.
    for (TargetId surface : {TargetId(-1), target}) {
        SCOPED_TRACE(surface);
        if (surface == -1)
            canvas().renderDevice(kBlack, true, clippedFill);
        else
            canvas().renderOnTarget(surface, kBlack, true, clippedFill);
        // (2, 3) and (5, 7) are the clip's first and last pixels. The four probes below each sit
        // one pixel outside an edge.
        EXPECT_TRUE(nearRgb(pixel(2, 3, surface), {255, 0, 0}));
        EXPECT_TRUE(nearRgb(pixel(5, 7, surface), {255, 0, 0}));
        for (auto [x, y] : {std::pair{1, 3}, {2, 2}, {6, 7}, {5, 8}})
            EXPECT_TRUE(nearRgb(pixel(x, y, surface), {0, 0, 0})) << x << "," << y;
        EXPECT_TRUE(nearRgb(pixel(15, 15, surface), {0, 255, 0})) << "clip removed";
    }
}

TEST_F(CanvasTest, ColourKeyAndOpacityMakePixelsTransparent) {
    const Colour magenta = 0xFFFF00FF;
    // The key 0xFF00FF has no alpha byte. It matches texels 0 and 2, which share that RGB even
    // though texel 2 has alpha 0.
    const TextureId keyed = texture(3, 1, {magenta, kGreen, 0x00FF00FF}, 0xFF00FF);
    const uint8_t opacity[] = {0, 128, 255};
    // The opacity array scales each texel's alpha: 0, 128 and 255 across the three green texels.
    const TextureId masked = texture(3, 1, {kGreen, kGreen, kGreen}, std::nullopt, opacity);
    // The keyed texture is drawn both with alpha blending and with opaque blending, because keyed
    // texels must stay transparent even when blending is off.
    for (BlendMode blend : {BlendMode::alpha, BlendMode::opaque}) {
        SCOPED_TRACE(int(blend));
        canvas().renderDevice(kBlue, true, [&] {
            canvas().drawImage(keyed, 0, 0, kWhite, blend);
            canvas().drawImage(masked, 0, 1, kWhite, BlendMode::alpha);
        });
        EXPECT_TRUE(nearRgb(pixel(0, 0), {0, 0, 255})) << "keyed pixel shows the background";
        EXPECT_TRUE(nearRgb(pixel(1, 0), {0, 255, 0}));
        EXPECT_TRUE(nearRgb(pixel(2, 0), {0, 0, 255})) << "the key ignores alpha";
        EXPECT_TRUE(nearRgb(pixel(0, 1), {0, 0, 255}));
        // Half opacity over blue gives green 255·128/255 = 128 and blue 255·127/255 = 127.
        EXPECT_TRUE(nearRgb(pixel(1, 1), {0, 128, 127}));
        EXPECT_TRUE(nearRgb(pixel(2, 1), {0, 255, 0}));
    }

    // Keyed pixels are transparent black: filtering next to them does not bring in the key colour.
    canvas().setAntialias(true);
    canvas().renderDevice(kBlue, true, [&] {
        canvas().drawImageStretched(keyed, {0, 0, 6, 1}, kWhite, BlendMode::alpha);
    });
    EXPECT_LT(pixel(1, 0)[0], 3);
    EXPECT_GT(pixel(1, 0)[2], 100);
    canvas().releaseTexture(keyed);
    canvas().releaseTexture(masked);
}

TEST_F(CanvasTest, AntialiasSwitchesBetweenNearestAndLinearFiltering) {
    const TextureId image = texture(2, 1, {kBlack, kWhite});
    // Pixel 3 samples at 7/16 of the texture: a quarter and an eighth into the blend.
    for (auto [on, expected] : {std::pair{false, 0}, {true, 96}}) {
        canvas().setAntialias(on);
        canvas().renderDevice(kBlue, true, [&] {
            canvas().drawImageStretched(image, {0, 0, 8, 1}, kWhite, BlendMode::opaque);
        });
        EXPECT_NEAR(pixel(3, 0)[0], expected, 2) << "antialias " << on;
        // Pixel 7 samples at 1.875, past the last texel centre, so both filters give white.
        EXPECT_TRUE(nearRgb(pixel(7, 0), {255, 255, 255}));
    }
    canvas().releaseTexture(image);
}

TEST_F(CanvasTest, MapImageFollowsTextureCoordinatesAndCornerColours) {
    const TextureId image = texture(2, 1, {kRed, kGreen});
    // Corners run top left, top right, bottom right, bottom left. The mirrored coordinates put u =
    // 1 at the left edge.
    const PointF corners[4] = {{0, 0}, {8, 0}, {8, 4}, {0, 4}};
    const PointF mirrored[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    const Colour white[4] = {kWhite, kWhite, kWhite, kWhite};
    // The left corners are white and the right corners grey, 128 per channel; these colours
    // multiply into the texels.
    const Colour halfRight[4] = {kWhite, 0xFF808080, 0xFF808080, kWhite};
    canvas().renderDevice(kBlack, true, [&] {
        canvas().mapImage(image, corners, white, mirrored, BlendMode::opaque);
        // The clip spans rows 10..19, which hold the whole lower quad, so the checked pixels lie
        // inside it.
        canvas().setClipRect(RectF{0, 10, 64, 10});
        const PointF lower[4] = {{0, 10}, {8, 10}, {8, 14}, {0, 14}};
        const PointF straight[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        canvas().mapImage(image, lower, halfRight, straight, BlendMode::opaque);
    });
    EXPECT_TRUE(nearRgb(pixel(0, 0), {0, 255, 0})) << "mirrored: the right texel on the left";
    EXPECT_TRUE(nearRgb(pixel(7, 3), {255, 0, 0}));
    // Corner colours run from white at the left edge to grey at the right and multiply.
    EXPECT_TRUE(nearRgb(pixel(0, 10), {247, 0, 0}));
    // At 7.5/8 = 0.9375 the colour is 255 − 127·0.9375 ≈ 136, times the green texel.
    EXPECT_TRUE(nearRgb(pixel(7, 12), {0, 136, 0}));
    canvas().releaseTexture(image);
}

TEST_F(CanvasTest, LinesAndFramesCoverTheirPixelsOnly) {
    canvas().renderDevice(kBlack, true, [&] {
        // A horizontal line from x 2 to 10 at y 5 must cover row 5 only.
        canvas().line({2, 5}, {10, 5}, kRed, kRed, BlendMode::opaque);
        // A 6×4 frame at (20, 20) covers the border x 20..25, y 20..23. The probes check corners
        // and edges, then the inside and one pixel past the right and bottom.
        canvas().frameRect({20, 20, 6, 4}, kGreen, BlendMode::opaque);
        canvas().fillQuad({{30, 0}, {40, 0}, {40, 10}, {30, 10}}, {kBlue, kBlue, kBlue, kBlue}, BlendMode::opaque);
    });
    EXPECT_TRUE(nearRgb(pixel(5, 5), {255, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(5, 4), {0, 0, 0}));
    EXPECT_TRUE(nearRgb(pixel(5, 6), {0, 0, 0}));
    for (auto [x, y] : {std::pair{20, 20}, {25, 20}, {20, 23}, {25, 23}, {22, 20}, {20, 21}, {25, 22}})
        EXPECT_TRUE(nearRgb(pixel(x, y), {0, 255, 0})) << x << "," << y;
    for (auto [x, y] : {std::pair{21, 21}, {24, 22}, {26, 20}, {20, 24}})
        EXPECT_TRUE(nearRgb(pixel(x, y), {0, 0, 0})) << x << "," << y;
    EXPECT_TRUE(nearRgb(pixel(35, 5), {0, 0, 255}));
}

TEST_F(CanvasTest, AntialiasedLineRunsFromSecondColourAtTheLeftOrTop) {
    struct Case {
        PointF from, to;
        // secondEnd is a pixel near the end that should be blue (the second colour); firstEnd is
        // one near the red end.
        std::pair<int, int> secondEnd, firstEnd;
    };
    const Case cases[] = {
        {{40, 5}, {2, 5}, {3, 5}, {39, 5}},      // drawn right to left: still second colour at the left
        {{10, 40}, {12, 2}, {12, 3}, {10, 39}},  // steep: second colour at the top
    };
    for (const Case& c : cases) {
        canvas().renderDevice(kBlack, true,
                              [&] { canvas().antialiasedLine(c.from, c.to, kRed, kBlue, BlendMode::alpha); });
        const Rgba second = pixel(c.secondEnd.first, c.secondEnd.second);
        const Rgba first = pixel(c.firstEnd.first, c.firstEnd.second);
        // Blue must be high and red low at the left or top end, and the reverse at the other end.
        EXPECT_GT(second[2], 150);
        EXPECT_LT(second[0], 100);
        EXPECT_GT(first[0], 150);
        EXPECT_LT(first[2], 100);
    }
}

TEST_F(CanvasTest, BatchesKeepDrawingOrderAcrossFlushes) {
    const TextureId white = texture(1, 1, {kWhite});
    const TextureId red = texture(1, 1, {kRed});
    const TextureId green = texture(1, 1, {kGreen});
    const Colour tints[3] = {kRed, kGreen, kBlue};
    // The first 2000 quads share one state and overflow a batch; the rest alternate
    // textures and blend modes so that every quad flushes.
    auto expected = [&](int i) {
        // Below 2000 the three tints cycle. Above it, odd indices use the red texture and even
        // ones the green, and multiples of 7 get a blue fill on top. For example, 2002 is green,
        // 2003 is red and 2009 = 7·287 is blue.
        if (i < 2000) return tints[i % 3];
        return i % 7 == 0 ? kBlue : i % 2 ? kRed : kGreen;
    };
    canvas().renderDevice(kBlack, true, [&] {
        for (int i = 0; i < 3000; ++i) {
            // Each quad covers one pixel, laid out row by row, so index i is also its pixel index
            // in readPixels' top-first order.
            const float x = float(i % kWidth), y = float(i / kWidth);
            if (i < 2000) {
                canvas().drawImage(white, x, y, tints[i % 3], BlendMode::opaque);
                continue;
            }
            canvas().drawImage(i % 2 ? red : green, x, y, kWhite, BlendMode::opaque);
            // Switching from a textured opaque draw to an untextured alpha fill changes state
            // twice for such a quad.
            if (i % 7 == 0) canvas().fillRect({x, y, 1, 1}, kBlue, BlendMode::alpha);
        }
    });
    std::vector<uint8_t> all = canvas().readPixels(-1, 0, 0, kWidth, kHeight);
    ASSERT_EQ(all.size(), size_t(kWidth * kHeight * 4));
    int wrong = 0;
    for (int i = 0; i < 3000; ++i) {
        const uint8_t* p = &all[size_t(i) * 4];
        const Colour c = expected(i);
        // The expected Colour is unpacked with red in the lowest byte. Counting mismatches lets
        // one assertion report them all.
        wrong += !nearRgb({p[0], p[1], p[2], p[3]}, {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)});
    }
    EXPECT_EQ(wrong, 0);
    for (TextureId t : {white, red, green}) canvas().releaseTexture(t);
}

// A frame that would show exactly what is on screen is not presented again; anything
// that could make the same commands draw something else is presented.
TEST_F(CanvasTest, PresentSkipsOnlyFramesThatRepeatTheScreen) {
    // present returns whether the frame was actually presented, and frame() passes that value on.
    canvas().present();  // what earlier tests drew goes out of the way
    const TextureId image = texture(2, 2, {kRed, kGreen, kBlue, kWhite});
    auto frame = [&](Colour tint, bool clear = true) {
        canvas().renderDevice(kBlack, clear, [&] { canvas().drawImage(image, 3, 4, tint, BlendMode::alpha); });
        return canvas().present();
    };
    EXPECT_TRUE(frame(kWhite)) << "a texture was created since the last frame";
    // An identical frame with nothing changed in between is skipped, and the back buffer keeps it.
    EXPECT_FALSE(frame(kWhite));
    EXPECT_TRUE(nearRgb(pixel(3, 4), {255, 0, 0})) << "the back buffer still holds the frame on screen";
    EXPECT_TRUE(frame(0xFF808080)) << "another tint";
    EXPECT_FALSE(frame(0xFF808080));
    // Leaving out the clear changes the commands. The next identical call blends over the previous
    // frame, so it must be presented too.
    EXPECT_TRUE(frame(0xFF808080, false));
    EXPECT_TRUE(frame(0xFF808080, false)) << "drawn over the previous frame: blending builds up";

    const TextureId other = texture(1, 1, {kBlue});
    // Creating or releasing any texture, even one that is never drawn, forces the next frame out.
    EXPECT_TRUE(frame(0xFF808080)) << "a texture was created";
    canvas().releaseTexture(other);
    EXPECT_TRUE(frame(0xFF808080)) << "a texture was released";

    const TargetId target = canvas().addRenderTargets(1, 4, 4, true);
    ASSERT_GE(target, 0);
    auto targetFrame = [&] {
        // The add blend accumulates into the uncleared target, so identical commands change what
        // the target holds each time.
        canvas().renderOnTarget(target, kBlack, false, [&] { canvas().fillRect({0, 0, 1, 1}, 0x80FFFFFF, BlendMode::add); });
        canvas().renderDevice(kBlack, true, [&] { canvas().drawImage(canvas().targetTexture(target), 0, 0, kWhite, BlendMode::alpha); });
        return canvas().present();
    };
    // The first call sets a baseline; only the second is checked.
    targetFrame();
    EXPECT_TRUE(targetFrame()) << "the same commands on a render target can draw something new";
    canvas().releaseTexture(image);
}

// What opaque quads cover completely is not drawn at all; whatever shows through a gap,
// a transparent texel, a clip or a blend must still be drawn.
TEST_F(CanvasTest, OnlyWhatOpaqueTilesCoverCompletelyIsLeftOut) {
    // Both tiles are 32×48, so side by side they cover the 64×48 red fill exactly when the right
    // tile sits at x = 32.
    const std::vector<Colour> blue(32 * 48, kBlue);
    std::vector<Colour> keyed = blue;
    keyed[5 * 32 + 7] = 0x00000000;  // one transparent texel at (7, 5) of the left tile
    const TextureId solid = texture(32, 48, blue), holed = texture(32, 48, keyed);
    struct Case {
        const char* name;
        TextureId left;
        float rightX;
        std::optional<RectF> clip;
        Colour tint;
        Rgba at75, at3210, at4045;  // pixels (7, 5), (32, 10) and (40, 45)
    };
    // mixed is blue at alpha 0x80 over red: red 255·127/255 = 127 and blue 128.
    const Rgba blueRgb{0, 0, 255}, redRgb{255, 0, 0}, mixed{127, 0, 128};
    // In "gap" the right tile at x 33 leaves column 32 red. The holed tile shows red at (7, 5).
    // The clip leaves row 45 uncovered. The tint alpha 0x80 mixes every pixel.
    const Case cases[] = {
        {"covered", solid, 32, std::nullopt, kWhite, blueRgb, blueRgb, blueRgb},
        {"gap", solid, 33, std::nullopt, kWhite, blueRgb, redRgb, blueRgb},
        {"transparent texel", holed, 32, std::nullopt, kWhite, redRgb, blueRgb, blueRgb},
        {"clipped", solid, 32, RectF{0, 0, 64, 40}, kWhite, blueRgb, blueRgb, redRgb},
        {"translucent", solid, 32, std::nullopt, 0x80FFFFFF, mixed, mixed, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas().renderDevice(kBlack, true, [&] {
            // In the covered case this fill is completely hidden and may be left out; every other
            // case needs some of it.
            canvas().fillRect({0, 0, 64, 48}, kRed, BlendMode::opaque);
            canvas().setClipRect(c.clip);
            canvas().drawImage(c.left, 0, 0, c.tint, BlendMode::alpha);
            canvas().drawImage(solid, c.rightX, 0, c.tint, BlendMode::alpha);
        });
        EXPECT_TRUE(nearRgb(pixel(7, 5), c.at75));
        EXPECT_TRUE(nearRgb(pixel(32, 10), c.at3210));
        EXPECT_TRUE(nearRgb(pixel(40, 45), c.at4045));
    }
    for (TextureId t : {solid, holed}) canvas().releaseTexture(t);
}

// A picture's tile padded to a larger texture: drawn texel for texel, straight or
// mirrored, in the blend modes and tints that drop the padding, the picture shows and
// the padding leaves what was under it, even where the texture's whole square would
// cover the surface.
TEST_F(CanvasTest, PaddingOfAPictureTileLeavesWhatIsUnderIt) {
    // The texture is 64×64. Rows 0..39 carry the picture and rows 40..63 stay 0x00000000, fully
    // transparent.
    constexpr int kSide = 64, kShown = 40;  // rows kShown.. of the texture are padding
    std::vector<Colour> texels(kSide * kSide, 0x00000000);
    for (int y = 0; y < kShown; ++y)
        for (int x = 0; x < kSide; ++x) texels[size_t(y * kSide + x)] = 0xFF000000 | Colour(x * 4) << 8 | Colour(y * 6);
    const TextureId tile = texture(kSide, kSide, texels);
    // Rgba is {red, green, blue, alpha} here; nearRgb compares only the RGB part.
    const auto texel = [](int x, int y) { return Rgba{y * 6, x * 4, 0, 0}; };
    const Rgba redRgb{255, 0, 0, 0};
    struct Case {
        const char* name;
        RectF rect;
        BlendMode blend;
        Colour tint;
        bool mirrored;
    };
    for (const Case& c : {Case{"opaque", {0, 0, kSide, kSide}, BlendMode::opaque, kWhite, false},
                          Case{"alpha", {0, 0, kSide, kSide}, BlendMode::alpha, kWhite, false},
                          Case{"tinted", {0, 0, kSide, kSide}, BlendMode::opaque, 0xFF808080, false},
                          Case{"mirrored", {kSide, 0, -kSide, kSide}, BlendMode::alpha, kWhite, true}}) {
        SCOPED_TRACE(c.name);
        canvas().renderDevice(kBlack, true, [&] {
            canvas().fillRect({0, 0, kWidth, kHeight}, kRed, BlendMode::opaque);
            canvas().drawImageStretched(tile, c.rect, c.tint, c.blend);
        });
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 7}, {63, 39}}) {
            // When mirrored, screen column x shows texel column 63 − x.
            Rgba expected = texel(c.mirrored ? kSide - 1 - x : x, y);
            // A tint of 0x80 per channel halves each value; for example, 234 becomes 117.
            if (c.tint != kWhite) expected = {expected[0] / 2, expected[1] / 2, 0, 0};
            EXPECT_TRUE(nearRgb(pixel(x, y), expected)) << x << ", " << y;
        }
        // Row 40 is padding, so the red fill must still show there, even with opaque blending.
        EXPECT_TRUE(nearRgb(pixel(10, kShown), redRgb)) << "padding";
        EXPECT_TRUE(nearRgb(pixel(63, kHeight - 1), redRgb)) << "padding";
    }
    canvas().releaseTexture(tile);
}

// An erase over the whole surface leaves out what was drawn on it before; what another
// pass drew, and what is drawn after, still shows.
TEST_F(CanvasTest, ErasingTheWholeSurfaceKeepsOtherPassesAndLaterDrawing) {
    const TargetId target = canvas().addRenderTargets(1, 16, 16, true);
    ASSERT_GE(target, 0);
    struct Case {
        const char* name;
        std::optional<RectF> clip;  // of the erase
        Rgba right;                 // pixel (50, 10), drawn red before the erase
    };
    // Erasing the whole surface turns (50, 10) green. With the erase clipped to the left half,
    // that pixel keeps the red drawn before.
    const Case cases[] = {{"whole surface", std::nullopt, {0, 255, 0}}, {"left half", RectF{0, 0, 32, 48}, {255, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas().renderDevice(kBlack, true, [&] {
            // The nested target pass runs before the erase. Its blue reaches the back buffer only
            // through the drawImage after the erase.
            canvas().renderOnTarget(target, kBlack, true,
                                    [&] { canvas().fillRect({0, 0, 16, 16}, kBlue, BlendMode::opaque); });
            canvas().fillRect({0, 0, 64, 48}, kRed, BlendMode::opaque);
            canvas().setClipRect(c.clip);
            canvas().eraseRect({0, 0, 64, 48}, kGreen);
            canvas().setClipRect(std::nullopt);
            canvas().drawImage(canvas().targetTexture(target), 0, 0, kWhite, BlendMode::alpha);
            // This is drawn after the erase, so it must show. (45, 41) beside it shows the erase
            // result.
            canvas().fillRect({40, 40, 4, 4}, kWhite, BlendMode::opaque);
        });
        EXPECT_TRUE(nearRgb(pixel(2, 2), {0, 0, 255})) << "the target's pass";
        EXPECT_TRUE(nearRgb(pixel(30, 30), {0, 255, 0})) << "erased";
        EXPECT_TRUE(nearRgb(pixel(50, 10), c.right));
        EXPECT_TRUE(nearRgb(pixel(41, 41), {255, 255, 255})) << "drawn after";
        EXPECT_TRUE(nearRgb(pixel(45, 41), c.right)) << "beside what was drawn after";
    }
}

TEST_F(CanvasTest, BadRequestsAreRefusedWithoutDrawing) {
    const uint8_t rgba[4] = {1, 2, 3, 4};
    // createTexture refuses zero or negative sizes, null pixel data and an oversized width,
    // returning 0 each time.
    EXPECT_EQ(canvas().createTexture({0, 1, rgba}), 0u);
    EXPECT_EQ(canvas().createTexture({1, -1, rgba}), 0u);
    EXPECT_EQ(canvas().createTexture({1, 1, nullptr}), 0u);
    EXPECT_EQ(canvas().createTexture({1 << 20, 1, rgba}), 0u);
    // addRenderTargets refuses a zero count, a zero width and an oversized width, returning −1.
    EXPECT_EQ(canvas().addRenderTargets(0, 8, 8, true), -1);
    EXPECT_EQ(canvas().addRenderTargets(1, 0, 8, true), -1);
    EXPECT_EQ(canvas().addRenderTargets(1, 1 << 20, 8, true), -1);
    EXPECT_EQ(canvas().targetTexture(12345), 0u);
    // Reads that run past the right edge, start at a negative x or name an unknown target come
    // back empty.
    EXPECT_TRUE(canvas().readPixels(-1, kWidth - 1, 0, 2, 1).empty());
    EXPECT_TRUE(canvas().readPixels(-1, -1, 0, 1, 1).empty());
    EXPECT_TRUE(canvas().readPixels(999, 0, 0, 1, 1).empty());

    // Clearing to red lets the later checks see that nothing was drawn.
    canvas().renderDevice(kRed, true, {});
    bool called = false;
    canvas().renderOnTarget(999, kGreen, true, [&] { called = true; });
    // With the clear flag false the red stays. Neither the unknown texture 4242 nor the alpha-0
    // fill may change it, even with opaque blending.
    canvas().renderDevice(kBlack, false, [&] {
        canvas().drawImage(4242, 0, 0, kWhite, BlendMode::opaque);
        canvas().fillRect({0, 0, 4, 4}, 0x00FFFFFF, BlendMode::opaque);
    });
    EXPECT_FALSE(called) << "a target that was never created is not drawn into";
    EXPECT_TRUE(nearRgb(pixel(1, 1), {255, 0, 0})) << "unknown textures and fully transparent fills draw nothing";
    canvas().present();
}

}  // namespace
}  // namespace tessaly::test

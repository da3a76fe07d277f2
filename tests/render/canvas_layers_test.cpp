// Layer stacks on the OpenGL canvas: the one-pass stack over a known colour gives what
// drawing its layers one by one gives, in every blend mode, mirrored, partly
// transparent, scaled, with row shifts and as the screen effects compose; and row
// shifts move rows as they say.
#include <algorithm>
#include <cmath>
#include <span>

#include "canvas_fixture.h"

namespace tessaly::test {
namespace {

constexpr Colour kClear = kBlue;
constexpr float kNone = NAN;

class LayersTest : public CanvasTest {
protected:
    void TearDown() override { canvas().setAntialias(false); }

    std::vector<uint8_t> drawn(bool onePass, const RectF& area, Colour under, std::span<const Layer> layers) {
        canvas().renderDevice(kClear, true, [&] {
            if (onePass)
                canvas().drawLayers(area, under, layers);
            else
                canvas().Canvas::drawLayers(area, under, layers);  // layer by layer
        });
        return canvas().readPixels(-1, 0, 0, kWidth, kHeight);
    }
};

// Largest difference of the colour channels of two pictures.
int worstChannel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Opaque colours changing from texel to texel.
std::vector<Colour> gradient(int width, int height) {
    std::vector<Colour> colours;
    for (int i = 0; i < width * height; ++i)
        colours.push_back(0xFF000000 | Colour(i * 37 % 256) | Colour(i * 11 % 256) << 8 | Colour(255 - i % 256) << 16);
    return colours;
}

// 8 x 8 texels of alpha from 0 (dropped) up.
std::vector<Colour> spots() {
    std::vector<Colour> colours;
    for (int i = 0; i < 8 * 8; ++i)
        colours.push_back(Colour(i * 4 % 256) << 24 | Colour(i * 29 % 256) | 0x8000 | Colour(i * 7 % 256) << 16);
    return colours;
}

TEST_F(LayersTest, OnePassStackMatchesLayersDrawnOneByOne) {
    canvas().setAntialias(true);
    const TextureId opaque = texture(16, 12, gradient(16, 12)), seeThrough = texture(8, 8, spots());
    std::vector<float> shifts(kHeight, kNone);
    for (int row = 0; row < kHeight; ++row)
        if (row % 5 != 0) shifts[size_t(row)] = row % 3 == 0 ? 0.7f : 1.4f;
    const RectF area{2, 3, 50, 40};
    const Colour under = 0xFF604020;
    for (BlendMode blend : {BlendMode::opaque, BlendMode::alpha, BlendMode::add, BlendMode::subtract,
                            BlendMode::multiply, BlendMode::minimum}) {
        SCOPED_TRACE(int(blend));
        const Layer layers[] = {
            {opaque, {0, 0, 40, 30}, kWhite, BlendMode::opaque, {}},
            {seeThrough, {50, 4, -24, 30}, 0xC0FFFFFF, blend, {}},               // mirrored, partly transparent
            {opaque, {10.25f, 30, 30, -20}, 0x80FFC0FF, BlendMode::alpha, {}},  // flipped, tinted
            {opaque, {0, 0, 64, 48}, 0xA0FFFFFF, blend, shifts},
        };
        const std::vector<uint8_t> one = drawn(true, area, under, layers), sequence = drawn(false, area, under, layers);
        ASSERT_EQ(one.size(), sequence.size());
        int differentFromUnder = 0;
        for (size_t i = 0; i < one.size(); ++i)
            if (i % 4 != 3) differentFromUnder += one[i] != uint8_t(under >> (8 * (i % 4)));
        // The one pass blends in floating point, the layers round to 8 bits after each.
        EXPECT_LE(worstChannel(one, sequence), 3);
        EXPECT_GT(differentFromUnder, 1000) << "the layers show";
        EXPECT_TRUE(nearRgb(pixel(1, 1), {0, 0, 255}, 0)) << "outside the area";
        EXPECT_TRUE(nearRgb(pixel(52, 20), {0, 0, 255}, 0)) << "outside the area";
    }
    canvas().releaseTexture(opaque);
    canvas().releaseTexture(seeThrough);
}

std::vector<Colour> stripes(int width, int height) {
    std::vector<Colour> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.push_back(0xFF000000 | Colour(x * 53 % 256) | Colour((x + y) * 19 % 256) << 8 |
                              Colour(y * 31 % 256) << 16);
    return colours;
}

// The composition of the screen effects as stacks: the picture at the surface's size
// with heat's fractional row shifts, runs of glow copies adding and subtracting under
// one tint (a changed tint ends a run), and white and coloured tints.
TEST_F(LayersTest, EffectStacksMatchLayersDrawnOneByOne) {
    canvas().setAntialias(true);
    const TextureId picture = texture(kWidth, kHeight, stripes(kWidth, kHeight));
    std::vector<float> heat(kHeight, kNone);
    for (int row = 0; row < kHeight; ++row)
        if (row % 4 != 0) heat[size_t(row)] = row % 3 == 0 ? 0.7f : 1.4f;
    auto copy = [&](int a, Colour tint, BlendMode blend) {
        return Layer{picture, {-2.0f * a, -2.0f * a, kWidth + 4.0f * a, kHeight + 4.0f * a}, tint, blend, {}};
    };
    const RectF area{0, 0, kWidth, kHeight};
    const Layer glow[] = {
        {picture, area, kWhite, BlendMode::opaque, {}},
        {picture, area, kWhite, BlendMode::alpha, heat},
        copy(1, 0x30FFFFFF, BlendMode::add),
        copy(2, 0x30FFFFFF, BlendMode::add),
        copy(3, 0x30FFFFFF, BlendMode::add),
        copy(4, 0x3080FFFF, BlendMode::add),  // another tint
        copy(1, 0x28FFFFFF, BlendMode::subtract),
        copy(2, 0x28FFFFFF, BlendMode::subtract),
        copy(3, 0x50FFFFFF, BlendMode::alpha),
    };
    // The sum of a run rounds once, the layers after each copy.
    EXPECT_LE(worstChannel(drawn(true, area, kBlack, glow), drawn(false, area, kBlack, glow)), 4);
    // As many layers as one pass takes (15), with row shifts.
    std::vector<Layer> most(glow, glow + 2);
    for (int a = 1; most.size() < 15; ++a) most.push_back(copy(a, a % 3 ? 0x18FFFFFF : 0x1880C0FF, BlendMode::add));
    EXPECT_LE(worstChannel(drawn(true, area, kBlack, most), drawn(false, area, kBlack, most)), 6);
    // Heat alone: its rows filtered at their fractional shifts, as a layer drawn alone is.
    const std::span<const Layer> heatOnly(glow, 2);
    EXPECT_LE(worstChannel(drawn(true, area, kBlack, heatOnly), drawn(false, area, kBlack, heatOnly)), 1);
    canvas().releaseTexture(picture);
}

// Copies grown so little that filtering does not show may take the nearest texel: the
// one pass then gives what drawing them unfiltered gives.
TEST_F(LayersTest, LayersAllowedTheNearestTexelAreSampledUnfiltered) {
    const TextureId picture = texture(kWidth, kHeight, stripes(kWidth, kHeight));
    const RectF area{0, 0, kWidth, kHeight};
    Layer layers[] = {{picture, area, kWhite, BlendMode::opaque, {}},
                      // (no pixel centre falls on an edge between texels, where rounding decides)
                      {picture, {-3.3f, -2.6f, kWidth + 6.6f, kHeight + 5.2f}, 0x60FFFFFF, BlendMode::add, {}, true}};
    const std::vector<uint8_t> unfiltered = drawn(false, area, kBlack, layers);
    canvas().setAntialias(true);
    EXPECT_LE(worstChannel(drawn(true, area, kBlack, layers), unfiltered), 1);
    canvas().releaseTexture(picture);
}

// A stack of one layer is drawn as an ordinary quad: the same picture as the reference,
// with the colour under it where the layer is transparent or does not reach.
TEST_F(LayersTest, SingleLayerStacksMatchTheLayerDrawnAlone) {
    canvas().setAntialias(true);
    const TextureId opaque = texture(40, 30, gradient(40, 30)), seeThrough = texture(8, 8, spots());
    const RectF area{2, 3, 36, 26};
    const Layer cases[] = {
        {opaque, {0, 30, 40, -30}, kWhite, BlendMode::opaque, {}},          // flipped, covering the area
        {opaque, {40, 0, -40, 30}, kWhite, BlendMode::alpha, {}},           // mirrored, covering the area
        {seeThrough, {50, 4, -24, 30}, 0xC0FFFFFF, BlendMode::alpha, {}},  // partly transparent, partly outside
        {opaque, {10.25f, 30, 30, -20}, 0x80FFC0FF, BlendMode::add, {}},  // flipped, tinted, scaled
        {opaque, {60, 40, 10, 10}, kWhite, BlendMode::opaque, {}},          // outside the area
    };
    for (const Layer& layer : cases) {
        SCOPED_TRACE(&layer - cases);
        const std::vector<uint8_t> one = drawn(true, area, kRed, {&layer, 1});
        const std::vector<uint8_t> reference = drawn(false, area, kRed, {&layer, 1});
        ASSERT_EQ(one.size(), reference.size());
        int worst = 0;
        for (size_t i = 0; i < one.size(); ++i) worst = std::max(worst, std::abs(int(one[i]) - int(reference[i])));
        EXPECT_LE(worst, 1);
        EXPECT_TRUE(nearRgb(pixel(1, 1), {0, 0, 255}, 0)) << "outside the area";
        EXPECT_TRUE(nearRgb(pixel(39, 20), {0, 0, 255}, 0)) << "outside the area";
    }
    canvas().releaseTexture(opaque);
    canvas().releaseTexture(seeThrough);
}

// A texture black left of column 32 and white from it, shown with per-row shifts.
TEST_F(LayersTest, RowShiftsMoveRowsRightAndRowsWithoutOneShowNothing) {
    canvas().setAntialias(true);
    std::vector<Colour> edge;
    for (int x = 0; x < 64; ++x) edge.push_back(x < 32 ? kBlack : kWhite);
    const TextureId texture = this->texture(64, 1, edge);
    const std::vector<float> shifts = {kNone, 0.7f, 1.4f};  // rows past the end show nothing either
    const Layer layer{texture, {0, 0, 64, 48}, kWhite, BlendMode::opaque, shifts};
    struct Case {
        int x, y, grey;  // -1: the colour under the layer
    };
    const Case cases[] = {{32, 0, -1}, {40, 0, -1}, {0, 1, -1}, {31, 1, 0}, {32, 1, 77}, {33, 1, 255},
                          {1, 2, 0},   {32, 2, 0},  {33, 2, 153}, {34, 2, 255}, {40, 3, -1}};
    for (bool onePass : {true, false}) {
        SCOPED_TRACE(onePass ? "one pass" : "layer by layer");
        const std::vector<uint8_t> pixels = drawn(onePass, {0, 0, 64, 48}, kRed, {&layer, 1});
        for (const Case& c : cases) {
            const uint8_t* p = &pixels[size_t(c.y * kWidth + c.x) * 4];
            const Rgba expected = c.grey < 0 ? Rgba{255, 0, 0, 255} : Rgba{c.grey, c.grey, c.grey, 255};
            EXPECT_TRUE(nearRgb({p[0], p[1], p[2], p[3]}, expected, 2)) << c.x << ", " << c.y;
        }
    }
    canvas().releaseTexture(texture);
}

}  // namespace
}  // namespace tessaly::test

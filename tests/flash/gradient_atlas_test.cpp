// Gradient pages: pictures placed by opacity with a border repeating their edges, and
// gradients turned away once the pages are full.
#include "platform/flash/gradient_atlas.h"

#include <gtest/gtest.h>

namespace tessaly::swf {
namespace {

// A picture whose every texel is different, so a texel out of place shows.
GradientImage numbered(int width, int height, uint8_t alpha) {
    // The last field is true only when alpha is 255, so a picture made with alpha 128 counts as
    // translucent. Texels are appended row by row, x fastest, into the empty rgba.
    GradientImage image{width, height, {}, alpha == 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rgba.insert(image.rgba.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), alpha});
    return image;
}

std::array<uint8_t, 4> texel(const GradientAtlas::Page& page, int x, int y) {
    // Page rows are kPageWidth texels wide at four bytes each, so texel (3, 2) starts at byte (2 *
    // kPageWidth + 3) * 4.
    const uint8_t* p = &page.rgba[(size_t(y) * GradientAtlas::kPageWidth + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::array<uint8_t, 4> texel(const GradientImage& image, int x, int y) {
    // Rows here are the picture's own width, so in a 128-wide picture texel (5, 1) starts at byte
    // (128 + 5) * 4 = 532.
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(GradientAtlas, PicturesGoOnPagesOfTheirOpacityWithTheirEdgesRepeatedRound) {
    GradientAtlas atlas;
    const GradientImage radial = numbered(128, 128, 255), row = numbered(256, 1, 255), clear = numbered(256, 1, 128);
    const GradientAtlas::Spot* a = atlas.add(1, radial);
    const GradientAtlas::Spot* b = atlas.add(2, row);
    const GradientAtlas::Spot* c = atlas.add(3, clear);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->page, b->page);
    EXPECT_NE(a->page, c->page) << "a translucent picture would make every gradient on the page blend";
    // Adding a key a second time returns the Spot already made for it.
    EXPECT_EQ(atlas.add(1, radial), a) << "added once";
    EXPECT_FALSE(a->uploaded);

    const GradientAtlas::Page& page = atlas.pages()[size_t(a->page)];
    // Steps of 41 and 37 sample a scattered grid, such as x 0, 41, 82 and 123, rather than every
    // texel.
    for (int y = 0; y < 128; y += 37)
        for (int x = 0; x < 128; x += 41) EXPECT_EQ(texel(page, a->x + x, a->y + y), texel(radial, x, y));
    // The border: each edge texel once more outside, the corners too.
    EXPECT_EQ(texel(page, a->x - 1, a->y - 1), texel(radial, 0, 0));
    // a->x + 128 is the first column past a 128-wide picture, so it must hold column 127 again.
    EXPECT_EQ(texel(page, a->x + 128, a->y + 5), texel(radial, 127, 5));
    EXPECT_EQ(texel(page, a->x + 9, a->y + 128), texel(radial, 9, 127));
    EXPECT_EQ(texel(page, a->x + 128, a->y + 128), texel(radial, 127, 127));
    for (int dy : {-1, 0, 1}) {
        // A one-texel row has its only row repeated both above (dy -1) and below (dy +1).
        EXPECT_EQ(texel(page, b->x + 200, b->y + dy), texel(row, 200, 0));
        EXPECT_EQ(texel(page, b->x - 1, b->y + dy), texel(row, 0, 0));
    }
    bool allOpaque = true;
    // Alpha is every fourth byte, starting at index 3.
    for (size_t i = 3; i < page.rgba.size(); i += 4) allOpaque = allOpaque && page.rgba[i] == 255;
    EXPECT_TRUE(allOpaque) << "free texels of an opaque page are opaque";

    // Marking goes by page: both spots on that page turn uploaded, and the spot on the translucent
    // page does not.
    atlas.markUploaded(a->page);
    EXPECT_TRUE(atlas.find(1)->uploaded && atlas.find(2)->uploaded);
    EXPECT_FALSE(atlas.find(3)->uploaded) << "its page has not gone up";
}

TEST(GradientAtlas, FullPagesTurnGradientsAway) {
    GradientAtlas atlas;
    const GradientImage radial = numbered(128, 128, 255);
    uint64_t key = 0;
    while (atlas.add(key, radial)) ++key;
    EXPECT_EQ(atlas.pages().size(), size_t(GradientAtlas::kMaxPages));
    EXPECT_GT(key, uint64_t(GradientAtlas::kMaxPages) * 40);
    EXPECT_EQ(atlas.find(key), nullptr);
    for (const GradientAtlas::Page& page : atlas.pages()) EXPECT_LE(page.height(), GradientAtlas::kMaxPageHeight);
    EXPECT_TRUE(atlas.add(key + 1, numbered(256, 1, 255))) << "a row still fits below the squares";
    // After clear, no pages or spots remain, not even for key 0.
    atlas.clear();
    EXPECT_TRUE(atlas.pages().empty());
    EXPECT_EQ(atlas.find(0), nullptr);
}

}  // namespace
}  // namespace tessaly::swf

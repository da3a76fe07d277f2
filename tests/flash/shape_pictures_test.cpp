// The books of shape pictures: when a shape earns a picture, where pictures go, and how
// the page starts over when it is full.
#include "platform/flash/shape_pictures.h"

#include <gtest/gtest.h>

#include <set>

namespace tessaly::swf {
namespace {

using Sight = ShapePictures::Sight;

// Every key shares the same colours value and differs only by its shape number and the fifth
// placement value, set from fractionX.
ShapePictures::Key key(uint64_t shape, double fractionX = 0) {
    ShapePictures::Key k;
    k.shape = shape;
    k.placement = {1, 0, 0, 1, fractionX, 0};
    k.colours = {1, 1, 1, 1, 0, 0, 0, 0};
    return k;
}

// A key seen in one frame is still "first" if met again in that frame. It is "again" only in a
// later frame. An offset of 0.5 makes a separate key with its own history. After make, meet
// reports "pictured" and copies out the stored picture, whose left and height are the values
// passed to make.
TEST(ShapePictures, AShapeEarnsAPictureFromTheSecondFrameItShowsIn) {
    ShapePictures pictures;
    ShapePictures::Picture p;
    EXPECT_EQ(pictures.meet(key(1), 1, p), Sight::first);
    EXPECT_EQ(pictures.meet(key(1), 1, p), Sight::first) << "shown twice in one frame";
    EXPECT_EQ(pictures.meet(key(1, 0.5), 2, p), Sight::first) << "moved by half a pixel: another picture";
    EXPECT_EQ(pictures.meet(key(1), 2, p), Sight::again);
    const std::optional<ShapePictures::Picture> made = pictures.make(key(1), -3, -2, 40, 30, 2);
    ASSERT_TRUE(made);
    EXPECT_EQ(pictures.meet(key(1), 3, p), Sight::pictured);
    EXPECT_EQ(p.left, -3);
    EXPECT_EQ(p.height, 30);
    pictures.refuse(key(1, 0.5));
    EXPECT_EQ(pictures.meet(key(1, 0.5), 3, p), Sight::refused);
    // make is refused for a width one over kMaxPictureSize and for a width of zero.
    EXPECT_FALSE(pictures.make(key(2), 0, 0, ShapePictures::kMaxPictureSize + 1, 10, 3)) << "too large";
    EXPECT_FALSE(pictures.make(key(2), 0, 0, 0, 10, 3)) << "empty";
}

TEST(ShapePictures, AFullPageStartsOverOnceAFrame) {
    constexpr int kSize = ShapePictures::kMaxPictureSize;  // four fill the page
    ShapePictures pictures;
    ShapePictures::Picture p;
    std::set<std::pair<int, int>> places;
    // Four full-size pictures must land at four distinct positions on the page.
    for (uint64_t shape = 1; shape <= 4; ++shape) {
        const auto made = pictures.make(key(shape), 0, 0, kSize, kSize, 1);
        ASSERT_TRUE(made) << shape;
        places.insert({made->x, made->y});
    }
    EXPECT_EQ(places.size(), 4u) << "side by side";
    // The fifth does not fit, so the page is cleared and reused. Only that one picture remains,
    // and shapes whose pictures were dropped start over as "first".
    const auto fifth = pictures.make(key(5), 0, 0, kSize, kSize, 1);
    ASSERT_TRUE(fifth) << "the page started over";
    EXPECT_EQ(pictures.pictures(), 1u);
    EXPECT_EQ(pictures.meet(key(1), 2, p), Sight::first) << "forgotten with its picture";
    // Shapes 5 to 8 fill the page again within frame 1. Shape 9 is refused because the page
    // already started over in that frame, and succeeds in frame 2.
    for (uint64_t shape = 6; shape <= 8; ++shape) EXPECT_TRUE(pictures.make(key(shape), 0, 0, kSize, kSize, 1));
    EXPECT_FALSE(pictures.make(key(9), 0, 0, kSize, kSize, 1)) << "full again in the same frame";
    EXPECT_TRUE(pictures.make(key(9), 0, 0, kSize, kSize, 2)) << "the next frame may start over";
}

TEST(ShapePictures, ShapesMetOnceMakeWayForThoseWithPictures) {
    ShapePictures pictures;
    ShapePictures::Picture p;
    ASSERT_TRUE(pictures.make(key(1), 0, 0, 8, 8, 1));
    // Meets twice kMaxEntries other shapes once each, each in its own frame. The shape holding a
    // picture must survive all of them.
    for (uint64_t shape = 2; shape < 2 + 2 * ShapePictures::kMaxEntries; ++shape) pictures.meet(key(shape), shape, p);
    EXPECT_EQ(pictures.meet(key(1), 1, p), Sight::pictured);
}

}  // namespace
}  // namespace tessaly::swf

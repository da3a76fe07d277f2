// Reading movies: the three containers, the header, and damaged files that end the
// movie at the first bad tag.
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "platform/flash/swf_movie.h"

namespace tessaly::test {
namespace {

using swf::Movie;

// Frame one places the square at (5, 5). Frame two, labelled "middle", moves it to (20, 5), and
// frame three removes it. Version 8 is used unless one is given.
SwfWriter threeFrames(int version = 8) {
    SwfWriter w(320, 240, 12.5, version);
    w.background(0x336699);
    redSquare(w);
    w.place(1, 1, 5, 5);
    w.showFrame();
    w.label("middle");
    w.moveTo(1, 20, 5);
    w.showFrame();
    w.remove(1);
    w.showFrame();
    w.end();
    return w;
}

std::optional<Movie> read(const std::vector<uint8_t>& bytes, std::string& error) {
    return swf::readMovie(bytes, pictureDecoders(), error);
}

struct ContainerCase {
    const char* name;
    // Member pointer to the SwfWriter method that writes the movie in one container. It is called
    // with .* below.
    std::vector<uint8_t> (SwfWriter::*write)() const;
};

class Containers : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(Containers, GiveTheSameHeaderFramesAndDefinitions) {
    const SwfWriter w = threeFrames();
    std::string error;
    // GetParam().write is fws, cws or zws, so each instance reads the same movie from a different
    // container.
    const std::optional<Movie> movie = read((w.*GetParam().write)(), error);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(movie->problem, "");
    // Frame size is in twips, twenty to a pixel: 320 pixels gives an xMax of 6400.
    EXPECT_DOUBLE_EQ(movie->frameSize.xMax, 320 * 20);
    EXPECT_DOUBLE_EQ(movie->frameSize.yMax, 240 * 20);
    EXPECT_DOUBLE_EQ(movie->frameRate, 12.5);
    EXPECT_EQ(movie->frameCount, 3);
    ASSERT_EQ(movie->root.frames.size(), 3u);
    EXPECT_EQ(movie->root.frames[1].label, "middle");
    // The background 0x336699 has a blue byte of 0x99.
    EXPECT_EQ(movie->background.b, 0x99);
    const swf::Shape* shape = movie->find<swf::Shape>(1);
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->paths.size(), 1u);
    EXPECT_EQ(shape->paths[0].edges.size(), 4u);
    EXPECT_EQ(shape->paths[0].fill1, 1);
    EXPECT_DOUBLE_EQ(shape->paths[0].edges[1].to.x, 200);
    EXPECT_DOUBLE_EQ(shape->paths[0].edges[1].to.y, 200);
}

// The lambda names each instance after its case, so they run as uncompressed, zlib and lzma.
INSTANTIATE_TEST_SUITE_P(Flash, Containers,
                         ::testing::Values(ContainerCase{"uncompressed", &SwfWriter::fws},
                                           ContainerCase{"zlib", &SwfWriter::cws},
                                           ContainerCase{"lzma", &SwfWriter::zws}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlashReader, AnLzmaMovieStatingAHugeDictionaryReadsWithOneOfItsOwnSize) {
    std::vector<uint8_t> bytes = threeFrames().zws();
    // All three frames must still read, so the stated dictionary size cannot be relied on.
    for (size_t i = 13; i < 17; ++i) bytes[i] = 0xFF;  // dictionary size of the LZMA properties
    std::string error;
    const std::optional<Movie> movie = read(bytes, error);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(movie->problem, "");
    EXPECT_EQ(movie->root.frames.size(), 3u);
}

TEST(FlashReader, ReadsEveryVersionFromOneToTen) {
    for (int version = 1; version <= 10; ++version) {
        std::string error;
        const std::optional<Movie> movie = read(threeFrames(version).fws(), error);
        ASSERT_TRUE(movie) << version << ": " << error;
        EXPECT_EQ(movie->version, version);
        EXPECT_EQ(movie->root.frames.size(), 3u) << version;
    }
}

TEST(FlashReader, RefusesWhatIsNoMovie) {
    std::vector<uint8_t> huge = threeFrames().cws();
    // Bytes 4 to 7 hold the length little-endian, so all 0xFF reads as 4294967295, the number in
    // the expected message.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // stated length of 4 GB
    std::vector<uint8_t> badZlib = threeFrames().cws();
    // Only the eight header bytes are kept: the signature and length stay valid and the zlib
    // stream does not.
    for (size_t i = 8; i < badZlib.size(); ++i) badZlib[i] = 0x55;
    // Each case pairs its bytes with the exact error text. The last case has the FWS signature,
    // version 8 and a length of 9, but only one byte after the length.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a Flash movie"},
        {{'F', 'W', 'S'}, "not a Flash movie"},
        {huge, "stated length 4294967295 is out of range"},
        {badZlib, "its compressed data cannot be read"},
        {{'F', 'W', 'S', 8, 9, 0, 0, 0, 0x50}, "its header is cut short"},
    };
    for (const auto& [bytes, reason] : cases) {
        std::string error;
        // A refused file gives an empty optional and sets error.
        EXPECT_FALSE(read(bytes, error));
        EXPECT_EQ(error, reason);
    }
}

TEST(FlashReader, ATagPastTheEndEndsTheMovieWithTheFramesBeforeIt) {
    std::vector<uint8_t> cut = threeFrames().fws();
    cut.resize(cut.size() - 12);  // into the last frame's tags
    std::vector<uint8_t> lying = threeFrames().fws();
    // The last tag (End) claims a long body: code 0, length 0x3F, then 1,000,000.
    for (int b : {0x3F, 0x00, 0x40, 0x42, 0x0F, 0x00}) lying.push_back(static_cast<uint8_t>(b));
    // After the six bytes were appended, the original two-byte End tag sits eight to six bytes
    // from the end.
    lying.erase(lying.end() - 8, lying.end() - 6);  // drop the real End
    for (const auto& bytes : {cut, lying}) {
        std::string error;
        const std::optional<Movie> movie = read(bytes, error);
        ASSERT_TRUE(movie) << error;
        EXPECT_NE(movie->problem.find("runs past the end of the file"), std::string::npos) << movie->problem;
        // Between two and three frames are accepted, since the cut may fall before or after the
        // last frame's ShowFrame.
        EXPECT_GE(movie->root.frames.size(), 2u);
        EXPECT_LE(movie->root.frames.size(), 3u);
    }
}

TEST(FlashReader, AMalformedTagBodyEndsTheMovieAndThePlayerLogsItOnce) {
    SwfWriter w(100, 100, 10);
    redSquare(w);
    w.place(1, 1);
    w.showFrame();
    w.tag(32, {7, 0, 0xF8});  // a shape whose bounds need more bits than the tag holds
    w.showFrame();
    w.end();
    PlayerWithLog p;
    p.start(w.fws());
    // Fifty steps would repeat any per-step logging, yet the log must hold exactly one line. Only
    // the first frame exists, because the movie ends before the second ShowFrame.
    p.steps(50);
    EXPECT_EQ(p.player.frameCount(), 1);
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_NE(p.log[0].find("Flash movie test.swf ends early: tag 32 at byte"), std::string::npos) << p.log[0];
    EXPECT_NE(p.log[0].find("does not fit its length"), std::string::npos) << p.log[0];
}

}  // namespace
}  // namespace tessaly::test

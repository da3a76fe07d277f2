/*
 * Decodes small fixture pictures in BMP, TGA, GIF, PNG and JPEG and compares them pixel by pixel
 * with reference rows that are opaque everywhere; PNG alpha is tested separately. Other tests
 * cover the GIF colour key, interlaced row order, JPEG colours within a tolerance, opacity taken
 * from a second picture's blue channel, and the one-black-pixel picture loadTgaFile gives for a
 * file it cannot read. The hostile-input tests rewrite header fields with little- and big-endian
 * helpers, expect each decoder to refuse, and read largestAllocation from the allocation probe to
 * show nothing large was allocated first. A last test cuts fixtures to every shorter length and
 * expects failure.
 */
#include "data/image_decode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "allocation_probe.h"

namespace tessaly {
namespace {

// The pictures of tests/fixtures/images/make_fixtures.py.
using Rgb = std::array<int, 3>;
using Rows = std::vector<std::vector<Rgb>>;

// Reference picture of 5 columns by 3 rows of RGB; most fixtures decode to it exactly.
const Rows kRef = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}},
    {{10, 20, 30}, {200, 100, 50}, {64, 64, 64}, {1, 2, 3}, {250, 240, 230}},
    {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {12, 34, 56}},
};

// Widens a 5-bit channel to 8 bits by copying its top two bits into the low bits: 31 gives 248 | 7
// = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
int expand5(int v) { return (v << 3) | (v >> 2); }

// Expected picture of the 16-bit BMP and the 15- and 16-bit TGA fixtures: these 5-bit values,
// widened with expand5.
Rows ref5() {
    const Rows fiveBits = {
        {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {31, 31, 31}, {0, 0, 0}},
        {{1, 2, 3}, {25, 12, 6}, {8, 8, 8}, {16, 4, 30}, {30, 29, 28}},
        {{31, 31, 0}, {0, 31, 31}, {31, 0, 31}, {16, 16, 16}, {2, 4, 7}},
    };
    Rows out = fiveBits;
    for (auto& row : out)
        for (auto& px : row)
            for (int& c : px) c = expand5(c);
    return out;
}

// Two colours alternating by the parity of x + y: the expected picture of the 1-bit BMP.
Rows checker() {
    const Rgb colours[2] = {{10, 20, 30}, {200, 100, 50}};
    Rows out(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) out[y].push_back(colours[(x + y) % 2]);
    return out;
}

// kRef with each row's second pixel replaced by its first: the expected picture of the run-length
// colour-mapped TGA.
Rows secondColumnCopiesFirst() {
    Rows out = kRef;
    for (auto& row : out) row[1] = row[0];
    return out;
}

// Grey x * 50 + y * 7 in every channel, for example 214 at x 4, y 2.
Rows greyRamp() {
    Rows out(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) out[y].push_back({x * 50 + y * 7, x * 50 + y * 7, x * 50 + y * 7});
    return out;
}

// Expected picture of tga_rle24.tga. The grey-7 pixels run from the end of row 1 into the start of
// row 2.
const Rows kRle = {
    {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {50, 60, 70}, {80, 90, 100}},
    {{1, 1, 1}, {2, 2, 2}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}},
    {{7, 7, 7}, {7, 7, 7}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}},
};

// Reads the whole file. A missing file fails the EXPECT but still returns an empty vector, so the
// case fails again at its decode.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(TESSALY_FIXTURES) + "/images/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pictures are unpadded RGBA rows, so pixel (x, y) starts at byte (y * width + x) * 4. The size_t
// cast keeps the product out of int range.
Rgb pixelAt(const Picture& p, int x, int y) {
    const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}
int alphaAt(const Picture& p, int x, int y) { return p.rgba[(size_t(y) * p.width + x) * 4 + 3]; }

// The size checks are fatal and come first, so the pixel loop never indexes past rgba. Every pixel
// must match and be fully opaque.
void expectPicture(const Picture& picture, const Rows& expected) {
    ASSERT_EQ(picture.height, int(expected.size()));
    ASSERT_EQ(picture.width, int(expected[0].size()));
    ASSERT_EQ(picture.rgba.size(), size_t(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            EXPECT_EQ(pixelAt(picture, x, y), expected[y][x]) << "at " << x << "," << y;
            EXPECT_EQ(alphaAt(picture, x, y), 255) << "at " << x << "," << y;
        }
}

// Fits decodeGif to the Decoder signature by keeping the picture and dropping the colour key.
std::optional<Picture> gifPicture(Bytes data) {
    auto gif = decodeGif(data);
    if (!gif) return std::nullopt;
    return gif->picture;
}

using Decoder = std::function<std::optional<Picture>(Bytes)>;

struct FixtureCase {
    const char* file;
    Decoder decode;
    Rows expected;
};

TEST(ImageDecode, FixturesDecodePixelForPixel) {
    const Rows r5 = ref5();
    const FixtureCase cases[] = {
        {"bmp1.bmp", decodeBmp, checker()},
        {"bmp4.bmp", decodeBmp, kRef},
        {"bmp8_topdown.bmp", decodeBmp, kRef},
        {"bmp8_core.bmp", decodeBmp, kRef},
        {"bmp16.bmp", decodeBmp, r5},
        {"bmp24.bmp", decodeBmp, kRef},
        {"bmp24_topdown.bmp", decodeBmp, kRef},
        {"bmp32.bmp", decodeBmp, kRef},
        {"bmp32_bitfields.bmp", decodeBmp, kRef},
        {"tga24.tga", decodeTga, kRef},
        {"tga32_topdown.tga", decodeTga, kRef},  // its alpha channel is not used
        {"tga16.tga", decodeTga, r5},
        {"tga15_topdown.tga", decodeTga, r5},
        {"tga_cmap.tga", decodeTga, kRef},
        {"tga_grey.tga", decodeTga, greyRamp()},
        {"tga_rle24.tga", decodeTga, kRle},
        {"tga_rle_cmap.tga", decodeTga, secondColumnCopiesFirst()},
        {"gif_opaque.gif", gifPicture, kRef},
        {"png_rgb.png", decodePng, kRef},
    };
    for (const FixtureCase& c : cases) {
        // Names the file in every failure of this pass, including those raised inside
        // expectPicture.
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = fixture(c.file);
        auto picture = c.decode(bytes);
        ASSERT_TRUE(picture.has_value());
        expectPicture(*picture, c.expected);
    }
}

TEST(ImageDecode, GifColourKeyComesOnlyFromTheExtensionAfterTheColourTable) {
    struct Case {
        const char* file;
        std::optional<uint32_t> key;
    };
    const Case cases[] = {
        {"gif_transparent.gif", 0x404040u},  // index 7 is grey 64, 64, 64
        {"gif_opaque.gif", std::nullopt},
        {"gif_late_gce.gif", std::nullopt},  // an application extension comes first
    };
    // All three decode to kRef, so the key shows only in colourKey and never changes the pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto gif = decodeGif(fixture(c.file));
        ASSERT_TRUE(gif.has_value());
        EXPECT_EQ(gif->colourKey, c.key);
        expectPicture(gif->picture, kRef);
    }
}

TEST(ImageDecode, InterlacedGifRowsLandInPictureOrder) {
    auto gif = decodeGif(fixture("gif_interlaced.gif"));
    ASSERT_TRUE(gif.has_value());
    Rows expected;
    // The 4 by 8 fixture has one colour per row, taken from kRef in reading order. Rows 0 to 4 are
    // kRef's row 0 and rows 5 to 7 the first three colours of row 1, so row 6 is (200, 100, 50).
    for (int y = 0; y < 8; ++y) expected.push_back(std::vector<Rgb>(4, kRef[y / 5][y % 5]));
    expectPicture(gif->picture, expected);
}

TEST(ImageDecode, PngKeepsItsAlpha) {
    auto picture = decodePng(fixture("png_rgba.png"));
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixelAt(*picture, x, y), kRef[y][x]);
            // Alpha rises by 60 a column, from 0 to 240, while the colour still matches kRef.
            EXPECT_EQ(alphaAt(*picture, x, y), x * 60);
        }
}

// JPEG is lossy, so each channel may be off by up to 3.
void expectNear(Rgb actual, Rgb expected) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 3) << "channel " << c;
}

// Both fixtures are 24 by 8 in three flat 8 by 8 blocks. The four corners of each block are
// checked, and the colour picture must be opaque there.
TEST(ImageDecode, JpegFlatBlocksInColourAndGrey) {
    const Rgb colours[] = {{200, 40, 40}, {30, 90, 220}, {128, 200, 64}};
    const int greys[] = {0, 200, 255};
    auto colour = decodeJpeg(fixture("jpeg_colour.jpg"));
    auto grey = decodeJpeg(fixture("jpeg_grey.jpg"));
    ASSERT_TRUE(colour && grey);
    ASSERT_EQ(colour->width, 24);
    ASSERT_EQ(colour->height, 8);
    for (int block = 0; block < 3; ++block)
        for (int y : {0, 7})
            for (int x : {block * 8, block * 8 + 7}) {
                SCOPED_TRACE("block " + std::to_string(block));
                expectNear(pixelAt(*colour, x, y), colours[block]);
                EXPECT_EQ(alphaAt(*colour, x, y), 255);
                expectNear(pixelAt(*grey, x, y), {greys[block], greys[block], greys[block]});
            }
}

TEST(ImageDecode, OpacityComesFromTheBlueChannelAndIsOpaqueWhereTheMapEndsShort) {
    Picture colour{3, 1, std::vector<uint8_t>(12, 0)};
    Picture opacity{2, 1, {9, 9, 40, 255, 9, 9, 200, 255}};
    // One value per colour pixel: blue bytes 40 and 200 from the two-pixel map, then 255 for the
    // third pixel the map lacks. An empty map gives 255 for all three.
    EXPECT_EQ(opacityFromBlue(colour, opacity), (std::vector<uint8_t>{40, 200, 255}));
    EXPECT_EQ(opacityFromBlue(colour, Picture{}), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(ImageDecode, UnopenableTgaGivesOneBlackPixel) {
    // loadTgaFile answers a missing file with a 1 by 1 black picture rather than nothing.
    auto picture = loadTgaFile("/nonexistent/tessaly/image.tga");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 1);
    EXPECT_EQ(picture->height, 1);
    EXPECT_EQ(pixelAt(*picture, 0, 0), (Rgb{0, 0, 0}));
}

// A FIFO in a picture's place is refused without waiting for a writer.
TEST(ImageDecode, AFifoIsNoPicture) {
    // The process id in the name keeps concurrent runs apart. The remove clears any leftover
    // before mkfifo, which fails on an existing path.
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() /
                                       ("tessaly-image-fifo-" + std::to_string(::getpid()) + ".tga");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // readImageFile refuses the FIFO, and loadTgaFile falls back to its one-pixel picture, as for
    // a missing file.
    EXPECT_FALSE(readImageFile(fifo));
    const auto picture = loadTgaFile(fifo);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 1);
    std::filesystem::remove(fifo);
}

// ---- hostile input ----

void putLe16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}
void putLe32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    putLe16(d, at, v & 0xFFFF);
    putLe16(d, at + 2, v >> 16);
}
// Writes a field in place in big-endian order, the byte order of JPEG fields.
void putBe16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v >> 8);
    d[at + 1] = uint8_t(v);
}

// Offset of the first baseline frame marker FF C0. Its height lies 5 bytes on, after marker,
// length and precision, and its width 7 bytes on. Returns 0 if no marker is found.
size_t findSof(const std::vector<uint8_t>& d) {
    for (size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xC0) return i;
    return 0;
}

struct HostileCase {
    const char* name;
    const char* file;
    Decoder decode;
    std::function<void(std::vector<uint8_t>&)> mutate;
};

TEST(ImageDecode, HostileHeadersAreRefused) {
    // BMP offsets: 10 pixel data offset, 14 header size, 18 width, 22 height, 28 bits per pixel,
    // 46 colours used. TGA: 0 id length, 2 type, 5 map length, 12 width, 14 height, 16 bits per
    // pixel. GIF: 6 and 8 screen width and height. PNG: 16 IHDR width; 0x00FFFF00 reads the same
    // in either byte order, so putLe32 serves.
    const HostileCase cases[] = {
        {"bmp huge width", "bmp24.bmp", decodeBmp, [](auto& d) { putLe32(d, 18, 100000); }},
        {"bmp big but within limits, data missing", "bmp24.bmp", decodeBmp,
         [](auto& d) { putLe32(d, 18, 8000), putLe32(d, 22, 8000); }},
        {"bmp most negative height", "bmp24.bmp", decodeBmp, [](auto& d) { putLe32(d, 22, 0x80000000u); }},
        {"bmp pixel data offset past the end", "bmp24.bmp", decodeBmp, [](auto& d) { putLe32(d, 10, 0xFFFFFFF0u); }},
        {"bmp palette index past the palette", "bmp8_topdown.bmp", decodeBmp, [](auto& d) { putLe32(d, 46, 4); }},
        {"bmp header size past the end", "bmp24.bmp", decodeBmp, [](auto& d) { putLe32(d, 14, 0x7FFFFFFF); }},
        {"bmp 2 bits a pixel", "bmp24.bmp", decodeBmp, [](auto& d) { putLe16(d, 28, 2); }},
        {"tga huge", "tga24.tga", decodeTga, [](auto& d) { putLe16(d, 12, 65535), putLe16(d, 14, 65535); }},
        {"tga within limits, data missing", "tga24.tga", decodeTga,
         [](auto& d) { putLe16(d, 12, 8000), putLe16(d, 14, 8000); }},
        {"tga rle within limits, data missing", "tga_rle24.tga", decodeTga,
         [](auto& d) { putLe16(d, 12, 8000), putLe16(d, 14, 8000); }},
        {"tga rle huge", "tga_rle24.tga", decodeTga, [](auto& d) { putLe16(d, 12, 65535), putLe16(d, 14, 65535); }},
        {"tga index below the map's first entry", "tga_cmap.tga", decodeTga, [](auto& d) { d.back() = 1; }},
        {"tga index past the map", "tga_cmap.tga", decodeTga, [](auto& d) { d.back() = 200; }},
        {"tga map longer than the file", "tga_cmap.tga", decodeTga, [](auto& d) { putLe16(d, 5, 60000); }},
        {"tga rle packet past the picture", "tga_rle24.tga", decodeTga, [](auto& d) { d[18] = 0xFF; }},
        {"tga 12 bits a pixel", "tga24.tga", decodeTga, [](auto& d) { d[16] = 12; }},
        {"tga image id longer than the file", "tga24.tga", decodeTga, [](auto& d) { d[0] = 200; }},
        {"tga unknown type", "tga24.tga", decodeTga, [](auto& d) { d[2] = 4; }},
        {"gif screen huge", "gif_opaque.gif", gifPicture, [](auto& d) { putLe16(d, 6, 65535), putLe16(d, 8, 65535); }},
        {"gif index past its colour table", "hostile_gif_index.gif", gifPicture, [](auto&) {}},
        {"gif screen within limits, little data", "gif_opaque.gif", gifPicture,
         [](auto& d) { putLe16(d, 6, 8000), putLe16(d, 8, 8000); }},
        {"gif without an image", "gif_opaque.gif", gifPicture, [](auto& d) { d.resize(13 + 48), d.push_back(';'); }},
        {"jpeg huge", "jpeg_colour.jpg", decodeJpeg,
         [](auto& d) { putBe16(d, findSof(d) + 5, 60000), putBe16(d, findSof(d) + 7, 60000); }},
        {"jpeg within limits, little data", "jpeg_colour.jpg", decodeJpeg,
         [](auto& d) { putBe16(d, findSof(d) + 5, 8000), putBe16(d, findSof(d) + 7, 8000); }},
        {"jpeg zero width", "jpeg_colour.jpg", decodeJpeg, [](auto& d) { putBe16(d, findSof(d) + 7, 0); }},
        {"png huge", "png_rgb.png", decodePng, [](auto& d) { putLe32(d, 16, 0x00FFFF00); }},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = fixture(c.file);
        c.mutate(bytes);
        // Reset for each case so the probe reports this decode alone.
        test::largestAllocation = 0;
        EXPECT_FALSE(c.decode(bytes).has_value());
        // 1 << 20 is 1,048,576 bytes. An 8000 by 8000 RGBA picture needs 256,000,000, so the
        // within-limits cases pass only if the header is checked against the data before the
        // picture is allocated.
        EXPECT_LT(test::largestAllocation.load(), size_t{1} << 20)
            << "allocated before checking the header against the data";
    }
}

TEST(ImageDecode, TruncatedFilesFail) {
    struct Case {
        const char* file;
        Decoder decode;
        size_t endMarkerBytes;  // a cut inside these loses no picture data
    };
    const Case cases[] = {
        {"bmp4.bmp", decodeBmp, 0},        {"bmp24.bmp", decodeBmp, 0},        {"bmp32_bitfields.bmp", decodeBmp, 0},
        {"tga_cmap.tga", decodeTga, 0},    {"tga_rle24.tga", decodeTga, 0},    {"tga_rle_cmap.tga", decodeTga, 0},
        {"gif_opaque.gif", gifPicture, 1}, {"jpeg_colour.jpg", decodeJpeg, 0}, {"jpeg_grey.jpg", decodeJpeg, 0},
        {"png_rgba.png", decodePng, 12},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = fixture(c.file);
        // Every prefix shorter than the file minus its end bytes must fail. A PNG's last 12 bytes
        // are its end chunk, so a 100-byte PNG would be tried at lengths 0 to 87.
        for (size_t length = 0; length + c.endMarkerBytes < bytes.size(); ++length) {
            SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(length));
            EXPECT_FALSE(c.decode(Bytes(bytes.data(), length)).has_value());
        }
    }
}

}  // namespace
}  // namespace tessaly

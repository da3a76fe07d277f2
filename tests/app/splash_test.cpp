/*
 * Covers two start-up pictures. The first is the splash picture taken from a game folder, and the
 * second is the loading panel drawn in code. Each splash case fills a fresh folder from fixture
 * images, a freshly written PNG or plain text, then calls chooseSplashPicture. It decodes the file
 * that should win with its own decoder and compares size and pixels. The panel case sorts each
 * inner pixel into face or ink against one sampled colour. It then checks the ink's size, centring
 * and column runs, that every pixel is opaque, and that a second render is identical.
 */
#include "app/splash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/png_writer.h"
#include "archive/temp_folder.h"
#include "platform/loading_panel.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// TESSALY_FIXTURES comes from the build, so the fixture images are found wherever the tests run
// from.
const fs::path kImages = fs::path(TESSALY_FIXTURES) / "images";

// A 7 x 2 PNG, a size none of the fixtures has.
fs::path writeTestPng(const fs::path& file) {
    // Seven by two pixels is fourteen RGBA quadruples. Red steps 0, 17, …, 221 and blue 255 down
    // to 242, so no two pixels are alike and a mirrored or shifted decode cannot match.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 7 * 2; ++i) rgba.insert(rgba.end(), {uint8_t(i * 17), 90, uint8_t(255 - i), 255});
    fs::create_directories(file.parent_path());
    // writePng gives a false value on success, so a failed write fails the test but the path is
    // still returned.
    EXPECT_FALSE(writePng(file, 7, 2, rgba));
    return file;
}

void copyInto(const fs::path& source, const fs::path& target) {
    // Parent folders are made first, so nested names such as DATA/LOADING.TGA can be copied
    // straight in.
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

TEST(SplashPicture, TheLatestExistingFileOfTheListIsDecoded) {
    // Says which bytes go into a file: a fixture of that format, the generated PNG, or text that
    // no decoder accepts.
    enum Source { bmp, gif, jpg, tga, png, garbage };
    struct Case {
        const char* name;
        std::map<std::string, Source> files;  // relative to the game folder
        std::optional<std::string> chosen;     // the file whose picture shows
    };
    // Only files named loading under the data folder count, matched in any letter case. Of
    // several, one wins: png over bmp, jpg over gif, tga over jpg and gif. If the winner is
    // corrupt the result is empty rather than an earlier file.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"only bmp", {{"data/loading.bmp", bmp}}, "data/loading.bmp"},
        {"bmp and png", {{"data/loading.bmp", bmp}, {"data/loading.png", png}}, "data/loading.png"},
        {"gif and jpg", {{"data/loading.gif", gif}, {"data/loading.jpg", jpg}}, "data/loading.jpg"},
        {"letter case", {{"DATA/LOADING.TGA", tga}}, "DATA/LOADING.TGA"},
        {"tga over jpg and gif", {{"data/loading.jpg", jpg}, {"data/Loading.Tga", tga}, {"data/loading.gif", gif}},
         "data/Loading.Tga"},
        {"corrupt latest file", {{"data/loading.bmp", bmp}, {"data/loading.png", garbage}}, std::nullopt},
        {"outside the data folder", {{"loading.png", png}}, std::nullopt},
        {"other name", {{"data/loading2.png", png}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder game;
        for (const auto& [name, source] : c.files) {
            switch (source) {
                case bmp: copyInto(kImages / "bmp24.bmp", game / name); break;
                case gif: copyInto(kImages / "gif_opaque.gif", game / name); break;
                case jpg: copyInto(kImages / "jpeg_colour.jpg", game / name); break;
                case tga: copyInto(kImages / "tga24.tga", game / name); break;
                case png: writeTestPng(game / name); break;
                case garbage: test::writeText(game / name, "not a picture at all"); break;
            }
        }
        // The chosen picture is compared with a direct decode of the expected file, so the case
        // proves which file was picked and not only that something decoded.
        std::optional<Picture> picture = chooseSplashPicture(game.path());
        if (!c.chosen) {
            EXPECT_FALSE(picture);
            continue;
        }
        ASSERT_TRUE(picture);
        const fs::path file = game / *c.chosen;
        auto bytes = readImageFile(file);
        ASSERT_TRUE(bytes);
        std::optional<Picture> expected;
        // The Source recorded for the chosen name picks the matching decoder. No case chooses a
        // garbage file, so that branch leaves expected empty.
        switch (c.files.at(*c.chosen)) {
            case bmp: expected = decodeBmp(*bytes); break;
            case gif: expected = decodeGif(*bytes)->picture; break;
            case jpg: expected = decodeJpeg(*bytes); break;
            case tga: expected = decodeTga(*bytes); break;
            case png: expected = decodePng(*bytes); break;
            case garbage: break;
        }
        ASSERT_TRUE(expected);
        EXPECT_EQ(picture->width, expected->width);
        EXPECT_EQ(picture->height, expected->height);
        EXPECT_EQ(picture->rgba, expected->rgba);
    }
}

TEST(LoadingPanel, ShowsCentredDarkTextOnAnOpaqueFace) {
    const PanelPixels panel = renderLoadingPanel();
    ASSERT_GT(panel.width, 0);
    ASSERT_GT(panel.height, 0);
    ASSERT_EQ(panel.rgba.size(), size_t(panel.width) * panel.height * 4);
    // Text wider than high, and small enough for any screen.
    EXPECT_GT(panel.width, 2 * panel.height);
    EXPECT_LT(panel.width, 400);

    // The face colour is the pixel at column 4 of the middle row. Any inner pixel whose four bytes
    // differ from it counts as ink.
    const uint8_t* face = &panel.rgba[(size_t(panel.height / 2) * panel.width + 4) * 4];
    int inkPixels = 0, facePixels = 0;
    int left = panel.width, right = -1, top = panel.height, bottom = -1;
    // The outermost row and column on each side are left out of both counts and the bounding box.
    for (int y = 1; y < panel.height - 1; ++y)
        for (int x = 1; x < panel.width - 1; ++x) {
            const uint8_t* p = &panel.rgba[(size_t(y) * panel.width + x) * 4];
            if (std::equal(p, p + 4, face)) {
                ++facePixels;
                continue;
            }
            ++inkPixels;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            // Dark against light is judged by the sum of the three colour channels.
            EXPECT_LT(p[0] + p[1] + p[2], face[0] + face[1] + face[2]) << x << "," << y;  // dark on light
        }
    EXPECT_GT(inkPixels, 100);
    EXPECT_GT(facePixels, inkPixels);
    // The text sits in the middle, equal margins on both sides.
    EXPECT_EQ(left, panel.width - 1 - right);
    EXPECT_EQ(top, panel.height - 1 - bottom);
    EXPECT_GT(left, 2);
    EXPECT_GT(top, 2);

    // Ten letters, each a separate run of columns holding ink.
    int runs = 0;
    bool inRun = false;
    // A column holding any ink starts a run when the one before held none. Columns with ink
    // 0,1,1,0,1 give two runs.
    for (int x = 1; x < panel.width - 1; ++x) {
        bool ink = false;
        for (int y = 1; y < panel.height - 1; ++y) {
            const uint8_t* p = &panel.rgba[(size_t(y) * panel.width + x) * 4];
            ink = ink || !std::equal(p, p + 4, face);
        }
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    EXPECT_EQ(runs, 10);

    for (size_t i = 0; i < panel.rgba.size(); i += 4) {
        EXPECT_EQ(panel.rgba[i + 3], 255);
        // 1, 1, 1 would be cut out of the splash window.
        EXPECT_FALSE(panel.rgba[i] == 1 && panel.rgba[i + 1] == 1 && panel.rgba[i + 2] == 1);
    }

    // Rendering again must give the same bytes, so the panel depends on no state kept between
    // calls.
    const PanelPixels again = renderLoadingPanel();
    EXPECT_EQ(again.width, panel.width);
    EXPECT_EQ(again.height, panel.height);
    EXPECT_EQ(again.rgba, panel.rgba);
}

}  // namespace
}  // namespace tessaly

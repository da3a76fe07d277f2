// Text drawn on the headless OpenGL canvas with a font rendered by the game builder and
// loaded as a game loads it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <variant>

#include "../archive/temp_folder.h"
#include "data/fonts.h"
#include "gamebuilder/game_builder.h"
#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "render/text.h"
#include "render_fixture.h"

namespace tessaly {
namespace {

class TextPixels : public test::RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        if (IsSkipped()) return;
        GameBuilder game;
        game.header.fonts = {{"Sans", 0, "", 24}};
        ASSERT_EQ(game.writeGameFolder(folder.path()), std::nullopt);
        engine.paths = Paths::inGameFolder(folder.path());
        std::filesystem::create_directories(engine.paths.tempDir);
        engine.services.archive = &archive;
        engine.fontCount = 1;
        ASSERT_EQ(loadFonts(engine), std::nullopt);
    }
    void TearDown() override {
        releaseFonts(engine);
        RenderingTest::TearDown();
    }

    // Pixels of the row band [y, y + height) that are not black, per column.
    std::vector<int> litColumns(int y, int height) {
        std::vector<int> columns;
        for (int x = 0; x < kBackWidth; ++x) {
            bool lit = false;
            std::vector<uint8_t> p = canvas().readPixels(-1, x, y, 1, height);
            for (size_t i = 0; i < p.size(); i += 4) lit = lit || p[i] > 60 || p[i + 1] > 60 || p[i + 2] > 60;
            if (lit) columns.push_back(x);
        }
        return columns;
    }

    test::TempFolder folder;
    ZipArchiveService archive;
};

TEST_F(TextPixels, GlyphsAppearInColourWhereTheyAreDrawn) {
    const Rfont& font = engine.text.fonts[1];
    EXPECT_EQ(font.glyphTextures[0], 0u);  // made when the font is first drawn
    canvas().renderDevice(0xFF000000, true, [&] { drawText(engine, canvas(), "HH", 0x0000FF, 1, 2, 255, 300, 100); });
    ASSERT_NE(font.glyphTextures[0], 0u);
    EXPECT_EQ(engine.text.fonts[kBuiltinFont].glyphTextures[0], 0u);  // never drawn
    const std::vector<int> columns = litColumns(100, font.cellHeight);
    ASSERT_FALSE(columns.empty());
    const int width = textWidth(engine, "HH", 1);
    EXPECT_GE(columns.front(), 300 - width);
    EXPECT_LE(columns.back(), 300);
    // Red only: the colour is the tint of white glyphs.
    int redPixels = 0;
    std::vector<uint8_t> p = canvas().readPixels(-1, 300 - width, 100, width, font.cellHeight);
    for (size_t i = 0; i < p.size(); i += 4) {
        EXPECT_EQ(p[i + 1], 0);
        EXPECT_EQ(p[i + 2], 0);
        if (p[i] > 200) ++redPixels;
    }
    EXPECT_GT(redPixels, 20);
    // Nothing above or below the cells.
    EXPECT_TRUE(litColumns(100 + font.cellHeight, 20).empty());
    EXPECT_TRUE(litColumns(80, 20).empty());
}

TEST_F(TextPixels, MissingGlyphBitmapLeavesItsTextureEmpty) {
    releaseFonts(engine);
    std::filesystem::remove(engine.paths.tempDir / "font1.al1");
    // The font archive is extracted again: take the opacity bitmap out of what it gives.
    GameBuilder game;
    game.header.fonts = {{"Sans", 0, "", 24}};
    auto files = renderFont(kDefaultFontFile, 24, "fontdata.001", "font1");
    ASSERT_TRUE(std::holds_alternative<FontFiles>(files));
    std::vector<ZipEntry> entries;
    for (const auto& [name, bytes] : std::get<FontFiles>(files))
        if (name != "font1.al1") entries.push_back({name, bytes});
    ASSERT_EQ(writeZip(folder / "nested", entries, "dudud"), std::nullopt);
    std::ifstream in(folder / "nested", std::ios::binary);
    game.archiveFiles[build::Archive::fonts]["font.001"].assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(game.writeGameFolder(folder.path()), std::nullopt);
    std::filesystem::remove_all(engine.paths.tempDir);
    std::filesystem::create_directories(engine.paths.tempDir);
    ASSERT_EQ(loadFonts(engine), std::nullopt);
    makeGlyphTextures(engine, 1);
    makeGlyphTextures(engine, kBuiltinFont);
    EXPECT_EQ(engine.text.fonts[1].glyphTextures[0], 0u);
    EXPECT_NE(engine.text.fonts[kBuiltinFont].glyphTextures[0], 0u);
    canvas().renderDevice(0xFF000000, true, [&] { drawText(engine, canvas(), "HH", 0xFFFFFF, 1, 0, 255, 10, 10); });
    EXPECT_TRUE(litColumns(10, engine.text.fonts[1].cellHeight).empty());
}

}  // namespace
}  // namespace tessaly

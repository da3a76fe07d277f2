/*
 * Checks font loading at two levels: parseFontDescription on description text built in memory, and
 * loadFonts on a game folder written by GameBuilder and read through ZipArchiveService into the
 * engine's temp folder. The FontGame fixture writes the folder in load, while loadInto points the
 * engine at it, sets the font count and fade ticks by hand and calls loadFonts, so a test can
 * damage the folder between the two. Failures come back as an optional message naming the file,
 * and a successful load is looked for in the engine's console log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../archive/temp_folder.h"
#include "../archive/zip_bomb.h"
#include "data/fonts.h"
#include "gamebuilder/game_builder.h"
#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "world/lookup.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

std::string description(int textures, int cellWidth, int cellHeight, int columns, int rows, int width = 7) {
    std::string text;
    for (int n : {textures, cellWidth, cellHeight, columns, rows}) text += std::to_string(n) + "\r\n";
    for (int i = 0; i < 224; ++i) text += std::to_string(width) + "\r\n";
    return text;
}

TEST(FontDescription, ReadsLayoutAndWidths) {
    std::string error;
    // The fourth and fifth numbers, 21 and 14, land in metric4 and metric5; every width is 9, so
    // both 'A' and code 255 advance 9.
    auto font = parseFontDescription(description(2, 12, 18, 21, 14, 9), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->textureCount, 2);
    EXPECT_EQ(font->cellWidth, 12);
    EXPECT_EQ(font->cellHeight, 18);
    EXPECT_EQ(font->metric4, 21);
    EXPECT_EQ(font->metric5, 14);
    EXPECT_EQ(font->advance('A'), 9);
    EXPECT_EQ(font->advance(255), 9);
    EXPECT_TRUE(font->loaded());
}

TEST(FontDescription, RefusesWhatIsNotOne) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    std::string badLine = description(1, 10, 10, 25, 25);
    badLine.replace(badLine.find("7\r\n"), 1, "x");
    // The short case keeps 40 characters: 19 for the layout lines and 21 for seven widths, so the
    // text ends long before 224.
    const Case cases[] = {
        {"short", description(1, 10, 10, 25, 25).substr(0, 40), "ends after"},
        {"not a number", badLine, "line 6: 'x' is not a number"},
        {"too many textures", description(21, 10, 10, 25, 25), "layout"},
        {"cell wider than a texture", description(1, 300, 10, 25, 25), "layout"},
        {"negative width", description(1, 10, 10, 25, 25, -3), "line 6: width -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(parseFontDescription(c.text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A game folder written by the builder, with the engine pointed at it.
struct FontGame : ::testing::Test {
    test::TempFolder folder;
    GameBuilder game;
    Engine engine;
    ZipArchiveService archive;

    std::optional<std::string> load(int fontCount) {
        game.header.fonts.assign(size_t(fontCount), build::Font{});
        // fadeMs grows 20 a font, but loadInto sets fontFadeTicks to the font number, and font 2
        // is later expected at 2 ticks.
        for (int n = 1; n <= fontCount; ++n) game.header.fonts[size_t(n - 1)].fadeMs = 20 * n;
        if (auto error = game.writeGameFolder(folder.path())) return "writing: " + *error;
        return loadInto();
    }
    std::optional<std::string> loadInto() {
        // Only loadFonts runs here, so the paths, archive service, font count and fade ticks it
        // works with are set directly.
        engine.paths = Paths::inGameFolder(folder.path());
        fs::create_directories(engine.paths.tempDir);
        engine.services.archive = &archive;
        engine.fontCount = int(game.header.fonts.size());
        for (int n = 1; n <= engine.fontCount; ++n) engine.header.fontFadeTicks[n] = n;
        return loadFonts(engine);
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : engine.konsole.log)
            if (l == line) return true;
        return false;
    }
};

TEST_F(FontGame, LoadsGameFontsAndTheBuiltinFont) {
    ASSERT_EQ(load(2), std::nullopt);
    for (int n : {1, 2, kBuiltinFont}) {
        SCOPED_TRACE(n);
        const Rfont& font = engine.text.fonts[n];
        EXPECT_TRUE(font.loaded());
        EXPECT_GE(font.textureCount, 1);
        EXPECT_GT(font.advance('W'), 0);
        EXPECT_EQ(font.glyphTextures[0], 0u);  // no canvas, no textures
    }
    EXPECT_GT(engine.text.fonts[1].advance('W'), engine.text.fonts[1].advance('i'));  // proportional
    EXPECT_EQ(engine.text.fonts[kBuiltinFont].advance('W'), engine.text.fonts[kBuiltinFont].advance('i'));  // mono
    EXPECT_EQ(engine.text.fonts[2].fadeTicks, 2);
    EXPECT_EQ(engine.text.fonts[kBuiltinFont].fadeTicks, 0);
    EXPECT_FALSE(engine.text.fonts[3].loaded());
    // The static line height follows the builtin font's cell height less 2.
    EXPECT_EQ(engine.text.staticLineHeight, engine.text.fonts[kBuiltinFont].cellHeight - 2);
    EXPECT_TRUE(logged(std::string(1, kEngineMark) + "Gamefonts loaded (2)."));
}

TEST_F(FontGame, GameWithoutFontsNeedsOnlyTheBuiltinFont) {
    ASSERT_EQ(load(0), std::nullopt);
    // With no fonts the builder writes no fonts.dat, and loading succeeds without it.
    EXPECT_FALSE(fs::exists(folder / "data/fonts.dat"));
    EXPECT_TRUE(engine.text.fonts[kBuiltinFont].loaded());
    EXPECT_TRUE(logged(std::string(1, kEngineMark) + "Gamefonts loaded (0)."));
}

TEST_F(FontGame, MissingFilesEndTheStartWithTheirName) {
    ASSERT_EQ(load(1), std::nullopt);
    // Removing the temp folder keeps files extracted by the first load from satisfying the next
    // one.
    fs::remove_all(engine.paths.tempDir);
    fs::remove(folder / "data/font.dat");
    EXPECT_EQ(loadInto(), "data\\font.dat could not be found!");
    // With both archives gone, fonts.dat is the one named, so it is looked for before font.dat.
    fs::remove(folder / "data/fonts.dat");
    EXPECT_EQ(loadInto(), "data\\fonts.dat could not be found!");
}

TEST_F(FontGame, TwelfthFontIsFoundByItsNumber) {
    // Font 12 comes from the archive "font.0012" holding "fontdata.0012".
    game.header.fonts.assign(12, build::Font{});
    ASSERT_EQ(game.writeGameFolder(folder.path()), std::nullopt);
    ASSERT_EQ(loadInto(), std::nullopt);
    // Both the archive and the description it holds are extracted into the temp folder.
    EXPECT_TRUE(fs::exists(engine.paths.tempDir / "font.0012"));
    EXPECT_TRUE(fs::exists(engine.paths.tempDir / "fontdata.0012"));
    EXPECT_TRUE(engine.text.fonts[12].loaded());
}

TEST_F(FontGame, MissingDescriptionIsNamed) {
    game.header.fonts.assign(1, build::Font{});
    // Font 1's archive holds bitmaps but no description.
    std::string nested;
    {
        test::TempFolder scratch;
        // A nested archive holding only a bitmap entry replaces font 1's archive inside the fonts
        // archive.
        ASSERT_EQ(writeZip(scratch / "f", {{"font1.bm1", "x"}}, "dudud"), std::nullopt);
        std::ifstream in(scratch / "f", std::ios::binary);
        nested.assign(std::istreambuf_iterator<char>(in), {});
    }
    game.archiveFiles[build::Archive::fonts]["font.001"] = nested;
    ASSERT_EQ(game.writeGameFolder(folder.path()), std::nullopt);
    EXPECT_EQ(loadInto(), "data\\temp\\fontdata.001 could not be found!");
}

// A small font archive declaring a huge entry is refused from its directory, before
// anything is written to the temp folder; so is a game font's own archive.
TEST_F(FontGame, FontArchivesKeepTheExtractionLimits) {
    ASSERT_EQ(load(1), std::nullopt);
    // 64 << 20 is 64 MiB; each archive is replaced by one declaring a single entry one byte
    // larger.
    const std::uint64_t huge = std::uint64_t{64} << 20;
    struct Case {
        const char* archive;  // in data
        const char* entry;
    };
    for (const Case& c : {Case{"font.dat", "fontdata.sta"}, Case{"fonts.dat", "font.001"}}) {
        SCOPED_TRACE(c.archive);
        // Each case rewrites a clean folder and empties temp, so the archive replaced by the
        // previous case and anything it extracted are gone.
        ASSERT_EQ(load(1), std::nullopt);
        fs::remove_all(engine.paths.tempDir);
        test::writeZeroArchive(folder / "data" / c.archive, {{c.entry, huge + 1}}, "dudud");
        const std::optional<std::string> failure = loadInto();
        ASSERT_TRUE(failure);
        // The message names the archive and the refused entry, and that entry is never written to
        // the temp folder.
        EXPECT_NE(failure->find(std::string(c.archive) + ": entry '" + c.entry + "' refused"), std::string::npos)
            << *failure;
        EXPECT_FALSE(fs::exists(engine.paths.tempDir / c.entry));
    }
}

}  // namespace
}  // namespace tessaly

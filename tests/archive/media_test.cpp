#include <gtest/gtest.h>

#include "data/media.h"
#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "temp_folder.h"
#include "world/lookup.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::filesBelow;
using test::TempFolder;
using Files = std::vector<std::string>;

TEST(Media, PoolExtensionRules) {
    struct Case {
        const char* file;
        bool fourLetterRule;
        const char* expected;
    };
    const Case cases[] = {
        {"theme.mpeg", true, "mpeg"}, {"theme.mpeg", false, "peg"}, {"Intro.AVI", true, "avi"},
        {"Intro.AVI", false, "avi"},  {"clip.Mp4", true, "mp4"},    {"ab", true, "ab"},
        {"abc", false, "abc"},        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(poolExtension(c.file, c.fourLetterRule), c.expected);
    }
}

TEST(Media, ExtensionLookupIgnoresCaseTakesTheFirstMatchAndHonoursTheCounts) {
    Engine engine;
    engine.imagePool.add("Door", "PNG");
    engine.imagePool.add("door", "jpg");
    engine.imagePool.add("Late", "bmp");
    engine.soundPool.add("Knock", "WAV");
    engine.moviePool.add("Intro", "mpeg");
    engine.imageSlotCount = 2;
    engine.soundCount = 11;  // larger than the pool: clamped

    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "DOOR"), ".png");
    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "late"), "") << "beyond imageSlotCount";
    EXPECT_EQ(mediaExtension(engine, MediaPool::sounds, "knock"), ".wav");
    EXPECT_EQ(mediaExtension(engine, MediaPool::sounds, "door"), "") << "pools are separate";
    EXPECT_EQ(mediaExtension(engine, MediaPool::movies, "INTRO"), ".mpeg");
    EXPECT_EQ(mediaExtension(engine, MediaPool::music, "intro"), "");
    engine.imageSlotCount = 13;
    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "LATE"), ".bmp");
}

class MediaExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        engine.paths = Paths::inGameFolder(game.path());
        engine.services.archive = &service;
        engine.archivePassword = "Sesame-42";
        fs::create_directories(engine.paths.dataDir);
        ASSERT_EQ(writeZip(engine.paths.dataDir / "GFX.DAT",
                           {{"doorway.png", "a"}, {"Door.jpg", "b"}, {"wall.png", "c"}, {"../escape.png", "d"}},
                           "Sesame-42"),
                  std::nullopt);
    }

    bool loggedWith(const std::string& text) const {
        for (const std::string& line : engine.konsole.log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    TempFolder game;
    ZipArchiveService service;
    Engine engine;
};

TEST_F(MediaExtraction, ExtractsMatchingEntriesIntoTempResolvingTheArchiveNameIgnoringCase) {
    EXPECT_TRUE(extractMedia(engine, "gfx.dat", "door*"));
    EXPECT_EQ(filesBelow(engine.paths.tempDir), (Files{"Door.jpg", "doorway.png"}));
    EXPECT_TRUE(engine.konsole.log.empty());
}

TEST_F(MediaExtraction, RefusedEntriesAndErrorsAreLoggedWithoutThePassword) {
    EXPECT_TRUE(extractMedia(engine, "gfx.dat", "*.png"));
    ASSERT_EQ(engine.konsole.log.size(), 1u);
    EXPECT_EQ(engine.konsole.log[0].front(), kEngineMark);
    EXPECT_TRUE(loggedWith("'../escape.png'"));
    EXPECT_FALSE(fs::exists(engine.paths.dataDir / "escape.png"));
    // Nothing lands anywhere in the game folder but in data/temp.
    EXPECT_EQ(filesBelow(game.path()), (Files{"data/GFX.DAT", "data/temp/doorway.png", "data/temp/wall.png"}));

    engine.archivePassword = "Wrong-99";
    fs::remove_all(engine.paths.tempDir);
    EXPECT_FALSE(extractMedia(engine, "gfx.dat", "wall.png"));
    EXPECT_TRUE(loggedWith("GFX.DAT: wrong password"));
    EXPECT_FALSE(loggedWith("Wrong-99"));
    EXPECT_FALSE(fs::exists(engine.paths.tempDir / "wall.png"));

    EXPECT_FALSE(extractMedia(engine, "missing.dat", "*"));
    EXPECT_TRUE(loggedWith("missing.dat: archive not found"));
    EXPECT_FALSE(extractMedia(engine, "..\\gfx.dat", "*"));
    for (const std::string& line : engine.konsole.log) EXPECT_EQ(line.front(), kEngineMark) << line;
}

}  // namespace
}  // namespace tessaly

/*
 * Tests how media files are named and found: poolExtension cuts a stored extension from a file
 * name, and mediaExtension looks a name up in an Engine's image, sound, music and movie pools.
 * hasModuleMusic checks for a tracker module in the music pool. The MediaExtraction fixture points
 * an Engine at a temporary game folder with a password-protected GFX.DAT. It checks what
 * extractMedia writes to data/temp and what it logs to engine.konsole.
 */
#include <gtest/gtest.h>

#include "data/image_decode.h"
#include "data/media.h"
#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "temp_folder.h"
#include "zip_bomb.h"
#include "world/lookup.h"
#include "world/text.h"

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
    // The result is lowercased and keeps at most three letters, or four under the four-letter
    // rule. This holds both after the last dot and, when there is no dot, at the end of the name:
    // "noext" gives "oext" and "theme.mpeg" without the rule gives "peg".
    const Case cases[] = {
        {"Intro.AVI", true, "avi"}, {"clip.Mp4", true, "mp4"}, {"ab", true, "ab"},
        {"abc", false, "abc"},      {"noext", true, "oext"},   {"", true, ""},
        {"theme.mpeg", false, "peg"}, {"a.b", false, "b"},      {"a.b", true, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(poolExtension(c.file, c.fourLetterRule), c.expected);
    }
}

// The name a pool entry gives on disk (name + looked-up extension) is the packed file's
// own name, for extensions of two and three letters in every pool and of four letters in
// the pools that keep four.
TEST(Media, EveryPoolNamesTheFileItStores) {
    struct PoolKind {
        MediaPool pool;
        bool fourLetterRule;
        const char* label;
    };
    const PoolKind pools[] = {{MediaPool::images, false, "images"},
                              {MediaPool::sounds, false, "sounds"},
                              {MediaPool::music, false, "music"},
                              {MediaPool::music, true, "music of versions 1.1 and 1.2"},
                              {MediaPool::movies, true, "movies"}};
    const char* files[] = {"theme.xm", "theme.it", "Theme.S3M", "theme.ogg", "theme.flac", "theme.mpeg"};
    for (const PoolKind& kind : pools) {
        for (const char* file : files) {
            // A dot five characters from the end means a four-letter extension: "theme.flac" has
            // size 10 and its dot at 5.
            const bool fourLetters = std::string_view(file).size() - std::string_view(file).rfind('.') == 5;
            if (fourLetters && !kind.fourLetterRule) continue;  // such pools keep three letters
            SCOPED_TRACE(std::string(kind.label) + ": " + file);
            Engine engine;
            Rmediaspeicher& pool = kind.pool == MediaPool::images   ? engine.imagePool
                                   : kind.pool == MediaPool::sounds ? engine.soundPool
                                   : kind.pool == MediaPool::music  ? engine.musicPool
                                                                    : engine.moviePool;
            pool.add("Theme", poolExtension(file, kind.fourLetterRule));
            // A count of 1 keeps the single entry within the limit for images and sounds. The
            // lookup below gives "." plus the stored extension.
            engine.imageSlotCount = engine.soundCount = 1;
            EXPECT_EQ("theme" + mediaExtension(engine, kind.pool, "theme"), toLower(file));
        }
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
    // The lookup is expected to treat this count as the pool's size of one. The movie pool has no
    // count here and still finds "Intro".
    engine.soundCount = 11;  // larger than the pool: clamped

    // "Door" is added before "door", so the first match ignoring case gives ".png", lowercased.
    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "DOOR"), ".png");
    // "Late" is the third image, and only the first two count while imageSlotCount is 2.
    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "late"), "") << "beyond imageSlotCount";
    EXPECT_EQ(mediaExtension(engine, MediaPool::sounds, "knock"), ".wav");
    EXPECT_EQ(mediaExtension(engine, MediaPool::sounds, "door"), "") << "pools are separate";
    EXPECT_EQ(mediaExtension(engine, MediaPool::movies, "INTRO"), ".mpeg");
    EXPECT_EQ(mediaExtension(engine, MediaPool::music, "intro"), "");
    engine.imageSlotCount = 13;
    EXPECT_EQ(mediaExtension(engine, MediaPool::images, "LATE"), ".bmp");
}

// A game whose music pool names a tracker module, in any case, has its module player
// prepared at start-up; streams and other pools do not count.
TEST(Media, ModuleMusicIsFoundInTheMusicPoolOnly) {
    Engine engine;
    engine.soundPool.add("Beep", "xm");
    engine.musicPool.add("Theme", "ogg");
    engine.musicPool.add("Night", "wav");
    EXPECT_FALSE(hasModuleMusic(engine));
    // Each of these extensions counts as a module in the music pool, in any case. The sound pool's
    // "xm" above does not count, and neither do "ogg" and "wav".
    for (const char* module : {"MOD", "xm", "sm3", "s3m", "it", "mptm"}) {
        Engine withModule;
        withModule.musicPool.add("Theme", "ogg");
        withModule.musicPool.add("Tune", module);
        EXPECT_TRUE(hasModuleMusic(withModule)) << module;
    }
}

class MediaExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        engine.paths = Paths::inGameFolder(game.path());
        engine.services.archive = &service;
        engine.archivePassword = "Sesame-42";
        fs::create_directories(engine.paths.dataDir);
        // The archive on disk is spelled in capitals, and one entry climbs out of its folder with
        // "../", so the tests can check case-blind lookup and refusal.
        ASSERT_EQ(writeZip(engine.paths.dataDir / "GFX.DAT",
                           {{"doorway.png", "a"}, {"Door.jpg", "b"}, {"wall.png", "c"}, {"../escape.png", "d"}},
                           "Sesame-42"),
                  std::nullopt);
    }

    // True when any log line contains `text`.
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
    // "door*" matches both entries, ignoring case. The sorted list puts "Door.jpg" first because
    // capitals come before lowercase in byte order.
    EXPECT_EQ(filesBelow(engine.paths.tempDir), (Files{"Door.jpg", "doorway.png"}));
    EXPECT_TRUE(engine.konsole.log.empty());
}

// A picture larger than the decoders read is refused from the archive's directory: a
// 2 MB archive does not fill the disk with hundreds of MB.
TEST_F(MediaExtraction, PictureBombIsRefusedWithOneLineNamingArchiveAndEntry) {
    // Big.bmp is kMaxImageFileBytes + 1 = 268435457 bytes, one over the limit of 268435456 shown
    // in the message.
    test::writeZeroArchive(engine.paths.dataDir / "gfx.dat", {{"Big.bmp", kMaxImageFileBytes + 1}, {"big.png", 5}},
                           "Sesame-42");
    // A refused entry makes the call return false, but the other matching entry is still
    // extracted.
    EXPECT_FALSE(extractMedia(engine, "gfx.dat", "big.*"));
    EXPECT_EQ(filesBelow(engine.paths.tempDir), Files{"big.png"});
    ASSERT_EQ(engine.konsole.log.size(), 1u);
    EXPECT_EQ(engine.konsole.log[0], std::string(1, kEngineMark) + "gfx.dat: entry 'Big.bmp' refused: 268435457 "
                                                                   "bytes is more than its use allows (268435456)");
}

TEST_F(MediaExtraction, RefusedEntriesAndErrorsAreLoggedWithoutThePassword) {
    // The escaping entry is refused and logged once, yet the call still returns true, unlike the
    // size refusal above.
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
    // The log names the archive as it is spelled on disk, "GFX.DAT", though the call asked for
    // "gfx.dat", and it never includes the password.
    EXPECT_TRUE(loggedWith("GFX.DAT: wrong password"));
    EXPECT_FALSE(loggedWith("Wrong-99"));
    EXPECT_FALSE(fs::exists(engine.paths.tempDir / "wall.png"));

    EXPECT_FALSE(extractMedia(engine, "missing.dat", "*"));
    EXPECT_TRUE(loggedWith("missing.dat: archive not found"));
    // An archive name that climbs out of the data folder is refused like a missing one.
    EXPECT_FALSE(extractMedia(engine, "..\\gfx.dat", "*"));
    for (const std::string& line : engine.konsole.log) EXPECT_EQ(line.front(), kEngineMark) << line;
}

}  // namespace
}  // namespace tessaly

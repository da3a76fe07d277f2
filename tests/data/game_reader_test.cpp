/*
 * Checks that readGameTexts turns the game's text files into Engine state, and that readGameData
 * first pulls those files out of an archive. Most tests build the texts with the helpers of
 * game_texts.h, call readGameTexts on a fresh Engine and compare single fields. A line read at the
 * wrong place then shows up as a wrong value or a LoadError. VersionTest reads one full world for
 * six file versions; the other tests each cover one area, from header pools and walkmap cells to
 * script block targets, languages, the archive password and error positions. ReadGameDataTest
 * swaps in FakeArchive and a temporary game folder to check file lookup, missing files and refused
 * entries.
 */
#include "data/game_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/game_texts.h"
#include "platform/archive.h"
#include "world/lookup.h"

namespace tessaly {
namespace {

using namespace tessaly::testing;

// Builds the world part of game.002 that follows the cursors: item Key, object Door, character
// definition Hero, Bob placed in Hall at (100, 200) with direction 4, and room Hall holding
// FrontDoor, a placed Door.
std::string fullWorld(const V& v) {
    return itemBlock(v, "Key", {"key.bmp;look(*x*)\xAFsay"}) + objectBlock(v, "Door") + characterDefBlock(v, "Hero") +
           characterBlock("Bob", "HERO", "Hall", 100, 200, 4) + roomBlock(v, {"Hall", "", {{"FrontDoor", "Door"}}});
}

// What each version reads; a shifted line shows up as a wrong value or an error.
struct VersionCase {
    // Version text written into game.001; code is the number codeOf gives for it, and it is handed
    // to V for the world blocks.
    const char* version;
    int code;
    bool hasMainScript;  // main script, interface room and menu room lines
    // Two fonts come from the Arial and Serif lines that header001 writes from code 6 on;
    // fontTicks 25 is Arial's last field, 500 ms, at 20 ms a tick.
    int fonts, fontTicks, interfaceAlpha, areaStyle, textColor, coinX, musicCount;
    const char* musicExtension;
    // zoomStep is 5 when roomBlock writes its '5' line (code 5 on, or 99), and 3 otherwise.
    int zoomStep;
    // Also selects the expected walkCellSize (10 or 20) and goal cells.
    bool fine;
    // shapeStrength is 1 when roomBlock writes effect shape lines (code 18 on, or 99), else 125;
    // item2Frames is 1 only when itemBlock writes ten states (code 22 on).
    int shapeStrength, item2Frames, font;
    const char* extra1;
    // scale is 80 when characterDefBlock writes its '80' line (code 9 on, not 99), else 100; goalX
    // and goalY are Bob's expected walk cell.
    int scale, goalX, goalY;
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, ReadsTheLinesOfItsVersion) {
    const VersionCase& c = GetParam();
    const V v{c.code};
    HeaderSpec header;
    header.version = c.version;
    header.music = {{"Theme", "theme.mpeg"}};
    Engine e;
    // The single cutscene, Main, is expected as mainScriptIndex 1 only where the version reads the
    // main script line.
    auto error = readGameTexts(e, texts(header, fullWorld(v), "//Cutscene Main\r\nsay hi\r\n"));
    ASSERT_FALSE(error) << error->text();

    EXPECT_EQ(e.fileVersion, c.code);
    // 'Intro' in game.001 is expected in lowercase.
    EXPECT_EQ(e.startScriptName, "intro");
    EXPECT_EQ(e.mainScriptIndex, c.hasMainScript ? 1 : -1);
    EXPECT_EQ(e.header.menuRoomEnabled, c.hasMainScript);
    EXPECT_EQ(e.fontCount, c.fonts);
    EXPECT_EQ(e.header.fontFadeTicks[1], c.fontTicks);
    EXPECT_EQ(e.header.interfaceAlpha, c.interfaceAlpha);
    EXPECT_EQ(e.header.sceneAreaStyle, c.areaStyle);
    EXPECT_EQ(e.header.sceneTextColor, c.textColor);
    EXPECT_EQ(e.header.coinHotspotX, c.coinX);
    // Both colours come from the header line '123;456'.
    EXPECT_EQ(e.header.offTextColor, 123);
    EXPECT_EQ(e.header.infoTextColor, 456);
    // Entry 1000 of the text outputs exists only after ensureSize grows the list.
    e.textLines.ensureSize(1000);
    EXPECT_EQ(e.textLines[1000].color, 456) << "text outputs start in the info line's colour";
    EXPECT_EQ(e.header.idleActionText, "walk to");
    EXPECT_EQ(e.musicCount, c.musicCount);
    ASSERT_EQ(e.musicPool.size(), 1);
    // Pools keep only the extension: 'theme.mpeg' is expected as 'mpeg' for codes 1 and 99, and as
    // its last three characters, 'peg', for the codes between.
    EXPECT_EQ(e.musicPool.files[0], c.musicExtension);

    // Rooms are indexed from 1, so the single Hall is rooms[1].
    ASSERT_EQ(e.rooms.size(), 1);
    const Rroom& room = e.rooms[1];
    EXPECT_EQ(room.zoomStep, c.zoomStep);
    EXPECT_EQ(room.fineWalkmap, c.fine);
    EXPECT_EQ(room.parallaxImage, "far.bmp");
    EXPECT_EQ(room.fxShapes[2].strength, c.shapeStrength);
    EXPECT_EQ(room.inventoryColumnSpacing, 1.5);
    EXPECT_EQ(room.inventoryRowSpacing, 1.0);
    ASSERT_EQ(room.objectCount, 1);
    // FrontDoor names definition 'Door', the first object, so objectIndex is 1.
    EXPECT_EQ(room.object(1).objectIndex, 1);

    // State 2 frame 1 ('key2.bmp;') exists only when itemBlock writes ten states.
    EXPECT_EQ(e.items[1].frameCount[2], c.item2Frames);
    EXPECT_EQ(e.objects[1].frameCount[1], 1);
    EXPECT_TRUE(e.objects[1].additive);
    const Rcharacter& def = e.characterDefs[1];
    EXPECT_EQ(def.font, c.font);
    EXPECT_EQ(def.extraNames[1], c.extra1);
    EXPECT_EQ(def.scale, c.scale);
    // characterDefBlock gives state s the anchor (s, 10 s), so state 36 has (36, 360).
    EXPECT_EQ(def.anchors[36], (Point{36, 360}));

    // Bob starts at (100, 200); state 4's anchor (4, 40) moves him to (104, 240).
    const Rroomchar& bob = e.characters[1];
    EXPECT_EQ(bob.characterIndex, 1);
    EXPECT_EQ(bob.animState, 3);  // facing left shows the right-facing state
    EXPECT_TRUE(bob.idleEnabled);
    EXPECT_EQ(bob.x, 104.0f);  // moved by the anchor of state 4
    EXPECT_EQ(bob.y, 240.0f);
    // The expected cells match floor(position / cell size) + 1: with 20-pixel cells, 104 and 240
    // give (6, 13); with 10-pixel fine cells they give (11, 25).
    EXPECT_EQ(bob.goalX, c.goalX);
    EXPECT_EQ(bob.goalY, c.goalY);
    EXPECT_EQ(bob.lastCellY, c.goalY);
    // Fine cells are gameWidth / 64, that is 640 / 64 = 10 pixels; coarse cells are the cellSize
    // of 20.
    EXPECT_EQ(bob.walkCellSize, c.fine ? 10.0f : 20.0f);
}

// Each case is named v plus its code: codeOf maps '2.4' to (2 - 1) * 10 + 4 = 14 and '3.0' to 20,
// while '9.9' is the special code 99.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTest,
    ::testing::Values(
        VersionCase{"1.1", 1, false, 0, 0, 255, 2, 15793151, 0, 0, "mpeg", 3, false, 125, 0, 0, "", 100, 6, 13},
        VersionCase{"1.5", 5, true, 0, 0, 255, 3, 15793151, 0, 1, "peg", 5, false, 125, 0, 0, "", 100, 6, 13},
        VersionCase{"2.4", 14, true, 2, 25, 127, 3, 15793151, 0, 1, "peg", 5, false, 125, 0, 4, "extra 1", 80, 6, 13},
        VersionCase{"3.0", 20, true, 2, 25, 127, 3, 99, 320, 1, "peg", 5, true, 1, 0, 4, "wave", 80, 11, 25},
        VersionCase{"3.2", 22, true, 2, 25, 127, 3, 99, 320, 1, "peg", 5, true, 1, 1, 4, "wave", 80, 11, 25},
        VersionCase{"9.9", 99, true, 0, 0, 255, 3, 15793151, 320, 0, "mpeg", 5, true, 1, 0, 0, "", 100, 11, 25}),
    [](const auto& info) { return "v" + std::to_string(info.param.code); });

// Reads the default version 3.2 header with named booleans, pools and one action, and an empty
// world.
TEST(GameReader, HeaderSettingsAndPools) {
    HeaderSpec header;
    header.booleans = {"Lamp0", "lamp-1", "lamp10", "door-1"};
    header.images = {{"Wall", "WALL.BMP"}};
    header.sounds = {{"Bell", "bell.wav"}, {"Gong", "gong.ogg"}};
    header.movies = {{"Clip", "clip.mpeg"}, {"Intro", "intro.avi"}};
    Engine e;
    ASSERT_FALSE(readGameTexts(e, texts(header, "", "")));

    // Boolean lines are expected in lowercase, without a final '0' (false) or '-1' (true):
    // 'lamp10' becomes 'lamp1', false.
    const std::pair<const char*, bool> booleans[] = {{"lamp", false}, {"lamp", true}, {"lamp1", false}, {"door", true}};
    ASSERT_EQ(e.booleans.size(), 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(e.booleans[i].name, booleans[i - 1].first) << i;
        EXPECT_EQ(e.booleans[i].value, booleans[i - 1].second) << i;
    }
    EXPECT_EQ(e.imagePool.names[0], "Wall");  // pool names stay as written
    // File entries keep only the lowercased extension.
    EXPECT_EQ(e.imagePool.files[0], "bmp");
    // Image and sound counts are expected ten above their pool sizes (1 and 2); the movie count
    // equals its pool size.
    EXPECT_EQ(e.imageSlotCount, 11);
    EXPECT_EQ(e.soundCount, 12);
    EXPECT_EQ(e.moviePool.files, (std::vector<std::string>{"mpeg", "avi"}));
    EXPECT_EQ(e.movieCount, 2);

    EXPECT_EQ(e.actionCount, 1);
    // Action keys are lowercased; labels stay as written.
    EXPECT_EQ(e.actionNames[1].key, "use");
    EXPECT_EQ(e.actionNames[1].mainLabel, "Use it");
    EXPECT_EQ(e.gameWidth, 640);
    EXPECT_EQ(e.cellSize, 20);
    EXPECT_EQ(e.fadeKind, 3);
    // The flags are single characters of the header's '1010011': the first '1', the second '0',
    // the sixth '1'.
    EXPECT_EQ(e.header.headerFlag1, 1);
    EXPECT_EQ(e.header.headerFlag2, 0);
    EXPECT_EQ(e.header.headerFlag6, 1);
    EXPECT_TRUE(e.taskbarActive);
    EXPECT_FALSE(e.taskbarEnabled);
    EXPECT_EQ(e.header.taskbarY, 2 * 480 - 40);  // the taskbar sits at the top
    EXPECT_EQ(e.header.taskbarRoomName, "bar");
    EXPECT_EQ(e.header.taskbarHideDistance, 0);
    EXPECT_TRUE(e.mouse.coinMode);
    // The header's 500 ms value is 25 ticks of 20 ms.
    EXPECT_EQ(e.header.menuRoomFadeTicks, 25);
    EXPECT_EQ(e.header.textSceneFadeTicks, 2);  // 50 ms is 2.5 ticks: halves go to even
    EXPECT_EQ(e.header.coinFadeTime, 40);
    EXPECT_EQ(e.header.coinHotspotY, 240);  // 480 / 150 x 75
    // Cursor 1 has images 1 and 3, so its expected count is the highest index used, 3; cursor 2
    // has no images.
    EXPECT_EQ(e.mouse.imageCount[1], 3);
    EXPECT_EQ(e.mouse.imageCount[2], 0);
    // The hotspot comes from the '4' and '5' lines after each cursor's images.
    EXPECT_EQ(e.mouse.hotspots[1], (Point{4, 5}));
    // No room is named "hall" here, so the menu room is switched off.
    EXPECT_FALSE(e.header.menuRoomEnabled);
}

// Each code selects the game size; codes 320 and 200 are expected to be shown at double size.
TEST(GameReader, ResolutionCodes) {
    struct Case {
        const char* code;
        int width, height, displayWidth, displayHeight;
    };
    for (auto c : {Case{"640", 640, 480, 640, 480},
                   {"320", 320, 240, 640, 480},
                   {"800", 800, 600, 800, 600},
                   {"102", 1024, 768, 1024, 768},
                   {"200", 320, 200, 640, 400}}) {
        HeaderSpec header;
        header.resolution = c.code;
        Engine e;
        ASSERT_FALSE(readGameTexts(e, texts(header, "", ""))) << c.code;
        EXPECT_EQ(e.gameWidth, c.width) << c.code;
        EXPECT_EQ(e.gameHeight, c.height) << c.code;
        EXPECT_EQ(e.displayWidth, c.displayWidth) << c.code;
        EXPECT_EQ(e.displayHeight, c.displayHeight) << c.code;
        // fineCellSize is the width / 64; for example, 320 / 64 = 5.
        EXPECT_EQ(e.fineCellSize, c.width / 64.0) << c.code;
    }
}

// Walkmap lines hold two characters per cell, the blocked flag and then the script flag, column
// after column, so cell (x, y) starts at ((x - 1) * rows + y - 1) * 2.
TEST(GameReader, WalkmapSizeAndCellBits) {
    // Cell (1,1) blocked, (1,2) free with a script, (2,1) blocked with a script.
    auto line = [](size_t length, int rows) {
        std::string map(length, '0');
        map.replace(0, 4, "1001");
        // Offset rows * 2 is the first cell of column 2.
        map.replace(static_cast<size_t>(rows) * 2, 2, "11");
        return map;
    };
    struct Case {
        size_t length;
        int rows;
        bool lastCellFree;
    };
    // Lines of up to 15000 characters give a coarse map of 96 x 48 cells (9216 characters); longer
    // lines give a fine map of 192 x 96 cells, which takes 36864.
    for (auto c : {Case{15000, 48, true}, {15001, 96, false}, {36864, 96, true}}) {
        Engine e;
        const V v{22};
        ASSERT_FALSE(readGameTexts(e, texts({}, roomBlock(v, {"Hall", line(c.length, c.rows), {}}), "")));
        const Walkmap& map = e.rooms[1].walkmap;
        EXPECT_TRUE(map.blocked(1, 1)) << c.length;
        EXPECT_FALSE(map.hasScript(1, 1));
        EXPECT_FALSE(map.blocked(1, 2));
        EXPECT_TRUE(map.hasScript(1, 2));
        EXPECT_TRUE(map.blocked(2, 1));
        EXPECT_TRUE(map.hasScript(2, 1));
        // The last cell of the grid; a 15001-character line does not reach it.
        EXPECT_EQ(map.blocked(c.rows * 2, c.rows), !c.lastCellFree) << c.length;
        if (c.rows == 48) {
            EXPECT_TRUE(map.blocked(97, 1));  // outside a coarse map
        }
    }
    Engine e;  // a short line leaves the cells it does not reach blocked
    ASSERT_FALSE(readGameTexts(e, texts({}, roomBlock(V{22}, {"Hall", "00", {}}), "")));
    EXPECT_FALSE(e.rooms[1].walkmap.blocked(1, 1));
    EXPECT_TRUE(e.rooms[1].walkmap.blocked(1, 2));
}

TEST(GameReader, ItemFrames) {
    Engine e;
    const V v{22};
    ASSERT_FALSE(readGameTexts(
        e, texts({}, itemBlock(v, "Key", {"key.bmp;look(*x*)\xAFsay", "", ";wait"}) + itemBlock(v, "Empty", {}), "")));
    const RItem& key = e.items[1];
    // The count runs to the last filled frame, so the empty second frame still counts.
    EXPECT_EQ(key.frameCount[1], 3);
    EXPECT_EQ(key.frames[1].at(1).image, "key.bmp");
    EXPECT_EQ(key.frames[1].at(1).frameScript, "look(*x*);say");
    // ';wait' gives a frame with no image, only a script.
    EXPECT_EQ(key.frames[1].at(3).frameScript, "wait");
    // 15 is the delay line that itemBlock writes after each state's 25 frames.
    EXPECT_EQ(key.delay[1], 15);
    EXPECT_EQ(e.items[2].frameCount[1], 0);
    // An item with no frame lines stores no frames at all.
    EXPECT_EQ(e.items[2].frames[1].stored(), 0);
    EXPECT_EQ(e.itemCount, 2);
}

TEST(GameReader, ScriptBlocksFindTheirTargets) {
    const V v{22};
    const std::string world = itemBlock(v, "Key", {}) + characterBlock("Bob", "nobody", "Hall", 0, 0, 1) +
                              roomBlock(v, {"Hall", "", {{"Lamp", "x"}, {"Door", "x"}}}) +
                              roomBlock(v, {"Cellar", "", {{"Lamp", "x"}}}) +
                              roomBlock(v, {"Hall", "", {{"Chair", "x"}, {"Lamp", "x"}}});
    // With '#', column and row take three digits each ('#012005' is (12, 5)); without it they take
    // two ('1306' is (13, 6)); 'nowhere' matches no room, so the block goes to the room of the
    // block before.
    const std::string scripts =
        "//Walkmap #012005hall\r\nwide\r\n"
        "//Walkmap 1306hall\r\nnarrow\r\n"
        "//Walkmap 0101nowhere\r\ncurrent room\r\n"
        "//Object Lamp;Hall\r\nlast hall lamp\r\n"
        "//Object Door;Hall\r\nprevious slot\r\n"
        "//Room Cellar\r\ncellar (* one\r\ncomment *) on\r\n(* whole *)\r\n"
        "//Object Lamp;Nowhere\r\ncellar lamp\r\n"
        "//Item KEY\r\nkey\r\n\r\n"
        "//Item Nothing\r\nprevious item\r\n"
        "//Character Bob\r\nbob\r\n"
        "//Sound x\r\nskipped\r\n"
        "//Cutscene Intro\r\nsay\r\n"
        "//Cutscene Outro\r\n";
    Engine e;
    auto error = readGameTexts(e, texts({}, world, scripts));
    ASSERT_FALSE(error) << error->text();
    // rooms[1] and rooms[3] are both named Hall: the walkmap blocks are expected in the first and
    // the object blocks in the last.
    const Rroom& hall = e.rooms[1];
    const Rroom& cellar = e.rooms[2];
    const Rroom& lastHall = e.rooms[3];
    EXPECT_EQ(hall.walkmap.cellScript(12, 5), LineList{"wide"});
    EXPECT_EQ(hall.walkmap.cellScript(13, 6), LineList{"narrow"});
    EXPECT_EQ(hall.walkmap.cellScript(1, 1), LineList{"current room"});
    // "Door" is not in the last hall: the slot of the previous object block is used.
    EXPECT_EQ(lastHall.object(2).script, (LineList{"last hall lamp", "previous slot"}));
    EXPECT_EQ(cellar.object(1).script, LineList{"cellar lamp"});  // unknown room: the current one
    EXPECT_TRUE(hall.object(1).script.empty());
    // 'KEY' finds item Key regardless of case; the blank line is not kept; and 'Nothing' matches
    // no item, so its lines go to the previous item.
    EXPECT_EQ(e.items[1].script, (LineList{"key", "previous item"}));
    EXPECT_EQ(e.characters[1].script, LineList{"bob"});
    // The comment spanning two lines is cut from both, and the line that was all comment becomes
    // six spaces.
    EXPECT_EQ(cellar.script, (LineList{"cellar ", " on", "      "}));
    // The two Cutscene blocks become e.scripts; the Sound block adds nothing, and Outro, which has
    // no lines, has an empty script.
    ASSERT_EQ(e.scripts.size(), 2);
    EXPECT_EQ(e.scripts[1].name, "intro");
    EXPECT_TRUE(e.scripts[2].script.empty());
    EXPECT_EQ(e.konsole.log.back(), "\xA6   2 Scripts.");
}

// stripComments works on a whole LineList, so a comment opened on one line runs to the next '*)'
// on any later line.
TEST(GameReader, CommentsAreRemovedAcrossLines) {
    struct Case {
        LineList in, out;
    };
    // A line that a comment leaves empty becomes six spaces, a partly covered line keeps its
    // remains as they are, back-to-back comments both go, and a '*)' with no open comment stays.
    const Case cases[] = {
        {{"a (* b *) c"}, {"a  c"}},
        {{"(* all *)"}, {"      "}},
        {{"x (* open", "still", "closed *)y", "z"}, {"x ", "      ", "y", "z"}},
        {{"(*a*)(*b*)k"}, {"k"}},
        {{"no comment", "(* never closed", "gone"}, {"no comment", "      ", "      "}},
        {{"*) stray"}, {"*) stray"}},
    };
    for (const Case& c : cases) {
        LineList lines = c.in;
        stripComments(lines);
        EXPECT_EQ(lines, c.out) << c.in.front();
    }
}

TEST(GameReader, LanguagesAndNewMarks) {
    Lines lang;
    lang << "ignored";
    for (int list = 1; list <= 9; ++list)
        lang << "*NEU*main " + std::to_string(list) << (list == 9 ? "*/*German" : "*/*");
    for (int list = 1; list <= 9; ++list)
        lang << "*NEU*de " + std::to_string(list) << (list == 9 ? "*/*French" : "*/*");
    lang << "fr 1"
         << "*/*";
    GameTexts t = texts({}, "", "");
    t.file004 = lang.str();
    Engine e;
    ASSERT_FALSE(readGameTexts(e, t));
    // '*NEU*' is expected to be gone from main list 1 and German list 8, but kept in the other
    // lists checked.
    EXPECT_EQ(e.mainLanguage.lists[1], LineList{"main 1"});
    EXPECT_EQ(e.mainLanguage.lists[2], LineList{"*NEU*main 2"});
    EXPECT_EQ(e.mainLanguage.lists[4], LineList{"*NEU*main 4"});
    EXPECT_EQ(e.mainLanguage.lists[9], LineList{"*NEU*main 9"});
    ASSERT_EQ(e.languageCount, 2);
    EXPECT_EQ(e.languages[1].name, "German");
    EXPECT_EQ(e.languages[1].lists[8], LineList{"de 8"});
    EXPECT_EQ(e.languages[1].lists[2], LineList{"*NEU*de 2"});
    EXPECT_EQ(e.languages[2].name, "French");
    EXPECT_EQ(e.languages[2].lists[1], LineList{"fr 1"});
    EXPECT_TRUE(e.languages[2].lists[2].empty());  // the file ends inside the language
}

// Encodes as decodeArchivePassword expects: each of the first 20 characters is multiplied by 5, 4,
// 6 or 3 (one factor per group of five) and written as three digits, 60 digits in all; password
// needs at least 20 characters.
std::string encodePassword(const std::string& password) {
    std::string digits;
    for (int k = 1; k <= 20; ++k) {
        const int divisor = k <= 5 ? 5 : k <= 10 ? 4 : k <= 15 ? 6 : 3;
        const std::string group = std::to_string(static_cast<unsigned char>(password[k - 1]) * divisor);
        digits += std::string(3 - group.size(), '0') + group;
    }
    return digits;
}

TEST(GameReader, ArchivePassword) {
    // 'A' is 65, so the first five groups are 65 * 5 = 325 and the sixth is 65 * 4 = 260.
    EXPECT_EQ(encodePassword("AAAAAAAAAAAAAAAAAAAA").substr(0, 18), "325325325325325260");
    // Remainders of the integer division are dropped.
    EXPECT_EQ(decodeArchivePassword("329" + encodePassword("aBcDeFgHiJkLmNoPqRsT").substr(3)), "ABcDeFgHiJkLmNoPqRsT");
    // A trailing CR is accepted.
    EXPECT_EQ(decodeArchivePassword(encodePassword("Tessaly-Secret-2024!") + "\r"), "Tessaly-Secret-2024!");
    // Rejected inputs: 59 or 61 digits, a non-digit, a first group of 000 and a last group of 999.
    for (const std::string& bad : {std::string(59, '5'), std::string(61, '5'), "32x" + std::string(57, '5'),
                                   "000" + std::string(57, '5'), std::string(57, '5') + "999"})
        EXPECT_FALSE(decodeArchivePassword(bad)) << bad;

    GameTexts t = texts({}, "", "");
    t.file005 = encodePassword("Tessaly-Secret-2024!") + "\r\n";
    Engine e;
    ASSERT_FALSE(readGameTexts(e, t));
    EXPECT_EQ(e.archivePassword, "Tessaly-Secret-2024!");
    // The decoded password must not reach the console log.
    for (const std::string& line : e.konsole.log) EXPECT_EQ(line.find("Secret"), std::string::npos);

    t.file005 = "12345\r\n";
    Engine broken;
    auto error = readGameTexts(broken, t);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, "game.005");
    // The error text must not repeat the file's digits, and the password stays 'dudud', the value
    // the archive is opened with.
    EXPECT_EQ(error->text().find("12345"), std::string::npos);
    EXPECT_EQ(broken.archivePassword, "dudud");
}

TEST(GameReader, ConsoleSummary) {
    const V v{22};
    Engine e;
    ASSERT_FALSE(readGameTexts(
        e, texts({}, fullWorld(v) + roomBlock(v, {"Cellar", "", {}}), "//Cutscene A\r\nx\r\n//Cutscene B\r\ny\r\n")));
    // The summary is one header line, then one count per kind; there are two rooms because Cellar
    // is added to fullWorld's Hall.
    EXPECT_EQ(e.konsole.log, (LineList{"\xA6"
                                       "All Game Data read :",
                                       "\xA6   2 Rooms.", "\xA6   1 Characters.", "\xA6   1 Items.",
                                       "\xA6   1 Objects.", "\xA6   2 Scripts."}));
}

// One broken input: the game.001 and game.002 texts, plus the file, line and message the LoadError
// must carry.
struct ErrorCase {
    const char* name;
    std::string file001, file002;
    const char* file;
    int line;
    std::string message;
};

// Each case breaks one thing in otherwise valid version 3.2 (code 22) texts.
std::vector<ErrorCase> errorCases() {
    const V v{22};
    std::vector<ErrorCase> cases;
    const std::string good001 = header001({});
    const std::string cursors = cursors002();
    const std::string stray = "no block here\r\n";  // skipped, not an error

    std::string badNumber = cursors + stray + roomBlock(v, {});
    // 16 is the length of '//Room Hall', CR LF and '640', so only the room's width line changes.
    badNumber.replace(badNumber.find("//Room Hall\r\n640"), 16, "//Room Hall\r\n6x0");
    cases.push_back(
        {"number", good001, badNumber, "game.002", lineOf(badNumber, "6x0"), "'6x0' is not a valid integer value"});

    const std::string badBool = cursors + characterBlock("Bob", "x", "y", 1, 2, 1, "yes");
    cases.push_back(
        {"boolean", good001, badBool, "game.002", lineOf(badBool, "yes"), "'yes' is not a valid boolean value"});

    HeaderSpec badResolution;
    badResolution.resolution = "999";
    cases.push_back({"resolution", header001(badResolution), cursors, "game.001", 4, "unknown resolution code '999'"});

    HeaderSpec manyActions;
    manyActions.actions.assign(21, {"act", "Act"});
    const std::string actions001 = header001(manyActions);
    // Each action takes a key line and a label line, so the 21st action's key is two lines above
    // 'Mediapool :'.
    cases.push_back({"actions", actions001, cursors, "game.001", lineOf(actions001, "Mediapool :") - 2,
                     "too many actions: the limit is 20"});

    RoomSpec crowded;
    for (int i = 1; i <= 201; ++i) crowded.objects.push_back({"o" + std::to_string(i), "x"});
    const std::string crowded002 = cursors + roomBlock(v, crowded);
    // The error points at the 201st placed object, and the room name is reported in lowercase.
    cases.push_back({"placed objects", good001, crowded002, "game.002", lineOf(crowded002, ";;Roomobject o201"),
                     "too many placed objects in room 'hall': the limit is 200"});

    std::string manyRooms = cursors;
    for (int i = 1; i <= 1001; ++i) manyRooms += roomBlock(v, {"r" + std::to_string(i), "", {}});
    cases.push_back({"rooms", good001, manyRooms, "game.002", lineOf(manyRooms, "//Room r1001"),
                     "too many rooms: the limit is 1000"});

    // A truncated file reads empty lines, which are not numbers.
    cases.push_back(
        {"truncated", good001, "ignored\r\nignored\r\narrow\r\n", "game.002", 28, "'' is not a valid integer value"});
    return cases;
}

TEST(GameReader, ErrorsNameFileAndLine) {
    for (const ErrorCase& c : errorCases()) {
        // GameTexts is filled by hand so that each case sets both game.001 and game.002.
        GameTexts t;
        t.baseName = "game";
        t.file001 = c.file001;
        t.file002 = c.file002;
        t.file003 = scripts003("");
        Engine e;
        auto error = readGameTexts(e, t);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->file, c.file) << c.name;
        EXPECT_EQ(error->line, c.line) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
    }
    EXPECT_EQ((LoadError{"game.002", 12, "bad"}).text(), "game.002, line 12: bad");
    EXPECT_EQ((LoadError{"game.002", 0, "file not found"}).text(), "game.002: file not found");
}

// Writes the given files into the target folder, as an archive would.
class FakeArchive : public ArchiveService {
public:
    // Name and content of each file that extract writes into the target folder.
    std::map<std::string, std::string> files;
    // Entry names reported as refused, passed through as they are.
    std::vector<std::string> refused;
    // When not empty, the result fails with this text.
    std::string error;
    // Password of the last extract call.
    std::string passwordSeen;

    using ArchiveService::extract;
    ExtractResult extract(const std::filesystem::path&, const std::vector<std::string>& patterns,
                          const std::filesystem::path& targetDir, const std::string& password,
                          const ExtractLimits&) override {
        // Only the five text files are taken from the game data.
        EXPECT_EQ(patterns, (std::vector<std::string>{"*.001", "*.002", "*.003", "*.004", "*.005"}));
        passwordSeen = password;
        ExtractResult result;
        // Every file is written and listed as extracted, whatever the patterns and limits.
        for (const auto& [name, data] : files) {
            std::ofstream(targetDir / name, std::ios::binary) << data;
            result.extracted.push_back(name);
        }
        result.refused = refused;
        // Files are written even when an error is set; ok depends on error alone.
        result.ok = error.empty();
        result.error = error;
        return result;
    }
};

// Gives each test its own temporary game folder, named after the test, and an Engine wired to
// FakeArchive.
class ReadGameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tessaly_reader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers of an earlier run are cleared before the data folder is created.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        engine.paths = Paths::inGameFolder(dir);
        // engine keeps a pointer to archive; archive is declared first, so it is destroyed after
        // engine.
        engine.services.archive = &archive;
        const GameTexts t = texts({}, roomBlock(V{22}, {}), "//Room Hall\r\nx\r\n");
        // The three required files use different letter cases; game.004 and game.005 are left out.
        archive.files = {{"MyGame.001", t.file001}, {"mygame.002", t.file002}, {"MYGAME.003", t.file003}};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    FakeArchive archive;
    Engine engine;
};

TEST_F(ReadGameDataTest, FindsTheFilesInAnyLetterCase) {
    archive.files["mygame.005"] = encodePassword("Tessaly-Secret-2024!");
    auto error = readGameData(engine, "game.dat");
    ASSERT_FALSE(error) << error->text();
    // The archive is opened with 'dudud'; the password decoded from game.005 is what the engine
    // keeps.
    EXPECT_EQ(archive.passwordSeen, "dudud");
    // The game name takes the letter case of the .001 file.
    EXPECT_EQ(engine.gameName, "MyGame");
    EXPECT_EQ(engine.rooms[1].script, LineList{"x"});
    EXPECT_EQ(engine.archivePassword, "Tessaly-Secret-2024!");
}

TEST_F(ReadGameDataTest, MissingRequiredFileIsNamed) {
    archive.files.erase("mygame.002");
    auto error = readGameData(engine, "game.dat");
    ASSERT_TRUE(error);
    // The missing file is named with the .001 file's base name.
    EXPECT_EQ(error->text(), "MyGame.002: file not found");
}

TEST_F(ReadGameDataTest, ArchiveErrorsAreReportedAsTheArchiveGivesThem) {
    archive.error = "game.dat: cannot open archive (Not a zip archive)";
    auto error = readGameData(engine, "game.dat");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "game.dat: cannot open archive (Not a zip archive)");
}

TEST_F(ReadGameDataTest, RefusedEntriesAreLoggedAndTheGameStillReads) {
    // A refused entry is only logged, marked with kEngineMark, and the game still loads.
    archive.refused = {"../evil.001"};
    auto error = readGameData(engine, "game.dat");
    ASSERT_FALSE(error) << error->text();
    ASSERT_FALSE(engine.konsole.log.empty());
    EXPECT_EQ(engine.konsole.log.front(),
              std::string(1, kEngineMark) + "Entry '../evil.001' of game.dat refused: it would leave the data folder");
}

}  // namespace
}  // namespace tessaly

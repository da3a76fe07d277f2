// Games written by the builder read back through the game data reader, for each file
// version whose optional lines differ.
#include "gamebuilder/game_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "data/game_reader.h"
#include "platform/impl/zip_archive.h"
#include "world/limits.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace build;

// Removing the folder first clears out anything left under the same name before it is made again.
fs::path freshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("tessaly_tools_" + name + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

Room room(const std::string& name, std::vector<std::string> walkmap = {}) {
    Room r;
    r.name = name;
    r.walkmap = std::move(walkmap);
    return r;
}

Frame imageFrame(const std::string& image) {
    Frame f;
    f.image = image;
    return f;
}

// A game that uses every block kind, with mixed-case names to check lower-casing.
GameBuilder richGame(const std::string& version) {
    // The builder's lists are 0-based, while the engine's read-back tables are 1-based. The tests
    // below depend on this shift, for example cursors[1] here becomes mouse index 2.
    GameBuilder g;
    g.name = "Demo";
    g.header.version = version;
    g.header.fonts = {{"Arial", 100, "", 16}, {"Times", 0, "", 16}};
    g.header.startScript = "Intro";
    g.header.mainScript = "Main";
    g.header.interfaceRoom = "Bar";
    g.header.menuRoomEnabled = true;
    g.header.menuRoom = "Hall";
    g.header.taskbarHeight = 50;
    // Flag n is entry n - 1, so flag 2 is false, flag 4 is true and flag 6 is true, and the header
    // test expects headerFlag4 1, headerFlag2 0 and the taskbar at the top.
    g.header.flags = {true, false, false, true, false, true, true};
    g.header.wheelEnabled = true;
    // For versions with the wheel lines the test expects alpha 255 - 26 from this value. Other
    // versions keep 255.
    g.header.interfaceTransparency = 10;
    g.header.coinEnabled = true;
    g.header.coinRoom = "Coin";
    // "Door" reads back as "door", while the other two names keep their spelling. Each keeps its
    // value.
    g.header.booleans = {{"lamp", false}, {"Door", true}, {"lamp1", false}};
    // The empty middle image still counts, so cursor 2 has three images and "arrow2" is its third.
    // Cursor 1 reads back with none.
    g.cursors[1].images = {"arrow", "", "arrow2"};
    g.cursors[1].value = 3;
    g.cursors[1].hotspotX = 4;

    // Pool names keep their case ("Hallbg") while other names are lower-cased.
    g.addMedia(Archive::gfx, "Hallbg", "bmp", "BM-hall");
    g.addMedia(Archive::music, "theme", "mpeg", "music");
    g.addMedia(Archive::movie, "intro", "mpeg", "movie");

    ItemDef key{"Key", {}, {"on (click)", "{", "  take (key)", "}"}};
    // The first state has two frames and delay 7. The second has one frame, with an empty image
    // and script "x", and is read only by versions that have item states.
    key.states = {{{{"key1", "sound (a; b)"}, {"key2", ""}}, 7}, {{{"", "x"}}, 20}};
    g.items = {key};

    ObjectDef door{"Door", 40, 80, true, {}};
    // The empty middle frame sits between two real frames, so the state counts three frames.
    State closed{{{"door1", "door1b", "setnum (a; 1)", 1, 2, 3, 4}, {}, {"door3", "", "", 0, 0, 0, 0}}, 9};
    door.states = {closed};
    g.objects = {door};

    CharacterDef hero{"Hero", 255, 7, true, false, true, true, "steps", {"Dance"}, 2, 80, {}};
    // The anchor (5, 6) of this state moves Bob, placed at (100, 200), to (105, 206).
    CharacterState down{10, 20, 5, 6, {imageFrame("hero_d1")}, 4};
    hero.states = {down};
    g.characterDefs = {hero};
    g.characters = {{"Bob", "Hero", "Hall", 100, 200, 1, true, {"on (click)", "{", "}"}}};

    Room hall;
    hall.name = "Hall";
    hall.zoomStep = 6;
    hall.background = "Hallbg";
    // Columns are x and rows are y, both from 1. '#' is blocked, '.' is free, and 's' is free with
    // a cell script. Rows not given read as blocked.
    hall.walkmap = {"#.s", "..#"};
    hall.objects = {{"Door1", "Door", 100, 150, 2, 1, 12, {"on (use)", "{", "  loadroom (garden)", "}"}}};
    hall.script = {"on (enter)", "{", "  (* greet *) speech (bob; Hi)", "}"};
    // A script at cell (12, 5) sets the script flag on that cell even though the walkmap rows do
    // not reach it.
    hall.cellScripts = {{12, 5, {"setbool (lamp; true)"}}};
    hall.inventoryShown = true;
    hall.inventoryColumnSpacing = 1.5;
    Room garden;
    garden.name = "Garden";
    garden.fineWalkmap = true;
    garden.walkmap.assign(96, std::string(192, '#'));
    // Row 79, column 149 here is cell (150, 80) once the reader counts from 1.
    garden.walkmap[79][149] = '.';
    FxShape mirror = defaultFxShape(1);
    mirror.active = true;
    // Versions with fx shapes read a stored strength of 0 as 1. Other versions keep 125.
    mirror.strength = 0;
    mirror.name = "pond";
    garden.fxShapes = {mirror};
    g.rooms = {hall, garden};

    g.cutscenes = {{"Intro", {"loadroom (hall)"}}, {"Main", {"on (loop1)", "{", "}"}}};

    Language english;
    // The "*NEU*" prefix is removed from list 0 (engine list 1) but kept in list 1 (engine list
    // 2).
    english.lists[0] = {"*NEU*Hello", "Bye"};
    english.lists[1] = {"*NEU*voice1"};
    // The header test expects "with", the second entry here, as the use connective.
    english.lists[8] = {"look at", "with"};
    Language german;
    german.name = "German";
    german.lists[0] = {"Hallo", "Tschuess"};
    german.lists[8] = {"ansehen", "mit"};
    g.languages = {english, german};
    return g;
}

struct VersionCase {
    std::string version;
    // The number the reader reports as fileVersion: "2.4" gives 14 and "3.2" gives 22.
    int code;
    bool hasMainScript;  // 1.4 and 9.9
    bool hasZoomStep;    // 1.5 and 9.9
    bool hasFineFlag;    // 2.9 and 9.9
    bool hasFxShapes;    // 2.8 and 9.9
    bool hasFonts;       // 1.6, not 9.9
    bool hasFontFade;    // 2.3, not 9.9
    bool hasLooks;       // character options from 1.8, not 9.9
    bool hasExtraNames;  // 3.0, not 9.9
    bool hasScale;       // 1.9, not 9.9
    bool hasItemStates;  // 3.2, not 9.9
    bool hasWheel;       // 2.4, not 9.9
    bool hasCoin;        // 2.7 and 9.9
    bool hasMoviePool;   // 1.3, not 9.9
};

// gtest prints a failing parameter as just its version string.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.version; }

// Test names may not hold dots, so "2.4" becomes "v24".
std::string caseName(const testing::TestParamInfo<VersionCase>& info) {
    std::string n = "v" + info.param.version;
    n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
    return n;
}

class GameRoundTrip : public testing::TestWithParam<VersionCase> {
protected:
    void SetUp() override {
        // A TestParamInfo built from the parameter gives the folder the same label as the test
        // name.
        dir_ = freshDir(caseName({GetParam(), 0}));
        GameBuilder g = richGame(GetParam().version);
        // nullopt means the folder was written. On failure the test stops before reading.
        ASSERT_EQ(g.writeGameFolder(dir_), std::nullopt);
        engine_.paths = Paths::inGameFolder(dir_);
        engine_.gameDir = dir_.string();
        // Reading the media archives goes through this service.
        engine_.services.archive = &archive_;
        auto error = readGameData(engine_, "game.dat");
        ASSERT_FALSE(error) << error->text();
    }
    void TearDown() override { fs::remove_all(dir_); }

    const Rroom& roomNamed(const std::string& name) {
        int index = engine_.rooms.find(name);
        EXPECT_GE(index, 1) << name;
        return engine_.rooms[index];
    }

    fs::path dir_;
    // Members are destroyed in reverse order, so engine_ goes before the archive service it points
    // to.
    ZipArchiveService archive_;
    Engine engine_;
};

TEST_P(GameRoundTrip, HeaderSettingsFollowTheVersion) {
    const VersionCase& c = GetParam();
    const Engine& e = engine_;
    EXPECT_EQ(e.fileVersion, c.code);
    EXPECT_EQ(e.gameName, "Demo");
    EXPECT_EQ(e.gameWidth, 640);
    EXPECT_EQ(e.gameHeight, 480);
    EXPECT_EQ(e.startScriptName, "intro");
    EXPECT_EQ(e.header.mainScriptName, c.hasMainScript ? "main" : "");
    EXPECT_EQ(e.mainScriptIndex, c.hasMainScript ? e.scripts.find("main") : -1);
    EXPECT_EQ(e.header.interfaceRoomName, c.hasMainScript ? "bar" : "");
    // Only version 1.1 (code 1) lacks the menu room lines, so its flag reads false.
    EXPECT_EQ(e.header.menuRoomEnabled, c.code != 1) << "the menu room lines exist from 1.2 on";
    EXPECT_EQ(e.header.taskbarBaseY, 50);
    // With flag 6 the taskbar Y is 2 * 480 - 50 = 910 rather than the base 50.
    EXPECT_EQ(e.header.taskbarY, 2 * 480 - 50) << "flag 6 puts the taskbar at the top";
    EXPECT_EQ(e.header.headerFlag4, 1);
    EXPECT_EQ(e.header.headerFlag2, 0);
    EXPECT_EQ(e.fontCount, c.hasFonts ? 2 : 0);
    EXPECT_EQ(e.header.fontFadeTicks[1], c.hasFontFade ? 5 : 0);
    EXPECT_EQ(e.mouse.wheelEnabled, c.hasWheel);
    EXPECT_EQ(e.header.interfaceAlpha, c.hasWheel ? 255 - 26 : 255);
    EXPECT_EQ(e.header.coinEnabled, c.hasCoin);
    EXPECT_EQ(e.header.useConnective, "with");
}

TEST_P(GameRoundTrip, VariablesActionsCursorsAndPools) {
    const VersionCase& c = GetParam();
    const Engine& e = engine_;
    // Booleans are 1-based, so the three names fill indices 1 to 3 in the order written.
    ASSERT_EQ(e.booleans.size(), 3);
    EXPECT_EQ(e.booleans[1].name, "lamp");
    EXPECT_FALSE(e.booleans[1].value);
    EXPECT_EQ(e.booleans[2].name, "door");
    EXPECT_TRUE(e.booleans[2].value);
    EXPECT_EQ(e.booleans[3].name, "lamp1");
    EXPECT_FALSE(e.booleans[3].value);

    // richGame sets no action names, yet the fourth name is expected to be "talk" / "talk to" in
    // every version.
    EXPECT_EQ(e.actionNames[4].key, "talk");
    EXPECT_EQ(e.actionNames[4].label, "talk to");

    EXPECT_EQ(e.mouse.images[2][3], "arrow2");
    EXPECT_EQ(e.mouse.imageCount[2], 3);
    EXPECT_EQ(e.mouse.imageCount[1], 0);
    EXPECT_EQ(e.mouse.cursorValue[2], 3);
    EXPECT_EQ(e.mouse.hotspots[2].x, 4);

    ASSERT_EQ(e.imagePool.size(), 1);
    EXPECT_EQ(e.imagePool.names[0], "Hallbg") << "pool names are kept as written";
    EXPECT_EQ(e.imagePool.files[0], "bmp");
    EXPECT_EQ(e.imageSlotCount, 11);
    ASSERT_EQ(e.musicPool.size(), 1);
    EXPECT_EQ(e.musicPool.files[0], c.hasMoviePool ? "peg" : "mpeg");
    EXPECT_EQ(e.moviePool.size(), c.hasMoviePool ? 1 : 0);
}

TEST_P(GameRoundTrip, DefinitionsAndFrames) {
    const VersionCase& c = GetParam();
    const Engine& e = engine_;
    ASSERT_EQ(e.items.size(), 1);
    const RItem& key = e.items[1];
    EXPECT_EQ(key.name, "key");
    EXPECT_EQ(key.frames[1].at(1).frameScript, "sound (a; b)");
    EXPECT_EQ(key.frameCount[1], 2);
    EXPECT_EQ(key.delay[1], 7);
    EXPECT_EQ(key.frameCount[2], c.hasItemStates ? 1 : 0);

    ASSERT_EQ(e.objects.size(), 1);
    const Robj& door = e.objects[1];
    EXPECT_EQ(door.name, "door");
    EXPECT_EQ(door.width, 40);
    EXPECT_TRUE(door.additive);
    const Rframe& f = door.frames[1].at(1);
    EXPECT_EQ(f.image2, "door1b");
    EXPECT_EQ(f.frameScript, "setnum (a; 1)");
    EXPECT_EQ((std::array{f.imageX, f.imageY, f.image2X, f.image2Y}), (std::array{1, 2, 3, 4}));
    EXPECT_EQ(door.frameCount[1], 3) << "an empty frame between two frames still counts";
    EXPECT_EQ(door.frameCount[2], 0);
    EXPECT_EQ(door.delay[1], 9);

    ASSERT_EQ(e.characterDefs.size(), 1);
    const Rcharacter& hero = e.characterDefs[1];
    EXPECT_EQ(hero.walkSpeed, 7);
    EXPECT_EQ(hero.noZoom, c.hasLooks);
    EXPECT_EQ(hero.walkSound, c.hasLooks ? "steps" : "");
    // With extra names the written "Dance" reads as "dance". With only the character options the
    // default "extra 1" appears, and otherwise the name is empty.
    EXPECT_EQ(hero.extraNames[1], c.hasExtraNames ? "dance" : (c.hasLooks ? "extra 1" : ""));
    EXPECT_EQ(hero.extraNames[2], c.hasLooks ? "extra 2" : "");
    // Versions without the scale line give 100.
    EXPECT_EQ(hero.scale, c.hasScale ? 80 : 100);
    EXPECT_EQ(hero.anchors[1], (Point{5, 6}));
    EXPECT_EQ(hero.frameCount[1], 1);
}

TEST_P(GameRoundTrip, RoomsWalkmapsAndPlacedObjects) {
    const VersionCase& c = GetParam();
    ASSERT_EQ(engine_.roomCount, 2);
    const Rroom& hall = roomNamed("hall");
    EXPECT_EQ(hall.zoomStep, c.hasZoomStep ? 6 : 3);
    EXPECT_EQ(hall.backgroundImage, "Hallbg");
    EXPECT_FALSE(hall.fineWalkmap);
    EXPECT_TRUE(hall.inventoryShown);
    EXPECT_DOUBLE_EQ(hall.inventoryColumnSpacing, 1.5);
    EXPECT_DOUBLE_EQ(hall.inventoryRowSpacing, 1.0);
    const Walkmap& map = hall.walkmap;
    EXPECT_TRUE(map.blocked(1, 1));
    EXPECT_FALSE(map.blocked(2, 1));
    EXPECT_FALSE(map.blocked(3, 1));
    EXPECT_TRUE(map.hasScript(3, 1));
    EXPECT_FALSE(map.hasScript(2, 1));
    EXPECT_TRUE(map.blocked(3, 2));
    EXPECT_TRUE(map.blocked(1, 3)) << "rows not given stay blocked";
    EXPECT_TRUE(map.hasScript(12, 5)) << "a cell with a script gets the flag";
    EXPECT_EQ(map.cellScript(12, 5), (LineList{"setbool (lamp; true)"}));

    ASSERT_EQ(hall.objectCount, 1);
    const Rroomobj& door = hall.object(1);
    EXPECT_EQ(door.name, "door1");
    EXPECT_EQ(door.objectName, "door");
    EXPECT_EQ(door.objectIndex, 1);
    EXPECT_FLOAT_EQ(door.x, 100.0f);
    EXPECT_EQ(door.moveTargetY, 150);
    EXPECT_EQ((std::array{door.state, door.depthClass, door.layer}), (std::array{2, 1, 12}));
    EXPECT_EQ(door.script.size(), 4u);

    const Rroom& garden = roomNamed("garden");
    EXPECT_EQ(garden.fineWalkmap, c.hasFineFlag);
    EXPECT_FALSE(garden.walkmap.blocked(150, 80)) << "a long walkmap line is a 192 x 96 grid in every version";
    EXPECT_TRUE(garden.walkmap.blocked(149, 80));
    const Rfxshape& shape = garden.fxShapes[1];
    EXPECT_EQ(shape.active, c.hasFxShapes);
    EXPECT_EQ(shape.strength, c.hasFxShapes ? 1 : 125) << "a stored strength 0 reads as 1";
    EXPECT_EQ(garden.fxShapes[2].points[0], 210);
}

TEST_P(GameRoundTrip, CharactersAndScripts) {
    const Engine& e = engine_;
    ASSERT_EQ(e.characterCount, 1);
    const Rroomchar& bob = e.characters[1];
    EXPECT_EQ(bob.name, "bob");
    EXPECT_EQ(bob.characterName, "hero");
    EXPECT_EQ(bob.roomName, "hall");
    EXPECT_FLOAT_EQ(bob.x, 105.0f) << "the anchor of the facing state moves the position";
    EXPECT_FLOAT_EQ(bob.y, 206.0f);
    // The goal is the 20-pixel cell counted from 1: 105 / 20 + 1 = 6 and 206 / 20 + 1 = 11.
    EXPECT_EQ(bob.goalX, 105 / 20 + 1);
    EXPECT_EQ(bob.goalY, 206 / 20 + 1);
    EXPECT_EQ(bob.script.size(), 3u);

    const Rroom& hall = roomNamed("hall");
    ASSERT_EQ(hall.script.size(), 4u);
    // Taking "(* greet *)" out of "  (* greet *) speech" leaves the two leading spaces plus the
    // space that followed it.
    EXPECT_EQ(hall.script[2], "   speech (bob; Hi)") << "comments are removed";
    EXPECT_EQ(e.items[1].script.size(), 4u);
    EXPECT_EQ(e.scripts.size(), 2);
    EXPECT_EQ(e.scripts[e.scripts.find("intro")].script, (LineList{"loadroom (hall)"}));
}

TEST_P(GameRoundTrip, Languages) {
    const Engine& e = engine_;
    EXPECT_EQ(e.mainLanguage.lists[1], (LineList{"Hello", "Bye"})) << "*NEU* is removed";
    EXPECT_EQ(e.mainLanguage.lists[2], (LineList{"*NEU*voice1"})) << "but kept in the second list";
    EXPECT_EQ(e.mainLanguage.lists[9], (LineList{"look at", "with"}));
    ASSERT_GE(e.languageCount, 1);
    EXPECT_EQ(e.languages[1].name, "German");
    EXPECT_EQ(e.languages[1].lists[1], (LineList{"Hallo", "Tschuess"}));
    EXPECT_EQ(e.languages[1].lists[9], (LineList{"ansehen", "mit"}));
}

// Short names keep the version table below readable.
constexpr bool Y = true, N = false;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Versions, GameRoundTrip, testing::Values(
    //        version code main zoom fine fx fonts fade looks extra scale items wheel coin movie
    VersionCase{"1.1",  1, N,   N,   N,   N, N,    N,   N,    N,    N,    N,    N,    N,   N},
    VersionCase{"1.5",  5, Y,   Y,   N,   N, N,    N,   N,    N,    N,    N,    N,    N,   Y},
    VersionCase{"2.4", 14, Y,   Y,   N,   N, Y,    Y,   Y,    N,    Y,    N,    Y,    N,   Y},
    VersionCase{"3.2", 22, Y,   Y,   Y,   Y, Y,    Y,   Y,    Y,    Y,    Y,    Y,    Y,   Y},
    VersionCase{"9.9", 99, Y,   Y,   Y,   Y, N,    N,   N,    N,    N,    N,    N,    Y,   N}),
    caseName);
// clang-format on

TEST(ArchivePassword, EncodesEveryCharacterSoTheReaderGetsItBack) {
    // Twenty characters give 60 digits, three for each character. The checks pin the first group
    // as 'S' (83) * 5 = 415 and the last as 'Z' (90) * 3 = 270.
    const std::string password = "Secret-Pass_~ 0123AZ";
    std::string digits = encodeArchivePassword(password);
    ASSERT_EQ(digits.size(), 60u);
    EXPECT_EQ(digits.substr(0, 3), std::to_string('S' * 5));
    EXPECT_EQ(digits.substr(57, 3), std::to_string('Z' * 3));
    EXPECT_EQ(decodeArchivePassword(digits), password);
}

TEST(ArchivePassword, GamePasswordProtectsTheMediaArchives) {
    fs::path dir = freshDir("password");
    GameBuilder g;
    // Exactly 20 characters. Validation refuses a shorter one.
    g.password = "abcdefghijklmnopqrst";
    g.addMedia(Archive::gfx, "logo", "bmp", "BMdata");
    g.rooms = {room("r")};
    ASSERT_EQ(g.writeGameFolder(dir), std::nullopt);
    // A folder written with a password also holds these two files.
    EXPECT_TRUE(fs::exists(dir / "bass.dll"));
    EXPECT_TRUE(fs::exists(dir / "data" / "unzdll.dll"));

    Engine engine;
    ZipArchiveService archive;
    engine.paths = Paths::inGameFolder(dir);
    engine.services.archive = &archive;
    auto error = readGameData(engine, "game.dat");
    ASSERT_FALSE(error) << error->text();
    EXPECT_EQ(engine.archivePassword, g.password);

    fs::path out = dir / "out";
    // Any other password fails to extract.
    EXPECT_FALSE(archive.extract(dir / "data" / "gfx.dat", {"*"}, out, "dudud").ok);
    // The pattern "logo*bmp" matches the stored name logo.bmp.
    ExtractResult result = archive.extract(dir / "data" / "gfx.dat", {"logo*bmp"}, out, engine.archivePassword);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::exists(out / "logo.bmp"));
    fs::remove_all(dir);
}

// Each case spoils a default builder. validate() must return a message that contains the expected
// fragment.
TEST(GameBuilderValidation, RefusesWhatWouldReadBackDifferently) {
    struct Case {
        const char* what;
        void (*spoil)(GameBuilder&);
        const char* expected;
    };
    const Case cases[] = {
        {"script line like a header",
         [](GameBuilder& g) {
             g.cutscenes = {{"a", {"//Room x"}}};
         },
         "\"//\""},
        {"walkmap cell", [](GameBuilder& g) { g.rooms = {room("r", {"x"})}; }, "walkmap"},
        {"walkmap too wide", [](GameBuilder& g) { g.rooms = {room("r", {std::string(97, '.')})}; }, "longer"},
        {"short password", [](GameBuilder& g) { g.password = "short"; }, "20 characters"},
        {"language end line",
         [](GameBuilder& g) {
             g.languages.resize(1);
             g.languages[0].lists[3] = {"*/*x"};
         },
         "*/*"},
        {"unknown version", [](GameBuilder& g) { g.header.version = "4.0"; }, "version"},
        {"empty name", [](GameBuilder& g) { g.items = {ItemDef{}}; }, "item"},
    };
    for (const auto& c : cases) {
        GameBuilder g;
        c.spoil(g);
        auto error = g.validate();
        ASSERT_TRUE(error) << c.what;
        EXPECT_NE(error->find(c.expected), std::string::npos) << c.what << ": " << *error;
    }
}

// Sizes and positions at the ends of the int range are brought within the world's bounds
// on reading, so later sums of them (camera, group offsets) cannot overflow.
TEST(GameReading, ExtremeSizesAndPositionsAreClamped) {
    GameBuilder g;
    build::Room room;
    room.name = "vast";
    // Values at the ends of the int range read back as plus or minus kMaxCoordinate. A negative
    // height becomes 0.
    room.width = 2147483647;
    room.height = -2147483647;
    room.scrollX = -2147483647;
    room.objects = {build::PlacedObject{"rock", "rock", 2147483647, -2147483647, 1, 1, 1, {}}};
    g.rooms = {room};
    g.characters = {build::Character{"hero", "person", "vast", -2147483647, 2147483647, 1, true, {}}};
    // The three texts go straight to the reader, with no folder written and the last two parts
    // left out.
    GameTexts texts{"game", g.text001(), g.text002(), g.text003(), std::nullopt, std::nullopt};
    Engine engine;
    ASSERT_EQ(readGameTexts(engine, texts), std::nullopt);
    const Rroom& vast = engine.rooms[engine.rooms.find("vast")];
    EXPECT_EQ(vast.width, kMaxCoordinate);
    EXPECT_EQ(vast.height, 0);
    EXPECT_EQ(vast.scrollX, -kMaxCoordinate);
    EXPECT_EQ(vast.objects[0].x, kMaxCoordinate);
    EXPECT_EQ(vast.objects[0].moveTargetY, -kMaxCoordinate);
    const Rroomchar& hero = engine.characters[engine.characters.find("hero")];
    EXPECT_EQ(hero.x, -kMaxCoordinate);
    EXPECT_EQ(hero.y, kMaxCoordinate);
}

}  // namespace
}  // namespace tessaly

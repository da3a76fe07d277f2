// The packer: game sources in, a readable game folder out; bad sources name the file
// and the place in it and exit with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <random>
#include <sstream>

#include "data/game_reader.h"
#include "gamebuilder/game_source.h"
#include "platform/impl/zip_archive.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Runs the packer on a fresh temporary folder and checks both outcomes. Good sources become a game
// folder that the game reader loads back. Bad sources make it exit with 1, print a message naming
// the file and place, and leave no game.dat behind. SetUp creates a randomly named root with
// src/scripts and src/images, and write() fills src. pack() runs runPack with stdout and stderr
// captured into output_ and errors_. read() points an Engine at the out folder and at the
// fixture's zip service before reading game.dat, and TearDown removes the whole root so each test
// starts empty.
class PackTest : public testing::Test {
protected:
    void SetUp() override {
        // A random number in the folder name keeps separate runs from sharing a root.
        root_ = fs::temp_directory_path() / ("tessaly_pack_" + std::to_string(std::random_device{}()));
        fs::create_directories(source() / "scripts");
        fs::create_directories(source() / "images");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path source() const { return root_ / "src"; }
    fs::path out() const { return root_ / "out"; }
    void write(const fs::path& relative, const std::string& text) {
        // Binary mode keeps CRLF line ends in the text exactly as written; the temporary stream
        // flushes and closes at the end of the statement, and the parent folder must already
        // exist.
        std::ofstream(source() / relative, std::ios::binary) << text;
    }
    int pack(const fs::path& from) {
        std::ostringstream o, e;
        // The two arguments are the source folder and the output game folder, matching the
        // SOURCE_DIR OUT_GAME_DIR usage checked further down.
        int code = runPack({from.string(), out().string()}, o, e);
        // Both streams are kept so that failing assertions can print them.
        errors_ = e.str();
        output_ = o.str();
        return code;
    }
    // Returns the reader's error, or an empty optional when game.dat loaded; the engine keeps a
    // pointer to the fixture's archive_ member.
    std::optional<LoadError> read(Engine& engine) {
        engine.paths = Paths::inGameFolder(out());
        engine.services.archive = &archive_;
        return readGameData(engine, "game.dat");
    }

    fs::path root_;
    std::string errors_, output_;
    ZipArchiveService archive_;
};

// The mixed-case names Lamp, Hall and bg.BMP check that the packed game holds them in lower case;
// the room's background "bg" refers to the picture "Bg", and the escaped é checks the text
// conversion.
constexpr const char* kTinyGame = R"json({
  "name": "tiny",
  "header": { "version": "3.2", "startScript": "go", "booleans": [ { "name": "Lamp", "value": true } ] },
  "media": { "images": [ { "name": "Bg", "file": "images/bg.BMP" } ] },
  "rooms": [ { "name": "Hall", "width": 40, "height": 40, "background": "bg", "walkmap": [ "#.", "s#" ],
               "script": { "file": "scripts/hall.txt" } } ],
  "cutscenes": [ { "name": "go", "script": [ "loadroom (hall)", "speech (self; Caf\u00e9)" ] } ]
})json";

TEST_F(PackTest, TinySourceBecomesAReadableGame) {
    write("game.json", kTinyGame);
    // The script mixes CRLF and LF line ends; both are split into plain lines, as the LineList
    // check below shows.
    write("scripts/hall.txt", "on (enter)\r\n{\r\n}\n");
    write("images/bg.BMP", "BM-picture");
    ASSERT_EQ(pack(source()), 0) << errors_;
    EXPECT_NE(output_.find("(1 room, 2 scripts)"), std::string::npos) << output_;

    Engine engine;
    auto error = read(engine);
    ASSERT_FALSE(error) << error->text();
    int hall = engine.rooms.find("hall");
    // Table indices start at 1, so a room that exists is found at 1 or more.
    ASSERT_GE(hall, 1);
    EXPECT_EQ(engine.rooms[hall].script, (LineList{"on (enter)", "{", "}"}));
    // Walkmap rows run top to bottom and x is the column: row "#." leaves cell (2, 1) open, and
    // the "s" in row "s#" gives cell (1, 2) a script.
    EXPECT_FALSE(engine.rooms[hall].walkmap.blocked(2, 1));
    EXPECT_TRUE(engine.rooms[hall].walkmap.hasScript(1, 2));
    EXPECT_EQ(engine.scripts[engine.scripts.find("go")].script[1], "speech (self; Caf\xE9)")
        << "UTF-8 sources become Windows-1252 game text";
    // Booleans are indexed from 1 and their names are lower-cased.
    EXPECT_EQ(engine.booleans[1].name, "lamp");
    ASSERT_EQ(engine.imagePool.size(), 1);
    // The pool records the lower-cased extension of each stored picture, here bmp from bg.BMP.
    EXPECT_EQ(engine.imagePool.files[0], "bmp");

    // The picture lies in data/gfx.dat; the pattern bg.bmp finds it, and it comes out as Bg.bmp,
    // named after the picture, holding the source bytes unchanged.
    ExtractResult extracted = archive_.extract(out() / "data" / "gfx.dat", {"bg.bmp"}, root_ / "x", "dudud");
    ASSERT_TRUE(extracted.ok) << extracted.error;
    std::ifstream picture(root_ / "x" / "Bg.bmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), {}), "BM-picture");
}

// Each case writes one game.json, then checks for exit code 1, the expected fragment in stderr and
// the absence of game.dat.
TEST_F(PackTest, BadSourcesNameTheFileAndThePlace) {
    struct Case {
        const char* what;
        std::string json;
        const char* expected;
    };
    // Builds one object state with 31 empty frames, one more than the limit of 30 that the message
    // names.
    std::string manyFrames = R"({"objects": [ {"name": "a", "states": [ {"frames": [{})";
    for (int i = 1; i < 31; ++i) manyFrames += ",{}";
    manyFrames += "]} ]} ]}";
    // Expected texts are fragments searched anywhere in stderr; the longer ones also pin the file
    // name, the JSON path or the line and column, the shorter ones only the reason.
    const Case cases[] = {
        {"syntax", "{\n  \"rooms\": [ }", "game.json: line 2, column 14: not valid JSON"},
        {"wrong type", R"({"rooms": [ {"name": "a", "width": "wide"} ]})",
         "game.json: rooms[0].width: expected an integer"},
        {"unknown key", R"({"rooms": [ {"name": "a", "widht": 3} ]})", "rooms[0].widht: unknown key"},
        {"missing name", R"({"items": [ {} ]})", "items[0]: \"name\" is missing"},
        {"file outside", R"({"cutscenes": [ {"name": "a", "script": {"file": "../secret.txt"}} ]})",
         "cutscenes[0].script.file: \"../secret.txt\" is not a path inside"},
        {"link leaving the folder", R"({"cutscenes": [ {"name": "a", "script": {"file": "link.txt"}} ]})",
         "\"link.txt\" is not a path inside"},
        {"absolute file", R"({"media": {"images": [ {"name": "a", "file": "/etc/passwd"} ]}})", "is not a path inside"},
        {"missing file", R"({"media": {"images": [ {"name": "a", "file": "images/none.bmp"} ]}})", "is not a file"},
        {"no extension", R"({"media": {"images": [ {"name": "a", "file": "noext"} ]}})", "needs an extension"},
        {"broken PNG", R"({"media": {"images": [ {"name": "a", "file": "noext.png"} ]}})",
         "media.images[0].file: \"noext.png\": not a readable PNG picture"},
        {"not cp1252", R"({"rooms": [ {"name": "\u4e00"} ]})", "rooms[0].name: a character has no Windows-1252 form"},
        {"bad walkmap", R"({"rooms": [ {"name": "a", "walkmap": ["x"]} ]})", "game.json: room \"a\""},
        {"too many frames", manyFrames, "objects[0].states[0].frames: at most 30"},
    };
    // secret.txt lies in the root, outside src, so both the ../ path and the symlink lead out of
    // the source folder.
    std::ofstream(root_ / "secret.txt") << "outside";
    // noext and noext.png exist, so their cases fail on the missing extension and the unreadable
    // picture rather than on a missing file.
    write("noext", "data");
    write("noext.png", "\x89PNG\r\n\x1a\n broken");
    // create_symlink throws where the file system or user cannot make links, which fails the whole
    // test.
    fs::create_symlink(root_ / "secret.txt", source() / "link.txt");
    for (const auto& c : cases) {
        // Only game.json changes between cases and out is never cleared, so the game.dat check
        // also shows that no earlier case left one behind.
        write("game.json", c.json);
        EXPECT_EQ(pack(source()), 1) << c.what;
        EXPECT_NE(errors_.find(c.expected), std::string::npos) << c.what << ": " << errors_;
        EXPECT_FALSE(fs::exists(out() / "data" / "game.dat")) << c.what;
    }
}

// A small sound game; each broken source below changes one thing of it.
std::string strictGame(std::map<std::string, std::string> change) {
    // Defaults for each {KEY} placeholder in the template below; with them, and the door script
    // the test supplies, the game packs.
    std::map<std::string, std::string> parts{
        {"BG", "bg"},
        {"OBJ", "doorDef"},
        {"DEF", "heroDef"},
        {"ROOM", "Hall"},
        {"WALK", R"(["..", ".#"])"},
        {"CELL", "2"},
        {"LINE", "speech (self; Hello)"},
        {"FILE", ""},
    };
    // Keys in change override the defaults.
    for (auto& [key, value] : change) parts[key] = value;
    // WALK and CELL are spliced in without quotes because they are a JSON array and a number.
    std::string text = R"js({
  "header": { "startScript": "start" },
  "media": { "images": [ { "name": "Bg", "file": "images/bg.bmp" } ] },
  "objects": [ { "name": "doorDef" } ],
  "characterDefs": [ { "name": "heroDef" } ],
  "characters": [ { "name": "Hero", "definition": "{DEF}", "room": "{ROOM}" } ],
  "rooms": [ { "name": "Hall", "width": 40, "height": 40, "background": "{BG}", "walkmap": {WALK},
               "objects": [ { "name": "Door", "object": "{OBJ}",
                              "script": { "file": "scripts/door.txt" } } ],
               "cellScripts": [ { "x": {CELL}, "y": 1, "script": [ "speech (self; cell)" ] } ] } ],
  "cutscenes": [ { "name": "start", "script": [ "loadroom (hall)", "{LINE}" ] } ]
})js";
    for (const auto& [key, value] : parts)
        for (size_t at; (at = text.find("{" + key + "}")) != std::string::npos;) text.replace(at, key.size() + 2, value);
    return text;
}

// Every name resolves, walkmaps fit their rooms and scripts pass the game checker, or
// nothing is written and the message names the place.
TEST_F(PackTest, BrokenSourcesAreRefusedAtTheirPlace) {
    // door is the whole text of scripts/door.txt for the case, so script-file errors can be tested
    // with an unchanged game.json.
    struct Case {
        const char* what;
        std::map<std::string, std::string> change;
        const char* door;  // the door's script file
        const char* expected;
    };
    // A door script that passes the checker, because strictGame's room has an object named Door.
    const char* goodDoor = "on (click)\n{\n  setobj (Door; 2)\n}\n";
    // Inline scripts are reported by JSON path and script files by file:line, with close names
    // suggested. A 40 x 40 room has 2 x 2 coarse walk cells, so three rows, a row of three cells
    // or a cell at x = 3 are refused.
    const Case cases[] = {
        {"unknown background", {{"BG", "nope"}}, goodDoor,
         "game.json: rooms[0].background: no picture named \"nope\" in media"},
        {"unknown object definition", {{"OBJ", "dorDef"}}, goodDoor,
         "game.json: rooms[0].objects[0].object: no object definition named \"dorDef\" in objects (did you mean "
         "\"doorDef\"?)"},
        {"unknown character definition", {{"DEF", "villain"}}, goodDoor,
         "game.json: characters[0].definition: no character definition named \"villain\""},
        {"character in no room", {{"ROOM", "Cellar"}}, goodDoor, "game.json: characters[0].room: no room named \"Cellar\""},
        {"script names a missing room", {{"LINE", "loadroom (cellar)"}}, goodDoor,
         "game.json: cutscenes[0].script[1]: no room named 'cellar'"},
        {"misspelt command", {{"LINE", "speach (self; Hi)"}}, goodDoor,
         "game.json: cutscenes[0].script[1]: unknown command 'speach' (did you mean 'speech'?)"},
        {"unclosed bracket", {{"LINE", "speech (self; Hi"}}, goodDoor,
         "game.json: cutscenes[0].script[1]: 'speech (self; Hi' has no closing ')'"},
        {"too few fields", {{"LINE", "walkto (self; 3)"}}, goodDoor, "cutscenes[0].script[1]: 'walkto' needs 3 fields"},
        {"walkmap rows", {{"WALK", R"(["..", "..", ".."])"}}, goodDoor,
         "game.json: rooms[0].walkmap: has 3 rows; a 40 x 40 room with a coarse walkmap has 2 x 2 cells"},
        {"walkmap columns", {{"WALK", R"(["...", ".."])"}}, goodDoor, "game.json: rooms[0].walkmap[0]: has 3 cells"},
        {"cell outside the map", {{"CELL", "3"}}, goodDoor,
         "game.json: rooms[0].cellScripts[0]: cell (3, 1) is outside the room's 2 x 2 walk cells"},
        {"brace left open in a file", {}, "on (click)\n{\n  setobj (Door; 2)\n", "scripts/door.txt:2: error: '{' left open"},
        {"missing object in a file", {}, "on (click)\n{\n  setobj (Dor; 2)\n}\n",
         "scripts/door.txt:3: error: no room object or group named 'Dor' (did you mean 'Door'?)"},
        {"stray brace in a file", {}, "on (click)\n  setobj (Door; 2)\n}\n",
         "scripts/door.txt:3: error: '}' without a matching '{'"},
    };
    // Written once, since only game.json and door.txt change from case to case.
    write("images/bg.bmp", "BM");
    for (const Case& c : cases) {
        write("game.json", strictGame(c.change));
        write("scripts/door.txt", c.door);
        EXPECT_EQ(pack(source()), 1) << c.what;
        EXPECT_NE(errors_.find(c.expected), std::string::npos) << c.what << ": " << errors_;
        EXPECT_FALSE(fs::exists(out() / "data" / "game.dat")) << c.what;
    }
    // The unchanged game packs; a warning is printed and packing goes on.
    write("game.json", strictGame({{"LINE", "waitress (1)"}}));
    write("scripts/door.txt", goodDoor);
    // The game packs and exits with 0 even though the check below expects a warning.
    ASSERT_EQ(pack(source()), 0) << errors_;
    // The warning about waitress goes to stdout, not to stderr.
    EXPECT_NE(output_.find("game.json: cutscenes[0].script[1]: warning: 'waitress' runs as 'wait'"), std::string::npos)
        << output_;
    EXPECT_NE(output_.find("(1 room, 3 scripts)"), std::string::npos) << output_;
}

// The runtime draws no PNG: the packer stores a drawable format and says so (the pixels
// are compared through the image loader in the image tests).
TEST_F(PackTest, PngPicturesAreConvertedAndSaidSo) {
    // One extension is lower case and one upper case; both are recognised as PNG.
    write("game.json", R"({"media": {"images": [ {"name": "Glass", "file": "images/glass.png"},
                                                 {"name": "Wall", "file": "images/wall.PNG"} ]},
                           "cutscenes": [ {"name": "start"} ]})");
    // copy_file throws if the target already exists; TearDown's removal keeps tests from meeting
    // each other's files.
    auto copy = [this](const char* fixture, const char* to) {
        fs::copy_file(fs::path(TESSALY_FIXTURES) / "images" / fixture, source() / "images" / to);
    };
    copy("png_rgba.png", "glass.png");
    copy("png_rgb.png", "wall.PNG");
    ASSERT_EQ(pack(source()), 0) << errors_;
    // A picture with graded transparency becomes a PNJ pair, stored as Glass.pnj and Glass.pna; an
    // opaque one becomes a BMP.
    EXPECT_NE(output_.find("media.images[0].file: \"images/glass.png\": PNG with graded transparency stored as a "
                           "PNJ pair"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("media.images[1].file: \"images/wall.PNG\": opaque PNG stored as a BMP picture"),
              std::string::npos)
        << output_;

    Engine engine;
    auto error = read(engine);
    ASSERT_FALSE(error) << error->text();
    ASSERT_EQ(engine.imagePool.size(), 2);
    EXPECT_EQ(engine.imagePool.files[0], "pnj");
    EXPECT_EQ(engine.imagePool.files[1], "bmp");
    ExtractResult extracted =
        archive_.extract(out() / "data" / "gfx.dat", {"glass.*", "wall.*"}, root_ / "x", "dudud");
    ASSERT_TRUE(extracted.ok) << extracted.error;
    for (const char* file : {"Glass.pnj", "Glass.pna", "Wall.bmp"}) EXPECT_TRUE(fs::exists(root_ / "x" / file)) << file;
}

// Without game.json the packer exits with 1 and names the missing description; --help exits with 0
// and prints usage, and a single argument exits with 2.
TEST_F(PackTest, MissingDescriptionAndCommandLine) {
    EXPECT_EQ(pack(source()), 1);
    EXPECT_NE(errors_.find("game.json"), std::string::npos) << errors_;

    std::ostringstream o, e;
    EXPECT_EQ(runPack({"--help"}, o, e), 0);
    EXPECT_NE(o.str().find("SOURCE_DIR OUT_GAME_DIR"), std::string::npos);
    EXPECT_EQ(runPack({"only-one"}, o, e), 2);
}

TEST_F(PackTest, DemoGamePacksAndReads) {
    // The demo game is found two folders above the fixtures folder, under games/demo.
    ASSERT_EQ(pack(fs::path(TESSALY_FIXTURES) / ".." / ".." / "games" / "demo"), 0) << errors_;
    Engine engine;
    auto error = read(engine);
    ASSERT_FALSE(error) << error->text();
    for (const char* room : {"beach", "hut", "chestview", "cove", "taskbar"}) EXPECT_GE(engine.rooms.find(room), 1) << room;
    EXPECT_EQ(engine.startScriptName, "start");
    EXPECT_GE(engine.scripts.find("start"), 1);
    int hero = engine.characters.find("hero");
    ASSERT_GE(hero, 1);
    EXPECT_EQ(engine.characters[hero].roomName, "beach");
    // characterIndex links the character to its definition by table index.
    EXPECT_EQ(engine.characters[hero].characterIndex, engine.characterDefs.find("hero"));
    // Every picture the game names is in the image pool.
    auto inPool = [&](const std::string& name) {
        // A linear search over the pool's names, compared exactly.
        for (const auto& n : engine.imagePool.names)
            if (n == name) return true;
        return false;
    };
    for (const auto& room : engine.rooms) {
        EXPECT_TRUE(inPool(room.backgroundImage)) << room.name;
        EXPECT_TRUE(room.parallaxImage.empty() || inPool(room.parallaxImage)) << room.name;
    }
    // Objects have states 1..10 and character definitions 1..36, each with frameCount frames
    // numbered from 1.
    for (const auto& obj : engine.objects)
        for (int s = 1; s <= 10; ++s)
            for (int f = 1; f <= obj.frameCount[s]; ++f) EXPECT_TRUE(inPool(obj.frames[s].at(f).image)) << obj.name;
    for (const auto& def : engine.characterDefs)
        for (int s = 1; s <= 36; ++s)
            for (int f = 1; f <= def.frameCount[s]; ++f) EXPECT_TRUE(inPool(def.frames[s].at(f).image)) << def.name;
    // The second language has a line for every line of the main one, so a reference
    // never falls off the end of a list after switching.
    EXPECT_EQ(engine.languages[1].name, "deutsch");
    // Message lists 1..9 are compared by length only.
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(engine.languages[1].lists[k].size(), engine.mainLanguage.lists[k].size()) << "list " << k;
}

}  // namespace
}  // namespace tessaly

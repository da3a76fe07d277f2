// `tessaly --check` on game folders: one small game per fault of the game data, each
// reported at its file and line; a clean game passes with exit 0.
#include <gtest/gtest.h>

#include <functional>

#include "app/game_check.h"
#include "platform/impl/zip_writer.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A game that the check passes with no diagnostic: the small game plus a cursor image, one object
// definition placed in the room, and an enter script that uses it. Each fault case starts from it
// and changes one thing, so the one diagnostic expected can only come from that change.
GameBuilder cleanGame() {
    GameBuilder g = test::smallGame();
    g.addMedia(build::Archive::gfx, "Arrow", "bmp", test::solidBitmap(2, 2, 0xFFFFFF));
    g.cursors[0].images = {"Arrow"};
    build::ObjectDef door;
    door.name = "Door";
    g.objects = {door};
    build::PlacedObject placed;
    placed.name = "FrontDoor";
    placed.object = "Door";
    g.rooms[0].objects = {placed};
    g.rooms[0].script = {"on (enter)", "{", "  setobj (FrontDoor; 2)", "}"};
    return g;
}

// The line (from 1) of the first line of the text that begins with the prefix.
int lineOf(const std::string& text, const std::string& prefix) {
    int line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
        if (text.compare(start, prefix.size(), prefix) == 0) return line;
        const size_t end = text.find('\n', start);
        // The last line has no newline, so the search ends here.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}

// Writes the game; `edit` may change its scripts file afterwards, for faults the builder
// itself refuses to write but an editor's game data can hold.
std::vector<Diagnostic> check(const GameBuilder& game, std::function<void(std::string&)> edit = {}) {
    // The game is always written whole first, so that the media archives and the folder layout
    // exist even when the scripts text is edited afterwards.
    TempFolder folder;
    const auto error = game.writeGameFolder(folder.path());
    if (error) ADD_FAILURE() << *error;
    // Only the .003 text is changed; it is zipped again together with the builder's own .001 and
    // .002 texts over data/game.dat, so the scripts file is the only thing that differs.
    if (edit) {
        std::string text003 = game.text003();
        edit(text003);
        const std::vector<ZipEntry> texts{
            {game.name + ".001", game.text001()}, {game.name + ".002", game.text002()}, {game.name + ".003", text003}};
        if (auto e = writeZip(folder / "data/game.dat", texts, "dudud")) ADD_FAILURE() << *e;
    }
    return checkGameFolder(folder.path(), "game.dat");
}

TEST(GameCheck, CleanGamePasses) {
    // Any diagnostic at all fails the test and shows its text.
    for (const Diagnostic& d : check(cleanGame())) ADD_FAILURE() << d.text();
}

// Each case holds a change to the clean game, the file the one diagnostic must name, a function
// giving its line, its severity, a substring of its message, and an optional edit made after
// writing.
TEST(GameCheck, EachGameDataFaultIsReportedAtItsPlace) {
    struct Case {
        const char* what;
        std::function<void(GameBuilder&)> change;
        const char* file;
        std::function<int(const GameBuilder&)> line;
        Severity severity;
        const char* message;
        std::function<void(std::string&)> edit = {};
    };
    // Builds a line function that renders the changed game's text through the given member
    // function and looks up the prefix in it, so expected lines follow the builder's layout.
    const auto at = [](const char* prefix, std::string (GameBuilder::*text)() const) {
        return [=](const GameBuilder& g) { return lineOf((g.*text)(), prefix); };
    };
    const auto whole = [](const GameBuilder&) { return 0; };
    const Case cases[] = {
        {"unknown command", [](GameBuilder& g) { g.rooms[0].script[2] = "  speach (self; Hi)"; }, "data/game.003",
         at("  speach", &GameBuilder::text003), Severity::error, "unknown command 'speach' (did you mean 'speech'?)"},
        {"script names a missing room", [](GameBuilder& g) { g.cutscenes[0].script = {"loadroom (Cellar)"}; },
         "data/game.003", at("loadroom", &GameBuilder::text003), Severity::error, "no room named 'Cellar'"},
        {"background not in media", [](GameBuilder& g) { g.rooms[0].background = "Sky"; }, "data/game.002",
         at("//Room", &GameBuilder::text002), Severity::error, "room 'Hall' background: no image named"},
        {"background missing from the archive",
         [](GameBuilder& g) {
             // The name is in the pool but no file is added to the archive, so the fault reported
             // is the missing file, not a missing name.
             g.imagePool.push_back({"Sky", "Sky.bmp"});
             g.rooms[0].background = "Sky";
         },
         "data/game.002", at("//Room", &GameBuilder::text002), Severity::error,
         "room 'Hall' background 'Sky': Sky.bmp is not in data/gfx.dat"},
        {"background larger than its room",
         [](GameBuilder& g) {
             // 700 is wider than the 640 x 480 room; this is only a warning.
             g.addMedia(build::Archive::gfx, "Wide", "bmp", test::solidBitmap(700, 4, 0x336699));
             g.rooms[0].background = "Wide";
         },
         "data/game.002", at("//Room", &GameBuilder::text002), Severity::warning,
         "room 'Hall' background 'Wide' is 700 x 4, larger than the room (640 x 480): the rest is never shown"},
        {"frame picture not in media",
         [](GameBuilder& g) {
             build::Frame frame;
             frame.image = frame.image2 = "Nope";
             // Two frames, each naming the missing image twice, still give a single diagnostic for
             // the definition.
             g.objects[0].states = {{{frame, frame}, 5}};
         },
         "data/game.002",
         at("//Object", &GameBuilder::text002), Severity::error, "object definition 'Door': no image named 'Nope'"},
        {"object without definition", [](GameBuilder& g) { g.rooms[0].objects[0].object = "Gate"; }, "data/game.002",
         at(";;Roomobject", &GameBuilder::text002), Severity::error,
         "object 'frontdoor' names no object definition 'gate'"},
        {"character without definition",
         [](GameBuilder& g) {
             // The message gives names in lower case, so 'Nobody' is reported as 'nobody'.
             build::Character c;
             c.name = "Hero";
             c.definition = "Nobody";
             c.room = "Hall";
             g.characters = {c};
         },
         "data/game.002", at("//Rcharacter", &GameBuilder::text002), Severity::error,
         "character 'Hero': no character definition named 'nobody'"},
        {"start script missing", [](GameBuilder& g) { g.header.startScript = "begin"; }, "data/game.001", whole,
         Severity::error, "start script: no script named 'begin'"},
        {"cursor without images", [](GameBuilder& g) { g.cursors[0].images.clear(); }, "data/game.002",
         [](const GameBuilder&) { return 3; }, Severity::warning, "cursor 1 has no images"},
        {"action without label", [](GameBuilder& g) { g.header.actions.push_back({"kick", ""}); }, "data/game.001",
         whole, Severity::warning, "action 'kick' has no label"},
        {"cell script outside the map",
         [](GameBuilder& g) { g.rooms[0].cellScripts = {{2, 2, {"speech (self; far)"}}}; }, "data/game.003",
         at("//Walkmap", &GameBuilder::text003), Severity::error,
         "walk cell (97, 2) of room 'Hall' is outside its 96 x 48 walkmap",
         [](std::string& text) { text.replace(text.find("//Walkmap #002"), 14, "//Walkmap #097"); }},
    };
    for (const Case& c : cases) {
        GameBuilder game = cleanGame();
        c.change(game);
        // Only the walk cell case has an edit: it rewrites the 14 characters "//Walkmap #002" to
        // "#097", putting the cell past the 96-wide walkmap.
        const std::vector<Diagnostic> found = check(game, c.edit);
        // Exactly one diagnostic is expected; on failure the last one found, or "nothing", is
        // shown.
        ASSERT_EQ(found.size(), 1u) << c.what << ": " << (found.empty() ? "nothing" : found.back().text());
        EXPECT_EQ(found[0].file, c.file) << c.what;
        // The line is computed from the changed game, because a change can move lines in the text.
        EXPECT_EQ(found[0].line, c.line(game)) << c.what << ": " << found[0].text();
        EXPECT_EQ(found[0].severity, c.severity) << c.what;
        // The message is matched as a substring, so a shortened expectation such as "no image
        // named" is enough.
        EXPECT_NE(found[0].message.find(c.message), std::string::npos) << c.what << ": " << found[0].text();
    }
}

// The broken game has one error, a misspelled command with a suggestion, and one warning, an
// unknown command that runs as wait.
TEST(GameCheck, CommandLinePrintsCompilerLinesAndExitsWithOneOnAnError) {
    TempFolder clean, broken;
    ASSERT_EQ(cleanGame().writeGameFolder(clean.path()), std::nullopt);
    GameBuilder game = cleanGame();
    game.rooms[0].script[2] = "  walkt0 (self; 1; 2)";
    game.cutscenes[0].script.push_back("waitress (1)");
    ASSERT_EQ(game.writeGameFolder(broken.path()), std::nullopt);

    testing::internal::CaptureStdout();
    // A clean game exits with 0 and prints only the summary line.
    EXPECT_EQ(test::runInProcess({"--check", clean.path().string()}).exitCode, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 errors, 0 warnings\n");

    testing::internal::CaptureStdout();
    // The one error makes the exit code 1; each diagnostic is printed as file:line: severity:
    // message.
    EXPECT_EQ(test::runInProcess({"--check", broken.path().string()}).exitCode, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string text003 = game.text003();
    EXPECT_NE(out.find("data/game.003:" + std::to_string(lineOf(text003, "  walkt0")) +
                       ": error: unknown command 'walkt0' (did you mean 'walkto'?)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("data/game.003:" + std::to_string(lineOf(text003, "waitress")) +
                       ": warning: 'waitress' runs as 'wait'"),
              std::string::npos)
        << out;
    // The counts use singular words for one.
    EXPECT_NE(out.find("1 error, 1 warning\n"), std::string::npos) << out;
    // The check reads from the archive without writing the scripts file into the game folder.
    EXPECT_FALSE(fs::exists(broken / "data/game.003")) << "the check extracts nothing into the game folder";
}

// Like start-up, the check reads game data only from inside the game's data folder.
TEST(GameCheck, DataFileOutsideTheDataFolderIsNotRead) {
    TempFolder root;
    ASSERT_EQ(cleanGame().writeGameFolder(root / "game"), std::nullopt);
    // The copy lies next to the data folder, inside the game folder but outside data.
    fs::copy_file(root / "game/data/game.dat", root / "game/outside.dat");
    // "../outside.dat" would leave the data folder, so it is reported as not found; the path shown
    // is data/ followed by the name as given.
    const std::vector<Diagnostic> found = checkGameFolder(root / "game", "../outside.dat");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text(), "data/../outside.dat: error: the game data file could not be found");
    // GAME.DAT finds game.dat, and no diagnostic comes back.
    EXPECT_TRUE(checkGameFolder(root / "game", "GAME.DAT").empty()) << "names are matched in any letter case";
}

// The guide's command list is the program's own: a command added to the runtime shows
// up in the guide once the list is made again.
TEST(GameCheck, GuideCommandListIsTheProgramsOwn) {
    // --list-commands prints the command table as markdown rows, which must equal the guide file
    // byte for byte.
    testing::internal::CaptureStdout();
    EXPECT_EQ(test::runInProcess({"--list-commands"}).exitCode, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("| `walkto` | character; cell x; cell y; facing; dontwait | `walkto (self; 12; 20; 1)` |\n"),
              std::string::npos);
    // The guide is found two folders above the fixtures folder, under docs.
    const fs::path guide = fs::path(TESSALY_FIXTURES) / ".." / ".." / "docs" / "commands.md";
    EXPECT_EQ(test::readText(guide), out) << "make it again: tessaly --list-commands > docs/commands.md";
}

}  // namespace
}  // namespace tessaly

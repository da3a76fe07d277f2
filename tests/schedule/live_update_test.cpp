/*
 * Tests the script update file dropped into the game folder. Its first line names a target by a
 * kind digit followed by a name or numbers, and the rest of the file replaces that target's
 * script. After each attempt the file is removed, whether it was applied, rejected or named
 * nothing. `UpdateScenario` builds a temporary game folder with one target of each kind and
 * deletes the folder when the test ends. `drop` writes the update file into it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "schedule_fixture.h"
#include "sim/live_update.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Scenario;

// A scenario whose game folder is a fresh temporary folder, with one thing of each
// kind an update can name.
struct UpdateScenario : Scenario {
    fs::path folder;

    UpdateScenario() {
        // The folder name joins the random seed and the test name, so each test gets its own
        // folder; anything left there from an earlier run is removed first.
        folder = fs::temp_directory_path() /
                 ("tessaly_update_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        engine.paths = Paths::inGameFolder(folder);
        addScript("intro", {"old"});
        RItem key;
        key.name = "key";
        key.script = {"old"};
        engine.items.add(key);
        const int hall = addRoom("hall", {"old"});
        Rroomobj door;
        door.name = "door";
        door.script = {"old"};
        // Three identical doors are added, so a header naming object 003 reaches the third one,
        // not the first.
        for (int i = 0; i < 3; ++i) engine.rooms[hall].objects.push_back(door);
        engine.rooms[hall].walkmap.setHasScript(12, 34, true);
        engine.rooms[hall].walkmap.editCellScript(12, 34) = {"old"};
        Rroomchar hero;
        hero.name = "hero";
        hero.script = {"old"};
        // An empty character is added first, which places the hero at index 2; the header "72"
        // targets it.
        engine.characters.add(Rroomchar{});
        engine.characters.add(hero);
    }
    ~UpdateScenario() { fs::remove_all(folder); }

    void drop(const std::string& text) { std::ofstream(folder / kScriptUpdateFile, std::ios::binary) << text; }
    bool fileLeft() const { return fs::exists(folder / kScriptUpdateFile); }
    Rroom& hall() { return engine.rooms[1]; }
};

TEST(LiveUpdate, EachHeaderKindReplacesItsTarget) {
    struct Case {
        const char* header;
        const char* logLine;
        std::function<const LineList&(UpdateScenario&)> target;
    };
    // Names match regardless of case ("Intro", "KEY", "Hall"). Object numbers take three digits
    // before the room name, and a walkmap cell takes its two coordinates, 12 and 34, before the
    // room name.
    const Case cases[] = {
        {"0Intro", "\xA6Script-Update received for Script : intro.",
         [](UpdateScenario& s) -> const LineList& { return s.engine.scripts[1].script; }},
        {"1KEY", "\xA6Script-Update received for Item : key.",
         [](UpdateScenario& s) -> const LineList& { return s.engine.items[1].script; }},
        {"8hall", "\xA6Script-Update received for Room : hall.",
         [](UpdateScenario& s) -> const LineList& { return s.hall().script; }},
        {"72", "\xA6Script-Update received for Character : 2.",
         [](UpdateScenario& s) -> const LineList& { return s.engine.characters[2].script; }},
        {"6003hall", "\xA6Script-Update received for Roomobject.",
         [](UpdateScenario& s) -> const LineList& { return s.hall().object(3).script; }},
        {"51234Hall", "\xA6Script-Update received for Walkmapscript.",
         [](UpdateScenario& s) -> const LineList& { return s.hall().walkmap.cellScript(12, 34); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        UpdateScenario s;
        s.drop(std::string(c.header) + "\r\nspeech (self; hi) (* a note *)\r\n(* all\r\ngone *)\r\nnext ()\r\n");
        applyScriptUpdate(s.engine);
        // Text inside (* *) is removed. A comment that spans lines leaves blank lines in its
        // place, so the script keeps four lines.
        EXPECT_EQ(c.target(s), (LineList{"speech (self; hi) ", "      ", "      ", "next ()"}));
        ASSERT_FALSE(s.engine.konsole.log.empty());
        EXPECT_EQ(s.engine.konsole.log.front(), c.logLine);
        EXPECT_FALSE(s.fileLeft());
    }
}

TEST(LiveUpdate, UnknownTargetsAndBadNumbersAreReportedAndTheFileRemoved) {
    // The empty header, and the kinds '2' and '9', are not known kinds. Every other header here
    // names a missing target or has a number part that is not a number.
    const char* headers[] = {"0nothing", "8cellar", "7x9", "75", "1", "6abchall", "6009hall", "50101hall", "5xx34hall",
                             "9what", ""};
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        UpdateScenario s;
        s.drop(std::string(header) + "\nnew\n");
        applyScriptUpdate(s.engine);
        EXPECT_FALSE(s.fileLeft());
        EXPECT_EQ(s.engine.scripts[1].script, LineList{"old"});
        EXPECT_EQ(s.hall().object(3).script, LineList{"old"});
        EXPECT_EQ(s.hall().walkmap.cellScript(12, 34), LineList{"old"});
        EXPECT_EQ(s.engine.characters[2].script, LineList{"old"});
        // Known kinds log that the file was received; a number part that is not a number
        // adds one line naming it; a missing target adds nothing.
        const bool knownKind = header[0] >= '0' && header[0] <= '8' && header[0] != '2';
        const std::string h = header;
        const bool badNumber = h == "7x9" || h == "6abchall" || h == "5xx34hall";
        EXPECT_EQ(s.engine.konsole.log.size(), knownKind ? (badNumber ? 2u : 1u) : 0u);
    }
}

// A file made only of a header replaces the script with a single empty line. No call applies it
// directly: the file stays for 49 steps and is taken up at step 50.
TEST(LiveUpdate, HeaderAloneGivesOneEmptyLineAndHousekeepingPicksItUp) {
    UpdateScenario s;
    s.drop("0intro");
    s.steps(49);
    EXPECT_TRUE(s.fileLeft());
    s.step();
    EXPECT_FALSE(s.fileLeft());
    EXPECT_EQ(s.engine.scripts[1].script, LineList{""});
}

}  // namespace
}  // namespace tessaly

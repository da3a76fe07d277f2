// Recording play and the playthrough report, end to end: a recording replays to the same
// game (headless, and from a real window under Xvfb driven by X input), and the report
// page shows the run's rooms, speech, named steps, variables and warnings.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/virtual_display.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempFolder;

build::PlacedObject boxAt(const std::string& name, int x) {
    build::PlacedObject placed;
    placed.name = name;
    placed.object = "box";
    placed.x = x;
    placed.y = 100;
    placed.depthClass = 0;
    return placed;
}

// A hall with a die (100 x 100 at (100, 100)) whose click rolls a number and says it,
// and a door (at (400, 100)) to the garden.
GameBuilder diceGame() {
    GameBuilder g = test::smallGame();
    g.cutscenes[0].script = {"loadroom (hall)"};
    build::ObjectDef box;
    box.name = "box";
    box.width = box.height = 100;
    g.objects = {box};
    build::PlacedObject die = boxAt("die", 100);
    die.script = {
        "on (click) {randomnum (roll; 1000) setbool (rolled; true) offspeech (100; 50; Rolled [roll]) "
        "if_num (never; 1) {setnum (roll; 0)}}"};
    build::PlacedObject door = boxAt("door", 400);
    door.script = {"on (click) {loadroom (garden)}"};
    g.rooms[0].objects = {die, door};
    build::Room garden;
    garden.name = "Garden";
    g.rooms.push_back(garden);
    return g;
}

// Once the hall has faded in, the die is clicked at step 61, the door at step 151.
constexpr const char* kPlay =
    "60 move 150 150\n61 down left 150 150\n61 up left 150 150\n"
    "90 type hi\n100 key space\n"
    "150 move 450 150\n151 down left 450 150\n151 up left 450 150\n";

json dumpOf(const fs::path& file) { return json::parse(test::readText(file)); }

json play(const TempFolder& game, std::vector<std::string> args, const fs::path& dump) {
    args.insert(args.begin(), {"--headless", "--dump-state", dump.string()});
    args.push_back(game.path().string());
    const test::ProgramRun run = test::runInProcess(args);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return dumpOf(dump);
}

TEST(RecordEndToEnd, ARecordingReplaysToTheSameGameWithItsSeed) {
    TempFolder game, work;
    ASSERT_EQ(diceGame().writeGameFolder(game.path()), std::nullopt);
    std::ofstream(work / "play.txt") << kPlay;
    const json played = play(game,
                             {"--steps", "250", "--seed", "77", "--input", (work / "play.txt").string(), "--record",
                              (work / "rec.txt").string()},
                             work / "played.json");
    ASSERT_EQ(played["currentRoom"], "garden");
    ASSERT_EQ(played["booleans"]["rolled"], true);

    const std::string recording = test::readText(work / "rec.txt");
    EXPECT_EQ(recording.rfind("seed 77\n", 0), 0u) << recording;
    EXPECT_NE(recording.find("\n61 down left 150 150\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\n100 keydown space\n100 keyup space\n"), std::string::npos) << recording;

    // Replayed without --seed, the recording's seed rolls the same number.
    const json replayed =
        play(game, {"--steps", "250", "--input", (work / "rec.txt").string()}, work / "replayed.json");
    EXPECT_EQ(replayed, played);
    const json otherSeed =
        play(game, {"--steps", "250", "--seed", "0", "--input", (work / "play.txt").string()}, work / "other.json");
    EXPECT_NE(otherSeed["numbers"]["roll"], played["numbers"]["roll"]);
}

TEST(RecordEndToEnd, APlaceThatCannotBeWrittenEndsTheProgramAtOnce) {
    TempFolder game, work;
    ASSERT_EQ(diceGame().writeGameFolder(game.path()), std::nullopt);
    std::ofstream(work / "file") << "x";  // nothing can be made below a file
    for (const char* option : {"--record", "--report"}) {
        const test::ProgramRun run = test::runInProcess(
            {"--headless", "--steps", "10", option, (work / "file" / "out").string(), game.path().string()});
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_NE(run.errors.find("cannot be written"), std::string::npos) << run.errors;
    }
}

// Runs a command and waits for it; its exit code, or -1.
int runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordEndToEnd, PlayInARealWindowReplaysHeadlessToTheSameState) {
    test::VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    if (runCommand({"sh", "-c", "xdotool --version > /dev/null"}) != 0) GTEST_SKIP() << "xdotool is not available";
    TempFolder game, work;
    ASSERT_EQ(diceGame().writeGameFolder(game.path()), std::nullopt);
    setenv("ALSOFT_DRIVERS", "null", 1);

    std::vector<std::string> args = {TESSALY_BINARY, "-window", "--record", (work / "rec.txt").string(),
                                     "--dump-state", (work / "window.json").string(), game.path().string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    // The player clicks the die, types, and walks through the door, as X input.
    const std::string id = (work / "window-id").string();
    // The game window takes the game's name ("game"); the splash before it has none.
    const int found = runCommand(
        {"sh", "-c",
         "for i in $(seq 60); do xdotool search --onlyvisible --name '^game$' > " + id +
             " 2>/dev/null && exit 0; sleep 0.5; done; exit 1"});
    if (found == 0) {
        std::string window = test::readText(id);
        window = window.substr(0, window.find('\n'));
        auto x = [&](std::vector<std::string> command) {
            command.insert(command.begin(), "xdotool");
            EXPECT_EQ(runCommand(command), 0);
        };
        // The hall fades in for a second; clicks before it are ignored (and recorded).
        x({"sleep", "2", "mousemove", "--window", window, "150", "150", "sleep", "0.3", "click", "1"});
        x({"sleep", "0.5", "type", "--window", window, "hi"});
        x({"key", "--window", window, "space"});
        x({"sleep", "0.5", "mousemove", "--window", window, "450", "150", "sleep", "0.3", "click", "1", "sleep",
           "1"});
    }
    kill(pid, SIGTERM);  // ends the game cleanly, with its dump
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(found, 0) << "the game window did not appear";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const json window = dumpOf(work / "window.json");
    ASSERT_EQ(window["currentRoom"], "garden") << test::readText(work / "rec.txt");
    ASSERT_EQ(window["booleans"]["rolled"], true);
    const json replayed = play(game,
                               {"--steps", std::to_string(window["step"].get<int64_t>()), "--input",
                                (work / "rec.txt").string()},
                               work / "replayed.json");
    EXPECT_EQ(replayed, window) << test::readText(work / "rec.txt");
}

TEST(ReportEndToEnd, ThePageShowsTheRunsRoomsSpeechStepsVariablesAndWarnings) {
    TempFolder game, work;
    ASSERT_EQ(diceGame().writeGameFolder(game.path()), std::nullopt);
    std::ofstream(work / "play.txt") << kPlay;
    const fs::path report = work / "report";
    play(game,
         {"--steps", "250", "--input", (work / "play.txt").string(), "--report", report.string(), "--screenshot",
          "80:" + (work / "shot.png").string()},
         work / "state.json");
    const std::string page = test::readText(report / "index.html");

    // The timeline in order: the first room, the die's line, the named step, the garden.
    std::vector<std::string> captions;
    const std::regex caption("<span class=\"kind\">([a-z]+)</span><span class=\"text\">([^<]*)</span>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), caption); it != std::sregex_iterator(); ++it)
        captions.push_back((*it)[1].str() + ": " + (*it)[2].str());
    const json state = dumpOf(work / "state.json");
    const std::string roll = std::to_string(state["numbers"]["roll"]["value"].get<int>());
    EXPECT_EQ(captions, (std::vector<std::string>{"room: hall", "speech: Rolled " + roll, "step: step 80",
                                                  "room: garden"}));
    // Each has its picture beside the page.
    const std::regex image("<img src=\"(shot-[0-9]+\\.png)\"");
    int pictures = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), image); it != std::sregex_iterator(); ++it, ++pictures)
        EXPECT_TRUE(test::readScreenshot(report / (*it)[1].str())) << (*it)[1].str();
    EXPECT_EQ(pictures, 4);

    // The door's fade-out keeps the hall shown until step 181; four steps show no room.
    EXPECT_NE(page.find("<td>hall</td><td>176</td><td>3.5</td>"), std::string::npos) << "steps spent in the hall";
    EXPECT_NE(page.find("<td>garden</td><td>70</td><td>1.4</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>62</td><td>rolled</td><td>false</td><td>true</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>62</td><td>roll</td><td>0</td><td>" + roll + "</td></tr>"), std::string::npos);
    // The if_num on an unset variable is a warning; the room loads are not.
    EXPECT_NE(page.find("<li class=\"warning\"><span class=\"step\">62</span>Warning : Variable never"),
              std::string::npos);
    EXPECT_NE(page.find("<li><span class=\"step\">181</span>\xC2\xA6Room loaded"), std::string::npos);
    EXPECT_NE(page.find("&quot;currentRoom&quot;: &quot;garden&quot;"), std::string::npos);
}

}  // namespace
}  // namespace tessaly

// Keys and the built-in menu through replayed input files, as authors check a game.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeGame(const fs::path& dir) {
    GameBuilder g = test::smallGame();
    g.cutscenes[0].script = {"loadroom (hall)"};
    ASSERT_EQ(g.writeGameFolder(dir), std::nullopt);
}

// Runs the game headless for the given steps with an input file; returns the dump.
nlohmann::json play(const TempFolder& game, const TempFolder& work, const std::string& input, int steps,
                    std::vector<std::string> extra = {}) {
    std::ofstream(work / "input.txt", std::ios::binary) << input;
    std::vector<std::string> args = {"--headless", "--steps", std::to_string(steps), "--input",
                                     (work / "input.txt").string(), "--dump-state", (work / "state.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(game.path().string());
    test::ProgramRun run = test::runInProcess(args);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return nlohmann::json::parse(readAll(work / "state.json"));
}

// Panel of a 640 x 480 game at (200, 120): slot 3 at (300, 160), SAVE at (390, 180).
TEST(KeyboardEndToEnd, SlotNameTypedInTheMenuIsKeptAcrossRuns) {
    TempFolder game, work;
    writeGame(game.path());
    const std::string selectTypeSave =
        "60 key escape\n61 move 300 160\n61 down left 300 160\n62 type {TEXT}\n63 move 390 180\n63 down left 390 180\n";
    auto withText = [&](const std::string& text) {
        std::string input = selectTypeSave;
        return input.replace(input.find("{TEXT}"), 6, text);
    };
    nlohmann::json state = play(game, work, withText("Hero 1!"), 62);
    EXPECT_TRUE(state["menuOpen"]);
    state = play(game, work, withText("Hero 1!"), 70);
    EXPECT_FALSE(state["menuOpen"]);
    const fs::path names = game.path() / "saves" / "saves.ini";
    auto line3 = [&] {
        std::string text = readAll(names);
        for (int i = 0; i < 2; ++i) text.erase(0, text.find("\r\n") + 2);
        return text.substr(0, text.find("\r\n"));
    };
    const std::string typed = line3();
    EXPECT_EQ(typed.substr(typed.size() - 6), "Hero 1");

    // A new run reads the name back when the menu opens; typing goes on from it.
    play(game, work, withText("X"), 70);
    EXPECT_EQ(line3(), typed + "X");
}

// SAVE and LOAD of the menu go through the saved-game commands.
TEST(KeyboardEndToEnd, SaveAndLoadFromTheMenu) {
    TempFolder game, work;
    GameBuilder g = test::smallGame();
    g.cutscenes[0].script = {"setnum (coins; 7)", "loadroom (hall)"};
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    const std::string openSlot3 = "60 key escape\n61 move 300 160\n61 down left 300 160\n";
    play(game, work, openSlot3 + "62 move 390 180\n62 down left 390 180\n", 70);  // SAVE
    ASSERT_TRUE(fs::exists(game.path() / "saves" / "save.003"));

    // The console changes the coins; LOAD brings the saved 7 back.
    nlohmann::json state = play(game, work,
                                "50 key console\n51 type setnum (coins; 99)\n52 key return\n53 key escape\n" +
                                    openSlot3 + "62 move 390 150\n62 down left 390 150\n",
                                200, {"-devmode"});
    EXPECT_FALSE(state["menuOpen"]);
    EXPECT_EQ(state["numbers"]["coins"]["value"], 7);
}

TEST(KeyboardEndToEnd, ConsoleRunsATypedCommandInDeveloperMode) {
    TempFolder game, work;
    writeGame(game.path());
    nlohmann::json state = play(game, work,
                                "5 key console\n6 type setnum (gold; 9)\n7 key return\n"
                                "8 type x\n9 key up\n",
                                10, {"-devmode", "--log", (work / "log.txt").string()});
    EXPECT_TRUE(state["consoleOpen"]);
    EXPECT_EQ(state["numbers"]["gold"]["value"], 9);
    EXPECT_NE(readAll(work / "log.txt").find("setnum (gold; 9)\n"), std::string::npos);

    state = play(game, work, "5 key console\n6 type setnum (gold; 9)\n7 key return\n8 key escape\n", 10);
    EXPECT_FALSE(state["consoleOpen"]);  // outside developer mode the key opens nothing
    EXPECT_FALSE(state["numbers"].contains("gold"));
}

}  // namespace
}  // namespace tessaly

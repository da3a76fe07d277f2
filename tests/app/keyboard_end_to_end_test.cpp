// Keys and the built-in menu through replayed input files, as authors check a game.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/image_decode.h"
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

// A move to (x, y) and a click there at the step.
std::string click(int step, int x, int y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(step) + " move" + at + std::to_string(step) + " down left" + at;
}

// The menu of a 640 x 480 game has its panel at (200, 120); the rows of its slots are
// lines of the built-in font.
std::string clickSlot3(int step) {
    const int row = test::builtinFont().cellHeight - 2;
    return click(step, 300, 120 + 2 * row + row / 2);
}
std::string clickSave(int step) { return click(step, 390, 180); }
std::string clickLoad(int step) { return click(step, 390, 150); }
std::string clickNew(int step) { return click(step, 390, 230); }
std::string clickQuit(int step) { return click(step, 390, 260); }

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

TEST(KeyboardEndToEnd, SlotNameTypedInTheMenuIsKeptAcrossRuns) {
    TempFolder game, work;
    writeGame(game.path());
    const std::string selectTypeSave = "60 key escape\n" + clickSlot3(61) + "62 type {TEXT}\n" + clickSave(63);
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
    const std::string openSlot3 = "60 key escape\n" + clickSlot3(61);
    play(game, work, openSlot3 + clickSave(62), 70);
    ASSERT_TRUE(fs::exists(game.path() / "saves" / "save.003"));

    // The console changes the coins; LOAD brings the saved 7 back.
    nlohmann::json state = play(game, work,
                                "50 key console\n51 type setnum (coins; 99)\n52 key return\n53 key escape\n" +
                                    openSlot3 + clickLoad(62),
                                200, {"-devmode"});
    EXPECT_FALSE(state["menuOpen"]);
    EXPECT_EQ(state["numbers"]["coins"]["value"], 7);
}

// NEW and QUIT ask first: "Y" does not confirm, "n" and Escape refuse, "z" and "y" do.
TEST(KeyboardEndToEnd, NewAndQuitThroughTheConfirmationBox) {
    TempFolder game, work;
    GameBuilder g = test::smallGame();
    g.cutscenes[0].script = {"setnum (coins; 7)", "loadroom (hall)"};
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    nlohmann::json state = play(game, work,
                                "60 key escape\n" + clickQuit(61) + "62 type Y\n63 type n\n" + clickQuit(64) +
                                    "65 type y\n",
                                200);
    EXPECT_GT(state["step"], 64) << "not ended by \"Y\"";
    EXPECT_LE(state["step"], 66) << "ended right after the quit was confirmed";
    EXPECT_TRUE(fs::exists(game.path() / "saves" / "saves.ini"));

    // NEW restarts the game: the coins changed in the console are back to the start's 7.
    state = play(game, work,
                 "50 key console\n51 type setnum (coins; 99)\n52 key return\n53 key escape\n60 key escape\n" +
                     clickNew(61) + "62 key escape\n" + clickNew(63) + "64 type z\n",
                 200, {"-devmode"});
    EXPECT_FALSE(state["menuOpen"]);
    EXPECT_EQ(state["numbers"]["coins"]["value"], 7);
    EXPECT_GT(state["step"], 150);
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

// Screenshots: the letters of the console and the status line, in the built-in font.
using test::Rgb;

struct Screenshot {
    Picture picture;

    explicit Screenshot(const fs::path& file) {
        if (std::optional<Picture> decoded = test::readScreenshot(file)) picture = std::move(*decoded);
    }
    Rgb at(int x, int y) const { return test::rgbAt(picture, x, y); }
    // The columns of the band of rows [top, bottom) holding ink of the colour over the
    // background: a pixel at least half way from the background to the colour, and
    // close to the line between them (so another colour's letters do not count).
    std::vector<int> ink(int top, int bottom, Rgb colour, Rgb background, int left = 0, int right = 1 << 20) const {
        const double dr = colour.r - background.r, dg = colour.g - background.g, db = colour.b - background.b;
        const double length2 = dr * dr + dg * dg + db * db;
        std::vector<int> columns;
        for (int x = std::max(left, 0); x < right && x < picture.width; ++x)
            for (int y = std::max(top, 0); y < bottom && y < picture.height; ++y) {
                const Rgb p = at(x, y);
                const double pr = p.r - background.r, pg = p.g - background.g, pb = p.b - background.b;
                const double t = (pr * dr + pg * dg + pb * db) / length2;
                const double er = pr - t * dr, eg = pg - t * dg, eb = pb - t * db;
                if (t >= 0.5 && er * er + eg * eg + eb * eb <= 12 * 12) {
                    columns.push_back(x);
                    break;
                }
            }
        return columns;
    }
};

int widthOf(const Rfont& font, std::string_view text) {
    int width = 0;
    for (char c : text) width += font.advance(static_cast<unsigned char>(c));
    return width;
}

TEST(KeyboardEndToEnd, ConsoleLinesOnScreen) {
    TempFolder game, work;
    writeGame(game.path());
    const fs::path shot = work / "console.png";
    // "room hall" is logged, then six engine messages: its report ending with "Light : ...".
    play(game, work, "60 key console\n61 type room hall\n62 key return\n63 type abc\n", 70,
         {"-devmode", "--screenshot", "65:" + shot.string()});
    const Screenshot screen(shot);
    const Rfont font = test::builtinFont();
    const int T = 480 / 3, h = font.cellHeight;
    const Rgb typed{255, 238, 170}, message{221, 204, 187};
    const Rgb fill{80, 67, 0};  // the console's (120, 100, 0) at alpha 170 over the black room
    auto line = [&](int k) { return T - k * 14 - 27; };  // the k-th newest log line

    EXPECT_FALSE(screen.ink(line(1), line(1) + h, message, fill).empty()) << "the newest line, an engine message";
    EXPECT_TRUE(screen.ink(line(1), line(1) + h, typed, fill).empty());
    const std::vector<int> command = screen.ink(line(7), line(7) + h, typed, fill);
    ASSERT_FALSE(command.empty()) << "the typed command, seven lines up";
    EXPECT_GE(command.front(), 4);
    EXPECT_LT(command.back(), 4 + widthOf(font, "room hall"));
    EXPECT_TRUE(screen.ink(line(7), line(7) + h, message, fill).empty());

    // The input line, above the caret's rows.
    const std::vector<int> input = screen.ink(T - 21, T - 9, typed, fill);
    ASSERT_FALSE(input.empty());
    EXPECT_GE(input.front(), 4);
    EXPECT_LT(input.back(), 4 + widthOf(font, "abc"));
    EXPECT_GT(input.back(), 4 + widthOf(font, "ab"));
    // Nothing of the console below its third.
    EXPECT_TRUE(screen.ink(T + 1, 480, typed, {0, 0, 0}).empty());
}

// The slot names stand in the rows the clicks pick: the selected one in the highlight
// colour with its "<", the others in the text colour.
TEST(KeyboardEndToEnd, MenuSlotNamesOnScreen) {
    TempFolder game, work;
    GameBuilder g = test::smallGame();
    g.cutscenes[0].script = {"loadroom (hall)"};
    g.header.menuColorA = 0x0000FF;  // red highlight and frames, white text, grey panel
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    fs::create_directories(game / "saves");
    std::ofstream(game / "saves" / "saves.ini", std::ios::binary) << "first\r\n";
    const fs::path shot = work / "menu.png";
    play(game, work, "60 key escape\n" + clickSlot3(61) + "62 type Hero\n", 65,
         {"--screenshot", "64:" + shot.string()});
    const Screenshot screen(shot);
    const Rfont font = test::builtinFont();
    const int row = font.cellHeight - 2;
    // The rows of a slot above its rule, inside the frame of the slots.
    auto ink = [&](int slot, Rgb colour) {
        return screen.ink(121 + (slot - 1) * row, 120 + slot * row, colour, {80, 80, 80}, 201, 369);
    };
    const Rgb highlight{255, 0, 0}, text{255, 255, 255};

    const std::vector<int> selected = ink(3, highlight);
    ASSERT_FALSE(selected.empty());
    EXPECT_GE(selected.front(), 202);
    EXPECT_LT(selected.back(), 202 + widthOf(font, "Hero<"));
    EXPECT_GT(selected.back(), 202 + widthOf(font, "Hero"));
    EXPECT_TRUE(ink(3, text).empty());

    const std::vector<int> first = ink(1, text);
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.back(), 202 + widthOf(font, "first"));
    EXPECT_TRUE(ink(2, text).empty());
    EXPECT_TRUE(ink(2, highlight).empty());
}

TEST(KeyboardEndToEnd, StatusLineOnScreen) {
    TempFolder game, work;
    writeGame(game.path());
    const fs::path before = work / "before.png", paused = work / "paused.png";
    nlohmann::json state = play(game, work, "60 move 320 300\n63 key pause\n", 66,
                                {"-devmode", "--screenshot", "62:" + before.string(), "--screenshot",
                                 "65:" + paused.string()});
    ASSERT_EQ(state["hoverTarget"], "walk");
    const Rfont font = test::builtinFont();
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    const Screenshot screen(before);
    const std::vector<int> line = screen.ink(1, 1 + font.cellHeight, white, black);
    EXPECT_TRUE(screen.ink(1 + font.cellHeight, 60, white, black).empty()) << "one line from the top";
    const std::vector<int> pausedLine = Screenshot(paused).ink(1, 1 + font.cellHeight, white, black);
    ASSERT_FALSE(line.empty());
    ASSERT_FALSE(pausedLine.empty());
    // "walkmap 50" from (1, 1); the pause mark puts " [PAUSE]" before the frame rate.
    const int width = widthOf(font, "walkmap 50");
    EXPECT_GE(line.front(), 1);
    EXPECT_LE(line.front(), 3);
    EXPECT_LT(line.back(), 1 + width);
    EXPECT_GE(line.back(), 1 + width - font.advance('0'));
    EXPECT_EQ(pausedLine.front(), line.front());
    EXPECT_EQ(pausedLine.back() - line.back(), widthOf(font, " [PAUSE]"));
}

}  // namespace
}  // namespace tessaly

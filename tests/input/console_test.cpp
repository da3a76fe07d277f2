/*
 * Tests of the developer console and the F11 game-info pages, driven by simulated key presses
 * through KeyboardScenario. The console fixture turns on dev mode and opens the console, so typed
 * lines run as script commands and their output lands in engine.konsole.log. Checks look at the
 * log tail, the input line left behind, the history, scrolling, filtering of typed characters and
 * tab completion.
 */
#include <gtest/gtest.h>

#include "keyboard_fixture.h"
#include "world/game_info.h"
#include "world/lookup.h"

namespace tessaly {
namespace {

using test::KeyboardScenario;

struct ConsoleScenario : KeyboardScenario {
    // Dev mode must be on before the console key is pressed.
    ConsoleScenario() {
        engine.sim.switches.devMode = true;
        press(vk::console);
    }
    void enter(const std::string& line) {
        type(line);
        press(vk::enter);
    }
    const LineList& log() const { return engine.konsole.log; }
    // Returns the last n log lines, or the whole log if it is shorter.
    std::vector<std::string> lastLines(size_t n) const {
        return {log().end() - static_cast<long>(std::min(n, log().size())), log().end()};
    }
};

// Lines written by the engine start with this mark, which tells them apart from echoed input.
const std::string M = "\xA6";  // the engine's mark
// Separator line: the mark followed by 32 dashes.
const std::string R = M + std::string(32, '-');

TEST(Console, TypedCommandRunsIsLoggedAndComesBackFromHistory) {
    ConsoleScenario s;
    s.counter("gold", 1);
    s.enter("setnum (gold; 42)");
    EXPECT_EQ(s.value("gold"), 42);
    EXPECT_EQ(s.log().back(), "setnum (gold; 42)");
    EXPECT_EQ(s.engine.konsole.input, "");
    // History holds the trimmed text; up stops at the oldest entry and down past the newest one
    // empties the input.
    s.enter("  setnum (gold; 7)  ");
    s.press(vk::up);
    EXPECT_EQ(s.engine.konsole.input, "setnum (gold; 7)");
    s.press(vk::up);
    EXPECT_EQ(s.engine.konsole.input, "setnum (gold; 42)");
    s.press(vk::up);  // no older command
    EXPECT_EQ(s.engine.konsole.input, "setnum (gold; 42)");
    s.press(vk::down);
    EXPECT_EQ(s.engine.konsole.input, "setnum (gold; 7)");
    s.press(vk::down);
    EXPECT_EQ(s.engine.konsole.input, "");
}

// A bad number is logged before the echoed command, and a step afterwards still runs.
TEST(Console, ConversionErrorOfATypedCommandIsLoggedAndTheGameGoesOn) {
    ConsoleScenario s;
    s.counter("gold", 1);
    s.enter("setnum (gold; lots)");
    ASSERT_GE(s.log().size(), 2u);
    EXPECT_EQ(s.log().back(), "setnum (gold; lots)");
    EXPECT_NE(s.log()[s.log().size() - 2].find("is not a valid"), std::string::npos);
    s.step();
}

TEST(Console, InspectionWords) {
    ConsoleScenario s;
    // The view position is in walkmap cells: scroll 45 / 20 = 2.
    Rroom& hall = s.engine.rooms[s.engine.currentRoom];
    hall.scrollX = 45;
    hall.lightTarget = {10, 20, 30};
    hall.objects.resize(1);
    hall.objectCount = 1;
    hall.object(1).name = "door";
    hall.object(1).state = 2;
    // 10.5 shows as 10 and 11.5 as 12, so halves are rounded to even.
    hall.object(1).x = 10.5f;
    hall.object(1).y = 11.5f;
    const int hero = s.engine.characters.add();
    s.engine.characterCount = hero;
    Rroomchar& c = s.engine.characters[hero];
    c.name = "hero";
    c.roomName = "hall";
    // Walkmap cell 110 / 20 + 1 = 6 and 250 / 20 + 1 = 13.
    c.x = 110;
    c.y = 250;
    s.engine.functions[3].name = "blink";

    struct Case {
        const char* line;
        std::vector<std::string> tail;
        // Null means the expected lines are followed by three more log lines and the input is not
        // checked; otherwise this is the input the command leaves.
        const char* inputAfter;
    };
    // Room lookup is case-sensitive while command words and character names are not; "objectives"
    // parses as the object command followed by the name "ves".
    const Case cases[] = {
        {"room hall", {R, M + "Room \"hall\"", R, M + "Width : 1280 Height : 480", M + "Viewposition : 2/0", M + "Light : 10;20;30"}, ""},
        {"room Hall", {"room Hall", M + "Room \"Hall\" not found."}, ""},
        {"object door", {M + "State : 2", M + "Position : 10/12", M + "Light : 255;255;255"}, ""},
        {"objectives", {M + "Object \"ves\" not found."}, ""},
        {"character hero", {M + "Position  (Pixel): 110/250", M + "Position  (Walkmap): 6/13", M + "Light : 255;255;255"}, ""},
        {"CHAR HERO", {"CHAR HERO", R, M + "Character \"hero\"", R, M + "Where : hall", M + "Char Zoom : 100%"}, nullptr},
        {"functions", {R, M + "Functions currently running", R, M + "   -blink"}, ""},
        {"variables", {"variables", M + "There are currently 0 numbers and strings in use."}, "variables"},
        {"timer (1; x)", {M + "There are currently 0 numbers and strings in use."}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.enter(c.line);
        // Fetches three extra lines for null cases and then cuts the list down, so the lines that
        // follow the expected ones are ignored.
        auto lines = s.lastLines(c.tail.size() + (c.inputAfter ? 0 : 3));
        lines.resize(c.tail.size());
        EXPECT_EQ(lines, c.tail);
        if (c.inputAfter) {
            EXPECT_EQ(s.engine.konsole.input, c.inputAfter);
        }
        s.engine.konsole.input.clear();
    }
}

TEST(Console, NoFunctionsAndTextOutputs) {
    ConsoleScenario s;
    for (int i = 0; i < 4; ++i) s.engine.textLines.add();
    // Text outputs are numbered from one; the fourth added entry is index 4, and the mark is
    // stripped from its text when it is listed.
    s.engine.textLines[4].text = M + "score";
    s.enter("functions");
    EXPECT_EQ(s.log().back(), M + "The are no functions in progress.");
    s.enter("textouts");
    EXPECT_EQ(s.log().back(), "4: score");
    EXPECT_EQ(s.engine.konsole.input, "textouts");
}

// Page up adds 2 to the scroll and stops at 18 with 20 lines logged; page down takes 2 off again.
TEST(Console, LogKeepsHundredLinesAndScrollsByTwo) {
    ConsoleScenario s;
    for (int i = 0; i < 20; ++i) consoleLog(s.engine, "line " + std::to_string(i));
    std::vector<int> scrolls;
    for (int i = 0; i < 12; ++i) {
        s.press(vk::pageUp);
        scrolls.push_back(s.engine.konsole.scroll);
    }
    EXPECT_EQ(scrolls.back(), 18);
    s.press(vk::pageDown);
    EXPECT_EQ(s.engine.konsole.scroll, 16);
    // The log is capped at 100 lines, and only lines without the mark add to plainLineCount.
    for (int i = 0; i < 100; ++i) consoleLog(s.engine, M + "x");
    consoleLog(s.engine, "plain");
    EXPECT_EQ(s.log().size(), 100u);
    EXPECT_EQ(s.engine.konsole.plainLineCount, 1);
}

TEST(Console, TypingRefusesSomeCharactersAndBackspaceDeletes) {
    ConsoleScenario s;
    // Only a, b and the last byte get through; backspace removes one byte, and console typing sets
    // no game key state.
    s.type("a{}^\x7F\xB6\x05" "b\xE4");
    EXPECT_EQ(s.engine.konsole.input, "ab\xE4");
    s.press(vk::backspace);
    EXPECT_EQ(s.engine.konsole.input, "ab");
    EXPECT_FALSE(s.engine.script.keyStates['B'].pressed);
}

TEST(Console, TabCompletesCommandsAndVariables) {
    ConsoleScenario s;
    s.counter("goldcoins");
    s.counter("goldbars");
    s.type("setnu");
    s.press(vk::tab);
    EXPECT_EQ(s.engine.konsole.input, "setnum");
    s.type(" (go");
    s.press(vk::tab);
    EXPECT_EQ(s.engine.konsole.input, "setnum (gold");
    // With two matches, the first tab completes their shared prefix and the next one logs both,
    // sorted.
    s.press(vk::tab);  // two candidates: listed
    EXPECT_EQ(s.log().back(), M + "goldbars goldcoins");
    s.type("c");
    s.press(vk::tab);
    EXPECT_EQ(s.engine.konsole.input, "setnum (goldcoins");
}

TEST(GameInfo, PagesThroughMoreVariablesThanFitOnePage) {
    KeyboardScenario s;
    s.engine.sim.switches.devMode = true;
    // 18 counters fill exactly two pages of 9; the third page is empty and the next 'N' wraps back
    // to page 1.
    s.engine.gameHeight = 200;  // (200 - 65) div 15 = 9 rows a page
    for (int i = 0; i < 18; ++i) s.counter("n" + std::to_string(i), i);
    const int b = s.engine.booleans.add();
    s.engine.booleans[b] = RGamebool{"lamp", true};
    s.stringVariable("who", "Bob");
    s.press(vk::f11);
    ASSERT_TRUE(s.engine.keyboard.gameInfo.gameInfoShown);
    EXPECT_EQ(gameInfoPageRows(s.engine).rows.front(), "n0 = 0");
    s.press('N');
    EXPECT_EQ(s.engine.keyboard.gameInfo.gameInfoPage, 2);
    EXPECT_EQ(gameInfoPageRows(s.engine).rows.front(), "n9 = 9");
    EXPECT_TRUE(gameInfoPageRows(s.engine).full);  // exactly full: the next page is empty
    s.press('N');
    EXPECT_TRUE(gameInfoPageRows(s.engine).rows.empty());
    s.press('N');
    EXPECT_EQ(s.engine.keyboard.gameInfo.gameInfoPage, 1);
    // Keys '2' and '3' switch to booleans and strings, and closing with F11 keeps the last kind,
    // 3.
    s.press('2');
    EXPECT_EQ(gameInfoPageRows(s.engine).rows, std::vector<std::string>{"lamp = true"});
    s.press('3');
    EXPECT_EQ(gameInfoPageRows(s.engine).rows, std::vector<std::string>{"who = Bob"});
    s.press(vk::f11);
    EXPECT_FALSE(s.engine.keyboard.gameInfo.gameInfoShown);
    EXPECT_EQ(s.engine.keyboard.gameInfo.gameInfoKind, 3);
}

}  // namespace
}  // namespace tessaly

/*
 * The built-in menu's mouse and keyboard handling is tested through the keyboard scenario. Panel
 * coordinates are shifted by (200, 120) to screen pixels before hovering or clicking. Slot names
 * are read from saves/saves.ini at each opening, typed into the selected slot, and written back
 * with CRLF line ends through a temporary file when the menu is left by SAVE, LOAD or a confirmed
 * NEW or QUIT. Other tests cover the sound pause callbacks, the text switches, the yes/no box, and
 * the single error reported when saves.ini is unreadable, unwritable, not a regular file, or over
 * 64 KB.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "world/text.h"

#include "keyboard_fixture.h"
#include "support/unusual_files.h"

namespace tessaly {
namespace {

using test::KeyboardScenario;

// Read in binary, so the CRLF line ends are compared exactly as written.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Panel coordinates (x', y') to screen pixels of a 640 x 480 game.
void hoverPanel(KeyboardScenario& s, int x, int y) { menuHover(s.engine, x + 200, y + 120); }
// The hover comes first so that the click acts on the choice under that point.
void clickPanel(KeyboardScenario& s, int x, int y) {
    hoverPanel(s, x, y);
    menuClick(s.engine);
}

// The expected choices fit slot rows of staticLineHeight pixels: with the fixture's 18, y 40 falls
// in the third row and y 177 in the tenth, while x 170 is already past the slot column.
TEST(MenuHover, ChoicesByPanelPosition) {
    KeyboardScenario s;
    s.press(vk::escape);
    struct Case {
        int x, y;
        const char* choice;
    };
    const Case cases[] = {
        {1, 4, "slot1"},   {169, 177, "slot10"}, {170, 100, ""},  {100, 40, "slot3"}, {190, 30, "load"},      {190, 60, "save"},
        {190, 110, "new"}, {190, 140, "quit"}, {180, 30, ""},   {100, 200, "textspeed"}, {100, 220, ""},
    };
    for (const Case& c : cases) {
        hoverPanel(s, c.x, c.y);
        EXPECT_EQ(s.engine.keyboard.menu.menuHover, c.choice) << c.x << "," << c.y;
    }
    // The text on/off choice below the speed row exists only when headerFlag1 is set.
    s.engine.header.headerFlag1 = 1;
    hoverPanel(s, 100, 220);
    EXPECT_EQ(s.engine.keyboard.menu.menuHover, "textonoff");
    // With 14-pixel rows, y 150 would be the eleventh row, which selects nothing.
    s.engine.text.staticLineHeight = 14;  // rows below the tenth select nothing
    hoverPanel(s, 50, 150);
    EXPECT_EQ(s.engine.keyboard.menu.menuHover, "");
}

TEST(Menu, SlotNamesAreTypedSavedAndReadBackAtTheNextOpening) {
    KeyboardScenario s;
    // The file holds two names, so slots 3 to 10 start empty.
    std::ofstream(s.folder / "saves" / "saves.ini", std::ios::binary) << "first\r\nsecond\r\n";
    s.press(vk::escape);
    EXPECT_EQ(s.engine.keyboard.menu.slotNames[1], "second");
    // selectedSlot counts from 1, while slotNames counts from 0, so slot 3 edits slotNames[2].
    clickPanel(s, 100, 40);  // slot 3
    EXPECT_EQ(s.engine.keyboard.menu.selectedSlot, 3);
    // ';' and '!' are dropped, leaving the 18 characters "My game 1x23456789", which are cut to
    // the first 15.
    s.type("My game 1;!x23456789");  // only letters, digits and blanks; at most 15
    EXPECT_EQ(s.engine.keyboard.menu.slotNames[2], "My game 1x23456");
    s.press(vk::backspace);
    EXPECT_EQ(s.engine.keyboard.menu.slotNames[2], "My game 1x2345");
    clickPanel(s, 190, 60);  // SAVE
    EXPECT_FALSE(s.engine.sim.menuOpen);
    // All ten slots are written, one CRLF line each and empty ones included, and the temporary
    // file is gone afterwards.
    EXPECT_EQ(fileText(s.folder / "saves" / "saves.ini"),
              "first\r\nsecond\r\nMy game 1x2345\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(s.folder / "saves" / "saves.ini.tmp"));

    // The names typed before an Escape close are thrown away, because the next opening reads the
    // file again; the selected slot survives.
    s.press(vk::escape);
    s.type("zz");
    s.press(vk::escape);  // an Escape close keeps nothing of the typing
    s.step();
    s.press(vk::escape);
    EXPECT_EQ(s.engine.keyboard.menu.slotNames[2], "My game 1x2345");
    EXPECT_EQ(s.engine.keyboard.menu.selectedSlot, 3);
}

// The sound output pauses while the menu is open: from the opening to an Escape close or
// to an action that closes the menu at once.
TEST(Menu, SoundPausesWhileTheMenuIsOpen) {
    // Static because the pauseOutput lambda captures nothing.
    static std::vector<bool> calls;
    calls.clear();
    KeyboardScenario s;
    s.engine.services.pauseOutput = [](Engine&, bool paused) { calls.push_back(paused); };
    s.press(vk::escape);
    EXPECT_EQ(calls, std::vector<bool>{true});
    s.press(vk::escape);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    // The step lets the closed menu finish before it is opened again.
    s.step();
    s.press(vk::escape);
    clickPanel(s, 190, 60);  // SAVE
    EXPECT_FALSE(s.engine.sim.menuOpen);
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

TEST(Menu, TextSwitchesCycleAndToggle) {
    KeyboardScenario s;
    s.engine.header.headerFlag1 = 1;
    s.press(vk::escape);
    std::vector<int> speeds;
    for (int i = 0; i < 4; ++i) {
        clickPanel(s, 100, 200);
        speeds.push_back(s.engine.textSpeed);
    }
    // Starting from the default, the speed clicks run 2, 4, 3 and back to 2.
    EXPECT_EQ(speeds, (std::vector<int>{2, 4, 3, 2}));
    clickPanel(s, 100, 220);
    EXPECT_FALSE(s.engine.textEnabled);
    // Switching the text off leaves the menu open.
    EXPECT_TRUE(s.engine.sim.menuOpen);
}

// No saves.ini was planted, yet LOAD on an empty slot writes one while closing the menu.
TEST(Menu, LoadOfAnEmptySlotOnlyClosesTheMenu) {
    KeyboardScenario s;
    s.press(vk::escape);
    clickPanel(s, 190, 30);
    EXPECT_FALSE(s.engine.sim.menuOpen);
    EXPECT_TRUE(std::filesystem::exists(s.folder / "saves" / "saves.ini"));
}

TEST(Menu, SaveFileNamesOfSlots) {
    // Slot numbers are zero-padded to three digits.
    EXPECT_EQ(saveFileName(3), "save.003");
    EXPECT_EQ(saveFileName(10), "save.010");
}

TEST(MenuConfirm, KeysAndClicksAnswerTheBox) {
    struct Case {
        const char* choice;  // "new" or "quit"
        const char* answer;  // typed, or "click yes" / "click no"
        bool confirmed;
    };
    // Lower-case 'y' and also 'z' confirm, while 'Y', 'n' and Escape do not; only 'Y' leaves the
    // box open.
    const Case cases[] = {
        {"quit", "y", true},  {"quit", "z", true},        {"quit", "Y", false},      {"quit", "n", false},
        {"new", "y", true},   {"quit", "\x1B", false},    {"quit", "click yes", true}, {"new", "click no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " " + c.answer);
        KeyboardScenario s;
        s.addScript("start", {"setnum (restarted; 1)"});
        s.press(vk::escape);
        clickPanel(s, 190, std::string(c.choice) == "new" ? 110 : 140);
        ASSERT_TRUE(s.engine.keyboard.menu.confirmShown);
        const std::string answer = c.answer;
        if (answer == "\x1B") {
            s.press(vk::escape);  // answers the box; the menu behind it stays
        } else if (startsWith(answer, "click")) {
            // The yes button is hit 20 pixels left of the screen centre, no at the centre, both 10
            // pixels below it.
            menuHover(s.engine, 320 + (answer == "click yes" ? -20 : 0), 240 + 10);
            menuClick(s.engine);
        } else {
            s.type(answer);
        }
        EXPECT_EQ(s.engine.keyboard.menu.confirmShown, answer == "Y");  // only lower case answers
        const bool quit = std::string(c.choice) == "quit";
        // A confirmed QUIT only requests termination and leaves the menu open; a confirmed NEW
        // closes it, and any confirmation writes saves.ini.
        EXPECT_EQ(s.engine.sim.terminateRequested, quit && c.confirmed);
        EXPECT_EQ(s.engine.sim.menuOpen, !c.confirmed || quit);
        EXPECT_EQ(std::filesystem::exists(s.folder / "saves" / "saves.ini"), c.confirmed);
    }
}

TEST(Menu, UnreadableSlotNamesKeepTheMenuClosed) {
    KeyboardScenario s;
    // A directory under the file's name makes the read fail.
    std::filesystem::create_directories(s.folder / "saves" / "saves.ini");
    std::vector<std::string> errors;
    static std::vector<std::string>* sink = nullptr;
    sink = &errors;
    s.engine.services.errorMessage = [](const std::string& m) { sink->push_back(m); };
    s.press(vk::escape);
    EXPECT_FALSE(s.engine.sim.menuOpen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("saves.ini"), std::string::npos);
}

// Slot names that cannot be written (here a directory in the way of the temporary file)
// keep neither LOAD nor NEW from going on; the failure is shown once. SAVE stops.
TEST(Menu, LoadAndNewGoOnWhenTheSlotNamesCannotBeWritten) {
    KeyboardScenario s;
    // A directory under the temporary name blocks the write; save.001 gives LOAD something to
    // load.
    std::filesystem::create_directories(s.folder / "saves" / "saves.ini.tmp");
    std::ofstream(s.folder / "saves" / "save.001", std::ios::binary) << "a save";
    static std::vector<std::string> calls;
    calls.clear();
    s.engine.services.errorMessage = [](const std::string& m) { calls.push_back("error " + m); };
    s.engine.services.loadGame = [](Engine&, int slot) { calls.push_back("load " + std::to_string(slot)); };
    s.engine.services.restartGame = [](Engine&) { calls.push_back("restart"); };

    s.press(vk::escape);
    clickPanel(s, 190, 30);  // LOAD, slot 1
    EXPECT_FALSE(s.engine.sim.menuOpen);
    s.press(vk::escape);
    clickPanel(s, 190, 110);  // NEW
    s.type("y");
    s.press(vk::escape);
    clickPanel(s, 190, 60);  // SAVE
    EXPECT_FALSE(s.engine.sim.menuOpen);

    std::string all;
    // Each call is cut to 60 characters, so the failure message stays short.
    for (const std::string& call : calls) all += call.substr(0, 60) + "\n";
    ASSERT_EQ(calls.size(), 5u) << all;
    EXPECT_EQ(calls[0].rfind("error ", 0), 0u);
    EXPECT_NE(calls[0].find("saves.ini"), std::string::npos);
    // The test expects a load of 99 to come before the load of the chosen slot 1.
    EXPECT_EQ(calls[1], "load 99");
    EXPECT_EQ(calls[2], "load 1");
    EXPECT_EQ(calls[3], "restart");
    // One error covers LOAD and NEW; SAVE reports it again, and no save.002 file is created.
    EXPECT_EQ(calls[4].rfind("error ", 0), 0u) << "SAVE reports again and does not save";
    EXPECT_FALSE(std::filesystem::exists(s.folder / "saves" / "save.002"));
}

// A FIFO or a device under the name opens no menu and never blocks; an oversized file is
// refused with its reason.
TEST(Menu, SlotNamesFileMustBeASmallRegularFile) {
    std::vector<test::UnusualFile> cases = test::fifoAndDevice();
    // 100000 bytes is over the 64 KB limit of 65536 bytes.
    cases.push_back({"large", [](const std::filesystem::path& f) { test::writeFilled(f, 100000); }, "larger than 64 KB"});
    for (const test::UnusualFile& c : cases) {
        SCOPED_TRACE(c.label);
        KeyboardScenario s;
        c.plant(s.folder / "saves" / "saves.ini");
        // Static so the lambda without captures can reach it; it is cleared for each case.
        static std::vector<std::string> errors;
        errors.clear();
        s.engine.services.errorMessage = [](const std::string& m) { errors.push_back(m); };
        s.press(vk::escape);
        EXPECT_FALSE(s.engine.sim.menuOpen);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace tessaly

// The letters of the menu, the console, the status line and the game-info pages: what is
// written where, in which colour, read back from the glyphs drawn with a font of plain
// cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "keyboard_fixture.h"
#include "pointer_world.h"
#include "render/layer_hooks.h"
#include "render/text.h"
#include "support/recording_canvas.h"

namespace tessaly {
namespace {

using test::DrawnText;
using test::RecordingCanvas;

// Alpha lives in the top byte, as rgba below lays it out; ORing this in makes a header colour
// fully opaque.
constexpr Colour kOpaque = 0xFF000000u;

// Red goes in the lowest byte and alpha in the highest, e.g. rgba(255, 238, 170, 254) =
// 0xFEAAEEFF.
Colour rgba(int r, int g, int b, int a) { return Colour(r) | Colour(g) << 8 | Colour(b) << 16 | Colour(a) << 24; }

// The built-in font as 10 x 16 cells, 8 pixels a character: menu rows of 14 pixels.
void builtInCells(Engine& engine) {
    test::makeCellFont(engine, kBuiltinFont, 10, 16, 8);
    // The line height is set apart from the 16-pixel cell height, so menu rows step by 14.
    engine.text.staticLineHeight = 14;
}

// A keyboard scenario whose interface layer `draw` is read back letter by letter.
template <void (*draw)(Engine&, Canvas&)>
struct LayerLetters : test::KeyboardScenario {
    RecordingCanvas canvas;
    LayerLetters() { builtInCells(engine); }
    std::vector<DrawnText> drawn() {
        // Clearing first makes each result hold only the glyphs of this one draw.
        canvas.clear();
        draw(engine, canvas);
        return test::drawnTexts(canvas, engine, kBuiltinFont);
    }
};

struct MenuLetters : LayerLetters<drawMenu> {
    MenuLetters() {
        // In the expected texts, the chosen slot and the hovered button are drawn in colour A and
        // every other text in colour C.
        engine.header.menuColorA = 0x0000FF;
        engine.header.menuColorC = 0xCCCCCC;
    }
};

TEST(MenuLettersTest, SlotsButtonsAndSwitchesAtTheirPlaces) {
    MenuLetters s;
    // The second line of saves.ini is empty, so slot 2 draws nothing and "third" sits two rows
    // down.
    std::ofstream(s.folder / "saves" / "saves.ini", std::ios::binary) << "first\r\n\r\nthird\r\n";
    s.engine.header.headerFlag1 = 1;
    s.press(vk::escape);
    // Panel at (200, 120); rows of 14 pixels. Slot 3 is two rows down, the SAVE button.
    menuHover(s.engine, 300, 120 + 2 * 14 + 5);
    menuClick(s.engine);
    menuHover(s.engine, 200 + 190, 120 + 60);
    const Colour a = kOpaque | 0x0000FF, c = kOpaque | 0xCCCCCC;
    const std::vector<DrawnText> expected = {
        {202, 121, c, "first"},
        {202, 121 + 2 * 14, a, "third<"},
        {381, 141, c, "LOAD"},
        {381, 171, a, "SAVE"},
        {385, 221, c, "NEW"},
        {385, 251, c, "QUIT"},
        {243, 305, c, "Textspeed : Normal"},
        {275, 333, c, "Text : ON"},
    };
    EXPECT_EQ(s.drawn(), expected);

    // The confirmation box alone.
    menuHover(s.engine, 200 + 190, 120 + 140);
    menuClick(s.engine);
    const std::vector<DrawnText> confirmation = {{280, 225, c, "Really?"}, {289, 243, c, "(y/n)"}};
    EXPECT_EQ(s.drawn(), confirmation);
}

TEST(MenuLettersTest, RowsAreLinesOfTheBuiltInFontWhereTheyAreDrawnAndPicked) {
    for (int lineHeight : {14, 18}) {
        MenuLetters s;
        s.engine.text.staticLineHeight = lineHeight;
        s.press(vk::escape);
        for (int slot = 1; slot <= 10; ++slot) {
            // Slot s starts at 121 + (s - 1) h. With h 18, slot 3 starts at 157 and is picked at
            // 166; its rule lies at 120 + 3 * 18 = 174.
            const int top = 120 + 1 + (slot - 1) * lineHeight;
            menuHover(s.engine, 250, top + lineHeight / 2);
            menuClick(s.engine);
            ASSERT_EQ(s.engine.keyboard.menu.selectedSlot, slot) << lineHeight;
            const std::vector<DrawnText> texts = s.drawn();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.front(), (DrawnText{202, float(top), kOpaque | 0x0000FF, "<"})) << lineHeight;
            // The rule under the slot.
            ASSERT_GE(s.canvas.lines.size(), size_t(slot));
            EXPECT_EQ(s.canvas.lines[size_t(slot - 1)].from.y, 120 + slot * lineHeight);
        }
    }
}

struct ConsoleLetters : LayerLetters<drawConsole> {
    ConsoleLetters() {
        // The console is reached only in dev mode. The log is emptied so that only the lines added
        // by each test are drawn.
        engine.sim.switches.devMode = true;
        engine.konsole.log.clear();
        press(vk::console);
    }
};

TEST(ConsoleLettersTest, LogNewestAtTheBottomInputLineAndVersion) {
    ConsoleLetters s;
    // Odd entries start with a mark byte; they are drawn without it and in the message colour.
    for (int i = 1; i <= 20; ++i) s.engine.konsole.log.push_back(i % 2 ? "\xA6message " + std::to_string(i) : "typed " + std::to_string(i));
    s.type("abc");
    // T is 160. Log lines step 14 upward from T - 27, so text 1 is at y 119 and text 10 at y -7.
    const int T = 480 / 3;
    const Colour message = rgba(221, 204, 187, 254), typed = rgba(255, 238, 170, 254);
    std::vector<DrawnText> texts = s.drawn();
    // The version, the log lines upward from the input line (15, of which the first 10
    // reach into the screen: the others draw nothing), the input line.
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0], (DrawnText{640 - 345, T - 22, rgba(120, 100, 0, 89), "Tessaly Gameengine Version 2.9.6"}));
    EXPECT_EQ(texts[1], (DrawnText{4, T - 14 - 27, typed, "typed 20"}));
    EXPECT_EQ(texts[2], (DrawnText{4, T - 28 - 27, message, "message 19"}));  // without the mark
    EXPECT_EQ(texts[10], (DrawnText{4, T - 10 * 14 - 27, message, "message 11"}));
    EXPECT_EQ(texts[11], (DrawnText{4, T - 21, typed, "abc"}));

    // Paging up by two makes "typed 18" the newest line shown.
    s.press(vk::pageUp);  // two lines back
    texts = s.drawn();
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[1], (DrawnText{4, T - 14 - 27, typed, "typed 18"}));
    EXPECT_EQ(texts[10], (DrawnText{4, T - 10 * 14 - 27, message, "message 9"}));
}

TEST(ConsoleLettersTest, CaretBlinksBehindTheTypedText) {
    ConsoleLetters s;
    s.type("abc");
    // Among these tick values the caret shows only at 26 and 49. It sits after three 8-pixel
    // characters at x 30, with y 160 - 9 = 151.
    for (int ticks : {0, 25, 26, 49}) {
        s.engine.sim.housekeepingTicks = ticks;
        s.drawn();
        const bool shown = ticks >= 26;
        const auto caret = std::find_if(s.canvas.fills.begin(), s.canvas.fills.end(), [](const auto& f) {
            return f.colour == rgba(255, 238, 170, 255);
        });
        ASSERT_EQ(caret != s.canvas.fills.end(), shown) << ticks;
        if (!shown) continue;
        EXPECT_EQ(caret->rect.x, 3 * 8 + 6);
        EXPECT_EQ(caret->rect.y, 480 / 3 - 9);
        EXPECT_EQ(caret->rect.width, 10);
        EXPECT_EQ(caret->rect.height, 4);
    }
}

TEST(ConsoleLettersTest, GameInfoPageRows) {
    ConsoleLetters s;
    s.press(vk::escape);
    for (const char* name : {"door", "lamp"}) {
        const int slot = s.engine.booleans.add();
        // Only "lamp" is true: the comparison is against the name itself.
        s.engine.booleans[slot] = RGamebool{name, name == std::string("lamp")};
    }
    // Releasing F11 and then '2' brings up the booleans page, whose rows step 15 from y 60.
    keyUp(s.engine, vk::f11);
    keyUp(s.engine, '2');
    const Colour white = rgba(255, 255, 255, 220);
    const std::vector<DrawnText> expected = {
        {1, 25, white, "Gameinfo : 1=Nums, 2=Bools, 3=Strings, N=NextPage"},
        {1, 40, white, "Showing Bools Page 1"},
        {20, 60, white, "door = false"},
        {20, 75, white, "lamp = true"},
    };
    EXPECT_EQ(s.drawn(), expected);
}

// The status line names what the hover found under the pointer.
struct StatusLine : test::PointerWorld {
    RecordingCanvas canvas;
    void SetUp() override {
        PointerWorld::SetUp();
        builtInCells(engine);
        engine.sim.switches.devMode = true;
        engine.render.framesPerSecond = 50;
    }
    // Returns the single text after checking that it sits at (1, 1) in opaque white. Any other
    // count comes back as "<n texts>", so the assertion shows how many texts were drawn.
    std::string shown() {
        canvas.clear();
        drawStatusLine(engine, canvas);
        const std::vector<DrawnText> texts = test::drawnTexts(canvas, engine, kBuiltinFont);
        if (texts.size() != 1) return "<" + std::to_string(texts.size()) + " texts>";
        EXPECT_EQ(texts[0].x, 1);
        EXPECT_EQ(texts[0].y, 1);
        EXPECT_EQ(texts[0].colour, 0xFFFFFFFFu);
        return texts[0].text;
    }
};

TEST_F(StatusLine, HoveredNameSpeedPauseAndFrameRate) {
    addObject(hall, "door", 200, 100, 100, 50, {"on (click) {}"});
    addCharacter("bob", 500, 300, {"on (click) {}"});
    const std::tuple<int, int, const char*> cases[] = {
        {250, 120, "door 50"}, {500, 260, "bob 50"}, {50, 400, "walkmap 50"}};
    for (const auto& [x, y, line] : cases) {
        move(x, y);
        EXPECT_EQ(shown(), line) << x << "," << y;
    }
    move(250, 120);
    engine.sim.speedFactor = 1.5;
    engine.sim.devPause = true;
    // A speed of 1.5 adds ">> 1.5X", and the dev pause adds "[PAUSE]". A factor of 2.0 prints as
    // "2X", and with dev mode off nothing is drawn.
    EXPECT_EQ(shown(), "door >> 1.5X [PAUSE] 50");
    engine.sim.speedFactor = 2.0;
    engine.sim.devPause = false;
    EXPECT_EQ(shown(), "door >> 2X 50");
    engine.sim.switches.devMode = false;
    EXPECT_EQ(shown(), "<0 texts>");
}

TEST_F(StatusLine, ItemOfTheTaskbar) {
    // A bottom taskbar 100 high showing one inventory cell: (30, 385), 50 x 50.
    addBottomTaskbar(100, 1, 1);
    carry("rusty key");
    // (50, 400) lies inside the only cell, 30..80 x 385..435, so the line names the carried item.
    move(50, 400);
    EXPECT_EQ(shown(), "rusty key 50");
}

}  // namespace
}  // namespace tessaly

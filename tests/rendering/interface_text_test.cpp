// The letters of the mouse interface, checked through the canvas calls: the action line,
// the name at the cursor, item counts in inventory cells and the texts bound to the
// rooms drawn over the scene.
#include <gtest/gtest.h>

#include <string>

#include "render/interface.h"
#include "render/layer_hooks.h"
#include "render/text.h"
#include "support/recording_canvas.h"

namespace tessaly {
namespace {

using test::RecordingCanvas;

// Distinct texture ids let each recorded quad show which font drew it; kGreen is a 24-bit colour,
// and the tests put the alpha into the top byte when they compare.
constexpr TextureId kFontOneTexture = 7, kBuiltinTexture = 9;
constexpr int kGreen = 0x00FF00;

// A 640 x 480 game showing a room, the action line switched on, font 1 of 8-pixel
// letters in 20-pixel lines, the built-in font of 6-pixel letters.
struct InterfaceWorld {
    // The recording canvas keeps one quad per drawn letter, spaces included ("Go to door" gives
    // 10), so tests check positions and colours without pixels.
    Engine engine;
    RecordingCanvas canvas;

    // Every condition the action line needs is switched on here, so a test can turn off a single
    // one and see the line vanish.
    InterfaceWorld() {
        engine.gameWidth = 640;
        engine.gameHeight = 480;
        engine.screenState = "voll";
        engine.header.headerFlag3 = 1;
        engine.taskbarActive = true;
        engine.header.infoTextColor = kGreen;
        engine.header.idleActionText = "Go to";
        engine.header.actionLineOffset = 5;
        test::makeCellFont(engine, 1, 10, 20, 8, kFontOneTexture);
        test::makeCellFont(engine, kBuiltinFont, 10, 14, 6, kBuiltinTexture);
        Rroom hall;
        hall.name = "hall";
        // rooms.add returns the new room's index, which becomes the current room.
        engine.currentRoom = engine.rooms.add(hall);
    }

    int addRoom(const std::string& name) {
        Rroom room;
        room.name = name;
        return engine.rooms.add(room);
    }
    // The taskbar moves the action line only when it has a room; being enabled alone is not
    // enough, as the "taskbar without a room" case shows.
    void useTaskbar() {
        engine.taskbarEnabled = true;
        engine.taskbarRoom = addRoom("bar");
    }
    // The first character of the info text is a switch and the rest is the name: "1Key" shows
    // "Key" at the cursor and in the action line, "0Key" only in the action line.
    void hover(const std::string& info) { engine.schedule.interaction.infoText = info; }
    // The canvas is cleared first so that quads hold only this draw; composeActionText builds
    // script.actionText from the idle text and the hovered name, and drawActionText draws it.
    void drawActionLine() {
        canvas.clear();
        composeActionText(engine);
        drawActionText(engine, canvas);
    }
};

// Tests use the world's members directly; cases that need untouched state build their own
// InterfaceWorld.
struct InterfaceText : ::testing::Test, InterfaceWorld {};

// With 20-pixel lines and offset 5, the bottom line starts at y 455; a taskbar with its room at
// taskbarY 60, slid down 30, lifts it to 455 - 60 + 30 = 425. At the top it sits at 5, or 5 + 40 -
// 30 = 15 below a bar with base 40 slid up 30. Ten 8-pixel letters are 80 wide, so x = 320 - 40 =
// 280.
TEST_F(InterfaceText, ActionLineIsCentredAboveTheBottomOrBelowTheTopAndFollowsTheTaskbar) {
    struct Case {
        const char* name;
        bool top;
        int taskbar;  // 0 none, 1 enabled without a room, 2 enabled with its room
        int slide;
        int y;
    };
    const Case cases[] = {
        {"bottom", false, 0, 0, 480 - 20 - 5},
        {"bottom, taskbar without a room", false, 1, 30, 480 - 20 - 5},
        {"bottom, above the taskbar as it slides", false, 2, 30, 480 - 20 - 5 - 60 + 30},
        {"top", true, 0, 0, 5},
        {"top, below the taskbar as it slides", true, 2, -30, 5 + 40 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case keeps taskbar settings from leaking into the next case.
        InterfaceWorld t;
        t.engine.header.headerFlag6 = c.top ? 1 : 0;
        t.engine.header.taskbarBaseY = 40;
        t.engine.header.taskbarY = c.top ? 2 * 480 - 40 : 60;
        if (c.taskbar == 1) t.engine.taskbarEnabled = true;
        if (c.taskbar == 2) t.useTaskbar();
        t.engine.schedule.camera.taskbarSlide = c.slide;
        t.hover("0door");
        t.drawActionLine();
        // Asserted, not expected, so quads[0] is never read from an empty list.
        ASSERT_EQ(t.canvas.quads.size(), 10u);  // "Go to door"
        const RecordingCanvas::Quad& first = t.canvas.quads[0];
        EXPECT_EQ(first.texture, kFontOneTexture);
        EXPECT_EQ(first.x, 320 - 80 / 2);
        EXPECT_EQ(first.y, c.y);
        // The info text colour is drawn fully opaque.
        EXPECT_EQ(first.colour, Colour(0xFF000000u | kGreen));
    }
}

// Each case first proves the line is drawn, then applies one change, so that change alone must
// hide it.
TEST_F(InterfaceText, ActionLineIsHiddenWhenSwitchedOffOrTheWorldIsNotShown) {
    struct Case {
        const char* name;
        void (*change)(Engine&);
    };
    const Case cases[] = {
        {"header flag off", [](Engine& e) { e.header.headerFlag3 = 0; }},
        {"taskbar command off", [](Engine& e) { e.taskbarActive = false; }},
        {"built-in menu", [](Engine& e) { e.sim.menuOpen = true; }},
        {"custom menu", [](Engine& e) { e.script.customMenuOpen = true; }},
        {"screen changing", [](Engine& e) { e.screenState = "fadein"; }},
        {"cutscene", [](Engine& e) { e.cutmode.active = true; }},
        {"text scene", [](Engine& e) { e.textmode.active = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceWorld t;
        t.hover("0door");
        t.drawActionLine();
        ASSERT_FALSE(t.canvas.quads.empty());
        c.change(t.engine);
        t.drawActionLine();
        EXPECT_TRUE(t.canvas.quads.empty());
    }
}

// "Key" is 3 letters of 8 pixels, 24 wide; x = mouseX - hotspot x - 12, so 200 gives 184. At mouse
// 5 this would be -11 and is clamped to 0; at 638 it would be 622 and is clamped to 640 - 24 =
// 616. y = 100 - 6 - 20 puts the line just above the hotspot.
TEST_F(InterfaceText, NameAtTheCursorSitsAboveTheHotSpotWithinTheScreen) {
    engine.mouse.currentCursor = 2;
    engine.mouse.hotspots[2] = {4, 6};
    hover("1Key");  // 24 pixels wide
    struct Case {
        int mouseX, x;
    };
    for (const Case& c : {Case{200, 200 - 4 - 12}, Case{5, 0}, Case{638, 640 - 24}}) {
        SCOPED_TRACE(c.mouseX);
        canvas.clear();
        engine.sim.mousePosition = {c.mouseX, 100};
        drawHoverName(engine, canvas);
        ASSERT_EQ(canvas.quads.size(), 3u);
        EXPECT_EQ(canvas.quads[0].texture, kFontOneTexture);
        EXPECT_EQ(canvas.quads[0].x, c.x);
        EXPECT_EQ(canvas.quads[0].y, 100 - 6 - 20);
        EXPECT_EQ(canvas.quads[0].colour, Colour(0xFF000000u | kGreen));
    }
    // The same name is in the action line; with "0" first it is only there.
    drawActionLine();
    // The leading "1" is dropped from the name in the composed text.
    EXPECT_EQ(engine.script.actionText, "Go to Key");
    hover("0Key");
    canvas.clear();
    drawHoverName(engine, canvas);
    EXPECT_TRUE(canvas.quads.empty());
    drawActionLine();
    // "Go to Key" is 9 letters, so the name is still drawn in the action line.
    EXPECT_EQ(canvas.quads.size(), 9u);

    // Not over a menu, a cutscene or a changing screen.
    for (void (*change)(Engine&) : {+[](Engine& e) { e.sim.menuOpen = true; }, +[](Engine& e) { e.cutmode.active = true; },
                                    +[](Engine& e) { e.screenState = "fadeout"; }}) {
        // Both the action line and the hover name draw onto the same fresh canvas, so an empty
        // list means neither drew.
        InterfaceWorld t;
        t.hover("1Key");
        change(t.engine);
        t.drawActionLine();
        drawHoverName(t.engine, t.canvas);
        EXPECT_TRUE(t.canvas.quads.empty());
    }
}

// Counts 12, 1 and 2 give 3 quads: two letters for "12", none for a count of 1, and one for "2".
// The coin and key share row 1 at y 205 and the rope starts row 2 at y 265. Each count is
// right-aligned to the 50-pixel cell in 6-pixel built-in letters, 2 pixels above the cell.
TEST_F(InterfaceText, StackedItemsShowTheirCountAtTheCellsTopRight) {
    engine.header.headerFlag7 = 1;
    engine.focusChar = "\"none\"";
    for (const char* name : {"coin", "key", "rope"}) {
        RItem item;
        item.name = name;
        engine.items.add(item);
    }
    engine.inventoryItems[1] = {"coin", "key", "rope"};
    engine.inventoryCounts[1] = {12, 1, 2};
    const int closet = addRoom("closet");
    Rroom& room = engine.rooms[closet];
    room.inventoryShown = true;
    room.inventoryX = 100;
    room.inventoryY = 200;
    room.inventoryColumns = 2;
    room.inventoryRows = 2;
    // The overlay room's fade alpha, 200, becomes the alpha of the count letters.
    OverlayRoomState& sub = engine.schedule.subRoom;
    sub.room = closet;
    sub.open = true;
    sub.fade.alpha = 200;
    drawInterfaceRooms(engine, canvas);
    // Cells of 50 at 60-pixel steps from (100 + 30, 200 + 5); "12" is 12 wide.
    ASSERT_EQ(canvas.quads.size(), 3u);
    EXPECT_EQ(canvas.quads[0].texture, kBuiltinTexture);
    EXPECT_EQ(canvas.quads[0].x, 130 + 50 - 12);
    EXPECT_EQ(canvas.quads[0].y, 205 - 2);
    EXPECT_EQ(canvas.quads[0].colour, Colour(200u << 24 | kGreen));
    EXPECT_EQ(canvas.quads[2].x, 130 + 50 - 6);  // the rope in row 2
    EXPECT_EQ(canvas.quads[2].y, 265 - 2);

    // Turning the flag off hides the counts while the room stays open.
    engine.header.headerFlag7 = 0;
    canvas.clear();
    drawInterfaceRooms(engine, canvas);
    EXPECT_TRUE(canvas.quads.empty());
}

// Each one-letter text is told apart by its x. In the first draw, the taskbar text lands at 100 +
// 480 - 200 + 10 = 390 (bar position plus slide) with the interface alpha 180, and the any-bound
// text stays at y 100. Texts bound to the menu or to "options" do not show, and the one bound to
// the current "hall" is not drawn here.
TEST_F(InterfaceText, BoundTextsAreDrawnWithTheirRooms) {
    useTaskbar();
    engine.header.taskbarY = 200;  // the bound text (y 100 in the bar) stays on the screen
    engine.schedule.camera.taskbarSlide = 10;
    engine.header.interfaceAlpha = 180;
    engine.overlayRoom = addRoom("any");
    engine.header.menuRoomName = "options";
    const int options = addRoom("options");
    struct Bound {
        int kind;
        const char* target;
        float x;
    };
    for (const Bound& b : {Bound{kBindTaskbar, "", 10}, Bound{kBindAny, "", 20}, Bound{kBindMenu, "", 30},
                           Bound{kBindRoom, "options", 40}, Bound{kBindRoom, "hall", 50}}) {
        RTextline line;
        line.text = "A";
        line.visible = true;
        line.bindKind = b.kind;
        line.bindTarget = b.target;
        line.x = b.x;
        line.y = 100;
        engine.textLines.add(line);
    }
    // One letter per text gives one quad per drawn line, in draw order.
    auto drawnAt = [&] {
        std::vector<std::pair<float, float>> at;
        for (const RecordingCanvas::Quad& q : canvas.quads) at.emplace_back(q.x, q.y);
        return at;
    };
    drawInterfaceRooms(engine, canvas);
    // The taskbar's text moves with it; the room-bound one of the shown room is the scene's.
    EXPECT_EQ(drawnAt(), (std::vector<std::pair<float, float>>{{10, 100 + 480 - 200 + 10}, {20, 100}}));
    EXPECT_EQ(canvas.quads[0].colour >> 24, 180u);

    OverlayRoomState& sub = engine.schedule.subRoom;
    sub.room = options;
    sub.open = true;
    sub.fade.alpha = 90;
    // Once the custom menu is open, only the menu-bound text and the text bound to the open
    // "options" overlay draw, at that overlay's fade alpha of 90.
    engine.script.customMenuOpen = true;  // the menu room hides the taskbar and the overlay room
    canvas.clear();
    drawInterfaceRooms(engine, canvas);
    EXPECT_EQ(drawnAt(), (std::vector<std::pair<float, float>>{{30, 100}, {40, 100}}));
    EXPECT_EQ(canvas.quads[0].colour >> 24, 90u);
}

}  // namespace
}  // namespace tessaly

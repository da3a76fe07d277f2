/*
 * Tests the hover search on the PointerWorld fixture. Each case sets up objects, characters,
 * taskbar cells or a dialogue, moves the pointer with move(), and reads back what hover() reports
 * ("objN", "chrN", "iteN", "tsiN", "walk" or empty) or what queue() holds. The cases cover box
 * edges, which slots take part, the mouse and mouseout blocks, draw order, mirrored characters,
 * the flipped room, inventory cells, a disabled mouse, the action-bar cursor return and dialogue
 * choices. One plain test checks how window coordinates are halved into game pixels.
 */
#include <tuple>

#include "input/mouse.h"
#include "pointer_world.h"

namespace tessaly::test {
namespace {

using Hover = PointerWorld;

// The box spans 200..300 x 100..150, and a point on any edge counts as outside. So (200, 120),
// (300, 120), (250, 100) and (250, 150) fall through to "walk", while (201, 101) and (299, 149)
// hit.
TEST_F(Hover, ObjectBoxIsStrictOnEverySide) {
    addObject(hall, "door", 200, 100, 100, 50, {"on (click) {}"});
    const std::tuple<int, int, std::string> cases[] = {
        {201, 101, "obj1"}, {299, 149, "obj1"}, {200, 120, "walk"}, {300, 120, "walk"},
        {250, 100, "walk"}, {250, 150, "walk"},
    };
    for (const auto& [x, y, expected] : cases) {
        move(x, y);
        EXPECT_EQ(hover(), expected) << x << "," << y;
    }
}

// Both slots cover (50, 50), but "plain" has no script and "hidden" has state 0, so neither is
// hovered.
TEST_F(Hover, OnlySlotsWithStateAndScriptTakePart) {
    addObject(hall, "plain", 0, 0, 100, 100, {});
    const int hidden = addObject(hall, "hidden", 0, 0, 100, 100, {"on (click) {}"});
    engine.rooms[hall].object(hidden).state = 0;
    move(50, 50);
    EXPECT_EQ(hover(), "walk");
}

TEST_F(Hover, MouseQueuedOnceAndMouseoutOnLeaving) {
    addObject(hall, "door", 100, 100, 100, 100, {"on (mouse) {setnum (in; +1)} on (mouseout) {setnum (out; +1)}"});
    addObject(hall, "lamp", 300, 100, 100, 100, {"on (mouse) {setnum (lamp; +1)}"});
    move(150, 150);
    // A second move inside the same door queues nothing new: the mouse block is queued only on
    // entering.
    move(160, 160);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0], "{setnum (in; +1)");
    move(350, 150);  // straight onto the lamp: mouseout first, then mouse
    ASSERT_EQ(queue().size(), 3u);
    EXPECT_EQ(queue()[1], "{setnum (out; +1)");
    EXPECT_EQ(queue()[2], "{setnum (lamp; +1)");
}

// At (300, 170) both the crate (250..350 x 150..250) and bob cover the pointer, and bob wins. At
// (260, 170) only the crate does. The glass (290..340 x 160..210) then covers (300, 170) and beats
// both.
TEST_F(Hover, LastHitWins) {
    // A character in front of an object of its layer wins; an object of depth class 2
    // wins over both. The character's box: x 280..320, y 120..200 (layer 10).
    addObject(hall, "crate", 250, 150, 100, 100, {"on (click) {}"}, 1, 10);
    addCharacter("bob", 300, 200, {"on (click) {}"});
    move(300, 170);
    EXPECT_EQ(hover(), "chr1");
    move(260, 170);
    EXPECT_EQ(hover(), "obj1");
    addObject(hall, "glass", 290, 160, 50, 50, {"on (click) {}"}, 2);
    move(300, 170);
    EXPECT_EQ(hover(), "obj2");
}

// The pointer lies inside hero's box, but the focus character is skipped.
TEST_F(Hover, FocusCharacterIsNeverHovered) {
    addCharacter("hero", 300, 200, {"on (click) {}"});
    engine.focusChar = "hero";
    move(300, 170);
    EXPECT_EQ(hover(), "walk");
}

TEST_F(Hover, MirroredCharacterBoxTurnsAboutItsAnchor) {
    // Anchor 20 of a 40 wide box: drawn mirrored, the box is x - 20 .. x + 20 as well;
    // with anchor 10 it becomes x - 30 .. x + 10.
    addCharacter("bob", 300, 200, {"on (click) {}"});
    // With anchor 10 the unmirrored box is 290..330, so x 305 hits. The direction and animState
    // set below draw bob mirrored, which turns the box into 270..310: 315 misses and 275 hits.
    engine.characterDefs[1].anchors[1] = {10, 80};
    move(305, 150);
    EXPECT_EQ(hover(), "chr1");  // x - 10 .. x + 30
    engine.characters[1].direction = 4;
    engine.characters[1].animState = 1;
    move(315, 150);
    EXPECT_EQ(hover(), "walk");
    move(275, 150);
    EXPECT_EQ(hover(), "chr1");
}

TEST_F(Hover, FlipTestsTheRoomUpsideDown) {
    addObject(hall, "sign", 100, 10, 100, 50, {"on (click) {}"});
    engine.effects.flip = true;
    // The sign spans y 10..60. Flipped, window y 450 tests room y 30, which is inside, and window
    // y 30 tests room y 450, which is not.
    move(150, 450);  // 480 - 450 = 30
    EXPECT_EQ(hover(), "obj1");
    move(150, 30);
    EXPECT_EQ(hover(), "walk");
}

TEST_F(Hover, InventoryCellsOfTheTaskbar) {
    // A bottom taskbar 100 high with a 4 x 2 area; entries 5..12 of 12 are shown.
    addBottomTaskbar(100, 4, 2);
    for (int i = 1; i <= 12; ++i) carry("item" + std::to_string(i));
    // Worked example: (95, 400) lies in column 2 (90..140), row 1, so it is entry 5 + 1 = 6. (211,
    // 446) lies in column 4, row 2, so it is entry 5 + 3 + 4 = 12. Edge points such as x 30 or 80
    // give "" rather than "walk" because the taskbar still covers them.
    engine.inventoryScroll[1] = 5;
    // Cell (c, r): left 60 (c - 1) + 30, top 60 (r - 1) + 5 + 380, 50 x 50.
    const std::tuple<int, int, std::string> cases[] = {
        {31, 386, "ite5"}, {79, 434, "ite5"}, {30, 400, ""}, {80, 400, ""}, {95, 400, "ite6"},
        {211, 446, "ite12"}, {260, 446, ""}, {50, 200, "walk"},
    };
    for (const auto& [x, y, expected] : cases) {
        move(x, y);
        EXPECT_EQ(hover(), expected) << x << "," << y;
    }
    // Index 5 of the item list is entry 6; renaming it to "nothing" empties that cell's hover.
    engine.inventoryItems[1][5] = "nothing";  // entry 6 names no item
    move(95, 400);
    EXPECT_EQ(hover(), "");
}

TEST_F(Hover, DisabledMouseKeepsTheTarget) {
    addObject(hall, "door", 100, 100, 100, 100, {"on (click) {}"});
    move(150, 150);
    // While the mouse is disabled, moves leave the hover target as it was and the cursor hidden.
    // The upper-case "TRUE" below still re-enables it.
    run("enablemouse (false)");
    move(10, 10);
    EXPECT_EQ(hover(), "obj1");
    EXPECT_FALSE(engine.mouse.cursorShown);
    run("enablemouse (TRUE)");
    move(10, 10);
    EXPECT_EQ(hover(), "walk");
}

TEST_F(Hover, ChangingTargetReturnsCursorInActionBarMode) {
    engine.mouse.actionBarMode = true;
    engine.mouse.cursorMode = 1;
    engine.mouse.currentCursor = 3;
    engine.script.currentAction = "look";
    addObject(hall, "door", 100, 100, 100, 100, {"on (click) {}"});
    // In action-bar mode, entering a new target clears the chosen action and only requests the
    // cursor return. The next step carries it out, giving cursor 1.
    move(150, 150);
    EXPECT_EQ(engine.script.currentAction, "");
    EXPECT_TRUE(engine.schedule.interaction.cursorReturnRequested);
    step();
    EXPECT_EQ(engine.mouse.currentCursor, 1);
}

struct TextScene : PointerWorld {
    void SetUp() override {
        PointerWorld::SetUp();
        // Text mode is active in state 2 with three choices, and rows holds the script whose row
        // blocks the choices run.
        Rtextmode& t = engine.textmode;
        t.active = true;
        t.machineState = 2;
        t.choiceCount = 3;
        t.choiceTexts[1] = "1Hello";
        t.choiceTexts[2] = "2key";
        t.choiceTexts[3] = "3Bye";
        t.rows = {"row (1; Hello; true) {setnum (a; 1)} row (2; key; true) {setnum (b; 1)} row (3; Bye) {}"};
    }
};

TEST_F(TextScene, LinesCountUpFromTheBottom) {
    engine.text.fonts[engine.text.defaultFont].cellHeight = 20;
    // Three lines of 20 above the bottom edge: 420..480, the last choice lowest.
    const std::pair<int, int> cases[] = {{470, 3}, {461, 3}, {459, 2}, {421, 1}, {419, -1}};
    for (const auto& [y, choice] : cases) {
        move(100, y);
        EXPECT_EQ(engine.textmode.selectedChoice, choice) << y;
        EXPECT_EQ(hover(), "");  // neither the room nor the floor under a dialogue
    }
}

TEST_F(TextScene, ClickPicksTheChoiceAndItsRow) {
    engine.text.fonts[engine.text.defaultFont].cellHeight = 20;
    // y 450 selects choice 2. The click queues row 2's block, moves the machine to state 3 and
    // starts a delay of 25 that each step counts down.
    move(100, 450);
    click(100, 450);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0], "{setnum (b; 1)");
    EXPECT_EQ(engine.textmode.machineState, 3);
    EXPECT_EQ(engine.textmode.choiceDelay, 25);
    step();
    EXPECT_EQ(engine.textmode.choiceDelay, 24);
}

TEST_F(TextScene, IconsNameItems) {
    engine.header.itemStyle = true;
    const int key = addItem("key");
    // Slots of 60 from x 10 in the strip 420..480.
    move(75, 450);
    EXPECT_EQ(engine.textmode.selectedChoice, 2);
    EXPECT_EQ(hover(), "tsi" + std::to_string(key));
    move(5, 450);
    EXPECT_EQ(engine.textmode.selectedChoice, -1);
    move(75, 400);
    EXPECT_EQ(engine.textmode.selectedChoice, -1);
}

// At 320 x 240 the window coordinates are halved with truncation (301 / 2 = 150); at 640 wide they
// pass through unchanged.
TEST(GamePosition, DoubledModesHalveTruncating) {
    Engine engine;
    engine.gameWidth = 320;
    engine.gameHeight = 240;
    EXPECT_EQ(gamePosition(engine, 300, 200), (Point{150, 100}));
    EXPECT_EQ(gamePosition(engine, 301, 201), (Point{150, 100}));
    engine.gameWidth = 640;
    EXPECT_EQ(gamePosition(engine, 301, 201), (Point{301, 201}));
}

}  // namespace
}  // namespace tessaly::test

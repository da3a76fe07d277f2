/*
 * Tests object, group, item and inventory commands on the MoveWorld fixture. ObjectCommands adds a
 * second room, kitchen, and a slot accessor; Inventory adds readers for the hero's item and count
 * lists per page. Each test adds objects or items, runs command lines, and compares states,
 * frames, move targets, speeds, groups and inventory lists. advanceGlides and advanceColourFades
 * are called directly where a test needs the stepped effect.
 */
#include "movement_fixture.h"
#include "sim/camera.h"

namespace tessaly::test {
namespace {

struct ObjectCommands : MoveWorld {
    int kitchen = 0;
    void SetUp() override {
        MoveWorld::SetUp();
        kitchen = addRoom("kitchen");
    }
    Rroomobj& object(int room, int slot = 1) { return engine.rooms[room].object(slot); }
};

// +1 adds to the current state 2 and restarts that state's frame at 1. It also sets the restore
// state to -1 and flags the frame change. State 11 is refused.
TEST_F(ObjectCommands, SetObjChangesStatesRelativelyAndRestartsFrames) {
    addObject(1, "door", 0, 0, 2);
    object(1).frame[3] = 4;
    object(1).restoreState = 5;
    run("setobj (door; +1)");
    EXPECT_EQ(object(1).state, 3);
    EXPECT_EQ(object(1).frame[3], 1);
    EXPECT_EQ(object(1).restoreState, -1);
    EXPECT_TRUE(object(1).frameChanged);
    run("setobj (door; 11)");
    EXPECT_EQ(object(1).state, 3);
}

// -1 removes every object of that name in every room, and the kitchen's table keeps slot 2.
TEST_F(ObjectCommands, SetObjMinusOneRemovesTheNameEverywhere) {
    addObject(1, "door", 0, 0);
    addObject(1, "door", 5, 0);
    addObject(kitchen, "door", 0, 0);
    addObject(kitchen, "table", 0, 0);
    run("setobj (door; -1)");
    EXPECT_EQ(engine.rooms[1].findObject("door"), -1);
    EXPECT_EQ(engine.rooms[kitchen].findObject("door"), -1);
    EXPECT_EQ(engine.rooms[kitchen].findObject("table"), 2);
}

// setobj applies to each room's object of that name and queues further states, ended by 255. While
// skipping, it jumps straight to the last state and leaves the queue empty.
TEST_F(ObjectCommands, SetObjQueuesFurtherStatesOrJumpsWhileSkipping) {
    addObject(1, "lamp", 0, 0);
    addObject(kitchen, "lamp", 0, 0);
    run("setobj (lamp; 2; 3; 4)");
    for (int room : {1, kitchen}) {
        EXPECT_EQ(object(room).state, 2);
        EXPECT_EQ(object(room).nextStates[1], 3);
        EXPECT_EQ(object(room).nextStates[2], 4);
        EXPECT_EQ(object(room).nextStates[3], 255);
    }
    engine.cutmode.skipping = true;
    run("setobj (lamp; 2; 3; 4)");
    EXPECT_EQ(object(1).state, 4);
    EXPECT_EQ(object(1).nextStates[1], 255);
}

// instobj remembers the state before the first change, 1, and a second instobj keeps it. Unlike
// setobj, it leaves frame[1] at 3.
TEST_F(ObjectCommands, InstObjRemembersTheFirstStateAndKeepsFrames) {
    addObject(1, "sign", 0, 0, 1);
    object(1).frame[1] = 3;
    run("instobj (sign; 2)");
    run("instobj (sign; +1)");
    EXPECT_EQ(object(1).state, 3);
    EXPECT_EQ(object(1).restoreState, 1);
    EXPECT_EQ(object(1).frame[1], 3);
}

// With 500ms, 100 pixels move 4 a step and wait 25 + 1 = 26. Speed 0, level 12 and 0ms all give
// 9999. Level 3 moves 18 a step and waits 100/18 + 1 = 6. The step components are scaled so the
// larger one is 1: (100,50) gives 1 and 0.5, and (50,200) gives 0.25 and 1.
TEST_F(ObjectCommands, MoveObjDurationAndLevelSpeeds) {
    struct Case {
        const char* line;
        int targetX, targetY;
        double speed;
        float stepX, stepY;
        int queueWait;
    };
    const Case cases[] = {
        {"moveobj (cart; +100; +0; 500ms; wait)", 200, 100, 4.0, 1.0f, 0.0f, 26},
        {"moveobj (cart; 300; 200; 0)", 300, 200, 9999.0, 1.0f, 0.5f, 0},
        {"moveobj (cart; 200; 150; 3; wait)", 200, 150, 18.0, 1.0f, 0.5f, 100 / 18 + 1},
        {"moveobj (cart; 150; 300; 12)", 150, 300, 9999.0, 0.25f, 1.0f, 0},
        {"moveobj (cart; 100; 100; 0MS; wait)", 100, 100, 9999.0, 1.0f, 1.0f, 1},
    };
    addObject(1, "cart", 100, 100);
    engine.cutmode.active = true;
    for (const Case& c : cases) {
        object(1).x = object(1).y = 100;
        object(1).moveTargetX = object(1).moveTargetY = 100;
        engine.script.queueWait = 0;
        run(c.line);
        EXPECT_EQ(object(1).moveTargetX, c.targetX) << c.line;
        EXPECT_EQ(object(1).moveTargetY, c.targetY) << c.line;
        EXPECT_DOUBLE_EQ(object(1).moveSpeed, c.speed) << c.line;
        EXPECT_FLOAT_EQ(object(1).stepX, c.stepX) << c.line;
        EXPECT_FLOAT_EQ(object(1).stepY, c.stepY) << c.line;
        EXPECT_EQ(engine.script.queueWait, c.queueWait) << c.line;
    }
}

// At 4 pixels a step, the 100-pixel move takes 25 steps.
TEST_F(ObjectCommands, TimedMoveArrivesInItsDuration) {
    addObject(1, "cart", 100, 100);
    run("moveobj (cart; +100; +0; 500ms)");
    int steps = 0;
    while (object(1).x != 200 && steps < 100) {
        advanceGlides(engine);
        ++steps;
    }
    EXPECT_EQ(steps, 25);
}

// Offsets are measured from the top-left of the members' box. a (10,50) and b (30,20) share the
// corner (10,20), which gives (0,30) and (20,0); unused slots hold 9999.
TEST_F(ObjectCommands, GroupsMoveMembersByTheirOffsets) {
    addObject(1, "a", 10, 50);
    addObject(1, "b", 30, 20);
    run("group (set; a; b)");
    const RGroup& g = engine.groups[engine.groups.find("set")];
    EXPECT_EQ(g.offsets[1], (Point{0, 30}));
    EXPECT_EQ(g.offsets[2], (Point{20, 0}));
    EXPECT_EQ(g.offsets[3], (Point{9999, 9999}));

    // An absolute target places that corner, so a goes to (100,130) and b to (120,100).
    run("moveobj (set; 100; 100; 0)");
    EXPECT_EQ((Point{object(1, 1).moveTargetX, object(1, 1).moveTargetY}), (Point{100, 130}));
    EXPECT_EQ((Point{object(1, 2).moveTargetX, object(1, 2).moveTargetY}), (Point{120, 100}));
    run("moveobj (set; +5; -10; 0)");  // relative: no offsets
    EXPECT_EQ((Point{object(1, 1).moveTargetX, object(1, 1).moveTargetY}), (Point{105, 120}));
    EXPECT_EQ((Point{object(1, 2).moveTargetX, object(1, 2).moveTargetY}), (Point{125, 90}));

    run("setobj (set; 4)");
    EXPECT_EQ(object(1, 1).state, 4);
    EXPECT_EQ(object(1, 2).state, 4);

    // Regrouping a name reuses its slot and clears members that are no longer given.
    run("group (set; b)");  // the same slot, new members
    EXPECT_EQ(engine.groups.size(), 1);
    EXPECT_EQ(engine.groups[1].members[2], "");
}

TEST_F(ObjectCommands, GroupMemberWithoutAnObjectKeepsTheClearedOffset) {
    addObject(1, "a", 10, 50);
    addObject(1, "b", 30, 20);
    // ghost has no object, so its slot keeps 9999, and b's offset goes into slot 3.
    run("group (set; a; ghost; b)");
    const RGroup& g = engine.groups[engine.groups.find("set")];
    EXPECT_EQ(g.offsets[1], (Point{0, 30}));  // the corner is that of a and b alone
    EXPECT_EQ(g.offsets[2], (Point{9999, 9999}));
    EXPECT_EQ(g.offsets[3], (Point{20, 0}));
}

// Only 25 group slots exist, so the 26th group overwrites slot 1.
TEST_F(ObjectCommands, GroupSlotsRunOutIntoSlotOne) {
    for (int i = 1; i <= 26; ++i) run("group (g" + std::to_string(i) + ")");
    EXPECT_EQ(engine.groups.size(), 25);
    EXPECT_EQ(engine.groups[1].name, "g26");
}

// -5 gives 250 from 255. One fade step moves each channel up to 7 towards the target (255 to 248),
// and 250 is already reached.
TEST_F(ObjectCommands, SetObjLightFadesOrSetsAtOnce) {
    addObject(1, "lamp", 0, 0);
    run("setobjlight (lamp; 100; -5; 0; fade)");
    EXPECT_EQ(object(1).lightTarget, (Rgb{100, 250, 0}));
    EXPECT_EQ(object(1).light, (Rgb{255, 255, 255}));
    advanceColourFades(engine);
    EXPECT_EQ(object(1).light, (Rgb{248, 250, 248}));
    run("setobjlight (lamp; 1; 2; 3)");
    EXPECT_EQ(object(1).light, (Rgb{1, 2, 3}));
}

TEST_F(ObjectCommands, SetItemRestartsAndQueues) {
    RItem key;
    key.name = "key";
    key.frame[2] = 3;
    engine.items.add(key);
    // givelink names the item held in engine.script.giveItem, here key. Setting state 2 restarts
    // frame[2] and queues 3 and 5. State 0 is refused, but it still empties the queue.
    engine.script.giveItem = "key";
    run("setitem (givelink; 2; 3; 5)");
    const RItem& item = engine.items[1];
    EXPECT_EQ(item.state, 2);
    EXPECT_EQ(item.frame[2], 1);
    EXPECT_EQ(item.nextStates[1], 3);
    EXPECT_EQ(item.nextStates[2], 5);
    run("setitem (key; 0)");
    EXPECT_EQ(item.state, 2);
    EXPECT_EQ(item.nextStates[1], 0);
}

// Reads the hero's inventory lists for one page, page 1 by default.
struct Inventory : ObjectCommands {
    const LineList& items(int page = 1) { return hero().inventoryItems[page]; }
    const IntList& counts(int page = 1) { return hero().inventoryCounts[page]; }
};

// Pages 9, 0 and 40, and a missing page, all fall back to page 1. Each new item goes in front, so
// the list comes out in reverse order.
TEST_F(Inventory, PagesOutsideOneToFiveCountAsOne) {
    for (const char* line :
         {"additem (self; key; 9)", "additem (hero; map; 0)", "additem (hero; coin; 40)", "additem (hero; rope)"})
        run(line);
    EXPECT_EQ(items(), (LineList{"rope", "coin", "map", "key"}));
    run("additem (hero; lamp; 5)");
    EXPECT_EQ(items(5), LineList{"lamp"});
}

// An unknown owner, and self while there is no focus, are ignored. none and off address
// engine.inventoryItems instead of a character.
TEST_F(Inventory, UnknownOwnersChangeNothingAndNoneMeansTheGlobalPages) {
    run("additem (nobody; key)");
    engine.focusChar = "\"none\"";
    run("additem (self; key)");
    EXPECT_TRUE(items().empty());
    run("additem (none; key; 2)");
    run("additem (off; map; 2)");
    EXPECT_EQ(engine.inventoryItems[2], (LineList{"map", "key"}));
}

// With headerFlag7 set, a repeated item raises its count, and delitem lowers it, removing the
// entry at zero. Without the flag, each copy is its own entry with count 1.
TEST_F(Inventory, StackingCountsInsteadOfRepeating) {
    engine.header.headerFlag7 = 1;
    run("additem (hero; key)");
    run("additem (hero; key)");
    EXPECT_EQ(items(), LineList{"key"});
    EXPECT_EQ(counts(), IntList{2});
    run("delitem (hero; key)");
    EXPECT_EQ(counts(), IntList{1});
    run("delitem (hero; key)");
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(counts().empty());

    engine.header.headerFlag7 = 0;
    run("additem (hero; key)");
    run("additem (hero; key)");
    EXPECT_EQ(items(), (LineList{"key", "key"}));
    EXPECT_EQ(counts(), (IntList{1, 1}));
}

// inv_down 3 moves the scroll from 1 to 4, and a further 2 would start past five items, so it is
// refused. A new item goes in at the first visible slot, before d. inv_up stops at 1. Deleting e
// leaves a scroll of 6 past the end, so it resets to 1. showinventory accepts 3 but not 6, and an
// empty page does not scroll.
TEST_F(Inventory, ScrollingAndInsertionAtTheFirstVisibleSlot) {
    for (const char* item : {"e", "d", "c", "b", "a"}) run(std::string("additem (hero; ") + item + ")");
    EXPECT_EQ(items(), (LineList{"a", "b", "c", "d", "e"}));

    run("inv_down (3)");
    EXPECT_EQ(hero().inventoryScroll[1], 4);
    run("inv_down (2)");  // only 5 items: would start past them
    EXPECT_EQ(hero().inventoryScroll[1], 4);
    run("additem (hero; x)");
    EXPECT_EQ(items(), (LineList{"a", "b", "c", "x", "d", "e"}));
    run("inv_up (10)");
    EXPECT_EQ(hero().inventoryScroll[1], 1);

    run("inv_down (5)");
    EXPECT_EQ(hero().inventoryScroll[1], 6);
    run("delitem (hero; e)");
    EXPECT_EQ(hero().inventoryScroll[1], 1);

    run("showinventory (3)");
    EXPECT_EQ(engine.currentInventory, 3);
    run("showinv (6)");
    EXPECT_EQ(engine.currentInventory, 3);
    run("inv_down (1)");  // page 3 is empty
    EXPECT_EQ(hero().inventoryScroll[3], 1);
}

}  // namespace
}  // namespace tessaly::test

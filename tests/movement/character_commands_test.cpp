/*
 * Runs character commands through the MoveWorld fixture and checks the fields they leave on its
 * hero, who starts in cell (5,5) of the 20-pixel room hall, with images only in states 1 to 9, 13,
 * 14, 17 and 18. Each test sets the fields it needs, calls run and compares goals, facings,
 * states, waits, focus and inventory. Table-driven tests reset whatever a case changed before the
 * next case. The facings seen here are 1 down, 2 up and 4 left.
 */
#include "movement_fixture.h"

namespace tessaly::test {
namespace {

using CharacterCommands = MoveWorld;

// +n adds to the current cell and *n multiplies it (5*2 gives 10). Names match regardless of case,
// and a far goal ends at 192 by 96. stepto moves one cell: up lowers y and left lowers x.
TEST_F(CharacterCommands, WalkGoalsAreRelativeToTheCurrentCellAndLimited) {
    struct Case {
        const char* line;
        int goalX, goalY;
        bool running;
    };
    const Case cases[] = {
        {"walkto (self; +2; +0)", 7, 5, false},      {"runto (hero; 3; *2)", 3, 10, true},
        {"walkto (HERO; 500; 100)", 192, 96, false}, {"stepto (hero; up)", 5, 4, false},
        {"stepto (hero; left)", 4, 5, false},
    };
    for (const Case& c : cases) {
        // Starting with the opposite flag proves the command itself sets running: true for runto,
        // false for walkto and stepto.
        hero().running = !c.running;
        run(c.line);
        EXPECT_EQ(hero().goalX, c.goalX) << c.line;
        EXPECT_EQ(hero().goalY, c.goalY) << c.line;
        EXPECT_EQ(hero().running, c.running) << c.line;
        // Put the goal back to the fixture's (5,5) before the next case.
        hero().goalX = 5, hero().goalY = 5;
    }
}

// A facing outside 1..4, here 10, leaves lookTo at 999, the value that arriving also restores.
// Walking also empties the queued states, the return state and carryX.
TEST_F(CharacterCommands, WalkClearsQueuedStatesAndTakesOnlyFacingsOneToFour) {
    hero().nextStates[1] = 20;
    hero().returnState = 3;
    hero().carryX = 1.5f;
    run("walkto (hero; 8; 5; 10)");
    EXPECT_EQ(hero().lookTo, 999);
    EXPECT_EQ(hero().nextStates[1], 0);
    EXPECT_EQ(hero().returnState, 0);
    EXPECT_EQ(hero().carryX, 0.0f);
    run("walkto (hero; 8; 5; 4)");
    EXPECT_EQ(hero().lookTo, 4);
    // stepto up also sets lookTo to 2, the up facing.
    run("stepto (hero; up)");
    EXPECT_EQ(hero().lookTo, 2);
}

// All four walks are refused: a hidden character, a carried one, self while the focus is "none",
// and a name with no character. The goal staying at (5,5) proves that none of them got through.
TEST_F(CharacterCommands, HiddenOrCarriedCharactersAndUnknownNamesDoNotWalk) {
    hero().visible = false;
    run("walkto (hero; 9; 9)");
    hero().visible = true;
    hero().carried = true;
    run("walkto (hero; 9; 9)");
    hero().carried = false;
    engine.focusChar = "\"none\"";
    run("walkto (self; 9; 9)");
    run("walkto (nobody; 9; 9)");
    EXPECT_EQ(hero().goalX, 5);
    EXPECT_EQ(hero().goalY, 5);
}

// Outside cutscenes and loop 1 nothing waits. In a cutscene the main queue waits (-1) unless
// dontwait is given, and running loop 1 makes loop1Wait wait instead. waitFlags[1] and [2] on the
// walker record which wait it has to release.
TEST_F(CharacterCommands, WalkingMakesTheRunningSourceWait) {
    struct Case {
        const char* name;
        bool cutscene;
        bool loop1;
        const char* line;
        int queueWait, loop1Wait;
    };
    const Case cases[] = {
        {"main queue outside scenes", false, false, "walkto (hero; 9; 5)", 0, 0},
        {"cutscene", true, false, "walkto (hero; 9; 5)", -1, 0},
        {"cutscene, dontwait", true, false, "walkto (hero; 9; 5; ; dontwait)", 0, 0},
        {"loop 1", false, true, "runto (hero; 9; 5)", 0, -1},
        {"follow in a cutscene", true, false, "follow (hero; bob)", -1, 0},
        {"follow, dontwait", true, false, "follow (hero; bob; dontwait)", 0, 0},
    };
    addCharacter("bob", "hall", 12, 5);
    for (const Case& c : cases) {
        // Clear both waits and the walker's flags so each case sees only the effect of its own
        // command.
        engine.script.queueWait = engine.script.loop1Wait = 0;
        hero().waitFlags.fill(false);
        engine.cutmode.active = c.cutscene;
        engine.script.running.runningLoop1 = c.loop1;
        run(c.line);
        EXPECT_EQ(engine.script.queueWait, c.queueWait) << c.name;
        EXPECT_EQ(engine.script.loop1Wait, c.loop1Wait) << c.name;
        EXPECT_EQ(hero().waitFlags[1], c.queueWait == -1) << c.name;
        EXPECT_EQ(hero().waitFlags[2], c.loop1Wait == -1) << c.name;
    }
}

// The first three beams fail: a blocked cell, a cell beside the cook at (14,12), and a room that
// does not exist. The fourth beam is relative: (5+6, 5+7) gives cell (11,12), whose centre is at
// 11*20-10 = 210 and 12*20-10 = 230.
TEST_F(CharacterCommands, BeamToPlacesOnFreeCellsOnly) {
    const int kitchen = addRoom("kitchen");
    engine.rooms[kitchen].walkmap.setBlocked(10, 12, true);
    addCharacter("cook", "kitchen", 14, 12);
    hero().returnState = 17;
    hero().animState = 18;

    run("beamto (hero; kitchen; 10; 12)");  // blocked
    run("beamto (hero; kitchen; 15; 12)");  // next to the cook
    run("beamto (hero; cellar; 3; 3)");     // no such room
    EXPECT_EQ(hero().roomName, "hall");

    run("beamto (hero; kitchen; +6; +7; 3)");
    EXPECT_EQ(hero().roomName, "kitchen");
    EXPECT_EQ(hero().x, 11 * 20 - 10);
    EXPECT_EQ(hero().y, 12 * 20 - 10);
    EXPECT_EQ((Point{hero().goalX, hero().goalY}), (Point{11, 12}));
    EXPECT_EQ((Point{hero().lastCellX, hero().lastCellY}), (Point{11, 12}));
    // The remembered return state 17 becomes the animation state and is then cleared. The optional
    // 3 sets the facing, and the source queue gets a wait of 1.
    EXPECT_EQ(hero().animState, 17);
    EXPECT_EQ(hero().returnState, 0);
    EXPECT_EQ(hero().direction, 3);
    EXPECT_EQ(engine.script.queueWait, 1);
}

// With fineWalkmap set, the target room's 10-pixel cells put cell (7,3) at its centre (65,25),
// even though the hero comes from a 20-pixel room.
TEST_F(CharacterCommands, BeamToUsesTheTargetRoomsCellSize) {
    const int fine = addRoom("attic");
    engine.rooms[fine].fineWalkmap = true;
    run("beamto (hero; attic; 7; 3)");
    EXPECT_EQ(hero().x, 7 * 10 - 5);
    EXPECT_EQ(hero().y, 3 * 10 - 5);
}

// A character name turns the hero along the larger axis. left at (-3,+1) gives facing 4, below at
// (+1,+4) gives 1, and the tie at (+3,+3) goes vertical. The return state is recomputed for the
// new facing, as each case shows, except that 17 is kept.
TEST_F(CharacterCommands, LookToTurnsAndCarriesTheRememberedState) {
    struct Case {
        const char* line;
        int returnBefore;
        int direction, returnAfter;
    };
    addCharacter("left", "hall", 2, 6);   // three cells left, one down
    addCharacter("below", "hall", 6, 9);  // four down, one right
    addCharacter("diag", "hall", 8, 8);   // an exact diagonal: vertical wins
    addCharacter("away", "kitchen", 1, 1);
    const Case cases[] = {
        {"lookto (hero; 2)", 4, 2, 5},     {"lookto (hero; left)", 1, 4, 3},
        {"lookto (hero; left)", 34, 4, 6}, {"lookto (hero; below)", 17, 1, 17},
        {"lookto (hero; diag)", 2, 1, 1},  {"lookto (hero; 7)", 0, 1, 0},  // no such facing: unchanged
    };
    for (const Case& c : cases) {
        hero().direction = 2;
        // The refused facing 7 must leave direction as it was, and here that is 1.
        if (std::string(c.line) == "lookto (hero; 7)") hero().direction = 1;
        hero().returnState = c.returnBefore;
        run(c.line);
        EXPECT_EQ(hero().direction, c.direction) << c.line;
        EXPECT_EQ(hero().returnState, c.returnAfter) << c.line;
    }
    hero().direction = 2;
    // A character in another room gives no direction to turn towards, so facing 2 stays.
    run("lookto (hero; away)");
    EXPECT_EQ(hero().direction, 2);
}

// Candidates lie four cells from the leader, starting on the side towards the follower. bob is
// right of the hero, so (11,5) comes first, and the follower is given a command to face bob on
// arrival.
TEST_F(CharacterCommands, FollowPicksTheFirstFreeCellNearTheLeader) {
    addCharacter("bob", "hall", 15, 5);  // to the right: left of bob is tried first
    run("follow (hero; bob)");
    EXPECT_EQ((Point{hero().goalX, hero().goalY}), (Point{11, 5}));
    EXPECT_EQ(hero().arrivalCommand, "lookto (hero ;bob)");

    // Left of bob blocked at distance 4: above bob is next.
    engine.rooms[1].walkmap.setBlocked(11, 5, true);
    run("follow (hero; bob)");
    // With (11,5) blocked, the next candidate is four cells above bob: (15,1).
    EXPECT_EQ((Point{hero().goalX, hero().goalY}), (Point{15, 1}));
}

// Only cells within three of bob stay free, so no candidate exists. The goal stays at (5,5) and no
// arrival command is set.
TEST_F(CharacterCommands, FollowWithoutAFreeCellLeavesTheFollowerStanding) {
    addCharacter("bob", "hall", 15, 5);
    for (int x = 1; x <= 40; ++x)
        for (int y = 1; y <= 20; ++y)
            if (std::abs(x - 15) > 3 || std::abs(y - 5) > 3) engine.rooms[1].walkmap.setBlocked(x, y, true);
    run("follow (hero; bob)");
    EXPECT_EQ((Point{hero().goalX, hero().goalY}), (Point{5, 5}));
    EXPECT_TRUE(hero().arrivalCommand.empty());
}

// Setting a focus empties the stored action block. last swaps between the two latest focuses, an
// unknown name changes nothing, and none stores the quoted "none".
TEST_F(CharacterCommands, SetFocusLastTogglesBetweenTheTwoLatest) {
    addCharacter("bob", "hall", 9, 9);
    engine.script.storedActionBlock = "walk";
    run("setfocus (bob)");
    EXPECT_EQ(engine.focusChar, "bob");
    EXPECT_TRUE(engine.script.storedActionBlock.empty());
    run("setfocus (last)");
    EXPECT_EQ(engine.focusChar, "hero");
    run("setfocus (last)");
    EXPECT_EQ(engine.focusChar, "bob");
    run("setfocus (nobody)");
    EXPECT_EQ(engine.focusChar, "bob");
    run("setfocus (none)");
    EXPECT_EQ(engine.focusChar, "\"none\"");
}

// switchchar swaps room, position, inventory and tint between the two characters. It sends the
// hero's goal to bob's old cell (9,3) and moves the focus to bob. bob's x of 90 is the centre of
// the hero's old cell, 5*20-10.
TEST_F(CharacterCommands, SwitchCharSwapsWorldStateAndFocus) {
    const int bob = addCharacter("bob", "kitchen", 9, 3);
    hero().inventoryItems[2] = {"key"};
    hero().inventoryCounts[2] = {1};
    hero().tintTarget[1] = 10;
    run("switchchar (hero; bob)");
    const Rroomchar& b = engine.characters[bob];
    EXPECT_EQ(b.roomName, "hall");
    EXPECT_EQ(hero().roomName, "kitchen");
    EXPECT_EQ(b.x, 90);
    EXPECT_EQ(b.inventoryItems[2], LineList{"key"});
    EXPECT_EQ(b.tintTarget[1], 10);
    EXPECT_EQ((Point{hero().goalX, hero().goalY}), (Point{9, 3}));
    EXPECT_EQ(engine.focusChar, "bob");

    // exchange swaps the inventory back but not the rooms, so bob stays in hall.
    run("exchange (hero; bob)");
    EXPECT_EQ(hero().inventoryItems[2], LineList{"key"});
    EXPECT_EQ(engine.characters[bob].roomName, "hall");
}

// linkchar rounds the object's position into carrierX/Y: 100.4 gives 100 and 49.6 gives 50. An
// unknown object keeps the current carrier.
TEST_F(CharacterCommands, LinkAndUnlinkChar) {
    addObject(1, "cart", 100.4f, 49.6f);
    run("linkchar (hero; cart)");
    EXPECT_TRUE(hero().carried);
    EXPECT_EQ((Point{hero().carrierX, hero().carrierY}), (Point{100, 50}));
    run("linkchar (hero; nothing)");
    EXPECT_EQ(hero().carrier, "cart");

    // The goal is round(position / cell + 0.5): an exact half goes to the even cell.
    struct Case {
        float x;
        int goalX;
    };
    // With 20-pixel cells: 80 gives 4.5, which rounds to 4; 100 gives 5.5, which rounds to 6; 95
    // gives 5.25, which rounds to 5.
    for (const Case& c : {Case{80, 4}, Case{100, 6}, Case{95, 5}}) {
        hero().carried = true;
        hero().x = c.x;
        run("unlinkchar (hero)");
        EXPECT_FALSE(hero().carried);
        EXPECT_EQ(hero().goalX, c.goalX) << c.x;
    }
}

// A plain charzoom sets the scale at once. With fade only scaleTarget moves, here 80 plus 20.
TEST_F(CharacterCommands, ZoomLightAndRunSpeedFields) {
    run("charzoom (hero; 80)");
    EXPECT_EQ(hero().scalePercent, 80);
    run("charzoom (hero; +20; fade)");
    EXPECT_EQ(hero().scaleTarget, 100);
    EXPECT_EQ(hero().scalePercent, 80);

    // With fade, -55 gives 200 from the current 255, 300 is capped at 255, and the tint stays at
    // 255 until steps move it. Without fade the tint is set at once.
    run("setcharlight (hero; 100; -55; 300; fade)");
    EXPECT_EQ(hero().tintTarget[1], 100);
    EXPECT_EQ(hero().tintTarget[2], 200);
    EXPECT_EQ(hero().tintTarget[3], 255);
    EXPECT_EQ(hero().tint[1], 255);
    run("setcharlight (hero; 1; 2; 3)");
    EXPECT_EQ(hero().tint[3], 3);

    run("stopzooming (hero)");
    EXPECT_TRUE(hero().scaleFrozen);
    run("stopzooming (hero; false)");
    EXPECT_FALSE(hero().scaleFrozen);

    // runspeed takes a percentage: 200 gives 2.0, 20 ends at 0.5 and 900 ends at 3.0.
    for (auto [line, speed] : {std::pair{"runspeed (200)", 2.0}, {"runspeed (20)", 0.5}, {"runspeed (900)", 3.0}}) {
        run(line);
        EXPECT_DOUBLE_EQ(engine.motion.runSpeed, speed) << line;
    }
}

// Extra n plays state 16 + n. The name wave matches extraNames[2] regardless of case and gives 18,
// then 1 and 9 queue 17 and 25. The state being left, 1, is remembered as the return state.
TEST_F(CharacterCommands, SetCharPlaysExtrasByNumberOrNameThenQueued) {
    hero().animState = 1;
    run("setchar (hero; wave; 1; 9)");  // queued extras are not checked for images
    EXPECT_EQ(hero().animState, 18);
    EXPECT_EQ(hero().returnState, 1);
    EXPECT_EQ(hero().nextStates[1], 17);
    EXPECT_EQ(hero().nextStates[2], 25);

    run("setchar (hero; 1)");  // a return state is kept
    EXPECT_EQ(hero().animState, 17);
    EXPECT_EQ(hero().returnState, 1);

    // Extra 5 would be state 21, which has no images; 99 is out of range; the name is unknown. So
    // all three leave state 17.
    for (const char* line : {"setchar (hero; 5)", "setchar (hero; 99)", "setchar (hero; unknown)"}) {
        run(line);
        EXPECT_EQ(hero().animState, 17) << line;
    }
    // While a cutscene is being skipped, setchar is ignored, even for extra 2, which has images.
    engine.cutmode.skipping = true;
    run("setchar (hero; 2)");
    EXPECT_EQ(hero().animState, 17);
}

// setcharlight must not be taken as setchar, the name it begins with.
TEST_F(CharacterCommands, SetCharLightDoesNotRunSetChar) {
    hero().animState = 1;
    run("setcharlight (hero; 2; 2; 2)");
    EXPECT_EQ(hero().animState, 1);
}

// Pickup plays a state chosen by facing, and only state 15 has an image here. So facing 3 (state
// 16) is refused, while facing 1 plays 15 and remembers 1 to return to.
TEST_F(CharacterCommands, PickupNeedsImagesForTheFacing) {
    engine.characterDefs[1].frames[15].edit(1).image = "pick";
    hero().animState = 3;
    hero().direction = 3;
    run("pickup (hero)");  // no images in state 16
    EXPECT_EQ(hero().animState, 3);
    hero().direction = 1;
    hero().animState = 1;
    run("pickup (hero)");
    EXPECT_EQ(hero().animState, 15);
    EXPECT_EQ(hero().returnState, 1);
}

}  // namespace
}  // namespace tessaly::test

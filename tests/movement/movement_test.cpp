/*
 * Steps the fixture's hero through advanceCharacterMovement and advanceCharacterFrames and checks
 * walk timing, facings, cell scripts, arrival, carrying, scaling and colour fades against exact
 * step counts. walkToGoal stops only when the hero's cell is the goal and no remainder is left.
 * Its counts therefore include the first step, which moves the logical position a whole cell at
 * once.
 */
#include <vector>

#include "movement_fixture.h"
#include "world/text.h"

namespace tessaly::test {
namespace {

using Movement = MoveWorld;

// Three cells take one step to start plus 20/walkSpeed pixels a step over each cell. walkSpeed 10
// gives 2 pixels, so 3*10+1 = 31. Running at 200 % or walkSpeed 5 gives 16. walkSpeed 0 moves a
// cell a step, so 4.
TEST_F(Movement, SpeedFollowsCellSizeWalkSpeedAndRunning) {
    struct Case {
        const char* name;
        int walkSpeed;
        const char* command;
        double runSpeed;
        bool fine;
        int steps;  // to walk three cells: the first move, then the rest of each cell
    };
    const Case cases[] = {
        {"walkSpeed 10: 10 steps a cell", 10, "walkto", 1.75, false, 31},
        {"running at 200 %", 10, "runto", 2.0, false, 16},
        {"walkSpeed 5", 5, "walkto", 1.75, false, 16},
        {"walkSpeed 0 counts as 1", 0, "walkto", 1.75, false, 4},
        {"fine cells: the same pixel speed", 10, "walkto", 1.75, true, 16},
    };
    for (const Case& c : cases) {
        engine.characterDefs[1].walkSpeed = c.walkSpeed;
        engine.motion.runSpeed = c.runSpeed;
        engine.rooms[1].fineWalkmap = c.fine;
        const int cell = c.fine ? 10 : 20;
        // Put the hero on the centre of cell 5 for the chosen cell size.
        hero().x = hero().y = static_cast<float>(5 * cell - cell / 2);
        hero().goalX = hero().goalY = 5;
        run(std::string(c.command) + " (hero; 8; 5)");
        EXPECT_EQ(walkToGoal(), c.steps) << c.name;
        EXPECT_EQ(hero().x, 8 * cell - cell / 2) << c.name;
        EXPECT_FALSE(hero().running) << c.name;  // a walk that has ended is no run
    }
}

// The logical x jumps from 90 to 110 on the first step. remainderX then counts the 20 pixels of
// lag down by 2 a step, reaching 0 after 11 steps.
TEST_F(Movement, ThePictureWalksTwoPixelsAStepBehindTheLogicalPosition) {
    run("walkto (hero; 6; 5)");
    std::vector<float> rests;
    for (int i = 0; i < 11; ++i) {
        step();
        rests.push_back(hero().remainderX);
    }
    EXPECT_EQ(hero().x, 110);
    EXPECT_EQ(rests, (std::vector<float>{20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
}

// At half perspective scale the picture moves 1 pixel a step, so one cell takes 1 + 20 = 21 steps
// instead of 11.
TEST_F(Movement, PerspectiveScaleSlowsTheWalk) {
    hero().perspectiveScale = 0.5;
    run("walkto (hero; 6; 5)");
    EXPECT_EQ(walkToGoal(), 21);
}

// After walking left to facing 4, a walk right passes through the front view (1, drawn in walking
// state 4) for three steps before facing 3. The way back passes through the back view 2 for three
// steps.
TEST_F(Movement, ReversingShowsTheFrontViewForThreeSteps) {
    hero().x = 15 * 20 - 10;
    hero().goalX = 15;
    run("walkto (hero; 5; 5)");
    step(25);
    ASSERT_EQ(hero().direction, 4);
    run("walkto (hero; 20; 5)");
    std::vector<int> facings;
    int frontSteps = 0;
    for (int i = 0; i < 30; ++i) {
        step();
        if (facings.empty() || facings.back() != hero().direction) facings.push_back(hero().direction);
        if (hero().direction == 1) {
            ++frontSteps;
            EXPECT_EQ(hero().animState, 4);  // walking towards the viewer
        }
    }
    EXPECT_EQ(facings, (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(frontSteps, 3);

    int backSteps = 0;
    run("walkto (hero; 5; 5)");
    for (int i = 0; i < 40; ++i) {
        step();
        backSteps += hero().direction == 2;  // right to left turns through the back view
    }
    EXPECT_EQ(backSteps, 3);
}

// A 45-degree walk faces vertically, while a (2,1) step faces sideways. Walking states 4, 5 and 6
// go with facings down, up and right.
TEST_F(Movement, DiagonalsFaceVerticallyAndTwoToOneSlopesSideways) {
    struct Case {
        const char* line;
        int direction, state;
    };
    const Case cases[] = {
        {"walkto (hero; 9; 9)", 1, 4},   // 45 degrees down-right: walking down
        {"walkto (hero; 1; 1)", 2, 5},   // up-left: walking up
        {"walkto (hero; 10; 6)", 3, 6},  // a double step (2, 1): walking right
    };
    for (const Case& c : cases) {
        // Reset position, remainders, turn delay and step direction so each case starts from a
        // standing hero facing right.
        hero().x = hero().y = 90;
        hero().goalX = hero().goalY = 5;
        hero().direction = 3;
        hero().remainderX = hero().remainderY = 0;
        hero().turnDelay = 0;
        hero().stepDirX = hero().stepDirY = 0;
        run(c.line);
        step(2);
        EXPECT_EQ(hero().direction, c.direction) << c.line;
        EXPECT_EQ(hero().animState, c.state) << c.line;
    }
}

// Crossing cell (7,5) queues its script lines into roomEventQueue once, framed by c1(1) and c2(1).
TEST_F(Movement, ACellScriptIsQueuedOnceWithTheMarkers) {
    Walkmap& map = engine.rooms[1].walkmap;
    map.setHasScript(7, 5, true);
    map.editCellScript(7, 5) = {"setnum (a; 1)", "setnum (b; 2)"};
    run("walkto (hero; 9; 5)");
    ASSERT_GT(walkToGoal(), 0);
    const CommandQueue expected{"c1(1)", "setnum (a; 1)", "setnum (b; 2)", "c2(1)"};
    EXPECT_EQ(engine.script.roomEventQueue, expected);
}

// Arrival after 31 steps turns the hero to lookTo 2 at once. It also resets lookTo to 999, clears
// waitFlags[1] and sets queueWait back to 0.
TEST_F(Movement, ArrivingTurnsToLookToAndReleasesTheWait) {
    engine.cutmode.active = true;
    run("walkto (hero; 8; 5; 2)");
    ASSERT_EQ(engine.script.queueWait, -1);
    int released = -1;
    for (int n = 1; n <= 100 && released < 0; ++n) {
        step();
        if (engine.script.queueWait == 0) released = n;
    }
    // Three cells; standing on the goal it turns from right to up at once.
    EXPECT_EQ(released, 31);
    EXPECT_EQ(hero().direction, 2);
    EXPECT_EQ(hero().lookTo, 999);
    EXPECT_FALSE(hero().waitFlags[1]);
}

// bob is left of the hero, so the first candidate is four cells right of him, (7,15). Two steps
// after arriving, the stored lookto has turned the hero left to 4 and been cleared, so it runs
// only once.
TEST_F(Movement, FollowRunsTheArrivalCommandOnce) {
    addCharacter("bob", "hall", 3, 15);  // to the left: right of bob is tried first
    run("follow (hero; bob)");
    ASSERT_EQ((Point{hero().goalX, hero().goalY}), (Point{7, 15}));
    ASSERT_GT(walkToGoal(), 0);
    step(2);
    EXPECT_EQ(hero().direction, 4);
    EXPECT_TRUE(hero().arrivalCommand.empty());
}

// A carried character keeps its offset from the object and follows its rounded move. The cart
// moves by (+15.4, -9.4) and the hero by (+15, -9).
TEST_F(Movement, CarriedCharactersRideWithTheirObject) {
    Rroomobj& cart = addObject(1, "cart", 100, 100);
    run("linkchar (hero; cart)");
    cart.x = 115.4f;
    cart.y = 90.6f;
    step();
    EXPECT_EQ(hero().x, 90 + 15);
    EXPECT_EQ(hero().y, 90 - 9);
    run("walkto (hero; 9; 9)");  // carried characters do not walk
    EXPECT_EQ(hero().goalX, 5);
}

// With fade, scalePercent moves 1 a step: it is 98 after two steps and rests at 97 after five
// more.
TEST_F(Movement, ScaleMovesOnePercentAStep) {
    run("charzoom (hero; 97; fade)");
    step(2);
    EXPECT_EQ(hero().scalePercent, 98);
    step(5);
    EXPECT_EQ(hero().scalePercent, 97);
}

// A room name with no room makes the steps skip the hero: the goal at 9 is never walked to and
// nothing throws.
TEST_F(Movement, CharactersInUnknownRoomsDoNotMoveOrFail) {
    hero().roomName = "nowhere";
    hero().goalX = 9;
    step(50);
    EXPECT_EQ(hero().x, 90);
}

// Each fade moves a channel up to 7 towards its target: 255, 248, 241, then 240. The room light
// falls the same way, by 21 in three steps to 234, but not while screenState is "leer".
TEST_F(Movement, ColourFadesMoveSevenAStep) {
    run("setcharlight (hero; 240; 100; 255; fade)");
    engine.rooms[1].lightTarget = {0, 0, 0};
    advanceColourFades(engine);
    EXPECT_EQ(hero().tint[1], 248);
    EXPECT_EQ(hero().tint[2], 248);
    advanceColourFades(engine);
    EXPECT_EQ(hero().tint[1], 241);
    advanceColourFades(engine);
    EXPECT_EQ(hero().tint[1], 240);
    EXPECT_EQ(engine.rooms[1].light, (Rgb{234, 234, 234}));
    engine.screenState = "leer";
    advanceColourFades(engine);
    EXPECT_EQ(engine.rooms[1].light, (Rgb{234, 234, 234}));
}

// Values from saved games or scripts outside their ranges must not upset a step.
TEST_F(Movement, OutOfRangeFieldsAreSurvivedAndRepaired) {
    // After these odd values and commands, 30 steps leave lookTo at 999 and animState within
    // 1..36. The object's state 77 and the item's state -3 are kept as they were set.
    hero().animState = 200;
    hero().direction = 9;
    hero().lookTo = 12;
    hero().nextStates[1] = 250;
    hero().goalX = -40;
    hero().goalY = 5000;
    engine.characterDefs[1].delay[1] = 255;
    addObject(1, "odd", 0, 0, 77).nextStates[1] = 0;
    RItem item;
    item.name = "odd";
    item.state = -3;
    engine.items.add(item);
    // Arguments that do not convert may throw ConversionError. The test ignores it and only checks
    // that the world survives.
    for (const char* line : {"setobj (odd; 99; 3)", "setchar (hero; )", "setitem (odd; 40; -2)", "lookto (hero; 0)",
                             "walkto (hero; x; 1)", "beamto (hero; hall; 500; -3)", "additem (hero; ; 2)"}) {
        try {
            run(line);
        } catch (const ConversionError&) {
        }
    }
    step(30);
    advanceItemFrames(engine);
    advanceRoomObjectFrames(engine);
    EXPECT_EQ(hero().lookTo, 999);
    EXPECT_GE(hero().animState, 1);
    EXPECT_LE(hero().animState, 36);
    EXPECT_EQ(engine.rooms[1].object(1).state, 77);
    EXPECT_EQ(engine.items[1].state, -3);
}

}  // namespace
}  // namespace tessaly::test

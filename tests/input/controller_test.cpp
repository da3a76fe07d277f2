// Controller play on a small room: the left stick's pointer speed, the snap to the next
// hoverable thing, and the buttons taking the mouse's and the keyboard's routes.
#include <cmath>

#include "input/controller.h"
#include "input/keyboard.h"
#include "pointer_world.h"

namespace tessaly::test {
namespace {

struct Controller : PointerWorld {
    void hold(PadStick stick, int x, int y) { padStick(engine, stick, x, y); }
    void press(PadButton button) {
        padButton(engine, button, true);
        padButton(engine, button, false);
    }
    void controllerSteps(int n) {
        for (int i = 0; i < n; ++i) controllerStep(engine);
    }
    Point pointer() const { return engine.sim.mousePosition; }
};

TEST_F(Controller, LeftStickAcceleratesWithTiltInGamePixels) {
    // Full tilt at 100 % crosses a 640-wide game at 10 pixels a step; the speed grows
    // with the square of the tilt past a quarter of its travel, where nothing moves.
    struct Case {
        const char* name;
        int x, y, speedPercent;
        double expectedX, expectedY;  // pixels moved in 10 steps
    };
    const double half = (0.5 - 0.24) / 0.76;
    const Case cases[] = {
        {"full right", 32767, 0, 100, 100, 0},
        {"full left", -32768, 0, 100, -100, 0},
        {"full down at double speed", 0, 32767, 200, 0, 200},
        {"half right: slow for precise pointing", 16384, 0, 100, 100 * half * half, 0},
        {"resting stick inside the dead zone", 5000, -5000, 100, 0, 0},
    };
    for (const Case& c : cases) {
        engine.sim.switches.stickSpeed = c.speedPercent;
        move(300, 200);
        hold(PadStick::left, c.x, c.y);
        controllerSteps(10);
        EXPECT_NEAR(pointer().x - 300, c.expectedX, 1.0) << c.name;
        EXPECT_NEAR(pointer().y - 200, c.expectedY, 1.0) << c.name;
    }
    hold(PadStick::left, 32767, 32767);  // held against the corner: stays on the screen
    controllerSteps(200);
    EXPECT_EQ(pointer(), (Point{639, 479}));

    move(100, 100);  // the mouse takes over; the stick goes on from where it left it
    hold(PadStick::left, -32768, 0);
    controllerSteps(1);
    EXPECT_EQ(pointer(), (Point{90, 100}));
    EXPECT_EQ(hover(), "walk") << "the hover followed the stick";
}

TEST_F(Controller, SnapsToTheNearestHoverableThingInEachDirection) {
    // From (320, 240): a door to the left, a lamp far right, a shelf above, a rug below;
    // a vase to the upper right is nearer than the lamp but far off the line; a picture
    // without a script is nothing the hover reports.
    addObject(hall, "door", 80, 200, 40, 80, {"on (click) {}"});     // centre (100, 240)
    addObject(hall, "lamp", 580, 230, 20, 20, {"on (click) {}"});    // centre (590, 240)
    addObject(hall, "shelf", 300, 20, 40, 40, {"on (click) {}"});    // centre (320, 40)
    addObject(hall, "rug", 290, 400, 60, 20, {"on (click) {}"});     // centre (320, 410)
    addObject(hall, "vase", 400, 100, 20, 20, {"on (click) {}"});    // centre (410, 110)
    addObject(hall, "picture", 420, 230, 20, 20, {});                // no script
    const int bob = addCharacter("bob", 200, 300, {"on (click) {}"});  // box 180..220 x 220..300
    struct Case {
        PadButton button;
        std::string expected;
    };
    const Case cases[] = {
        {PadButton::dpLeft, "chr" + std::to_string(bob)},  // nearer than the door, within the angle
        {PadButton::dpRight, "obj2"},
        {PadButton::dpUp, "obj3"},
        {PadButton::dpDown, "obj4"},
    };
    for (const Case& c : cases) {
        move(320, 240);
        press(c.button);
        EXPECT_EQ(hover(), c.expected) << int(c.button);
    }
    move(320, 240);
    press(PadButton::dpLeft);
    press(PadButton::dpLeft);  // on, past the character to the door
    EXPECT_EQ(hover(), "obj1");
    press(PadButton::dpLeft);  // nothing further left: the pointer stays
    EXPECT_EQ(pointer(), (Point{100, 240}));

    // The right stick snaps at once and again every 15 steps while it is held.
    move(320, 240);
    hold(PadStick::right, 0, -32768);
    controllerSteps(1);
    EXPECT_EQ(hover(), "obj3");
    move(320, 240);
    controllerSteps(14);
    EXPECT_EQ(pointer(), (Point{320, 240}));
    controllerSteps(1);
    EXPECT_EQ(hover(), "obj3");
}

TEST_F(Controller, SnapOnlyLandsWhereTheHoverSearchFindsSomething) {
    // The crate's centre lies under the taskbar, where the room is not hovered: the
    // snap passes over it to the barrel, which lies further off the line.
    addBottomTaskbar(80, 0, 0);
    addObject(hall, "crate", 300, 380, 40, 60, {"on (click) {}"});  // centre (320, 410)
    addObject(hall, "barrel", 340, 360, 40, 40, {"on (click) {}"});  // centre (360, 380)
    addObject(hall, "sign", 300, 150, 40, 40, {"on (click) {}"});    // centre (320, 170)
    move(320, 170);
    ASSERT_EQ(hover(), "obj3");
    press(PadButton::dpDown);
    EXPECT_EQ(hover(), "obj2");
    press(PadButton::dpDown);
    EXPECT_EQ(pointer(), (Point{360, 380}));
}

TEST_F(Controller, ButtonsTakeTheMouseAndKeyboardRoutes) {
    addObject(hall, "door", 300, 100, 100, 100, {"on (click) {setnum (clicked; 1)}"});
    move(350, 150);
    press(PadButton::a);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0], "{setnum (clicked; 1)");

    // B is the right button, X and Y the wheel: compared with a world worked by mouse.
    struct MouseWorld : PointerWorld {
        void TestBody() override {}
    } mouseWorld;
    mouseWorld.SetUp();
    for (Engine* e : {&engine, &mouseWorld.engine}) {
        e->mouse.cursorValue[2] = 3;
        e->mouse.cursorValue[3] = 4;
        e->mouse.images[2][1] = "look";
        e->mouse.images[3][1] = "use";
        startMouse(*e);
        e->mouse.wheelEnabled = true;
    }
    move(100, 300);
    mouseWorld.move(100, 300);
    press(PadButton::b);
    mouseWorld.click(100, 300, MouseButton::right);
    EXPECT_EQ(engine.mouse.currentCursor, mouseWorld.engine.mouse.currentCursor);
    EXPECT_NE(engine.mouse.currentCursor, 1);
    press(PadButton::x);
    mouseWheel(mouseWorld.engine, 1);
    EXPECT_EQ(engine.mouse.currentCursor, mouseWorld.engine.mouse.currentCursor);
    EXPECT_EQ(engine.mouse.wheelUpTicks, mouseWorld.engine.mouse.wheelUpTicks);
    press(PadButton::y);
    mouseWheel(mouseWorld.engine, -1);
    EXPECT_EQ(engine.mouse.currentCursor, mouseWorld.engine.mouse.currentCursor);
    EXPECT_EQ(engine.mouse.wheelDownTicks, mouseWorld.engine.mouse.wheelDownTicks);

    // Start is Escape: down, its character, up.
    padButton(engine, PadButton::start, true);
    EXPECT_TRUE(engine.script.keyStates[vk::escape].held);
    EXPECT_TRUE(engine.script.keyStates[vk::escape].pressed);
    padButton(engine, PadButton::start, false);
    EXPECT_FALSE(engine.script.keyStates[vk::escape].held);

    // The triggers scroll the shown inventory.
    for (const char* item : {"key", "coin", "map"}) carry(item);
    press(PadButton::rightTrigger);
    press(PadButton::rightTrigger);
    EXPECT_EQ(engine.inventoryScroll[1], 3);
    press(PadButton::leftTrigger);
    EXPECT_EQ(engine.inventoryScroll[1], 2);

    engine.sim.switches.controller = false;  // switched off: nothing reaches the game
    press(PadButton::rightTrigger);
    hold(PadStick::left, 32767, 0);
    const Point before = pointer();
    controllerSteps(5);
    EXPECT_EQ(engine.inventoryScroll[1], 2);
    EXPECT_EQ(pointer(), before);
}

TEST_F(Controller, BackShowsEveryClickableNameWithoutTouchingTheGame) {
    addObject(hall, "door", 300, 100, 100, 100, {"on (mouse) {", "showinfo (Oak door; true)", "}", "on (click) {}"});
    addObject(hall, "lamp", 500, 100, 20, 20, {"on (click) {}"});
    addObject(hall, "hidden", 100, 100, 20, 20, {"on (click) {}"});
    engine.rooms[hall].object(3).state = 0;
    move(10, 10);
    const std::string info = engine.schedule.interaction.infoText;
    const size_t queued = queue().size();

    padButton(engine, PadButton::back, true);
    refreshClickableLabels(engine);
    ASSERT_EQ(engine.controller.labels.size(), 2u);
    EXPECT_EQ(engine.controller.labels[0].name, "Oak door");
    EXPECT_EQ(engine.controller.labels[0].centre, (Point{350, 150}));
    EXPECT_EQ(engine.controller.labels[1].name, "lamp");
    EXPECT_EQ(hover(), "walk");
    EXPECT_EQ(engine.schedule.interaction.infoText, info);
    EXPECT_EQ(queue().size(), queued) << "no mouse block ran";

    padButton(engine, PadButton::back, false);
    refreshClickableLabels(engine);
    EXPECT_TRUE(engine.controller.labels.empty());
}

}  // namespace
}  // namespace tessaly::test

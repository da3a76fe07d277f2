// Mouse events from the window reach the game in its own pixels: a click lands on the
// thing the player sees under the pointer, whatever the window's scaling.
#include <gtest/gtest.h>

#include <tuple>

#include "app/input_dispatch.h"
#include "input/mouse.h"
#include "platform/impl/output_area.h"

namespace tessaly {
namespace {

// A 320 x 240 game (shown doubled: a 640 x 480 back buffer) with a 20 x 20 button whose
// inside is game pixels 141..159 x 91..109.
struct DoubledGame : ::testing::Test {
    Engine engine;

    void SetUp() override {
        engine.gameWidth = 320;
        engine.gameHeight = 240;
        engine.displayWidth = 640;
        engine.displayHeight = 480;
        engine.cellSize = 10;
        engine.screenState = "voll";
        Rroom room;
        room.name = "hall";
        Robj definition;
        definition.name = "buttondef";
        definition.width = definition.height = 20;
        engine.objects.add(definition);
        Rroomobj button;
        button.name = "button";
        button.objectIndex = 1;
        button.x = 140;
        button.y = 90;
        button.state = 1;
        button.script = {"on (click) {setnum (pressed; 1)}"};
        room.objects.push_back(button);
        room.objectCount = 1;
        engine.rooms.add(room);
        engine.currentRoom = 1;
        startMouse(engine);
    }

    void pressAtWindowPixel(const PixelRect& area, int x, int y) {
        // The pointer moves there first, as the window reports it.
        const PixelPoint p = windowToBackBuffer(area, 640, 480, x, y);
        InputEvent event;
        event.x = p.x;
        event.y = p.y;
        dispatchInput(engine, event);
        event.kind = InputKind::mouseDown;
        event.button = 1;
        dispatchInput(engine, event);
    }
};

TEST_F(DoubledGame, WindowedAndLetterboxedClicksLandOnTheSameGamePixel) {
    // Windowed, full screen on a 16:9 desktop and on an odd-sized one: the window pixel
    // showing a game pixel clicks that game pixel.
    const PixelRect areas[] = {letterbox(640, 480, 640, 480), letterbox(1920, 1080, 640, 480),
                               letterbox(1366, 768, 640, 480)};
    const Point pixels[] = {{150, 100}, {141, 91}, {140, 90}, {159, 109}, {160, 110}};
    for (const PixelRect& area : areas)
        for (const Point& game : pixels) {
            const PixelPoint shown = backBufferToWindow(area, 640, 480, game.x * 2, game.y * 2);
            engine.script.mainQueue.clear();
            pressAtWindowPixel(area, shown.x, shown.y);
            EXPECT_EQ(engine.sim.mousePosition, game) << area.width << ": " << game.x << "," << game.y;
            const bool inside = game.x > 140 && game.x < 160 && game.y > 90 && game.y < 110;
            EXPECT_EQ(engine.script.mainQueue.size(), inside ? 1u : 0u) << game.x << "," << game.y;
        }
}

TEST_F(DoubledGame, ReplayedMovesAreScreenPixelsLikeTheWindowsEvents) {
    InputEvent move;
    move.kind = InputKind::mouseMove;
    move.x = 300;
    move.y = 200;
    dispatchInput(engine, move);
    EXPECT_EQ(engine.sim.mousePosition, (Point{150, 100}));
    EXPECT_EQ(engine.schedule.interaction.hoverTarget, "obj1");
}

// The configured key shows the clickable names while held and never reaches the game's
// key tests; without one configured (the default) the same key is the game's.
TEST_F(DoubledGame, ClickableNamesKeyIsTheRuntimesOwnWhenConfigured) {
    auto key = [&](InputKind kind) {
        InputEvent e;
        e.kind = kind;
        e.virtualKey = 9;  // Tab
        dispatchInput(engine, e);
    };
    key(InputKind::keyDown);
    EXPECT_TRUE(engine.script.keyStates[9].held);
    EXPECT_FALSE(engine.controller.showClickables());
    key(InputKind::keyUp);

    engine.sim.switches.clickablesKey = 9;
    engine.script.keyStates[9] = {};
    key(InputKind::keyDown);
    EXPECT_TRUE(engine.controller.showClickables());
    EXPECT_FALSE(engine.script.keyStates[9].held);
    EXPECT_FALSE(engine.script.keyStates[9].pressed);
    key(InputKind::keyUp);
    EXPECT_FALSE(engine.controller.showClickables());
}

}  // namespace
}  // namespace tessaly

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
    // Windowed: the back buffer fills the 640 x 480 client area. Full screen on a
    // 1920 x 1080 desktop: 1440 x 1080 with bars of 240 left and right, 4.5 window
    // pixels a game pixel. Each pair of window pixels shows the same game pixel.
    const PixelRect windowed = letterbox(640, 480, 640, 480);
    const PixelRect fullScreen = letterbox(1920, 1080, 640, 480);
    ASSERT_EQ(fullScreen.x, 240);
    const std::tuple<PixelRect, int, int, Point> cases[] = {
        {windowed, 301, 201, {150, 100}},    {fullScreen, 917, 452, {150, 100}},
        {windowed, 283, 183, {141, 91}},     {fullScreen, 876, 411, {141, 91}},
        {windowed, 281, 181, {140, 90}},     {fullScreen, 871, 407, {140, 90}},
    };
    for (const auto& [area, x, y, game] : cases) {
        engine.script.mainQueue.clear();
        pressAtWindowPixel(area, x, y);
        EXPECT_EQ(engine.sim.mousePosition, game) << x << "," << y;
        const bool inside = game.x > 140 && game.y > 90;
        EXPECT_EQ(engine.script.mainQueue.size(), inside ? 1u : 0u) << x << "," << y;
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

}  // namespace
}  // namespace tessaly

// The menu and the developer displays over a black room: their boxes, fills and
// dimming (the letters are text drawing's own tests).
#include "render_fixture.h"

namespace tessaly {
namespace {

using InterfaceLayersTest = test::RenderingTest;

TEST_F(InterfaceLayersTest, ConsoleCoversTheUpperThird) {
    engine.sim.switches.devMode = true;
    engine.konsole.visible = true;
    draw();
    // (120, 100, 0) at alpha 170 over black.
    EXPECT_TRUE(test::nearRgb(pixel(300, 100), {80, 67, 0}, 2));
    EXPECT_TRUE(test::nearRgb(pixel(0, 100), {86, 68, 0}, 2));  // the outer frame
    EXPECT_TRUE(test::nearRgb(pixel(300, 200), {0, 0, 0}, 0));  // below the third
}

TEST_F(InterfaceLayersTest, MenuPanelAndConfirmationBox) {
    engine.sim.menuOpen = true;
    engine.header.menuColorA = 0x0000FF;
    engine.header.menuColorB = 0x604020;
    draw();
    // x0 = 200, y0 = 120: inside the panel, right of the slots, between two buttons.
    EXPECT_TRUE(test::nearRgb(pixel(400, 205), {0x20, 0x40, 0x60}, 1));
    EXPECT_TRUE(test::nearRgb(pixel(200, 200), {255, 0, 0}, 1));       // the panel's frame
    EXPECT_TRUE(test::nearRgb(pixel(400, 150), {0x30, 0x50, 0x70}, 1));  // a button, 16 lighter
    EXPECT_TRUE(test::nearRgb(pixel(380, 150), {255, 0, 0}, 1));         // its frame
    EXPECT_TRUE(test::nearRgb(pixel(100, 100), {0, 0, 0}, 0));          // outside: the dimmed room

    engine.keyboard.menu.confirmShown = true;
    draw();
    EXPECT_TRUE(test::nearRgb(pixel(400, 205), {0, 0, 0}, 0));  // no panel behind the box
    EXPECT_TRUE(test::nearRgb(pixel(270, 250), {0x20, 0x40, 0x60}, 1));
}

TEST_F(InterfaceLayersTest, GameInfoPagesDimTheScreen) {
    addImage("wall", 640, 480, packColour(200, 200, 200, 255));
    room().backgroundImage = "wall";
    engine.sim.switches.devMode = true;
    engine.keyboard.gameInfo.gameInfoShown = true;
    draw();
    // 200 x 136 / 255.
    EXPECT_TRUE(test::nearRgb(pixel(600, 470), {107, 107, 107}, 1));
}

}  // namespace
}  // namespace tessaly

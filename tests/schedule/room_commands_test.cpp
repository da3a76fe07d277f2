/*
 * Runs room commands through a Scenario and checks the camera, room and overlay state they leave.
 * Commands given to run() act at once, but scrolling, sliding, shaking and room changes advance
 * only inside step(), so the expectations are counted in steps. Cell arguments are scaled by the
 * fixture's 20-pixel cells, and the screen is 640 by 480.
 */
#include <gtest/gtest.h>

#include "schedule_fixture.h"

namespace tessaly {
namespace {

using test::Scenario;

TEST(RoomCommands, ScrollSpeed) {
    struct Case {
        const char* argument;
        int speed;
        bool autoScroll;
    };
    // The cases show two ranges. An argument above 100 gives a speed of the argument minus 100
    // with following off: 120 gives 20 and 101 gives 1. Any other argument is held between 1 and
    // 40 with following on: 60 and 100 give 40, while 0 and -5 give 1.
    const Case cases[] = {{"120", 20, false}, {"60", 40, true}, {"100", 40, true}, {"40", 40, true},
                          {"0", 1, true},     {"-5", 1, true},  {"101", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Scenario s;
        s.run(std::string("scrollspeed (") + c.argument + ")");
        EXPECT_EQ(s.engine.schedule.camera.scrollSpeed, c.speed);
        EXPECT_EQ(s.engine.schedule.camera.autoScroll, c.autoScroll);
    }
}

TEST(RoomCommands, SetPosPlacesInCellsAndMovesRelatively) {
    Scenario s;
    const int hall = s.addRoom("hall");
    s.show(hall);
    Rroom& room = s.engine.rooms[hall];
    // 10 cells of 20 pixels give 200, and true sets the scroll position as well as the target.
    s.run("setpos (hall; 10; 0; true)");
    EXPECT_EQ(room.scrollX, 200);
    EXPECT_EQ(room.scrollTargetX, 200);
    // A signed value moves the target one cell from where it is; without true only the target
    // moves.
    s.run("setpos (hall; +1; +0)");
    EXPECT_EQ(room.scrollTargetX, 220);
    EXPECT_EQ(room.scrollX, 200);
    s.run("scrollspeed (107)");  // 7 a step, no following
    s.steps(3);
    EXPECT_EQ(room.scrollX, 220);
    // 2,5 is read as 2.5 cells, which is 50 pixels, and 1 counts as true.
    s.run("setpos (hall; 2,5; 0; 1)");
    EXPECT_EQ(room.scrollX, 50);
}

TEST(RoomCommands, SetPosSlidesTheRoomIn) {
    Scenario s;
    s.show(s.addRoom("hall"));
    s.run("setpos (hall; 0; 0; false; left)");
    // Sliding in from the left starts the offset at -240 and shrinks it by 12 a step, so it
    // reaches 0 after 20 steps.
    EXPECT_EQ(s.engine.schedule.camera.slideX, -240);
    s.step();
    EXPECT_EQ(s.engine.schedule.camera.slideX, -228);
    EXPECT_EQ(s.engine.schedule.camera.slideOffsetX, -584);  // 640/250 x -228 = -583.68
    s.steps(19);
    EXPECT_EQ(s.engine.schedule.camera.slideX, 0);
    EXPECT_EQ(s.engine.schedule.camera.slideOffsetX, 0);
    s.run("setpos (hall; 0; 0; false; down)");
    s.step();
    EXPECT_EQ(s.engine.schedule.camera.slideY, 228);
    EXPECT_EQ(s.engine.schedule.camera.slideOffsetY, 438);  // 480/250 x 228 = 437.76
}

TEST(RoomCommands, ScrollingMovesTowardTheTargetAndSnapsWhenUnplaced) {
    Scenario s;
    const int hall = s.addRoom("hall");
    s.show(hall);
    Rroom& room = s.engine.rooms[hall];
    s.run("scrollspeed (110)");
    room.scrollTargetX = 25;
    s.steps(2);
    // Two steps of 10 give 20; the third step stops on 25 instead of reaching 30.
    EXPECT_EQ(room.scrollX, 20);
    s.step();
    EXPECT_EQ(room.scrollX, 25);
    // A position of -1 marks the room as unplaced, so the next step jumps straight to the target
    // on both axes.
    room.scrollX = -1;
    room.scrollTargetX = 300;
    room.scrollTargetY = 10;
    s.step();
    EXPECT_EQ(room.scrollX, 300);
    EXPECT_EQ(room.scrollY, 10);
}

TEST(RoomCommands, CameraFollowsTheFocusCharacterWithinTheRoom) {
    Scenario s;
    const int hall = s.addRoom("hall");
    s.show(hall);
    Rroomchar hero;
    hero.name = "hero";
    hero.roomName = "hall";
    hero.x = 1200;
    hero.y = 300;
    s.engine.characters.add(hero);
    s.engine.focusChar = "hero";
    s.step();
    EXPECT_EQ(s.engine.rooms[hall].scrollTargetX, 640);  // 1200 - 320, held at width - screen
    // The room is as high as the screen, so the vertical target is held at 0.
    EXPECT_EQ(s.engine.rooms[hall].scrollTargetY, 0);
}

TEST(RoomCommands, TheRoomFollowsTheFocusCharacter) {
    Scenario s;
    s.show(s.addRoom("hall"));
    const int cellar = s.addRoom("cellar");
    Rroomchar hero;
    hero.name = "hero";
    hero.roomName = "cellar";
    s.engine.characters.add(hero);
    s.engine.focusChar = "hero";
    s.steps(70);
    EXPECT_EQ(s.engine.currentRoom, cellar);
    EXPECT_EQ(s.engine.screenState, "voll");
}

TEST(RoomCommands, LightAndScreenChange) {
    Scenario s;
    const int hall = s.addRoom("hall");
    s.show(hall);
    // Here self is the current room. The +10 is added to the present 255 and kept as 265; with
    // fade only the target changes.
    s.run("setlight (self; 100; +10; 50; fade)");
    EXPECT_EQ(s.engine.rooms[hall].lightTarget, (Rgb{100, 255 + 10, 50}));
    EXPECT_EQ(s.engine.rooms[hall].light, (Rgb{255, 255, 255}));
    s.run("setlight (hall; 1; 2; 3)");
    EXPECT_EQ(s.engine.rooms[hall].light, (Rgb{1, 2, 3}));

    // A known name maps to its number and a number is taken as given; an unknown name leaves the
    // kind as it was.
    s.run("setscreenchange (circle)");
    EXPECT_EQ(s.engine.fadeKind, 3);
    s.run("setscreenchange (7)");
    EXPECT_EQ(s.engine.fadeKind, 7);
    s.run("setscreenchange (circles)");
    EXPECT_EQ(s.engine.fadeKind, 7);
}

// Counts blocked cells, with columns and rows numbered from 1 up to and including the map's
// limits.
int blockedCells(const Walkmap& map) {
    int n = 0;
    for (int x = 1; x <= Walkmap::kColumns; ++x)
        for (int y = 1; y <= Walkmap::kRows; ++y) n += map.blocked(x, y);
    return n;
}

TEST(RoomCommands, WalkmapCells) {
    Scenario s;
    const int hall = s.addRoom("hall");
    const Walkmap& map = s.engine.rooms[hall].walkmap;
    s.run("set_rect_walkmap (hall; -5; -5; 500; 500; true)");
    EXPECT_EQ(blockedCells(map), 0);
    // Cells 1 to 3 across and 1 to 2 down are blocked, 3 × 2 = 6 cells.
    s.run("set_rect_walkmap (hall; 1; 1; 3; 2; false)");
    EXPECT_EQ(blockedCells(map), 6);
    s.run("set_rect_walkmap (hall; 3; 1; 1; 2; false)");
    EXPECT_EQ(blockedCells(map), 6);
    s.run("setwalkmap (hall; 10; 10; 0)");
    s.run("setwalkmap (hall; 193; 10; 0)");
    EXPECT_TRUE(map.blocked(10, 10));
    EXPECT_EQ(blockedCells(map), 7);
    // true frees the cell at 1,1, which the first rectangle had blocked.
    s.run("setwalkmap (hall; 1; 1; true)");
    EXPECT_EQ(blockedCells(map), 6);
}

TEST(RoomCommands, Jiggle) {
    Scenario s;
    // 0.5 seconds is 25 steps, and a strength of 0 still shakes by 10 pixels.
    s.run("jiggle (0.5; 0)");
    const CameraState& camera = s.engine.schedule.camera;
    EXPECT_EQ(camera.shakeTicks, 25);
    EXPECT_EQ(camera.shakeStrength, 10);
    EXPECT_EQ(std::abs(camera.shakeX), 10);
    EXPECT_EQ(camera.shakeY, 10);
    s.steps(20);
    EXPECT_EQ(std::abs(camera.shakeX), 6);  // dies out over the last 10 steps
    s.steps(10);
    EXPECT_EQ(camera.shakeX, 0);
    EXPECT_EQ(camera.shakeY, 0);
    s.run("jiggle (1; 99)");
    EXPECT_EQ(camera.shakeStrength, 50);
    // While skipping, the command is ignored: shakeTicks keeps the 50 from the one-second shake
    // instead of becoming 150.
    s.engine.cutmode.skipping = true;
    s.run("jiggle (3; 5)");
    EXPECT_EQ(camera.shakeTicks, 50);
}

TEST(RoomCommands, SubRoomAndCoinOpenAndClose) {
    Scenario s;
    s.counter("entered");
    s.counter("left");
    s.show(s.addRoom("hall"));
    const int inv = s.addRoom("inv", {"on (enter) {setnum (entered; +1)} on (exit) {setnum (left; +1)}"});
    s.engine.script.storedActionBlock = "walk ()";
    // 500 ms is 25 fade steps, and opening also clears the stored action block.
    s.run("subroom (inv; 500)");
    const OverlayRoomState& sub = s.engine.schedule.subRoom;
    EXPECT_TRUE(sub.open);
    EXPECT_TRUE(sub.opening);
    EXPECT_EQ(sub.room, inv);
    EXPECT_EQ(sub.fadeTicks, 25);
    EXPECT_TRUE(s.engine.script.storedActionBlock.empty());
    s.step();
    EXPECT_EQ(s.value("entered"), 1);
    s.run("return ()");
    EXPECT_FALSE(sub.opening);
    EXPECT_TRUE(sub.open);
    // The overlay closes in the next step, and its exit event runs only once despite the two
    // realreturn calls.
    s.run("realreturn ()");
    s.run("realreturn ()");
    s.step();
    EXPECT_FALSE(sub.open);
    EXPECT_EQ(s.value("left"), 1);
    // An unknown room name sets the overlay room to 1, the hall's slot here.
    s.run("subroom (nothing; 0)");
    EXPECT_EQ(sub.room, 1);

    s.engine.header.coinEnabled = true;
    s.engine.header.coinRoomName = "inv";
    s.engine.header.coinHotspotX = 20;
    s.engine.header.coinHotspotY = 20;
    s.engine.rooms[inv].width = 100;
    s.engine.rooms[inv].height = 100;
    // The coin goes to the mouse position less its hotspot, which is 580 and -10. It is then held
    // on screen for a 100-pixel room: x is capped at 640 - 100 = 540 and y is raised to 0.
    s.engine.sim.mousePosition = {600, 10};
    s.engine.schedule.interaction.hoverTarget = "obj3";
    s.run("popupcoin ()");
    const CoinState& coin = s.engine.schedule.coin;
    EXPECT_TRUE(coin.shown);
    EXPECT_TRUE(coin.open);
    EXPECT_EQ(coin.offset, (Point{540, 0}));
    EXPECT_EQ(coin.target, "obj3");
    EXPECT_EQ(coin.fadeTicks, 2);
    s.run("realcoinreturn ()");
    EXPECT_FALSE(coin.shown);
    EXPECT_EQ(coin.offset, (Point{0, 0}));
}

}  // namespace
}  // namespace tessaly

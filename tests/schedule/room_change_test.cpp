/*
 * Tests the scheduling of room changes, in which the screen fades out, stands empty ("leer"), the
 * new room loads, and the screen fades in to full ("voll"). `changeRoom` runs a command and
 * records the step at which each of these milestones is first seen. The tests compare these
 * timelines for each fade kind, and also cover one-off transitions, reloading the shown room,
 * unknown rooms, unloading, what leaving a room resets, and deferral while skipping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "schedule_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::Scenario;

// Steps (counted from 1 after the command) at which each milestone of a room change
// is first seen.
struct Timeline {
    int empty = 0, loaded = 0, fadeIn = 0, full = 0;
    bool operator==(const Timeline&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Timeline& t) {
    return out << "{empty " << t.empty << ", loaded " << t.loaded << ", fadeIn " << t.fadeIn << ", full " << t.full
               << "}";
}

// Steps up to 400 times and stops once `full` is set. `full` counts fade-in steps: with `fadeIn`
// at 31 and "voll" first seen at step 66, `full` is 66 - 31 + 1 = 36.
Timeline changeRoom(Scenario& s, const std::string& command, int target) {
    Timeline t;
    s.run(command);
    for (int n = 1; n <= 400 && !t.full; ++n) {
        s.step();
        const Engine& e = s.engine;
        if (!t.empty && e.screenState == "leer") t.empty = n;
        if (!t.loaded && e.currentRoom == target) t.loaded = n;
        // A direct change is full in the step its fade-in begins.
        if (t.loaded && !t.fadeIn && e.screenState != "leer") t.fadeIn = n;
        if (t.fadeIn && !t.full && e.screenState == "voll") t.full = n - t.fadeIn + 1;  // in fade-in steps
    }
    return t;
}

TEST(RoomChange, FadeBlackTimelineWithEnterExitAndLoops) {
    Scenario s;
    s.counter("entered");
    s.counter("exited");
    s.counter("looped");
    const int hall = s.addRoom("hall", {"on (exit) {setnum (exited; +1)}"});
    const int cellar = s.addRoom("cellar", {"on (enter) {setnum (entered; +1)}", "on (loop1) {setnum (looped; +1)}"});
    s.show(hall);
    s.run("loadroom (cellar)");
    // The fade level starts at 270, above the full 255. Room 1000 stands for the empty screen
    // between rooms, and the level is at -130 when the new room has loaded.
    EXPECT_EQ(s.engine.schedule.fadeLevel, 270);
    EXPECT_EQ(s.engine.sim.pendingRoomCommand, "loadroom (cellar)");

    s.steps(25);
    EXPECT_EQ(s.engine.screenState, "fadeout");
    s.step();  // 26
    EXPECT_EQ(s.engine.screenState, "leer");
    EXPECT_EQ(s.engine.currentRoom, 1000);
    EXPECT_EQ(s.value("exited"), 0);
    // The exit block runs one step after the screen became empty, not in the same step.
    s.step();  // 27: the exit block runs at the room-event stage
    EXPECT_EQ(s.value("exited"), 1);
    s.steps(2);  // 29
    EXPECT_EQ(s.engine.currentRoom, 1000);
    s.step();  // 30
    EXPECT_EQ(s.engine.currentRoom, cellar);
    EXPECT_EQ(s.engine.schedule.fadeLevel, -130);
    EXPECT_EQ(s.engine.konsole.log.back(), "\xA6Room loaded \"cellar\".");
    EXPECT_EQ(s.engine.screenState, "leer");
    s.step();  // 31: first fade-in step queues the enter block
    EXPECT_EQ(s.engine.screenState, "fadein");
    EXPECT_EQ(s.value("entered"), 0);
    EXPECT_EQ(s.value("looped"), 0);
    s.step();  // 32
    EXPECT_EQ(s.value("entered"), 1);
    EXPECT_EQ(s.value("looped"), 1);
    s.steps(34);  // 66 = the 36th fade-in step
    EXPECT_EQ(s.engine.screenState, "voll");
    EXPECT_EQ(s.engine.schedule.fadeLevel, 255);
    EXPECT_EQ(s.value("entered"), 1);
}

TEST(RoomChange, EachKindFadesAtItsOwnPace) {
    struct Case {
        int kind;
        Timeline expected;
    };
    // Leer and voll are judged before the level moves in a step.
    const Case cases[] = {
        {0, {1, 5, 6, 1}},  {1, {26, 30, 31, 36}}, {2, {26, 30, 31, 36}}, {3, {40, 44, 45, 56}},
        {4, {61, 65, 66, 56}}, {5, {40, 44, 45, 56}}, {6, {7, 11, 12, 35}},  {7, {7, 11, 12, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Scenario s;
        s.show(s.addRoom("hall"));
        const int cellar = s.addRoom("cellar");
        s.engine.fadeKind = c.kind;
        EXPECT_EQ(changeRoom(s, "loadroom (cellar)", cellar), c.expected);
    }
}

// A direct change shows the new room at once, but its scrolling still goes toward the
// target at the scroll speed rather than jumping there.
TEST(RoomChange, DirectChangeScrollsTowardTheTarget) {
    Scenario s;
    s.show(s.addRoom("hall"));
    const int cellar = s.addRoom("cellar");
    s.engine.rooms[cellar].scrollX = 0;
    s.engine.rooms[cellar].scrollTargetX = 300;
    Rroomchar hero;
    hero.name = "hero";
    hero.roomName = "cellar";
    s.engine.characters.add(hero);
    s.engine.focusChar = "hero";
    s.engine.fadeKind = 0;
    s.run("scrollspeed (110)");  // 10 a step, no following
    s.run("loadroom (cellar)");
    std::vector<int> scroll;
    for (int n = 1; n <= 10 && scroll.size() < 3; ++n) {
        s.step();
        // Only steps with the screen full are sampled; the scroll position must rise by 10 per
        // step from 0, not jump to 300.
        if (s.engine.screenState == "voll") scroll.push_back(s.engine.rooms[cellar].scrollX);
    }
    EXPECT_EQ(scroll, (std::vector<int>{10, 20, 30}));
}

TEST(RoomChange, TransitionAppliesToOneChangeOnly) {
    Scenario s;
    s.show(s.addRoom("hall"));
    const int cellar = s.addRoom("cellar");
    // A transition named in the command gives kind 3's timing for this one change only: `fadeKind`
    // keeps 1 and `nextFadeKind` returns to -1.
    EXPECT_EQ(changeRoom(s, "loadroom (cellar; circle)", cellar), (Timeline{40, 44, 45, 56}));
    EXPECT_EQ(s.engine.fadeKind, 1);
    EXPECT_EQ(s.engine.schedule.nextFadeKind, -1);
}

TEST(RoomChange, LoadingTheShownRoomDoesNothing) {
    Scenario s;
    const int hall = s.addRoom("hall");
    s.show(hall);
    // The room name is matched regardless of case, so the shown room counts as the same room, and
    // no change or pending command follows.
    s.run("loadroom (Hall)");
    s.step();
    EXPECT_EQ(s.engine.screenState, "voll");
    EXPECT_EQ(s.engine.currentRoom, hall);
    EXPECT_TRUE(s.engine.sim.pendingRoomCommand.empty());
}

// A room that cannot be found leaves `currentRoom` at -1 and the screen empty for at least 200
// steps.
TEST(RoomChange, UnknownRoomLeavesTheScreenEmpty) {
    Scenario s;
    s.show(s.addRoom("hall"));
    s.run("loadroom (nowhere)");
    s.steps(200);
    EXPECT_EQ(s.engine.screenState, "leer");
    EXPECT_EQ(s.engine.currentRoom, -1);
}

// Unloading starts the fade from 255 rather than 270. The screen then empties at step 25 and stays
// in room 1000, with the exit block run once.
TEST(RoomChange, UnloadRoomRunsTheExitBlockAndStaysEmpty) {
    Scenario s;
    s.counter("exited");
    s.show(s.addRoom("hall", {"on (exit) {setnum (exited; +1)}"}));
    s.run("unloadroom ()");
    EXPECT_EQ(s.engine.schedule.fadeLevel, 255);
    s.steps(24);
    EXPECT_EQ(s.engine.screenState, "fadeout");
    s.steps(1);
    EXPECT_EQ(s.engine.screenState, "leer");
    s.steps(100);
    EXPECT_EQ(s.engine.screenState, "leer");
    EXPECT_EQ(s.engine.currentRoom, 1000);
    EXPECT_EQ(s.value("exited"), 1);
}

// A direct change, fade kind 0, to a room that does not exist empties the screen in the first
// step, which is enough to check the resets made on leaving.
TEST(RoomChange, LeavingResetsHoverAndSpeechAndRestoresHoverStates) {
    Scenario s;
    const int hall = s.addRoom("hall");
    Rroomobj lamp;
    lamp.name = "lamp";
    lamp.state = 2;
    lamp.restoreState = 1;
    s.engine.rooms[hall].objects.push_back(lamp);
    Rroomchar hero;
    hero.name = "hero";
    hero.speechTicks = 300;
    hero.speechText = "Hello";
    s.engine.characters.add(hero);
    s.engine.schedule.interaction.infoText = " door";
    s.engine.script.loop1Wait = 40;
    s.show(hall);
    s.engine.fadeKind = 0;
    s.run("loadroom (elsewhere)");
    s.step();
    EXPECT_EQ(s.engine.screenState, "leer");
    // The lamp goes back to its `restoreState` of 1, and that field is cleared to -1.
    EXPECT_EQ(s.engine.rooms[hall].object(1).state, 1);
    EXPECT_EQ(s.engine.rooms[hall].object(1).restoreState, -1);
    EXPECT_EQ(s.engine.characters[1].speechTicks, 0);
    EXPECT_EQ(s.engine.characters[1].speechText, "");
    EXPECT_EQ(s.engine.schedule.interaction.lastHover, "none");
    EXPECT_EQ(s.engine.schedule.interaction.hoverTarget, "jaaaaaaa");
    EXPECT_EQ(s.engine.schedule.interaction.infoText, "");
    EXPECT_EQ(s.engine.script.loop1Wait, 0);
}

// While skipping, room commands are held rather than run, so the screen stays full.
// `afterSkipRoom` keeps only the latest command, replacing the earlier one.
TEST(RoomChange, SkippingDefersRoomCommandsToTheEnd) {
    Scenario s;
    s.show(s.addRoom("hall"));
    s.engine.cutmode.skipping = true;
    s.run("loadroom (cellar; fadeblack)");
    s.run("unloadroom ()");
    EXPECT_EQ(s.engine.screenState, "voll");
    EXPECT_EQ(s.engine.cutmode.afterSkipRoom, "unloadroom ()");
}

}  // namespace
}  // namespace tessaly

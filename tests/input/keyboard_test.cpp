/*
 * Key events from the fixture's press() and type() are checked against the engine state they
 * change. keyDown, keyPress and keyUp go to the first open owner among the console, the text
 * prompt and the built-in menu, and reach the game's key table only when no console or prompt is
 * open. Developer keys act only with devMode set. Escape ends real-time waits, skips cutscenes,
 * closes the console or prompt, or opens and closes the built-in menu or a custom menu room, with
 * the fade timing traced step by step. Each test builds its own scenario, so the temporary game
 * folder and the shown "hall" room start fresh.
 */
#include <gtest/gtest.h>

#include "keyboard_fixture.h"

namespace tessaly {
namespace {

using test::KeyboardScenario;

// Where one key stroke ends up, by what is open.
TEST(KeyRouting, OneKeyGoesToTheFirstOwner) {
    enum class Owner { console, prompt, menu, game };
    // A fresh scenario per owner, so nothing opened in one case is still open in the next; devMode
    // is on in every case, so only the opened owner differs.
    for (Owner owner : {Owner::console, Owner::prompt, Owner::menu, Owner::game}) {
        SCOPED_TRACE(static_cast<int>(owner));
        KeyboardScenario s;
        s.engine.sim.switches.devMode = true;
        if (owner == Owner::console) openConsole(s.engine);
        if (owner == Owner::prompt) s.startPrompt("name", "");
        if (owner == Owner::menu) s.press(vk::escape);
        // Only the menu case opens the built-in menu, so the checks below start from a known
        // state.
        ASSERT_EQ(s.engine.sim.menuOpen, owner == Owner::menu);

        // press() types a character only for Escape, Enter, Backspace and Tab, so the letter is
        // sent by hand: key code 'A' down, character 'a', key up.
        keyDown(s.engine, 'A');
        keyPress(s.engine, 'a');
        keyUp(s.engine, 'A');

        EXPECT_EQ(s.engine.konsole.input, owner == Owner::console ? "a" : "");
        EXPECT_EQ(s.text("name"), owner == Owner::prompt ? "a" : "<none>");
        // In the menu case the typed character lands in the first slot name.
        EXPECT_EQ(s.engine.keyboard.menu.slotNames[0], owner == Owner::menu ? "a" : "");
        // The game's key table sees the key unless the console or the prompt took it.
        const bool gameSees = owner == Owner::menu || owner == Owner::game;
        EXPECT_EQ(s.engine.script.keyStates['A'].pressed, gameSees);
    }
}

// The pressed flag is set only by a down that starts a hold; a repeated down while held does not
// set it again after a script has cleared it.
TEST(KeyStates, PressedOncePerHoldAndExpiresAfterTenSteps) {
    KeyboardScenario s;
    keyDown(s.engine, 'X');
    KeyState& x = s.engine.script.keyStates['X'];
    EXPECT_TRUE(x.pressed);
    EXPECT_TRUE(x.held);
    // The countdown starts at 10 on each new hold and is lowered by process steps.
    EXPECT_EQ(x.countdown, 10);
    x.pressed = false;  // a script tested it
    keyDown(s.engine, 'X');  // auto-repeat
    EXPECT_FALSE(x.pressed);
    keyUp(s.engine, 'X');
    EXPECT_FALSE(x.held);
    keyDown(s.engine, 'X');
    EXPECT_TRUE(x.pressed);
    // Ten steps still leave pressed set; the eleventh clears it and leaves the countdown at -1.
    s.steps(10);
    EXPECT_TRUE(x.pressed);
    s.step();
    EXPECT_FALSE(x.pressed);
    EXPECT_EQ(x.countdown, -1);
}

// Without devMode the speed, pause and console keys change nothing, and the console key does not
// reach the key table either.
TEST(DeveloperKeys, SpeedPauseAndConsoleOnlyInDeveloperMode) {
    KeyboardScenario s;
    s.press(vk::numpadPlus);
    s.press(vk::pause);
    s.press(vk::console);
    EXPECT_EQ(s.engine.sim.speedFactor, 1.0);
    EXPECT_FALSE(s.engine.sim.devPause);
    EXPECT_FALSE(s.engine.konsole.visible);
    EXPECT_FALSE(s.engine.script.keyStates[vk::console].pressed);  // never in the key table

    s.engine.sim.switches.devMode = true;
    // The test expects 30 presses of plus to land on 3.0 and 30 of minus to come back to 1.0, both
    // within 1e-9.
    for (int i = 0; i < 30; ++i) s.press(vk::numpadPlus);
    EXPECT_NEAR(s.engine.sim.speedFactor, 3.0, 1e-9);
    for (int i = 0; i < 30; ++i) s.press(vk::numpadMinus);
    EXPECT_NEAR(s.engine.sim.speedFactor, 1.0, 1e-9);
    s.press(vk::pause);
    EXPECT_TRUE(s.engine.sim.devPause);
    s.press(vk::console);
    EXPECT_TRUE(s.engine.konsole.visible);
    // Opening the console disables the mouse and hides its cursor.
    EXPECT_TRUE(s.engine.mouse.mouseDisabled);
    EXPECT_FALSE(s.engine.mouse.cursorShown);
}

// A single Escape clears every wait at once: the real-time wait, a queue wait of 40, a character's
// 100 speech ticks and 30 off-speech ticks, and it calls stopVoices, without opening the menu.
TEST(Escape, RealTimeWaitEndsAndCutsceneIsSkippedWithoutOpeningTheMenu) {
    KeyboardScenario s;
    s.engine.sim.realTimeWaitActive = true;
    s.engine.cutmode.active = true;
    s.engine.script.queueWait = 40;
    const int hero = s.engine.characters.add();
    s.engine.characters[hero].name = "hero";
    s.engine.characters[hero].speechTicks = 100;
    s.engine.schedule.offSpeechTicks = 30;
    bool voicesStopped = false;
    // The stopVoices callback is a lambda without captures, so it reaches the local flag through
    // this static pointer.
    static bool* stopped = nullptr;
    stopped = &voicesStopped;
    s.engine.schedule.stopVoices = [](Engine&) { *stopped = true; };

    s.press(vk::escape);

    EXPECT_FALSE(s.engine.sim.realTimeWaitActive);
    EXPECT_TRUE(s.engine.cutmode.skipping);
    EXPECT_EQ(s.engine.script.queueWait, 0);
    EXPECT_EQ(s.engine.characters[hero].speechTicks, 0);
    EXPECT_EQ(s.engine.schedule.offSpeechTicks, 0);
    EXPECT_TRUE(voicesStopped);
    EXPECT_FALSE(s.engine.sim.menuOpen);

    // With the cutscene state back at its defaults, the same Escape opens the menu, so the
    // cutscene was what held it back.
    s.engine.cutmode = Rcutmode{};
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.sim.menuOpen);
}

TEST(Escape, OpensNothingWhenTheGameForbidsAMenu) {
    struct Case {
        const char* name;
        void (*setup)(Engine&);
        bool opens;
    };
    // A text scene allows the menu only in machine state 2; states 1 and 3 block it, as do a
    // disabled menu and a screen change in progress.
    const Case cases[] = {
        {"plain", [](Engine&) {}, true},
        {"enablemenu false", [](Engine& e) { e.keyboard.menu.menuEnabled = false; }, false},
        {"screen change", [](Engine& e) { e.screenState = "fadeout"; }, false},
        {"text scene building", [](Engine& e) { e.textmode.active = true, e.textmode.machineState = 1; }, false},
        {"text scene choosing", [](Engine& e) { e.textmode.active = true, e.textmode.machineState = 2; }, true},
        {"text scene after a choice", [](Engine& e) { e.textmode.active = true, e.textmode.machineState = 3; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardScenario s;
        c.setup(s.engine);
        s.press(vk::escape);
        EXPECT_EQ(s.engine.sim.menuOpen, c.opens);
    }
}

// With a fade of 4 ticks, the menu's alpha climbs from 0 to 255 over 4 steps while the room's loop
// script does not run.
TEST(Escape, BuiltInMenuFadesInAndOutAndFreezesTheWorld) {
    KeyboardScenario s;
    s.engine.header.menuRoomFadeTicks = 4;
    const int ticks = s.counter("ticks");
    s.engine.rooms[s.engine.currentRoom].script = {"on (loop1) {", "setnum (ticks; +1)", "}"};
    s.show(s.engine.currentRoom);
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.sim.menuOpen);
    EXPECT_EQ(s.engine.schedule.menuFade.menuAlpha, 0);
    s.steps(4);
    EXPECT_EQ(s.engine.schedule.menuFade.menuAlpha, 255);
    EXPECT_EQ(s.engine.numbers[ticks].value, 0);  // the world stands still

    // The closing Escape starts a 4-step fade out; the menu closes one step after the alpha
    // reaches 0, and the loop counter moves again after that.
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.sim.menuOpen);  // until the fade has gone out
    s.steps(4);
    EXPECT_EQ(s.engine.schedule.menuFade.menuAlpha, 0);
    s.step();
    EXPECT_FALSE(s.engine.sim.menuOpen);
    s.steps(2);
    EXPECT_GT(s.engine.numbers[ticks].value, 0);
}

// With no fade ticks set, alpha is 255 at once, and the menu closes on the first step after the
// closing Escape.
TEST(Escape, WithoutFadeTheMenuIsGoneOnTheStepAfterEscape) {
    KeyboardScenario s;
    s.press(vk::escape);
    EXPECT_EQ(s.engine.schedule.menuFade.menuAlpha, 255);
    s.press(vk::escape);
    s.step();
    EXPECT_FALSE(s.engine.sim.menuOpen);
}

// Whether the menu hides the scene is decided at the first opening: 30 frames per second then sets
// it, but a game that first opened the menu at the fixture's 60 keeps it off even when slowed
// later.
TEST(Escape, SlowFirstOpeningHidesTheSceneForGood) {
    KeyboardScenario s;
    s.engine.render.framesPerSecond = 30;
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.render.menuHidesScene);
    KeyboardScenario fast;
    fast.press(vk::escape);
    fast.press(vk::escape);
    fast.step();
    fast.engine.render.framesPerSecond = 30;  // slow only later: the first opening decides
    fast.press(vk::escape);
    EXPECT_FALSE(fast.engine.render.menuHidesScene);
}

// With a menu room named in the header, Escape opens it as the sub-room and sets customMenuOpen; a
// second Escape clears the flag, and the sub-room is closed within 3 steps.
TEST(Escape, CustomMenuRoomOpensAsSubRoomAndClosesOrdinarySubRoomsFirst) {
    KeyboardScenario s;
    s.addRoom("menuroom");
    s.addRoom("map");
    s.engine.header.menuRoomEnabled = true;
    s.engine.header.menuRoomName = "menuroom";
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.script.customMenuOpen);
    EXPECT_TRUE(s.engine.schedule.subRoom.open);
    EXPECT_EQ(s.engine.rooms[s.engine.schedule.subRoom.room].name, "menuroom");
    s.press(vk::escape);
    EXPECT_FALSE(s.engine.script.customMenuOpen);
    s.steps(3);
    EXPECT_FALSE(s.engine.schedule.subRoom.open);

    // An ordinary sub-room is closed by the first Escape; only the next Escape opens the custom
    // menu room, and the built-in menu never opens.
    s.run("subroom (map; 0)");
    s.press(vk::escape);  // closes the map, opens nothing yet
    EXPECT_FALSE(s.engine.script.customMenuOpen);
    s.steps(3);
    EXPECT_FALSE(s.engine.schedule.subRoom.open);
    s.press(vk::escape);
    EXPECT_TRUE(s.engine.script.customMenuOpen);
    EXPECT_FALSE(s.engine.sim.menuOpen);  // never the built-in menu
}

// A menu room name that matches no room opens neither a sub-room nor the custom menu.
TEST(Escape, MissingCustomMenuRoomHoldsNothingBack) {
    KeyboardScenario s;
    s.engine.header.menuRoomEnabled = true;
    s.engine.header.menuRoomName = "nosuchroom";
    s.press(vk::escape);
    EXPECT_FALSE(s.engine.schedule.subRoom.open);
    EXPECT_FALSE(s.engine.script.customMenuOpen);
}

// The prompt starts at "ab" with the caret at 2 and room for 6: Home then "x" gives "xab"; Right
// moves the caret past 'a', and Backspace removes it, giving "xb".
TEST(Prompt, CaretKeysTypingAndTheExcludedCharacters) {
    KeyboardScenario s;
    s.startPrompt("name", "ab", 6);
    s.press(vk::home);
    s.type("x");
    EXPECT_EQ(s.text("name"), "xab");
    s.press(vk::right);
    s.press(vk::backspace);
    EXPECT_EQ(s.text("name"), "xb");
    s.press(vk::end);
    // After End, the brackets, braces and control bytes are refused; the four taken characters
    // fill the text to its limit of 6.
    s.type("()[]{}\x7F\xB6\x01-\xE9Zq");  // only "-", "é", "Z" and "q" are taken, up to 6
    EXPECT_EQ(s.text("name"), "xb-\xE9Zq");
    s.type("w");
    EXPECT_EQ(s.text("name"), "xb-\xE9Zq");
    // A character refused for length still does not reach the game's key table.
    EXPECT_FALSE(s.engine.script.keyStates['W'].pressed);
    s.press(vk::left);
    s.press(vk::left);
    // The caret was at 6 after typing, so two Left presses put it at 4.
    EXPECT_EQ(s.engine.textEntry.caret, 4);
    s.press(vk::enter);
    EXPECT_FALSE(s.engine.textEntry.active);
    EXPECT_EQ(s.text("name"), "xb-\xE9Zq");
}

// Escape in a prompt puts the old value back into the variable and is not passed on to open the
// menu.
TEST(Prompt, EscapeRestoresTheOldTextAndOpensNoMenu) {
    KeyboardScenario s;
    s.startPrompt("name", "old");
    s.type("er");
    s.press(vk::escape);
    EXPECT_FALSE(s.engine.textEntry.active);
    EXPECT_EQ(s.text("name"), "old");
    EXPECT_FALSE(s.engine.sim.menuOpen);
}

// Escape closes the console without reaching the menu or the key table, leaves the history cursor
// at 1, and enables and shows the mouse again.
TEST(Console, EscapeOnlyClosesTheConsoleAndKeepsItsPlace) {
    KeyboardScenario s;
    s.engine.sim.switches.devMode = true;
    s.press(vk::console);
    s.engine.konsole.cursor = 1;
    s.press(vk::escape);
    EXPECT_FALSE(s.engine.konsole.visible);
    EXPECT_FALSE(s.engine.sim.menuOpen);
    EXPECT_FALSE(s.engine.script.keyStates[vk::escape].pressed);
    EXPECT_EQ(s.engine.konsole.cursor, 1);
    EXPECT_FALSE(s.engine.mouse.mouseDisabled);
    EXPECT_TRUE(s.engine.mouse.cursorShown);
    s.press(vk::console);
    s.engine.mouse.cursorShown = false;
    // A second console-key press, unlike Escape, puts the history cursor back to 0; the test also
    // expects the mouse cursor shown again.
    s.press(vk::console);  // the console key starts the history over
    EXPECT_EQ(s.engine.konsole.cursor, 0);
    EXPECT_TRUE(s.engine.mouse.cursorShown);
}

}  // namespace
}  // namespace tessaly

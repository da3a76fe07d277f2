/*
 * Tests of how the engine turns mouse input into script work: left, right and double clicks, the
 * wheel, coin menus, button release and clicks that skip cutscenes. Each test builds a world
 * through the PointerWorld fixture, sets engine fields directly, feeds clicks or moves, and then
 * checks the script queue, the stored follow-up block, counters and character goals. A stored
 * block runs only after the focus character has arrived, and only in the step after that, so
 * several tests call step() a set number of times before they check a counter. Walk goals are
 * walkmap cells: pixel divided by 20, plus one.
 */
#include <set>

#include "platform/audio.h"
#include "pointer_world.h"

namespace tessaly::test {
namespace {

// Fixture with three actions and a hero whose script carries a cantuse and a cantall block, so
// tests can see which fallback gets stored when a thing lacks a block for the current action.
struct Click : PointerWorld {
    // Character index returned by addCharacter, later used to index engine.characters.
    int hero = 0;

    void SetUp() override {
        PointerWorld::SetUp();
        actions({{"look", "Look at"}, {"use", "Use"}, {"take", "Take"}});
        hero = addCharacter("hero", 100, 400, {"on (cantuse) {setnum (cant; 1)} on (cantall) {setnum (cantall; 1)}"});
        // Makes the hero the focus character, so stored blocks wait for his walk.
        engine.focusChar = "hero";
    }
    // Shown name of a thing as its "mouse" block would set it.
    void showInfo(const std::string& text) { engine.schedule.interaction.infoText = text; }
};

// The door has no use block, so the click queues the door's click block and stores the hero's
// cantuse block; once cantuse is removed, cantall is stored instead.
TEST_F(Click, ActionWithoutBlockStoresTheFocusCharactersCant) {
    addObject(hall, "door", 300, 100, 100, 100, {"on (click) {setnum (clicked; 1)}"});
    engine.script.currentAction = "use";
    move(350, 150);
    showInfo("0door");
    click(350, 150);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0], "{setnum (clicked; 1)");
    EXPECT_EQ(stored(), "{setnum (cant; 1)");
    EXPECT_TRUE(engine.script.actionPending);

    engine.characters[hero].script = {"on (cantall) {setnum (cantall; 1)}"};
    // Clears the double-click window that the first click opened, so the second click counts as a
    // new single click.
    engine.sim.doubleClickTicks = 0;
    showInfo("0door");
    click(350, 150);
    EXPECT_EQ(stored(), "{setnum (cantall; 1)");
}

// Trace: cell 18 starts at pixel 340, so a hero x between 340 and 359 gives 340 / 20 + 1 = 18.
TEST_F(Click, TheRoadOfOneClick) {
    // The click block sends the hero to the door; the use block runs once he stands
    // there, in the step after his arrival.
    addObject(hall, "door", 300, 100, 100, 100,
              {"on (click) {walkto (hero; 18; 20)} on (use) {setnum (used; 1)}"});
    engine.script.currentAction = "use";
    move(350, 150);
    showInfo("0door");
    click(350, 150);
    EXPECT_EQ(stored(), "{setnum (used; 1)");
    step();  // the click block starts the walk
    EXPECT_EQ(engine.characters[hero].goalX, 18);
    EXPECT_EQ(number("used"), 0);
    EXPECT_EQ(engine.schedule.interaction.pendingActionText, "Use door");
    int steps = 1;
    // Steps until the stored block is taken, capped at 500 steps so a walk that never ends fails
    // the test instead of hanging it.
    while (!stored().empty() && steps < 500) {
        step();
        ++steps;
    }
    ASSERT_TRUE(stored().empty()) << "never arrived";
    EXPECT_EQ(number("used"), 0);  // handed over at the end of the step
    const Rroomchar& hero = engine.characters[this->hero];
    EXPECT_EQ(static_cast<int>(hero.x / 20) + 1, 18);
    step();
    EXPECT_EQ(number("used"), 1);
    EXPECT_EQ(engine.schedule.interaction.executedAction, "use");
}

// A floor click during the walk clears the stored use block and retargets the hero to the clicked
// cell: 100 / 20 + 1 = 6 and 300 / 20 + 1 = 16.
TEST_F(Click, SecondClickWhileWalkingCancelsTheFirstAction) {
    addObject(hall, "door", 300, 100, 100, 100,
              {"on (click) {walkto (hero; 30; 20)} on (use) {setnum (used; 1)}"});
    engine.script.currentAction = "use";
    move(350, 150);
    showInfo("0door");
    click(350, 150);
    step(3);
    ASSERT_FALSE(stored().empty());
    move(100, 300);  // the floor
    click(100, 300);
    step(2);
    EXPECT_TRUE(stored().empty());
    step(300);
    EXPECT_EQ(number("used"), 0);
    EXPECT_EQ(engine.characters[hero].goalX, 6);
    EXPECT_EQ(engine.characters[hero].goalY, 16);
}

// The first click opens a 15-tick window, and a second click inside it stores the doubleclick
// block.
TEST_F(Click, DoubleClickRunsDoubleclickInsteadOfTheAction) {
    addObject(hall, "box", 300, 100, 100, 100, {"on (click) {} on (doubleclick) {setnum (twice; 1)}"});
    move(350, 150);
    showInfo("0box");
    click(350, 150);
    EXPECT_EQ(engine.sim.doubleClickTicks, 15);
    click(350, 150);
    EXPECT_EQ(stored(), "{setnum (twice; 1)");
}

// Only cursors with an image are visited when cycling, so right clicks go 2, 3, 5, 9, wrap to 1
// and then back to 2; cursor 2's value picks the first action, look.
TEST_F(Click, RightClickCyclesCursorsByActionStyle) {
    engine.mouse.cursorValue[2] = 3;  // look
    engine.mouse.cursorValue[3] = 4;  // use
    engine.mouse.cursorValue[5] = 5;  // take
    engine.mouse.cursorValue[9] = 6;  // the last cursor still comes before the wrap
    for (int c : {2, 3, 5, 9}) engine.mouse.images[c][1] = "cursor" + std::to_string(c);
    startMouse(engine);
    ASSERT_EQ(engine.mouse.cursorMode, 1);
    move(100, 300);
    int seen[6];
    for (int& c : seen) {
        click(100, 300, MouseButton::right);
        c = engine.mouse.currentCursor;
    }
    // Cursors 4, 6, 7 and 8 have no image and are skipped.
    EXPECT_EQ(std::vector<int>(seen, seen + 6), (std::vector<int>{2, 3, 5, 9, 1, 2}));
    EXPECT_EQ(engine.script.currentAction, "look");

    // Action-bar style: a right click on a thing takes cursor 2 directly; on the floor
    // it drops the action.
    engine.mouse.actionBarMode = true;
    engine.mouse.currentCursor = 5;
    addObject(hall, "box", 300, 100, 100, 100, {"on (click) {}"});
    move(350, 150);
    click(350, 150, MouseButton::right);
    EXPECT_EQ(engine.mouse.currentCursor, 2);
    EXPECT_EQ(engine.script.currentAction, "look");
    move(100, 300);
    click(100, 300, MouseButton::right);
    EXPECT_EQ(engine.mouse.currentCursor, 1);

    // Coin style: the right button leaves the action alone.
    engine.mouse.actionBarMode = false;
    engine.mouse.coinMode = true;
    // Restarting the mouse with coin mode on switches cursorMode from 1 to 2.
    startMouse(engine);
    EXPECT_EQ(engine.mouse.cursorMode, 2);
    engine.mouse.currentCursor = 3;
    engine.script.currentAction = "use";
    move(100, 300);
    click(100, 300, MouseButton::right);
    EXPECT_EQ(engine.mouse.currentCursor, 1);  // the floor drops the action in this style
    EXPECT_EQ(engine.script.currentAction, "");
}

// Only 2, 3 and 5 have images; +1 steps backward from 1 to 5 and then to 3, while -1 steps forward
// from 3 to 5 and wraps to 1. A downward step also sets the 10-tick wheelDownTicks counter.
TEST_F(Click, WheelCyclesBothWays) {
    engine.mouse.wheelEnabled = true;
    for (int c : {2, 3, 5}) engine.mouse.images[c][1] = "cursor";
    startMouse(engine);
    mouseWheel(engine, +1);
    EXPECT_EQ(engine.mouse.currentCursor, 5);
    mouseWheel(engine, +1);
    EXPECT_EQ(engine.mouse.currentCursor, 3);
    mouseWheel(engine, -1);
    EXPECT_EQ(engine.mouse.currentCursor, 5);
    mouseWheel(engine, -1);
    EXPECT_EQ(engine.mouse.currentCursor, 1);
    EXPECT_EQ(engine.mouse.wheelDownTicks, 10);
}

// The right click only chooses the action; the look block is stored one step later and handed over
// the step after that.
TEST_F(Click, RightClickFollowUpStoresTheFirstAction) {
    // Without cursor cycling a right click chooses the first action of the table.
    engine.mouse.cursorMode = 2;
    addObject(hall, "box", 300, 100, 100, 100, {"on (rightclick) {} on (look) {setnum (looked; 1)}"});
    move(350, 150);
    showInfo("0box");
    click(350, 150, MouseButton::right);
    EXPECT_EQ(engine.script.currentAction, "look");
    EXPECT_TRUE(stored().empty());
    step();  // nochmal stores the look block; walk-then-act hands it over (the hero stands)
    step();
    EXPECT_EQ(number("looked"), 1);
}

// Builds a 100 by 100 coin room with no fade time and no focus character, so the popup block runs
// at once and the coin opens without a delay.
TEST_F(Click, CoinOpensAtTheMouseAndCommandActsThroughIt) {
    const int coinRoom = addRoom("coin");
    engine.rooms[coinRoom].width = 100;
    engine.rooms[coinRoom].height = 100;
    engine.coinRoom = coinRoom;
    engine.header.coinEnabled = engine.header.coinOnRightClick = true;
    engine.header.coinRoomName = "coin";
    engine.header.coinFadeTime = 0;
    engine.focusChar = "\"none\"";
    startMouse(engine);
    const int key = addItem("key", {"on (click) {setnum (keyclick; 1)} on (look) {setnum (looked; 1)}"});
    addObject(hall, "shelf", 500, 300, 100, 100, {"on (click) {}"});
    engine.schedule.interaction.hoverTarget = "ite" + std::to_string(key);
    engine.sim.mousePosition = {600, 450};
    engine.schedule.interaction.lastHover = engine.schedule.interaction.hoverTarget;
    // Opening the coin takes its target from the hovered item and stores the popupcoin() call
    // instead of running it.
    mouseDown(engine, MouseButton::right, {600, 450});
    // Simulate the hover having been on the item (no inventory area in this world).
    EXPECT_EQ(engine.schedule.coin.target, "ite1");
    EXPECT_EQ(stored(), "popupcoin()");
    mouseUp(engine);
    engine.schedule.interaction.hoverTarget = "ite1";
    step();  // no focus character: the stored block runs at once
    step();
    ASSERT_TRUE(engine.schedule.coin.open);
    // Opened at 600/450, the coin is pushed back so that its 100-pixel room stays within 640 by
    // 480.
    EXPECT_LE(engine.schedule.coin.offset.x + 100, 640);  // kept on the screen
    EXPECT_LE(engine.schedule.coin.offset.y + 100, 480);

    // Acting through the coin sets the action, queues the item's click block, stores its look
    // block and starts closing the coin.
    run("command (LOOK)");
    EXPECT_EQ(engine.script.currentAction, "look");
    EXPECT_EQ(queue().back(), "{setnum (keyclick; 1)");
    EXPECT_EQ(stored(), "{setnum (looked; 1)");
    EXPECT_FALSE(engine.schedule.coin.opening);  // closing
}

// The floor click replaces the link action with the action of the current cursor's value, clears
// the link prefix and walks the hero to 210 / 20 + 1 = 11 and 330 / 20 + 1 = 17.
TEST_F(Click, FloorClickWalksTheFocusCharacterAndDropsALink) {
    engine.mouse.cursorMode = 1;
    engine.script.currentAction = "link";
    engine.schedule.interaction.linkPrefix = "Use key with ";
    engine.mouse.currentCursor = 3;
    engine.mouse.cursorValue[3] = 4;  // use
    move(210, 330);
    click(210, 330);
    EXPECT_EQ(engine.script.currentAction, "use");
    EXPECT_EQ(engine.schedule.interaction.linkPrefix, "");
    EXPECT_EQ(engine.characters[hero].goalX, 11);
    EXPECT_EQ(engine.characters[hero].goalY, 17);
}

// The release block belongs to the object under the press, even though the button comes up
// elsewhere; the recorded click target is cleared afterwards.
TEST_F(Click, ReleaseGoesToTheClickedObject) {
    addObject(hall, "lever", 300, 100, 100, 100, {"on (release) {setnum (released; 1)}"});
    move(350, 150);
    mouseDown(engine, MouseButton::left, {350, 150});
    move(10, 10);
    mouseUp(engine);
    ASSERT_FALSE(queue().empty());
    EXPECT_EQ(queue().back(), "{setnum (released; 1)");
    EXPECT_EQ(engine.pointer.lastClickTarget, "");
}

// While the screen is fading in, a click queues nothing.
TEST_F(Click, ClicksWaitForTheScreen) {
    addObject(hall, "door", 300, 100, 100, 100, {"on (click) {setnum (clicked; 1)}"});
    move(350, 150);
    engine.screenState = "fadein";
    click(350, 150);
    EXPECT_TRUE(queue().empty());
}

// Channels that play until they are stopped.
class StoppableAudio : public AudioService {
public:
    // Handles that are playing; play inserts a handle and stop or release removes it, so playing()
    // reflects only these calls.
    std::set<AudioHandle> playingNow;

    // Opening calls hand out handle 0, and every other query returns a fixed value, so tests set
    // handles themselves.
    AudioHandle openStream(const std::filesystem::path&, bool) override { return 0; }
    AudioHandle openModule(const std::filesystem::path&, const ModuleOptions&, bool) override { return 0; }
    AudioHandle openFeed(int, int) override { return 0; }
    int feed(AudioHandle, const float*, int) override { return 0; }
    void release(AudioHandle h) override { playingNow.erase(h); }
    double baseFrequency(AudioHandle) const override { return 22050; }
    void setFrequency(AudioHandle, double) override {}
    double frequency(AudioHandle) const override { return 22050; }
    void setVolume(AudioHandle, double) override {}
    void setLoop(AudioHandle, bool) override {}
    void play(AudioHandle h, bool) override { playingNow.insert(h); }
    void stop(AudioHandle h) override { playingNow.erase(h); }
    bool playing(AudioHandle h) const override { return playingNow.count(h) != 0; }
    double lengthSeconds(AudioHandle) const override { return 1.0; }
    void setModulePosition(AudioHandle, int, int) override {}
    void pauseOutput() override {}
    void resumeOutput() override {}
    bool reverbAvailable() const override { return false; }
    void setReverb(int) override {}
};

// A click in a cutscene, or after a dialogue line has been picked, cuts speech and sound
// effects short and puts moving objects at their goals.
TEST_F(Click, SkipClickEndsSpeechSoundEffectsAndMovements) {
    StoppableAudio audio;
    engine.services.audio = &audio;
    AudioState& a = engine.audio;
    AudioHandle next = 0;
    // Gives every channel of the cache, voices and loops a distinct handle starting at 1, and
    // marks it playing.
    for (SoundChannel& c : a.cache) audio.play(c.handle = ++next, true);
    for (SoundChannel& c : a.voices) audio.play(c.handle = ++next, true);
    for (SoundChannel& c : a.loops) audio.play(c.handle = ++next, true);
    const int box = addObject(hall, "box", 300, 100, 10, 10, {});
    // addObject returns a one-based index, hence the minus one.
    Rroomobj& moving = engine.rooms[hall].objects[size_t(box - 1)];
    moving.moveTargetX = 500;
    moving.moveTargetY = 120;
    engine.characters[hero].speechTicks = 40;
    engine.schedule.offSpeechTicks = 30;
    engine.script.queueWait = 7;
    engine.cutmode.active = true;
    click(20, 20);
    EXPECT_EQ(engine.characters[hero].speechTicks, 0);
    EXPECT_EQ(engine.schedule.offSpeechTicks, 0);
    EXPECT_EQ(engine.script.queueWait, 0);
    // Speech, the off-speech counter and the queue wait drop to zero and the moving box lands on
    // its target, but every loop channel keeps playing.
    EXPECT_EQ(audio.playingNow.size(), 5u) << "the loops go on";
    for (const SoundChannel& c : a.loops) EXPECT_TRUE(audio.playing(c.handle));
    EXPECT_EQ(moving.x, 500);
    EXPECT_EQ(moving.y, 120);

    // A wait that is not a count, or one the menu's NEW has just set, is kept.
    struct Case {
        int wait;
        const char* menuHover;
        int after;
    };
    // A wait of -1 stays; a count of 7 stays while the menu hovers over "new" and is cleared to 0
    // for "quit".
    for (const Case& c : {Case{-1, "", -1}, Case{7, "new", 7}, Case{7, "quit", 0}}) {
        SCOPED_TRACE(c.menuHover);
        engine.script.queueWait = c.wait;
        engine.keyboard.menu.menuHover = c.menuHover;
        click(20, 20);
        EXPECT_EQ(engine.script.queueWait, c.after);
    }

    // Outside a cutscene only a text scene waiting after its pick, with its delay over.
    engine.cutmode.active = false;
    engine.keyboard.menu.menuHover.clear();
    engine.textmode.active = true;
    // The skip needs text mode in machine state 3 and a choice delay of 0; with a delay of 4 the
    // speech and the cache sound stay untouched.
    engine.textmode.machineState = 3;
    engine.textmode.choiceDelay = 4;
    engine.characters[hero].speechTicks = 40;
    audio.play(a.cache[1].handle, true);
    click(20, 20);
    EXPECT_EQ(engine.characters[hero].speechTicks, 40);
    EXPECT_TRUE(audio.playing(a.cache[1].handle));
    engine.textmode.choiceDelay = 0;
    click(20, 20);
    EXPECT_EQ(engine.characters[hero].speechTicks, 0);
    EXPECT_FALSE(audio.playing(a.cache[1].handle));
    // The engine points at the local audio object, so the pointer is reset before that object goes
    // out of scope.
    engine.services.audio = nullptr;
}

}  // namespace
}  // namespace tessaly::test

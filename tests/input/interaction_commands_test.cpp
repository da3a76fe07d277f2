/*
 * Tests the script commands that drive interaction, run through run() on the PointerWorld fixture.
 * Commands::SetUp adds three actions with their labels and the "with" and "to" connectives. Each
 * case checks what a command leaves in the queue, in the stored action block, in the current
 * action and cursor, or in the engine switches.
 */
#include "pointer_world.h"
#include "render/interface.h"

namespace tessaly::test {
namespace {

struct Commands : PointerWorld {
    void SetUp() override {
        PointerWorld::SetUp();
        actions({{"look", "Look at"}, {"use", "Use"}, {"give", "Give"}});
        engine.header.useConnective = "with";
        engine.header.giveConnective = "to";
    }
};

TEST_F(Commands, SimclickClicksTheObjectInEveryRoom) {
    for (const char* name : {"cellar", "attic"}) addRoom(name);
    for (int room = 1; room <= 3; ++room)
        addObject(room, "door", 0, 0, 10, 10, {"on (click) {setnum (r" + std::to_string(room) + "; 1)}"});
    // Each of the three rooms has a door, and room 2 has a second one. simclick reads the name
    // "DOOR" through [which], ignores its case, and queues one click per room, three in all: the
    // second door adds nothing.
    addObject(2, "door", 50, 0, 10, 10, {"on (click) {setnum (second; 1)}"});  // not the first of its room
    engine.numbers.add(Rgameint{"which", true, "DOOR"});
    run("simclick ([which])");
    ASSERT_EQ(queue().size(), 3u);
    EXPECT_EQ(queue()[0], "{setnum (r1; 1)");
    EXPECT_EQ(queue()[2], "{setnum (r3; 1)");
}

TEST_F(Commands, ItemsimclickFallsBackToCantall) {
    addCharacter("hero", 100, 400, {"on (cantall) {setnum (cantall; 1)}"});
    engine.focusChar = "hero";
    // The key has click and look blocks but no use block. With the action "use", its click is
    // queued and the focus character's cantall block is stored instead.
    addItem("key", {"on (click) {setnum (keyclick; 1)} on (look) {}"});
    engine.script.currentAction = "use";
    run("itemsimclick (key)");
    EXPECT_EQ(queue().back(), "{setnum (keyclick; 1)");
    EXPECT_EQ(stored(), "{setnum (cantall; 1)");
}

TEST_F(Commands, CharsimclickWithoutFocusStoresNoCant) {
    addCharacter("bob", 300, 300, {"on (click) {setnum (bob; 1)} on (look) {setnum (looked; 1)}"});
    // bob's look block is stored for "look". For "use" nothing is stored, whether there is no
    // focus character or the focus names none, even though "other" has cantall and cantuse blocks.
    addCharacter("other", 100, 100, {"on (cantall) {setnum (cantall; 1)} on (cantuse) {}"});
    engine.script.currentAction = "look";
    run("charsimclick (bob)");
    EXPECT_EQ(queue().back(), "{setnum (bob; 1)");
    EXPECT_EQ(stored(), "{setnum (looked; 1)");

    engine.script.storedActionBlock.clear();
    engine.script.currentAction = "use";
    run("charsimclick (bob)");
    EXPECT_EQ(stored(), "");
    engine.focusChar = "nobody";  // a focus name that matches no character
    run("charsimclick (bob)");
    EXPECT_EQ(stored(), "");
}

TEST_F(Commands, LinkAndGivelinkComposeTheActionLine) {
    const int key = addItem("key");
    addItem("coin");
    InteractionState& ui = engine.schedule.interaction;
    ui.executedAction = "use";
    ui.executedInfoText = "1Rusty key";
    ui.hoverTarget = "ite" + std::to_string(key);
    // "KEY" finds the item key. The prefix is built from the action label "Use", the executed info
    // text with its first character dropped ("Rusty key"), and the use connective "with".
    run("link (KEY)");
    EXPECT_EQ(engine.script.currentAction, "link");
    EXPECT_EQ(engine.script.linkItem, "key");
    EXPECT_EQ(engine.pointer.heldItem, key);
    EXPECT_EQ(ui.linkPrefix, "Use Rusty key with ");
    ui.infoText = "0Door";
    composeActionText(engine);
    EXPECT_EQ(engine.script.actionText, "Use Rusty key with Door");

    // givelink takes its item from lastClickedItem 2 (coin). linkItem then holds the action name
    // "give", and the prefix uses the give connective "to".
    engine.pointer.lastClickedItem = 2;
    ui.hoverTarget = "ite2";
    ui.executedAction = "give";
    ui.executedInfoText = "0Coin";
    run("givelink ()");
    EXPECT_EQ(engine.script.currentAction, "givelink");
    EXPECT_EQ(engine.script.linkItem, "give");
    EXPECT_EQ(engine.script.giveItem, "coin");
    EXPECT_EQ(engine.pointer.heldItem, 2);
    EXPECT_EQ(ui.linkPrefix, "Give Coin to ");
}

TEST_F(Commands, CommandChoosesTheCursorOfTheAction) {
    engine.mouse.cursorMode = 1;
    // Slot 4 is the third action "use". "command (Use)" picks its cursor and stores the action in
    // lower case; an empty argument goes back to cursor 1.
    engine.mouse.cursorValue[4] = 4;  // use
    run("command (Use)");
    EXPECT_EQ(engine.mouse.currentCursor, 4);
    EXPECT_EQ(engine.script.currentAction, "use");
    run("command ()");
    EXPECT_EQ(engine.mouse.currentCursor, 1);
}

TEST_F(Commands, InstmouseOnlyInTheScriptedStyles) {
    engine.mouse.cursorValue[4] = 4;
    // In the default cursor mode instmouse is ignored. With coinMode and cursorMode 2, entry 3
    // sets the instant cursor and also chooses "use" with its cursor 4.
    run("instmouse (3)");
    EXPECT_EQ(engine.mouse.instantCursor, 0);  // plain cursor cycling
    engine.mouse.coinMode = true;
    engine.mouse.cursorMode = 2;
    run("instmouse (3)");
    EXPECT_EQ(engine.mouse.instantCursor, 3);
    EXPECT_EQ(engine.mouse.currentCursor, 4);
    EXPECT_EQ(engine.script.currentAction, "use");
    run("instmouse (1)");  // an action is chosen: only the instant cursor changes
    EXPECT_EQ(engine.mouse.instantCursor, 1);
    EXPECT_EQ(engine.mouse.currentCursor, 4);
    // Entry 9 is out of range for the three actions and changes nothing.
    run("instmouse (9)");
    EXPECT_EQ(engine.mouse.instantCursor, 1);
}

TEST_F(Commands, SwitchesAndFreeze) {
    // The switches take several spellings of true and false: "FALSE", "yes", "false", "1" and
    // "no".
    run("enablemenu (FALSE)");
    EXPECT_FALSE(engine.keyboard.menu.menuEnabled);
    run("enablemenu (yes)");
    EXPECT_TRUE(engine.keyboard.menu.menuEnabled);
    run("showmouse (false)");
    EXPECT_FALSE(engine.mouse.cursorShown);
    run("taskbar (1)");
    EXPECT_TRUE(engine.taskbarActive && engine.taskbarEnabled);
    run("taskbar (no)");
    EXPECT_FALSE(engine.taskbarActive || engine.taskbarEnabled);
    // turnitoff toggles a freeze. For two steps the queued line does not run while stepCount still
    // advances, and the second call releases it.
    run("turnitoff ()");
    const int64_t steps = engine.sim.stepCount;
    engine.script.mainQueue.push_back("setnum (ran; 1)");
    step(2);
    EXPECT_EQ(number("ran"), 0);
    EXPECT_EQ(engine.sim.stepCount, steps + 2);
    run("turnitoff ()");
    step();
    EXPECT_EQ(number("ran"), 1);
    run("quitnow ()");
    EXPECT_TRUE(engine.sim.terminateRequested);
}

TEST_F(Commands, LinkcharIsNotLink) {
    // linkchar does not take the link route and leaves the current action empty.
    run("linkchar (hero; cart)");
    EXPECT_EQ(engine.script.currentAction, "");
}

}  // namespace
}  // namespace tessaly::test

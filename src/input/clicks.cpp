// Mouse buttons and the wheel: skipping speech, picking text-scene choices, cycling the
// action cursors, walking the focus character, and turning the hovered thing into
// "click", "rightclick", "doubleclick", "release" and action blocks.
#include <algorithm>

#include "data/sounds.h"
#include "input/menu.h"
#include "input/mouse.h"
#include "input/pointer_rules.h"
#include "script/commands/character_args.h"
#include "script/interaction.h"
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Length of the double-click window. mouseDown sets doubleClickTicks to this on a plain left click
// with no action, but only when no window is running. While doubleClickTicks is still above 0, the
// next left click is tried as a double click.
constexpr int kDoubleClickTicks = 15;
// pickChoice sets choiceDelay to this. mouseDown skips a waiting scene's speech only while
// choiceDelay is 0, so clicks right after a pick do not cut the reply short.
constexpr int kChoiceDelay = 25;
// mouseWheel sets the up or down indicator to this on every turn, even when the wheel is disabled
// and the cursor does not change.
constexpr int kWheelIndicatorTicks = 10;
// Cursors 2 through this number are action cursors. Cursor 1 is the plain cursor and carries no
// action.
constexpr int kLastActionCursor = 9;

// Targets that take an action block (and a double click). Objects of the overlay room
// and of the coin only take "click".
bool takesAction(TargetKind kind) {
    return kind == TargetKind::object || kind == TargetKind::character || kind == TargetKind::item ||
           kind == TargetKind::taskbar || kind == TargetKind::subRoom;
}

// A cursor counts as present only when images[cursor][1] is not empty. Both cycling searches skip
// cursors without one.
bool cursorHasImage(const Engine& engine, int cursor) { return !engine.mouse.images[cursor][1].empty(); }

// Keeps the cursor and currentAction paired. Cursor 1 empties the action, and any other cursor
// takes the action that actionOfCursor maps to it.
void selectCursor(Engine& engine, int cursor) {
    engine.mouse.currentCursor = cursor;
    engine.script.currentAction = cursor == 1 ? std::string() : actionOfCursor(engine, cursor);
}

// The next cursor after the current one, up to 9, that has an image; else 1.
int nextCursor(const Engine& engine) {
    // A current cursor of 0 or less is treated as 1. This does not wrap: with images on 2 and 6,
    // current 4 gives 6, current 6 gives 1, and from 1 the next press gives 2.
    for (int c = std::max(engine.mouse.currentCursor, 1) + 1; c <= kLastActionCursor; ++c)
        if (cursorHasImage(engine, c)) return c;
    return 1;
}

// The previous cursor with an image, wrapping from 1 around to 9; 1 when none has one.
int previousCursor(const Engine& engine) {
    // Clamping keeps an out-of-range cursor inside 1..9. Example with images on 2 and 7: current 3
    // gives 2, while current 2 or 1 finds nothing below and wraps to 7.
    const int current = std::clamp(engine.mouse.currentCursor, 1, kLastActionCursor);
    for (int c = current - 1; c >= 2; --c)
        if (cursorHasImage(engine, c)) return c;
    for (int c = kLastActionCursor; c > current; --c)
        if (cursorHasImage(engine, c)) return c;
    return 1;
}

bool inCutscene(const Engine& engine) { return engine.cutmode.active; }

// State 3 is the state pickChoice leaves a scene in. mouseDown only skips speech in this state
// once the choice delay has run out.
bool sceneWaiting(const Engine& engine) { return engine.textmode.active && engine.textmode.machineState == 3; }

// A click during a cutscene or after a dialogue line: speech and sound effects end at
// once and moving objects arrive. A wait is kept while the menu's last choice was "new":
// the restart it asked for has set its own.
void skipSpeech(Engine& engine) {
    // Zeroing every character's speechTicks and offSpeechTicks ends each running line now rather
    // than when its time runs out.
    for (Rroomchar& c : engine.characters) c.speechTicks = 0;
    engine.schedule.offSpeechTicks = 0;
    if (engine.script.queueWait != -1 && engine.keyboard.menu.menuHover != "new") engine.script.queueWait = 0;
    stopVoicesAndEffects(engine);
    for (Rroom& room : engine.rooms)
        for (Rroomobj& object : room.objects) {
            // The objects of every room jump to their move targets, not just those of the current
            // room, so a move in progress anywhere ends with this click.
            object.x = static_cast<float>(object.moveTargetX);
            object.y = static_cast<float>(object.moveTargetY);
        }
}

// The choice text's first character is the event that collectEventBlock looks for in the scene
// rows. An empty text collects nothing, but the scene still moves on to state 3 with the delay
// set.
void pickChoice(Engine& engine) {
    Rtextmode& t = engine.textmode;
    const std::string& text = t.choiceTexts[t.selectedChoice];
    if (!text.empty()) collectEventBlock(engine, LineList(t.rows), text.substr(0, 1), false, "row");
    t.opening = false;
    t.choiceDelay = kChoiceDelay;
    t.machineState = 3;
}

// A click on the floor drops a pending link and returns to the cursor's own action.
void dropLink(Engine& engine) {
    // The link prefix, the link item and the held item are cleared together, so no part of the
    // link outlives the others.
    engine.schedule.interaction.linkPrefix.clear();
    engine.script.linkItem.clear();
    engine.pointer.heldItem = 0;
    Rmouse& mouse = engine.mouse;
    std::string& action = engine.script.currentAction;
    // In any cursor mode other than 1, or with the action bar, the plain cursor with no action
    // comes back. In mode 1 only a "link" or "givelink" action falls back to the cursor's own
    // action, and any other action stays.
    if (mouse.cursorMode != 1 || mouse.actionBarMode) {
        action.clear();
        mouse.currentCursor = 1;
    } else if (action == "link" || action == "givelink") {
        action = actionOfCursor(engine, mouse.currentCursor);
    }
}

// The focus character stops where it stands.
void holdFocus(Engine& engine, int focus) {
    // The goal becomes the cell the character already stands in, measured with its own cell size,
    // so its walk has nowhere further to go.
    Rroomchar& c = engine.characters[focus];
    const Point cell = cellAt(c.x, c.y, characterCellSizeOf(engine, c));
    c.goalX = cell.x;
    c.goalY = cell.y;
}

void walkFocusToMouse(Engine& engine) {
    // The mouse point is flipped, and the room's scroll is added so the goal is in room
    // coordinates. For example, mouse 100/50 with scrollX 320 and cell 16 asks cellAt for 420/50.
    const Point at = flippedMouse(engine, engine.sim.mousePosition);
    const Rroom* room = engine.rooms.valid(engine.currentRoom) ? &engine.rooms[engine.currentRoom] : nullptr;
    if (!room) return;
    const double cell = roomCellSize(engine, *room);
    // A cell size of 0 or less yields no goal, and the click moves no one.
    if (cell <= 0) return;
    Point goal = cellAt(double(at.x) + room->scrollX, double(at.y) + room->scrollY, cell);
    // The goal is clamped to the walkmap's 1-based columns and rows, so a click past the room's
    // edge aims at the edge cell.
    goal.x = std::clamp(goal.x, 1, Walkmap::kColumns);
    goal.y = std::clamp(goal.y, 1, Walkmap::kRows);
    for (Rroomchar& c : engine.characters) {
        // Every entry carrying the focus name gets the goal unless it is hidden or carried.
        // resetWalk then restarts its walk toward the new goal.
        if (c.name != engine.focusChar || !c.visible || c.carried) continue;
        c.goalX = goal.x;
        c.goalY = goal.y;
        resetWalk(c);
    }
}

// The target, the current room, the sub-room and the coin room are all kept at press time. This
// lets mouseUp send "release" to the same thing even if the rooms changed in between.
void rememberClick(Engine& engine) {
    PointerState& p = engine.pointer;
    p.lastClickTarget = engine.schedule.interaction.hoverTarget;
    p.clickRoom = engine.currentRoom;
    p.clickSubRoom = engine.schedule.subRoom.room;
    p.clickCoinRoom = engine.schedule.coin.room;
}

// The object room a remembered click's target was in.
int clickedRoom(const Engine& engine, TargetKind kind) {
    switch (kind) {
        case TargetKind::object: return engine.pointer.clickRoom;
        case TargetKind::subRoom: return engine.pointer.clickSubRoom;
        case TargetKind::coin: return engine.pointer.clickCoinRoom;
        default: return -1;
    }
}

// A target without a script collects nothing. The "on" lines of the script are searched for the
// named event.
void queueOn(Engine& engine, const Target& target, const char* event, int room = -1) {
    if (const LineList* script = targetScript(engine, target, room))
        collectEventBlock(engine, LineList(*script), event, false, "on");
}

// Stores the current action's block of the hovered thing (or the focus character's
// fall-backs); the scheduler runs it once the focus character has arrived.
void storeHoveredAction(Engine& engine) {
    // The stored block is cleared first, so actionPending reflects only what storeActionBlock
    // found for this target.
    const Target target = parseTarget(engine.schedule.interaction.hoverTarget);
    engine.script.storedActionBlock.clear();
    if (const LineList* script = targetScript(engine, target)) storeActionBlock(engine, LineList(*script));
    engine.script.actionPending = !engine.script.storedActionBlock.empty();
}

// An action block needs four things: a current action, no cutscene, a kind accepted by
// takesAction, and a non-empty info text.
bool mayStoreAction(const Engine& engine) {
    const Target target = parseTarget(engine.schedule.interaction.hoverTarget);
    return !engine.script.currentAction.empty() && !inCutscene(engine) && takesAction(target.kind) &&
           !engine.schedule.interaction.infoText.empty();
}

// A double click is handled only when a "doubleclick" block ended up in storedActionBlock. If not,
// the window is closed (ticks 0), so a third click starts over as a first click.
bool doubleClick(Engine& engine, const Target& target) {
    if (engine.sim.doubleClickTicks <= 0 || inCutscene(engine) || !takesAction(target.kind) ||
        engine.schedule.interaction.infoText.empty())
        return false;
    engine.script.storedActionBlock.clear();
    if (const LineList* script = targetScript(engine, target))
        collectEventBlock(engine, LineList(*script), "doubleclick", true, "on");
    if (!engine.script.storedActionBlock.empty()) return true;
    engine.sim.doubleClickTicks = 0;
    return false;
}

void rightClickOn(Engine& engine, const Target& target) {
    InteractionState& ui = engine.schedule.interaction;
    // With the coin enabled, a right click stores "popupcoin()" for the hovered target unless the
    // coin is already open. No "rightclick" event is sent in that case.
    if (coinEnabled(engine)) {
        if (engine.schedule.coin.open) return;
        engine.schedule.coin.target = ui.hoverTarget;
        engine.script.storedActionBlock = "popupcoin()";
        return;
    }
    // Outside coin mode the action switches to action name 1 before the "rightclick" event goes
    // out. rightClickFollowUp then keeps clickEvents from also storing an action block.
    if (!engine.mouse.coinMode && engine.actionCount >= 1) engine.script.currentAction = engine.actionNames[1].key;
    queueOn(engine, target, "rightclick");
    ui.rightClickFollowUp = true;
}

// Order: clear the stored block, remember the target, handle the right click, send "click" (not
// during cutscenes), then possibly store the action block. "popupcoin()" is set after the
// clearing, so it survives.
void clickEvents(Engine& engine, bool right) {
    const InteractionState& ui = engine.schedule.interaction;
    const Target target = parseTarget(ui.hoverTarget);
    engine.script.storedActionBlock.clear();
    rememberClick(engine);
    if (right && target.kind != TargetKind::walk && target.kind != TargetKind::none) rightClickOn(engine, target);
    if (!inCutscene(engine)) {
        queueOn(engine, target, "click");
        if (target.kind == TargetKind::item) engine.pointer.lastClickedItem = target.number;
    }
    if (!ui.rightClickFollowUp && mayStoreAction(engine)) storeHoveredAction(engine);
}

}  // namespace

// Clicks count only in the screen state "voll". While the menu is open it takes every click.
void mouseDown(Engine& engine, MouseButton button, Point at) {
    engine.sim.mousePosition = at;
    if (engine.screenState != "voll") return;
    if (engine.sim.menuOpen) {
        menuClick(engine);
        return;
    }
    if (engine.mouse.mouseDisabled || engine.textEntry.active) return;
    const bool left = button == MouseButton::left, right = button == MouseButton::right;
    const bool cutscene = inCutscene(engine);
    Rtextmode& scene = engine.textmode;
    Rmouse& mouse = engine.mouse;
    // Speech is skipped first, during a cutscene or on a waiting scene whose choice delay is 0.
    if (cutscene || (sceneWaiting(engine) && scene.choiceDelay == 0)) skipSpeech(engine);
    // In state 2, a selected choice from 1 up to the smaller of choiceCount and the number of
    // texts is picked. Selection 0 picks nothing.
    if (scene.active && scene.machineState == 2 && scene.selectedChoice >= 1 &&
        scene.selectedChoice <= std::min(scene.choiceCount, scene.choiceTexts.size()))
        pickChoice(engine);
    // In cursor mode 1, a right click outside cutscenes and coin mode cycles the cursor. With the
    // action bar it goes straight to cursor 2 instead.
    const bool cycles = right && mouse.cursorMode == 1 && !cutscene && !coinEnabled(engine);
    if (cycles && !mouse.actionBarMode) selectCursor(engine, nextCursor(engine));
    if (cycles && mouse.actionBarMode) {
        mouse.currentCursor = 2;
        engine.script.currentAction = actionOfCursor(engine, 2);
    }
    const Target target = parseTarget(engine.schedule.interaction.hoverTarget);
    // A handled double click keeps the focus character walking, stops the floor click from walking
    // it, and suppresses a left click's "click" events.
    const bool handled = doubleClick(engine, target);
    const int focus = focusCharacter(engine);
    // A focus index of 1 or more means there is a focus character. It stops at once, before a
    // floor click gives it a new goal.
    if (focus >= 1 && !handled && !cutscene && !sceneWaiting(engine)) holdFocus(engine, focus);
    if (right && target.kind == TargetKind::walk) dropLink(engine);
    if (left && target.kind == TargetKind::walk && focus >= 1 && !cutscene && !handled) {
        dropLink(engine);
        walkFocusToMouse(engine);
    }
    const bool skipping = engine.cutmode.skipping;
    // Click events go out in three cases: a plain left click outside cutscenes, skipping and
    // double clicks; a right click when the cursor mode is not 1; and any click when the header
    // enables the coin.
    if ((!cutscene && !skipping && !handled && left) || (right && mouse.cursorMode != 1) || engine.header.coinEnabled)
        clickEvents(engine, right);
    // A right click, a click with an action, or a handled double click closes the window.
    // Otherwise the window opens only if it is closed: a first click sets 15, and a second click
    // while it is still above 0 is not restarted but tried as a double click.
    int& ticks = engine.sim.doubleClickTicks;
    if (right || !engine.script.currentAction.empty() || handled)
        ticks = 0;
    else if (ticks == 0)
        ticks = kDoubleClickTicks;
    // Clicking on nothing while the coin is open closes it through "coinreturn()".
    if (engine.schedule.coin.open && engine.schedule.interaction.hoverTarget.empty())
        executeCommand(engine, "coinreturn()");
    refreshHover(engine);
}

// The release goes to the target remembered at mouseDown, in the room it was in then. Clearing the
// memory limits one press to at most one release.
void mouseUp(Engine& engine) {
    PointerState& p = engine.pointer;
    const Target target = parseTarget(p.lastClickTarget);
    if (!p.lastClickTarget.empty() && !inCutscene(engine)) {
        queueOn(engine, target, "release", clickedRoom(engine, target.kind));
        if (target.kind == TargetKind::item) p.lastClickedItem = target.number;
    }
    p.lastClickTarget.clear();
}

// A positive direction means up and selects the previous cursor, and a negative one selects the
// next. Cycling needs the wheel enabled, cursor mode 1, no cutscene and no action bar.
void mouseWheel(Engine& engine, int direction) {
    Rmouse& mouse = engine.mouse;
    (direction > 0 ? mouse.wheelUpTicks : mouse.wheelDownTicks) = kWheelIndicatorTicks;
    if (!mouse.wheelEnabled || mouse.cursorMode != 1 || inCutscene(engine) || mouse.actionBarMode) return;
    selectCursor(engine, direction > 0 ? previousCursor(engine) : nextCursor(engine));
}

// Stores the hovered action block again under the same conditions a click uses. startMouse
// registers this as the scheduler's nochmal hook.
void nochmal(Engine& engine) {
    if (mayStoreAction(engine)) storeHoveredAction(engine);
}

// Mode 1 (cycling action cursors) is chosen only when the coin is off and one of cursors 2..9 has
// an image. coinMode forces mode 2 regardless. refreshHover and nochmal are then registered as the
// scheduler's hooks.
void startMouse(Engine& engine) {
    Rmouse& mouse = engine.mouse;
    mouse.cursorMode = 2;
    if (!coinEnabled(engine))
        for (int c = 2; c <= kLastActionCursor; ++c)
            if (cursorHasImage(engine, c)) mouse.cursorMode = 1;
    if (mouse.coinMode) mouse.cursorMode = 2;
    engine.schedule.mouseMoved = refreshHover;
    engine.schedule.nochmal = nochmal;
}

}  // namespace tessaly

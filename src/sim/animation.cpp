/*
 * Advances character, item and room-object animation for one step, all working on the shared
 * engine tables. chooseAnimationState derives a character's state from its movement, facing and
 * speech. idleArrivalAndTurning runs the idle countdown, the one-shot arrival command and stepwise
 * turning. The advance functions step frames through advanceFrames and run a frame's script
 * through the interpreter when its frame changed. A command can change the tables it runs over, so
 * references to a character are taken again after each command.
 */
#include "sim/animation.h"

#include <array>
#include <random>

#include "data/character_images.h"
#include "data/sounds.h"
#include "script/interpreter.h"
#include "world/character_states.h"
#include "world/text.h"

namespace tessaly {

namespace {

// The idle countdown restarts at kIdleHold plus a random 0 to kIdleSpread, that is 1000 to 1249
// steps.
constexpr int kIdleHold = 1000;
constexpr int kIdleSpread = 249;
constexpr int kTurnSteps = 3;
// lookTo holds kNoTurn when no turn is pending.
constexpr int kNoTurn = 999;

// Empty scripts are skipped instead of being passed to the interpreter.
void runCommand(Engine& engine, const std::string& line) {
    if (!line.empty()) executeCommand(engine, line);
}

const Rcharacter* definitionOf(const Engine& engine, const Rroomchar& c) {
    return engine.characterDefs.valid(c.characterIndex) ? &engine.characterDefs[c.characterIndex] : nullptr;
}

// Byte fields of a state read safely whatever the state.
template <class T, size_t N>
int valueAt(const Array1<T, N>& values, int state) {
    // A state outside 1..N reads 0, so a stray state gives delay and frame count 0 instead of an
    // index out of range.
    return state >= 1 && state <= static_cast<int>(N) ? static_cast<int>(values[state]) : 0;
}

// Any direction outside 1 to 4 counts as facing 1.
int facingOf(const Rroomchar& c) { return c.direction >= 1 && c.direction <= 4 ? c.direction : 1; }

// Facing 1 to 3 stands in states 1 to 3; facing 4 uses 33 when the definition has its own left
// images and 3 otherwise.
int standingState(int facing, bool ownLeft) { return facing == 4 ? (ownLeft ? 33 : 3) : facing; }
// Walking states are 4 to 6 for facings 1 to 3; facing 4 gives 34 or 6, in the same way as
// standing.
int walkingState(int facing, bool ownLeft) { return facing == 4 ? (ownLeft ? 34 : 6) : facing + 3; }

// Talking variant example: walking state 5 talks as 11, and left-hand state 34 talks as 36.
bool isStandingOrWalking(int state) { return (state >= 1 && state <= 6) || state == 33 || state == 34; }

// Talking variant of a standing or walking state: six further on, the left-hand
// states of definitions with their own left images two further on.
int talkingState(int state) { return state >= 33 ? state + 2 : state + 6; }

bool inShownRoom(const Engine& engine, const Rroomchar& c) {
    return engine.rooms.valid(engine.currentRoom) && c.roomName == engine.rooms[engine.currentRoom].name;
}

Point shownCell(const Rroomchar& c, double cell) {
    // A cell size that is not positive, NaN included, reports the goal cell, so only the
    // remainders can mark the character as moving.
    if (!(cell > 0)) return {c.goalX, c.goalY};
    // Cells count from 1: x 95, remainder 0, cell 32 gives 95/32 truncated to 2, plus 1, so cell
    // 3.
    return {static_cast<int>(truncToward((c.x - c.remainderX) / cell)) + 1,
            static_cast<int>(truncToward((c.y - c.remainderY) / cell)) + 1};
}

// Turning toward lookTo; turning round goes through the side view for a few steps.
struct TurnRule {
    int opposite;  // facing from which the turn goes through `via`
    int via;
};
// Indexed by lookTo minus 1. Turning to face 1 while facing 2 goes through 4, to 2 from 1 through
// 3, to 3 from 4 through 2, and to 4 from 3 through 1.
constexpr std::array<TurnRule, 4> kTurns{{{2, 4}, {1, 3}, {4, 2}, {3, 1}}};

void turnTowardLookTo(Rroomchar& c) {
    if (c.lookTo == kNoTurn) return;
    if (c.lookTo < 1 || c.lookTo > 4) {
        c.lookTo = kNoTurn;  // no such facing
        return;
    }
    const TurnRule& rule = kTurns[static_cast<size_t>(c.lookTo - 1)];
    // Facing the opposite way, the character first shows `via` and sets turnDelay. lookTo stays
    // set so that a later call finishes the turn.
    if (c.direction == rule.opposite) {
        c.direction = static_cast<uint8_t>(rule.via);
        c.turnDelay = kTurnSteps;
        return;
    }
    c.direction = static_cast<uint8_t>(c.lookTo);
    c.lookTo = kNoTurn;
}

void advanceIdleCountdown(Engine& engine, int index) {
    Rroomchar& c = engine.characters[index];
    // "voll" is the only screenState under which the countdown runs.
    const bool held = engine.cutmode.active || engine.textmode.active || engine.screenState != "voll";
    // Held during scenes; the rules below still run, so a moving character draws its
    // new countdown every step as at any other time.
    if (held)
        c.idleCountdown = kIdleHold;
    else if (c.animState >= 1 && c.animState <= 3 && c.idleCountdown > 0)
        --c.idleCountdown;
    // At 1 the character is told to face the viewer. The idle animation below waits at 0 until
    // that turn has finished and lookTo is kNoTurn again.
    if (c.idleCountdown == 1 && c.idleEnabled) c.lookTo = 1;  // face the viewer first
    bool started = false;
    if (c.idleCountdown == 0 && c.lookTo == kNoTurn) {
        // Every fifth idle animation is the second one.
        const int extra = c.idleCounter % 5 == 0 ? -2 : -3;
        // The name is copied before the command runs, because the command may change the
        // character.
        const std::string name = c.name;
        ++c.idleCounter;
        runCommand(engine, "setchar (" + name + ";" + std::to_string(extra) + ")");
        started = true;
    }
    Rroomchar& after = engine.characters[index];
    // A character not standing, such as one walking in state 4, draws a new countdown on every
    // step, so idling only ever counts down from a standing state.
    if (started || after.animState > 3)
        after.idleCountdown = kIdleHold + std::uniform_int_distribution<int>(0, kIdleSpread)(engine.random);
}

// Objects of one room: frames advance; frame scripts run when `scripts` allows.
void advanceObjectsOf(Engine& engine, int roomIndex, bool scripts) {
    for (int i = 1; i <= static_cast<int>(engine.rooms[roomIndex].objects.size()); ++i) {
        Rroomobj& object = engine.rooms[roomIndex].object(i);
        if (object.name.empty()) continue;
        // A stored objectIndex is used while it is valid; otherwise the definition is looked up
        // again by objectName.
        const int def =
            engine.objects.valid(object.objectIndex) ? object.objectIndex : engine.objects.find(object.objectName);
        if (def < 1) continue;
        const Robj& definition = engine.objects[def];
        const int delay = valueAt(definition.delay, object.state);
        const int frames = valueAt(definition.frameCount, object.state);
        if (advanceFrames(object.state, object.delayCounter, object.frame, delay, frames,
                          StateQueue<10>{object.nextStates, 255}))
            object.frameChanged = true;
        if (!object.frameChanged) continue;
        object.frameChanged = false;
        // Only states 1 to 10 have frame scripts; the frame change is still cleared when scripts
        // are off.
        if (!scripts || object.state < 1 || object.state > 10) continue;
        const std::string script = definition.frames[object.state].at(object.frame[object.state]).frameScript;
        runCommand(engine, script);
    }
}

bool itemShown(const Engine& engine, const std::string& item) {
    // The inventory page falls back to 1 outside 1 to 5. With a focus character, that character's
    // items are searched; a focus name with no character shows nothing.
    const int page = engine.currentInventory >= 1 && engine.currentInventory <= 5 ? engine.currentInventory : 1;
    const LineList* items = &engine.inventoryItems[page];
    if (engine.focusChar != "\"none\"") {
        const int focus = engine.characters.find(engine.focusChar);
        if (focus < 1) return false;
        items = &engine.characters[focus].inventoryItems[page];
    }
    return std::find(items->begin(), items->end(), item) != items->end();
}

bool interfaceHidden(const Engine& engine) { return engine.cutmode.active && engine.cutmode.hideInterface; }

}  // namespace

bool standsOrTalksStanding(int state) {
    // The standing states 1, 2, 3 and 33 and their talking variants 7, 8, 9 and 35.
    static constexpr std::array<int, 8> kStill{1, 2, 3, 7, 8, 9, 33, 35};
    return std::find(kStill.begin(), kStill.end(), state) != kStill.end();
}

void chooseAnimationState(Engine& engine, int index, double cellSize) {
    Rroomchar& c = engine.characters[index];
    const bool idle = c.animState == 13 || c.animState == 14;
    // A character with returnState set keeps its current state, unless that state is 13 or 14.
    if (c.returnState != 0 && !idle) return;
    const Rcharacter* definition = definitionOf(engine, c);
    const bool ownLeft = definition && definition->ownLeftImages;
    const Point cell = shownCell(c, cellSize);
    // Moving means a remainder is left or the shown cell differs from the goal cell. Hidden or
    // carried characters never count as moving.
    const bool moving =
        (c.remainderX != 0 || c.remainderY != 0 || cell.x != c.goalX || cell.y != c.goalY) && c.visible && !c.carried;
    if (moving)
        c.animState = walkingState(facingOf(c), ownLeft);
    else if (!(idle && c.returnState > 0))
        c.animState = standingState(facingOf(c), ownLeft);

    // The walk sound is started or stopped only when moving changes, and only for visible
    // characters with walking sound on.
    if (c.walkSoundOn && c.visible && c.walkSoundPlaying != moving) {
        c.walkSoundPlaying = moving;
        if (moving)
            startWalkSound(engine, c);
        else
            stopWalkSound(engine, c);
    }

    if (c.speechTicks > 0 && definition && isStandingOrWalking(c.animState)) {
        const int talking = talkingState(c.animState);
        // The talking variant is used only when its first frame has an image; otherwise the plain
        // state stays.
        if (!definition->frames[talking].at(1).image.empty()) c.animState = talking;
    }
}

void idleArrivalAndTurning(Engine& engine, int index) {
    advanceIdleCountdown(engine, index);
    Rroomchar& c = engine.characters[index];
    // Arrival commands and turns wait until the character stands, or talks standing, and turnDelay
    // is zero.
    if (c.turnDelay != 0 || !standsOrTalksStanding(c.animState)) return;
    if (!c.arrivalCommand.empty()) {
        // The command is taken out and cleared before it runs, so an arrival command set by the
        // command itself stays pending.
        const std::string command = std::move(c.arrivalCommand);
        c.arrivalCommand.clear();
        runCommand(engine, command);
    }
    turnTowardLookTo(engine.characters[index]);
}

int characterFrameDelay(const Engine& engine, const Rcharacter& definition, const Rroomchar& character, int state) {
    const int delay = valueAt(definition.delay, state);
    // Running divides the delay by runSpeed, treated as 1 when not positive: delay 5 at speed 2
    // gives 2.5, rounded half to even to 2.
    const double runSpeed = engine.motion.runSpeed > 0 ? engine.motion.runSpeed : 1.0;
    return character.running ? static_cast<int>(roundHalfEven(delay / runSpeed)) : delay;
}

void advanceCharacterImages(Engine& engine) { updateCharacterImages(engine); }

void advanceCharacterFrames(Engine& engine) {
    for (int i = 1; i <= engine.characters.size(); ++i) {
        Rroomchar& c = engine.characters[i];
        const Rcharacter* definition = definitionOf(engine, c);
        if (c.name.empty() || !definition) continue;
        const int delay = characterFrameDelay(engine, *definition, c, c.animState);
        if (advanceFrames(c.animState, c.delayCounter, c.frame, delay, valueAt(definition->frameCount, c.animState),
                          StateQueue<10>{c.nextStates, 0}, &c.returnState))
            c.frameChanged = true;
        if (c.frameChanged) {
            c.frameChanged = false;
            // Frame scripts run only for characters in the shown room and states 1 to 36.
            if (inShownRoom(engine, c) && c.animState >= 1 && c.animState <= 36)
                runCommand(engine, definition->frames[c.animState].at(c.frame[c.animState]).frameScript);
        }
        // The state a mirror shows keeps its own frames going.
        Rroomchar& after = engine.characters[i];
        int mirror = mirrorState(*definition, after);
        // When the mirror shows the character's own state, its frames have just advanced and are
        // not advanced twice.
        if (mirror == after.animState) continue;
        Array1<uint8_t, 1> noQueue{};
        // The mirror's frames use the main state's delay and an empty one-slot queue.
        advanceFrames(mirror, after.delayCounter, after.frame, delay, valueAt(definition->frameCount, mirror),
                      StateQueue<1>{noQueue, 0});
    }
}

void advanceItemFrames(Engine& engine) {
    for (int i = 1; i <= engine.items.size(); ++i) {
        RItem& item = engine.items[i];
        if (item.name.empty()) continue;
        if (advanceFrames(item.state, item.delayCounter, item.frame, valueAt(item.delay, item.state),
                          valueAt(item.frameCount, item.state), StateQueue<10>{item.nextStates, 0}))
            item.frameChanged = true;
        if (!item.frameChanged) continue;
        item.frameChanged = false;
        // An item's frame script runs only while the item is in the inventory shown now.
        if (item.state < 1 || item.state > 10 || !itemShown(engine, item.name)) continue;
        const std::string script = item.frames[item.state].at(item.frame[item.state]).frameScript;
        runCommand(engine, script);
    }
}

void advanceRoomObjectFrames(Engine& engine) {
    const ScheduleState& sched = engine.schedule;
    // The taskbar and interface rooms run scripts only when the interface is not hidden by a
    // cutscene and no text mode or custom menu is open.
    const bool sceneFree = !interfaceHidden(engine) && !engine.textmode.active && !engine.script.customMenuOpen;
    struct Shown {
        int room;
        bool scripts;
    };
    // The current room always runs scripts. The taskbar also needs the taskbar enabled and the
    // menu closed, the sub room must be open, the interface room needs a name, and the coin room
    // must be shown.
    const std::array<Shown, 5> rooms{{
        {engine.currentRoom, true},
        {engine.rooms.find(engine.header.taskbarRoomName), engine.taskbarEnabled && sceneFree && !engine.sim.menuOpen},
        {sched.subRoom.room, sched.subRoom.open},
        {engine.rooms.find(engine.header.interfaceRoomName), !engine.header.interfaceRoomName.empty() && sceneFree},
        {sched.coin.room, sched.coin.shown},
    }};
    // A room that serves in several roles advances once, with scripts when any role
    // runs them.
    for (size_t n = 0; n < rooms.size(); ++n) {
        const int room = rooms[n].room;
        // Rooms not found, or left unnamed, are skipped.
        if (!engine.rooms.valid(room) || engine.rooms[room].name.empty()) continue;
        bool seen = false, scripts = false;
        for (size_t m = 0; m < rooms.size(); ++m) {
            if (rooms[m].room != room) continue;
            // Example: if the taskbar room is also the current room, it advances only at its first
            // entry, with scripts on from either role.
            seen = seen || m < n;
            scripts = scripts || rooms[m].scripts;
        }
        if (!seen) advanceObjectsOf(engine, room, scripts);
    }
}

}  // namespace tessaly

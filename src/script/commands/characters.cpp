// Commands that place, move, turn, animate and reconfigure characters. They set fields
// of the character records; walking and animating happen in the process step.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "data/character_images.h"
#include "data/sounds.h"
#include "script/commands/character_args.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Caps the goal cell column of walkto and runto. Only the upper end is limited here, by std::min.
constexpr int kMaxGoalX = 192;
// Caps the goal cell row in the same way; lower values pass unchanged.
constexpr int kMaxGoalY = 96;
// Stored in lookTo by beamto when the command gives an explicit facing. It lies outside the
// facings 1 to 4 that facingArgument returns.
constexpr int kNoTurn = 999;

// Compared without regard to case. An absent field reads as empty and so is not dontwait, which
// means walking commands wait by default.
bool isDontWait(const std::string& field) { return equalsNoCase(field, "dontwait"); }

// Walking commands wait for the walker: loops, the main script and functions always;
// the main queue only inside a cutscene, a minicut or a text scene.
void waitForWalker(Engine& engine, int character) {
    // The flags describe which script source is running the current command.
    const RunningSource& r = engine.script.running;
    const bool ownCounter = r.runningLoop1 || r.runningLoop2 || r.runningMain || r.runningFunction;
    // When the command comes from none of these sources and no cutscene or text scene is active,
    // the walk starts and the script carries on at once.
    if (!ownCounter && !engine.cutmode.active && !engine.textmode.active) return;
    waitForCharacter(engine, character);
}

// A new walk forgets what the last one left behind.
Point currentCell(const Engine& engine, const Rroomchar& c) { return cellAt(c.x, c.y, characterCellSizeOf(engine, c)); }

// Yields nullptr when the character's definition index is not valid. Every caller stops when it
// gets nullptr.
const Rcharacter* definitionOf(const Engine& engine, const Rroomchar& c) {
    return engine.characterDefs.valid(c.characterIndex) ? &engine.characterDefs[c.characterIndex] : nullptr;
}

// A character without a definition counts as solid, so it still blocks beamto targets.
bool solid(const Engine& engine, const Rroomchar& c) {
    const Rcharacter* definition = definitionOf(engine, c);
    return !definition || !definition->notSolid;
}

// Serves both walkto and runto. It only sets a goal cell and clears what the previous walk left
// behind; the process step does the walking.
void cmdWalkTo(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    // Hidden characters and carried characters ignore the command.
    if (!c.visible || c.carried) return;
    const Point cell = currentCell(engine, c);
    ScriptState& s = engine.script;
    // lastValue holds the walker's current cell column while field 2 is evaluated, and its row
    // while field 3 is evaluated. Stepto's signed offsets such as "+1" and "+0" arrive in these
    // fields.
    s.lastValue = cell.x;
    const int goalX = std::min(evaluateInt(engine, command.field(2)), kMaxGoalX);
    s.lastValue = cell.y;
    const int goalY = std::min(evaluateInt(engine, command.field(3)), kMaxGoalY);
    c.goalX = goalX;
    c.goalY = goalY;
    resetWalk(c);
    // Both names dispatch here, so the command text decides running. The stored text is lowered,
    // so "RunTo" also runs.
    c.running = startsWith(command.lowered, "runto");
    // A missing facing or one outside 1 to 4 gives 0, and lookTo then stays as it was.
    if (const int facing = facingArgument(engine, command.field(4)); facing > 0) c.lookTo = facing;
    if (!isDontWait(command.field(5))) waitForWalker(engine, index);
}

// Turns one step into a walkto command that names the character explicitly. For example, "stepto
// (self; left)" for anna becomes "walkto (anna;-1;+0;4)". No dontwait is passed, so waiting
// follows walkto's rules. A direction that is not in the table does nothing.
void cmdStepTo(Engine& engine, const Command& command) {
    struct Step {
        std::string_view name, x, y, facing;
    };
    static constexpr std::array<Step, 4> kSteps{
        {{"right", "+1", "+0", "3"}, {"left", "-1", "+0", "4"}, {"down", "+0", "+1", "1"}, {"up", "+0", "-1", "2"}}};
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    const Rroomchar& c = engine.characters[index];
    if (!c.visible || c.carried) return;
    const std::string direction = toLower(substitute(engine, command.field(2)));
    for (const Step& step : kSteps)
        if (direction == step.name)
            executeCommand(engine, "walkto (" + c.name + ";" + std::string(step.x) + ";" + std::string(step.y) + ";" +
                                       std::string(step.facing) + ")");
}

// Another solid character of the room stands in the cell's row within one cell.
bool crowded(const Engine& engine, int mover, const Rroom& room, Point cell, double cellSize) {
    // Character slots run from 1 to size() inclusive.
    for (int i = 1; i <= engine.characters.size(); ++i) {
        const Rroomchar& o = engine.characters[i];
        // The mover itself is skipped, as are slots with an empty name, characters in other rooms
        // and non-solid characters.
        if (i == mover || o.name.empty() || o.roomName != room.name || !solid(engine, o)) continue;
        const Point at = cellAt(o.x, o.y, cellSize);
        // With a target cell of (10,20), a character at (11,20) or (9,20) blocks it, but one at
        // (10,21) does not.
        if (at.y == cell.y && std::abs(at.x - cell.x) <= 1) return true;
    }
    return false;
}

// Moves a character at once, even into another room. If the target cell is blocked or crowded,
// nothing at all changes.
void cmdBeamTo(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    const int roomIndex = engine.rooms.find(toLower(substitute(engine, command.field(2))));
    // Room names are looked up in lower case. An unknown room ends the command.
    if (roomIndex < 1) return;
    const Rroom& room = engine.rooms[roomIndex];
    Rroomchar& c = engine.characters[index];
    const Point from = currentCell(engine, c);
    ScriptState& s = engine.script;
    // As in walkto, each coordinate field is evaluated with lastValue set to the character's
    // current cell on that axis.
    s.lastValue = from.x;
    const int x = evaluateInt(engine, command.field(3));
    s.lastValue = from.y;
    const int y = evaluateInt(engine, command.field(4));
    // Uses the target room's cell size, not the size of the room the character is leaving.
    const double cell = roomCellSize(engine, room);
    if (room.walkmap.blocked(x, y) || crowded(engine, index, room, {x, y}, cell)) return;

    c.roomName = room.name;
    // Cells are numbered from 1, so this puts the character in the middle of the cell. With cell
    // size 10 and x = 3, the position is 25.
    c.x = static_cast<float>(x * cell - cell / 2);
    c.y = static_cast<float>(y * cell - cell / 2);
    // Setting the goal and the last cell to the arrival cell means no walk follows the jump.
    c.goalX = c.lastCellX = x;
    c.goalY = c.lastCellY = y;
    // Queued animations are dropped, and any one-shot animation is ended by restoring its return
    // state.
    c.nextStates.fill(0);
    if (c.returnState > 0) {
        c.animState = c.returnState;
        c.returnState = 0;
    }
    c.remainderX = c.remainderY = 0;
    c.stepDirX = c.stepDirY = 0;
    // Only a facing in 1 to 4 turns the character. Without one, direction and lookTo keep their
    // old values.
    if (const int facing = facingArgument(engine, command.field(5)); facing > 0) {
        c.direction = static_cast<uint8_t>(facing);
        c.lookTo = kNoTurn;
    }
    s.queueWait = 1;
}

// Facing toward another character: the axis with the larger distance decides; on a
// tie the vertical facing wins, as it does for walking on a diagonal.
int facingToward(Point from, Point to) {
    // Example: from (5,5), a target at (8,6) gives dx 3 and dy 1, so the result is 3 (right). A
    // target at (2,5) gives 4 (left). A target at (6,7) gives 1 (down). The tie at (6,6) also
    // gives 1.
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (std::abs(dx) > std::abs(dy)) return dx >= 0 ? 3 : 4;
    return dy >= 0 ? 1 : 2;
}

// A remembered standing or walking state follows the new facing (left reuses the
// right-hand states here).
void turnReturnState(Rroomchar& c) {
    // Facing 4 (left) is mapped to 3, so the states chosen below never use a left-only value.
    const int facing = c.direction == 4 ? 3 : c.direction;
    const int r = c.returnState;
    // Example: with direction 2 (up), a returnState of 1, 3 or 33 becomes 2, and a returnState of
    // 4 or 34 becomes 5. Any other value, including 0, stays.
    if ((r >= 1 && r <= 3) || r == 33) c.returnState = facing;
    if ((r >= 4 && r <= 6) || r == 34) c.returnState = facing + 3;
}

// Field 2 is either a facing from 1 to 4 or a character name. A name makes the character face that
// character.
void cmdLookTo(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    const std::string target = command.field(2);
    if (const int facing = facingArgument(engine, target); facing > 0) {
        c.direction = static_cast<uint8_t>(facing);
    } else {
        std::string name = toLower(substitute(engine, target));
        // Here "self" means the focus character, not the script's own character as it does in
        // characterArgument.
        if (name == "self") name = engine.focusChar;
        const int other = engine.characters.find(name);
        // An unknown character, or one in a different room, leaves the direction unchanged.
        if (other < 1 || engine.characters[other].roomName != c.roomName) return;
        c.direction =
            static_cast<uint8_t>(facingToward(currentCell(engine, c), currentCell(engine, engine.characters[other])));
    }
    // turnReturnState runs only for a facing from 1 to 4.
    if (c.direction < 1 || c.direction > 4) return;
    turnReturnState(c);
}

// Stricter than crowded: it tests the exact cell, and non-solid characters occupy it too.
bool freeCell(const Engine& engine, const Rroom& room, int follower, Point cell, double cellSize) {
    if (room.walkmap.blocked(cell.x, cell.y)) return false;
    for (int i = 1; i <= engine.characters.size(); ++i) {
        const Rroomchar& o = engine.characters[i];
        if (i == follower || o.name.empty() || o.roomName != room.name) continue;
        if (cellAt(o.x, o.y, cellSize) == cell) return false;
    }
    return true;
}

// The first free cell round the leader, nearest first; {0, 0} when there is none.
Point placeNear(const Engine& engine, const Rroom& room, int follower, Point leader, bool leaderRight) {
    // Offsets are tried in this order for each distance. When the leader is to the follower's
    // right, the cell left of the leader comes first, so the follower stays on its own side.
    static constexpr std::array<Point, 4> kFromLeft{{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}};
    static constexpr std::array<Point, 4> kFromRight{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    const auto& sides = leaderRight ? kFromLeft : kFromRight;
    const double cell = roomCellSize(engine, room);
    // Fine walkmaps use twice the distance. The distance d runs from 4 to 10 cells on a coarse map
    // and from 7 to 13 on a fine one. For a coarse map with the leader at (20,10) and leaderRight
    // true, the first candidate is (16,10).
    const int base = room.fineWalkmap ? 6 : 3;
    for (int extra = 1; extra <= 7; ++extra) {
        const int d = base + extra;
        for (Point side : sides) {
            const Point candidate{leader.x + side.x * d, leader.y + side.y * d};
            if (freeCell(engine, room, follower, candidate, cell)) return candidate;
        }
    }
    return {0, 0};
}

// Sends the character to a free cell beside a leader in the same room. On arrival it turns toward
// the leader.
void cmdFollow(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    const int leaderIndex = characterArgument(engine, command.field(2));
    if (index < 1 || leaderIndex < 1) return;
    Rroomchar& c = engine.characters[index];
    const Rroomchar& leader = engine.characters[leaderIndex];
    const int roomIndex = engine.rooms.find(c.roomName);
    // Nothing happens when the follower is hidden or carried, when the leader is in another room,
    // or when the follower's room is unknown.
    if (!c.visible || c.carried || leader.roomName != c.roomName || roomIndex < 1) return;
    const Point from = currentCell(engine, c);
    const Point at = currentCell(engine, leader);
    // leaderRight is true when the leader's column is greater than the follower's.
    const Point goal = placeNear(engine, engine.rooms[roomIndex], index, at, at.x > from.x);
    // A zero column is the "no free cell" result of placeNear, and the command then ends without
    // moving anyone.
    if (goal.x == 0) return;
    c.goalX = goal.x;
    c.goalY = goal.y;
    resetWalk(c);
    c.returnState = 0;
    c.running = false;
    // The command text is stored with both names resolved, so "self" cannot change meaning by the
    // time of arrival.
    c.arrivalCommand = "lookto (" + c.name + " ;" + leader.name + ")";
    if (!isDontWait(command.field(3))) waitForWalker(engine, index);
}

// Sets how fast running is relative to walking.
void cmdRunSpeed(Engine& engine, const Command& command) {
    // lastValue holds the current speed as a percent while field 1 is evaluated. A speed of 1.5
    // gives 150.
    engine.script.lastValue = roundHalfEven(engine.motion.runSpeed * 100);
    // A value of 400 is clamped to 300, and the speed becomes 3.0.
    const int percent = std::clamp(evaluateInt(engine, command.field(1)), 50, 300);
    engine.motion.runSpeed = percent / 100.0;
}

// "none" is stored as the quoted text "\"none\"", which characterArgument treats as no character.
void cmdSetFocus(Engine& engine, const Command& command) {
    const std::string name = toLower(substitute(engine, command.field(1)));
    std::string focus;
    if (name == "none")
        focus = "\"none\"";
    else if (name == "last")
        focus = engine.previousFocusChar;
    else if (engine.characters.find(name) >= 1)
        focus = name;
    else
        return;
    // An unknown name has already returned, so the focus and previous focus are left as they were.
    engine.previousFocusChar = engine.focusChar;
    engine.focusChar = focus;
    // Every change of focus clears the stored action block and resets the action goal to -1.
    engine.script.storedActionBlock.clear();
    engine.script.actionGoal = -1;
}

// Swaps both the items and their counts, so each item keeps its count.
void swapInventories(Rroomchar& a, Rroomchar& b) {
    std::swap(a.inventoryItems, b.inventoryItems);
    std::swap(a.inventoryCounts, b.inventoryCounts);
}

// Both characters of a two-character command, or false.
bool characterPair(Engine& engine, const Command& command, int& a, int& b) {
    a = characterArgument(engine, command.field(1));
    b = characterArgument(engine, command.field(2));
    // Both characters must be known. Callers also reject the case where both fields name the same
    // character.
    return a >= 1 && b >= 1;
}

// Swaps room, position, facing, animation, scale, tint and walk goals. Names and definitions stay
// put, so each character now appears where the other was.
void cmdSwitchChar(Engine& engine, const Command& command) {
    int ia = 0, ib = 0;
    if (!characterPair(engine, command, ia, ib) || ia == ib) return;
    Rroomchar& a = engine.characters[ia];
    Rroomchar& b = engine.characters[ib];
    swapInventories(a, b);
    std::swap(a.roomName, b.roomName);
    std::swap(a.direction, b.direction);
    std::swap(a.animState, b.animState);
    std::swap(a.returnState, b.returnState);
    std::swap(a.scalePercent, b.scalePercent);
    std::swap(a.scaleTarget, b.scaleTarget);
    std::swap(a.x, b.x);
    std::swap(a.y, b.y);
    std::swap(a.tint, b.tint);
    std::swap(a.tintTarget, b.tintTarget);
    std::swap(a.lastCellX, b.lastCellX);
    std::swap(a.lastCellY, b.lastCellY);
    std::swap(a.goalX, b.goalX);
    std::swap(a.goalY, b.goalY);
    // Focus moves to whichever character took over the focused one's place, so the player keeps
    // the same spot and room.
    if (engine.focusChar == a.name)
        engine.focusChar = b.name;
    else if (engine.focusChar == b.name)
        engine.focusChar = a.name;
}

// Swaps only the two inventories, unlike switchchar.
void cmdExchange(Engine& engine, const Command& command) {
    int a = 0, b = 0;
    if (characterPair(engine, command, a, b) && a != b) swapInventories(engine.characters[a], engine.characters[b]);
}

// Sets the character to be carried by a room object. Rooms are searched in order, and the first
// room that has an object with this lower-cased name is used. If no room has one, nothing changes.
void cmdLinkChar(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    const std::string carrier = toLower(substitute(engine, command.field(2)));
    for (const Rroom& room : engine.rooms) {
        const int slot = room.findObject(carrier);
        if (slot < 1) continue;
        Rroomchar& c = engine.characters[index];
        c.carried = true;
        c.carrier = carrier;
        // Stores the object's position at the time of linking, rounded half to even.
        c.carrierX = static_cast<int>(roundHalfEven(room.object(slot).x));
        c.carrierY = static_cast<int>(roundHalfEven(room.object(slot).y));
        return;
    }
}

// Ends carrying and sets the walk goal to the cell the character stands in, so it does not walk
// back to an old goal.
void cmdUnlinkChar(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    const double cell = characterCellSizeOf(engine, c);
    c.carried = false;
    // Example: with cell size 10 and x = 25, the value 2.5 + 0.5 = 3 rounds to 3. This is the same
    // cell that cellAt gives for that position.
    c.goalX = static_cast<int>(roundHalfEven(c.x / cell + 0.5));
    c.goalY = static_cast<int>(roundHalfEven(c.y / cell + 0.5));
    c.carryX = c.carryY = 0;
}

// lastValue holds the previous target scale while field 2 is evaluated. Without "fade" the scale
// jumps at once; with "fade" only the target changes.
void cmdCharZoom(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    engine.script.lastValue = c.scaleTarget;
    c.scaleTarget = evaluateInt(engine, command.field(2));
    if (!equalsNoCase(command.field(3), "fade")) c.scalePercent = c.scaleTarget;
}

// A second field of "false" unfreezes the scale. Anything else, including no field, freezes it.
void cmdStopZooming(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index >= 1) engine.characters[index].scaleFrozen = !equalsNoCase(command.field(2), "false");
}

// Accepts "fade" and "true", both compared without regard to case.
bool fadeRequested(const std::string& field) { return equalsNoCase(field, "fade") || equalsNoCase(field, "true"); }

void cmdSetCharLight(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    // Channels are indexed from 1, and channel n reads field n + 1. Before each field is
    // evaluated, lastValue holds that channel's old target, and the result is clamped to 0..255.
    for (int channel = 1; channel <= 3; ++channel) {
        engine.script.lastValue = c.tintTarget[channel];
        c.tintTarget[channel] =
            static_cast<uint8_t>(std::clamp(evaluateInt(engine, command.field(channel + 1)), 0, 255));
    }
    // Without a fade request the tint jumps to the target straight away.
    if (!fadeRequested(command.field(5))) c.tint = c.tintTarget;
}

// The state of an animation given by number (extra animations 1 to 20, -3 and -2 the
// idle ones) or by the name of one of the definition's extra animations; 0 for none.
int animationState(Engine& engine, const Rcharacter& definition, const std::string& field) {
    // A number maps to state 16 + number, so "3" gives 19 and "-3" gives 13. A name gives the
    // state of its 1-based index, so extra animation 2 gives 18. Names are compared without regard
    // to case. The loop does not stop at a match, so a later duplicate name wins.
    const std::string text = trim(substitute(engine, field));
    int number = 0;
    if (!tryParseInt(text, number)) {
        for (int n = 1; n <= definition.extraNames.size(); ++n)
            if (!text.empty() && equalsNoCase(definition.extraNames[n], text)) number = n;
        if (number == 0) return 0;
    }
    // The accepted numbers, -15 to 20, give states 1 to 36.
    if (number < 1 - 16 || number > 36 - 16) return 0;  // no state, and 16 + number stays in range
    return 16 + number;
}

// Plays `state` once and then returns to what was shown.
void playOnce(Rroomchar& c, int state) {
    // returnState is set only when it is empty. Chained one-shot animations therefore still return
    // to the state shown before the first of them.
    if (c.returnState == 0) c.returnState = c.animState;
    c.animState = state;
}

// Plays one animation now and queues up to ten more from fields 3 to 12. It is ignored while a
// cutscene is being skipped.
void cmdSetChar(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    const Rcharacter* definition = definitionOf(engine, c);
    if (!definition) return;
    const int state = animationState(engine, *definition, command.field(2));
    // A state without images is refused, so an animation the character does not have is never
    // shown.
    if (state == 0 || !stateHasImages(*definition, state)) return;
    playOnce(c, state);
    c.nextStates.fill(0);
    int queued = 0;
    // Queueing stops at the first empty field. A field that names no animation is skipped without
    // leaving a gap, and queued states fill slots from 1 upward.
    for (int f = 3; f <= 12; ++f) {
        const std::string field = command.field(f);
        if (field.empty()) break;
        if (const int next = animationState(engine, *definition, field); next > 0)
            c.nextStates[++queued] = static_cast<uint8_t>(next);
    }
}

// Plays the pickup animation that matches the facing. The command is ignored while a cutscene is
// being skipped.
void cmdPickup(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    const Rcharacter* definition = definitionOf(engine, c);
    if (!definition) return;
    // Facing 1 (down) uses state 15, and facing 3 or 4 (right or left) uses state 16. Facing 2
    // (up) has none, so the command then does nothing.
    const int state = c.direction == 1 ? 15 : (c.direction == 3 || c.direction == 4) ? 16 : 0;
    if (state == 0 || !stateHasImages(*definition, state)) return;
    // Unlike playOnce, this always overwrites returnState with the current state.
    c.returnState = c.animState;
    c.animState = state;
}

// Loads the images of the named character.
void cmdLoadChar(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index >= 1) loadCharacterImages(engine, index);
}

// Sound names are compared in lower case. Naming the current sound does nothing, which avoids
// stopping and reopening it.
void cmdSetWalkSound(Engine& engine, const Command& command) {
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    const std::string sound = toLower(substitute(engine, command.field(2)));
    if (sound == c.walkSound) return;
    stopWalkSound(engine, c);
    c.walkSound = sound;
    openWalkSound(engine, c);
}

// runto and walkto share one handler, which tells them apart by the command text.
constexpr CommandRow kRows[] = {
    {"walkto", cmdWalkTo},
    {"runto", cmdWalkTo},
    {"stepto", cmdStepTo},
    {"beamto", cmdBeamTo},
    {"lookto", cmdLookTo},
    {"follow", cmdFollow},
    {"runspeed", cmdRunSpeed},
    {"setfocus", cmdSetFocus},
    {"switchchar", cmdSwitchChar},
    {"exchange", cmdExchange},
    {"linkchar", cmdLinkChar},
    {"unlinkchar", cmdUnlinkChar},
    {"charzoom", cmdCharZoom},
    {"stopzooming", cmdStopZooming},
    {"setcharlight", cmdSetCharLight},
    {"setchar", cmdSetChar, {"setcharlight"}},
    {"pickup", cmdPickup},
    {"loadchar", cmdLoadChar},
    {"setwalksound", cmdSetWalkSound},
};
static_assert(validRows(kRows));

}  // namespace

// Returns -1 for an empty name or for "\"none\"". If the focus is none, "self" outside a character
// script also yields -1. Any other name gives whatever the characters lookup returns, and callers
// treat results below 1 as no character.
int characterArgument(Engine& engine, std::string_view text) {
    std::string name = toLower(substitute(engine, text));
    if (name == "self") {
        const int script = engine.script.scriptCharIndex;
        name = engine.characters.valid(script) ? engine.characters[script].name : engine.focusChar;
    }
    if (name.empty() || name == "\"none\"") return -1;
    return engine.characters.find(name);
}

// A fine walkmap uses the engine's fine cell size; any other room uses the coarse size.
double roomCellSize(const Engine& engine, const Rroom& room) {
    return room.fineWalkmap ? engine.fineCellSize : static_cast<double>(engine.cellSize);
}

// A character in an unknown room gets the coarse size. A size of zero or below becomes 1.0, so
// cellAt never divides by zero.
double characterCellSizeOf(const Engine& engine, const Rroomchar& character) {
    const int room = engine.rooms.find(character.roomName);
    const double cell = room >= 1 ? roomCellSize(engine, engine.rooms[room]) : engine.cellSize;
    return cell > 0 ? cell : 1.0;
}

// Clears the carried-over rests and the queued states, and ends any one-shot animation without
// restoring its state. Callers set the goal cell first.
void resetWalk(Rroomchar& c) {
    c.carryX = c.carryY = 0;
    c.nextStates.fill(0);
    if (c.returnState > 0) c.returnState = 0;
}

// Clamping to ±1e6 keeps the int conversion in range. With a cell size of 10, x = 25 gives
// trunc(2.5) + 1 = 3, and x = -5 gives trunc(-0.5) + 1 = 1.
Point cellAt(double x, double y, double cell) {
    auto axis = [cell](double v) { return static_cast<int>(truncToward(std::clamp(v / cell, -1e6, 1e6))) + 1; };
    return {axis(x), axis(y)};
}

// Text that does not parse, such as "left", and numbers outside 1 to 4 both give 0. Callers then
// leave the facing alone.
int facingArgument(Engine& engine, std::string_view text) {
    int facing = 0;
    if (!tryParseInt(trim(substitute(engine, text)), facing)) return 0;
    return facing >= 1 && facing <= 4 ? facing : 0;
}

// A span over the static rows for the dispatcher. It stays valid for the whole program.
std::span<const CommandRow> characterCommands() { return kRows; }

}  // namespace tessaly

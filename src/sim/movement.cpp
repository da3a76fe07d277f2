/*
 * Advances each named character by one step in slot order, and eases the colours of characters and
 * objects toward their targets. For each character the room's cell size is worked out first and
 * cached in engine.motion.lastCellSize. moveCharacter then does five things in order: carrier
 * following, scale easing, walking off the remainders, facing, and the walk-cell script. Last it
 * takes the next cell from stepToward. The logical x/y jumps a whole cell at once, and
 * remainderX/Y hold what the picture still has to walk. A new cell is taken only once both
 * remainders are zero.
 */
#include "sim/movement.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "sim/animation.h"
#include "sim/pathfinding.h"
#include "sim/scheduler.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Largest change of one colour channel per step; a smaller gap closes at once.
constexpr int kTintStep = 7;
// Number of steps a reversing character holds the in-between facing.
constexpr int kTurnSteps = 3;

template <class T>
void fadeToward(T& value, T target) {
    // Worked in int so the difference of unsigned channels can be negative: value 250, target 3
    // gives d = -247 and the value drops to 243; value 5, target 10 gives d = 5 < 7, so it snaps
    // to 10.
    const int d = static_cast<int>(target) - static_cast<int>(value);
    if (std::abs(d) < kTintStep)
        value = target;
    else
        value = static_cast<T>(static_cast<int>(value) + (d > 0 ? kTintStep : -kTintStep));
}

void fadeRgb(Rgb& value, const Rgb& target) {
    fadeToward(value.r, target.r);
    fadeToward(value.g, target.g);
    fadeToward(value.b, target.b);
}

// Cells are numbered from 1. The quotient is clamped before the cast so that huge or infinite
// positions cannot overflow int. Example: cell 16, position 40 gives 2.5, then 2, then cell 3.
int cellOf(double position, double cell) {
    return static_cast<int>(truncToward(std::clamp(position / cell, -1e6, 1e6))) + 1;
}

// Room index from the name; the callers treat values below 1 as no room.
int roomOf(const Engine& engine, const Rroomchar& c) { return engine.rooms.find(c.roomName); }

// Riding on an object: the character moves by as much as the object moved.
void followCarrier(Engine& engine, Rroomchar& c) {
    // Each room is searched, and the first room holding an object slot named by carrier wins. When
    // none holds it, nothing changes.
    if (!c.carried) return;
    for (const Rroom& room : engine.rooms) {
        const int slot = room.findObject(c.carrier);
        if (slot < 1) continue;
        const Rroomobj& carrier = room.object(slot);
        // The carrier is rounded to whole pixels and the character moves by the difference from
        // the stored carrierX/Y. Example: a carrier going from 100 to 103 moves it by +3, and 103
        // is stored for the next step.
        const int x = static_cast<int>(roundHalfEven(carrier.x));
        const int y = static_cast<int>(roundHalfEven(carrier.y));
        c.x += static_cast<float>(x - c.carrierX);
        c.y += static_cast<float>(y - c.carrierY);
        c.carrierX = x;
        c.carrierY = y;
        return;
    }
}

// The picture walks off what is left of the last move; an overshoot is carried into
// the next one.
void walkOffRest(float& rest, float& carry, double speed) {
    // Example: rest -10, speed 4 gives rest -6. Rest -3, speed 4 gives carry 1 and rest 0. Rest 3
    // gives carry -1. moveAxis adds the carry to the next rest, so an overshoot shortens the next
    // walk. A zero rest leaves carry untouched.
    const float s = static_cast<float>(speed);
    if (rest < 0) {
        if (rest + s < 0)
            rest += s;
        else {
            carry = rest + s;
            rest = 0;
        }
    } else if (rest > 0) {
        if (rest - s > 0)
            rest -= s;
        else {
            carry = rest - s;
            rest = 0;
        }
    }
}

// Facing from the last move. Reversing turns through a side or front view for a few
// steps; on exact diagonals the vertical facing wins.
void faceLastMove(Rroomchar& c) {
    // Codes follow the calls below: right 3, left 4, down 1, up 2. When the current facing is the
    // opposite of the new one, the character turns to the via facing and keeps it until turnDelay
    // has counted down. On exact diagonals the vertical calls run last and overwrite. A 2:1 move
    // such as dx 2, dy 1 keeps the horizontal facing.
    if (c.turnDelay == 0) {
        const int dx = c.stepDirX, dy = c.stepDirY;
        auto face = [&c](int facing, int fromFacing, int via) {
            if (c.direction == fromFacing) {
                c.direction = static_cast<uint8_t>(via);
                c.turnDelay = kTurnSteps;
            } else {
                c.direction = static_cast<uint8_t>(facing);
            }
        };
        if (dx > 0) face(3, 4, 1);
        if (dx < 0) face(4, 3, 2);
        if (dy >= dx && dy > 0) face(1, 2, 4);
        if (dx >= dy && dy < 0) face(2, 1, 3);
    }
    if (c.turnDelay > 0) --c.turnDelay;
}

// A walk-cell script is queued once, when the picture enters the cell, between the
// markers that tell the reader whose script it is.
void queueWalkScript(Engine& engine, int index, int room, double cell) {
    Rroomchar& c = engine.characters[index];
    // The cell is taken from where the picture stands (position minus remainder), not from the
    // logical position that has already jumped.
    const int x = cellOf(c.x - c.remainderX, cell);
    const int y = cellOf(c.y - c.remainderY, cell);
    if (x == c.lastCellX && y == c.lastCellY) return;
    c.lastCellX = x;
    c.lastCellY = y;
    // The last cell is recorded even when there is no room or no script, so the cell triggers
    // again only after it has been left.
    if (room < 1 || !engine.rooms[room].walkmap.hasScript(x, y)) return;
    CommandQueue& queue = engine.script.roomEventQueue;
    const std::string slot = std::to_string(index);
    queue.push_back("c1(" + slot + ")");
    for (const std::string& line : engine.rooms[room].walkmap.cellScript(x, y)) queue.push_back(line);
    queue.push_back("c2(" + slot + ")");
}

PathScratch& pathScratch(Engine& engine) {
    // Created on first use and shared by every character's path step.
    if (!engine.motion.pathScratch) engine.motion.pathScratch = std::make_shared<PathScratch>();
    return *engine.motion.pathScratch;
}

// The logical position jumps a whole cell at once; the rest is what the picture still
// has to walk.
void moveAxis(float& position, float& rest, float& carry, int move, double cell) {
    // A zero move on an axis drops any overshoot carried on it.
    if (move == 0) {
        carry = 0;
        return;
    }
    // Example: move 2 (a doubled step), cell 16: the position jumps 32 and the picture must walk
    // 32 plus the carry.
    const float distance = static_cast<float>(move * cell);
    position += distance;
    rest = distance + carry;
    carry = 0;
}

void takeNextCell(Engine& engine, int index, double cell) {
    Rroomchar& c = engine.characters[index];
    // Invisible or carried characters never take cells; the others take one only when the picture
    // has caught up on both axes.
    if (!c.visible || c.carried || c.remainderX != 0 || c.remainderY != 0) return;
    const Point cur{cellOf(c.x, cell), cellOf(c.y, cell)};
    const Point move = stepToward(engine, pathScratch(engine), index, cur);
    Rroomchar& w = engine.characters[index];
    w.stepDirX = move.x;
    w.stepDirY = move.y;
    moveAxis(w.x, w.remainderX, w.carryX, move.x, cell);
    moveAxis(w.y, w.remainderY, w.carryY, move.y, cell);
    // A real move clears returnState; standing still ends running.
    if (move.x != 0 || move.y != 0)
        w.returnState = 0;
    else
        w.running = false;
}

// Carrier movement comes first, and the remainders are walked off before takeNextCell, so a cell
// that finishes this step lets the next one start at once. The scale moves by one percent a step.
void moveCharacter(Engine& engine, int index, int room, double cell) {
    Rroomchar& c = engine.characters[index];
    followCarrier(engine, c);
    if (c.scalePercent < c.scaleTarget) ++c.scalePercent;
    if (c.scalePercent > c.scaleTarget) --c.scalePercent;
    const double speed = walkingSpeed(engine, c, cell, room >= 1 && engine.rooms[room].fineWalkmap);
    walkOffRest(c.remainderX, c.carryX, speed);
    walkOffRest(c.remainderY, c.carryY, speed);
    faceLastMove(c);
    queueWalkScript(engine, index, room, cell);
    takeNextCell(engine, index, cell);
}

}  // namespace

double characterCellSize(Engine& engine, const Rroomchar& character) {
    return cellSizeIn(engine, roomOf(engine, character));
}

// For a room below 1 the last computed size is reused; when that was never set or is not positive
// (NaN included), engine.cellSize is used.
double cellSizeIn(Engine& engine, int room) {
    if (room >= 1) {
        engine.motion.lastCellSize =
            engine.rooms[room].fineWalkmap ? engine.fineCellSize : static_cast<double>(engine.cellSize);
    } else if (!(engine.motion.lastCellSize > 0)) {
        engine.motion.lastCellSize = engine.cellSize;
    }
    return engine.motion.lastCellSize;
}

double walkingSpeed(const Engine& engine, const Rroomchar& character, double cellSize, bool fineRoom) {
    const Rcharacter* definition = engine.characterDefs.valid(character.characterIndex)
                                       ? &engine.characterDefs[character.characterIndex]
                                       : nullptr;
    // No usable speed below 1 step a cell.
    const int walkSpeed = definition ? std::max(definition->walkSpeed, 1) : 1;
    // Example: cell 16, perspectiveScale 1, walkSpeed 4 gives 4 pixels a step, so one cell takes
    // four steps. A non-finite or non-positive result, as with perspectiveScale 0, falls back to a
    // whole cell a step.
    double speed = cellSize * character.perspectiveScale / walkSpeed;
    if (fineRoom) speed *= 2;  // the same pixel speed as in coarse rooms
    if (character.running) speed *= engine.motion.runSpeed;
    return std::isfinite(speed) && speed > 0 ? speed : cellSize;
}

void advanceColourFades(Engine& engine) {
    // Characters without a name are empty slots; tint channels are indexed 1 to 3.
    for (Rroomchar& c : engine.characters) {
        if (c.name.empty()) continue;
        for (int channel = 1; channel <= 3; ++channel) fadeToward(c.tint[channel], c.tintTarget[channel]);
    }
    // The room light fades only for the shown room and not while the screen state is "leer";
    // object lights fade in every room.
    if (engine.screenState != "leer" && engine.rooms.valid(engine.currentRoom)) {
        Rroom& room = engine.rooms[engine.currentRoom];
        fadeRgb(room.light, room.lightTarget);
    }
    for (Rroom& room : engine.rooms)
        for (Rroomobj& object : room.objects)
            if (!(object.light == object.lightTarget)) fadeRgb(object.light, object.lightTarget);
}

void advanceCharacterMovement(Engine& engine) {
    // Slots run from 1 to size inclusive; the waits are released only after every character has
    // moved.
    for (int i = 1; i <= engine.characters.size(); ++i) {
        if (engine.characters[i].name.empty()) continue;
        const int room = roomOf(engine, engine.characters[i]);
        const double cell = cellSizeIn(engine, room);
        if (!(cell > 0)) continue;  // no game size: nothing to walk on
        moveCharacter(engine, i, room, cell);
        chooseAnimationState(engine, i, cell);
        idleArrivalAndTurning(engine, i);
    }
    releaseCharacterWaits(engine);
}

}  // namespace tessaly

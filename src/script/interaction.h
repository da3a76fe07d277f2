// What a hover target code stands for, and the click machinery that the mouse handlers
// and the simulated-click commands share: queueing a target's blocks and storing the
// block of the chosen action, with the focus character's "cant" fall-backs.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Hover target codes: "obj" + slot (current room), "chr" + character, "ite" + item,
// "bed" + slot (taskbar room), "sub" + slot (sub-room), "coi" + slot (coin room),
// "any" + slot (always-on overlay room), "tsi" + item (text-scene choice), "walk".
enum class TargetKind { none, object, character, item, taskbar, subRoom, coin, overlay, sceneItem, walk };

struct Target {
    TargetKind kind = TargetKind::none;
    int number = 0;
};

Target parseTarget(std::string_view code);
std::string targetCode(TargetKind kind, int number);

// The room whose objects a target kind names now: the current room, the taskbar room,
// the open sub-room, the coin room or the overlay room; -1 for the other kinds.
int roomOfKind(const Engine& engine, TargetKind kind);

// The script of a target, null when the target names nothing. Objects are taken in
// `room` when it is given (a room remembered at a click), else in their kind's room.
const LineList* targetScript(const Engine& engine, const Target& target, int room = -1);

// The action a cursor is bound to ("" for cursor 1 and the first two table entries).
std::string actionOfCursor(const Engine& engine, int cursor);

// Stores the block of `currentAction` from the script; when nothing was stored and a
// character has the focus character's name, its "cant" + action block, else its
// "cantall" block.
void storeActionBlock(Engine& engine, const LineList& script);

// A click as a script makes it: the "click" block queued, the action block stored.
void simulateClick(Engine& engine, const LineList& script);

// The focus character's index, -1 when there is none or the name matches nobody.
int focusCharacter(const Engine& engine);

}  // namespace tessaly

// Character movement: walking cell by cell along the planned way, facing, walk-cell
// scripts, riding on objects; and the colour fades of characters and objects.
#pragma once

#include "world/engine.h"

namespace tessaly {

// Stage 17: tints of characters, the shown room's light and every object's light move
// toward their targets by 7 a step.
void advanceColourFades(Engine& engine);

// Stage 31: every character in slot order: motion, animation state, idle animations,
// arrival command, turning, and the release of sources waiting for it.
void advanceCharacterMovement(Engine& engine);

// The walk cell size of the character's room (the last one computed when its room
// does not exist).
double characterCellSize(Engine& engine, const Rroomchar& character);
// The same for a room index (below 1: no room).
double cellSizeIn(Engine& engine, int room);

// Pixels a character walks per step.
double walkingSpeed(const Engine& engine, const Rroomchar& character, double cellSize, bool fineRoom);

}  // namespace tessaly

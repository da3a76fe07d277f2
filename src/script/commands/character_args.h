// Argument helpers shared by the character and inventory commands.
#pragma once

#include <string_view>

#include "world/engine.h"

namespace tessaly {

// The character a command argument names: "self" is the character whose walk-cell
// script runs, else the focus character. -1 for "\"none\"" and unknown names.
int characterArgument(Engine& engine, std::string_view text);

// Walk cell size of a room (fine or coarse walkmap).
double roomCellSize(const Engine& engine, const Rroom& room);
// The cell size of the character's own room; the coarse size when it has none.
double characterCellSizeOf(const Engine& engine, const Rroomchar& character);
// The cell a position lies in: trunc(position / cell) + 1 on both axes.
Point cellAt(double x, double y, double cell);

// A new walk toward the goal cell already set: queued states and carried rests go.
void resetWalk(Rroomchar& c);

// A facing 1 to 4 written in a field; 0 for anything else.
int facingArgument(Engine& engine, std::string_view text);

}  // namespace tessaly

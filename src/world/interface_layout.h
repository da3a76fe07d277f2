// Where the interface rooms and their inventory areas lie on the screen. Drawing and
// hovering share this geometry, so a thing is hit exactly where it is drawn.
#pragma once

#include "world/engine.h"

namespace tessaly {

// How far down the taskbar room is drawn: gameHeight - taskbarY + the taskbar slide.
int taskbarOffsetY(const Engine& engine);

// The inventory the areas show: page `currentInventory` of the focus character, or the
// global one without a focus character. Empty when the focus names no character.
struct ShownInventory {
    const LineList* items = nullptr;
    const IntList* counts = nullptr;
    int firstShown = 1;
};
ShownInventory shownInventory(const Engine& engine);

// Side of a cell before scaling: 50, or 25 in the 320-wide modes.
int inventoryCellBase(const Engine& engine);

struct CellBox {
    int left = 0, top = 0, width = 0, height = 0;
};
// Cell (column, row), both from 1, of the room's area; `extra` is the offset of the room
// on the screen (taskbar position, coin position).
CellBox inventoryCell(const Engine& engine, const Rroom& room, int column, int row, Point extra);

// The cell whose inside (strict on all sides) holds the point; false when none does.
bool inventoryCellAt(const Engine& engine, const Rroom& room, Point extra, Point at, int& column, int& row);

// The item shown in a cell: its index in the item table, 0 when the entry is empty or
// names no item.
int itemInCell(const Engine& engine, const Rroom& room, const ShownInventory& shown, int column, int row);

// How many of the entry a cell shows are held (item stacking); 0 when the cell is empty.
int countInCell(const Rroom& room, const ShownInventory& shown, int column, int row);

}  // namespace tessaly

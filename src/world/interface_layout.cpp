/*
 * Computes where the inventory grid of an interface room lies and which held item each cell shows.
 * Cells sit on a regular pitch of the base side plus 10, scaled by the room's spacing. The hit
 * test rebuilds boxes through inventoryCell, so hover and drawing agree. shownInventory picks the
 * list, and itemInCell and countInCell map a cell to a list entry, offset by the scroll value
 * firstShown.
 */
#include "world/interface_layout.h"

#include "world/text.h"

namespace tessaly {

namespace {

constexpr const char* kNoFocus = "\"none\"";

// For example, a base of 60 with a factor of 1.5 gives 90.
int scaled(int base, double factor) { return static_cast<int>(roundHalfEven(base * factor)); }

// The list entry (from 1) a cell shows; 0 when the list has no such entry.
long long shownEntry(const Rroom& room, const ShownInventory& shown, int column, int row) {
    if (!shown.items) return 0;
    // Entries run row by row from the scroll position. With 4 columns, row 2, column 3 and
    // firstShown 5, the entry is 1·4 + 3 − 1 + 5 = 11. The arithmetic is done in long long so a
    // large scroll value cannot overflow.
    const long long entry = static_cast<long long>(row - 1) * room.inventoryColumns + column - 1 + shown.firstShown;
    return entry >= 1 && entry <= static_cast<long long>(shown.items->size()) ? entry : 0;
}

}  // namespace

int taskbarOffsetY(const Engine& engine) {
    return engine.gameHeight - engine.header.taskbarY + engine.schedule.camera.taskbarSlide;
}

ShownInventory shownInventory(const Engine& engine) {
    // A page number outside 1..5 falls back to 1, which keeps the Array1 indices in range.
    const int page = engine.currentInventory >= 1 && engine.currentInventory <= 5 ? engine.currentInventory : 1;
    if (engine.focusChar == kNoFocus)
        return {&engine.inventoryItems[page], &engine.inventoryCounts[page], engine.inventoryScroll[page]};
    const int focus = engine.characters.find(engine.focusChar);
    // A focus name with no character gives null lists, so every cell then reads as empty.
    if (focus < 1) return {};
    const Rroomchar& c = engine.characters[focus];
    return {&c.inventoryItems[page], &c.inventoryCounts[page], c.inventoryScroll[page]};
}

int inventoryCellBase(const Engine& engine) { return engine.gameWidth == 320 ? 25 : 50; }

CellBox inventoryCell(const Engine& engine, const Rroom& room, int column, int row, Point extra) {
    const int e = inventoryCellBase(engine);
    const double sx = room.inventoryColumnSpacing, sy = room.inventoryRowSpacing;
    CellBox box;
    // With a game width of 640, e is 50 and the pitch at spacing 1.0 is 60. Column 3 then starts
    // 120 pixels right of column 1, and its width of 50 leaves a 10-pixel gap before the next
    // cell.
    box.left = scaled(e + 10, sx) * (column - 1) + room.inventoryX - room.scrollX + 30 + extra.x;
    box.top = scaled(e + 10, sy) * (row - 1) + room.inventoryY - room.scrollY + 5 + extra.y;
    box.width = scaled(e, sx);
    box.height = scaled(e, sy);
    return box;
}

bool inventoryCellAt(const Engine& engine, const Rroom& room, Point extra, Point at, int& column, int& row) {
    if (!room.inventoryShown || room.inventoryColumns < 1 || room.inventoryRows < 1) return false;
    // The cells form a regular grid: find the one the point falls in by division, then
    // test its inside, so the test costs the same for any area size.
    const CellBox first = inventoryCell(engine, room, 1, 1, extra);
    const int e = inventoryCellBase(engine);
    const int pitchX = scaled(e + 10, room.inventoryColumnSpacing);
    const int pitchY = scaled(e + 10, room.inventoryRowSpacing);
    // This rejects a pitch that rounds to 0 or below, which would otherwise divide by zero. It
    // also rejects points on or before the first cell's top-left edges.
    if (pitchX <= 0 || pitchY <= 0 || at.x <= first.left || at.y <= first.top) return false;
    // With first.left 100 and a pitch of 60, x 230 gives column (130 / 60) + 1 = 3, whose box
    // spans 220..270. x 275 also gives column 3, but then fails the inside test below because it
    // lies in the gap.
    const int c = (at.x - first.left) / pitchX + 1, r = (at.y - first.top) / pitchY + 1;
    if (c > room.inventoryColumns || r > room.inventoryRows) return false;
    const CellBox box = inventoryCell(engine, room, c, r, extra);
    // The comparisons are strict, so points on a cell's border or in the gaps between cells hit no
    // cell.
    if (!(box.left < at.x && at.x < box.left + box.width && box.top < at.y && at.y < box.top + box.height)) return false;
    column = c;
    row = r;
    return true;
}

int itemInCell(const Engine& engine, const Rroom& room, const ShownInventory& shown, int column, int row) {
    const long long entry = shownEntry(room, shown, column, row);
    if (entry == 0) return 0;
    const int item = engine.items.find((*shown.items)[static_cast<size_t>(entry - 1)]);
    return item >= 1 ? item : 0;
}

int countInCell(const Rroom& room, const ShownInventory& shown, int column, int row) {
    const long long entry = shownEntry(room, shown, column, row);
    // The counts list may be shorter than the items list; entries beyond its end read as 0.
    if (entry == 0 || !shown.counts || entry > static_cast<long long>(shown.counts->size())) return 0;
    return (*shown.counts)[static_cast<size_t>(entry - 1)];
}

}  // namespace tessaly

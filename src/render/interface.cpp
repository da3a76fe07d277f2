/*
 * Draws the interface layers over the scene: the overlay rooms (sub-room, taskbar, always-on room,
 * coin), the action line, the clickable and hovered names, and the cursor with a held item. Each
 * layer decides for itself whether it shows. composeActionText and parkPointer are the per-frame
 * parts that change game state, the action line's text and the stored pointer position, and they
 * run before drawing. infoText is shared by the action line and the hover name: its first
 * character is a flag, '1' showing the hover name, and visibleInfo strips it.
 */
#include "render/interface.h"

#include <algorithm>
#include <string>

#include "data/images.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "render/text.h"
#include "world/interface_layout.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Cursor index shown whenever the screen state is not "voll".
constexpr int kWaitCursor = 10;
// Cursor images are stretched to 32 by 32 whatever their size, and a held item is drawn 16 pixels
// right of and below the cursor's top-left.
constexpr float kCursorSize = 32;
constexpr float kHandOffset = 16;

std::string visibleInfo(const Engine& engine) {
    const std::string& info = engine.schedule.interaction.infoText;
    // "1Door" gives "Door"; an empty or one-character infoText gives an empty string.
    return info.size() > 1 ? info.substr(1) : std::string();
}

std::string actionLabel(const Engine& engine) {
    const std::string& action = engine.script.currentAction;
    // With no current action the header's idle text is the label. Otherwise it is the first entry
    // with a matching non-empty key, or empty when none matches, leaving the line as a space and
    // the info.
    if (action.empty()) return engine.header.idleActionText;
    for (const ActionName& entry : engine.actionNames)
        if (!entry.key.empty() && entry.key == action) return entry.label;
    return {};
}

// The image of an item's current state and frame, loaded when first needed.
const Rimages* itemImage(Engine& engine, int item) {
    if (!engine.items.valid(item)) return nullptr;
    const RItem& record = engine.items[item];
    // state is a 1-based index into frames; the frame within that state comes from frame[state].
    if (record.state < 1 || record.state > record.frames.size()) return nullptr;
    const std::string& name = record.frames[record.state].at(record.frame[record.state]).image;
    if (name.empty()) return nullptr;
    int slot = findImage(engine, name);
    // A miss loads the image and looks it up again; loadedImage can still return null.
    if (slot < 1) {
        loadimage(engine, "\"" + name);  // kept over room changes, as items are
        slot = findImage(engine, name);
    }
    return loadedImage(engine, slot);
}

// The count of a stacked entry, ending at the cell's right edge just above its top.
void drawItemCount(Engine& engine, Canvas& canvas, const CellBox& box, int count, int alpha) {
    const std::string digits = std::to_string(count);
    // Right-aligned to the cell: left 100, width 40 and a 14-pixel-wide "12" give x 126. The
    // text's top sits 2 pixels above the cell.
    const int x = box.left + box.width - textWidth(engine, digits, kBuiltinFont);
    drawText(engine, canvas, digits, uint32_t(engine.header.infoTextColor), kBuiltinFont, 0, alpha, x, box.top - 2);
}

// The inventory area of an interface room, in the room's tint and alpha; with item
// stacking, entries held twice or more show their count.
void drawInventoryArea(Engine& engine, Canvas& canvas, const Rroom& room, Point extra, Colour tint, int alpha) {
    if (!room.inventoryShown) return;
    const ShownInventory shown = shownInventory(engine);
    const bool counts = engine.header.headerFlag7 != 0;
    for (int row = 1; row <= room.inventoryRows; ++row)
        for (int column = 1; column <= room.inventoryColumns; ++column) {
            // Cells are walked row by row from 1; a cell with item 0 draws nothing.
            const int item = itemInCell(engine, room, shown, column, row);
            if (!item) continue;
            const CellBox box = inventoryCell(engine, room, column, row, extra);
            if (const Rimages* image = itemImage(engine, item))
                drawImageStretchedTiles(canvas, *image,
                                        {float(box.left), float(box.top), float(box.width), float(box.height)}, tint,
                                        BlendMode::alpha);
            // The image and the count are drawn independently, so a count shows even when the
            // image can't be loaded.
            if (const int count = countInCell(room, shown, column, row); counts && count >= 2)
                drawItemCount(engine, canvas, box, count, alpha);
        }
}

void drawRoomObjects(Engine& engine, Canvas& canvas, Rroom& room, Point offset, int alpha) {
    // Unlike the scene's objects, every stored object is drawn, at the given offset and alpha.
    const ObjectPlacement placement{offset.x, offset.y, alpha, false};
    for (int slot = 1; slot <= static_cast<int>(room.objects.size()); ++slot) drawRoomObject(engine, canvas, room, slot, placement);
}

void drawBackdrop(Engine& engine, Canvas& canvas, const Rroom& room, Point at, Colour tint, bool faded) {
    if (room.backgroundImage.empty()) return;
    const Rimages* image = loadedImage(engine, findImage(engine, room.backgroundImage));
    if (!image) return;
    // Opaque blending is used only for an image without alpha that isn't being faded.
    const BlendMode blend = image->hasAlpha || faded ? BlendMode::alpha : BlendMode::opaque;
    drawImageTiles(canvas, *image, float(at.x), float(at.y), tint, blend);
}

// The game's own menu room, which carries the texts bound to the menu.
bool isMenuRoom(const Engine& engine, const Rroom& room) {
    // An empty menu room name matches no room; the header name is lowercased before comparing.
    return !engine.header.menuRoomName.empty() && room.name == toLower(engine.header.menuRoomName);
}

// The sub-room and the coin: a room opened over the scene with a fade. Texts bound to
// the menu come with the menu room; the sub-room also shows the texts bound to it.
void drawOverlayRoom(Engine& engine, Canvas& canvas, const OverlayRoomState& overlay, Point at, bool ownTexts) {
    // Nothing is drawn while closed, fully faded out, or with an invalid room.
    if (!overlay.open || overlay.fade.alpha <= 0 || !engine.rooms.valid(overlay.room)) return;
    Rroom& room = engine.rooms[overlay.room];
    const int alpha = overlay.fade.alpha;
    // The backdrop is tinted with the fade colour and alpha-blended while fadeTicks is not zero.
    drawBackdrop(engine, canvas, room, {at.x - room.scrollX, at.y - room.scrollY}, overlay.fade.colour,
                 overlay.fadeTicks != 0);
    drawRoomObjects(engine, canvas, room, at, alpha);
    drawInventoryArea(engine, canvas, room, at, overlay.fade.colour, alpha);
    if (isMenuRoom(engine, room)) drawBoundTexts(engine, canvas, kBindMenu, room, alpha, 0);
    if (ownTexts) drawBoundTexts(engine, canvas, kBindRoom, room, alpha, 0);
}

bool interfaceHidden(const Engine& engine) {
    return (engine.cutmode.active && engine.cutmode.hideInterface) || engine.textmode.active ||
           engine.script.customMenuOpen;
}

void drawTaskbar(Engine& engine, Canvas& canvas) {
    // Hidden while the built-in menu is open, as well as in the interfaceHidden cases.
    if (!engine.taskbarEnabled || !engine.rooms.valid(engine.taskbarRoom) || interfaceHidden(engine) ||
        engine.sim.menuOpen)
        return;
    Rroom& room = engine.rooms[engine.taskbarRoom];
    const int alpha = engine.header.interfaceAlpha;
    const Colour tint = packColour(255, 255, 255, alpha);
    const Point at{0, taskbarOffsetY(engine)};
    // Below full interface alpha the backdrop is alpha-blended so the tint's alpha shows.
    drawBackdrop(engine, canvas, room, {at.x - room.scrollX, at.y - room.scrollY}, tint, alpha < 255);
    drawRoomObjects(engine, canvas, room, at, alpha);
    drawInventoryArea(engine, canvas, room, at, tint, alpha);
    // Bound texts get the taskbar's y offset, unlike the other overlay rooms, which pass 0.
    drawBoundTexts(engine, canvas, kBindTaskbar, room, alpha, at.y);
}

void drawAlwaysOnRoom(Engine& engine, Canvas& canvas) {
    if (!engine.rooms.valid(engine.overlayRoom) || interfaceHidden(engine)) return;
    Rroom& room = engine.rooms[engine.overlayRoom];
    // Only objects and bound texts, at the origin: no backdrop or inventory.
    drawRoomObjects(engine, canvas, room, {}, engine.header.interfaceAlpha);
    drawBoundTexts(engine, canvas, kBindAny, room, engine.header.interfaceAlpha, 0);
}

bool cursorHidden(const Engine& engine) {
    const bool sliding = engine.render.slideX != 0 || engine.render.slideY != 0;
    // Cutscenes, text entry and room slides hide the cursor outright; otherwise it hides when not
    // shown, except while the menu is open.
    if (engine.cutmode.active || engine.textEntry.active || sliding) return true;
    return !engine.mouse.cursorShown && !engine.sim.menuOpen;
}

bool showsWorld(const Engine& engine) {
    return engine.screenState == "voll" && !engine.cutmode.active;
}

// Top of the action line: above the bottom edge (and the taskbar, when one is used), or
// below the top edge (and its taskbar), moved with the taskbar as it slides.
int actionLineY(const Engine& engine) {
    const GameHeader& h = engine.header;
    const bool taskbar = engine.taskbarEnabled && engine.rooms.valid(engine.taskbarRoom);
    const int slide = engine.schedule.camera.taskbarSlide;
    // With headerFlag6 the line hangs from the top edge: offset 4, taskbarBaseY 40 and slide 0
    // give 44.
    if (h.headerFlag6 != 0) return h.actionLineOffset + (taskbar ? h.taskbarBaseY + slide : 0);
    // From the bottom: height 480, font cell 16 and offset 4 give 460. A taskbar with taskbarY 60
    // raises it to 400, and its slide moves the line with it.
    const int y = engine.gameHeight - engine.text.font(1).cellHeight - h.actionLineOffset;
    return taskbar ? y - h.taskbarY + slide : y;
}

}  // namespace

void composeActionText(Engine& engine) {
    // Outside the "voll" state, cutscenes and text mode, the previous text stays.
    if (engine.screenState != "voll" || engine.cutmode.active || engine.textmode.active) return;
    const InteractionState& ui = engine.schedule.interaction;
    // A pending text wins; a link prefix is joined to the info without a space; otherwise the line
    // is label, space and info.
    if (!ui.pendingActionText.empty())
        engine.script.actionText = ui.pendingActionText;
    else if (!ui.linkPrefix.empty())
        engine.script.actionText = ui.linkPrefix + visibleInfo(engine);
    else
        engine.script.actionText = actionLabel(engine) + " " + visibleInfo(engine);
}

void parkPointer(Engine& engine) {
    PointerState& p = engine.pointer;
    const bool sliding = engine.render.slideX != 0 || engine.render.slideY != 0;
    // Stricter than cursorHidden: an unshown cursor parks the pointer only if mouse input is also
    // disabled.
    const bool hidden = engine.mouse.mouseDisabled && !engine.mouse.cursorShown && !engine.sim.menuOpen;
    const bool away = engine.cutmode.active || engine.textEntry.active || sliding || hidden;
    // Acts only when away changes. Entering stores the position once; leaving restores it through
    // movePointer when that is set, into the simulation and through the mouseMoved hook.
    if (away && !p.cursorParked) {
        p.cursorParked = true;
        p.parked = engine.sim.mousePosition;
    } else if (!away && p.cursorParked) {
        p.cursorParked = false;
        if (engine.services.movePointer) engine.services.movePointer(p.parked.x, p.parked.y);
        engine.sim.mousePosition = p.parked;
        if (engine.schedule.mouseMoved) engine.schedule.mouseMoved(engine);
    }
}

int shownCursor(const Engine& engine) {
    // Screen states other than "voll" show the wait cursor; text mode always shows cursor 1.
    if (engine.screenState != "voll") return kWaitCursor;
    if (engine.textmode.active) return 1;
    return engine.mouse.currentCursor;
}

void drawInterfaceRooms(Engine& engine, Canvas& canvas) {
    // The order sets the stacking: sub-room, then taskbar, always-on room and coin on top. The
    // sub-room sits at the origin with its own bound texts; the coin sits at its offset without
    // them.
    drawOverlayRoom(engine, canvas, engine.schedule.subRoom, {}, true);
    drawTaskbar(engine, canvas);
    drawAlwaysOnRoom(engine, canvas);
    drawOverlayRoom(engine, canvas, engine.schedule.coin, engine.schedule.coin.offset, false);
}

void drawCursor(Engine& engine, Canvas& canvas) {
    if (cursorHidden(engine)) return;
    const Rmouse& mouse = engine.mouse;
    const int cursor = shownCursor(engine);
    // A cursor index outside the cursor images draws nothing, held item included.
    if (cursor < 1 || cursor > mouse.images.size()) return;
    const int frame = mouse.frame[cursor];
    const Point at = engine.sim.mousePosition;
    const Point hot = mouse.hotspots[cursor];
    // The hotspot is subtracted so the hotspot lands on the mouse position.
    const float left = float(at.x - hot.x), top = float(at.y - hot.y);
    if (frame >= 1 && frame <= mouse.images[cursor].size() && !mouse.images[cursor][frame].empty())
        if (const Rimages* image = loadedImage(engine, findImage(engine, mouse.images[cursor][frame])))
            drawImageStretchedTiles(canvas, *image, {left, top, kCursorSize, kCursorSize}, 0xFFFFFFFF,
                                    imageBlend(*image));
    // The held item is drawn even when the cursor frame has no image, but it needs headerFlag2 and
    // a closed menu.
    if (engine.pointer.heldItem == 0 || engine.header.headerFlag2 == 0 || engine.sim.menuOpen) return;
    if (const Rimages* image = itemImage(engine, engine.pointer.heldItem)) {
        // The item is drawn at the inventory cell base size.
        const float side = float(inventoryCellBase(engine));
        drawImageStretchedTiles(canvas, *image, {left + kHandOffset, top + kHandOffset, side, side}, 0xFFFFFFFF,
                                imageBlend(*image));
    }
}

void drawActionText(Engine& engine, Canvas& canvas) {
    if (!showsWorld(engine) || engine.textmode.active || engine.header.headerFlag3 == 0 || !engine.taskbarActive ||
        engine.sim.menuOpen || engine.script.customMenuOpen)
        return;
    const std::string& line = engine.script.actionText;
    // Centred: width 640 and a 200-pixel line give x 220.
    const int x = engine.gameWidth / 2 - textWidth(engine, line, 1) / 2;
    drawText(engine, canvas, line, uint32_t(engine.header.infoTextColor), 1, 0, 255, x, actionLineY(engine));
}

// Every clickable thing's name centred on it, in the action line's font with a dark
// edge so it reads on any picture; kept on the screen sideways.
void drawClickableNames(Engine& engine, Canvas& canvas) {
    if (!showsWorld(engine) || engine.sim.menuOpen) return;
    const uint32_t colour = uint32_t(engine.header.infoTextColor);
    const int height = engine.text.font(1).cellHeight;
    for (const ClickableLabel& label : engine.controller.labels) {
        const int width = textWidth(engine, label.name, 1);
        // Kept on the screen: centre 630 and width 60 in a 640-wide game give min(600, 580) = 580.
        // A name wider than the screen starts at 0.
        const int x = std::max(0, std::min(label.centre.x - width / 2, engine.gameWidth - width));
        const int y = label.centre.y - height / 2;
        // The copy in colour 0, one pixel right and down, comes first so the coloured text sits on
        // top of it.
        drawText(engine, canvas, label.name, 0, 1, 0, 255, x + 1, y + 1);
        drawText(engine, canvas, label.name, colour, 1, 0, 255, x, y);
    }
}

// The hovered thing's name above the cursor, kept on the screen sideways.
void drawHoverName(Engine& engine, Canvas& canvas) {
    const std::string& info = engine.schedule.interaction.infoText;
    // Only an infoText flagged with '1' shows a hover name.
    if (!showsWorld(engine) || engine.sim.menuOpen || info.empty() || info[0] != '1') return;
    const std::string name = visibleInfo(engine);
    const int cursor = shownCursor(engine);
    // An out-of-range cursor uses a zero hotspot.
    const Point hot = cursor >= 1 && cursor <= engine.mouse.hotspots.size() ? engine.mouse.hotspots[cursor] : Point{};
    const Point at = engine.sim.mousePosition;
    const int width = textWidth(engine, name, 1);
    // Centred on the cursor image's left edge and placed one font cell above its top, clamped like
    // the clickable names.
    const int x = std::max(0, std::min(at.x - hot.x - width / 2, engine.gameWidth - width));
    const int y = at.y - hot.y - engine.text.font(1).cellHeight;
    drawText(engine, canvas, name, uint32_t(engine.header.infoTextColor), 1, 0, 255, x, y);
}

}  // namespace tessaly

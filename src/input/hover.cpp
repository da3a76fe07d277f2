// The hover search: which thing lies under the mouse, and the "mouse" and "mouseout"
// events when that changes. The tests run in the order of the things' drawing and the
// last hit wins; the search below walks that order backwards and stops at the first hit.
#include <algorithm>

#include "input/menu.h"
#include "input/mouse.h"
#include "input/pointer_rules.h"
#include "render/sprites.h"
#include "script/interaction.h"
#include "script/interpreter.h"
#include "world/interface_layout.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kNoHit = 0;

int placedObjects(const Rroom& room) { return std::min(room.objectCount, static_cast<int>(room.objects.size())); }

const Robj* definitionOf(const Engine& engine, const Rroomobj& object) {
    if (engine.objects.valid(object.objectIndex)) return &engine.objects[object.objectIndex];
    const int index = engine.objects.find(object.objectName);
    return index >= 1 ? &engine.objects[index] : nullptr;
}

// A slot takes part when it has a name, shows a state and has a script. Its box is its
// position less the room's scroll, strict on every side.
bool objectHit(const Engine& engine, const Rroom& room, const Rroomobj& object, Point at) {
    if (object.name.empty() || object.state <= 0 || object.script.empty()) return false;
    const Robj* definition = definitionOf(engine, object);
    if (!definition) return false;
    const double left = double(object.x) - room.scrollX, top = double(object.y) - room.scrollY;
    return left < at.x && at.x < left + definition->width && top < at.y && at.y < top + definition->height;
}

// The last slot (of a depth class, or of any class when -1) hit, 0 when none.
int lastObjectHit(const Engine& engine, const Rroom& room, Point at, int depthClass = -1) {
    for (int slot = placedObjects(room); slot >= 1; --slot) {
        const Rroomobj& object = room.object(slot);
        if ((depthClass < 0 || object.depthClass == depthClass) && objectHit(engine, room, object, at)) return slot;
    }
    return kNoHit;
}

bool characterHit(const Engine& engine, const Rroom& room, const Rroomchar& c, Point at) {
    const Rcharacter* definition = characterDefinition(engine, c);
    if (!definition || c.animState < 1 || c.animState > 36) return false;
    const double s = c.perspectiveScale;
    const Point anchor = definition->anchors[c.animState];
    const double w = definition->mirrorAxisX[c.animState] * s, h = definition->mirrorAxisY[c.animState] * s;
    const double X = double(at.x) + room.scrollX, Y = double(at.y) + room.scrollY;
    const double base = double(c.x) - c.remainderX;
    const double left = drawnMirrored(*definition, c) ? base + anchor.x * s - w : base - anchor.x * s;
    const double top = double(c.y) - c.remainderY - anchor.y * s;
    return left < X && X < left + w && top < Y && Y < top + h;
}

// Depth layers: per layer its class-1 objects, then its characters (the focus character
// left out). The hit of the highest layer wins, a character over an object of its layer,
// a later slot over an earlier one.
std::string layeredHit(const Engine& engine, const Rroom& room, Point at) {
    struct Best {
        int layer = 0, kind = -1, order = 0;
        bool beats(int l, int k, int o) const { return l != layer ? l > layer : k != kind ? k > kind : o > order; }
    } best;
    for (int slot = 1; slot <= placedObjects(room); ++slot) {
        const Rroomobj& object = room.object(slot);
        if (object.depthClass == 1 && object.layer >= 1 && object.layer <= kDepthLayers &&
            best.beats(object.layer, 0, slot) && objectHit(engine, room, object, at))
            best = {object.layer, 0, slot};
    }
    const int focus = focusCharacter(engine);
    for (int index = 1; index <= engine.characters.size(); ++index) {
        const Rroomchar& c = engine.characters[index];
        if (index == focus || c.name.empty() || c.roomName != room.name) continue;
        const int layer = mirrorLayer(characterDepth(engine, c));
        if (layer > kDepthLayers || !best.beats(layer, 1, index) || !characterHit(engine, room, c, at)) continue;
        best = {layer, 1, index};
    }
    if (best.kind < 0) return {};
    return targetCode(best.kind == 0 ? TargetKind::object : TargetKind::character, best.order);
}

// The room under the interface: depth class 2, the layers, class 0; the overlay room's
// class-2 objects above all of them, tested with the mouse as it is.
std::string currentRoomHit(const Engine& engine, Point at, Point flipped) {
    if (engine.rooms.valid(engine.overlayRoom))
        if (int slot = lastObjectHit(engine, engine.rooms[engine.overlayRoom], at, 2))
            return targetCode(TargetKind::overlay, slot);
    if (!engine.rooms.valid(engine.currentRoom)) return {};
    const Rroom& room = engine.rooms[engine.currentRoom];
    if (int slot = lastObjectHit(engine, room, flipped, 2)) return targetCode(TargetKind::object, slot);
    if (std::string hit = layeredHit(engine, room, flipped); !hit.empty()) return hit;
    if (int slot = lastObjectHit(engine, room, flipped, 0)) return targetCode(TargetKind::object, slot);
    return {};
}

// An interface room: its inventory area over its objects. `offset` is where the room
// sits on the screen.
std::string interfaceRoomHit(const Engine& engine, int roomIndex, TargetKind kind, Point at, Point offset) {
    if (!engine.rooms.valid(roomIndex)) return {};
    const Rroom& room = engine.rooms[roomIndex];
    int column = 0, row = 0;
    if (inventoryCellAt(engine, room, offset, at, column, row))
        if (int item = itemInCell(engine, room, shownInventory(engine), column, row))
            return targetCode(TargetKind::item, item);
    const Point local{at.x - offset.x, at.y - offset.y};
    if (int slot = lastObjectHit(engine, room, local)) return targetCode(kind, slot);
    return {};
}

std::string textSceneHit(const Engine& engine, Point at) {
    const Rtextmode& t = engine.textmode;
    const int choice = choiceUnderMouse(engine, at);
    if (choice < 1 || !engine.header.itemStyle) return {};
    const std::string& text = t.choiceTexts[choice];
    const int item = engine.items.find(toLower(text.size() > 1 ? text.substr(1) : ""));
    return item >= 1 ? targetCode(TargetKind::sceneItem, item) : std::string();
}

}  // namespace

std::string hoverTargetAt(const Engine& engine, Point at) {
    const bool sub = engine.schedule.subRoom.open, coin = engine.schedule.coin.open;
    const bool scene = engine.textmode.active;
    std::string hit;
    if (coin) hit = interfaceRoomHit(engine, engine.schedule.coin.room, TargetKind::coin, at, engine.schedule.coin.offset);
    if (hit.empty() && sub) hit = interfaceRoomHit(engine, engine.schedule.subRoom.room, TargetKind::subRoom, at, {});
    if (hit.empty() && taskbarTakesMouse(engine))
        hit = interfaceRoomHit(engine, engine.taskbarRoom, TargetKind::taskbar, at, {0, taskbarOffsetY(engine)});
    const Point flipped = flippedMouse(engine, at);
    const bool roomShown = !sub && !coin && !scene;
    if (hit.empty() && roomShown && !overTaskbar(engine, at.y)) hit = currentRoomHit(engine, at, flipped);
    if (hit.empty() && roomShown && !overTaskbar(engine, flipped.y)) hit = "walk";
    if (scene)
        if (std::string choice = textSceneHit(engine, at); !choice.empty()) hit = std::move(choice);
    return hit;
}

namespace {

// Objects that show their mouse-over state go back to the state they had.
void restoreHoverStates(Engine& engine) {
    for (Rroom& room : engine.rooms)
        for (Rroomobj& object : room.objects) {
            if (object.restoreState == -1) continue;
            object.state = object.restoreState;
            object.frame.fill(1);
            object.nextStates.fill(255);
            object.delayCounter.fill(1);
            object.restoreState = -1;
        }
}

void queueOn(Engine& engine, const std::string& code, const char* event, int room = -1) {
    if (const LineList* script = targetScript(engine, parseTarget(code), room))
        collectEventBlock(engine, LineList(*script), event, false, "on");
}

void targetChanged(Engine& engine) {
    InteractionState& ui = engine.schedule.interaction;
    PointerState& p = engine.pointer;
    if (!p.lastMouseTarget.empty() && p.lastMouseTarget != ui.hoverTarget) {
        const bool object = parseTarget(p.lastMouseTarget).kind == TargetKind::object;
        queueOn(engine, p.lastMouseTarget, "mouseout", object ? p.lastMouseRoom : -1);
        p.lastMouseTarget.clear();
    }
    if (ui.lastHover == ui.hoverTarget) return;
    ui.infoText.clear();
    restoreHoverStates(engine);
    const Rmouse& mouse = engine.mouse;
    const bool fallsBack = (mouse.actionBarMode && mouse.cursorMode == 1) || mouse.coinMode;
    const std::string& action = engine.script.currentAction;
    if (fallsBack && mouse.currentCursor > 1 && action != "link" && action != "givelink") {
        engine.script.currentAction.clear();
        ui.cursorReturnRequested = true;
    }
    if (!engine.cutmode.active) {
        queueOn(engine, ui.hoverTarget, "mouse");
        p.lastMouseTarget = ui.hoverTarget;
        p.lastMouseRoom = engine.currentRoom;
    }
    ui.lastHover = ui.hoverTarget;
}

void popTaskbar(Engine& engine, Point at) {
    if (!engine.taskbarEnabled) return;
    bool& shown = engine.schedule.camera.taskbarShown;
    const bool sub = engine.schedule.subRoom.open;
    const int h = engine.gameHeight;
    if (engine.header.headerFlag6 == 0) {
        if (at.y < h - engine.header.taskbarY - h / 15 || sub) shown = false;
        if (at.y > h - 13 && !sub) shown = true;
    } else {
        if (at.y > h / 15 + engine.header.taskbarBaseY || sub) shown = false;
        if (at.y < 13 && !sub) shown = true;
    }
}

}  // namespace

Point gamePosition(const Engine& engine, int x, int y) {
    if (engine.gameWidth == 320) return {x / 2, y / 2};
    return {x, y};
}

int choiceUnderMouse(const Engine& engine, Point at) {
    const Rtextmode& t = engine.textmode;
    if (!t.active || t.choiceCount < 1) return -1;
    const int count = std::min(t.choiceCount, t.choiceTexts.size());
    if (engine.header.itemStyle) {
        const int size = engine.gameWidth == 320 ? 30 : 60;
        const int n = (at.x - t.areaX - 10) / size + 1;
        const int top = t.areaY == 0 ? engine.gameHeight - size : t.areaY;
        // Integer division truncates toward zero: a point just left of the strip must
        // not count as the first slot.
        if (at.x - t.areaX - 10 < 0 || n < 1 || n > count || at.y < top || at.y > top + size) return -1;
        return n;
    }
    // The choices are laid out in lines of the text-scene font, as they are drawn.
    const int line = engine.text.font(engine.text.defaultFont).cellHeight;
    if (line < 1) return -1;
    const int bottom = t.areaY < 1 ? engine.gameHeight : t.areaY + count * line;
    const int width = t.areaWidth == 0 ? engine.gameWidth : t.areaWidth;
    if (bottom - at.y < 0 || at.x < t.areaX || at.x > t.areaX + width) return -1;
    const int r = (bottom - at.y) / line + 1;
    if (r < 1 || r > count) return -1;
    return count - r + 1;
}

void mouseMoved(Engine& engine, Point at) {
    engine.sim.mousePosition = at;
    refreshHover(engine);
}

void refreshHover(Engine& engine) {
    const Point at = engine.sim.mousePosition;
    if (engine.sim.menuOpen) {
        menuHover(engine, at.x, at.y);
        return;
    }
    if (engine.mouse.mouseDisabled || (engine.textEntry.active && !engine.script.customMenuOpen)) return;
    popTaskbar(engine, at);
    if (engine.textmode.active) engine.textmode.selectedChoice = choiceUnderMouse(engine, at);
    engine.schedule.interaction.hoverTarget = hoverTargetAt(engine, at);
    targetChanged(engine);
}

}  // namespace tessaly

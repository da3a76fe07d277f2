/*
 * Drives the mouse pointer from a game controller. padStick stores raw axis values, and padButton
 * maps each button through a table to a click, a wheel turn, a key or an inventory command. When
 * the controller switch is on, controllerStep moves the pointer by the left stick and snaps it by
 * the right stick. Snapping and the clickable labels share one candidate list of screen boxes,
 * each confirmed at its centre by the hover search the mouse uses. ControllerState keeps a
 * fractional pointer position plus the point last placed, so a real mouse move is noticed and
 * taken over.
 */
#include "input/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/pointer_rules.h"
#include "render/sprites.h"
#include "script/interaction.h"
#include "script/interpreter.h"
#include "script/translate.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Axis readings divided by this fall in -1..1. Clamping also catches -32768.
constexpr double kAxisMax = 32767.0;
// A stick at rest never sits exactly at 0: a quarter of its travel counts as rest.
constexpr double kDeadZone = 0.24;
// The right stick counts as pushed past half its travel; held, it snaps again after
// this many steps (0.3 s).
constexpr int kSnapThreshold = 16384;
constexpr int kSnapRepeatSteps = 15;

// A thing's box on the screen, before the hover search confirms what is there.
struct Candidate {
    // A box in game screen pixels, already corrected for scroll and the interface room's offset.
    int left = 0, top = 0, width = 0, height = 0;
    Point centre() const { return {left + width / 2, top + height / 2}; }
};

// An object takes part only when it is named, has a state above 0, has a script, and its image is
// larger than 1×1. The image is found by objectIndex when that is valid, else by objectName.
bool objectTakesPart(const Engine& engine, const Rroomobj& object, int& width, int& height) {
    if (object.name.empty() || object.state <= 0 || object.script.empty()) return false;
    int index = engine.objects.valid(object.objectIndex) ? object.objectIndex : engine.objects.find(object.objectName);
    if (index < 1) return false;
    width = engine.objects[index].width;
    height = engine.objects[index].height;
    return width > 1 && height > 1;
}

// Positions subtract the room's scroll and add the room's offset. A depthClass of -1 takes every
// object, otherwise only that class (the overlay room uses 2).
void addRoomObjects(const Engine& engine, int roomIndex, Point offset, std::vector<Candidate>& out,
                    int depthClass = -1) {
    if (!engine.rooms.valid(roomIndex)) return;
    const Rroom& room = engine.rooms[roomIndex];
    const int count = std::min(room.objectCount, static_cast<int>(room.objects.size()));
    for (int slot = 1; slot <= count; ++slot) {
        const Rroomobj& object = room.object(slot);
        int width = 0, height = 0;
        if ((depthClass >= 0 && object.depthClass != depthClass) || !objectTakesPart(engine, object, width, height))
            continue;
        out.push_back({int(std::floor(object.x - room.scrollX)) + offset.x,
                       int(std::floor(object.y - room.scrollY)) + offset.y, width, height});
    }
}

// Only cells holding an item, in a room whose inventory is shown, become candidates.
void addInventoryCells(const Engine& engine, int roomIndex, Point offset, std::vector<Candidate>& out) {
    if (!engine.rooms.valid(roomIndex)) return;
    const Rroom& room = engine.rooms[roomIndex];
    if (!room.inventoryShown) return;
    const ShownInventory shown = shownInventory(engine);
    for (int row = 1; row <= room.inventoryRows; ++row)
        for (int column = 1; column <= room.inventoryColumns; ++column) {
            const int item = itemInCell(engine, room, shown, column, row);
            if (item < 1) continue;
            const CellBox box = inventoryCell(engine, room, column, row, offset);
            out.push_back({box.left, box.top, box.width, box.height});
        }
}

// The focus character is skipped, so the pointer never snaps onto the player's own figure.
// animState must lie in 1..36 to index the anchors.
void addCharacters(const Engine& engine, std::vector<Candidate>& out) {
    if (!engine.rooms.valid(engine.currentRoom)) return;
    const Rroom& room = engine.rooms[engine.currentRoom];
    const int focus = focusCharacter(engine);
    for (int index = 1; index <= engine.characters.size(); ++index) {
        const Rroomchar& c = engine.characters[index];
        const Rcharacter* definition = characterDefinition(engine, c);
        if (index == focus || c.name.empty() || c.roomName != room.name || !definition || c.animState < 1 ||
            c.animState > 36)
            continue;
        const double s = c.perspectiveScale;
        const Point anchor = definition->anchors[c.animState];
        const double w = definition->mirrorAxisX[c.animState] * s, h = definition->mirrorAxisY[c.animState] * s;
        const double base = double(c.x) - c.remainderX;
        // For a plain drawing the left edge is base minus the scaled anchor. For a mirrored one it
        // is base plus the scaled anchor minus the width. With x 200, anchor 5, scale 2 and width
        // 40, this gives 190 plain and 170 mirrored.
        const double left = drawnMirrored(*definition, c) ? base + anchor.x * s - w : base - anchor.x * s;
        const double top = double(c.y) - c.remainderY - anchor.y * s;
        out.push_back({int(std::floor(left - room.scrollX)),
                       int(std::floor(top - room.scrollY)), int(w), int(h)});
    }
}

// Everything the hover search may find, in the order it looks (interface rooms first).
std::vector<Candidate> candidates(const Engine& engine) {
    // The order of insertion is the search order, and the reserve only sets the initial capacity.
    std::vector<Candidate> out;
    out.reserve(256);
    const ScheduleState& s = engine.schedule;
    if (s.coin.open) {
        addInventoryCells(engine, s.coin.room, s.coin.offset, out);
        addRoomObjects(engine, s.coin.room, s.coin.offset, out);
    }
    if (s.subRoom.open) {
        addInventoryCells(engine, s.subRoom.room, {}, out);
        addRoomObjects(engine, s.subRoom.room, {}, out);
    }
    if (taskbarTakesMouse(engine)) {
        const Point offset{0, taskbarOffsetY(engine)};
        addInventoryCells(engine, engine.taskbarRoom, offset, out);
        addRoomObjects(engine, engine.taskbarRoom, offset, out);
    }
    // While the coin, a sub-room or a text scene is open, the room's objects and characters are
    // left out, so only the interface can be reached.
    if (!s.subRoom.open && !s.coin.open && !engine.textmode.active) {
        addRoomObjects(engine, engine.overlayRoom, {}, out, 2);
        addRoomObjects(engine, engine.currentRoom, {}, out);
        addCharacters(engine, out);
    }
    return out;
}

bool onScreen(const Engine& engine, Point p) {
    return p.x >= 0 && p.y >= 0 && p.x < engine.gameWidth && p.y < engine.gameHeight;
}

// What the hover search finds there, when it is a thing rather than the floor.
std::string hoverableAt(const Engine& engine, Point p) {
    // "walk" is the floor and becomes an empty string, so callers treat the floor and empty space
    // alike.
    if (!onScreen(engine, p)) return {};
    std::string target = hoverTargetAt(engine, p);
    return target == "walk" ? std::string() : target;
}

void placePointer(Engine& engine, Point p) {
    ControllerState& c = engine.controller;
    // placed is stored even when the point has not changed, so moveByStick can tell a mouse move
    // from its own. The system pointer and mouseMoved are only called for a new point.
    c.placed = p;
    if (p == engine.sim.mousePosition) return;
    if (engine.services.movePointer) engine.services.movePointer(p.x, p.y);
    mouseMoved(engine, p);
}

void snap(Engine& engine, int dx, int dy) {
    const std::optional<Point> to = snapTarget(engine, engine.sim.mousePosition, dx, dy);
    if (!to) return;
    // The fractional pointer takes the snapped point, so stick motion continues from there.
    engine.controller.pointerX = to->x;
    engine.controller.pointerY = to->y;
    placePointer(engine, *to);
}

// Slow near the centre for precise pointing, fast at full tilt: the speed grows with
// the square of the tilt past the dead zone. Full tilt crosses a 640-wide game in
// about 1.3 seconds at 100 %, in game pixels whatever the window's size.
void moveByStick(Engine& engine) {
    ControllerState& c = engine.controller;
    const double vx = std::clamp(c.leftX / kAxisMax, -1.0, 1.0), vy = std::clamp(c.leftY / kAxisMax, -1.0, 1.0);
    const double tilt = std::hypot(vx, vy);
    if (tilt <= kDeadZone) return;
    // With width 640 and stickSpeed 100, full tilt is 10 pixels per step. A tilt of 0.62 gives m =
    // 0.38 / 0.76 = 0.5 and a speed of 2.5. Dividing by tilt keeps only the direction.
    const double m = std::min(1.0, (tilt - kDeadZone) / (1.0 - kDeadZone));
    const double fullTilt = std::max(1.0, engine.gameWidth / 64.0) * engine.sim.switches.stickSpeed / 100.0;
    const double speed = fullTilt * m * m;
    if (engine.sim.mousePosition != c.placed) {  // the mouse moved it meanwhile
        c.pointerX = engine.sim.mousePosition.x;
        c.pointerY = engine.sim.mousePosition.y;
    }
    // The pointer stays within 0..width-1 and 0..height-1, then is floored to a whole pixel.
    c.pointerX = std::clamp(c.pointerX + vx / tilt * speed, 0.0, double(std::max(0, engine.gameWidth - 1)));
    c.pointerY = std::clamp(c.pointerY + vy / tilt * speed, 0.0, double(std::max(0, engine.gameHeight - 1)));
    placePointer(engine, {int(std::floor(c.pointerX)), int(std::floor(c.pointerY))});
}

void snapByStick(Engine& engine) {
    ControllerState& c = engine.controller;
    int dx = 0, dy = 0;
    // Horizontal wins when its deflection is at least the vertical one.
    if (std::abs(c.rightX) >= std::abs(c.rightY) && std::abs(c.rightX) >= kSnapThreshold)
        dx = c.rightX > 0 ? 1 : -1;
    else if (std::abs(c.rightY) >= kSnapThreshold)
        dy = c.rightY > 0 ? 1 : -1;
    const bool same = dx == c.snapDirX && dy == c.snapDirY;
    c.snapDirX = dx;
    c.snapDirY = dy;
    if (dx == 0 && dy == 0) return;
    // A new direction snaps at once. Holding the same direction snaps again when snapWait reaches
    // 0, which is every 15 steps. Releasing sets the direction to 0, so the next push counts as
    // new.
    if (same && --c.snapWait > 0) return;
    c.snapWait = kSnapRepeatSteps;
    snap(engine, dx, dy);
}

void runLine(Engine& engine, const char* line) {
    // Without a runCommandLine service, the trigger does nothing.
    if (engine.services.runCommandLine) engine.services.runCommandLine(engine, line);
}

void pressKey(Engine& engine, int virtualKey, bool down) {
    if (!down) {
        keyUp(engine, virtualKey);
        return;
    }
    keyDown(engine, virtualKey);
    // A key press also sends its character when characterOfKey gives a nonzero one, as a keyboard
    // would.
    if (unsigned char character = characterOfKey(virtualKey)) keyPress(engine, character);
}

void clickButton(Engine& engine, MouseButton button, bool down) {
    // Buttons click at the current mouse position, which is where the sticks have placed the
    // pointer.
    if (down)
        mouseDown(engine, button, engine.sim.mousePosition);
    else
        mouseUp(engine);
}

using ButtonHandler = void (*)(Engine&, bool down);

// Indexed by PadButton. The shoulder buttons have no job of their own.
constexpr ButtonHandler kButtons[] = {
    [](Engine& e, bool down) { clickButton(e, MouseButton::left, down); },   // a
    [](Engine& e, bool down) { clickButton(e, MouseButton::right, down); },  // b
    [](Engine& e, bool down) { if (down) mouseWheel(e, 1); },                // x
    [](Engine& e, bool down) { if (down) mouseWheel(e, -1); },               // y
    [](Engine& e, bool down) { pressKey(e, vk::escape, down); },             // start
    [](Engine& e, bool down) { e.controller.backHeld = down; },              // back
    [](Engine&, bool) {},                                                    // leftShoulder
    [](Engine&, bool) {},                                                    // rightShoulder
    [](Engine& e, bool down) { if (down) runLine(e, "inv_up (1)"); },        // leftTrigger
    [](Engine& e, bool down) { if (down) runLine(e, "inv_down (1)"); },      // rightTrigger
    [](Engine& e, bool down) { if (down) snap(e, 0, -1); },                  // dpUp
    [](Engine& e, bool down) { if (down) snap(e, 0, 1); },                   // dpDown
    [](Engine& e, bool down) { if (down) snap(e, -1, 0); },                  // dpLeft
    [](Engine& e, bool down) { if (down) snap(e, 1, 0); },                   // dpRight
};
// The table must have one entry per PadButton up to dpRight, since padButton indexes it directly.
static_assert(std::size(kButtons) == static_cast<size_t>(PadButton::dpRight) + 1);

std::string firstShowInfo(const LineList& script) {
    for (const std::string& line : script) {
        const std::string_view text = trimView(line);
        // The check is case-insensitive and takes the first line starting with "showinfo". Its
        // arguments up to the first ";" are trimmed, so "Old lamp; x" gives "Old lamp".
        if (text.size() < 8 || toLower(text.substr(0, 8)) != "showinfo") continue;
        const std::string arguments = argumentsOf(text);
        return std::string(trimView(std::string_view(arguments).substr(0, arguments.find(';'))));
    }
    return {};
}

std::string ownName(const Engine& engine, const Target& target) {
    if (target.kind == TargetKind::character && engine.characters.valid(target.number))
        return engine.characters[target.number].name;
    if ((target.kind == TargetKind::item || target.kind == TargetKind::sceneItem) && engine.items.valid(target.number))
        return engine.items[target.number].name;
    // Any kind other than a character or item is an object in the room that roomOfKind picks. A
    // number out of range gives an empty name.
    const int room = roomOfKind(engine, target.kind);
    if (!engine.rooms.valid(room)) return {};
    const Rroom& r = engine.rooms[room];
    return target.number >= 1 && target.number <= int(r.objects.size()) ? r.object(target.number).name : std::string();
}

}  // namespace

void padButton(Engine& engine, PadButton button, bool down) {
    // With the switch off, buttons are ignored entirely.
    if (!engine.sim.switches.controller) return;
    kButtons[static_cast<size_t>(button)](engine, down);
}

void padStick(Engine& engine, PadStick stick, int x, int y) {
    ControllerState& c = engine.controller;
    (stick == PadStick::left ? c.leftX : c.rightX) = x;
    (stick == PadStick::left ? c.leftY : c.rightY) = y;
}

void controllerStep(Engine& engine) {
    if (!engine.sim.switches.controller) return;
    // The left stick's move comes before the right stick's snap within the same step.
    moveByStick(engine);
    snapByStick(engine);
}

std::vector<HoverSpot> hoverSpots(const Engine& engine) {
    std::vector<HoverSpot> spots;
    for (const Candidate& c : candidates(engine)) {
        const Point centre = c.centre();
        std::string target = hoverableAt(engine, centre);
        // Boxes whose centre finds the floor, leaves the screen, or finds a target already listed
        // are dropped. The first centre per target is kept.
        if (target.empty() || std::any_of(spots.begin(), spots.end(), [&](const HoverSpot& s) { return s.target == target; }))
            continue;
        spots.push_back({std::move(target), centre});
    }
    return spots;
}

// Nearest first, along the direction, with a sideways offset counting twice: a thing
// straight ahead wins over a nearer one far to the side, and nothing more than about
// 63 degrees off the direction is taken. Each candidate is confirmed by the hover
// search only when its turn comes.
std::optional<Point> snapTarget(const Engine& engine, Point from, int dx, int dy) {
    struct Scored {
        long long score;
        Point centre;
    };
    std::vector<Scored> ahead;
    for (const Candidate& c : candidates(engine)) {
        const Point p = c.centre();
        const long long vx = p.x - from.x, vy = p.y - from.y;
        const long long along = vx * dx + vy * dy, across = std::llabs(vx * dy - vy * dx);
        // For dx = 1, a thing at +100/+30 scores 160 and one at +40/+50 scores 140, so the second
        // wins. One at +10/+30 is dropped because 30 > 20.
        if (along <= 0 || across > 2 * along || !onScreen(engine, p)) continue;
        ahead.push_back({along + 2 * across, p});
    }
    std::sort(ahead.begin(), ahead.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
    const std::string here = hoverableAt(engine, from);
    for (const Scored& s : ahead) {
        const std::string target = hoverableAt(engine, s.centre);
        // A candidate naming the same thing as the one under the pointer is passed over, so a snap
        // always leaves the current thing.
        if (!target.empty() && target != here) return s.centre;
    }
    return std::nullopt;
}

void refreshClickableLabels(Engine& engine) {
    ControllerState& c = engine.controller;
    // Labels are cleared first, so they vanish whenever clickables are hidden or the screen state
    // is not "voll". Spots without a name get no label.
    c.labels.clear();
    if (!c.showClickables() || engine.screenState != "voll") return;
    for (const HoverSpot& spot : hoverSpots(engine)) {
        std::string name = spotName(engine, spot.target);
        if (!name.empty()) c.labels.push_back({std::move(name), spot.centre});
    }
}

std::string spotName(const Engine& engine, const std::string& targetCodeText) {
    const Target target = parseTarget(targetCodeText);
    if (const LineList* script = targetScript(engine, target)) {
        // The first showinfo text is translated as the name. Failing that, the thing's own name is
        // used.
        const std::string text = firstShowInfo(*script);
        if (!text.empty()) return translate(engine, text, TextKind::showInfo);
    }
    return ownName(engine, target);
}

}  // namespace tessaly

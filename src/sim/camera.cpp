/*
 * Moves the view and the things on it each step, with each stage called on its own. Most of the
 * shared state is in `engine.schedule.camera`, which holds the slide, shake, taskbar and scroll
 * settings; the scroll positions and targets are kept on each room. The slide and shake become
 * pixel offsets, and text lines and room objects glide toward their targets. The taskbar distance
 * steps toward its shown or hidden value. While a character has the focus, its room is loaded, and
 * the current room's scroll target is aimed at that character; every scrolling room then moves
 * toward its target at the shared speed.
 */
#include "sim/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kSlideDecay = 12;
constexpr int kTaskbarStep = 10;

// Moves by at most `step` and never overshoots. For example, toward(5, 20, 12) gives 17, and the
// next call gives 20.
int toward(int value, int target, int step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

// The focus is off when `focusChar` holds none wrapped in double quotes.
bool hasFocus(const Engine& engine) { return engine.focusChar != "\"none\""; }

// Returns null when there is no focus or when the name is not found (`find` below 1).
const Rroomchar* focusCharacter(const Engine& engine) {
    if (!hasFocus(engine)) return nullptr;
    const int index = engine.characters.find(engine.focusChar);
    return index >= 1 ? &engine.characters[index] : nullptr;
}

// A negative `scrollX` makes the room jump straight to its target instead of scrolling.
// `advanceScrolling` sets it to -1 while a cutscene is being skipped.
void scrollRoom(Rroom& room, int speed) {
    if (room.scrollX < 0) {
        room.scrollX = room.scrollTargetX;
        room.scrollY = room.scrollTargetY;
        return;
    }
    room.scrollX = toward(room.scrollX, room.scrollTargetX, speed);
    room.scrollY = toward(room.scrollY, room.scrollTargetY, speed);
}

// The rooms that scroll, in order: current, open sub-room, taskbar, always-on overlay.
// (The header's room names are lower case already.)
struct ScrollingRooms {
    // Four slots are enough for the four rooms `scrollingRooms` can add. An invalid index is never
    // stored.
    std::array<int, 4> rooms{};
    size_t count = 0;
    void add(const Engine& engine, int index) {
        if (engine.rooms.valid(index)) rooms[count++] = index;
    }
    auto begin() const { return rooms.begin(); }
    auto end() const { return rooms.begin() + static_cast<std::ptrdiff_t>(count); }
};

ScrollingRooms scrollingRooms(const Engine& engine) {
    ScrollingRooms rooms;
    rooms.add(engine, engine.currentRoom);
    if (engine.schedule.subRoom.open) rooms.add(engine, engine.schedule.subRoom.room);
    if (engine.taskbarEnabled) rooms.add(engine, engine.rooms.find(engine.header.taskbarRoomName));
    if (!engine.header.interfaceRoomName.empty()) rooms.add(engine, engine.rooms.find(engine.header.interfaceRoomName));
    return rooms;
}

// Centres the view on the character's whole-pixel position, with its remainders removed, and moves
// the target 4 cells higher. The target is then clamped to the room. Example: x 500 with gameWidth
// 640 gives 180; for a room 800 wide the limit is 800 - 640 = 160, so the target becomes 160.
void followFocusWithCamera(Engine& engine, Rroom& room) {
    const Rroomchar* c = focusCharacter(engine);
    if (!c) return;
    const int x = static_cast<int>(truncToward(c->x - c->remainderX)) - engine.gameWidth / 2;
    const int y = static_cast<int>(truncToward(c->y - c->remainderY)) - engine.gameHeight / 2 - 4 * engine.cellSize;
    room.scrollTargetX = std::min(std::max(x, 0), room.width - engine.gameWidth);
    room.scrollTargetY = std::min(std::max(y, 0), room.height - engine.gameHeight);
}

}  // namespace

// The slide decays by 12 per step and is scaled by gameWidth/250. Example: width 500, slide 100
// becomes 88, giving offset 176. For the shake, a draw of 0 flips X only, 1 flips Y only and 2
// flips both. Once the ticks left fall below the strength, the size of the shake follows the
// ticks, keeping its sign, so it dies out.
void advanceSlideAndJiggle(Engine& engine) {
    CameraState& cam = engine.schedule.camera;
    cam.slideX = toward(cam.slideX, 0, kSlideDecay);
    cam.slideY = toward(cam.slideY, 0, kSlideDecay);
    cam.slideOffsetX = static_cast<int>(roundHalfEven(engine.gameWidth / 250.0 * cam.slideX));
    cam.slideOffsetY = static_cast<int>(roundHalfEven(engine.gameHeight / 250.0 * cam.slideY));

    if (cam.shakeTicks <= 0 && cam.shakeX == 0 && cam.shakeY == 0) return;
    const int flip = std::uniform_int_distribution<int>(0, 2)(engine.random);
    if (flip != 1) cam.shakeX = -cam.shakeX;
    if (flip != 0) cam.shakeY = -cam.shakeY;
    if (cam.shakeTicks < cam.shakeStrength) {
        cam.shakeX = cam.shakeX < 0 ? -cam.shakeTicks : cam.shakeTicks;
        cam.shakeY = cam.shakeY < 0 ? -cam.shakeTicks : cam.shakeTicks;
    }
    if (cam.shakeTicks > 0) --cam.shakeTicks;
}

// Snaps when the distance minus the step is below 1. Example with step 2 toward 15: 10 goes to 12,
// then 14, then snaps to 15.
float glideToward(float position, int target, double step) {
    const double remaining = target - static_cast<double>(position);
    if (std::fabs(remaining) - step < 1.0) return static_cast<float>(target);
    return static_cast<float>(position + (remaining > 0 ? step : -step));
}

// Moves a text line or object toward its target. One already there stays there (a step
// that is not a number or at most -1 would move it: those still go the long way): most
// are, and skipping them keeps the step cheap in games with many.
template <class Glider>
void glide(Glider& g, int targetX, int targetY, double stepX, double stepY) {
    if (g.x == static_cast<float>(targetX) && g.y == static_cast<float>(targetY) && stepX > -1 && stepY > -1) return;
    g.x = glideToward(g.x, targetX, stepX);
    g.y = glideToward(g.y, targetY, stepY);
}

void advanceGlides(Engine& engine) {
    for (RTextline& line : engine.textLines)
        glide(line, line.targetX, line.targetY, line.moveSpeed * line.moveFactorX, line.moveSpeed * line.moveFactorY);
    for (Rroom& room : engine.rooms)
        for (Rroomobj& o : room.objects) glide(o, o.moveTargetX, o.moveTargetY, o.moveSpeed * o.stepX, o.moveSpeed * o.stepY);
}

// A taskbar mode that is not a number counts as 1. Mode 1 or below jumps to the target; higher
// modes slide 10 per step. A non-zero `headerFlag6` mirrors the slide.
void advanceTaskbarSlide(Engine& engine) {
    if (!engine.taskbarEnabled) return;
    CameraState& cam = engine.schedule.camera;
    const GameHeader& h = engine.header;
    int mode = 1;
    tryParseInt(h.taskbarMode, mode);
    const int target = cam.taskbarShown ? 0 : h.taskbarBaseY - h.taskbarHideDistance;
    cam.taskbarDistance = mode <= 1 ? target : toward(cam.taskbarDistance, target, kTaskbarStep);
    cam.taskbarSlide = h.headerFlag6 != 0 ? -cam.taskbarDistance : cam.taskbarDistance;
}

void followFocusCharacterRoom(Engine& engine) {
    // Runs only outside cutscenes and only in the screen states voll or leer.
    if (engine.cutmode.active || (engine.screenState != "voll" && engine.screenState != "leer")) return;
    const Rroomchar* c = focusCharacter(engine);
    if (!c) return;
    const int room = engine.rooms.find(c->roomName);
    if (room == engine.currentRoom || room < 1) return;
    // Loads the room through the script command, so the usual loadroom handling runs.
    executeCommand(engine, "loadroom (\"" + c->roomName + "\")");
}

void advanceScrolling(Engine& engine) {
    // No room scrolls while the screen state is leer or fadeout.
    if (engine.screenState == "leer" || engine.screenState == "fadeout") return;
    const int speed = engine.schedule.camera.scrollSpeed;
    const bool current = engine.rooms.valid(engine.currentRoom);
    if (current && engine.cutmode.active && engine.cutmode.skipping) engine.rooms[engine.currentRoom].scrollX = -1;
    for (int index : scrollingRooms(engine)) scrollRoom(engine.rooms[index], speed);

    if (!current || engine.cutmode.active || !hasFocus(engine)) return;
    Rroom& room = engine.rooms[engine.currentRoom];
    // The new target is set after the rooms have scrolled, so they head for it from the next step.
    // During fadein the room is placed on it at once.
    if (engine.schedule.camera.autoScroll) followFocusWithCamera(engine, room);
    if (engine.screenState == "fadein") {
        room.scrollX = room.scrollTargetX;
        room.scrollY = room.scrollTargetY;
    }
}

}  // namespace tessaly

// Room, camera and overlay-room commands: room changes, scrolling, room light, the
// walk grid, screen shake, the sub-room and the action coin.
#include <algorithm>
#include <random>

#include "script/coin.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/room_change.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Starting slide offset set by setpos field 5: positive for down and right, negative for up and
// left.
constexpr int kSlideStart = 240;

std::string roomName(Engine& engine, const Command& command) { return toLower(substitute(engine, command.field(1))); }

Rroom* roomOf(Engine& engine, const Command& command) {
    const int index = engine.rooms.find(roomName(engine, command));
    return index >= 1 ? &engine.rooms[index] : nullptr;
}

// Evaluates a field relative to `current` (a leading "+5" adds to it).
double evaluateRelative(Engine& engine, const std::string& field, double current) {
    // The current value is the base for relative text. The result is read as a double from
    // exprResult, not rounded to an int.
    engine.script.lastValue = current;
    evaluateNumber(engine, field);
    return engine.script.exprResult;
}

int evaluateIntRelative(Engine& engine, const std::string& field, int current) {
    engine.script.lastValue = current;
    return evaluateInt(engine, field);
}

// While a cutscene is skipped, room changes wait for the skip to end; the last wins.
bool deferWhileSkipping(Engine& engine, const Command& command) {
    if (!engine.cutmode.skipping) return false;
    // Stores the whole command line, so a later loadroom or unloadroom during the same skip
    // replaces it.
    engine.cutmode.afterSkipRoom = std::string(command.line);
    return true;
}

void cmdLoadRoom(Engine& engine, const Command& command) {
    if (deferWhileSkipping(engine, command)) return;
    requestRoom(engine, roomName(engine, command), command.field(2));
}

void cmdUnloadRoom(Engine& engine, const Command& command) {
    if (deferWhileSkipping(engine, command)) return;
    requestUnloadRoom(engine);
}

void cmdSetScreenChange(Engine& engine, const Command& command) {
    // A negative kind marks an unknown name, which leaves the fade kind unchanged.
    if (const int kind = fadeKindOf(command.field(1)); kind >= 0) engine.fadeKind = kind;
}

void setSlide(CameraState& camera, const std::string& direction) {
    // Up and down set only slideY, left and right only slideX; any other word leaves both
    // unchanged.
    if (direction == "up") camera.slideY = -kSlideStart;
    if (direction == "down") camera.slideY = kSlideStart;
    if (direction == "right") camera.slideX = kSlideStart;
    if (direction == "left") camera.slideX = -kSlideStart;
}

void cmdSetPos(Engine& engine, const Command& command) {
    Rroom* room = roomOf(engine, command);
    if (!room) return;
    setSlide(engine.schedule.camera, toLower(command.field(5)));
    // Positions are counted in cells of gameWidth/32 on both axes. With a width of 640, a cell is
    // 20; "+2" on a target x of 100 gives 5+2 = 7 cells, or 140.
    const double cell = engine.gameWidth / 32.0;
    // Guards the divisions below. The slide has already been set at this point.
    if (cell <= 0) return;
    const double x = evaluateRelative(engine, command.field(2), room->scrollTargetX / cell);
    const double y = evaluateRelative(engine, command.field(3), room->scrollTargetY / cell);
    room->scrollTargetX = static_cast<int>(roundHalfEven(x * cell));
    room->scrollTargetY = static_cast<int>(roundHalfEven(y * cell));
    const std::string now = toLower(command.field(4));
    // "true" or "1" moves the scroll there at once; otherwise only the target changes.
    if (now == "true" || now == "1") {
        room->scrollX = room->scrollTargetX;
        room->scrollY = room->scrollTargetY;
    }
}

void cmdScrollSpeed(Engine& engine, const Command& command) {
    CameraState& camera = engine.schedule.camera;
    // The speed is at least 1. Above 100, auto-scroll turns off and 100 is subtracted (150 gives
    // 50); from 41 to 100, it is capped at 40 with auto-scroll on.
    int n = std::max(1, evaluateIntRelative(engine, command.field(1), camera.scrollSpeed));
    camera.autoScroll = n <= 100;
    if (n > 100) n -= 100;
    else if (n > 40) n = 40;
    camera.scrollSpeed = n;
}

void cmdSetLight(Engine& engine, const Command& command) {
    Rroom* room = nullptr;
    // "self" means the current room; an invalid current room changes nothing.
    if (toLower(command.field(1)) == "self") {
        if (engine.rooms.valid(engine.currentRoom)) room = &engine.rooms[engine.currentRoom];
    } else {
        room = roomOf(engine, command);
    }
    if (!room) return;
    Rgb& target = room->lightTarget;
    // These components are not clamped, unlike those of setobjlight.
    target.r = evaluateIntRelative(engine, command.field(2), target.r);
    target.g = evaluateIntRelative(engine, command.field(3), target.g);
    target.b = evaluateIntRelative(engine, command.field(4), target.b);
    const std::string mode = toLower(command.field(5));
    // "fade" or "true" sets only the target; anything else copies it to the light at once.
    if (mode != "fade" && mode != "true") room->light = target;
}

bool blocksFromValue(Engine& engine, const std::string& field) {
    const std::string value = toLower(substitute(engine, field));
    // "false" or "0" blocks the cell; any other text, even empty, frees it.
    return value == "false" || value == "0";
}

void cmdSetWalkmap(Engine& engine, const Command& command) {
    Rroom* room = roomOf(engine, command);
    if (!room) return;
    // The base is 0, so "+3" means the same as 3.
    const int x = evaluateIntRelative(engine, command.field(2), 0);
    const int y = evaluateIntRelative(engine, command.field(3), 0);
    // Cells outside the grid are ignored.
    if (Walkmap::inGrid(x, y)) room->walkmap.setBlocked(x, y, blocksFromValue(engine, command.field(4)));
}

void cmdSetRectWalkmap(Engine& engine, const Command& command) {
    Rroom* room = roomOf(engine, command);
    if (!room) return;
    const int x1 = evaluateIntRelative(engine, command.field(2), 0);
    const int y1 = evaluateIntRelative(engine, command.field(3), 0);
    const int x2 = evaluateIntRelative(engine, command.field(4), 0);
    const int y2 = evaluateIntRelative(engine, command.field(5), 0);
    const bool blocked = blocksFromValue(engine, command.field(6));
    // The rectangle is clipped to 1..kColumns and 1..kRows. If x1 is greater than x2, no cell
    // changes.
    for (int x = std::max(x1, 1); x <= std::min(x2, Walkmap::kColumns); ++x)
        for (int y = std::max(y1, 1); y <= std::min(y2, Walkmap::kRows); ++y) room->walkmap.setBlocked(x, y, blocked);
}

// Opens a room over the current one; false when no room has the name.
bool openOverlay(Engine& engine, const Command& command, OverlayRoomState& overlay) {
    const int index = engine.rooms.find(roomName(engine, command));
    if (index < 1) {
        // On failure the room is set to 1, and the open flags are left as they were.
        overlay.room = 1;
        return false;
    }
    // The base is 0, so a relative duration counts from nothing.
    engine.script.lastValue = 0;
    const int ms = evaluateInt(engine, command.field(2));
    overlay.room = index;
    // Converts milliseconds to 20 ms ticks, rounded half-even: 500 gives 25, 30 gives 2, and 10
    // gives 0, which means no fade.
    overlay.fadeTicks = static_cast<int>(roundHalfEven(ms / 20.0));
    overlay.fadeCounter = 0;
    // Drawn before the next fade step: the fade starts from nothing, a room without a
    // fade shows at once.
    overlay.fade = overlay.fadeTicks < 1 ? FadeLook{} : FadeLook{0, 0x00FFFFFF};
    Rroom& room = engine.rooms[index];
    // The room's images are loaded and its enter block is queued before the overlay is marked
    // open.
    loadRoomImages(engine, room);
    collectEventBlock(engine, room.script, "enter", false, "on");
    engine.schedule.interaction.infoText.clear();
    engine.script.storedActionBlock.clear();
    // The return commands clear only opening; realreturn and realcoinreturn clear open.
    overlay.opening = true;
    overlay.open = true;
    return true;
}

void queueExit(Engine& engine, int room) {
    if (engine.rooms.valid(room)) collectEventBlock(engine, engine.rooms[room].script, "exit", false, "on");
}

void cmdSubroom(Engine& engine, const Command& command) {
    if (!openOverlay(engine, command, engine.schedule.subRoom)) return;
    const std::string menuRoom = toLower(engine.header.menuRoomName);
    // Compared in lowercase. A sub-room matching the header's menu room marks the custom menu as
    // open.
    if (!menuRoom.empty() && engine.rooms[engine.schedule.subRoom.room].name == menuRoom)
        engine.script.customMenuOpen = true;
}

void cmdReturn(Engine& engine, const Command&) { engine.schedule.subRoom.opening = false; }

void cmdRealReturn(Engine& engine, const Command&) {
    OverlayRoomState& sub = engine.schedule.subRoom;
    if (!sub.open) return;
    InteractionState& ui = engine.schedule.interaction;
    engine.script.customMenuOpen = false;
    sub.open = false;
    ui.lastHover = "none";
    ui.hoverTarget = "jaaaaaaa";
    ui.infoText.clear();
    // Queues the exit block of the room that was open. A room number that is not valid queues
    // nothing.
    queueExit(engine, sub.room);
}

void cmdCoinSub(Engine& engine, const Command& command) { openOverlay(engine, command, engine.schedule.coin); }

void cmdCoinReturn(Engine& engine, const Command&) { engine.schedule.coin.opening = false; }

void cmdRealCoinReturn(Engine& engine, const Command&) {
    CoinState& coin = engine.schedule.coin;
    if (!coin.open) return;
    engine.script.customMenuOpen = false;
    coin.open = false;
    queueExit(engine, coin.room);
    // Clearing shown lets popupcoin open the coin again.
    coin.offset = {};
    coin.shown = false;
}

void cmdPopupCoin(Engine& engine, const Command&) {
    CoinState& coin = engine.schedule.coin;
    const GameHeader& h = engine.header;
    // Does nothing when the coin is disabled or already shown. The current hover target is stored
    // so that cmdCommand can click it again later.
    if (!h.coinEnabled || coin.shown) return;
    coin.target = engine.schedule.interaction.hoverTarget;
    coin.offset = coinPlacement(engine, engine.sim.mousePosition);
    coin.shown = true;
    // Goes through the coinsub command with the header's coin room and fade time.
    executeCommand(engine, "coinsub(" + h.coinRoomName + ";" + std::to_string(h.coinFadeTime) + ")");
}

void cmdJiggle(Engine& engine, const Command& command) {
    // No shake happens while a cutscene is skipped.
    if (engine.cutmode.skipping) return;
    CameraState& camera = engine.schedule.camera;
    camera.shakeTicks = durationTicks(engine, command.field(1));
    // The default strength stands for a value of 0, however the field wrote it.
    int s = evaluateIntRelative(engine, command.field(2), 0);
    // 0 gives the default of 10; any other value is clamped to 1..50, so 80 gives 50 and -5 gives
    // 1.
    s = s == 0 ? 10 : std::clamp(s, 1, 50);
    camera.shakeStrength = s;
    // The horizontal sign is drawn at random from engine.random, while the vertical offset is
    // always positive.
    const bool mirrored = std::uniform_int_distribution<int>(0, 1)(engine.random) == 1;
    camera.shakeX = mirrored ? -s : s;
    camera.shakeY = s;
}

constexpr CommandRow kRows[] = {
    {"loadroom", cmdLoadRoom},
    {"unloadroom", cmdUnloadRoom},
    {"setscreenchange", cmdSetScreenChange},
    {"setpos", cmdSetPos},
    {"scrollspeed", cmdScrollSpeed},
    {"setlight", cmdSetLight},
    {"setwalkmap", cmdSetWalkmap},
    {"set_rect_walkmap", cmdSetRectWalkmap},
    {"subroom", cmdSubroom},
    {"return", cmdReturn},
    {"realreturn", cmdRealReturn},
    {"coinsub", cmdCoinSub},
    {"coinreturn", cmdCoinReturn},
    {"realcoinreturn", cmdRealCoinReturn},
    {"popupcoin", cmdPopupCoin},
    {"jiggle", cmdJiggle},
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> roomCommands() { return kRows; }

}  // namespace tessaly

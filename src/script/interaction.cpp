/*
 * Converts hover target codes to and from a kind and number, finds the script a target answers
 * with, and stores the action block of a click. parseTarget and targetCode both read kKinds, so
 * its prefixes are the only ones either accepts. Object-like kinds reach their script through
 * roomOfKind and objectScript. storeActionBlock reads storedActionBlock after each
 * collectEventBlock call to decide whether the focus character's fall-backs are needed.
 */
#include "script/interaction.h"

#include <array>
#include <charconv>

#include "script/interpreter.h"

namespace tessaly {

namespace {

struct KindCode {
    std::string_view prefix;
    TargetKind kind;
};

// Each prefix is exactly three letters, which parseTarget relies on when it reads the number from
// offset 3.
constexpr std::array<KindCode, 8> kKinds = {{
    {"obj", TargetKind::object},
    {"chr", TargetKind::character},
    {"ite", TargetKind::item},
    {"bed", TargetKind::taskbar},
    {"sub", TargetKind::subRoom},
    {"coi", TargetKind::coin},
    {"any", TargetKind::overlay},
    {"tsi", TargetKind::sceneItem},
}};

// Slots count from 1 up to the room's object count; an invalid room or slot gives null.
const LineList* objectScript(const Engine& engine, int room, int slot) {
    if (!engine.rooms.valid(room)) return nullptr;
    const Rroom& r = engine.rooms[room];
    if (slot < 1 || slot > static_cast<int>(r.objects.size())) return nullptr;
    return &r.object(slot).script;
}

}  // namespace

Target parseTarget(std::string_view code) {
    if (code == "walk") return {TargetKind::walk, 0};
    for (const KindCode& k : kKinds) {
        // The number must fill the rest of the code: "chr12" gives character 12, while "chr",
        // "chr1a" and "chr 1" match no entry and end as kind none with number 0.
        if (code.size() <= 3 || code.substr(0, 3) != k.prefix) continue;
        int number = 0;
        const char* end = code.data() + code.size();
        auto [ptr, ec] = std::from_chars(code.data() + 3, end, number);
        if (ec == std::errc() && ptr == end) return {k.kind, number};
    }
    return {};
}

std::string targetCode(TargetKind kind, int number) {
    if (kind == TargetKind::walk) return "walk";
    for (const KindCode& k : kKinds)
        if (k.kind == kind) return std::string(k.prefix) + std::to_string(number);
    return {};
}

int roomOfKind(const Engine& engine, TargetKind kind) {
    switch (kind) {
        case TargetKind::object: return engine.currentRoom;
        case TargetKind::taskbar: return engine.taskbarRoom;
        case TargetKind::subRoom: return engine.schedule.subRoom.room;
        case TargetKind::coin: return engine.schedule.coin.room;
        case TargetKind::overlay: return engine.overlayRoom;
        default: return -1;
    }
}

const LineList* targetScript(const Engine& engine, const Target& target, int room) {
    switch (target.kind) {
        case TargetKind::character:
            return engine.characters.valid(target.number) ? &engine.characters[target.number].script : nullptr;
        case TargetKind::item:
        case TargetKind::sceneItem:
            return engine.items.valid(target.number) ? &engine.items[target.number].script : nullptr;
        case TargetKind::none:
        case TargetKind::walk: return nullptr;
        // Every remaining kind is an object slot; a room of 0 or less counts as not given, so the
        // kind's current room is used.
        default: return objectScript(engine, room >= 1 ? room : roomOfKind(engine, target.kind), target.number);
    }
}

std::string actionOfCursor(const Engine& engine, int cursor) {
    if (cursor < 1 || cursor > engine.mouse.cursorValue.size()) return {};
    const int value = engine.mouse.cursorValue[cursor];
    // Cursor values below 3 carry no action; value 5, for example, names actionNames[3].
    if (value < 3 || value - 2 > engine.actionNames.size()) return {};
    return engine.actionNames[value - 2].key;
}

int focusCharacter(const Engine& engine) {
    // The quoted literal means the focus names nobody; any other name goes to the character
    // lookup.
    if (engine.focusChar == "\"none\"") return -1;
    return engine.characters.find(engine.focusChar);
}

void storeActionBlock(Engine& engine, const LineList& script) {
    ScriptState& s = engine.script;
    // Without a chosen action there is nothing to do, and nothing the character
    // could not do: no "cantall" for a plain click.
    if (s.currentAction.empty()) return;
    collectEventBlock(engine, script, s.currentAction, true, "on");
    if (!s.storedActionBlock.empty()) return;
    // Only the character the focus names: a name that matches nobody stores nothing,
    // rather than borrowing another character's fall-backs.
    const int focus = focusCharacter(engine);
    if (focus < 1) return;
    const LineList& own = engine.characters[focus].script;
    collectEventBlock(engine, own, "cant" + s.currentAction, true, "on");
    if (s.storedActionBlock.empty()) collectEventBlock(engine, own, "cantall", true, "on");
}

void simulateClick(Engine& engine, const LineList& script) {
    // The click block is queued before the action block is stored, so both follow one click in
    // that order.
    collectEventBlock(engine, script, "click", false, "on");
    storeActionBlock(engine, script);
}

}  // namespace tessaly

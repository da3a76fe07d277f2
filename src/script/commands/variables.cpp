// Number, text and boolean variables, and the values kept in strings.sav and nums.sav.
#include <algorithm>
#include <cmath>
#include <random>

#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/stored_values.h"
#include "script/translate.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

std::string variableName(Engine& engine, const std::string& text) { return toLower(substitute(engine, text)); }

void logNoSlot(Engine& engine, const char* table, const std::string& name) {
    consoleLog(engine, std::string(1, kEngineMark) + "No free slot in the " + table + " for " + name);
}

}  // namespace

// The first free number slot, growing the table up to its capacity; -1 when full.
static int freeNumberSlot(Engine& engine) {
    for (int i = 1; i <= engine.numbers.size(); ++i)
        if (engine.numbers[i].name.empty()) return i;
    return engine.numbers.full() ? -1 : engine.numbers.add();
}

// The slot of that name, else a free slot that takes the name; -1 when all are used.
int numberSlotOrNew(Engine& engine, const std::string& name) {
    const int slot = engine.numbers.find(name);
    if (slot >= 1) return slot;
    const int free = freeNumberSlot(engine);
    if (free < 1) {
        logNoSlot(engine, "number variables", name);
        return -1;
    }
    engine.numbers[free].name = name;
    return free;
}

namespace {

void rememberRecent(Engine& engine, const std::string& name, int slot) {
    auto& recent = engine.recentNumbers;
    for (int i = recent.size(); i > 1; --i) recent[i] = recent[i - 1];
    recent[1] = Rrecentnum{name, slot};
}

// setnum and randomnum look through the recent-number cache first.
int cachedNumberSlot(Engine& engine, const std::string& name) {
    int slot = -1;
    for (const Rrecentnum& recent : engine.recentNumbers)
        if (recent.name == name) slot = recent.slot;
    if (engine.numbers.valid(slot) && engine.numbers[slot].name == name) return slot;
    slot = numberSlotOrNew(engine, name);
    if (slot >= 1) rememberRecent(engine, name, slot);
    return slot;
}

// setnum (mousex; ...) and setnum (mousey; ...) move the pointer instead; a leading
// operator makes the value relative to where it is. Values are pixels of the original's
// window, which showed the 320-wide games doubled; the pointer stays inside the game.
// The game sees the new place at once, with or without a window to warp the pointer in.
void movePointer(Engine& engine, bool xAxis, const std::string& expression) {
    const int scale = engine.gameWidth == 320 ? 2 : 1;
    Point at = engine.sim.mousePosition;
    engine.script.lastValue = (xAxis ? at.x : at.y) * scale;
    const int value = evaluateInt(engine, expression);
    const int limit = std::max((xAxis ? engine.gameWidth : engine.gameHeight) - 1, 0);
    (xAxis ? at.x : at.y) = std::clamp(value / scale, 0, limit);
    engine.sim.mousePosition = at;
    if (engine.services.movePointer) engine.services.movePointer(at.x, at.y);
    if (engine.schedule.mouseMoved) engine.schedule.mouseMoved(engine);
}

void cmdSetNum(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.field(1));
    if (name == "mousex" || name == "mousey") return movePointer(engine, name == "mousex", command.field(2));
    const int slot = cachedNumberSlot(engine, name);
    if (slot < 1) return;
    Rgameint& v = engine.numbers[slot];
    engine.script.lastIntValue = v.value;
    engine.script.lastValue = v.floatValue;
    const int value = toInt(evaluateNumber(engine, command.field(2)));
    v.value = value;
    v.floatValue = engine.script.exprResult;
    v.flag = false;
}

void cmdRandomNum(Engine& engine, const Command& command) {
    const int slot = cachedNumberSlot(engine, variableName(engine, command.field(1)));
    if (slot < 1) return;
    engine.script.lastValue = 0;
    // A maximum below 1 has no range to draw from; it draws from 1..1.
    const int maximum = std::max(1, evaluateInt(engine, command.field(2)));
    const int value = std::uniform_int_distribution<int>(1, maximum)(engine.random);
    Rgameint& v = engine.numbers[slot];
    v.value = value;
    v.floatValue = value;
    v.flag = false;
}

void cmdSqrt(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.field(1));
    for (Rgameint& v : engine.numbers) {
        if (v.name.empty() || v.name != name || v.flag) continue;
        if (v.floatValue < 0) return;  // no real root: the variable keeps its value
        v.floatValue = std::sqrt(v.floatValue);
        v.value = static_cast<int>(roundHalfEven(v.floatValue));
        return;
    }
}

void cmdSetString(Engine& engine, const Command& command) {
    const int slot = numberSlotOrNew(engine, variableName(engine, command.field(1)));
    if (slot < 1) return;
    const std::string text = substitute(engine, translate(engine, command.field(2), TextKind::setString));
    Rgameint& v = engine.numbers[slot];
    v.text = text;
    v.flag = true;
}

void cmdSetBool(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.field(1));
    int slot = engine.booleans.find(name);
    for (int i = 1; i <= engine.booleans.size() && slot < 1; ++i)
        if (engine.booleans[i].name.empty()) slot = i;
    if (slot < 1 && !engine.booleans.full()) slot = engine.booleans.add();
    if (slot < 1) return logNoSlot(engine, "boolean variables", name);
    const std::string word = toLower(command.field(2));
    engine.booleans[slot] = RGamebool{name, word == "true" || word == "1"};
}

std::filesystem::path storedFile(const Engine& engine, const char* name) { return engine.paths.savesDir / name; }

StoredValueFile& storedValues(Engine& engine, const char* file) {
    return std::string_view(file) == "nums.sav" ? engine.saves.storedNumbers : engine.saves.storedStrings;
}

// The first failure of a file is shown like a conversion error; a loop that keeps
// storing or loading only adds log lines after it.
void reportStoredValueFailure(Engine& engine, const char* file, const std::string& message) {
    if (engine.reportedWriteFailures.insert(file).second)
        reportError(engine, message);
    else
        consoleLog(engine, std::string(1, kEngineMark) + message);
}

void store(Engine& engine, const char* file, const std::string& key, const std::string& value) {
    if (auto error = writeKey(storedValues(engine, file), storedFile(engine, file), key, value))
        reportStoredValueFailure(engine, file, *error);
}

std::string fetch(Engine& engine, const char* file, const std::string& key) {
    std::string error;
    std::string value = readKey(storedValues(engine, file), storedFile(engine, file), key, error);
    if (!error.empty()) reportStoredValueFailure(engine, file, error);
    return value;
}

const Rgameint* findNumber(const Engine& engine, const std::string& name) {
    const int slot = engine.numbers.find(name);
    return slot >= 1 ? &engine.numbers[slot] : nullptr;
}

void cmdSaveString(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.arguments);
    const Rgameint* v = findNumber(engine, name);
    store(engine, "strings.sav", name, v ? v->text : std::string());
}

void cmdLoadString(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.arguments);
    const int slot = numberSlotOrNew(engine, name);
    if (slot < 1) return;
    const std::string value = fetch(engine, "strings.sav", name);
    Rgameint& v = engine.numbers[slot];
    v.text = value == "-1" ? "none" : value;
    v.flag = true;
}

void cmdSaveNum(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.arguments);
    const Rgameint* v = findNumber(engine, name);
    store(engine, "nums.sav", name, v ? std::to_string(v->value) : "0");
}

void cmdLoadNum(Engine& engine, const Command& command) {
    const std::string name = variableName(engine, command.arguments);
    const int slot = numberSlotOrNew(engine, name);
    if (slot < 1) return;
    int value = toInt(fetch(engine, "nums.sav", name));
    if (value == -1) value = 0;
    Rgameint& v = engine.numbers[slot];
    v.value = value;
    v.floatValue = value;
    v.flag = false;
}

constexpr CommandRow kRows[] = {
    {"setnum", cmdSetNum},         {"randomnum", cmdRandomNum},   {"sqrt", cmdSqrt},
    {"setstring", cmdSetString},   {"setbool", cmdSetBool},       {"savestring", cmdSaveString},
    {"loadstring", cmdLoadString}, {"savenum", cmdSaveNum},       {"loadnum", cmdLoadNum},
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> variableCommands() { return kRows; }

}  // namespace tessaly

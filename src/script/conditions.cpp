/*
 * Decides the script language's conditions: findCondition picks a row by name prefix, and the
 * row's test reads the lower-cased arguments against engine state such as rooms, characters,
 * inventories, objects, variables and key states. Tests that compare numbers share Comparison,
 * which turns an evaluated "<n", ">n" or "n" into an operator and a bound. Some tests change state
 * as they read it. The mouse-wheel and key-down tests consume what they find, and if_bool creates
 * a boolean it has not seen. virtualKeyCode maps key names to the codes that index the script's
 * key states.
 */
#include "script/conditions.h"

#include <algorithm>
#include <array>

#include "script/interpreter.h"
#include "script/world_lookup.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

std::string field(const std::string& arguments, int n) { return argField(arguments, n); }

bool isTrueWord(std::string_view v) { return v == "true" || v == "1"; }
bool isFalseWord(std::string_view v) { return v == "false" || v == "0"; }

// A flag against "true"/"1" or "false"/"0"; any other word is false.
bool matchesFlag(bool flag, std::string_view word) { return flag ? isTrueWord(word) : isFalseWord(word); }

// Comparison values: "<n", ">n" or "n" after evaluation.
struct Comparison {
    char op = '=';
    int value = 0;
    // Compares a double against the int bound, so '=' needs an exact match: a value of 2.5 never
    // equals 2.
    bool holds(double actual) const {
        return op == '<' ? actual < value : op == '>' ? actual > value : actual == value;
    }
};

// The operator is taken from the evaluated text, not the raw field. For example, "<5" gives op '<'
// and value 5, so holds(3) is true and holds(5) is false.
Comparison comparison(Engine& engine, const std::string& text) {
    std::string result = evaluateNumber(engine, text);
    Comparison c;
    if (!result.empty() && (result.front() == '<' || result.front() == '>')) {
        c.op = result.front();
        result.erase(0, 1);
    }
    c.value = toInt(result);
    return c;
}

// An index below 1 from find means no character of that name.
const Rroomchar* findCharacter(const Engine& engine, const std::string& name) {
    const int index = engine.characters.find(name);
    return index >= 1 ? &engine.characters[index] : nullptr;
}

std::string selfIsFocus(const Engine& engine, std::string name) { return name == "self" ? engine.focusChar : name; }

// Fails when the current room index is not a valid slot, even if the name field is empty.
bool ifRoom(Engine& engine, const std::string& args) {
    return engine.rooms.valid(engine.currentRoom) &&
           engine.rooms[engine.currentRoom].name == substitute(engine, field(args, 1));
}

// The empty-name check keeps an unnamed slot from matching a name that substitutes to empty text.
bool ifIsChar(Engine& engine, const std::string& args) {
    const int index = engine.script.scriptCharIndex;
    return engine.characters.valid(index) && !engine.characters[index].name.empty() &&
           engine.characters[index].name == substitute(engine, field(args, 1));
}

// Any direction other than "down" or "up" is false and leaves both counters untouched.
bool ifMouseWheel(Engine& engine, const std::string& args) {
    const std::string direction = field(args, 1);
    int* ticks = direction == "down" ? &engine.mouse.wheelDownTicks
                 : direction == "up" ? &engine.mouse.wheelUpTicks
                                     : nullptr;
    if (!ticks) return false;
    // Reading the counter resets it, so a second test of the same direction sees false until the
    // wheel turns again.
    const bool turned = *ticks > 0;
    *ticks = 0;
    return turned;
}

// Only ASCII letters are upper-cased, because virtualKeyCode knows upper-case names only. An
// unknown name yields nullptr rather than an index.
KeyState* keyState(Engine& engine, const std::string& args) {
    std::string name = substitute(engine, field(args, 1));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const int code = virtualKeyCode(name);
    return code < 0 ? nullptr : &engine.script.keyStates[static_cast<size_t>(code)];
}

// Reads the held state without consuming it, so it stays true while the key is held.
bool ifKeyPressed(Engine& engine, const std::string& args) {
    const KeyState* key = keyState(engine, args);
    return key && key->held;
}

bool ifKeyDown(Engine& engine, const std::string& args) {
    // A key-down waits only while its countdown runs: with none running, no key is down.
    if (engine.script.keysCountingDown == 0) return false;
    KeyState* key = keyState(engine, args);
    if (!key || !key->pressed) return false;
    // Consumes the press: a second test sees false. A running countdown (not -1) is also taken off
    // the running total, and that total gates this test.
    key->pressed = false;
    if (key->countdown != -1) --engine.script.keysCountingDown;
    key->countdown = -1;
    return true;
}

bool ifHasItem(Engine& engine, const std::string& args) {
    const std::string who = selfIsFocus(engine, substitute(engine, field(args, 1)));
    const std::string item = substitute(engine, field(args, 2));
    const Array1<LineList, 5>* lists = nullptr;
    // "off", "none" and the quoted "none" stand for the engine's own inventory rather than a
    // character's.
    if (who == "off" || who == "none" || who == "\"none\"") {
        lists = &engine.inventoryItems;
    } else if (const Rroomchar* c = findCharacter(engine, who)) {
        lists = &c->inventoryItems;
    }
    if (!lists) return false;  // a character that exists nowhere has nothing
    // All five lists are searched, comparing without regard to case.
    for (const LineList& list : *lists)
        for (const std::string& entry : list)
            if (equalsNoCase(entry, item)) return true;
    return false;
}

// True if any object visited by forEachRoomObject for that name passes. The comparison is
// evaluated once, before the walk.
template <bool xAxis>
bool ifObjectPosition(Engine& engine, const std::string& args) {
    const Comparison c = comparison(engine, field(args, 2));
    bool holds = false;
    forEachRoomObject(engine, field(args, 1), [&](const Rroomobj& object) {
        if (c.holds(xAxis ? object.x : object.y)) holds = true;
    });
    return holds;
}

bool ifObj(Engine& engine, const std::string& args) {
    const Comparison c = comparison(engine, field(args, 2));
    bool holds = false;
    forEachRoomObject(engine, field(args, 1), [&](const Rroomobj& object) {
        if (c.holds(object.state)) holds = true;
    });
    return holds;
}

// The item name is used as written, without substitution, and an unknown item is false.
bool ifItem(Engine& engine, const std::string& args) {
    const Comparison c = comparison(engine, field(args, 2));
    const int index = engine.items.find(field(args, 1));
    return index >= 1 && c.holds(engine.items[index].state);
}

// Strips at most one '[' from the front and one ']' from the back, each on its own, so "[a"
// becomes "a".
std::string stripBrackets(std::string name) {
    if (!name.empty() && name.front() == '[') name.erase(0, 1);
    if (!name.empty() && name.back() == ']') name.pop_back();
    return name;
}

// Twelve names match exactly. Names with the five prefixes carry a target after the colon, as in
// "charx:bob".
bool isReferenceName(const std::string& name) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "mousex", "mousey", "day",    "year",   "charx", "chary",
        "charzoom", "hour", "second", "minute", "roomx", "roomy"};
    for (std::string_view n : kNames)
        if (name == n) return true;
    for (std::string_view prefix : {"charx:", "chary:", "objx:", "objy:", "charzoom:"})
        if (startsWith(name, prefix)) return true;
    return false;
}

int numberValue(Engine& engine, const std::string& rawName) {
    const std::string name = stripBrackets(rawName);
    // A reference is resolved by substituting it back in brackets. "[charx:bob]" becomes
    // "charx:bob", matches a prefix, and is read through substitute.
    if (isReferenceName(name)) {
        // The reference's own value: a negative one reads "-12", not the "~12" that
        // marks a whole text beginning with a reference.
        std::string value = substitute(engine, "[" + name + "]");
        if (!value.empty() && value.front() == '~') value.front() = '-';
        return toInt(value);
    }
    const std::string variable = substitute(engine, name);
    int slot = -1;
    // The loop keeps the last match in the recent cache, not the first.
    for (const Rrecentnum& recent : engine.recentNumbers)
        if (recent.name == variable) slot = recent.slot;
    if (slot < 1) slot = engine.numbers.find(variable);
    if (engine.numbers.valid(slot)) return engine.numbers[slot].value;
    // Warns only the first time each unknown variable is read; every read of one still yields 0.
    if (engine.script.warnedVariables.insert(variable).second)
        consoleLog(engine, "Warning : Variable " + variable + " was used with if_num before being set with setnum!");
    return 0;
}

bool ifNum(Engine& engine, const std::string& args) {
    const int value = numberValue(engine, field(args, 1));
    return comparison(engine, field(args, 2)).holds(value);
}

bool ifString(Engine& engine, const std::string& args) {
    const std::string name = field(args, 1);
    const std::string special = stripBrackets(name);
    std::string value;
    // Only these two names are read as references here. Any other name is a variable whose text,
    // or empty text if the variable is missing, is compared without regard to case.
    if (special == "currentroom" || special == "month") {
        value = substitute(engine, "[" + special + "]");
    } else {
        const int slot = engine.numbers.find(substitute(engine, name));
        if (slot >= 1) value = engine.numbers[slot].text;
    }
    return toLower(value) == toLower(substitute(engine, field(args, 2)));
}

bool ifBool(Engine& engine, const std::string& args) {
    const std::string name = field(args, 1);
    const std::string word = field(args, 2);
    // The name is looked up as written, without substitution.
    const int slot = engine.booleans.find(name);
    if (slot >= 1) return matchesFlag(engine.booleans[slot].value, word);
    // A boolean never mentioned before comes into being, clear.
    int free = -1;
    for (int i = 1; i <= engine.booleans.size() && free < 1; ++i)
        if (engine.booleans[i].name.empty()) free = i;
    if (free < 1) {
        // With no free slot and a full table, the test is false and no boolean is created.
        if (engine.booleans.full()) return false;
        free = engine.booleans.add();
    }
    engine.booleans[free] = RGamebool{name, false};
    // A newly created boolean is clear, so only "false" or "0" holds.
    return isFalseWord(word);
}

bool ifCharIn(Engine& engine, const std::string& args) {
    const Rroomchar* c = findCharacter(engine, selfIsFocus(engine, substitute(engine, field(args, 1))));
    // The room name is compared as written, without substitution.
    return c && c->roomName == field(args, 2);
}

bool ifFocus(Engine& engine, const std::string& args) {
    std::string who = substitute(engine, args);
    // A plain "none" is turned into the quoted form, so both spellings match a focus of
    // "\"none\"".
    if (who == "none") who = "\"none\"";
    return who == engine.focusChar;
}

// "self" means the current text scene. Level and row must be 1..9, and a row state of 1 counts as
// true. For example, "intro;2;3;true" holds when that row's state is 1.
bool ifTextScene(Engine& engine, const std::string& args) {
    std::string scene = field(args, 1);
    if (scene == "self") scene = engine.textmode.sceneName;
    const int script = engine.scripts.find(scene);
    const int level = toInt(field(args, 2));
    const int row = toInt(field(args, 3));
    if (script < 1 || level < 1 || level > 9 || row < 1 || row > 9) return false;
    return matchesFlag(engine.textmode.rowState(script, level, row) == 1, field(args, 4));
}

// The whole argument text is compared, against the lower-cased give item.
bool ifGiveLink(Engine& engine, const std::string& args) { return args == toLower(engine.script.giveItem); }

bool ifLink(Engine& engine, const std::string& args) {
    const std::string& held = engine.script.linkItem;
    // "[empty]" asks that nothing be held, and "[any]" or "any" asks for anything. Other text must
    // equal the held item exactly.
    if (args == "[empty]") return held.empty();
    if (args == "[any]" || args == "any") return !held.empty();
    return args == held;
}

bool ifCommand(Engine& engine, const std::string& args) { return field(args, 1) == engine.script.currentAction; }

// Rows are matched by prefix in this order, so a row listed after one whose name prefixes its own
// would never be reached.
constexpr std::array<ConditionRow, 19> kConditions = {{
    {"if_room", ifRoom},
    {"if_ischar", ifIsChar},
    {"if_mousewheel", ifMouseWheel},
    {"if_keypressed", ifKeyPressed},
    {"if_keydown", ifKeyDown},
    {"if_hasitem", ifHasItem},
    {"if_xobj", ifObjectPosition<true>},
    {"if_yobj", ifObjectPosition<false>},
    {"if_obj", ifObj},
    {"if_item", ifItem},
    {"if_num", ifNum},
    {"if_string", ifString},
    {"if_bool", ifBool},
    {"if_charin", ifCharIn},
    {"if_focus", ifFocus},
    {"if_textscene", ifTextScene},
    {"if_givelink", ifGiveLink},
    {"if_link", ifLink},
    {"if_command", ifCommand},
}};

struct KeyName {
    std::string_view name;
    int code;
};

// CTRL and STRG are two spellings of the same code.
constexpr std::array<KeyName, 12> kKeyNames = {{{"ESC", 27},
                                                {"SPACE", 32},
                                                {"UP", 38},
                                                {"DOWN", 40},
                                                {"RIGHT", 39},
                                                {"LEFT", 37},
                                                {"ENTER", 13},
                                                {"CTRL", 17},
                                                {"STRG", 17},
                                                {"ALT", 18},
                                                {"SHIFT", 16},
                                                {"BACKSPACE", 8}}};

}  // namespace

// A single digit or upper-case letter maps to its own character code: "A" gives 65. Lower-case "a"
// is unknown.
int virtualKeyCode(std::string_view name) {
    if (name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'A' && name[0] <= 'Z')))
        return static_cast<unsigned char>(name[0]);
    for (const KeyName& key : kKeyNames)
        if (key.name == name) return key.code;
    // F1..F10, written without sign or leading zero.
    const std::string_view number = name.substr(std::min<size_t>(1, name.size()));
    // One or two digits with no leading zero, so "F01" and "F0" are rejected.
    const bool digits = !number.empty() && number.size() <= 2 && number[0] != '0' &&
                        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (name.size() >= 2 && name[0] == 'F' && digits) {
        const int n = number.size() == 1 ? number[0] - '0' : (number[0] - '0') * 10 + (number[1] - '0');
        // "F1" gives 112 and "F10" gives 121. "F11" and above fall through to -1.
        if (n <= 10) return 111 + n;
    }
    return -1;
}

// Returns the first row in table order whose name begins the statement.
const ConditionRow* findCondition(std::string_view lowered) {
    if (!startsWith(lowered, "if_")) return nullptr;  // every condition's name starts so
    for (const ConditionRow& row : kConditions)
        if (startsWith(lowered, row.name)) return &row;
    return nullptr;
}

}  // namespace tessaly

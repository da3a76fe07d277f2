/*
 * Lists the groups of a saved game in the order they are written, and drives both writing and
 * reading through that table. Writing calls each group's writer in table order. Reading first runs
 * the untagged groups in their fixed order: the ten head lines, the delayed commands, the text
 * scene and the global inventories. It then reads every later line by its first field and hands
 * the line to the group with that tag, so tagged lines may come in any order. Each reader only
 * collects values into the LoadPlan as steps, and a fault empties the whole plan.
 */
#include "save/save_groups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "save/effect_groups.h"
#include "script/translate.h"

#include "world/text.h"

namespace tessaly {

namespace {

// At most 100 delayed commands, 1000 text outputs and nine text-scene levels are handled.
constexpr int kDelayedCommands = 100;
constexpr int kTextOutputs = 1000;
constexpr int kSceneLevels = 9;
// Caps each inventory list of a read file, so a damaged or huge file cannot grow a list without
// limit.
constexpr int kInventoryLimit = 1000;  // items a list of a read file may hold
// Values a file restores are held to what the commands that set them can give.
constexpr double kMinRunSpeed = 0.5, kMaxRunSpeed = 3.0;  // runspeed takes 50..300 percent
// A glide's pixels a step: never negative (it would move away for ever); large only for a
// glide of a few milliseconds.
constexpr double kMaxGlideSpeed = 1e9;
// 255 marks a row or animation state as undecided; the signed form writes it as "-1".
constexpr uint8_t kUndecided = 255;

// --- Shared pieces --------------------------------------------------------------------

// A field older files may leave empty or out: read only when it holds something.
template <class Read>
auto optionalField(SaveReader& in, Read read) -> std::optional<decltype(read())> {
    // Example: when a line reads "5;;7" and the 5 has been taken, the empty field is skipped,
    // nullopt is returned and the next read gets 7. When the line has already ended, skip does
    // nothing and the result is also nullopt, so the shorter lines of older files read without a
    // fault.
    if (in.present()) return read();
    in.skip();
    return std::nullopt;
}

std::optional<int> optionalInteger(SaveReader& in) {
    return optionalField(in, [&] { return in.integer(); });
}

// Five item lists, numbered 1 to 5, with a parallel list of counts for each.
struct Inventories {
    Array1<LineList, 5> items;
    Array1<IntList, 5> counts;
};

void writeInventories(SaveWriter& out, const Array1<LineList, 5>& items, const Array1<IntList, 5>& counts) {
    for (int list = 1; list <= 5; ++list) {
        for (size_t i = 0; i < items[list].size(); ++i) {
            // When a list holds more items than counts, the missing counts are written as 1, the
            // same default the reader uses.
            const int count = i < counts[list].size() ? counts[list][i] : 1;
            out.text(items[list][i]).integer(count).end();
        }
        // Every list is closed by "next", even an empty one, so the reader's list number steps
        // once per list. "end" closes the whole block.
        out.line("next");
    }
    out.line("end");
}

// Lines up to "end"; "next" moves on to the next list; a count left empty is 1.
Inventories readInventories(SaveReader& in) {
    Inventories read;
    int list = 1;
    // The loop stops at "end", or when nextLine fails at the end of the file. Example: three
    // "next" lines move the following items into list 4.
    while (in.nextLine() && in.wholeLine() != "end") {
        if (in.wholeLine() == "next") {
            ++list;
            continue;
        }
        if (list > 5) return in.fail("an inventory line follows the fifth list"), read;
        // More items than kInventoryLimit in one list is a fault.
        if (read.items[list].size() >= kInventoryLimit) return in.fail("an inventory holds too many items"), read;
        read.items[list].push_back(in.text());
        read.counts[list].push_back(optionalInteger(in).value_or(1));
    }
    return read;
}

// Animation states to follow: "-1" stands for 255 when written signed.
void writeStates(SaveWriter& out, const Array1<uint8_t, 10>& states, bool asSigned) {
    std::string line;
    // Example: states {3, 255, ...} give "3;-1;..." when written signed and "3;255;..." when not.
    // Every state is followed by ";", so the line ends with an empty field that the reader never
    // reads.
    for (uint8_t state : states) line += (asSigned && state == kUndecided ? "-1" : std::to_string(state)) + ";";
    out.line(line);
}

Array1<uint8_t, 10> readStates(SaveReader& in) {
    Array1<uint8_t, 10> states{};
    in.nextLine();
    // The range accepts both forms, and the cast to uint8_t turns -1 into 255, so either form
    // reads back the same.
    for (uint8_t& state : states) state = static_cast<uint8_t>(in.integerIn(-1, 255));
    return states;
}

void writeRgb(SaveWriter& out, const Rgb& rgb) { out.integer(rgb.r).integer(rgb.g).integer(rgb.b); }
Rgb readRgb(SaveReader& in) { return {in.integerIn(0, 255), in.integerIn(0, 255), in.integerIn(0, 255)}; }

// The colour is written unsigned: -1 is stored as 4294967295.
void writeColour(SaveWriter& out, int colour) { out.integer(static_cast<uint32_t>(colour)); }
int readColour(SaveReader& in) {
    // The value is read as a double so that both forms a colour may take in a file pass the range
    // check. 4294967295 and -1 both become -1 through uint32_t, while a fraction such as 1.5 is a
    // fault.
    const double value = in.fraction();
    if (in.ok() && (value < INT32_MIN || value > UINT32_MAX || std::floor(value) != value))
        in.fail("a colour is not a 32-bit number");
    return in.ok() ? static_cast<int>(static_cast<uint32_t>(static_cast<long long>(value))) : 0;
}

// The result of nextLine is not checked here, because the reader keeps any fault at the end of the
// file and every later read returns a neutral value.
void readLine(SaveReader& in) { in.nextLine(); }

// --- Lines 1 to 10 --------------------------------------------------------------------

void writeHead(const Engine& e, SaveWriter& out) {
    // Each value stands on its own line, except the third line, which holds room, music volume and
    // inventory. readHead reads the same layout.
    out.text(e.focusChar).end();
    out.text(e.previousFocusChar).end();
    out.integer(e.currentRoom).integer(e.audio.musicVolume).integer(e.currentInventory).end();
    out.integer(e.text.defaultFont).end();
    out.integer(e.fadeKind).end();
    out.boolean(e.textEnabled).end();
    out.integer(e.textSpeed).end();
    writeColour(out, e.header.offTextColor);
    out.end();
    out.boolean(e.taskbarEnabled).end();
    out.boolean(e.taskbarActive).end();
}

// All ten lines are read first and applied in one step. Fields that older files leave empty keep
// the engine's current value.
void readHead(SaveReader& in, LoadPlan& plan) {
    readLine(in);
    std::string focus = in.text();
    readLine(in);
    std::string previous = in.text();
    readLine(in);
    const int room = in.integer();
    const std::optional<int> musicVolume = optionalInteger(in);
    // The current inventory must be one of the five lists.
    const std::optional<int> inventory = optionalField(in, [&] { return in.integerIn(1, 5); });
    readLine(in);
    const std::optional<int> defaultFont = optionalInteger(in);  // empty in files of earlier versions
    readLine(in);
    const int fadeKind = in.integerIn(0, 9);  // setscreenchange takes one digit
    readLine(in);
    const bool textEnabled = in.boolean();
    readLine(in);
    const int textSpeed = in.integerIn(2, 4);  // fast, normal, slow
    readLine(in);
    const int offTextColor = readColour(in);
    readLine(in);
    const bool taskbarEnabled = in.boolean();
    readLine(in);
    const bool taskbarActive = in.boolean();
    plan.then([=](Engine& e) {
        e.focusChar = focus;
        e.previousFocusChar = previous;
        e.currentRoom = room;
        if (inventory) e.currentInventory = *inventory;
        // A music volume outside 0..1000 leaves the engine's volume unchanged rather than causing
        // a fault.
        if (musicVolume && *musicVolume >= 0 && *musicVolume <= 1000) e.audio.musicVolume = *musicVolume;
        // A font the game does not have is not taken, as setfont would not take it.
        if (defaultFont && *defaultFont >= 1 && *defaultFont <= std::min(e.fontCount, Capacity::fonts))
            e.text.defaultFont = *defaultFont;
        e.fadeKind = fadeKind;
        e.textEnabled = textEnabled;
        e.textSpeed = textSpeed;
        e.header.offTextColor = offTextColor;
        e.taskbarEnabled = taskbarEnabled;
        e.taskbarActive = taskbarActive;
    });
}

// --- Delayed commands -----------------------------------------------------------------

void writeDelayedCommands(const Engine& e, SaveWriter& out) {
    for (const DelayedCommand& slot : e.script.delayedCommands) {
        if (slot.countdown <= 0) continue;
        // Slots whose countdown has run out are left out. The text fills a line of its own, so ";"
        // needs no escape, and a text equal to "end" gets the mark so it does not close the block.
        out.lineText(slot.text, "end");
        out.integer(slot.countdown).end();
    }
    out.line("end");
}

void readDelayedCommands(SaveReader& in, LoadPlan& plan) {
    Array1<DelayedCommand, kDelayedCommands> slots;
    int count = 0;
    while (in.nextLine() && in.wholeLine() != "end") {
        // `count` is the 1-based slot index, so the 101st entry is a fault. Slots the file does
        // not fill keep their default values.
        if (++count > kDelayedCommands) return in.fail("more than 100 delayed commands");
        slots[count].text = in.lineText();
        in.nextLine();
        slots[count].countdown = in.integer();
    }
    // The step replaces every slot, so the running game's delayed commands are dropped.
    plan.then([=](Engine& e) { e.script.delayedCommands = slots; });
}

// --- Text scene -----------------------------------------------------------------------

void writeTextScene(const Engine& e, SaveWriter& out) {
    out.boolean(e.textmode.active).end();
    out.integer(e.textmode.level).end();
    out.text(e.textmode.sceneName).end();
}

void readTextScene(SaveReader& in, LoadPlan& plan) {
    readLine(in);
    const bool active = in.boolean();
    readLine(in);
    const int level = in.integer();
    readLine(in);
    std::string name = in.text();
    plan.then([=](Engine& e) {
        e.textmode.active = active;
        e.textmode.level = level;
        e.textmode.sceneName = name;
        e.textmode.machineState = 1;  // the scene machine rebuilds its rows
    });
}

// --- Global inventories ---------------------------------------------------------------

void writeGlobalInventories(const Engine& e, SaveWriter& out) { writeInventories(out, e.inventoryItems, e.inventoryCounts); }

void readGlobalInventories(SaveReader& in, LoadPlan& plan) {
    Inventories read = readInventories(in);
    // The read lists are moved into the step.
    plan.then([read = std::move(read)](Engine& e) {
        e.inventoryItems = read.items;
        e.inventoryCounts = read.counts;
    });
}

// --- Marks that tell a whole file from a cut one ----------------------------------------
// The original reader ignores tags it does not know, so files with the marks still
// load there.

void writeFormatMark(const Engine&, SaveWriter& out) { out.raw("v").integer(1).end(); }
// The version number is read but not checked. The line's presence alone sets formatMark, which
// then requires the "e" mark.
void readFormatMark(SaveReader& in, LoadPlan& plan) {
    in.integer();
    plan.formatMark = true;
}

void writeEndMark(const Engine&, SaveWriter& out) { out.line("e"); }
void readEndMark(SaveReader& in, LoadPlan& plan) {
    // "e" must be the last line of the file; once it has been read, the loop in readSaveText ends.
    if (!in.atEnd()) return in.fail("lines follow the end mark");
    plan.endMark = true;
}

// --- "t": text-scene row states -------------------------------------------------------

void writeRowStates(const Engine& e, SaveWriter& out) {
    // Scripts with an empty name are skipped. Each named script gets a "t" line followed by nine
    // level lines.
    for (int script = 1; script <= e.scripts.size(); ++script) {
        if (e.scripts[script].name.empty()) continue;
        out.raw("t").text(e.scripts[script].name).end();
        for (int level = 1; level <= kSceneLevels; ++level) {
            std::string line;
            bool allUndecided = true;
            for (int row = 1; row <= 9; ++row) {
                const uint8_t state = e.textmode.rowState(script, level, row);
                allUndecided = allUndecided && state == kUndecided;
                line += (state == kUndecided ? "-1" : std::to_string(state)) + ";";
            }
            // A level whose nine rows are all undecided is written as "2" alone. On reading, "2"
            // leaves that level's states at 255.
            out.line(allUndecided ? "2" : line);
        }
    }
}

void readRowStates(SaveReader& in, LoadPlan& plan) {
    std::string name = in.text();
    // 81 states are nine levels of nine rows, stored level by level. Example: level 2, row 3 (both
    // counted from 1) is index 1*9+2 = 11.
    std::array<uint8_t, 81> states{};
    states.fill(kUndecided);
    for (int level = 0; level < kSceneLevels; ++level) {
        in.nextLine();
        if (in.wholeLine() == "2") continue;
        for (int row = 0; row < 9; ++row) states[static_cast<size_t>(level * 9 + row)] = static_cast<uint8_t>(in.integerIn(-1, 255));
    }
    plan.then([name = std::move(name), states](Engine& e) {
        const int script = e.scripts.find(name);
        // A script the game does not have is passed over. A set that is wholly undecided removes
        // the script's entry, so the map holds only scripts with at least one decided row.
        if (script < 1) return;
        bool allUndecided = true;
        for (uint8_t state : states) allUndecided = allUndecided && state == kUndecided;
        if (allUndecided) e.textmode.rowStates.erase(script);
        else e.textmode.rowStates[script] = states;
    });
}

// --- "b": boolean variables -----------------------------------------------------------

void writeBooleans(const Engine& e, SaveWriter& out) {
    for (const RGamebool& b : e.booleans)
        if (!b.name.empty()) out.raw("b").text(b.name).boolean(b.value).end();
}

void readBoolean(SaveReader& in, LoadPlan& plan) {
    std::string name = in.text();
    const bool value = in.boolean();
    plan.then([name = std::move(name), value](Engine& e) {
        const int index = e.booleans.find(name);
        // A boolean name the game does not know is dropped without a fault.
        if (index >= 1) e.booleans[index].value = value;
    });
}

// --- "i": number variables ------------------------------------------------------------

void writeNumbers(const Engine& e, SaveWriter& out) {
    for (const Rgameint& n : e.numbers)
        if (!n.name.empty())
            out.raw("i").text(n.name).integer(n.value).yesNo(n.flag).text(n.text).fraction(n.floatValue).end();
}

void readNumber(SaveReader& in, LoadPlan& plan) {
    Rgameint read;
    read.name = in.text();
    read.value = in.integer();
    read.flag = in.yesNo();
    read.text = in.text();
    read.floatValue = in.fraction();
    plan.then([read = std::move(read)](Engine& e) {
        // The step takes the first slot with an empty name and adds one only when no such slot is
        // left, and drops the number when the list is full. Entries with the same name are not
        // merged.
        for (Rgameint& slot : e.numbers)
            if (slot.name.empty()) return void(slot = read);
        if (!e.numbers.full()) e.numbers.add(read);
    });
}

// --- "u": running functions -----------------------------------------------------------

void writeFunctions(const Engine& e, SaveWriter& out) {
    for (const Rfunction& f : e.functions)
        if (!f.name.empty()) out.raw("u").text(f.name).integer(f.runCount).end();
}

void readFunction(SaveReader& in, LoadPlan& plan) {
    std::string name = in.text();
    const int runCount = in.integer();
    plan.then([name = std::move(name), runCount](Engine& e) {
        int free = 0;
        // Searching from the last slot down leaves `free` at the lowest empty slot: with slots 2
        // and 4 empty it ends at 2. A function already running under the same name is not started
        // twice.
        for (int slot = e.functions.size(); slot >= 1; --slot) {
            if (e.functions[slot].name == name) return;
            if (e.functions[slot].name.empty()) free = slot;
        }
        const int script = e.scripts.find(name);
        if (free == 0 || script < 1) return;  // no slot, or no script to take its lines from
        // The function takes its lines from the script of the same name, and its position is
        // rewound.
        e.functions[free] = Rfunction{name, runCount, e.scripts[script].script};
        e.script.functionPositions[free].rewind();
    });
}

// --- "z": text outputs ----------------------------------------------------------------

void writeTextOutputs(const Engine& e, SaveWriter& out) {
    for (int n = 1; n <= kTextOutputs; ++n) {
        // All 1000 outputs are written, with blanks beyond the engine's list, so every file from
        // this writer has "z" lines. Positions are rounded half to even.
        const RTextline& t = n <= e.textLines.size() ? e.textLines[n] : e.textLines.blank();
        out.raw("z").integer(n).yesNo(t.visible).text(t.sourceText).text(t.text);
        out.integer(roundHalfEven(t.x)).integer(roundHalfEven(t.y)).integer(t.font);
        writeColour(out, t.color);
        out.integer(t.bindKind).text(t.bindTarget).integer(t.targetX).integer(t.targetY);
        out.yesNo(t.hidden).integer(t.align).fraction(t.moveSpeed).end();
    }
}

void readTextOutput(SaveReader& in, LoadPlan& plan) {
    // Any "z" line marks the file as holding text outputs; a file without the "v" mark counts as
    // whole only then.
    plan.textOutputs = true;
    const int n = in.integerIn(1, kTextOutputs);
    RTextline t;
    t.visible = in.yesNo();
    t.sourceText = in.text();
    t.text = in.text();
    t.x = in.position();
    t.y = in.position();
    t.font = in.integer();
    t.color = readColour(in);
    t.bindKind = optionalInteger(in).value_or(0);
    t.bindTarget = in.text();
    // A missing target defaults to the position just read, rounded: x 10.5 gives 10.
    t.targetX = optionalInteger(in).value_or(static_cast<int>(roundHalfEven(t.x)));
    t.targetY = optionalInteger(in).value_or(static_cast<int>(roundHalfEven(t.y)));
    t.hidden = optionalField(in, [&] { return in.yesNo(); }).value_or(false);
    // The alignment is read raw and can never fail. "1" and "2" are kept; anything else, an empty
    // field or a missing field gives 0.
    const std::string_view align = in.hasField() ? in.raw() : "";
    t.align = align == "1" ? 1 : align == "2" ? 2 : 0;
    const std::optional<double> moveSpeed = optionalField(in, [&] { return in.fractionIn(0, kMaxGlideSpeed); });
    plan.then([n, t = std::move(t), moveSpeed](Engine& e) {
        // The list grows to n, so outputs beyond its current size can be restored.
        e.textLines.ensureSize(n);
        RTextline& target = e.textLines[n];
        // When the file has no glide speed, the output keeps its current speed.
        const double keptSpeed = target.moveSpeed;
        target = t;
        target.moveSpeed = moveSpeed.value_or(keptSpeed);
        // A loaded text is shown fully, not faded in again.
        target.fadeCounter = e.text.font(target.font).fadeTicks;
        target.fadeAlpha = 255;
        trackTextRefresh(e.text, n, target);
    });
}

// --- "m": items -----------------------------------------------------------------------

void writeItems(const Engine& e, SaveWriter& out) {
    for (const RItem& item : e.items)
        if (!item.name.empty()) out.raw("m").text(item.name).integer(item.state).end();
}

void readItem(SaveReader& in, LoadPlan& plan) {
    std::string name = in.text();
    const int state = in.integer();
    plan.then([name = std::move(name), state](Engine& e) {
        const int index = e.items.find(name);
        if (index < 1) return;
        RItem& item = e.items[index];
        item.state = state;
        // Queued next states are cleared along with the new state, and frameChanged is set.
        item.nextStates = {};
        item.frameChanged = true;
    });
}

// --- "r": rooms -----------------------------------------------------------------------

void writeWalkmap(const Walkmap& map, SaveWriter& out) {
    std::string line;
    // The whole walk grid is written on one line. Each row is either "2", when every cell is
    // blocked, or kColumns characters of "0" (free) and "1" (blocked).
    for (int y = 1; y <= Walkmap::kRows; ++y) {
        std::string row;
        bool allBlocked = true;
        for (int x = 1; x <= Walkmap::kColumns; ++x) {
            const bool blocked = map.blocked(x, y);
            allBlocked = allBlocked && blocked;
            row += blocked ? '1' : '0';
        }
        line += allBlocked ? "2" : row;
    }
    out.line(line);
}

using BlockedRows = std::vector<std::string>;  // per row: "" all blocked, or 192 of "0"/"1"

BlockedRows readWalkmap(SaveReader& in) {
    BlockedRows rows;
    in.nextLine();
    std::string_view line = in.wholeLine();
    for (int y = 1; y <= Walkmap::kRows && in.ok(); ++y) {
        // A row of "0" and "1" never starts with "2", so one character tells the two forms apart.
        // A row that is fully blocked is kept as an empty string.
        if (!line.empty() && line.front() == '2') {
            rows.emplace_back();
            line.remove_prefix(1);
            continue;
        }
        std::string_view row = line.substr(0, Walkmap::kColumns);
        // A short row means the line ran out before the last row. The fault then ends the loop
        // through in.ok().
        if (row.size() < Walkmap::kColumns || row.find_first_not_of("01") != std::string_view::npos)
            in.fail("walkmap row " + std::to_string(y) + " is not 192 cells of 0 and 1");
        rows.emplace_back(row);
        line.remove_prefix(row.size());
    }
    // Characters left over after the last row are also a fault.
    if (!line.empty()) in.fail("the walkmap line is longer than 96 rows");
    return rows;
}

void writeRooms(const Engine& e, SaveWriter& out) {
    for (const Rroom& room : e.rooms) {
        if (room.name.empty()) continue;
        // The fields are name, scroll X and Y, scroll target X and Y, light target RGB and light
        // RGB; the walk grid follows on the next line.
        out.raw("r").text(room.name).integer(room.scrollX).integer(room.scrollY);
        out.integer(room.scrollTargetX).integer(room.scrollTargetY);
        writeRgb(out, room.lightTarget);
        writeRgb(out, room.light);
        out.end();
        writeWalkmap(room.walkmap, out);
    }
}

void readRoom(SaveReader& in, LoadPlan& plan) {
    std::string name = in.text();
    const std::array<int, 4> scroll{in.integer(), in.integer(), in.integer(), in.integer()};
    std::optional<Rgb> lightTarget, light;
    // The lights may be missing from older files. present() checks only the first of the three
    // fields of each RGB.
    if (in.present()) lightTarget = readRgb(in);
    if (in.present()) light = readRgb(in);
    BlockedRows rows = readWalkmap(in);
    plan.then([=, name = std::move(name), rows = std::move(rows)](Engine& e) {
        const int index = e.rooms.find(name);
        if (index < 1) return;
        Rroom& room = e.rooms[index];
        room.scrollX = scroll[0];
        room.scrollY = scroll[1];
        room.scrollTargetX = scroll[2];
        room.scrollTargetY = scroll[3];
        if (lightTarget) room.lightTarget = *lightTarget;
        if (light) room.light = *light;
        // An empty row blocks every cell of that row; otherwise each "1" blocks its cell. Walkmap
        // coordinates start at 1, while the row strings start at 0.
        for (int y = 1; y <= static_cast<int>(rows.size()); ++y) {
            const std::string& row = rows[static_cast<size_t>(y - 1)];
            for (int x = 1; x <= Walkmap::kColumns; ++x)
                room.walkmap.setBlocked(x, y, row.empty() || row[static_cast<size_t>(x - 1)] == '1');
        }
    });
}

// --- "o": placed objects --------------------------------------------------------------

void writeObjects(const Engine& e, SaveWriter& out) {
    for (const Rroom& room : e.rooms) {
        if (room.name.empty()) continue;
        for (const Rroomobj& o : room.objects) {
            if (o.name.empty()) continue;
            // Each object line names both its room and its object, so the reader can find the
            // object in its room.
            out.raw("o").text(room.name).text(o.name).integer(o.state).integer(o.restoreState);
            out.integer(o.moveTargetX).integer(o.moveTargetY).integer(roundHalfEven(o.x)).integer(roundHalfEven(o.y));
            writeRgb(out, o.light);
            writeRgb(out, o.lightTarget);
            out.fraction(o.moveSpeed).end();
            // Object states are written signed, with 255 as "-1"; the character writer uses the
            // unsigned form.
            writeStates(out, o.nextStates, true);
        }
    }
}

// Fields after the state, each taken only when the file has it.
struct ObjectLine {
    int state = 0;
    std::optional<int> restoreState, moveTargetX, moveTargetY;
    std::optional<float> x, y;
    std::optional<Rgb> light, lightTarget;
    std::optional<double> moveSpeed;
    Array1<uint8_t, 10> nextStates{};
};

void readObject(SaveReader& in, LoadPlan& plan) {
    std::string roomName = in.text();
    std::string objectName = in.text();
    ObjectLine o;
    o.state = in.integer();
    // The optional integers are read in file order, and a blank or missing field leaves nullopt.
    for (std::optional<int>* field : {&o.restoreState, &o.moveTargetX, &o.moveTargetY})
        *field = optionalInteger(in);
    for (std::optional<float>* field : {&o.x, &o.y}) *field = optionalField(in, [&] { return in.position(); });
    o.light = optionalField(in, [&] { return readRgb(in); });
    o.lightTarget = optionalField(in, [&] { return readRgb(in); });
    o.moveSpeed = optionalField(in, [&] { return in.fractionIn(0, kMaxGlideSpeed); });
    // readStates moves to the next line, so every object line is followed by its states line.
    o.nextStates = readStates(in);
    plan.then([roomName = std::move(roomName), objectName = std::move(objectName), o](Engine& e) {
        const int room = e.rooms.find(roomName);
        // When the room or the object is not found, the step does nothing.
        const int index = room >= 1 ? e.rooms[room].findObject(objectName) : -1;
        if (index < 1) return;
        Rroomobj& target = e.rooms[room].object(index);
        target.state = o.state;
        // value_or keeps the object's current value for each field the file left out.
        target.restoreState = o.restoreState.value_or(target.restoreState);
        target.moveTargetX = o.moveTargetX.value_or(target.moveTargetX);
        target.moveTargetY = o.moveTargetY.value_or(target.moveTargetY);
        target.x = o.x.value_or(target.x);
        target.y = o.y.value_or(target.y);
        target.light = o.light.value_or(target.light);
        target.lightTarget = o.lightTarget.value_or(target.lightTarget);
        target.moveSpeed = o.moveSpeed.value_or(target.moveSpeed);
        target.nextStates = o.nextStates;
        target.frameChanged = true;
    });
}

// --- "g": groups ----------------------------------------------------------------------

void writeGroups(const Engine& e, SaveWriter& out) {
    for (int n = 1; n <= e.groups.size(); ++n) {
        const RGroup& group = e.groups[n];
        if (group.name.empty()) continue;
        out.raw("g").integer(n).text(group.name);
        for (const std::string& member : group.members) out.text(member);
        out.end();
    }
}

void readGroup(SaveReader& in, LoadPlan& plan) {
    const int n = in.integerIn(1, Capacity::groups);
    RGroup group;
    group.name = in.text();
    // Every member slot is read. Because text() goes through raw(), a line with fewer fields is a
    // fault. The writer writes every member, empty ones included.
    for (std::string& member : group.members) member = in.text();
    plan.then([n, group = std::move(group)](Engine& e) {
        // Group n may lie beyond the current end of the list.
        e.groups.ensureSize(n);
        e.groups[n].name = group.name;
        e.groups[n].members = group.members;
    });
}

// --- "c": characters ------------------------------------------------------------------

void writeCharacters(const Engine& e, SaveWriter& out) {
    for (const Rroomchar& c : e.characters) {
        if (c.name.empty()) continue;
        // The fields are name, room, x, y, goal, look, direction, animation state, three tint
        // values, three tint target values, font override, scale target and walk sound. A states
        // line, a scroll line and the inventory block follow.
        out.raw("c").text(c.name).text(c.roomName).fraction(c.x).fraction(c.y).integer(c.goalX).integer(c.goalY);
        out.integer(c.lookTo).integer(c.direction).integer(c.animState);
        for (uint8_t v : c.tint) out.integer(v);
        for (uint8_t v : c.tintTarget) out.integer(v);
        out.integer(c.fontOverride).integer(c.scaleTarget).text(c.walkSound).end();
        writeStates(out, c.nextStates, false);
        // Only the first inventory's scroll is saved; the step sets the other four to 1.
        out.integer(c.inventoryScroll[1]).end();
        writeInventories(out, c.inventoryItems, c.inventoryCounts);
    }
}

struct CharacterLine {
    std::string name, roomName, walkSound;
    float x = 0, y = 0;
    int goalX = 0, goalY = 0, lookTo = 0, direction = 1, animState = 1;
    std::optional<Rgb> tint, tintTarget;
    std::optional<int> fontOverride, scaleTarget;
    Array1<uint8_t, 10> nextStates{};
    int inventoryScroll = 1;
    Inventories inventories;
};

void readCharacter(SaveReader& in, LoadPlan& plan) {
    CharacterLine c;
    c.name = in.text();
    c.roomName = in.text();
    c.x = in.position();
    c.y = in.position();
    c.goalX = in.integer();
    c.goalY = in.integer();
    c.lookTo = in.integer();
    // The direction is stored as a uint8_t, hence the range.
    c.direction = in.integerIn(0, 255);
    c.animState = in.integer();
    c.tint = optionalField(in, [&] { return readRgb(in); });
    c.tintTarget = optionalField(in, [&] { return readRgb(in); });
    c.fontOverride = optionalInteger(in);
    c.scaleTarget = optionalInteger(in);
    // The walk sound is the last field and may be missing altogether.
    if (in.hasField()) c.walkSound = in.text();
    c.nextStates = readStates(in);
    in.nextLine();
    c.inventoryScroll = in.integer();
    c.inventories = readInventories(in);
    // The walk sound is restored by running setwalksound once every step has been applied, not by
    // setting a field.
    if (!c.walkSound.empty()) plan.commands.push_back("setwalksound (" + c.name + " ; " + c.walkSound + ")");
    plan.then([c = std::move(c)](Engine& e) {
        const int index = e.characters.find(c.name);
        if (index < 1) return;
        Rroomchar& target = e.characters[index];
        target.roomName = c.roomName;
        target.x = c.x;
        target.y = c.y;
        target.goalX = c.goalX;
        target.goalY = c.goalY;
        target.lookTo = c.lookTo;
        target.direction = static_cast<uint8_t>(c.direction);
        target.animState = c.animState;
        // Tint values were checked to lie in 0..255 when read, so the casts to uint8_t keep each
        // value.
        if (c.tint) target.tint = {{static_cast<uint8_t>(c.tint->r), static_cast<uint8_t>(c.tint->g), static_cast<uint8_t>(c.tint->b)}};
        if (c.tintTarget)
            target.tintTarget = {{static_cast<uint8_t>(c.tintTarget->r), static_cast<uint8_t>(c.tintTarget->g),
                                  static_cast<uint8_t>(c.tintTarget->b)}};
        target.fontOverride = c.fontOverride.value_or(target.fontOverride);
        const int def = e.characterDefs.valid(target.characterIndex) ? target.characterIndex : -1;
        // Without a scale in the file, the scale of the character's definition is used when the
        // definition is valid; otherwise the current target stays.
        target.scaleTarget = c.scaleTarget.value_or(def >= 1 ? e.characterDefs[def].scale : target.scaleTarget);
        target.arrivalCommand.clear();
        target.scalePercent = target.scaleTarget;
        target.plannedGoalX = target.plannedGoalY = 99;
        target.nextStates = c.nextStates;
        target.inventoryScroll = {{c.inventoryScroll, 1, 1, 1, 1}};
        target.inventoryItems = c.inventories.items;
        target.inventoryCounts = c.inventories.counts;
        target.frameChanged = true;
    });
}

// --- "l": language, "d": run speed ----------------------------------------------------

void writeLanguage(const Engine& e, SaveWriter& out) { out.raw("l").integer(e.script.currentLanguage).end(); }

void readLanguage(SaveReader& in, LoadPlan& plan) {
    // The language goes through switchInterfaceLanguage instead of being stored directly.
    const int language = in.integerIn(0, Capacity::languages);
    plan.then([language](Engine& e) { switchInterfaceLanguage(e, language); });
}

void writeRunSpeed(const Engine& e, SaveWriter& out) { out.raw("d").fraction(e.motion.runSpeed).end(); }

void readRunSpeed(SaveReader& in, LoadPlan& plan) {
    // The run speed is held to 0.5..3.0, so a value of 4 is a fault.
    const double runSpeed = in.fractionIn(kMinRunSpeed, kMaxRunSpeed);
    plan.then([runSpeed](Engine& e) { e.motion.runSpeed = runSpeed; });
}

// The table's order is the write order. The four untagged rows are read by position and must stay
// first, in this order. "v" follows them, and "e" comes last because reading it requires the end
// of the file.
constexpr SaveGroup kGroups[] = {
    {"", writeHead, readHead},
    {"", writeDelayedCommands, readDelayedCommands},
    {"", writeTextScene, readTextScene},
    {"", writeGlobalInventories, readGlobalInventories},
    {"v", writeFormatMark, readFormatMark},
    {"t", writeRowStates, readRowStates},
    {"b", writeBooleans, readBoolean},
    {"i", writeNumbers, readNumber},
    {"u", writeFunctions, readFunction},
    {"z", writeTextOutputs, readTextOutput},
    {"m", writeItems, readItem},
    {"r", writeRooms, readRoom},
    {"o", writeObjects, readObject},
    {"g", writeGroups, readGroup},
    {"c", writeCharacters, readCharacter},
    {"x", writeParticles, readParticles},
    {"f", writeEffects, readEffects},
    {"1", writeDarkAndZoom, readDarkAndZoom},
    {"2", writeLightning, readLightning},
    {"3", writeEffectSettings, readEffectSettings},
    {"l", writeLanguage, readLanguage},
    {"d", writeRunSpeed, readRunSpeed},
    {"e", writeEndMark, readEndMark},
};

}  // namespace

std::span<const SaveGroup> saveGroups() { return kGroups; }

std::string writeSaveText(const Engine& engine) {
    SaveWriter out;
    for (const SaveGroup& group : kGroups)
        if (group.write) group.write(engine, out);
    return out.contents();
}

SaveParse readSaveText(std::string_view contents) {
    SaveParse result;
    SaveReader in(contents);
    LoadPlan& plan = result.plan;
    for (const SaveGroup& group : kGroups)
        if (group.tag.empty()) group.read(in, plan);
    while (in.ok() && !in.atEnd()) {
        in.nextLine();
        const std::string_view tag = in.raw();
        const SaveGroup* found = nullptr;
        for (const SaveGroup& group : kGroups)
            if (!group.tag.empty() && group.tag == tag) found = &group;
        // An unknown tag is a fault rather than a line passed over.
        if (!found) in.fail("'" + std::string(tag) + "' is not a known line");
        else found->read(in, plan);
    }
    // Example: a file with "v" that is cut off before "e" is refused, and an older file without
    // "v" needs at least one "z" line.
    if (in.ok() && (plan.formatMark ? !plan.endMark : !plan.textOutputs)) in.fail("the file ends early");
    if (!in.ok()) {
        result.error = in.error();
        result.line = in.errorLine();
        // The plan is emptied on a fault, so a partial load can never be applied.
        result.plan = LoadPlan{};
    }
    return result;
}

}  // namespace tessaly

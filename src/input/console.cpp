/*
 * Runs the developer console. Keys edit an input line, and Enter trims it and hands it to runWord:
 * either an inspection word that writes marked lines to the log, or a script command run through
 * executeCommand. Lines the engine writes start with kEngineMark, and the lines the user entered
 * do not. The input history walks back over only the unmarked lines, with konsole.cursor counting
 * how far back it is. konsole.scroll moves the log view in steps of two. Opening the console
 * disables the mouse and hides its cursor, and closing it restores both.
 */
#include "input/console.h"

#include <algorithm>
#include <cstdio>

#include "input/keyboard.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/game_info.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// A rule line is the mark followed by 32 dashes. logHeading puts a title between two of them.
const std::string kRule = std::string(1, kEngineMark) + std::string(32, '-');
// Completion lists show at most 40 names, followed by " ...".
constexpr size_t kMaxListedCandidates = 40;

// A leading kEngineMark makes a line engine output, which keeps it out of the input history.
std::string mark(const std::string& text) { return std::string(1, kEngineMark) + text; }
void logMarked(Engine& engine, const std::string& text) { consoleLog(engine, mark(text)); }

void logHeading(Engine& engine, const std::string& title) {
    consoleLog(engine, kRule);
    logMarked(engine, title);
    consoleLog(engine, kRule);
}

std::string rounded(double v) { return std::to_string(roundHalfEven(v)); }
std::string rgbText(int r, int g, int b) {
    return std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
}

// The n-th unmarked log line counted back from the newest (n from 1).
std::string historyLine(const Engine& engine, int n) {
    const LineList& log = engine.konsole.log;
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if ((it->empty() || (*it)[0] != kEngineMark) && --n == 0) return *it;
    return {};
}

// --- Inspection words ---------------------------------------------------------------

// The name after a word: from the given character on (1-based), trimmed.
std::string nameFrom(const std::string& line, size_t from) {
    // The position is 1-based: "room hall" from 5 gives "hall". A line too short to reach that
    // position gives an empty name.
    return from - 1 < line.size() ? trim(std::string_view(line).substr(from - 1)) : std::string();
}

void inspectRoom(Engine& engine, const std::string& line) {
    // A room is inspected with its name taken from the line as typed, not the lowered one.
    const std::string name = nameFrom(line, 5);
    // Names are compared as typed; rooms are stored in lower case.
    for (const Rroom& room : engine.rooms) {
        // Rooms without a name are skipped. The first room matching the name is the only one
        // shown.
        if (room.name.empty() || room.name != name) continue;
        logHeading(engine, "Room \"" + name + "\"");
        logMarked(engine, "Width : " + std::to_string(room.width) + " Height : " + std::to_string(room.height));
        // Scroll is shown in whole cells. The cell size is at least 1, so a 0 size cannot divide:
        // scrollX 320 with cell 16 shows 20.
        const int cell = std::max(engine.cellSize, 1);
        logMarked(engine, "Viewposition : " + std::to_string(room.scrollX / cell) + "/" + std::to_string(room.scrollY / cell));
        logMarked(engine, "Light : " + rgbText(room.lightTarget.r, room.lightTarget.g, room.lightTarget.b));
        return;
    }
    logMarked(engine, "Room \"" + name + "\" not found.");
}

void inspectObject(Engine& engine, const std::string& line) {
    // The name starts after "object" and one more character: "objectives" asks for "ves".
    const std::string name = nameFrom(line, 8);
    for (const Rroom& room : engine.rooms) {
        if (room.name.empty()) continue;
        // Object slots are searched up to objectCount, never past the stored objects. The first
        // match in room order wins.
        for (int i = 1; i <= std::min<int>(room.objectCount, static_cast<int>(room.objects.size())); ++i) {
            const Rroomobj& object = room.object(i);
            if (object.name != name) continue;
            logHeading(engine, "Object \"" + name + "\"");
            logMarked(engine, "State : " + std::to_string(object.state));
            logMarked(engine, "Position : " + rounded(object.x) + "/" + rounded(object.y));
            logMarked(engine, "Light : " + rgbText(object.light.r, object.light.g, object.light.b));
            return;
        }
    }
    logMarked(engine, "Object \"" + name + "\" not found.");
}

// The walk cell size of a room; 0 when no room has that name.
double walkCellOf(const Engine& engine, const std::string& roomName) {
    // A fine walkmap cell is gameWidth / 64, so a 640-wide game gives 10. Other rooms use the
    // engine's cellSize.
    const int index = engine.rooms.find(roomName);
    if (!engine.rooms.valid(index)) return 0.0;
    return engine.rooms[index].fineWalkmap ? engine.gameWidth / 64.0 : engine.cellSize;
}

void inspectCharacter(Engine& engine, const std::string& lowered) {
    // The name comes from the lowered line, so characters are matched in lower case, unlike rooms
    // and objects. runWord rewrites "character" to "char", so the name starts at position 5 either
    // way.
    const std::string name = nameFrom(lowered, 5);
    for (int i = 1; i <= std::min(engine.characterCount, engine.characters.size()); ++i) {
        const Rroomchar& c = engine.characters[i];
        if (c.name.empty() || c.name != name) continue;
        logHeading(engine, "Character \"" + name + "\"");
        logMarked(engine, "Where : " + c.roomName);
        logMarked(engine, "Char Zoom : " + std::to_string(c.scalePercent) + "%");
        logMarked(engine, "Position  (Pixel): " + rounded(c.x) + "/" + rounded(c.y));
        // A character in a room that does not exist has no walkmap position: left out.
        if (const double cell = walkCellOf(engine, c.roomName); cell > 0) {
            // The remainder is subtracted before dividing, and the 1-based cell is truncated. With
            // x 95, remainderX 5 and cell 10 this gives column 10.
            const long long column = truncToward((c.x - c.remainderX) / cell) + 1;
            const long long row = truncToward((c.y - c.remainderY) / cell) + 1;
            logMarked(engine, "Position  (Walkmap): " + std::to_string(column) + "/" + std::to_string(row));
        }
        logMarked(engine, "Light : " + rgbText(c.tint[1], c.tint[2], c.tint[3]));
        return;
    }
    logMarked(engine, "Character \"" + name + "\" not found.");
}

void listFunctions(Engine& engine) {
    logHeading(engine, "Functions currently running");
    bool any = false;
    // Only named function slots count as running.
    for (const Rfunction& f : engine.functions) {
        if (f.name.empty()) continue;
        logMarked(engine, "   -" + f.name);
        any = true;
    }
    if (!any) logMarked(engine, "The are no functions in progress.");
}

void countVariables(Engine& engine) {
    // The count is the number of named entries in the numbers list.
    const auto used = std::count_if(engine.numbers.begin(), engine.numbers.end(),
                                    [](const Rgameint& v) { return !v.name.empty(); });
    logMarked(engine, "There are currently " + std::to_string(used) + " numbers and strings in use.");
}

void listTextOutputs(Engine& engine) {
    logHeading(engine, "Textout Strings used so far");
    // Text lines are 1-based, and empty entries are skipped. These lines are logged without the
    // mark, starting with their number, so they join the input history.
    for (int k = 1; k <= engine.textLines.size(); ++k) {
        std::string shown = engine.textLines[k].text;
        if (shown.empty()) continue;
        if (shown[0] == kEngineMark) shown.erase(0, 1);
        consoleLog(engine, std::to_string(k) + ": " + shown);
    }
}

// Any other line runs as a script command; it is logged after it has run, so what it
// logs itself stands above it. A conversion error is reported and the game goes on.
void runTypedCommand(Engine& engine, const std::string& line) {
    // Only a ConversionError is caught and logged. Any other exception leaves the function before
    // the line is logged.
    try {
        executeCommand(engine, line);
    } catch (const ConversionError& error) {
        logMarked(engine, error.what());
    }
    consoleLog(engine, line);
}

// What a word does with the input line once it has run.
enum class AfterWord { clear, keep };

// Words are matched on the lowered line, so "ROOM hall" works too. Each inspection logs the typed
// line first, so it enters the history. "room " needs its blank, while "object" and "character" do
// not. A "timer" line is neither logged nor run, but its input is cleared.
AfterWord runWord(Engine& engine, const std::string& line, std::string lowered) {
    if (startsWith(lowered, "room ")) {
        consoleLog(engine, line);
        inspectRoom(engine, line);
    } else if (startsWith(lowered, "object")) {
        consoleLog(engine, line);
        inspectObject(engine, line);
    } else if (startsWith(lowered, "character") || startsWith(lowered, "char ")) {
        if (startsWith(lowered, "character")) lowered = "char " + lowered.substr(9);
        consoleLog(engine, line);
        inspectCharacter(engine, lowered);
    } else if (startsWith(lowered, "functions")) {
        consoleLog(engine, line);
        listFunctions(engine);
    } else if (startsWith(lowered, "variables")) {
        consoleLog(engine, line);
        countVariables(engine);
        return AfterWord::keep;
    } else if (startsWith(lowered, "textouts")) {
        consoleLog(engine, line);
        listTextOutputs(engine);
        return AfterWord::keep;
    } else if (startsWith(lowered, "timer")) {
        // Timer commands cannot be run from the console.
    } else {
        runTypedCommand(engine, line);
    }
    return AfterWord::clear;
}

// --- Console keys -------------------------------------------------------------------

void scrollBack(Engine& engine) {
    Rkonsole& k = engine.konsole;
    // The view moves in steps of two, and only while more than two log lines lie beyond the
    // current scroll.
    if (k.scroll + 2 < static_cast<int>(k.log.size())) k.scroll += 2;
}

void scrollForward(Engine& engine) {
    Rkonsole& k = engine.konsole;
    if (k.scroll > 0) k.scroll -= 2;
}

void historyBack(Engine& engine) {
    Rkonsole& k = engine.konsole;
    // Cursor 0 is the fresh input line, and plainLineCount bounds how far back it goes.
    if (k.cursor >= k.plainLineCount) return;
    ++k.cursor;
    k.input = historyLine(engine, k.cursor);
}

void historyForward(Engine& engine) {
    Rkonsole& k = engine.konsole;
    if (k.cursor <= 0) return;
    --k.cursor;
    // Coming back to 0 empties the input line, as for a fresh line.
    k.input = k.cursor > 0 ? historyLine(engine, k.cursor) : std::string();
}

void enterLine(Engine& engine) {
    Rkonsole& k = engine.konsole;
    // Enter restarts the history and scroll. Trimming affects only blanks: "  room hall  " becomes
    // "room hall", and a line of blanks becomes empty and is not run.
    k.cursor = 0;
    k.scroll = 0;
    // Only the blank counts as space here.
    const size_t first = k.input.find_first_not_of(' ');
    k.input = first == std::string::npos ? std::string() : k.input.substr(first, k.input.find_last_not_of(' ') - first + 1);
    if (!k.input.empty()) dispatchConsoleLine(engine, k.input);
}

// Pairs a virtual key with its handler. consoleKeyDown runs the first entry matching the key, and
// any other key does nothing.
struct ConsoleKey {
    int key;
    void (*handle)(Engine&);
};

constexpr ConsoleKey kConsoleKeys[] = {
    {vk::pageUp, scrollBack},   {vk::pageDown, scrollForward}, {vk::up, historyBack},
    {vk::down, historyForward}, {vk::enter, enterLine},        {vk::tab, completeConsoleInput},
};

// --- Completion ---------------------------------------------------------------------

constexpr std::string_view kInspectionWords[] = {"room ", "object ", "char ", "character ", "functions", "variables", "textouts"};

// The list must not be empty, since the first name seeds the prefix. Each further name can only
// shorten it: setx, sety and show give "s".
std::string commonPrefix(const std::vector<std::string>& names) {
    std::string prefix = names.front();
    for (const std::string& name : names) {
        size_t n = 0;
        while (n < prefix.size() && n < name.size() && prefix[n] == name[n]) ++n;
        prefix.resize(n);
    }
    return prefix;
}

}  // namespace

bool consoleVisible(const Engine& engine) { return engine.konsole.visible; }

void openConsole(Engine& engine) {
    engine.konsole.visible = true;
    engine.mouse.mouseDisabled = true;
    engine.mouse.cursorShown = false;
}

void closeConsoleByEscape(Engine& engine) {
    engine.konsole.visible = false;
    engine.mouse.mouseDisabled = false;
    engine.mouse.cursorShown = true;
}

void closeConsole(Engine& engine) {
    closeConsoleByEscape(engine);
    engine.konsole.cursor = 0;
    engine.konsole.scroll = 0;
}

void toggleConsole(Engine& engine) {
    if (engine.konsole.visible)
        closeConsole(engine);
    else
        openConsole(engine);
}

void consoleKeyDown(Engine& engine, int key) {
    for (const ConsoleKey& entry : kConsoleKeys)
        if (entry.key == key) return entry.handle(engine);
}

void consoleKeyPress(Engine& engine, unsigned char c) {
    std::string& input = engine.konsole.input;
    // Backspace removes the last character, if there is one.
    if (c == vk::backspace) {
        if (!input.empty()) input.pop_back();
        return;
    }
    static constexpr std::string_view kRefused = "{}^\x7F\xB6";
    // Control characters below 32 and the characters in kRefused are not added to the input.
    if (c > 31 && kRefused.find(static_cast<char>(c)) == std::string_view::npos) input.push_back(static_cast<char>(c));
}

void dispatchConsoleLine(Engine& engine, std::string line) {
    // The lowered copy is used only for matching words. The original line is what gets logged and
    // run.
    if (runWord(engine, line, toLower(line)) == AfterWord::clear) engine.konsole.input.clear();
}

// The typed word is lowered but the names are not, so only names whose stored form begins with the
// lowered word are offered. Sorting and dropping duplicates lists a name found twice only once.
std::vector<std::string> completionCandidates(const Engine& engine, const std::string& word, bool commandPosition) {
    const std::string lowered = toLower(word);
    std::vector<std::string> names;
    auto offer = [&](std::string_view name) {
        if (!name.empty() && startsWith(name, lowered)) names.emplace_back(name);
    };
    if (commandPosition) {
        for (const CommandRow& row : allCommandRows()) offer(row.name);
        for (std::string_view w : kInspectionWords) offer(w);
    } else {
        for (const Rgameint& v : engine.numbers) offer(v.name);
        for (const RGamebool& b : engine.booleans) offer(b.name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void completeConsoleInput(Engine& engine) {
    std::string& input = engine.konsole.input;
    // The word being typed starts after the last separator; before any "(" it is the
    // command name, inside the arguments a variable name.
    const size_t separator = input.find_last_of("(;[ ,");
    // "say(ab" gives separator "(" at index 3, start 4 and word "ab" in argument position. "ro"
    // gives start 0, command position.
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    const bool commandPosition = input.find('(') == std::string::npos && start == 0;
    const std::string word = input.substr(start);
    // An empty word in command position does nothing. Inside the arguments, an empty word offers
    // every number and boolean name.
    if (word.empty() && commandPosition) return;
    std::vector<std::string> names = completionCandidates(engine, word, commandPosition);
    if (names.empty()) return;
    const std::string prefix = commonPrefix(names);
    // A longer common prefix, or a single candidate, replaces the word. Several candidates sharing
    // only the typed word are listed in the log instead.
    if (prefix.size() > word.size() || names.size() == 1) {
        input = input.substr(0, start) + prefix;
        return;
    }
    std::string list;
    for (size_t i = 0; i < names.size() && i < kMaxListedCandidates; ++i) list += (i ? " " : "") + names[i];
    if (names.size() > kMaxListedCandidates) list += " ...";
    logMarked(engine, list);
}

void gameInfoKeyUp(Engine& engine, int key) {
    GameInfoState& info = engine.keyboard.gameInfo;
    if (key == 'N') {
        // "N" moves to the next page only when the current page was full, otherwise it goes back
        // to page 1. "1" to "3" pick the kind and restart at page 1.
        info.gameInfoMore = gameInfoPageRows(engine).full;
        info.gameInfoPage = info.gameInfoMore ? info.gameInfoPage + 1 : 1;
    } else if (key >= '1' && key <= '3') {
        info.gameInfoKind = key - '0';
        info.gameInfoPage = 1;
    }
}

}  // namespace tessaly

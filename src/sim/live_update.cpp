/*
 * Applies a script update file found in the game directory, then deletes it. The first line is a
 * header whose first character picks the kind. The rest of the header names the target: a script,
 * an item, a room, a character number, a room object in a room, or a walkmap cell in a room. The
 * other lines replace that target's script, with comments stripped. Every update is logged to the
 * console, including one whose target is missing.
 */
#include "sim/live_update.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>

#include "data/game_reader.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// The editor writes single scripts; anything larger is no script update.
constexpr std::uintmax_t kMaxUpdateBytes = 16u << 20;

// Each log line starts with the engine mark character.
const std::string kMark(1, kEngineMark);

void log(Engine& engine, const std::string& text) { consoleLog(engine, kMark + text); }

struct Update {
    std::string header;
    LineList lines;
};

// The first line is the header. A trailing carriage return is dropped from every line, so CRLF
// files read the same as LF files. Returns nothing when the file cannot be opened.
std::optional<Update> readUpdate(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Update update;
    auto next = [&](std::string& line) {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    next(update.header);
    std::string line;
    while (next(line)) update.lines.push_back(line);
    if (update.lines.empty()) update.lines.emplace_back();  // a header alone gives one empty line
    return update;
}

void replaceScript(LineList& target, LineList lines) {
    target = std::move(lines);
    stripComments(target);
}

// `position` is 1-based. Example: the header "0Intro" from position 2 gives "intro"; a header
// shorter than `position` gives an empty name.
std::string lowerFrom(const std::string& header, size_t position) {
    return header.size() >= position ? toLower(header.substr(position - 1)) : std::string();
}

// The characters from `position` (1-based) as a number, or nothing.
std::optional<int> numberAt(const std::string& header, size_t position, size_t count) {
    int value = 0;
    if (header.size() < position) return std::nullopt;
    const std::string text = header.substr(position - 1, count);
    if (!tryParseInt(text, value)) return std::nullopt;
    return value;
}

void notANumber(Engine& engine, const std::string& text) {
    log(engine, "Script-Update: '" + text + "' is not a valid integer value.");
}

template <class TableT>
LineList* scriptNamed(TableT& table, const std::string& name) {
    const int index = table.find(name);
    return index < 1 ? nullptr : &table[index].script;
}

// The name is logged before the target is checked, so a log entry does not mean the update was
// applied.
void updateNamed(Engine& engine, Update& update, const char* kind, LineList* target) {
    const std::string name = lowerFrom(update.header, 2);
    log(engine, std::string("Script-Update received for ") + kind + " : " + name + ".");
    // A target that does not exist consumes the file; the received line is all the log shows.
    if (!target) return;
    replaceScript(*target, std::move(update.lines));
}

void updateScript(Engine& engine, Update& update) {
    updateNamed(engine, update, "Script", scriptNamed(engine.scripts, lowerFrom(update.header, 2)));
}
void updateItem(Engine& engine, Update& update) {
    updateNamed(engine, update, "Item", scriptNamed(engine.items, lowerFrom(update.header, 2)));
}
void updateRoom(Engine& engine, Update& update) {
    updateNamed(engine, update, "Room", scriptNamed(engine.rooms, lowerFrom(update.header, 2)));
}

void updateCharacter(Engine& engine, Update& update) {
    // The header "73" selects character 3. A slot with an empty name is treated as unused and left
    // alone.
    const std::string number = lowerFrom(update.header, 2);
    log(engine, "Script-Update received for Character : " + number + ".");
    int index = 0;
    if (!tryParseInt(number, index)) return notANumber(engine, number);
    if (!engine.characters.valid(index) || engine.characters[index].name.empty()) return;
    replaceScript(engine.characters[index].script, std::move(update.lines));
}

Rroom* roomNamedFrom(Engine& engine, const Update& update, size_t position) {
    const std::string name = lowerFrom(update.header, position);
    const int index = engine.rooms.find(name);
    return index < 1 ? nullptr : &engine.rooms[index];
}

// Layout: the kind, a three-character object number at positions 2-4, then the room name from
// position 5. Example: "6123kitchen" means object 123 of room kitchen. An unknown room returns
// before the number is checked.
void updateRoomObject(Engine& engine, Update& update) {
    log(engine, "Script-Update received for Roomobject.");
    Rroom* room = roomNamedFrom(engine, update, 5);
    if (!room) return;
    const std::optional<int> number = numberAt(update.header, 2, 3);
    if (!number) return notANumber(engine, update.header.substr(1, 3));
    if (*number < 1 || *number > static_cast<int>(room->objects.size()) || room->object(*number).name.empty()) return;
    replaceScript(room->object(*number).script, std::move(update.lines));
}

// Layout: the kind, x at positions 2-3, y at 4-5, then the room from position 6. Example:
// "51215cellar" means cell 12,15 of cellar. Only a cell that already has a script is replaced.
void updateWalkmapCell(Engine& engine, Update& update) {
    log(engine, "Script-Update received for Walkmapscript.");
    Rroom* room = roomNamedFrom(engine, update, 6);
    if (!room) return;
    const std::optional<int> x = numberAt(update.header, 2, 2);
    const std::optional<int> y = numberAt(update.header, 4, 2);
    if (!x || !y) return notANumber(engine, update.header.substr(1, 4));
    if (!room->walkmap.hasScript(*x, *y)) return;
    replaceScript(room->walkmap.editCellScript(*x, *y), std::move(update.lines));
}

struct UpdateKind {
    char key;
    void (*apply)(Engine&, Update&);
};

// The header's first character selects the handler. Any other character matches nothing, and the
// file is simply discarded.
constexpr std::array<UpdateKind, 6> kKinds = {{
    {'0', updateScript},
    {'1', updateItem},
    {'8', updateRoom},
    {'7', updateCharacter},
    {'6', updateRoomObject},
    {'5', updateWalkmapCell},
}};

void apply(Engine& engine, Update& update) {
    if (update.header.empty()) return;
    for (const UpdateKind& kind : kKinds)
        if (kind.key == update.header[0]) return kind.apply(engine, update);
}

}  // namespace

// A size that cannot be read is logged as too large as well. The file is removed after any
// attempt, so each update is applied at most once. A failed removal is ignored through `ec`.
void applyScriptUpdate(Engine& engine) {
    std::error_code ec;
    const std::filesystem::path file = engine.paths.gameDir / kScriptUpdateFile;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size <= kMaxUpdateBytes) {
        if (std::optional<Update> update = readUpdate(file)) apply(engine, *update);
    } else {
        log(engine, "Script-Update ignored: the file is too large.");
    }
    std::filesystem::remove(file, ec);
}

}  // namespace tessaly

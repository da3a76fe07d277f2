#include "app/game_check.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <ostream>
#include <sstream>

#include "data/game_reader.h"
#include "data/media.h"
#include "platform/files.h"
#include "platform/impl/zip_archive.h"
#include "script/command_signatures.h"
#include "script/dispatch.h"
#include "world/engine.h"
#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string fromColumn(std::string_view line, size_t column) {
    return column - 1 < line.size() ? std::string(line.substr(column - 1)) : std::string();
}

// The block headers of a game text: where each starts and the name as the author wrote it.
struct Header {
    int line;
    std::string name;
};

// Only the header lines of a large file are kept (a fine walkmap line alone is 36 kB).
std::vector<std::string> readHeaderLines(const fs::path& file, std::vector<int>& numbers) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!startsWith(line, "//") && !startsWith(line, ";;")) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        numbers.push_back(n);
    }
    return lines;
}

std::vector<Header> headers(const std::vector<std::string>& lines, std::string_view prefix, size_t nameColumn) {
    std::vector<Header> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (startsWith(lines[i], prefix)) found.push_back({static_cast<int>(i) + 1, fromColumn(lines[i], nameColumn)});
    return found;
}

struct GameFiles {
    std::string name001, name002, name003;
    std::vector<std::string> headers002;  // the block headers of the *.002 file
    std::vector<int> headerLines002;      // and their lines
    std::vector<std::string> lines003;
};

// The first 64 kB of a file: enough for the header of every picture format.
std::optional<std::string> fileStart(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(size_t{1} << 16, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

struct PictureSize {
    int width = 0, height = 0;
};

int littleEndian16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
int bigEndian16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]);
}

// The size a picture file declares in its header, read without decoding it.
std::optional<PictureSize> jpegSize(const std::string& b) {
    for (size_t at = 2; at + 9 < b.size();) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        const int marker = static_cast<unsigned char>(b[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return PictureSize{bigEndian16(b, at + 7), bigEndian16(b, at + 5)};
        at += 2 + static_cast<size_t>(bigEndian16(b, at + 2));
    }
    return std::nullopt;
}

std::optional<PictureSize> pictureSize(const std::string& b, std::string_view extension) {
    if (extension == ".bmp" && b.size() >= 26)
        return PictureSize{littleEndian16(b, 18), std::abs(static_cast<int16_t>(littleEndian16(b, 22)))};
    if (extension == ".gif" && b.size() >= 10) return PictureSize{littleEndian16(b, 6), littleEndian16(b, 8)};
    if (extension == ".tga" && b.size() >= 16) return PictureSize{littleEndian16(b, 12), littleEndian16(b, 14)};
    if (extension == ".png" && b.size() >= 24) return PictureSize{bigEndian16(b, 18), bigEndian16(b, 22)};
    if (extension == ".jpg" || extension == ".pnj") return jpegSize(b);
    return std::nullopt;
}

class FolderCheck {
public:
    FolderCheck(const Engine& engine, GameFiles files, ArchiveService& archive, fs::path scratch)
        : engine_(engine), files_(std::move(files)), archive_(archive), scratch_(std::move(scratch)) {}

    std::vector<Diagnostic> run() {
        collectNames();
        collectScripts();
        checkDefinitions();
        std::vector<Diagnostic> found = checkScripts(names_, scripts_);
        diagnostics_.insert(diagnostics_.begin(), found.begin(), found.end());
        checkHeader();
        checkCursorsAndActions();
        checkRooms();
        checkRoomPictures();
        checkCharacters();
        return std::move(diagnostics_);
    }

private:
    const Engine& engine_;
    GameFiles files_;
    ArchiveService& archive_;
    fs::path scratch_;
    GameNames names_;
    std::vector<ScriptText> scripts_;
    std::vector<Diagnostic> diagnostics_;
    std::vector<Header> roomHeaders_, characterHeaders_, objectHeaders_;

    void report(const std::string& file, int line, Severity severity, std::string message) {
        diagnostics_.push_back({file, line, severity, std::move(message)});
    }

    static std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

    std::vector<Header> headers002(std::string_view prefix, size_t nameColumn) const {
        std::vector<Header> found = headers(files_.headers002, prefix, nameColumn);
        for (Header& h : found) h.line = files_.headerLines002[static_cast<size_t>(h.line - 1)];
        return found;
    }

    void collectNames() {
        roomHeaders_ = headers002("//Room", 8);
        characterHeaders_ = headers002("//Rcharacter", 14);
        objectHeaders_ = headers002(";;Roomobject", 14);
        for (const Header& h : roomHeaders_) names_.rooms.add(h.name);
        for (const Header& h : characterHeaders_) names_.characters.add(h.name);
        for (const Header& h : objectHeaders_) names_.roomObjects.add(h.name);
        for (const Header& h : headers002("//Item", 8)) names_.items.add(h.name);
        for (const Header& h : headers(files_.lines003, "//Cutscene", 12)) names_.scripts.add(h.name);
        const std::pair<NameSet*, const Rmediaspeicher*> pools[] = {{&names_.images, &engine_.imagePool},
                                                                    {&names_.sounds, &engine_.soundPool},
                                                                    {&names_.music, &engine_.musicPool},
                                                                    {&names_.movies, &engine_.moviePool}};
        for (const auto& [set, pool] : pools)
            for (const std::string& name : pool->names) set->add(name);
        for (int a = 1; a <= engine_.actionCount; ++a) names_.actions.add(engine_.actionNames[a].key);
        for (const RGamebool& b : engine_.booleans) names_.booleans.add(b.name);
        names_.fontCount = engine_.fontCount;
    }

    // The script blocks of the scripts file, each with the file lines of its script lines;
    // empty lines are left out as the reader leaves them out.
    void collectScripts() {
        const std::vector<std::string>& lines = files_.lines003;
        for (size_t i = 2; i < lines.size();) {
            if (!startsWith(lines[i], "//")) {
                ++i;
                continue;
            }
            const std::string& header = lines[i];
            ScriptText script{files_.name003, {}, {}, scriptKind(header)};
            for (++i; i < lines.size() && !startsWith(lines[i], "//"); ++i) {
                if (lines[i].empty()) continue;
                script.lines.push_back(lines[i]);
                script.lineNumbers.push_back(static_cast<int>(i) + 1);
            }
            const int headerLine = static_cast<int>(i) - static_cast<int>(script.lines.size());
            checkScriptTarget(header, script.lineNumbers.empty() ? headerLine : script.lineNumbers.front() - 1);
            if (script.lines.empty()) continue;
            stripComments(script.lines);
            scripts_.push_back(std::move(script));
        }
        files_.lines003 = {};
    }

    static ScriptKind scriptKind(std::string_view header) {
        for (std::string_view prefix : {"//Room", "//Item", "//Character", "//Object"})
            if (startsWith(header, prefix)) return ScriptKind::events;
        return ScriptKind::statements;
    }

    // A script whose owner is missing is attached to another owner by the reader: the
    // author's script then answers somewhere else, or nowhere.
    void checkScriptTarget(const std::string& header, int line) {
        struct Target {
            std::string_view prefix;
            size_t column;
            const NameSet& names;
            const char* what;
        };
        const Target targets[] = {{"//Room", 8, names_.rooms, "room"},
                                  {"//Item", 8, names_.items, "item"},
                                  {"//Character", 13, names_.characters, "character"}};
        for (const Target& t : targets)
            if (startsWith(header, t.prefix)) {
                const std::string name = fromColumn(header, t.column);
                if (!t.names.contains(name))
                    report(files_.name003, line, Severity::error,
                           "script of " + std::string(t.what) + " " + inQuotes(name) + ": no " + t.what +
                               " has that name");
                return;
            }
        if (startsWith(header, "//Object")) {
            const std::string fields = fromColumn(header, 10);
            if (!names_.roomObjects.contains(argField(fields, 1)) || !names_.rooms.contains(argField(fields, 2)))
                report(files_.name003, line, Severity::error,
                       "script of object " + inQuotes(argField(fields, 1)) + " in room " +
                           inQuotes(argField(fields, 2)) + ": no such object in that room");
            return;
        }
        if (startsWith(header, "//Walkmap")) checkCellScript(header, line);
    }

    void checkCellScript(const std::string& header, int line) {
        std::string rest = fromColumn(header, 11);
        const bool wide = !rest.empty() && rest.front() == '#';
        if (wide) rest.erase(0, 1);
        const size_t digits = wide ? 3 : 2;
        int x = 0, y = 0;
        if (!tryParseInt(rest.substr(0, digits), x) || !tryParseInt(rest.substr(std::min(rest.size(), digits), digits), y)) {
            report(files_.name003, line, Severity::error, "walk cell script header " + inQuotes(header) + " has no cell");
            return;
        }
        const std::string roomName = rest.size() > 2 * digits ? rest.substr(2 * digits) : std::string();
        const int room = engine_.rooms.find(toLower(roomName));
        if (room < 1) {
            report(files_.name003, line, Severity::error, "walk cell script of room " + inQuotes(roomName) + ": no room has that name");
            return;
        }
        const bool fine = engine_.rooms[room].fineWalkmap;
        const int columns = fine ? 192 : 96, rows = fine ? 96 : 48;
        if (x < 1 || y < 1 || x > columns || y > rows)
            report(files_.name003, line, Severity::error,
                   "walk cell (" + std::to_string(x) + ", " + std::to_string(y) + ") of room " + inQuotes(roomName) +
                       " is outside its " + std::to_string(columns) + " x " + std::to_string(rows) +
                       " walkmap; its script never runs");
    }

    void requireName(const std::string& file, int line, const NameSet& set, const char* what, const std::string& name,
                     const std::string& owner) {
        if (name.empty() || set.contains(name)) return;
        report(file, line, Severity::error, owner + ": no " + what + " named " + inQuotes(name));
    }

    void checkHeader() {
        const std::string& f = files_.name001;
        requireName(f, 0, names_.scripts, "script", engine_.startScriptName, "start script");
        requireName(f, 0, names_.scripts, "script", engine_.header.mainScriptName, "main script");
        requireName(f, 0, names_.rooms, "room", engine_.header.interfaceRoomName, "interface room");
        requireName(f, 0, names_.rooms, "room", engine_.header.taskbarRoomName, "taskbar room");
        if (engine_.header.coinEnabled) requireName(f, 0, names_.rooms, "room", engine_.header.coinRoomName, "coin room");
        if (!engine_.header.menuRoomName.empty() && !names_.rooms.contains(engine_.header.menuRoomName))
            report(f, 0, Severity::warning,
                   "menu room: no room named " + inQuotes(engine_.header.menuRoomName) + "; the built-in menu is used");
    }

    void checkCursorsAndActions() {
        const Rmouse& mouse = engine_.mouse;
        for (int c = 1; c <= 10; ++c) {
            for (int i = 1; i <= 25; ++i)
                requireName(files_.name002, 3 + (c - 1) * 29 + i - 1, names_.images, "image", mouse.images[c][i],
                            "cursor " + std::to_string(c));
            const bool used = c == 1 || mouse.cursorValue[c] != 0;
            if (used && mouse.imageCount[c] == 0)
                report(files_.name002, 3 + (c - 1) * 29, Severity::warning,
                       "cursor " + std::to_string(c) + " has no images: the pointer disappears while it is chosen");
        }
        for (int a = 1; a <= engine_.actionCount; ++a)
            if (trim(engine_.actionNames[a].label).empty())
                report(files_.name001, 0, Severity::warning,
                       "action " + inQuotes(engine_.actionNames[a].key) + " has no label: the action line shows nothing for it");
    }

    void checkRooms() {
        size_t objectHeader = 0;
        for (int r = 1; r <= engine_.rooms.size() && r <= static_cast<int>(roomHeaders_.size()); ++r) {
            const Rroom& room = engine_.rooms[r];
            const Header& header = roomHeaders_[static_cast<size_t>(r - 1)];
            const std::string owner = "room " + inQuotes(header.name);
            requireName(files_.name002, header.line, names_.images, "image", room.backgroundImage, owner + " background");
            requireName(files_.name002, header.line, names_.images, "image", room.parallaxImage, owner + " parallax");
            for (const Rroomobj& object : room.objects) {
                const int line = objectHeader < objectHeaders_.size() ? objectHeaders_[objectHeader++].line : header.line;
                if (object.objectIndex < 1)
                    report(files_.name002, line, Severity::error,
                           owner + ": object " + inQuotes(object.name) + " names no object definition " +
                               inQuotes(object.objectName));
            }
        }
    }

    // Room pictures are taken from the pictures archive in one pass: one the archive
    // lacks shows nothing, one larger than its room is partly never seen.
    void checkRoomPictures() {
        struct Wanted {
            int room;
            const char* what;
            std::string name, entry;
        };
        std::vector<Wanted> wanted;
        for (int r = 1; r <= engine_.rooms.size() && r <= static_cast<int>(roomHeaders_.size()); ++r) {
            const Rroom& room = engine_.rooms[r];
            const std::pair<const char*, const std::string*> pictures[] = {{"background", &room.backgroundImage},
                                                                           {"parallax", &room.parallaxImage}};
            for (const auto& [what, name] : pictures) {
                const std::string extension = mediaExtension(engine_, MediaPool::images, *name);
                if (!name->empty() && !extension.empty()) wanted.push_back({r, what, *name, *name + extension});
            }
        }
        if (wanted.empty()) return;
        std::vector<std::string> patterns;
        for (const Wanted& w : wanted) patterns.push_back(w.entry);
        const fs::path folder = scratch_ / "pictures";
        const ExtractResult extracted = archive_.extract(engine_.paths.dataDir / "gfx.dat", patterns, folder,
                                                         engine_.archivePassword, mediaExtractLimits("gfx.dat"));
        if (!extracted.ok) {
            report("data/gfx.dat", 0, Severity::error, extracted.error);
            return;
        }
        for (const Wanted& w : wanted) roomPicture(w.room, w.what, w.name, folder, w.entry);
    }

    void roomPicture(int r, const char* what, const std::string& name, const fs::path& folder, const std::string& entry) {
        const Header& header = roomHeaders_[static_cast<size_t>(r - 1)];
        const std::string owner = "room " + inQuotes(header.name) + " " + what + " " + inQuotes(name);
        const std::optional<fs::path> file = findFirstMatching(folder, entry);
        if (!file) {
            report(files_.name002, header.line, Severity::error, owner + ": " + entry + " is not in data/gfx.dat");
            return;
        }
        const std::optional<std::string> bytes = fileStart(*file);
        const size_t dot = entry.rfind('.');
        const std::optional<PictureSize> size =
            bytes ? pictureSize(*bytes, toLower(entry.substr(dot == std::string::npos ? entry.size() : dot))) : std::nullopt;
        const Rroom& room = engine_.rooms[r];
        if (size && (size->width > room.width || size->height > room.height))
            report(files_.name002, header.line, Severity::warning,
                   owner + " is " + std::to_string(size->width) + " x " + std::to_string(size->height) +
                       ", larger than the room (" + std::to_string(room.width) + " x " +
                       std::to_string(room.height) + "): the rest is never shown");
    }

    // Pictures, sounds and frame commands of the object, character and item definitions,
    // reported at the definition's header; a missing picture once per definition.
    void checkDefinitions() {
        const std::vector<Header> objects = headers002("//Object", 10);
        const std::vector<Header> characters = headers002("//Character", 13);
        const std::vector<Header> items = headers002("//Item", 8);
        for (int d = 1; d <= engine_.objects.size() && d <= static_cast<int>(objects.size()); ++d) {
            const Header& h = objects[static_cast<size_t>(d - 1)];
            Definition def{*this, h, "object definition"};
            for (int s = 1; s <= 10; ++s) def.frames(engine_.objects[d].frames[s]);
        }
        for (int d = 1; d <= engine_.characterDefs.size() && d <= static_cast<int>(characters.size()); ++d) {
            const Header& h = characters[static_cast<size_t>(d - 1)];
            Definition def{*this, h, "character definition"};
            for (int s = 1; s <= 36; ++s) def.frames(engine_.characterDefs[d].frames[s]);
            requireName(files_.name002, h.line, names_.sounds, "sound", engine_.characterDefs[d].walkSound,
                        "character definition " + inQuotes(h.name) + " walk sound");
        }
        for (int i = 1; i <= engine_.items.size() && i <= static_cast<int>(items.size()); ++i) {
            Definition def{*this, items[static_cast<size_t>(i - 1)], "item"};
            for (int s = 1; s <= 10; ++s)
                for (int f = 1; f <= engine_.items[i].frames[s].stored(); ++f) {
                    const ItemFrame& frame = engine_.items[i].frames[s].at(f);
                    def.picture(frame.image);
                    def.command(frame.frameScript);
                }
        }
    }

    struct Definition {
        FolderCheck& check;
        const Header& header;
        const char* what;
        std::set<std::string> reported = {};

        template <class Frames>
        void frames(const Frames& list) {
            for (int f = 1; f <= list.stored(); ++f) {
                picture(list.at(f).image);
                picture(list.at(f).image2);
                command(list.at(f).frameScript);
            }
        }
        void picture(const std::string& name) {
            if (name.empty() || check.names_.images.contains(name) || !reported.insert(toLower(name)).second) return;
            check.report(check.files_.name002, header.line, Severity::error,
                         std::string(what) + " " + inQuotes(header.name) + ": no image named " + inQuotes(name));
        }
        void command(const std::string& text) {
            if (trim(text).empty()) return;
            check.scripts_.push_back({check.files_.name002, {text}, {header.line}, ScriptKind::frame});
        }
    };

    void checkCharacters() {
        for (int c = 1; c <= engine_.characters.size() && c <= static_cast<int>(characterHeaders_.size()); ++c) {
            const Rroomchar& character = engine_.characters[c];
            const Header& header = characterHeaders_[static_cast<size_t>(c - 1)];
            const std::string owner = "character " + inQuotes(header.name);
            if (character.characterIndex < 1)
                report(files_.name002, header.line, Severity::error,
                       owner + ": no character definition named " + inQuotes(character.characterName));
            requireName(files_.name002, header.line, names_.rooms, "room", character.roomName, owner);
        }
    }
};

void releaseScripts(Engine& engine) {
    for (Rroom& room : engine.rooms) {
        LineList().swap(room.script);
        for (Rroomobj& object : room.objects) LineList().swap(object.script);
    }
    for (Rroomchar& character : engine.characters) LineList().swap(character.script);
    for (RItem& item : engine.items) LineList().swap(item.script);
    for (Rcutscene& script : engine.scripts) LineList().swap(script.script);
}

}  // namespace

std::vector<Diagnostic> checkGameFolder(const fs::path& gameDir, const std::string& dataFile) {
    const std::string dataName = "data/" + dataFile;
    // As at start-up, only a file inside the data folder is read.
    const fs::path dataDir = gameDir / "data";
    const std::optional<fs::path> data = resolveInside(dataDir, dataFile);
    std::error_code ec;
    if (!data || !isInside(dataDir, *data) || !fs::is_regular_file(*data, ec))
        return {{dataName, 0, Severity::error, "the game data file could not be found"}};
    // The game texts go to a folder of our own; the game folder is left untouched.
    const PrivateFolder scratch("tessaly-check");
    if (scratch.path().empty()) return {{dataName, 0, Severity::error, "no temporary folder could be made"}};
    ZipArchiveService archive;
    auto engine = std::make_unique<Engine>();
    engine->services.archive = &archive;
    engine->paths = Paths::inGameFolder(gameDir);
    engine->paths.textsDir = scratch.path();
    engine->gameDir = gameDir.string();
    if (auto error = readGameData(*engine, data->lexically_relative(dataDir).generic_string())) {
        const std::string file = error->file.empty() ? dataName : "data/" + error->file;
        return {{file, error->line, Severity::error, error->message}};
    }
    releaseScripts(*engine);  // the check reads them again, with their lines
    std::vector<Diagnostic> found;
    for (const char* needed : {"data/unzdll.dll", "bass.dll"})
        if (!fs::exists(gameDir / needed, ec))
            found.push_back({needed, 0, Severity::error, "missing: the game does not start without it"});
    GameFiles files;
    const std::string base = engine->gameName;
    files.name001 = "data/" + base + ".001";
    files.name002 = "data/" + base + ".002";
    files.name003 = "data/" + base + ".003";
    files.headers002 = readHeaderLines(scratch.path() / (base + ".002"), files.headerLines002);
    files.lines003 = readLines(scratch.path() / (base + ".003"));
    std::vector<Diagnostic> more = FolderCheck(*engine, std::move(files), archive, scratch.path()).run();
    found.insert(found.end(), more.begin(), more.end());
    return found;
}

int runGameCheck(const fs::path& gameDir, const std::string& dataFile, std::ostream& out) {
    const std::vector<Diagnostic> found = checkGameFolder(gameDir, dataFile);
    for (const Diagnostic& d : found) out << cp1252ToUtf8(d.text()) << "\n";
    const size_t errors = errorCount(found);
    out << errors << (errors == 1 ? " error, " : " errors, ") << found.size() - errors
        << (found.size() - errors == 1 ? " warning\n" : " warnings\n");
    return errors > 0 ? 1 : 0;
}

void printCommandList(std::ostream& out) {
    using Family = std::span<const CommandRow> (*)();
    const std::pair<const char*, Family> families[] = {
        {"Control flow", controlFlowCommands}, {"Characters", characterCommands}, {"Objects, items and inventories", objectCommands},
        {"Rooms and interface rooms", roomCommands}, {"Variables", variableCommands}, {"Text, speech and text scenes", textCommands},
        {"Saved games", savedGameCommands},   {"Screen effects and particles", effectCommands},
        {"Sound, music and video", soundCommands}, {"Interaction and game control", interactionCommands}};
    const auto heading = [&](const char* title) {
        out << "\n## " << title << "\n\n| name | fields | example |\n|---|---|---|\n";
    };
    const auto row = [&](const CommandSignature* s, std::string_view name) {
        out << "| `" << name << "` | " << (s ? s->fields : "") << " | " << (s && !s->example.empty() ? "`" : "")
            << (s ? s->example : "") << (s && !s->example.empty() ? "`" : "") << " |\n";
    };
    out << "<!-- Made by `tessaly --list-commands` from the runtime's command tables; do not edit. -->\n"
           "# Script commands and conditions\n\n"
           "Every command the runtime runs, in the order it tries them, grouped by family. A\n"
           "command runs for every line that begins with its name, so write names in full.\n";
    for (const auto& [family, rows] : families) {
        heading(family);
        for (const CommandRow& r : rows()) row(findCommandSignature(r.name), r.name);
    }
    heading("Conditions");
    for (const CommandSignature& s : conditionSignatures()) row(&s, s.name);
}

}  // namespace tessaly

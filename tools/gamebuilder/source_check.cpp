/*
 * Checks a GameBuilder before packing. SourceCheck first gathers the names of every kind of thing
 * the game defines, then walks the header, cursors, definitions, characters, rooms and cutscenes.
 * It records an error with a JSON path for each name that leads nowhere and for each walkmap that
 * does not fit its room, and it queues every non-empty script. The collected names and scripts
 * then go to checkScripts, whose findings are appended. walkGridOf gives a room's walk-cell grid,
 * and scriptCount counts the non-empty scripts.
 */
#include "gamebuilder/source_check.h"

#include "world/text.h"

namespace tessaly {

using namespace build;

namespace {

// Prefix of every diagnostic location and of the file name given to scripts written inline.
constexpr const char* kDescription = "game.json";

// "320" and "200" give 320, "800" gives 800, "102" gives 1024, and any other text, empty included,
// gives 640.
int gameWidthOf(const std::string& resolution) {
    if (resolution == "320" || resolution == "200") return 320;
    if (resolution == "800") return 800;
    if (resolution == "102") return 1024;
    return 640;
}

// indexed("rooms", 2) is "rooms[2]"; nesting builds paths such as "objects[0].states[1]".
std::string indexed(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Holds references to the game and the script-file map, so both must outlive it; checkGameSource
// builds one for each check.
class SourceCheck {
public:
    SourceCheck(const GameBuilder& game, const ScriptFiles& files) : game_(game), files_(files) {}

    // collectNames must come first because every later check looks names up in names_ and the
    // definition sets; checkScripts must come last because the earlier steps fill scripts_.
    std::vector<Diagnostic> run() {
        collectNames();
        checkHeader();
        checkCursors();
        checkDefinitions();
        checkCharacters();
        checkRooms();
        checkNamedScripts();
        std::vector<Diagnostic> found = checkScripts(names_, scripts_);
        diagnostics_.insert(diagnostics_.end(), found.begin(), found.end());
        return std::move(diagnostics_);
    }

private:
    const GameBuilder& game_;
    const ScriptFiles& files_;
    GameNames names_;
    // Used only by require for placed objects and characters; they are not part of names_ and so
    // are not passed to checkScripts.
    NameSet objectDefs_, characterDefs_;
    std::vector<ScriptText> scripts_;
    std::vector<Diagnostic> diagnostics_;

    void error(const std::string& path, std::string message) {
        diagnostics_.push_back({std::string(kDescription) + ": " + path, 0, Severity::error, std::move(message)});
    }

    void collectNames() {
        for (const Room& room : game_.rooms) {
            names_.rooms.add(room.name);
            for (const PlacedObject& object : room.objects) names_.roomObjects.add(object.name);
        }
        for (const Character& c : game_.characters) names_.characters.add(c.name);
        for (const ItemDef& item : game_.items) names_.items.add(item.name);
        for (const Cutscene& script : game_.cutscenes) names_.scripts.add(script.name);
        for (const PoolEntry& e : game_.imagePool) names_.images.add(e.name);
        for (const PoolEntry& e : game_.soundPool) names_.sounds.add(e.name);
        for (const PoolEntry& e : game_.musicPool) names_.music.add(e.name);
        for (const PoolEntry& e : game_.moviePool) names_.movies.add(e.name);
        for (const Action& a : game_.header.actions) names_.actions.add(a.key);
        for (const BoolVar& b : game_.header.booleans) names_.booleans.add(b.name);
        names_.fontCount = static_cast<int>(game_.header.fonts.size());
        for (const ObjectDef& d : game_.objects) objectDefs_.add(d.name);
        for (const CharacterDef& d : game_.characterDefs) characterDefs_.add(d.name);
    }

    // An empty name means unset and passes. Otherwise a miss builds a message, for example 'no
    // room named "Kitchn"', and adds '(did you mean "Kitchen"?)' when closest returns that
    // non-empty guess.
    void require(const std::string& path, const NameSet& set, const char* what, const std::string& name,
                 const char* where) {
        if (name.empty() || set.contains(name)) return;
        std::string message = std::string("no ") + what + " named \"" + name + "\"" + where;
        if (const std::string guess = set.closest(name); !guess.empty()) message += " (did you mean \"" + guess + "\"?)";
        error(path, message);
    }
    void picture(const std::string& path, const std::string& name) {
        require(path, names_.images, "picture", name, " in media");
    }
    void room(const std::string& path, const std::string& name) { require(path, names_.rooms, "room", name, ""); }
    void script(const std::string& path, const std::string& name) {
        require(path, names_.scripts, "script", name, " in cutscenes");
    }

    // The menu room, coin room and overlay picture are looked up only when their flag is on; the
    // other names are always looked up, and empty ones pass. A label of only spaces fails, because
    // it is trimmed first.
    void checkHeader() {
        const Header& h = game_.header;
        script("header.startScript", h.startScript);
        script("header.mainScript", h.mainScript);
        room("header.interfaceRoom", h.interfaceRoom);
        if (h.menuRoomEnabled) room("header.menuRoom", h.menuRoom);
        room("header.taskbarRoom", h.taskbarRoom);
        if (h.coinEnabled) room("header.coinRoom", h.coinRoom);
        if (h.overlayShown) picture("header.overlayImage", h.overlayImage);
        for (size_t a = 0; a < h.actions.size(); ++a)
            if (trim(h.actions[a].label).empty()) error(indexed("header.actions", a) + ".label", "an action needs a label");
    }

    void checkCursors() {
        for (size_t c = 0; c < game_.cursors.size(); ++c)
            for (size_t i = 0; i < game_.cursors[c].images.size(); ++i)
                picture(indexed(indexed("cursors", c) + ".images", i), game_.cursors[c].images[i]);
    }

    // Both pictures of a frame are looked up, and its script is queued as a frame script.
    void frames(const std::string& statePath, const std::vector<Frame>& list) {
        for (size_t f = 0; f < list.size(); ++f) {
            const std::string path = indexed(statePath + ".frames", f);
            picture(path + ".image", list[f].image);
            picture(path + ".image2", list[f].image2);
            frameScript(path + ".script", list[f].script);
        }
    }

    // A frame holds one command line: a finding names the frame's script itself.
    void frameScript(const std::string& path, const std::string& text) {
        // Whitespace-only frame scripts are skipped; the one line is queued with line number 0, so
        // a finding points at the JSON path only.
        if (trim(text).empty()) return;
        scripts_.push_back({std::string(kDescription) + ": " + path, {text}, {0}, ScriptKind::frame, false});
    }

    // Item frames are checked only for image and script; object and character-definition frames
    // also check image2.
    void checkDefinitions() {
        for (size_t o = 0; o < game_.objects.size(); ++o)
            for (size_t s = 0; s < game_.objects[o].states.size(); ++s)
                frames(indexed(indexed("objects", o) + ".states", s), game_.objects[o].states[s].frames);
        for (size_t d = 0; d < game_.characterDefs.size(); ++d) {
            const CharacterDef& def = game_.characterDefs[d];
            const std::string path = indexed("characterDefs", d);
            for (size_t s = 0; s < def.states.size(); ++s) frames(indexed(path + ".states", s), def.states[s].frames);
            require(path + ".walkSound", names_.sounds, "sound", def.walkSound, " in media");
            // Without game fonts the runtime draws every character's speech in its own font.
            if (names_.fontCount > 0 && (def.font < 0 || def.font > names_.fontCount))
                error(path + ".font", "no font " + std::to_string(def.font) + ": header.fonts has " +
                                          std::to_string(names_.fontCount));
        }
        for (size_t i = 0; i < game_.items.size(); ++i) {
            const ItemDef& item = game_.items[i];
            const std::string path = indexed("items", i);
            for (size_t s = 0; s < item.states.size(); ++s)
                for (size_t f = 0; f < item.states[s].frames.size(); ++f) {
                    const std::string framePath = indexed(indexed(path + ".states", s) + ".frames", f);
                    picture(framePath + ".image", item.states[s].frames[f].image);
                    frameScript(framePath + ".script", item.states[s].frames[f].script);
                }
            addScript(path + ".script", item.script, ScriptKind::events);
        }
    }

    void checkCharacters() {
        for (size_t c = 0; c < game_.characters.size(); ++c) {
            const Character& character = game_.characters[c];
            const std::string path = indexed("characters", c);
            require(path + ".definition", characterDefs_, "character definition", character.definition,
                    " in characterDefs");
            room(path + ".room", character.room);
            addScript(path + ".script", character.script, ScriptKind::events);
        }
    }

    // Each room checks its background, its parallax, each placed object's definition and script,
    // its own script, and then its walkmap.
    void checkRooms() {
        for (size_t r = 0; r < game_.rooms.size(); ++r) {
            const Room& room = game_.rooms[r];
            const std::string path = indexed("rooms", r);
            picture(path + ".background", room.background);
            picture(path + ".parallax", room.parallax);
            for (size_t o = 0; o < room.objects.size(); ++o) {
                const std::string objectPath = indexed(path + ".objects", o);
                require(objectPath + ".object", objectDefs_, "object definition", room.objects[o].object,
                        " in objects");
                addScript(objectPath + ".script", room.objects[o].script, ScriptKind::events);
            }
            addScript(path + ".script", room.script, ScriptKind::events);
            walkmap(path, room);
        }
    }

    // A walkmap covers its room exactly; a room without one has no floor at all.
    void walkmap(const std::string& path, const Room& room) {
        const WalkGrid grid = walkGridOf(game_.header, room);
        const std::string kind = room.fineWalkmap ? "fine" : "coarse";
        const std::string size = std::to_string(grid.columns) + " x " + std::to_string(grid.rows);
        // An empty walkmap is accepted. A wrong row count is reported once, and only the first row
        // of the wrong width is reported, because of the break.
        if (!room.walkmap.empty()) {
            if (static_cast<int>(room.walkmap.size()) != grid.rows)
                error(path + ".walkmap", "has " + std::to_string(room.walkmap.size()) + " rows; a " +
                                             std::to_string(room.width) + " x " + std::to_string(room.height) +
                                             " room with a " + kind + " walkmap has " + size + " cells");
            for (size_t y = 0; y < room.walkmap.size(); ++y)
                if (static_cast<int>(room.walkmap[y].size()) != grid.columns) {
                    error(indexed(path + ".walkmap", y),
                          "has " + std::to_string(room.walkmap[y].size()) + " cells; the room's rows have " +
                              std::to_string(grid.columns) + " (" + kind + " walkmap, " + size + " cells)");
                    break;
                }
        }
        // Cell positions are checked against the grid even when the walkmap is empty; a cell
        // outside the grid is still reported and its script is still queued.
        for (size_t c = 0; c < room.cellScripts.size(); ++c) {
            const CellScript& cell = room.cellScripts[c];
            const std::string cellPath = indexed(path + ".cellScripts", c);
            if (cell.x < 1 || cell.y < 1 || cell.x > grid.columns || cell.y > grid.rows)
                error(cellPath, "cell (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                                    ") is outside the room's " + size + " walk cells (counted from 1)");
            addScript(cellPath + ".script", cell.script, ScriptKind::statements);
        }
    }

    void checkNamedScripts() {
        for (size_t c = 0; c < game_.cutscenes.size(); ++c)
            addScript(indexed("cutscenes", c) + ".script", game_.cutscenes[c].script, ScriptKind::statements);
    }

    // Empty scripts are skipped. A script read from a file is named by that file and numbered 1 to
    // n, so findings point at file lines. An inline script is named by its JSON path and flagged
    // as a JSON array, with no line numbers.
    void addScript(const std::string& path, const ScriptLines& lines, ScriptKind kind) {
        if (lines.empty()) return;
        ScriptText text;
        text.lines = lines;
        text.kind = kind;
        if (auto file = files_.find(path); file != files_.end()) {
            text.file = file->second;
            for (size_t i = 0; i < lines.size(); ++i) text.lineNumbers.push_back(static_cast<int>(i) + 1);
        } else {
            text.file = std::string(kDescription) + ": " + path;
            text.jsonArray = true;
        }
        scripts_.push_back(std::move(text));
    }
};

}  // namespace

// Cell size is the game width / 64 for fine walkmaps, or / 32; rows and columns round up. A 640
// game with a coarse walkmap has 20-pixel cells, so a 650 x 480 room gives 33 x 24. A non-positive
// cell gives 0 x 0.
WalkGrid walkGridOf(const Header& header, const Room& room) {
    const int width = gameWidthOf(header.resolution);
    const int cell = room.fineWalkmap ? width / 64 : width / 32;
    if (cell <= 0) return {};
    return {(room.width + cell - 1) / cell, (room.height + cell - 1) / cell};
}

std::vector<Diagnostic> checkGameSource(const GameBuilder& game, const ScriptFiles& scriptFiles) {
    return SourceCheck(game, scriptFiles).run();
}

// Counts each non-empty script list once. Frame scripts are not counted: a room with a script and
// two placed objects, one of them scripted, gives 2.
int scriptCount(const GameBuilder& game) {
    int count = 0;
    const auto add = [&](const ScriptLines& lines) { count += lines.empty() ? 0 : 1; };
    for (const Room& room : game.rooms) {
        add(room.script);
        for (const PlacedObject& object : room.objects) add(object.script);
        for (const CellScript& cell : room.cellScripts) add(cell.script);
    }
    for (const Character& c : game.characters) add(c.script);
    for (const ItemDef& item : game.items) add(item.script);
    for (const Cutscene& script : game.cutscenes) add(script.script);
    return count;
}

}  // namespace tessaly

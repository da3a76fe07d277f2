// The game checker: reads a game's scripts and the names its tables and media hold,
// and reports what an author would want to hear before a player does, one line each
// in the form compilers use ("data/mygame.003:12: error: unknown command 'speach'").
// `tessaly --check` feeds it the game data; the packer feeds it the sources.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class Severity { warning, error };

struct Diagnostic {
    std::string file;
    int line = 0;  // from 1; 0 when the finding concerns the whole file
    Severity severity = Severity::warning;
    std::string message;  // Windows-1252, as game text

    std::string text() const;  // "file:line: warning: message"
};

// Names of one kind: looked up lower-cased, reported as the author spelled them.
class NameSet {
public:
    void add(std::string_view spelled);
    bool contains(std::string_view name) const;  // any case
    bool empty() const { return names_.empty(); }
    size_t size() const { return names_.size(); }
    // The closest known name (author spelling) when it is a likely typing error, else "".
    std::string closest(std::string_view name) const;

private:
    std::map<std::string, std::string> names_;  // lower case -> spelling
};

// What a script can name.
struct GameNames {
    NameSet rooms, roomObjects, characters, items, scripts, images, sounds, music, movies, actions;
    NameSet booleans;  // booleans the game starts with
    int fontCount = 0;
};

// How a script is started, which decides what its text may hold.
enum class ScriptKind {
    events,      // a room, object, character or item: event blocks only
    statements,  // a cutscene, function, text scene or main script; a walk cell
    frame,       // an animation frame's command: one command line
};

struct ScriptText {
    std::string file;
    // The script's lines and, for each, its line in the file.
    std::vector<std::string> lines;
    std::vector<int> lineNumbers;
    ScriptKind kind = ScriptKind::statements;
    // Lines written inline in a JSON array: a finding names the array element
    // ("game.json: rooms[0].script[3]") instead of a line; lineNumbers are then unused.
    bool jsonArray = false;
};

// Every finding in the scripts, in the order of the scripts and their lines, followed by
// the whole-game findings (variables read but never set).
std::vector<Diagnostic> checkScripts(const GameNames& names, const std::vector<ScriptText>& scripts);

// The events an `on (...)` header can answer in this game.
bool knownEvent(const GameNames& names, std::string_view event);

// Edit distance, for "did you mean".
int editDistance(std::string_view a, std::string_view b);

size_t errorCount(const std::vector<Diagnostic>& diagnostics);

}  // namespace tessaly

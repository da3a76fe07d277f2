/*
 * Checks a game's scripts without running them. Each script is cut into tokens the way the
 * interpreter reads it: braces stand alone and a statement runs up to the next ")". The tokens are
 * then checked for braces, event-block structure, command and condition names (matched by prefix
 * through the dispatch table), field counts, and references to game names. A single Checker is fed
 * every script and gathers whole-game facts along the way: group names, object-or-group targets,
 * and variable and boolean reads and writes. Only finish settles the group targets and reports
 * variables that are never set, so it must come after the last script. Spelling guesses use edit
 * distance within typingDistance.
 */
#include "script/game_checker.h"

#include <algorithm>
#include <set>

#include "data/game_reader.h"
#include "script/command_signatures.h"
#include "script/conditions.h"
#include "script/dispatch.h"
#include "world/text.h"

namespace tessaly {

// The result reads "file:line: error: message". A line of 0 leaves out the ":line" part;
// JSON-array places are built that way and carry their index in the file name instead.
std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += severity == Severity::error ? ": error: " : ": warning: ";
    return out + message;
}

void NameSet::add(std::string_view spelled) {
    // The key is the lower-cased name. emplace leaves an existing key alone, so the first spelling
    // seen is the one suggestions show. Empty names are skipped.
    if (!spelled.empty()) names_.emplace(toLower(spelled), std::string(spelled));
}

bool NameSet::contains(std::string_view name) const { return names_.count(toLower(name)) > 0; }

// Levenshtein distance kept in one row. diagonal holds the previous row's value at j - 1 before it
// is overwritten. For example, "cat" against "cut" gives 1, and "" against "abc" gives 3.
int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

// A name is a likely typing error of another when a third of its letters (at least one,
// at most two) would have to change.
int typingDistance(std::string_view name) {
    // 2 letters give 1 (0 raised to 1), 6 letters give 2, and 9 letters give 2 (3 clamped down to
    // 2).
    return std::clamp(static_cast<int>(name.size()) / 3, 1, 2);
}

template <class Names>
std::string closestOf(const Names& candidates, std::string_view lowered) {
    std::string best;
    // The start of limit + 1 means only candidates within the limit can win. The strict < keeps
    // the first of equally close candidates in iteration order. When nothing is close enough the
    // result is empty.
    int bestDistance = typingDistance(lowered) + 1;
    for (const auto& [key, spelled] : candidates) {
        const int d = editDistance(lowered, key);
        if (d < bestDistance) {
            bestDistance = d;
            best = spelled;
        }
    }
    return best;
}

}  // namespace

std::string NameSet::closest(std::string_view name) const { return closestOf(names_, toLower(name)); }

size_t errorCount(const std::vector<Diagnostic>& diagnostics) {
    return static_cast<size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                              [](const Diagnostic& d) { return d.severity == Severity::error; }));
}

bool knownEvent(const GameNames& names, std::string_view event) {
    static const std::set<std::string_view> kEngineEvents{"click", "rightclick", "release", "mouse",  "mouseout",
                                                          "doubleclick", "link", "givelink", "cantall", "enter",
                                                          "exit",  "loop1",   "loop2"};
    // Event names are compared exactly: "Click" never matches the click event.
    if (kEngineEvents.count(event)) return true;
    const auto isAction = [&](std::string_view action) {
        // An action counts as an event only when it is known and already written in lower case.
        // link and givelink always count. A "cant" prefix followed by such an action also counts,
        // so "cantlook" is accepted when "look" is an action.
        return action == "link" || action == "givelink" || (names.actions.contains(action) && action == toLower(action));
    };
    if (isAction(event)) return true;
    return startsWith(event, "cant") && isAction(event.substr(4));
}

namespace {

// ---------------------------------------------------------------------------
// Reading a script as the interpreter does: one stream of characters, a statement
// running up to the next ")", braces standing apart.

enum class TokenKind { open, close, statement, unterminated };

struct Token {
    TokenKind kind;
    int line;          // line in the file
    std::string text;  // a statement without its braces, leading spaces removed
};

// Comments "(* ... *)" are removed first, as the game data reader removes them.
std::vector<Token> tokenize(const ScriptText& script) {
    // This works on a copy, because stripComments edits the lines it is given.
    std::vector<std::string> lines = script.lines;
    stripComments(lines);
    std::vector<Token> tokens;
    std::string current;
    int currentLine = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        // JSON-array scripts number their entries by index + 1, which here undoes as line - 1.
        // Other scripts use the recorded line numbers, falling back to index + 1.
        const int lineNumber =
            !script.jsonArray && l < script.lineNumbers.size() ? script.lineNumbers[l] : static_cast<int>(l) + 1;
        for (char c : lines[l]) {
            // A brace becomes its own token even in the middle of a statement, and the statement
            // goes on without it. So "say (a{b)" gives an open token and then the statement "say
            // (ab)".
            if (c == '{' || c == '}') {
                tokens.push_back({c == '{' ? TokenKind::open : TokenKind::close, lineNumber, {}});
                continue;
            }
            if (current.empty()) {
                // Statements carry over from line to line. Leading spaces are dropped, and a
                // statement's line is the line of its first other character.
                if (c == ' ') continue;
                currentLine = lineNumber;
            }
            current += c;
            if (c == ')') {
                tokens.push_back({TokenKind::statement, currentLine, std::move(current)});
                current.clear();
            }
        }
    }
    // Text left without a closing ")" becomes an unterminated token, unless it is blank.
    if (!trim(current).empty()) tokens.push_back({TokenKind::unterminated, currentLine, std::move(current)});
    return tokens;
}

// A statement's name as written: the text before its "(", trailing spaces removed.
std::string writtenName(std::string_view statement) {
    const size_t open = statement.find('(');
    // Without "(", find gives npos, so the whole statement counts as the name.
    std::string_view name = statement.substr(0, open);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
}

std::string argumentText(std::string_view statement) {
    const size_t open = statement.find('(');
    if (open == std::string_view::npos) return {};
    // A missing ")" lets the arguments run to the end of the statement.
    const size_t close = statement.find(')', open);
    return trim(statement.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

int fieldCount(std::string_view arguments) {
    // Fields are separated by ';'. "a;b" counts 2, "a;" also counts 2, and empty text counts 0.
    return arguments.empty() ? 0 : static_cast<int>(std::count(arguments.begin(), arguments.end(), ';')) + 1;
}

bool isHeader(std::string_view loweredName) {
    return loweredName == "on" || loweredName == "level" || loweredName == "row";
}

bool isCondition(std::string_view lowered) { return startsWith(lowered, "if"); }

// What a condition line is decided as: "ifnot_x" is read as "if_x".
std::string conditionForm(const std::string& lowered) {
    // The "not" is dropped: "ifnot_x" becomes "if_x".
    return startsWith(lowered, "ifnot") ? "if" + lowered.substr(5) : lowered;
}

std::vector<std::string_view> runningCommands(std::string_view lowered) {
    std::vector<std::string_view> names;
    // This mirrors dispatch on the whole lower-cased statement. A row runs when its name begins
    // the text and none of its longer exclusions does. The results come in table order.
    for (const CommandRow& row : allCommandRows()) {
        if (!startsWith(lowered, row.name)) continue;
        const bool excluded = std::any_of(row.excludes.begin(), row.excludes.end(), [&](std::string_view longer) {
            return !longer.empty() && startsWith(lowered, longer);
        });
        if (!excluded) names.push_back(row.name);
    }
    return names;
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string joinQuoted(const std::vector<std::string_view>& names) {
    std::string out;
    // The output reads "'a'", "'a' and 'b'", or "'a', 'b' and 'c'".
    for (size_t i = 0; i < names.size(); ++i) out += (i ? (i + 1 == names.size() ? " and " : ", ") : "") + inQuotes(names[i]);
    return out;
}

// Names a script may use in place of a character, room, script or item.
bool isStandIn(FieldKind kind, std::string_view lowered) {
    switch (kind) {
    case FieldKind::character:
        return lowered == "self" || lowered == "none" || lowered == "\"none\"" || lowered == "off" ||
               lowered == "last";
    case FieldKind::room:
    case FieldKind::script:
        return lowered == "self";
    case FieldKind::item:
        return lowered == "givelink" || lowered == "[empty]" || lowered == "[any]" || lowered == "any";
    case FieldKind::action:
        return lowered.empty();
    default:
        return false;
    }
}

// Built-in references of substitution: not variables.
bool isBuiltinReference(std::string_view name) {
    static const std::set<std::string_view> kNames{
        "mousex", "mousey", "charx", "chary", "charzoom", "hour", "minute", "second", "year", "month", "day",
        "leftbracket", "rightbracket", "actiontext", "currentroom", "roomx", "roomy", "empty"};
    if (kNames.count(name)) return true;
    for (std::string_view prefix : {"charx:", "chary:", "obj:", "objx:", "objy:", "charzoom:"})
        if (startsWith(name, prefix)) return true;
    return false;
}

struct Place {
    std::string file;
    int line;
};

// script() is called once per file. It resets the per-file state (file, JSON flag, tokens) but
// keeps the whole-game facts for finish.
class Checker {
public:
    explicit Checker(const GameNames& names) : names_(names) {}

    void script(const ScriptText& text) {
        file_ = &text.file;
        jsonArray_ = text.jsonArray;
        tokens_ = tokenize(text);
        // Frames are cut to their first command before the brace check, so the dropped text raises
        // no brace errors.
        if (text.kind == ScriptKind::frame) keepFirstCommand();
        checkBraces();
        if (text.kind == ScriptKind::events) checkEventStructure();
        for (const Token& token : tokens_) {
            if (token.kind == TokenKind::statement) statement(token);
            if (token.kind == TokenKind::unterminated)
                report(token.line, Severity::error, inQuotes(trim(token.text)) + " has no closing ')'");
        }
    }

    std::vector<Diagnostic> finish() {
        resolveDeferred();
        checkVariables();
        return std::move(diagnostics_);
    }

private:
    const GameNames& names_;
    const std::string* file_ = nullptr;
    bool jsonArray_ = false;
    std::vector<Token> tokens_;
    std::vector<Diagnostic> diagnostics_;
    // Whole-game facts gathered on the way.
    NameSet groups_;
    struct Deferred {
        Place place;
        std::string name;
    };
    std::vector<Deferred> groupTargets_;  // objects or groups, known once every group is seen
    std::map<std::string, Place> valueReads_, booleanReads_;
    std::set<std::string> valueWrites_, booleanWrites_;
    bool dynamicWrites_ = false;

    Place here(int line) const {
        if (jsonArray_) return {*file_ + "[" + std::to_string(line - 1) + "]", 0};
        return {*file_, line};
    }

    void report(int line, Severity severity, std::string message) {
        const Place place = here(line);
        diagnostics_.push_back({place.file, place.line, severity, std::move(message)});
    }

    // A frame's text is run as one command line: what follows its first command is
    // never run.
    void keepFirstCommand() {
        // Braces before the first statement are dropped as well, because tokens_ keeps only that
        // one token.
        const auto first = std::find_if(tokens_.begin(), tokens_.end(),
                                        [](const Token& t) { return t.kind != TokenKind::open && t.kind != TokenKind::close; });
        if (first == tokens_.end()) return;
        std::string rest;
        for (auto it = first + 1; it != tokens_.end(); ++it)
            rest += it->kind == TokenKind::open ? "{" : it->kind == TokenKind::close ? "}" : it->text;
        const Token kept = *first;
        if (!trim(rest).empty())
            report(kept.line, Severity::warning,
                   "a frame runs one command: " + inQuotes(trim(rest)) + " after " + inQuotes(trim(kept.text)) +
                       " never runs");
        tokens_ = {kept};
    }

    void checkBraces() {
        std::vector<int> open;
        for (const Token& token : tokens_) {
            if (token.kind == TokenKind::open) open.push_back(token.line);
            if (token.kind != TokenKind::close) continue;
            if (open.empty())
                report(token.line, Severity::error, "'}' without a matching '{'");
            else
                open.pop_back();
        }
        for (int line : open) report(line, Severity::error, "'{' left open at the end of the script");
    }

    // Event scripts are read from their headers on: text outside every event block never
    // runs, and a header whose event no event has never fires.
    void checkEventStructure() {
        // seen stops each event after its first block. i jumps over each block's body, so
        // statements inside blocks are never reported as outside.
        std::set<std::string> seen;
        size_t i = 0;
        while (i < tokens_.size()) {
            const Token& token = tokens_[i];
            const std::string name = toLower(writtenName(token.text));
            if (token.kind == TokenKind::statement && name == "on") {
                // The event keeps its written case, because knownEvent compares names exactly.
                const std::string event = argField(argumentText(token.text), 1);
                if (!knownEvent(names_, event))
                    reportUnknownEvent(token.line, event);
                else if (!seen.insert(event).second)
                    report(token.line, Severity::warning,
                           "a second 'on (" + event + ")' block never runs: only the first block of an event counts");
                const size_t end = skipBody(i + 1);
                // A room's loop blocks run as sources of their own, which wait.
                if (event != "loop1" && event != "loop2") checkWaits(i + 1, end);
                i = end;
                continue;
            }
            if (token.kind == TokenKind::statement && !isHeader(name))
                report(token.line, Severity::warning,
                       inQuotes(trim(token.text)) + " is outside every event block and never runs");
            ++i;
        }
    }

    void reportUnknownEvent(int line, const std::string& event) {
        std::string message = "event block " + inQuotes(event) + " can never run: no event has that name";
        std::string lowered = toLower(event);
        // The lower-case form is suggested only when it differs from the written name and is a
        // known event.
        if (lowered != event && knownEvent(names_, lowered))
            message += " (event names are exact: did you mean " + inQuotes(lowered) + "?)";
        report(line, Severity::warning, message);
    }

    // An event block runs all its commands in one step: `wait` there does nothing unless
    // the block first turns into a minicut (or runs while a cutscene does); the room's
    // loop blocks are the exception.
    void checkWaits(size_t begin, size_t end) {
        // Once a minicut or cutscene command runs, the flag stays set for the rest of the block. A
        // wait before it is reported; a wait after it is not.
        bool minicut = false;
        for (size_t i = begin; i < end; ++i) {
            if (tokens_[i].kind != TokenKind::statement) continue;
            // The whole lowered statement goes through the dispatch rules, so a line can count as
            // several commands at once.
            const std::vector<std::string_view> running = runningCommands(toLower(tokens_[i].text));
            const auto runs = [&](std::string_view name) {
                return std::find(running.begin(), running.end(), name) != running.end();
            };
            if (runs("minicut") || runs("cutscene")) minicut = true;
            if (runs("wait") && !minicut)
                report(tokens_[i].line, Severity::warning,
                       inQuotes(trim(tokens_[i].text)) +
                           " does nothing in an event block: only cutscenes, functions and loops wait (put the "
                           "steps into a cutscene, or begin the block with minicut ())");
        }
    }

    // The body after a header: conditions, then one block or one statement.
    size_t skipBody(size_t i) {
        // This returns the index just past the body. Leading conditions are skipped first. Then a
        // block ends at its matching '}' (or at the end of the tokens if it is never closed);
        // anything else is a single statement.
        while (i < tokens_.size() && tokens_[i].kind == TokenKind::statement &&
               isCondition(toLower(tokens_[i].text)))
            ++i;
        if (i >= tokens_.size()) return i;
        if (tokens_[i].kind != TokenKind::open) return i + 1;
        int depth = 0;
        for (; i < tokens_.size(); ++i) {
            if (tokens_[i].kind == TokenKind::open) ++depth;
            if (tokens_[i].kind == TokenKind::close && --depth == 0) return i + 1;
        }
        return i;
    }

    void statement(const Token& token) {
        const std::string lowered = toLower(token.text);
        // Lines starting with c1 or c2 are skipped before any other check.
        if (startsWith(lowered, "c1") || startsWith(lowered, "c2")) return;  // walk cell markers
        const std::string name = toLower(writtenName(token.text));
        if (token.text.find('(') == std::string::npos) {
            report(token.line, Severity::error, inQuotes(trim(token.text)) + " is not a command: it has no '('");
            return;
        }
        if (isHeader(name)) return;
        const std::string arguments = argumentText(token.text);
        checkSquareBrackets(token.line, token.text, arguments);
        // A name beginning with "if" is checked as a condition and never as a command.
        if (isCondition(lowered)) return condition(token, lowered, arguments);
        command(token, lowered, name, arguments);
    }

    void condition(const Token& token, const std::string& lowered, const std::string& arguments) {
        const std::string decided = conditionForm(lowered);
        // The lookup uses the "ifnot" line in its "if" form.
        const ConditionRow* row = findCondition(decided);
        const std::string written = writtenName(token.text);
        if (!row) {
            std::string message = "unknown condition " + inQuotes(written);
            std::vector<std::pair<std::string, std::string>> candidates;
            for (const CommandSignature& s : conditionSignatures()) candidates.emplace_back(s.name, s.name);
            // When the written name began with "ifnot", the guess gets that prefix back: "ifnot"
            // plus the guess with its "if" removed.
            if (const std::string guess = closestOf(candidates, conditionForm(toLower(written))); !guess.empty())
                message += " (did you mean " +
                           inQuotes(startsWith(toLower(written), "ifnot") ? "ifnot" + guess.substr(2) : guess) + "?)";
            report(token.line, Severity::error, message);
            return;
        }
        // The warning comes when the row found is not exactly the written name (in its "if" form),
        // meaning it was matched by prefix.
        if (conditionForm(toLower(written)) != row->name)
            report(token.line, Severity::warning,
                   inQuotes(written) + " is decided as " + inQuotes(row->name) + " (the name is matched by its beginning)");
        if (const CommandSignature* signature = findConditionSignature(row->name))
            fields(token.line, written, *signature, arguments);
    }

    void command(const Token& token, const std::string& lowered, const std::string& name, const std::string& arguments) {
        const std::string written = writtenName(token.text);
        const std::vector<std::string_view> running = runningCommands(lowered);
        if (running.empty()) return unknownCommand(token, written, name);
        // exact means the statement's own name is among the rows that run. Otherwise the warning
        // lists what runs, and the first running row supplies the signature.
        const bool exact = std::find(running.begin(), running.end(), name) != running.end();
        if (!exact)
            report(token.line, Severity::warning,
                   inQuotes(written) + " runs as " + joinQuoted(running) + " (command names are matched by their beginning)");
        const CommandSignature* signature = findCommandSignature(exact ? std::string_view(name) : running.front());
        if (signature) fields(token.line, written, *signature, arguments);
    }

    void unknownCommand(const Token& token, const std::string& written, const std::string& name) {
        std::string bare = toLower(written);
        // The tokenizer strips only spaces, so a tab or other blank before a name stays part of
        // it. If removing those leaves a known command, that becomes the reported error.
        bare.erase(0, std::min(bare.size(), bare.find_first_not_of(" \t\r\n\v\f")));
        if (bare != name && findCommandSignature(bare)) {
            report(token.line, Severity::error,
                   inQuotes(bare) + " never runs: only spaces may come before a command (not tabs or other blanks)");
            return;
        }
        std::string message = "unknown command " + inQuotes(written);
        std::vector<std::pair<std::string, std::string>> candidates;
        for (const CommandSignature& s : commandSignatures()) candidates.emplace_back(s.name, s.name);
        if (const std::string guess = closestOf(candidates, name); !guess.empty())
            message += " (did you mean " + inQuotes(guess) + "?)";
        report(token.line, Severity::error, message);
    }

    void fields(int line, const std::string& written, const CommandSignature& signature, const std::string& arguments) {
        const int count = fieldCount(arguments);
        // Too few fields is an error and too many is a warning. Either way, the references are
        // still collected.
        if (count < signature.minFields)
            report(line, Severity::error,
                   inQuotes(written) + " needs " + std::to_string(signature.minFields) + " field" +
                       (signature.minFields == 1 ? "" : "s") + " (" + std::string(signature.fields) + "), found " +
                       std::to_string(count));
        else if (count > signature.maxFields)
            report(line, Severity::warning,
                   inQuotes(written) + " takes " +
                       (signature.maxFields == 0 ? std::string("no fields")
                                                 : "at most " + std::to_string(signature.maxFields) + " field" +
                                                       (signature.maxFields == 1 ? "" : "s")) +
                       ", found " + std::to_string(count) + "; the rest is ignored");
        collectReferences(line, arguments);
        // The first field of each group command is recorded as a group for resolveDeferred.
        if (signature.name == "group") groups_.add(argField(arguments, 1));
        // Only fields up to maxFields are checked by kind; any further fields are ignored.
        for (int f = 1; f <= std::min(count, signature.maxFields); ++f)
            reference(line, fieldKind(signature, f), argField(arguments, f));
    }

    // One field that names something of the game.
    void reference(int line, FieldKind kind, const std::string& value) {
        const std::string lowered = toLower(value);
        if (isStandIn(kind, lowered)) return;
        // A name containing '[' is built at run time. If it sets a variable or boolean, the
        // unset-variable check is switched off for the whole run.
        if (value.find('[') != std::string::npos) {
            if (kind == FieldKind::setsVariable || kind == FieldKind::setsBoolean) dynamicWrites_ = true;
            return;  // a name made at run time
        }
        const Place place = here(line);
        switch (kind) {
        case FieldKind::character: return require(place, names_.characters, "character", value);
        case FieldKind::room: return require(place, names_.rooms, "room", value);
        case FieldKind::roomObject: return require(place, names_.roomObjects, "room object", value);
        // Object-or-group names wait until finish, because the group may be declared in a later
        // script.
        case FieldKind::objectOrGroup: groupTargets_.push_back({place, value}); return;
        case FieldKind::item: return require(place, names_.items, "item", value);
        case FieldKind::script: return require(place, names_.scripts, "script", value);
        case FieldKind::sound: return require(place, names_.sounds, "sound", value);
        case FieldKind::music: return require(place, names_.music, "music", value);
        case FieldKind::movie: return require(place, names_.movies, "video", value);
        case FieldKind::action:
            if (!names_.actions.contains(lowered))
                report(line, Severity::warning, "no action named " + inQuotes(value) + ": the test is never true");
            return;
        case FieldKind::font: return font(line, value);
        case FieldKind::key:
            if (virtualKeyCode(toUpper(value)) < 0) report(line, Severity::warning, "unknown key " + inQuotes(value));
            return;
        case FieldKind::setsVariable: valueWrites_.insert(lowered); return;
        case FieldKind::setsBoolean: booleanWrites_.insert(lowered); return;
        // Variable reads lose their surrounding brackets; boolean reads keep the value as written.
        case FieldKind::readsVariable: read(valueReads_, lowered, trimmedVariable(value), place); return;
        case FieldKind::readsBoolean: read(booleanReads_, lowered, value, place); return;
        case FieldKind::any: return;
        }
    }

    static std::string toUpper(std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return out;
    }

    // if_num reads "[coins]" as "coins".
    static std::string trimmedVariable(std::string value) {
        if (!value.empty() && value.front() == '[') value.erase(0, 1);
        if (!value.empty() && value.back() == ']') value.pop_back();
        return value;
    }

    void read(std::map<std::string, Place>& reads, const std::string& lowered, const std::string& spelled,
              const Place& place) {
        // The key is lower-cased and stripped of brackets. emplace keeps the first place and the
        // first spelling of each name. Built-in references and empty keys are never counted as
        // reads.
        std::string key = toLower(trimmedVariable(lowered));
        if (key.empty() || isBuiltinReference(key)) return;
        (void)spelled;
        reads.emplace(key, place);
        spellings_.emplace(key, trimmedVariable(spelled));
    }
    std::map<std::string, std::string> spellings_;

    // A name missing once is usually missing on many lines: its guess is made once.
    std::map<std::pair<const NameSet*, std::string>, std::string> guesses_;

    const std::string& guessFor(const NameSet& set, const std::string& value) {
        // The guess cache is keyed by the set's address and the lowered value. The same
        // misspelling across many lines is searched once per set.
        auto [it, added] = guesses_.try_emplace({&set, toLower(value)});
        if (added) it->second = set.closest(value);
        return it->second;
    }

    void require(const Place& place, const NameSet& set, const char* what, const std::string& value) {
        if (value.empty() || set.contains(value)) return;
        std::string message = std::string("no ") + what + " named " + inQuotes(value);
        if (const std::string& guess = guessFor(set, value); !guess.empty())
            message += " (did you mean " + inQuotes(guess) + "?)";
        diagnostics_.push_back({place.file, place.line, Severity::error, message});
    }

    void font(int line, const std::string& value) {
        int number = 0;
        // A font must parse as an integer from 1 up to the game's fontCount.
        if (!tryParseInt(value, number) || number < 1)
            report(line, Severity::error, inQuotes(value) + " is not a font number");
        else if (number > names_.fontCount)
            report(line, Severity::error,
                   "no font " + value + ": the game has " + std::to_string(names_.fontCount) + " font" +
                       (names_.fontCount == 1 ? "" : "s"));
    }

    // "[name]" references in any argument read variables.
    void collectReferences(int line, const std::string& arguments) {
        size_t at = 0;
        // A '[' followed by another '[' before any ']' restarts the search from the second one. So
        // "[a[b]" reads "b", and "x[n]y" reads "n".
        while ((at = arguments.find('[', at)) != std::string::npos) {
            const size_t end = arguments.find_first_of("[]", at + 1);
            if (end == std::string::npos || arguments[end] == '[') {
                at = end == std::string::npos ? arguments.size() : end;
                continue;
            }
            const std::string name = arguments.substr(at + 1, end - at - 1);
            read(valueReads_, toLower(name), name, here(line));
            at = end + 1;
        }
    }

    void checkSquareBrackets(int line, const std::string& statement, const std::string& arguments) {
        int depth = 0;
        bool stray = false;
        for (char c : arguments) {
            if (c == '[') ++depth;
            // A stray ']' is noted, and depth is reset to 0 so that a later '[' still pairs. An
            // unclosed '[' is reported in place of the stray warning.
            if (c == ']' && --depth < 0) {
                stray = true;
                depth = 0;
            }
        }
        if (depth > 0)
            report(line, Severity::error, inQuotes(trim(statement)) + ": '[' without its ']' swallows the rest of the text");
        else if (stray)
            report(line, Severity::warning, inQuotes(trim(statement)) + ": ']' without a '['");
    }

    void resolveDeferred() {
        // By this point every script has been seen, so a name is accepted if it is either a room
        // object or any declared group.
        for (const Deferred& d : groupTargets_) {
            if (names_.roomObjects.contains(d.name) || groups_.contains(d.name)) continue;
            std::string message = "no room object or group named " + inQuotes(d.name);
            if (const std::string& guess = guessFor(names_.roomObjects, d.name); !guess.empty())
                message += " (did you mean " + inQuotes(guess) + "?)";
            diagnostics_.push_back({d.place.file, d.place.line, Severity::error, message});
        }
    }

    // A variable nothing sets reads as 0 (or false, or empty): almost always a typing
    // error. Names written at run time ("setnum ([who]score; 1)") could set anything.
    void checkVariables() {
        // A write whose name is built at run time could set any variable, so no unset-variable
        // warning is given at all.
        if (dynamicWrites_) return;
        for (const auto& [name, place] : valueReads_)
            if (!valueWrites_.count(name))
                diagnostics_.push_back({place.file, place.line, Severity::warning,
                                        "variable " + inQuotes(spellings_[name]) + " is read but never set"});
        for (const auto& [name, place] : booleanReads_)
            if (!booleanWrites_.count(name) && !names_.booleans.contains(name))
                diagnostics_.push_back({place.file, place.line, Severity::warning,
                                        "boolean " + inQuotes(spellings_[name]) + " is read but never set"});
    }
};

}  // namespace

std::vector<Diagnostic> checkScripts(const GameNames& names, const std::vector<ScriptText>& scripts) {
    // One Checker for all scripts keeps cross-script facts. Diagnostics come per script, then
    // unresolved group targets, then unset variables.
    Checker checker(names);
    for (const ScriptText& script : scripts) checker.script(script);
    return checker.finish();
}

}  // namespace tessaly

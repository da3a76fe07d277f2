// Finding an event block (`on (click) {...}`) in a script and handing its text to a
// queue or keeping it for later.
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

// The script as one stream of characters: line after line, nothing in between. The
// position starts before the first character of the first line.
class ScriptStream {
public:
    explicit ScriptStream(const LineList& lines) : lines_(lines) {}

    bool pastEnd() const { return line_ >= lines_.size(); }
    // At the last character of the last line, or past the end.
    bool atLast() const {
        return pastEnd() || (line_ + 1 == lines_.size() && column_ >= static_cast<int>(lines_[line_].size()));
    }
    // Moves one column on (to column 1 of the next line past the end of a line) and
    // returns the character there, or -1 for none (an empty line, or past the end).
    int advance() {
        if (pastEnd()) return -1;
        ++read_;
        if (++column_ > static_cast<int>(lines_[line_].size())) {
            ++line_;
            column_ = 1;
        }
        if (pastEnd()) return -1;
        const std::string& text = lines_[line_];
        return column_ <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[column_ - 1]) : -1;
    }

    uint64_t charactersRead() const { return read_; }

private:
    const LineList& lines_;
    uint64_t read_ = 0;
    size_t line_ = 0;
    int column_ = 0;
};

void append(std::string& text, int ch) {
    if (ch >= 0) text += static_cast<char>(ch);
}

// True when the tail ends with the keyword not directly preceded by "goto" (so the
// command `gotolevel` is no `level` header).
bool endsWithKeyword(const std::string& tail, const std::string& keyword) {
    if (tail.size() < keyword.size()) return false;
    const size_t at = tail.size() - keyword.size();
    if (!equalsNoCase(std::string_view(tail).substr(at), keyword)) return false;
    return at < 4 || !equalsNoCase(std::string_view(tail).substr(at - 4, 4), "goto");
}

// Advances to the next header of the keyword whose first argument names the event.
bool findHeader(Engine& engine, ScriptStream& stream, const std::string& eventName, const std::string& keyword) {
    std::string tail;  // only the end of the scanned text matters
    const size_t keep = keyword.size() + 4;
    while (!stream.atLast()) {
        append(tail, stream.advance());
        if (tail.size() > 2 * keep) tail.erase(0, tail.size() - keep);
        if (!endsWithKeyword(tail, keyword)) continue;

        std::string header = keyword;
        while (!stream.pastEnd() && header.back() != ')') append(header, stream.advance());
        if (header.back() != ')') return false;
        tail = header;
        const std::string arguments = argumentsOf(header);
        const std::string first = argField(arguments, 1);
        const bool isRow = keyword == "row";
        if (first == eventName || (isRow && !first.empty() && first.substr(0, 1) == eventName)) {
            if (isRow) engine.script.rowHeader = arguments;
            return true;
        }
    }
    return false;
}

// The body after a header: a block or a statement, continued through a chain of
// conditions. The outermost block loses its closing brace.
std::string collectBody(ScriptStream& stream) {
    std::string body;
    for (;;) {
        int ch = -1;
        do {
            if (stream.pastEnd()) return body;
            ch = stream.advance();
            if (stream.pastEnd()) return body;
        } while (ch == ' ');

        std::string piece;
        append(piece, ch);
        if (ch == '{') {
            int depth = 1;
            while (depth > 0 && !stream.pastEnd()) {
                const int next = stream.advance();
                append(piece, next);
                if (next == '{') ++depth;
                if (next == '}') --depth;
            }
            if (body.empty() && depth == 0) piece.pop_back();
        } else {
            while (!stream.pastEnd() && (piece.empty() || piece.back() != ')')) append(piece, stream.advance());
        }
        body += piece;
        if (!startsWith(toLower(piece.substr(0, 2)), "if")) return body;
    }
}

}  // namespace

void collectEventBlock(Engine& engine, const LineList& script, const std::string& eventName, bool storeMode,
                       const std::string& keyword) {
    if (script.empty()) return;
    ScriptStream stream(script);
    const bool found = findHeader(engine, stream, eventName, keyword);
    std::string body = found ? collectBody(stream) : std::string();
    engine.script.scannedScriptChars += stream.charactersRead();
    if (!found) return;
    if (body.empty()) return;

    ScriptState& s = engine.script;
    if (storeMode) {
        (keyword == "on" ? s.storedActionBlock : s.storedLevelBlock) = std::move(body);
    } else if (eventName == "loop1") {
        s.loop1List.push_back(std::move(body));
        buildLoopBraceTables(engine);
    } else if (eventName == "loop2") {
        s.loop2List.push_back(std::move(body));
        buildLoopBraceTables(engine);
    } else if (eventName == "enter" || eventName == "exit") {
        s.roomEventQueue.push_back(std::move(body));
    } else {
        s.mainQueue.push_back(std::move(body));
    }
}

}  // namespace tessaly

// Reading one command at a time from a command source, deciding conditions while
// reading: a true condition is dropped, a false one makes the reader skip what it
// governs.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "script/brace_table.h"
#include "script/conditions.h"
#include "script/interpreter.h"
#include "script/source_cursor.h"
#include "world/text.h"

namespace tessaly {

std::string argumentsOf(std::string_view line) {
    const size_t open = line.find('(');
    if (open == std::string_view::npos) return {};
    const size_t close = line.find(')', open + 1);
    const size_t end = close == std::string_view::npos ? line.size() : close;
    return trim(line.substr(open + 1, end - open - 1));
}

namespace {

enum class EndRule { none, stopCutscene, rewind };

// One command source resolved from its selector.
class Source {
public:
    Source(Engine& engine, std::string_view selector, int sourceNumber) : engine_(engine) {
        ScriptState& s = engine.script;
        if (selector == "obj") {
            cursor_.emplace(s.mainQueue, s.mainQueueColumn);
        } else if (selector == "obo") {
            cursor_.emplace(s.roomEventQueue, s.roomEventColumn);
        } else if (selector == "ob2") {
            openList(s.loop1List, s.loop1Position, EndRule::rewind, BraceSource::loop1);
        } else if (selector == "ob3") {
            openList(s.loop2List, s.loop2Position, EndRule::rewind, BraceSource::loop2);
        } else if (startsWith(selector, "obf")) {
            int slot = 0;
            if (tryParseInt(selector.substr(3), slot) && slot >= 1 && slot <= engine.functions.size())
                openList(engine.functions[slot].lines, s.functionPositions[slot], EndRule::rewind, BraceSource::none);
        } else if (selector == "cut") {
            end_ = EndRule::stopCutscene;
            cutscenePosition_ = {engine.cutmode.readLine, engine.cutmode.readColumn};
            if (engine.scripts.valid(sourceNumber))
                cursor_.emplace(engine.scripts[sourceNumber].script, cutscenePosition_);
        } else if (selector == "mai") {
            if (engine.scripts.valid(engine.mainScriptIndex))
                openList(engine.scripts[engine.mainScriptIndex].script, s.mainScriptPosition, EndRule::none,
                         BraceSource::mainScript);
        }
    }
    ~Source() {
        if (end_ == EndRule::stopCutscene) {
            engine_.cutmode.readLine = cutscenePosition_.line;
            engine_.cutmode.readColumn = cutscenePosition_.column;
        }
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool atEnd() const { return !cursor_ || cursor_->atEnd(); }
    SourceCursor& cursor() { return *cursor_; }

    // Once a read has met the end, the rest of this fetch stays there: a rewound loop
    // or function would otherwise be read again from its start, without end when it
    // ends in a false condition.
    bool ended() const { return ended_; }
    void applyEndRule() {
        ended_ = true;
        switch (end_) {
            case EndRule::rewind: listPosition_->rewind(); break;
            case EndRule::stopCutscene: engine_.cutmode.active = false; break;
            case EndRule::none: break;
        }
    }

    void skipSpaces() {
        while (!atEnd() && cursor_->peek() == ' ') cursor_->advance();
    }
    bool atOpenBrace() const { return !atEnd() && cursor_->peek() == '{'; }
    void skipBlock() { tessaly::skipBlock(engine_, braces_, *cursor_); }

private:
    void openList(const LineList& lines, ReadPosition& position, EndRule end, BraceSource braces) {
        cursor_.emplace(lines, position);
        listPosition_ = &position;
        end_ = end;
        braces_ = braces;
    }

    Engine& engine_;
    std::optional<SourceCursor> cursor_;
    ReadPosition* listPosition_ = nullptr;
    ReadPosition cutscenePosition_;
    EndRule end_ = EndRule::none;
    BraceSource braces_ = BraceSource::none;
    bool ended_ = false;
};

enum class Outcome { deliver, skippedBlock, skipStatement };

// Whether reading the statement decides anything: a condition ("if..."), a timer, or
// the character markers c1 and c2. Every other statement is delivered as it was read.
bool mayDecide(std::string_view statement) {
    for (std::string_view start : {"if", "timer", "c1", "c2"})
        if (startsWithNoCase(statement, start)) return true;
    return false;
}

// What a statement's text alone says about how it is decided.
struct DecodedStatement {
    std::string text;  // as read, braces and leading spaces left out
    bool decides = false;
    enum class Marker : unsigned char { none, c1, c2 } marker = Marker::none;
    int markedCharacter = 0;   // c1's character index
    bool negate = false;       // "ifnot..."
    bool skippable = false;    // "if..." or "timer": false while a statement is skipped
    const ConditionRow* condition = nullptr;
    std::string arguments;     // lower-cased, for the condition's test
};

void decode(DecodedStatement& d) {
    d.text.erase(0, d.text.find_first_not_of(' '));
    d.decides = mayDecide(d.text);
    if (!d.decides) return;
    std::string l = toLower(d.text);
    d.marker = startsWith(l, "c1") ? DecodedStatement::Marker::c1
               : startsWith(l, "c2") ? DecodedStatement::Marker::c2
                                     : DecodedStatement::Marker::none;
    if (d.marker == DecodedStatement::Marker::c1) d.markedCharacter = toInt(argField(argumentsOf(l), 1));
    d.negate = startsWith(l, "ifnot");
    if (d.negate) l = "if" + l.substr(5);
    d.skippable = startsWith(l, "if") || startsWith(l, "timer");
    d.condition = findCondition(l);
    if (d.condition) d.arguments = argumentsOf(l);
}

// Scripts that run every step read the same statements again and again. Decoding
// depends on nothing but the line's text and the column the statement starts at, so
// the decoded statements of short lines are remembered and found again by comparing
// that text: an edited script simply misses. Statements that run over a line's end,
// and queues, are decoded anew each time.
class StatementMemo {
public:
    static constexpr size_t kMaxLineLength = 256;

    const DecodedStatement& read(SourceCursor& cursor, DecodedStatement& scratch) {
        const std::string* line = cursor.listLine();
        if (!line || line->size() > kMaxLineLength) return readAndDecode(cursor, scratch);
        const ReadPosition start = cursor.position();
        Entry& entry = entries_[slotOf(cursor.lines(), start)];
        if (entry.column == start.column && entry.line == *line) {
            cursor.moveAfter(entry.stop, line->size());
            return entry.decoded;
        }
        readAndDecode(cursor, scratch);
        const ReadPosition end = cursor.position();
        const bool oneLine = end.line == start.line || (end.line == start.line + 1 && end.column == 1);
        if (!oneLine || scratch.text.empty() || scratch.text.back() != ')') return scratch;
        entry.column = start.column;
        entry.line = *line;
        entry.stop = end.line == start.line ? static_cast<size_t>(end.column - 1) : line->size();
        entry.decoded = std::move(scratch);
        return entry.decoded;
    }

private:
    struct Entry {
        std::string line;
        int column = 0;  // none yet
        size_t stop = 0;
        DecodedStatement decoded;
    };

    static const DecodedStatement& readAndDecode(SourceCursor& cursor, DecodedStatement& d) {
        d = {};
        if (!cursor.atEnd()) cursor.appendThroughClose(d.text);
        if (!d.text.empty() && d.text.back() == ')') decode(d);
        return d;
    }
    static size_t slotOf(const LineList* lines, ReadPosition p) {
        const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(lines)) >> 4) ^ (uint64_t(uint32_t(p.line)) << 20) ^
                             uint64_t(uint32_t(p.column));
        return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }

    // Enough for the statements a busy game reads every step.
    static constexpr int kSlotBits = 9;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    std::array<Entry, kSlots> entries_;
};

// One memo a thread: it holds nothing but what the scripts' text already says.
StatementMemo& statementMemo() {
    thread_local StatementMemo memo;
    return memo;
}

// Reads one statement and decides it. A true condition reads on (the loop); a false
// one either skips its block here or asks the caller to skip its statement.
Outcome readAndDecide(Engine& engine, Source& source, std::string& result) {
    ScriptState& s = engine.script;
    DecodedStatement scratch;
    for (;;) {
        if (source.ended()) {
            result = kEndCommand;
            return Outcome::deliver;
        }
        if (source.atEnd()) {
            source.applyEndRule();
            result = kEndCommand;
            return Outcome::deliver;
        }
        // The memo's entry stays put while it is used: conditions only look at the world.
        const DecodedStatement& d = statementMemo().read(source.cursor(), scratch);
        if (d.text.empty() || d.text.back() != ')') {
            source.applyEndRule();
            result = kEndCommand;
            return Outcome::deliver;
        }
        if (!d.decides) {
            result = d.text;
            return Outcome::deliver;
        }
        if (d.marker == DecodedStatement::Marker::c1) s.scriptCharIndex = d.markedCharacter;
        if (d.marker == DecodedStatement::Marker::c2) s.scriptCharIndex = -1;

        bool truth = false, isFalse = false;
        if (d.condition) {
            isFalse = true;
            if (d.condition->test(engine, d.arguments)) truth = true, isFalse = false;
        }
        if (d.negate) truth = !truth, isFalse = !isFalse;
        if (d.skippable && s.skipFlag) truth = false, isFalse = true;

        if (truth) continue;
        if (!isFalse) {
            result = d.text;
            return Outcome::deliver;
        }
        source.skipSpaces();
        if (!source.atOpenBrace()) return Outcome::skipStatement;
        source.skipBlock();
        return Outcome::skippedBlock;
    }
}

// What is left to do when a nested read returns.
enum class Pending : unsigned char { setFetched, afterSkipRead };

// The pending steps of nested reads: the first few kept inline (a statement read every
// step allocates nothing), a long chain of conditions on the heap.
class PendingStack {
public:
    bool empty() const { return size_ == 0; }
    void push(Pending step) {
        if (size_ < inline_.size())
            inline_[size_] = step;
        else
            overflow_.push_back(step);
        ++size_;
    }
    Pending pop() {
        --size_;
        if (size_ < inline_.size()) return inline_[size_];
        const Pending step = overflow_.back();
        overflow_.pop_back();
        return step;
    }

private:
    std::array<Pending, 16> inline_{};
    std::vector<Pending> overflow_;
    size_t size_ = 0;
};

}  // namespace

// The nested reads of the decision rules are kept on an explicit stack, so a long
// chain of conditions cannot exhaust the call stack.
std::string fetchCommand(Engine& engine, std::string_view selector, int sourceNumber) {
    ScriptState& s = engine.script;
    Source source(engine, selector, sourceNumber);
    PendingStack pending;
    std::string result;
    try {
        for (;;) {
            switch (readAndDecide(engine, source, result)) {
                case Outcome::skippedBlock: pending.push(Pending::setFetched); continue;
                case Outcome::skipStatement:
                    s.skipFlag = true;
                    pending.push(Pending::afterSkipRead);
                    continue;
                case Outcome::deliver: break;
            }
            bool readAgain = false;
            while (!pending.empty() && !readAgain) {
                const Pending step = pending.pop();
                if (step == Pending::setFetched) {
                    s.fetchedFlag = true;
                    continue;
                }
                // The skipped statement was read; unless a nested read already delivered
                // the command that follows it, read that one now.
                s.skipFlag = false;
                if (!s.fetchedFlag) {
                    pending.push(Pending::setFetched);
                    readAgain = true;
                }
            }
            if (!readAgain) return result;
        }
    } catch (...) {
        s.skipFlag = false;
        throw;
    }
}

}  // namespace tessaly

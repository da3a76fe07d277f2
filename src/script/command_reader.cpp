// Reading one command at a time from a command source, deciding conditions while
// reading: a true condition is dropped, a false one makes the reader skip what it
// governs.
#include <array>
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

// Characters up to and including the next ")", without braces.
std::string readRaw(Source& source) {
    std::string c;
    if (!source.atEnd()) source.cursor().appendThroughClose(c);
    return c;
}

enum class Outcome { deliver, skippedBlock, skipStatement };

// Whether reading the statement decides anything: a condition ("if..."), a timer, or
// the character markers c1 and c2. Every other statement is delivered as it was read.
bool mayDecide(std::string_view statement) {
    for (std::string_view start : {"if", "timer", "c1", "c2"})
        if (startsWithNoCase(statement, start)) return true;
    return false;
}

// Reads one statement and decides it. A true condition reads on (the loop); a false
// one either skips its block here or asks the caller to skip its statement.
Outcome readAndDecide(Engine& engine, Source& source, std::string& result) {
    ScriptState& s = engine.script;
    for (;;) {
        if (source.ended()) {
            result = kEndCommand;
            return Outcome::deliver;
        }
        std::string c = readRaw(source);
        if (c.empty() || c.back() != ')') {
            source.applyEndRule();
            result = kEndCommand;
            return Outcome::deliver;
        }
        c.erase(0, c.find_first_not_of(' '));
        if (!mayDecide(c)) {
            result = std::move(c);
            return Outcome::deliver;
        }
        std::string l = toLower(c);

        if (startsWith(l, "c1")) s.scriptCharIndex = toInt(argField(argumentsOf(l), 1));
        if (startsWith(l, "c2")) s.scriptCharIndex = -1;

        bool negate = false;
        if (startsWith(l, "ifnot")) {
            negate = true;
            l = "if" + l.substr(5);
        }
        bool truth = false, isFalse = false;
        if (const ConditionRow* condition = findCondition(l)) {
            isFalse = true;
            if (condition->test(engine, argumentsOf(l))) truth = true, isFalse = false;
        }
        if (negate) truth = !truth, isFalse = !isFalse;
        if ((startsWith(l, "if") || startsWith(l, "timer")) && s.skipFlag) truth = false, isFalse = true;

        if (truth) continue;
        if (!isFalse) {
            result = std::move(c);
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

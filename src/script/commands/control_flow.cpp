// Commands that steer execution: waits, delayed commands, functions, cutscenes and
// leaving a source.
#include <climits>

#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/clock.h"
#include "world/text.h"

namespace tessaly {

// Script commands that decide when sources run and what they run: waits, real-time movie waits,
// delayed timer commands, break, numbered function slots and cutscenes. Written durations are
// parsed to milliseconds and rounded to 20 ms ticks. The flags in engine.script.running select the
// source a command acts on: forEachWaitTarget maps them to wait counters, and runningSelector maps
// them to the selector that fetchCommand reads from. cmdFunction fills a slot and runs it at once
// through drainFunction, with CallerState putting back the caller's flags and current command
// afterwards. The dispatch table is returned by controlFlowCommands.
long long durationMilliseconds(Engine& engine, std::string_view text) {
    const std::string t = substitute(engine, text, true);
    // Either a dot or a comma is accepted as the decimal separator, and the last one found splits
    // the text: "1.5" gives whole 1 and digits "5", and "2,25" gives 2250 ms.
    const size_t separator = t.find_last_of(".,");
    // With no separator the text is whole seconds, so "3" becomes 3000 ms.
    if (separator == std::string::npos) return toInt(t) * 1000LL;
    const long long whole = toInt(t.substr(0, separator));
    // Up to three digits after the separator: tenths, hundredths, thousandths.
    std::string digits = t.substr(separator + 1, 3);
    long long fraction = 0;
    // A trailing separator such as "1." leaves no digits, so the fraction stays 0 and the result
    // is 1000 ms.
    if (!digits.empty()) {
        fraction = toInt(digits);
        // Short fractions are scaled up to thousandths: "5" becomes 500 and "25" becomes 250,
        // while "0.1234" keeps "123" for 123 ms.
        for (size_t n = digits.size(); n < 3; ++n) fraction *= 10;
    }
    return whole * 1000 + fraction;
}

int durationTicks(Engine& engine, std::string_view text) {
    // A negative wait would read as "waiting for a character" (-1) or stall a source;
    // it counts as no wait.
    const long long ms = std::max(0LL, durationMilliseconds(engine, text));
    // One tick is 20 ms. For example, 1500 ms gives 75 ticks; 30 ms gives 1 tick with rest 10, and
    // because 1 is odd it rounds up to 2; 10 ms gives 0 ticks with rest 10 and stays at 0.
    long long ticks = ms / 20;
    const long long rest = ms % 20;
    if (rest > 10 || (rest == 10 && ticks % 2 == 1)) ++ticks;  // halves to even
    // The tick count is capped so that a very long duration cannot overflow the int return value.
    return static_cast<int>(std::min<long long>(ticks, INT_MAX));
}

namespace {

// Calls f(counter, mark) for each wait counter the executing source owns, with the
// matching mark of character c (or nullptr): the function's alone when a function
// runs, else those of loop 1, loop 2 and the main script that run, else the queue's.
template <class F>
void forEachWaitTarget(Engine& engine, Rroomchar* c, F&& f) {
    ScriptState& s = engine.script;
    const RunningSource& r = s.running;
    bool any = false;
    auto target = [&](int& counter, bool* mark) {
        f(counter, mark);
        any = true;
    };
    // The loop targets are visited before the function check, so they are set whenever their flags
    // are on; when a function runs, main and the queue are skipped.
    if (r.runningLoop1) target(s.loop1Wait, c ? &c->waitFlags[2] : nullptr);
    if (r.runningLoop2) target(s.loop2Wait, c ? &c->waitFlags[3] : nullptr);
    if (r.runningFunction) {
        // A function slot number out of range sets nothing, and the early return still keeps the
        // queue counter untouched.
        if (r.currentFunction >= 1 && r.currentFunction <= engine.functions.size())
            f(engine.functions[r.currentFunction].waitTicks, c ? &c->functionWaits[r.currentFunction] : nullptr);
        return;
    }
    if (r.runningMain) target(s.mainWait, c ? &c->waitFlags[4] : nullptr);
    // The queue counter is the fallback only when no loop or main counter was visited.
    if (!any) f(s.queueWait, c ? &c->waitFlags[1] : nullptr);
}

bool scenesRun(const Engine& engine) { return engine.cutmode.active || engine.textmode.active; }

// What pauses a function started with "loop2".
bool functionsYield(const Engine& engine) {
    const ScriptState& s = engine.script;
    return scenesRun(engine) || s.actionPending || s.customMenuOpen || engine.textEntry.active;
}

void cmdWait(Engine& engine, const Command& command) {
    const RunningSource& r = engine.script.running;
    // From the plain queue, a wait counts only while a cutscene or text mode is active; otherwise
    // the command does nothing.
    if (!scenesRun(engine) && !r.runningLoop1 && !r.runningLoop2 && !r.runningMain && !r.runningFunction) return;
    setSourceWait(engine, durationTicks(engine, command.field(1)));
}

void cmdMovieWait(Engine& engine, const Command& command) {
    // A moviewait issued while a cutscene is being skipped is ignored, so the skip is not held up.
    if (engine.cutmode.skipping) return;
    const double seconds = static_cast<double>(durationMilliseconds(engine, command.field(1))) / 1000.0;
    // Without a clock service, the deadline is counted from 0 seconds.
    const double now = engine.services.clock ? engine.services.clock->seconds() : 0.0;
    engine.sim.realTimeWaitActive = true;
    engine.sim.realTimeWaitEnd = now + seconds;
    ScriptState& s = engine.script;
    // The wait counter of every source is set, not only the running source's.
    s.queueWait = s.mainWait = s.loop1Wait = s.loop2Wait = 2;
}

// The source a `timer` takes its command from: the one that is running.
std::string runningSelector(const Engine& engine, int& sourceNumber) {
    const RunningSource& r = engine.script.running;
    const bool fromOwnSource =
        r.runningLoop1 || r.runningLoop2 || r.runningFunction || r.runningMain || r.runningRoomEvents;
    // A full cutscene that issues a timer with no other source flag set takes the command from the
    // cutscene's own script, found by name. Minicuts fall through to the checks below.
    if (engine.cutmode.active && !engine.cutmode.minicut && !fromOwnSource) {
        sourceNumber = engine.scripts.find(engine.cutmode.name);
        return "cut";
    }
    // Functions are checked first, so a function running inside a loop fetches from its own slot,
    // for example "obf3".
    if (r.runningFunction) return "obf" + std::to_string(r.currentFunction);
    if (r.runningRoomEvents) return "obo";
    if (r.runningLoop1) return "ob2";
    if (r.runningLoop2) return "ob3";
    if (r.runningMain) return "mai";
    return "obj";
}

void cmdTimer(Engine& engine, const Command& command) {
    ScriptState& s = engine.script;
    DelayedCommand* slot = nullptr;
    // A slot whose text is empty is treated as free, and the first free slot is used.
    for (DelayedCommand& candidate : s.delayedCommands) {
        if (candidate.text.empty()) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) return;  // all in use: the next command runs normally
    const int ticks = durationTicks(engine, command.field(1));
    // 4999 is passed unchanged unless runningSelector picks the cutscene's script number.
    int sourceNumber = 4999;
    const std::string selector = runningSelector(engine, sourceNumber);
    // The flag is cleared before each fetchCommand call; drainFunction does the same.
    s.fetchedFlag = false;
    slot->text = fetchCommand(engine, selector, sourceNumber);
    // The countdown is in ticks, so "timer(1)" stores 50.
    slot->countdown = ticks;
}

void freeFunction(Rfunction& f) { f.name.clear(); }

void cmdBreak(Engine& engine, const Command&) {
    ScriptState& s = engine.script;
    const RunningSource& r = s.running;
    // In each branch except room events, cutscene and queue, the position is rewound and
    // currentCommand is set to kEndCommand, which ends drainFunction's loop and the scheduler's
    // read of that source.
    if (r.runningFunction) {
        if (r.currentFunction < 1 || r.currentFunction > engine.functions.size()) return;
        Rfunction& f = engine.functions[r.currentFunction];
        s.functionPositions[r.currentFunction].rewind();
        // Endless functions (runCount -1) are never decremented. For example, a count of 2 drops
        // to 1 and the slot stays filled for another run.
        if (f.runCount > 0) --f.runCount;
        s.currentCommand = kEndCommand;
        if (f.runCount == 0) freeFunction(f);
    } else if (r.runningLoop1) {
        s.loop1Position.rewind();
        s.currentCommand = kEndCommand;
    } else if (r.runningLoop2) {
        s.loop2Position.rewind();
        s.currentCommand = kEndCommand;
    } else if (r.runningRoomEvents) {
        // Room events and the queue are emptied rather than rewound, and their read column goes
        // back to 1.
        s.roomEventQueue.clear();
        s.roomEventColumn = 1;
    } else if (r.runningMain) {
        s.mainScriptPosition.rewind();
        s.currentCommand = kEndCommand;
    } else if (r.runningCutscene) {
        engine.cutmode.active = false;
    } else {
        s.mainQueue.clear();
        s.mainQueueColumn = 1;
    }
}

// The running flags and the scheduler's statement of the command that starts a
// function, restored when the function's immediate run ends (also by an error).
class CallerState {
public:
    // Copies are taken at construction. Because drainFunction sets runningFunction and overwrites
    // currentCommand, the destructor undoes both when the scope ends.
    explicit CallerState(ScriptState& s) : s_(s), running_(s.running), command_(s.currentCommand) {}
    ~CallerState() {
        s_.running = running_;
        s_.currentCommand = std::move(command_);
    }
    // Copying is deleted so that the restore happens exactly once.
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;

private:
    ScriptState& s_;
    RunningSource running_;
    std::string command_;
};

// Scanning from slot 1, this returns the earliest slot that already holds the name or is empty. It
// returns -1 when every slot holds some other name.
int functionSlot(const Engine& engine, const std::string& name) {
    for (int i = 1; i <= engine.functions.size(); ++i)
        if (engine.functions[i].name == name || engine.functions[i].name.empty()) return i;
    return -1;
}

int runCountOf(Engine& engine, const std::string& text) {
    const std::string lowered = toLower(text);
    // An empty count means one run.
    if (lowered.empty()) return 1;
    // "*", anything starting with "inf", and "loop2" all give -1, which the decrements skip, so
    // such a function repeats until it is stopped or broken.
    if (lowered == "*" || startsWith(lowered, "inf") || lowered == "loop2") return -1;
    // The original text is evaluated rather than the lowered copy, so "3" gives three runs.
    return evaluateInt(engine, text);
}

void cmdFunction(Engine& engine, const Command& command) {
    ScriptState& s = engine.script;
    const std::string name = toLower(command.field(1));
    const int slot = functionSlot(engine, name);
    // When every slot is taken, the command is ignored.
    if (slot < 1) return;
    const std::string countText = command.field(2);
    const int runCount = runCountOf(engine, countText);

    Rfunction& f = engine.functions[slot];
    f.name = name;
    f.waitTicks = 0;
    s.functionPositions[slot].rewind();
    f.runCount = runCount;
    // Only a "loop2" count makes the function pause while functionsYield is true.
    f.yieldsToScenes = toLower(countText) == "loop2";
    f.lines.clear();
    const int script = engine.scripts.find(name);
    // With no script of that name, the claimed slot is released again.
    if (script < 1) {
        freeFunction(f);
        return;
    }
    f.lines = engine.scripts[script].script;

    const CallerState caller(s);
    // The function runs straight away inside this command until it ends, waits or yields.
    drainFunction(engine, slot);
}

void cmdStopFunction(Engine& engine, const Command& command) {
    const std::string name = toLower(command.field(1));
    for (int i = 1; i <= engine.functions.size(); ++i) {
        Rfunction& f = engine.functions[i];
        // Only the first slot holding the name is cleared.
        if (f.name.empty() || f.name != name) continue;
        freeFunction(f);
        engine.script.functionPositions[i].rewind();
        f.lines.clear();
        f.waitTicks = 0;
        return;
    }
}

void clearAfterSkip(Rcutmode& cut) {
    cut.afterSkipMusic.clear();
    cut.afterSkipRoom.clear();
}

// Starts the cutscene machinery from the top of its source; "donthide" keeps the
// interface shown.
void startCutscene(Engine& engine, const std::string& hideField, bool minicut) {
    Rcutmode& cut = engine.cutmode;
    // The comparison is case-insensitive, so "DontHide" also keeps the interface shown.
    cut.hideInterface = toLower(hideField) != "donthide";
    cut.active = true;
    cut.minicut = minicut;
    cut.skipping = false;
    clearAfterSkip(cut);
    // The read position goes back to the start of the cutscene source.
    cut.readLine = 0;
    cut.readColumn = 1;
    cut.mayRun = false;
    engine.script.queueWait = 1;
}

void cmdCutscene(Engine& engine, const Command& command) {
    if (engine.textmode.active) return;
    // Any skip in progress is ended first, which replays the stored music and room commands and
    // adds a half-second wait. This happens even when the name below turns out to be unknown.
    executeCommand(engine, "stopskip()");
    const std::string name = toLower(command.field(1));
    // An unknown cutscene name leaves cutmode untouched.
    if (engine.scripts.find(name) < 1) return;
    engine.cutmode.name = name;
    startCutscene(engine, command.field(2), false);
    engine.script.storedActionBlock.clear();
}

void cmdMinicut(Engine& engine, const Command& command) {
    startCutscene(engine, command.field(1), true);
}

void cmdStopSkip(Engine& engine, const Command&) {
    Rcutmode& cut = engine.cutmode;
    if (!cut.skipping) return;
    cut.skipping = false;
    // The step rate goes back to 50 after skipping.
    engine.sim.stepRate = 50.0;
    // The stored commands are copied before clearAfterSkip empties the fields they came from.
    const std::string music = cut.afterSkipMusic;
    const std::string room = cut.afterSkipRoom;
    clearAfterSkip(cut);
    if (!music.empty()) executeCommand(engine, music);
    if (!room.empty()) executeCommand(engine, room);
    // 0.5 s becomes 25 ticks through durationTicks.
    executeCommand(engine, "wait(0.5)");
}

constexpr CommandRow kRows[] = {
    {"wait", cmdWait},
    {"moviewait", cmdMovieWait},
    {"timer", cmdTimer},
    {"break", cmdBreak},
    {"function", cmdFunction},
    {"stopfunction", cmdStopFunction},
    {"cutscene", cmdCutscene},
    {"minicut", cmdMinicut},
    {"stopskip", cmdStopSkip},
};
static_assert(validRows(kRows));

}  // namespace

void setSourceWait(Engine& engine, int ticks) {
    // Each counter chosen by forEachWaitTarget gets the same tick count.
    forEachWaitTarget(engine, nullptr, [&](int& counter, bool*) { counter = ticks; });
}

void waitForCharacter(Engine& engine, int characterIndex) {
    // For an invalid character index no marks are set, but the counters still become -1.
    Rroomchar* c = engine.characters.valid(characterIndex) ? &engine.characters[characterIndex] : nullptr;
    forEachWaitTarget(engine, c, [](int& counter, bool* mark) {
        counter = -1;
        if (mark) *mark = true;
    });
}

void drainFunction(Engine& engine, int slot) {
    if (slot < 1 || slot > engine.functions.size()) return;
    ScriptState& s = engine.script;
    Rfunction& f = engine.functions[slot];
    // Nothing runs for a free slot, a slot without lines, or a slot whose wait has not yet run
    // out.
    if (f.name.empty() || f.lines.empty() || f.waitTicks != 0) return;
    const std::string selector = "obf" + std::to_string(slot);
    s.fetchedFlag = false;
    s.currentCommand = fetchCommand(engine, selector);
    while (s.currentCommand != kEndCommand && f.waitTicks == 0) {
        // A "loop2" function checks before each command whether it must pause, and if so it
        // returns without executing that command.
        if (f.yieldsToScenes && functionsYield(engine)) return;
        f.hasRun = true;
        // The flags are set only around executeCommand, so that wait, break and timer called from
        // the function act on this slot.
        s.running.runningFunction = true;
        s.running.currentFunction = slot;
        executeCommand(engine, s.currentCommand);
        s.running.runningFunction = false;
        // A break sets kEndCommand and a wait sets waitTicks; either one stops the loop without
        // fetching again.
        if (s.currentCommand == kEndCommand || f.waitTicks != 0) break;
        s.fetchedFlag = false;
        s.currentCommand = fetchCommand(engine, selector);
    }
    // Only a run that reached its end counts against runCount, so a run that paused or waited is
    // picked up again later.
    if (s.currentCommand != kEndCommand) return;
    if (f.runCount > 0) --f.runCount;
    if (f.runCount == 0) freeFunction(f);
}

std::span<const CommandRow> controlFlowCommands() { return kRows; }

}  // namespace tessaly

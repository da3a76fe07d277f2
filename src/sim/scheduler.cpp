/*
 * Runs the script stage of a step: runScriptScheduling calls the thirteen phases of kPhases once
 * each, in table order. Each command source is drained by fetching statements through its selector
 * until the end command, a hold or the per-drain bounds stop it. All phases share engine.script:
 * its wait counters hold sources and are counted down after their drains, its read positions are
 * rewound at each end, and its running flags mark the executing source. A wait of -1 ends only
 * through releaseCharacterWaits, once a marked character stands still. Walk-then-act hands a
 * stored action block to the main queue when the focus character reaches its goal cell.
 */
#include "sim/scheduler.h"

#include <algorithm>
#include <cstring>

#include <array>

#include "script/interaction.h"
#include "script/interpreter.h"
#include "script/translate.h"
#include "world/text.h"

namespace tessaly {

namespace {

// A hostile script can keep refilling a source from within (an enter block queuing
// itself); no source runs more statements than this in one step. A million statements
// a second a source is far beyond what a game asks; what is left runs in the next step.
constexpr int kMaxStatementsPerDrain = 20000;
// Nor does it read more script text than this looking for the event blocks its
// statements queue (an enter block reopening its own room as an overlay rescans the
// room's script every time).
constexpr uint64_t kMaxScannedCharsPerDrain = uint64_t{1} << 20;

// Whether a drain that began when the scan counter stood at `start` may run statement n.
// Drains ask before fetching, so one ended by these bounds leaves the rest of its source
// for the next step.
bool drainMayGoOn(const Engine& engine, int n, uint64_t start) {
    // n counts the statements already run, so a drain runs at most 20000. The scan test uses the
    // unsigned difference from `start`, so only text scanned during this drain counts: with start
    // at 100, a counter of 100 + 2^20 ends the drain.
    return n < kMaxStatementsPerDrain && engine.script.scannedScriptChars - start < kMaxScannedCharsPerDrain;
}

// A focus name equal to this, quotes included, makes runWalkThenAct treat the focus as absent.
const char* const kNoFocus = "\"none\"";

// Sets a running-source flag for the duration of one statement, also when the
// statement ends the step with a conversion error.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    // The destructor clears the flag even when executeCommand throws, so a conversion error that
    // ends the step leaves no source marked as running.
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    // A reference, not a copy: the flag must outlive the guard.
    bool& flag_;
};

std::string fetch(Engine& engine, std::string_view selector, int sourceNumber = 4999) {
    // Cleared before every fetch, so the flag never carries a value over from an earlier fetch.
    engine.script.fetchedFlag = false;
    return fetchCommand(engine, selector, sourceNumber);
}

// Runs one statement with a source's flag set; false when the statement ended its
// source (`break` sets the current statement to the end).
bool runStatement(Engine& engine, bool& flag, const std::string& statement) {
    ScriptState& s = engine.script;
    // Stored before execution and compared after it, because a statement ends its source by
    // setting this to kEndCommand.
    s.currentCommand = statement;
    {
        // The inner scope ends the guard before the comparison, so the flag is already false when
        // the caller sees the result.
        RunningFlag running(flag);
        executeCommand(engine, statement);
    }
    return s.currentCommand != kEndCommand;
}

void countDown(int& counter) {
    if (counter > 0) --counter;
}

bool scenesRun(const Engine& engine) { return engine.cutmode.active || engine.textmode.active; }

// What holds loop 2 and functions started with "loop2" (and starts them over).
bool holdsLoop2(const Engine& engine) {
    return scenesRun(engine) || engine.script.actionPending || engine.script.customMenuOpen;
}

// --- Text scene ---------------------------------------------------------------------

bool findLevelBlock(Engine& engine, const LineList& script, int level) {
    // Cleared first because an empty field afterwards is the only sign that no level block was
    // found.
    engine.script.storedLevelBlock.clear();
    collectEventBlock(engine, script, std::to_string(level), true, "level");
    return !engine.script.storedLevelBlock.empty();
}

void addChoice(Engine& engine, const std::string& header) {
    Rtextmode& t = engine.textmode;
    // The choice text is field 1 followed directly by the translated, substituted field 2.
    std::string text = argField(header, 1) + substitute(engine, translate(engine, argField(header, 2), TextKind::row));
    if (engine.header.itemStyle) text = toLower(text);
    // The pre-increment writes slots 1 through size(); once choiceCount reaches size(), any
    // further choice is dropped.
    if (t.choiceCount < t.choiceTexts.size()) t.choiceTexts[++t.choiceCount] = std::move(text);
}

void decideRow(Engine& engine, int scene, const std::string& header) {
    Rtextmode& t = engine.textmode;
    int row = 0;
    // Rows that do not parse, or that lie outside 1..9, are skipped.
    if (!tryParseInt(argField(header, 1), row) || row < 1 || row > 9) return;
    // A stored state of 255 is treated as undecided: field 3 decides once ("true" or "1", in any
    // case, gives 1), and the stored value is used from then on.
    if (t.rowState(scene, t.level, row) == 255) {
        const std::string shown = toLower(argField(header, 3));
        t.setRowState(scene, t.level, row, shown == "true" || shown == "1" ? 1 : 0);
    }
    if (t.rowState(scene, t.level, row) == 1) addChoice(engine, header);
}

void buildChoices(Engine& engine) {
    Rtextmode& t = engine.textmode;
    ScriptState& s = engine.script;
    for (std::string& text : t.choiceTexts) text.clear();
    t.choiceCount = 0;
    const int scene = engine.scripts.find(t.sceneName);
    // An out-of-range level is reset to 1 before any search.
    if (t.level < 1 || t.level > 9) t.level = 1;
    if (scene < 1) {
        t.active = false;
        return;
    }
    const LineList& script = engine.scripts[scene].script;
    if (!findLevelBlock(engine, script, t.level)) {
        t.level = 1;
        if (!findLevelBlock(engine, script, t.level)) {
            t.active = false;  // a scene without a first level cannot be shown
            return;
        }
    }
    const std::string levelBlock = s.storedLevelBlock;
    // The level block becomes a one-line list, so the row searches look only inside this level.
    t.rows = {levelBlock};
    for (int n = 1; n <= 9; ++n) {
        s.rowHeader.clear();
        collectEventBlock(engine, t.rows, std::to_string(n), true, "row");
        if (!s.rowHeader.empty()) decideRow(engine, scene, s.rowHeader);
    }
    s.storedLevelBlock = levelBlock;  // row searches store into the same field
    // Choices move the scene to state 2. Without choices, level 1 ends the scene; any other level
    // drops to 1 while machineState stays 1, so the next step builds level 1.
    if (t.choiceCount > 0) {
        t.machineState = 2;
    } else if (t.level == 1) {
        t.active = false;
    } else {
        t.level = 1;
    }
}

void runTextScene(Engine& engine) {
    Rtextmode& t = engine.textmode;
    if (!t.active) return;
    // Latches: once nobody speaks, ready is no longer recomputed here.
    if (!t.ready) t.ready = !anyoneSpeaking(engine);
    if (!t.ready || t.ending) return;
    if (t.machineState == 3) {
        // State 3 waits until the main queue has run dry, then reopens the scene at state 1.
        if (!engine.script.mainQueue.empty()) return;
        t.machineState = 1;
        t.opening = true;
        t.fadeCounter = 0;
    } else if (t.machineState == 1) {
        buildChoices(engine);
    }
}

// --- Deferred commands and video ---------------------------------------------------

void runDeferredCommands(Engine& engine) {
    // Countdowns advance only in the "voll" screen state with no scene or menu open; in every
    // other step they are frozen.
    if (scenesRun(engine) || engine.screenState != "voll" || engine.script.customMenuOpen) return;
    for (DelayedCommand& slot : engine.script.delayedCommands) {
        if (slot.text.empty() || slot.countdown <= 0) continue;
        // A countdown of 3 runs its command on the third eligible step.
        if (--slot.countdown > 0) continue;
        // Moved out and cleared before execution, so a command that queues into this same slot
        // keeps its new entry.
        const std::string command = std::move(slot.text);
        slot.text.clear();
        executeCommand(engine, command);
    }
}

void runVideoEnd(Engine& engine) {
    int& left = engine.sim.videoTicksLeft;
    countDown(left);
    // The stop runs in the step where the decrement lands on 1. With 5 ticks left, stopavi() runs
    // four steps later.
    if (left == 1) executeCommand(engine, "stopavi()");
}

// --- Main script --------------------------------------------------------------------

bool mainScriptMayRun(const Engine& engine) {
    const ScriptState& s = engine.script;
    return engine.mainScriptIndex != -1 && engine.screenState != "leer" && s.mainWait == 0 && !scenesRun(engine) &&
           !s.customMenuOpen && !engine.textEntry.active;
}

void runMainScript(Engine& engine) {
    ScriptState& s = engine.script;
    const uint64_t scanStart = engine.script.scannedScriptChars;
    // Conditions are rechecked before each statement, so a statement that sets mainWait or starts
    // a scene stops the drain at once.
    for (int n = 0; drainMayGoOn(engine, n, scanStart) && mainScriptMayRun(engine); ++n) {
        const std::string statement = fetch(engine, "mai");
        if (statement == kEndCommand) {
            // Rewinding at the end makes the main script start from its top in the next eligible
            // step.
            s.mainScriptPosition.rewind();
            break;
        }
        if (!runStatement(engine, s.running.runningMain, statement)) break;
    }
    // Counted after the drain, so a wait of 3 set in this step blocks the two steps that follow. A
    // wait of -1 is left for releaseCharacterWaits.
    countDown(s.mainWait);
}

// --- Cutscene -----------------------------------------------------------------------

bool cutsceneMayDrain(const Engine& engine) {
    const Rcutmode& c = engine.cutmode;
    return c.active && engine.script.queueWait == 0 && !engine.textEntry.active;
}

void runCutscene(Engine& engine) {
    Rcutmode& c = engine.cutmode;
    ScriptState& s = engine.script;
    // mayRun latches once nobody speaks. Minicuts are excluded here because their statements run
    // through the main queue.
    if (c.active && !c.mayRun && !c.minicut && !engine.textEntry.active) c.mayRun = !anyoneSpeaking(engine);
    if (!cutsceneMayDrain(engine) || !c.mayRun || c.minicut) return;
    const uint64_t scanStart = engine.script.scannedScriptChars;
    for (int n = 0; drainMayGoOn(engine, n, scanStart) && cutsceneMayDrain(engine); ++n)
        runStatement(engine, s.running.runningCutscene, fetch(engine, "cut", engine.scripts.find(c.name)));
    if (!c.active) endCutscene(engine, true);
}

// --- Room events ----------------------------------------------------------------------

void runRoomEvents(Engine& engine) {
    ScriptState& s = engine.script;
    // Unlike the main script and the loops, this source is not rewound at its end.
    if (s.roomEventQueue.empty()) return;
    const uint64_t scanStart = engine.script.scannedScriptChars;
    for (int n = 0; drainMayGoOn(engine, n, scanStart); ++n) {
        const std::string statement = fetch(engine, "obo");
        if (statement == kEndCommand) break;
        // The result is ignored, so the drain stops only at the end command or at the bounds.
        runStatement(engine, s.running.runningRoomEvents, statement);
    }
}

// --- Functions ------------------------------------------------------------------------

void runFunctions(Engine& engine) {
    for (int slot = 1; slot <= engine.functions.size(); ++slot) {
        Rfunction& f = engine.functions[slot];
        // A free slot is passed by: its wait and read position are set afresh when a
        // function takes it.
        if (f.name.empty()) continue;
        // A function drains only when its wait is 0, and the count-down runs after the drain, as
        // it does for the main script.
        if (!f.lines.empty() && f.waitTicks == 0) drainFunction(engine, slot);
        countDown(f.waitTicks);
        // A function that has run and yields to scenes is rewound while loop 2 is held, so it
        // starts over afterwards.
        if (f.yieldsToScenes && f.hasRun && holdsLoop2(engine)) engine.script.functionPositions[slot].rewind();
    }
}

// --- Main queue -----------------------------------------------------------------------

bool minicutRuns(const Engine& engine) { return engine.cutmode.active && engine.cutmode.minicut; }

// A wait in the main queue counts only during a text scene or a minicut.
bool queueHeld(const Engine& engine) {
    return engine.script.queueWait != 0 && (engine.textmode.active || minicutRuns(engine));
}

void runMainQueue(Engine& engine) {
    ScriptState& s = engine.script;
    bool reachedEnd = false;
    if (!s.mainQueue.empty() && !engine.textEntry.active && !queueHeld(engine)) {
        const uint64_t scanStart = engine.script.scannedScriptChars;
        for (int n = 0; drainMayGoOn(engine, n, scanStart); ++n) {
            const std::string statement = fetch(engine, "obj");
            if (statement == kEndCommand) {
                reachedEnd = true;
                break;
            }
            // The main queue runs its statements without a running flag.
            s.currentCommand = statement;
            executeCommand(engine, statement);
            // Checked after each statement, so one that sets a held wait or opens text entry
            // leaves the rest of the queue for a later step.
            if (queueHeld(engine) || engine.textEntry.active) break;
        }
    }
    // A minicut ends when its queue reaches the end or is empty. No hover refresh follows.
    if (minicutRuns(engine) && (reachedEnd || s.mainQueue.empty())) {
        engine.cutmode.minicut = false;
        engine.cutmode.active = false;
        endCutscene(engine, false);
    }
    countDown(s.queueWait);
}

// --- Room loops -----------------------------------------------------------------------

struct LoopSource {
    const char* selector;
    // Pointers to members let one drainLoop serve both loops with their own position, wait and
    // flag.
    ReadPosition ScriptState::*position;
    int ScriptState::*wait;
    bool RunningSource::*flag;
};

constexpr LoopSource kLoop1{"ob2", &ScriptState::loop1Position, &ScriptState::loop1Wait, &RunningSource::runningLoop1};
constexpr LoopSource kLoop2{"ob3", &ScriptState::loop2Position, &ScriptState::loop2Wait, &RunningSource::runningLoop2};

// `mayGoOn` is asked before every statement, so a statement that starts a scene stops
// the loop at once.
void drainLoop(Engine& engine, const LoopSource& loop, bool (*mayGoOn)(const Engine&)) {
    ScriptState& s = engine.script;
    const uint64_t scanStart = engine.script.scannedScriptChars;
    for (int n = 0; drainMayGoOn(engine, n, scanStart) && engine.screenState != "leer" && s.*loop.wait == 0 && mayGoOn(engine);
         ++n) {
        const std::string statement = fetch(engine, loop.selector);
        if (statement == kEndCommand) {
            (s.*loop.position).rewind();
            return;
        }
        if (!runStatement(engine, s.running.*loop.flag, statement)) return;
    }
}

bool loop1MayGoOn(const Engine&) { return true; }

bool loop2MayGoOn(const Engine& engine) { return !holdsLoop2(engine) && !engine.textEntry.active; }

void runLoops(Engine& engine) {
    drainLoop(engine, kLoop1, loop1MayGoOn);
    drainLoop(engine, kLoop2, loop2MayGoOn);
    // While held, loop 2 is rewound even when it ran nothing, so it restarts from its top after
    // the scene or menu.
    if (holdsLoop2(engine)) engine.script.loop2Position.rewind();
}

// --- Walk-then-act ----------------------------------------------------------------------

int goalCode(const Rroomchar& c) { return c.goalX * 1000 + c.goalY; }

void fallBackAction(Engine& engine) {
    Rmouse& mouse = engine.mouse;
    std::string& action = engine.script.currentAction;
    // With cursor mode 1 and the action bar, the cursor moves to instantCursor + 1 and the action
    // follows it. Any other mode clears the action. Mode 1 without the bar turns a link action
    // back into the cursor's action.
    if (mouse.cursorMode == 1 && mouse.actionBarMode) {
        mouse.currentCursor = mouse.instantCursor + 1;
        action = actionOfCursor(engine, mouse.currentCursor);
    } else if (mouse.cursorMode != 1) {
        action.clear();
    } else if (action == "link" || (action == "givelink" && !mouse.actionBarMode)) {
        action = actionOfCursor(engine, mouse.currentCursor);
    }
}

void handOver(Engine& engine) {
    // finishAction then clears the stored block, so walk-then-act goes idle from the next step.
    engine.script.mainQueue.push_back(engine.script.storedActionBlock);
    finishAction(engine);
}

std::string pendingActionText(const Engine& engine) {
    const InteractionState& ui = engine.schedule.interaction;
    std::string text;
    for (const ActionName& action : engine.actionNames)
        if (!action.key.empty() && action.key == engine.script.currentAction) text += action.label + " ";
    text += ui.linkPrefix;
    if (ui.infoText.size() > 1) text += ui.infoText.substr(1);
    return text;
}

bool standsAtGoal(const Engine& engine, const Rroomchar& c, int goal) {
    const double size = walkCellSizeOfCurrentRoom(engine);
    // A room without a positive cell size can never count as reached.
    if (size <= 0) return false;
    // Cells count from 1: with size 16, x 40 gives cell 3 and y 100 gives cell 7, so the code is
    // 3007.
    const long long cellX = truncToward(c.x / size) + 1;
    const long long cellY = truncToward(c.y / size) + 1;
    // The character must also sit exactly on the cell, with no remainders, and have no turn
    // pending (lookTo 999).
    return cellX * 1000 + cellY == goal && c.remainderX == 0 && c.remainderY == 0 && c.lookTo == 999;
}

void clearIdleAction(Engine& engine) {
    ScriptState& s = engine.script;
    engine.schedule.interaction.pendingActionText.clear();
    s.actionPending = false;
    s.actionGoal = -1;
    // The link item survives while a link action is current or the main queue still holds work.
    if (!s.linkItem.empty() && s.currentAction != "link" && s.currentAction != "givelink" && s.mainQueue.empty()) {
        s.linkItem.clear();
        engine.schedule.interaction.linkPrefix.clear();
    }
}

void runWalkThenAct(Engine& engine) {
    ScriptState& s = engine.script;
    if (s.storedActionBlock.empty()) return clearIdleAction(engine);
    const int focus = engine.focusChar == kNoFocus ? -1 : engine.characters.find(engine.focusChar);
    // A focus name that matches no character has nobody to walk: act at once.
    if (focus < 1) return handOver(engine);
    const Rroomchar& c = engine.characters[focus];
    // The goal is captured in the first step of an action, and the pending text is built only
    // then.
    if (s.actionGoal == -1) {
        s.actionGoal = goalCode(c);
        engine.schedule.interaction.pendingActionText = pendingActionText(engine);
    }
    // The focus character got a new goal before arriving, so the action is cancelled instead of
    // handed over.
    if (goalCode(c) != s.actionGoal) {
        s.actionGoal = -1;
        s.linkItem.clear();
        engine.schedule.interaction.linkPrefix.clear();
        return finishAction(engine);
    }
    if (standsAtGoal(engine, c, s.actionGoal)) handOver(engine);
}

// --- Requests of the input handlers --------------------------------------------------

void runCursorReturn(Engine& engine) {
    bool& request = engine.schedule.interaction.cursorReturnRequested;
    if (!request) return;
    engine.mouse.currentCursor = 1;
    request = false;
}

void runNochmal(Engine& engine) {
    bool& request = engine.schedule.interaction.rightClickFollowUp;
    if (!request) return;
    request = false;
    // The request is cleared before the call, so the callback may raise it again for the next
    // step. An unset callback is skipped.
    if (engine.schedule.nochmal) engine.schedule.nochmal(engine);
}

void countDownLoopWaits(Engine& engine) {
    countDown(engine.script.loop1Wait);
    countDown(engine.script.loop2Wait);
}

using Phase = void (*)(Engine&);
// Order matters: walk-then-act comes after the main queue, so an action it hands over runs in the
// next step.
constexpr std::array<Phase, 13> kPhases = {
    runTextScene, runDeferredCommands, runVideoEnd,  runMainScript,      runCutscene,
    runRoomEvents, runFunctions,       runMainQueue, runLoops,           runCursorReturn,
    countDownLoopWaits, runNochmal,    runWalkThenAct,
};

bool standsStill(const Rroomchar& c) {
    switch (c.animState) {
        case 1: case 2: case 3: case 33:  // standing
        case 7: case 8: case 9: case 35:  // talking while standing
            // These states count as standing still only with no turn pending.
            return c.lookTo == 999;
        default: return false;
    }
}

void release(int& counter, bool& mark) {
    // Only a counter at -1 with its mark set is released. The counter goes to 0, so the source
    // runs in its next phase. A positive wait and its mark are left untouched.
    if (counter != -1 || !mark) return;
    mark = false;
    counter = 0;
}

}  // namespace

void runScriptScheduling(Engine& engine) {
    for (Phase phase : kPhases) phase(engine);
}

bool anyoneSpeaking(const Engine& engine) {
    // Off-screen speech is checked first. Otherwise any character with speech ticks left counts.
    if (engine.schedule.offSpeechTicks > 0) return true;
    for (const Rroomchar& c : engine.characters)
        if (c.speechTicks > 0) return true;
    return false;
}

void endCutscene(Engine& engine, bool refreshHover) {
    Rcutmode& c = engine.cutmode;
    if (c.skipping) {
        c.skipping = false;
        engine.sim.stepRate = 50.0;
        // The commands are moved out and their fields cleared before running, so the music command
        // runs before the room command and either may store new ones.
        const std::string music = std::move(c.afterSkipMusic);
        const std::string room = std::move(c.afterSkipRoom);
        c.afterSkipMusic.clear();
        c.afterSkipRoom.clear();
        if (!music.empty()) executeCommand(engine, music);
        if (!room.empty()) executeCommand(engine, room);
    }
    if (!refreshHover) return;
    engine.schedule.interaction.lastHover = "aaaaaaaaaaaaaaaaaaaaaa";
    // The callback is optional and skipped when unset.
    if (engine.schedule.mouseMoved) engine.schedule.mouseMoved(engine);
}

void finishAction(Engine& engine) {
    InteractionState& ui = engine.schedule.interaction;
    ScriptState& s = engine.script;
    // The info text is kept as the executed text only while the coin is not shown, and it is
    // cleared either way.
    if (!engine.schedule.coin.shown) ui.executedInfoText = ui.infoText;
    ui.infoText.clear();
    ui.lastHover = "none";
    s.storedActionBlock.clear();
    // Recorded before fallBackAction may change the current action.
    ui.executedAction = s.currentAction;
    fallBackAction(engine);
}

double walkCellSizeOfCurrentRoom(const Engine& engine) {
    if (engine.rooms.valid(engine.currentRoom) && engine.rooms[engine.currentRoom].fineWalkmap)
        return engine.gameWidth / 64.0;
    return engine.cellSize;
}

void releaseCharacterWaits(Engine& engine) {
    ScriptState& s = engine.script;
    for (Rroomchar& c : engine.characters) {
        if (!standsStill(c)) continue;
        // Wait marks 1 to 4 belong to the main queue, loop 1, loop 2 and the main script.
        release(s.queueWait, c.waitFlags[1]);
        release(s.loop1Wait, c.waitFlags[2]);
        release(s.loop2Wait, c.waitFlags[3]);
        release(s.mainWait, c.waitFlags[4]);
        // Most characters hold no function: one scan of the marks, not a look at every slot.
        static_assert(sizeof(bool) == 1);
        // memchr looks for the byte value 1, which matches only because each bool is a single byte
        // and true is stored as 1.
        if (!std::memchr(c.functionWaits.items.data(), true, c.functionWaits.items.size())) continue;
        for (int slot = 1; slot <= engine.functions.size(); ++slot)
            if (c.functionWaits[slot]) release(engine.functions[slot].waitTicks, c.functionWaits[slot]);
    }
}

}  // namespace tessaly

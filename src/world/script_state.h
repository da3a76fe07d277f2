// Plain state of the script interpreter: command sources, read positions, wait
// counters, running-source flags, delayed commands and the reader's flags. Behaviour
// lives in src/script.
#pragma once

#include <cstdint>

#include <array>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "world/records.h"

namespace tessaly {

// Queues are consumed from the front one item at a time.
using CommandQueue = std::deque<std::string>;

// A read position in a line list: line index from 0, column from 1.
struct ReadPosition {
    int line = 0;
    int column = 1;
    void rewind() { *this = ReadPosition{}; }
    bool operator==(const ReadPosition&) const = default;
};

// A `{` and the position just after its matching `}`.
struct BraceEntry {
    ReadPosition open;
    ReadPosition afterClose;
};

// Skip targets for the `{` of one script, so that false blocks are jumped over
// without a scan. Only blocks closed inside the text the table was built for are
// listed; anything else is scanned, which gives the same result.
struct BraceTable {
    static constexpr int kCapacity = 100;
    std::vector<BraceEntry> entries;
    // What the table was built from, to notice a stale table.
    int builtForScript = -2;
    size_t builtForLines = 0;
    size_t builtForChars = 0;
    std::string builtForText;  // loop tables: the block itself
};

struct DelayedCommand {
    std::string text;  // empty = free slot
    int countdown = 0;
};

// Which source the executing command came from (set by the scheduler around each
// executeCommand call). None set: the main queue, the console or the engine.
struct RunningSource {
    bool runningLoop1 = false;
    bool runningLoop2 = false;
    bool runningMain = false;
    bool runningFunction = false;
    bool runningRoomEvents = false;
    bool runningCutscene = false;
    int currentFunction = 0;  // 1..100 while runningFunction
};

// One entry of the key-state table, indexed by Windows virtual-key code. The keyboard
// handler sets pressed and held; the process step counts the countdown down.
struct KeyState {
    bool pressed = false;  // a key-down waits to be tested by a script
    bool held = false;     // the key is down now
    int countdown = -1;    // steps; -1 idle
};

struct ScriptState {
    // Command sources.
    CommandQueue mainQueue;
    CommandQueue roomEventQueue;
    // Characters of script text read so far while looking for event blocks; the
    // scheduler bounds what one source may read in a step.
    uint64_t scannedScriptChars = 0;
    LineList loop1List;
    LineList loop2List;
    std::string storedActionBlock;
    std::string storedLevelBlock;
    std::string rowHeader;

    // Read positions (the cutscene's lives in Rcutmode).
    int mainQueueColumn = 1;
    int roomEventColumn = 1;
    ReadPosition loop1Position;
    ReadPosition loop2Position;
    ReadPosition mainScriptPosition;
    Array1<ReadPosition, 100> functionPositions;

    BraceTable mainBraceTable;
    BraceTable loop1BraceTable;
    BraceTable loop2BraceTable;

    // Reader flags.
    bool skipFlag = false;
    bool fetchedFlag = false;
    int scriptCharIndex = -1;  // character whose walkmap-cell script runs, -1 none

    // Wait counters in steps: above 0 counts down, 0 runs, -1 waits for a character.
    int queueWait = 0;
    int mainWait = 0;
    int loop1Wait = 0;
    int loop2Wait = 0;

    RunningSource running;
    // The statement the scheduler is executing; `break` sets it to "\"end\"".
    std::string currentCommand;

    Array1<DelayedCommand, 100> delayedCommands;

    // Numeric arguments.
    double lastValue = 0.0;
    int lastIntValue = 0;
    double exprResult = 0.0;

    // if_num names already warned about, once per run.
    std::set<std::string> warnedVariables;

    // Depth of commands executing commands; bounds runaway recursion in scripts.
    int nestingDepth = 0;
    long long commandsThisEntry = 0;  // commands run since the outermost one began
    bool nestingWarned = false;

    // Walk-then-act (the scheduler hands storedActionBlock over on arrival).
    bool actionPending = false;
    int actionGoal = -1;

    // Interface state kept by the input code that conditions and control-flow commands
    // read (the mouse position lives in SimState).
    std::string actionText;
    std::string currentAction;
    std::string linkItem;  // the item held for using; "give" while giving
    std::string giveItem;  // the item held for giving
    bool customMenuOpen = false;
    int currentLanguage = 0;  // 0 the main language, else 1..10
    std::array<KeyState, 256> keyStates{};
    int keysCountingDown = 0;  // keys whose countdown runs: the step scans none while it is 0
};

}  // namespace tessaly

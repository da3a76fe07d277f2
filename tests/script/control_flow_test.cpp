/*
 * Drives the interpreter's flow commands (wait, moviewait, timer, function, break, cutscene,
 * minicut, stopskip) and its dispatch table. Each case calls executeCommand or fetchCommand on a
 * fresh Engine, then reads the effects back from ScriptState, the function slots and the cut-scene
 * state. runFrom resets the running-source flags before each line, because wait, timer and break
 * act on whichever source is marked as running. The expected counts follow 50 steps per second, so
 * a one-second wait becomes 50.
 */
#include <gtest/gtest.h>

#include <set>

#include "script/dispatch.h"
#include "script_fixture.h"
#include "world/clock.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::addScript;
using test::number;
using test::readAll;
using Commands = std::vector<std::string>;

// Which source runFrom marks as running; queue sets no flag and leaves cut-scene mode off.
enum class From { queue, cutscene, loop1, loop2, mainScript, function };

// Clearing the whole RunningSource first keeps a flag from an earlier call from steering this one;
// then one flag, or none for From::queue, is set.
void runFrom(Engine& engine, From from, const std::string& line) {
    RunningSource& r = engine.script.running;
    r = RunningSource{};
    // A cut-scene's waits land in queueWait, and they count only while cut-scene mode is on, as
    // the zero of the From::queue case shows.
    engine.cutmode.active = from == From::cutscene;
    r.runningCutscene = from == From::cutscene;
    r.runningLoop1 = from == From::loop1;
    r.runningLoop2 = from == From::loop2;
    r.runningMain = from == From::mainScript;
    r.runningFunction = from == From::function;
    // Slot 4 is the one the test reads back as functions[4].waitTicks.
    r.currentFunction = from == From::function ? 4 : 0;
    executeCommand(engine, line);
}

struct WaitCase {
    const char* line;
    From from;
    int queue, loop1, loop2, main, function;
};

// Seconds times 50, rounded with halves to even: 1.2345 gives 61.725 and so 62. A negative time
// leaves 0, a comma works as the decimal point, and the name is matched in any case.
TEST(Wait, SetsTheCounterOfTheRunningSource) {
    const WaitCase cases[] = {
        {"wait (1.5)", From::cutscene, 75, 0, 0, 0, 0},
        {"wait (0,25)", From::cutscene, 12, 0, 0, 0, 0},  // 12.5 steps, halves to even
        {"wait (0.03)", From::cutscene, 2, 0, 0, 0, 0},   // 1.5 steps
        {"wait (1.2345)", From::cutscene, 62, 0, 0, 0, 0},
        {"wait (2)", From::queue, 0, 0, 0, 0, 0},  // a click block outside scenes does not wait
        {"wait (1)", From::loop1, 0, 50, 0, 0, 0},
        {"wait (1)", From::loop2, 0, 0, 50, 0, 0},
        {"wait (1)", From::mainScript, 0, 0, 0, 50, 0},
        {"wait (1)", From::function, 0, 0, 0, 0, 50},
        {"waitress (1)", From::cutscene, 50, 0, 0, 0, 0},  // names are prefixes
        {"WAIT (1)", From::cutscene, 50, 0, 0, 0, 0},
        {"wait (-3)", From::cutscene, 0, 0, 0, 0, 0},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.line);
        Engine engine;
        runFrom(engine, c.from, c.line);
        const ScriptState& s = engine.script;
        EXPECT_EQ(s.queueWait, c.queue);
        EXPECT_EQ(s.loop1Wait, c.loop1);
        EXPECT_EQ(s.loop2Wait, c.loop2);
        EXPECT_EQ(s.mainWait, c.main);
        EXPECT_EQ(engine.functions[4].waitTicks, c.function);
    }
}

// A duration that does not parse throws ConversionError out of executeCommand, for a plain word as
// for a number with a stray letter.
TEST(Wait, BadDurationEndsTheCommandWithAConversionError) {
    Engine engine;
    EXPECT_THROW(runFrom(engine, From::cutscene, "wait (soon)"), ConversionError);
    EXPECT_THROW(runFrom(engine, From::cutscene, "wait (1.x)"), ConversionError);
}

// With the clock at 3 seconds the real-time wait ends at 3 + 1.5 = 4.5, and both the loop2 and
// queue counters get 2 steps; while skipping, no real-time wait starts.
TEST(Wait, MoviewaitHoldsInRealTime) {
    Engine engine;
    VirtualClock clock;
    clock.advance(3'000'000);
    engine.services.clock = &clock;
    executeCommand(engine, "moviewait (1.5)");
    EXPECT_TRUE(engine.sim.realTimeWaitActive);
    EXPECT_DOUBLE_EQ(engine.sim.realTimeWaitEnd, 4.5);
    EXPECT_EQ(engine.script.loop2Wait, 2);
    EXPECT_EQ(engine.script.queueWait, 2);

    Engine skipping;
    skipping.cutmode.skipping = true;
    executeCommand(skipping, "moviewait (1)");
    EXPECT_FALSE(skipping.sim.realTimeWaitActive);
}

// The timer takes the next command of its own source and parks it in delayed slot 1, with 1 second
// as 50 steps; the source goes on behind it, so only "say (now)" is still read.
TEST(Timer, ParksTheNextCommandOfTheRunningSource) {
    Engine engine;
    engine.script.mainQueue = {"timer (1) say (late) say (now)"};
    engine.script.fetchedFlag = false;
    const std::string first = fetchCommand(engine, "obj");
    EXPECT_EQ(first, "timer (1)");
    executeCommand(engine, first);
    EXPECT_EQ(engine.script.delayedCommands[1].text, "say (late)");
    EXPECT_EQ(engine.script.delayedCommands[1].countdown, 50);
    EXPECT_EQ(readAll(engine, "obj"), Commands{"say (now)"});
}

// Run from loop1, the timer reads on in loop1List and settles the condition ahead of it. The flag
// x was never set, so the condition fails and a (1) is passed over. b (2) is parked for 0.5 s = 25
// steps, and c (3) stays in the loop.
TEST(Timer, ReadsFromTheLoopItRunsInAndDecidesConditions) {
    Engine engine;
    engine.script.loop1List = {"timer (0.5) if_bool (x; true) a (1) b (2) c (3)"};
    engine.script.fetchedFlag = false;
    const std::string first = fetchCommand(engine, "ob2");
    runFrom(engine, From::loop1, first);
    EXPECT_EQ(engine.script.delayedCommands[1].text, "b (2)");
    EXPECT_EQ(engine.script.delayedCommands[1].countdown, 25);
    EXPECT_EQ(readAll(engine, "ob2"), Commands{"c (3)"});
}

// With every delayed slot holding text the timer parks nothing, and the next command is read from
// the queue as usual.
TEST(Timer, WithAllSlotsUsedTheNextCommandRunsNormally) {
    Engine engine;
    for (DelayedCommand& slot : engine.script.delayedCommands) slot.text = "busy ()";
    engine.script.mainQueue = {"timer (1) say (now)"};
    executeCommand(engine, fetchCommand(engine, "obj"));
    EXPECT_EQ(readAll(engine, "obj"), Commands{"say (now)"});
}

// runCount is the slot's remaining count, -1 when endless; slotKept says whether slot 1 still
// holds the name at the end.
struct FunctionCase {
    const char* name;
    const char* start;
    LineList body;
    int drains;  // further drains by the scheduler after the immediate run
    int runs;    // times "setnum (n; +1)" ran
    int afterRuns;
    int runCount;
    bool slotKept;
};

// The start runs the body once, and each drain runs it again while runs remain: "three runs" gets
// 3 runs from 1 + 5 drains, ending at runCount 0 with the slot freed. A break ends the run before
// setnum (m) and takes a further run off, so 3 leaves 1 after the first run. A wait stops the run
// midway, its count unspent.
TEST(Function, RunCountsAndBreak) {
    const FunctionCase cases[] = {
        {"three runs", "function (blink; 3)", {"setnum (n; +1)"}, 5, 3, 0, 0, false},
        {"default one run", "function (blink)", {"setnum (n; +1)"}, 2, 1, 0, 0, false},
        {"endless", "function (blink; *)", {"setnum (n; +1)"}, 4, 5, 0, -1, true},
        {"inf", "function (blink; infinite)", {"setnum (n; +1)"}, 1, 2, 0, -1, true},
        {"evaluated count", "function (blink; 1+1)", {"setnum (n; +1)"}, 3, 2, 0, 0, false},
        {"break counts a run off twice", "function (blink; 3)", {"setnum (n; +1) break () setnum (m; +1)"}, 0, 1, 0,
         1, true},
        {"break, then the last run", "function (blink; 3)", {"setnum (n; +1) break () setnum (m; +1)"}, 1, 2, 0, 0,
         false},
        {"break in an endless function rewinds it", "function (blink; inf)",
         {"setnum (n; +1) break () setnum (m; +1)"}, 2, 3, 0, -1, true},
        {"a wait pauses the run", "function (blink; 2)", {"setnum (n; +1) wait (1) setnum (m; +1)"}, 0, 1, 0, 2,
         true},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        addScript(engine, "blink", c.body);
        // Set to 0 so afterRuns compares against a stored value, not the -99999 that number()
        // gives for a missing name.
        test::setNumber(engine, "m", 0);
        executeCommand(engine, c.start);
        for (int i = 0; i < c.drains; ++i) drainFunction(engine, 1);
        EXPECT_EQ(number(engine, "n"), c.runs);
        EXPECT_EQ(number(engine, "m"), c.afterRuns);
        EXPECT_EQ(engine.functions[1].runCount, c.runCount);
        EXPECT_EQ(engine.functions[1].name == "blink", c.slotKept);
    }
}

// With slot 1 taken, the start lands in slot 2. The "loop2" argument makes it endless and yielding
// to scenes; with a text scene active the body does not run, so n stays missing. The caller's
// source flags and currentCommand come back afterwards.
TEST(Function, SlotsAndRestoredCallerState) {
    Engine engine;
    addScript(engine, "idle", {"setnum (n; +1)"});
    engine.functions[1].name = "other";
    engine.script.currentCommand = "function (idle; loop2)";
    engine.textmode.active = true;  // a function started with "loop2" waits for the text scene
    runFrom(engine, From::loop1, "function (idle; loop2)");
    const Rfunction& f = engine.functions[2];
    EXPECT_EQ(f.name, "idle");
    EXPECT_EQ(f.runCount, -1);
    EXPECT_TRUE(f.yieldsToScenes);
    EXPECT_EQ(number(engine, "n"), -99999);  // did not run yet
    EXPECT_TRUE(engine.script.running.runningLoop1);
    EXPECT_FALSE(engine.script.running.runningFunction);
    EXPECT_EQ(engine.script.currentCommand, "function (idle; loop2)");

    executeCommand(engine, "function (nosuchscript)");
    EXPECT_EQ(engine.functions[3].name, "");  // freed again

    executeCommand(engine, "stopfunction (idle)");
    EXPECT_EQ(engine.functions[2].name, "");
    EXPECT_TRUE(engine.functions[2].lines.empty());
}

// The body starts its own function again. The engine caps the nesting, sets the warning and
// unwinds to depth 0, while n above 1 shows nested runs did happen.
TEST(Function, SelfStartingFunctionsEnd) {
    Engine engine;
    addScript(engine, "again", {"setnum (n; +1) function (again)"});
    executeCommand(engine, "function (again; inf)");
    EXPECT_GT(number(engine, "n"), 1);
    EXPECT_TRUE(engine.script.nestingWarned);
    EXPECT_EQ(engine.script.nestingDepth, 0);
}

// With no source flag set, break empties the main queue. From loop1 it resets the read position
// and leaves the end marker as currentCommand; from room events it empties that queue; from a
// cut-scene it ends cut-scene mode.
TEST(Break, EndsTheSourceItCameFrom) {
    Engine engine;
    engine.script.mainQueue = {"a (1)", "b (2)"};
    executeCommand(engine, "break ()");
    EXPECT_TRUE(engine.script.mainQueue.empty());

    engine.script.loop1List = {"a (1) b (2)"};
    engine.script.loop1Position = {0, 7};
    runFrom(engine, From::loop1, "break ()");
    EXPECT_EQ(engine.script.loop1Position, ReadPosition{});
    EXPECT_EQ(engine.script.currentCommand, kEndCommand);

    engine.script.roomEventQueue = {"a (1)"};
    engine.script.running = RunningSource{};
    engine.script.running.runningRoomEvents = true;
    executeCommand(engine, "break ()");
    EXPECT_TRUE(engine.script.roomEventQueue.empty());

    runFrom(engine, From::cutscene, "break ()");
    EXPECT_FALSE(engine.cutmode.active);
}

TEST(Cutscene, StartsANamedScript) {
    Engine engine;
    addScript(engine, "intro", {"say (1)"});
    engine.script.storedActionBlock = "walk (1)";
    engine.cutmode.readLine = 4;
    executeCommand(engine, "cutscene (Intro; donthide)");
    const Rcutmode& cut = engine.cutmode;
    EXPECT_TRUE(cut.active);
    EXPECT_FALSE(cut.minicut);
    EXPECT_FALSE(cut.hideInterface);
    EXPECT_EQ(cut.name, "intro");
    EXPECT_EQ(cut.readLine, 0);
    EXPECT_EQ(cut.readColumn, 1);
    EXPECT_EQ(engine.script.queueWait, 1);
    EXPECT_EQ(engine.script.storedActionBlock, "");

    Engine scene;
    addScript(scene, "intro", {"say (1)"});
    scene.textmode.active = true;
    executeCommand(scene, "cutscene (intro)");
    EXPECT_FALSE(scene.cutmode.active);

    Engine missing;
    executeCommand(missing, "cutscene (nothing)");
    EXPECT_FALSE(missing.cutmode.active);
}

// stopskip acts only while skipping. It puts the step rate back to 50 and runs the two saved
// after-skip command lines, which set music and room, then clears them.
TEST(Cutscene, MinicutAndStopSkip) {
    Engine engine;
    executeCommand(engine, "minicut ()");
    EXPECT_TRUE(engine.cutmode.active);
    EXPECT_TRUE(engine.cutmode.minicut);
    EXPECT_TRUE(engine.cutmode.hideInterface);
    EXPECT_EQ(engine.script.queueWait, 1);

    engine.cutmode.skipping = true;
    engine.sim.stepRate = 10000;
    engine.cutmode.afterSkipMusic = "setnum (music; 1)";
    engine.cutmode.afterSkipRoom = "setnum (room; 2)";
    executeCommand(engine, "stopskip ()");
    EXPECT_FALSE(engine.cutmode.skipping);
    EXPECT_EQ(engine.sim.stepRate, 50);
    EXPECT_EQ(number(engine, "music"), 1);
    EXPECT_EQ(number(engine, "room"), 2);
    EXPECT_EQ(engine.cutmode.afterSkipMusic, "");
    EXPECT_EQ(engine.script.queueWait, 25);  // wait (0.5) in the running minicut

    // Reset so that any wait the second stopskip added would show.
    engine.script.queueWait = 0;
    executeCommand(engine, "stopskip ()");  // not skipping: nothing
    EXPECT_EQ(engine.script.queueWait, 0);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// A name registered twice would run its command twice for one line.
TEST(Dispatch, EveryNameIsRegisteredOnce) {
    // set::insert reports false for a name already present, which fails the check for that row.
    std::set<std::string_view> names;
    for (const CommandRow& row : allCommandRows()) EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(names.count("wait") && names.count("setnum"));
}

// Unknown names, quoted markers, empty lines and a lone ')' all run without writing to the console
// log.
TEST(Dispatch, UnknownCommandsAndMarkersDoNothing) {
    Engine engine;
    for (const char* line : {"c1 (3)", "nosuch (1)", "\"end\"", "", ")"}) executeCommand(engine, line);
    EXPECT_TRUE(engine.konsole.log.empty());
}

}  // namespace
}  // namespace tessaly

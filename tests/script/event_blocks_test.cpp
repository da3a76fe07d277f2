/*
 * Checks collectEventBlock, which finds the first header (on, level or row) naming a given event
 * and hands the body behind it to a destination. That destination is picked by event and store
 * mode: the main queue, the room-event queue, a loop list or a stored block. The cases show lines
 * joined into one text without separators, and the keyword matched in any case, even inside a
 * longer word. An outer closing brace is dropped while inner ones stay. Every case starts from a
 * fresh Engine and reads the result from ScriptState.
 */
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace tessaly {
namespace {

struct BlockCase {
    const char* name;
    LineList script;
    std::string event;
    std::string expected;  // the queued item; "" when nothing is queued
};

// Lines are joined with no separator, so a header may span lines and condition pieces run
// together. The keyword matches in any case, the event name only exactly. Only the first matching
// header counts, and the outer block loses its closing brace while inner braces stay.
TEST(CollectEventBlock, QueuesTheBodyOfTheFirstMatchingHeader) {
    const BlockCase cases[] = {
        {"single statement", {"on (click)", "speech (self; Hi)"}, "click", "speech (self; Hi)"},
        {"condition pieces joined without spaces",
         {"on (click) if_bool (a; true) speech (self; Hi)"},
         "click",
         "if_bool (a; true)speech (self; Hi)"},
        {"block across lines loses its outer closing brace",
         {"on (click)", "{", "  speech (self; Hello)", "  if_bool (door; true)", "  {", "    walkto (self; 300; 200)",
          "  }", "}"},
         "click",
         "{  speech (self; Hello)  if_bool (door; true)  {    walkto (self; 300; 200)  }"},
        {"no spaces", {"on(click){x(1)}"}, "click", "{x(1)"},
        {"keyword in any case", {"ON (click) x (1)"}, "click", "x (1)"},
        {"event name compared exactly", {"on (Click) x (1)"}, "click", ""},
        {"only the first of two blocks", {"on (click) a (1)", "on (click) b (2)"}, "click", "a (1)"},
        {"later header of another event", {"on (use) a (1) on (click) b (2)"}, "click", "b (2)"},
        {"empty line makes the body one statement",
         {"on (click)", "", "{ a (1) b (2)}"},
         "click",
         "{ a (1)"},
        {"header split over lines", {"on (cli", "ck) sp", "eech (self; Hi)"}, "click", "speech (self; Hi)"},
        {"keyword inside a longer word", {"button (click) x (1)"}, "click", "x (1)"},
        {"chained conditions keep the inner block's brace",
         {"on (click) if_bool (a; true) if_num (b; 1) {x (1)} y (2)"},
         "click",
         "if_bool (a; true)if_num (b; 1){x (1)}"},
        {"unterminated block keeps everything", {"on (click) {a (1) b (2)"}, "click", "{a (1) b (2)"},
        {"header without its parenthesis", {"on (click"}, "click", ""},
        {"condition at the very end", {"on (click) if_bool (a; true)"}, "click", "if_bool (a; true)"},
        {"quoted event name", {"on (\"click\") x (1)"}, "click", "x (1)"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        // Not store mode, with "on" headers: a click block goes to the main queue.
        collectEventBlock(engine, c.script, c.event, false, "on");
        if (c.expected.empty()) {
            EXPECT_TRUE(engine.script.mainQueue.empty());
        } else {
            // ASSERT, so front() is never read from an empty queue.
            ASSERT_EQ(engine.script.mainQueue.size(), 1u);
            EXPECT_EQ(engine.script.mainQueue.front(), c.expected);
        }
    }
}

// enter and exit blocks go to the room-event queue in the order collected, loop blocks become the
// loop lists, and others such as mouse go to the main queue.
TEST(CollectEventBlock, RoutesEventsToTheirQueues) {
    Engine engine;
    const LineList room = {"on (enter) a (1) on (exit) b (2) on (loop1) {c (3)} on (loop2) d (4) on (mouse) e (5)"};
    for (const char* event : {"enter", "exit", "loop1", "loop2", "mouse"}) collectEventBlock(engine, room, event, false, "on");
    const ScriptState& s = engine.script;
    EXPECT_EQ(s.roomEventQueue, (CommandQueue{"a (1)", "b (2)"}));
    EXPECT_EQ(s.loop1List, (LineList{"{c (3)"}));
    EXPECT_EQ(s.loop2List, (LineList{"d (4)"}));
    EXPECT_EQ(s.mainQueue, (CommandQueue{"e (5)"}));
}

// Store mode keeps the body in storedActionBlock instead of queuing it; a miss leaves the earlier
// block in place.
TEST(CollectEventBlock, StoreModeKeepsTheOldBlockWhenNothingMatches) {
    Engine engine;
    engine.script.storedActionBlock = "old (1)";
    collectEventBlock(engine, {"on (look) a (1)"}, "use", true, "on");
    EXPECT_EQ(engine.script.storedActionBlock, "old (1)");
    collectEventBlock(engine, {"on (look) a (1)"}, "look", true, "on");
    EXPECT_EQ(engine.script.storedActionBlock, "a (1)");
    EXPECT_TRUE(engine.script.mainQueue.empty());
}

// "gotolevel (2)" holds "level (2)" but is not taken as a header, unlike the "on" inside "button".
// The real block is stored with its outer brace dropped.
TEST(CollectEventBlock, LevelHeadersIgnoreGotolevel) {
    Engine engine;
    collectEventBlock(engine, {"gotolevel (2) say (1)"}, "2", true, "level");
    EXPECT_EQ(engine.script.storedLevelBlock, "");
    collectEventBlock(engine, {"gotolevel (2) say (1) level (2) {row (1; Hi; true) {x (1)}}"}, "2", true, "level");
    EXPECT_EQ(engine.script.storedLevelBlock, "{row (1; Hi; true) {x (1)}");
}

// A row header matches when its first character is the event, so "31" matches "3"; rowHeader keeps
// the whole header text.
TEST(CollectEventBlock, RowHeadersMatchByFirstCharacter) {
    Engine engine;
    collectEventBlock(engine, {"row (3; Ask about the key; true) {x (1)}"}, "3", true, "row");
    EXPECT_EQ(engine.script.storedLevelBlock, "{x (1)");
    EXPECT_EQ(engine.script.rowHeader, "3; Ask about the key; true");

    collectEventBlock(engine, {"row (31; Later; false) {y (1)}"}, "3", true, "row");
    EXPECT_EQ(engine.script.storedLevelBlock, "{y (1)");
    EXPECT_EQ(engine.script.rowHeader, "31; Later; false");

    // Only rows take the first character: an "on" block for "3" needs "3" exactly.
    collectEventBlock(engine, {"on (31) z (1)"}, "3", false, "on");
    EXPECT_TRUE(engine.script.mainQueue.empty());
}

}  // namespace
}  // namespace tessaly

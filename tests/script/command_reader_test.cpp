/*
 * Tests how commands are fetched from queues, lists, the main script, function slots and
 * cutscenes: false conditions skip the statement or brace block they govern, lists rewind and are
 * decided afresh on each read, and queue items join into one stream that is consumed. A built
 * world checks each condition word, and further tests cover key codes, tests that consume their
 * input, warnings and conversion errors. A random script generator then checks that reading with
 * prebuilt brace tables gives the same commands as a plain scan of a function slot.
 */
#include <gtest/gtest.h>

#include <random>

#include "script/conditions.h"
#include "script_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::addCharacter;
using test::addRoom;
using test::addScript;
using test::readAll;
using test::readQueued;
using test::setFlag;
using test::setNumber;
using test::setText;
using Commands = std::vector<std::string>;

// One skip case: the script text, the flags set true before reading, and the commands expected in
// delivery order.
struct SkipCase {
    const char* name;
    const char* text;
    std::vector<std::string> setFlags;
    Commands expected;
};

// Each case reads in a fresh engine, so no flag or skip state carries over between cases. In
// "nested, outer false", a is unset, so the whole governed pair "if_bool (b; true) x (1)" is
// skipped and only y (2) comes out; in the timer case, timer (2) is skipped together with x (1).
TEST(FetchCommand, SkipsWhatFalseConditionsGovern) {
    const SkipCase cases[] = {
        {"true condition", "if_bool (door; true) speech (self; open) next (1)", {"door"},
         {"speech (self; open)", "next (1)"}},
        {"false condition", "if_bool (door; true) speech (self; open) next (1)", {}, {"next (1)"}},
        {"ifnot skips a block", "ifnot_bool (door; true) {a (1) b (2)} c (3)", {"door"}, {"c (3)"}},
        {"ifnot enters a block", "ifnot_bool (door; true) {a (1) b (2)} c (3)", {}, {"a (1)", "b (2)", "c (3)"}},
        {"nested, outer false", "if_bool (a; true) if_bool (b; true) x (1) y (2)", {"b"}, {"y (2)"}},
        {"nested, inner false", "if_bool (a; true) if_bool (b; true) x (1) y (2)", {"a"}, {"y (2)"}},
        {"nested, both true", "if_bool (a; true) if_bool (b; true) x (1) y (2)", {"a", "b"}, {"x (1)", "y (2)"}},
        {"nested block under a false condition", "if_bool (a; true) if_bool (b; true) {x (1) z (3)} y (2)", {},
         {"y (2)"}},
        {"nested blocks", "if_bool (a; true) {x (1) if_bool (b; true) {w (4)} v (5)} y (2)", {"a"},
         {"x (1)", "v (5)", "y (2)"}},
        {"false block then false statement", "if_bool (a; true) {x (1)} if_bool (b; true) y (2) z (3)", {},
         {"z (3)"}},
        {"timer in a false branch goes with its command", "if_bool (a; true) timer (2) x (1) y (2)", {}, {"y (2)"}},
        {"false condition at the very end", "x (1) if_bool (a; true)", {}, {"x (1)"}},
        {"false condition before a block at the end", "x (1) if_bool (a; true) {y (2)}", {}, {"x (1)"}},
        {"braces are not delivered", "{a (1)} {b (2)}", {}, {"a (1)", "b (2)"}},
        {"leading spaces removed, case kept", "   Speech (Self; Hi)", {}, {"Speech (Self; Hi)"}},
        {"unknown ifnot word counts as true", "ifnotthing (1) a (1)", {}, {"a (1)"}},
        {"unknown if word is delivered", "ifthing (1) a (1)", {}, {"ifthing (1)", "a (1)"}},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        for (const std::string& name : c.setFlags) setFlag(engine, name, true);
        EXPECT_EQ(readQueued(engine, c.text), c.expected);
        // Once the text is read to its end, the skip state must be cleared again, even when the
        // last condition was false.
        EXPECT_FALSE(engine.script.skipFlag);
    }
}

// A list is read again and again (a loop, a function, the main script): the second
// read of a line must decide as the first did, and see an edit of the line.
TEST(FetchCommand, ListLinesReadAgainDecideAfresh) {
    // A subset of the skip cases, read through loop list 1 with the "ob2" source instead of the
    // main queue.
    const SkipCase cases[] = {
        {"true condition", "if_bool (door; true) speech (self; open) next (1)", {"door"},
         {"speech (self; open)", "next (1)"}},
        {"false condition", "if_bool (door; true) speech (self; open) next (1)", {}, {"next (1)"}},
        {"ifnot enters a block", "ifnot_bool (door; true) {a (1) b (2)} c (3)", {}, {"a (1)", "b (2)", "c (3)"}},
        {"nested blocks", "if_bool (a; true) {x (1) if_bool (b; true) {w (4)} v (5)} y (2)", {"a"},
         {"x (1)", "v (5)", "y (2)"}},
        {"unknown ifnot word counts as true", "ifnotthing (1) a (1)", {}, {"a (1)"}},
        {"leading spaces removed, case kept", "   Speech (Self; Hi)", {}, {"Speech (Self; Hi)"}},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        for (const std::string& name : c.setFlags) setFlag(engine, name, true);
        engine.script.loop1List = {c.text};
        EXPECT_EQ(readAll(engine, "ob2"), c.expected);
        // The second read starts from the rewound list and must deliver exactly what the first one
        // did.
        EXPECT_EQ(readAll(engine, "ob2"), c.expected);
    }
    Engine engine;
    engine.script.loop1List = {"if_bool (door; true) a (1)", "b (2)"};
    // The door flag is unset, so a (1) is skipped.
    EXPECT_EQ(readAll(engine, "ob2"), (Commands{"b (2)"}));
    setFlag(engine, "door", true);  // the world changed: the same text decides otherwise
    EXPECT_EQ(readAll(engine, "ob2"), (Commands{"a (1)", "b (2)"}));
    // Index 24 of the first line is the digit inside "a (1)", so the statement now reads "a (9)".
    engine.script.loop1List[0][24] = '9';  // edited in place, same length
    // With the closing parenthesis gone, b (2 is not delivered, and only a (9) comes out of this
    // read.
    engine.script.loop1List[1] = "b (2";    // now runs on over the end
    EXPECT_EQ(readAll(engine, "ob2"), (Commands{"a (9)"}));

    // More lines than are remembered: read twice, each decides as before.
    Engine many;
    Commands expected;
    // Every third line has its flag set, so 200 a commands and 600 b commands are expected, 800 in
    // all.
    for (int i = 0; i < 600; ++i) {  // 800 commands: within what readAll reads
        const std::string n = std::to_string(i);
        many.script.loop1List.push_back("if_bool (f" + n + "; true) a (" + n + ") b (" + n + ")");
        if (i % 3 == 0) setFlag(many, "f" + n, true);
        if (i % 3 == 0) expected.push_back("a (" + n + ")");
        expected.push_back("b (" + n + ")");
    }
    EXPECT_EQ(readAll(many, "ob2"), expected);
    EXPECT_EQ(readAll(many, "ob2"), expected);
}

// A queue item may end in the middle of a command: "b (" and "2)" join into "b (2)". Each item is
// removed once read, and the column goes back to 1.
TEST(FetchCommand, QueueItemsFormOneStreamAndAreConsumed) {
    Engine engine;
    engine.script.mainQueue = {"a (1) b (", "2)", "c (3)"};
    EXPECT_EQ(readAll(engine, "obj"), (Commands{"a (1)", "b (2)", "c (3)"}));
    EXPECT_TRUE(engine.script.mainQueue.empty());
    EXPECT_EQ(engine.script.mainQueueColumn, 1);
}

// The trailing word "tail" has no parenthesis and is not delivered. At the end, the list position
// resets to a default ReadPosition, and unlike a queue, the list keeps both its lines.
TEST(FetchCommand, ListsRewindAtTheirEnd) {
    Engine engine;
    engine.script.loop1List = {"a (1)", "b (2) tail"};
    EXPECT_EQ(readAll(engine, "ob2"), (Commands{"a (1)", "b (2)"}));
    // The position after the list's end must equal a default-constructed one, so the next read
    // starts at the top.
    EXPECT_EQ(engine.script.loop1Position, ReadPosition{});
    EXPECT_EQ(readAll(engine, "ob2"), (Commands{"a (1)", "b (2)"}));
    EXPECT_EQ(engine.script.loop1List.size(), 2u);
}

// The empty middle line delivers nothing. Reading the cutscene script through to its end turns
// cutmode off.
TEST(FetchCommand, CutsceneEndStopsTheCutscene) {
    Engine engine;
    const int intro = addScript(engine, "intro", {"say (1)", "", "say (2)"});
    engine.cutmode.active = true;
    EXPECT_EQ(readAll(engine, "cut", intro), (Commands{"say (1)", "say (2)"}));
    EXPECT_FALSE(engine.cutmode.active);
}

// The "mai" source reads the script that mainScriptIndex points at; x is unset, so its block is
// skipped. "obfN" reads function slot N, and slot 101 delivers no commands.
TEST(FetchCommand, MainScriptAndFunctionSlots) {
    Engine engine;
    engine.mainScriptIndex = addScript(engine, "main", {"if_bool (x; true) {a (1)}", "b (2)"});
    EXPECT_EQ(readAll(engine, "mai"), (Commands{"b (2)"}));
    engine.functions[3].lines = {"f (1)"};
    EXPECT_EQ(readAll(engine, "obf3"), (Commands{"f (1)"}));
    // Slot 101 gives an empty result, not an error.
    EXPECT_EQ(readAll(engine, "obf101"), Commands{});
}

// A c1 marker names the character whose cell script follows, so if_ischar (ghost) is true and
// if_ischar (hero) is false. After the c2 marker, the ghost test fails again, and the character
// index is back to -1. Both markers are delivered as commands.
TEST(FetchCommand, MarkersTellWhoseCellScriptRuns) {
    Engine engine;
    addCharacter(engine, "hero", "hall");
    const int ghost = addCharacter(engine, "ghost", "hall");
    engine.script.roomEventQueue = {"c1(" + std::to_string(ghost) + ")", "if_ischar (ghost) boo (1)",
                                    "if_ischar (hero) hi (1)", "c2(2)", "if_ischar (ghost) late (1)"};
    EXPECT_EQ(readAll(engine, "obo"), (Commands{"c1(2)", "boo (1)", "c2(2)"}));
    EXPECT_EQ(engine.script.scriptCharIndex, -1);
}

// A world in which each condition below can be true or false.
Engine conditionWorld() {
    // The hall room, holding a door in state 2 at (100, 50) and a crate at x -12, is the current
    // room.
    Engine engine;
    engine.currentRoom = addRoom(engine, "hall");
    Rroomobj door;
    door.name = "door";
    door.state = 2;
    door.x = 100.0f;
    door.y = 50.0f;
    engine.rooms[engine.currentRoom].objects.push_back(door);
    Rroomobj crate;  // pushed partly off the left edge
    crate.name = "crate";
    crate.x = -12.0f;
    engine.rooms[engine.currentRoom].objects.push_back(crate);
    const int hero = addCharacter(engine, "hero", "hall");
    // Hero holds "Key" in character slot 2, while "Map" sits in the engine's own inventory slot 1.
    engine.characters[hero].inventoryItems[2] = {"Key"};
    engine.focusChar = "hero";
    engine.inventoryItems[1] = {"Map"};
    RItem lamp;
    lamp.name = "lamp";
    lamp.state = 3;
    engine.items.add(lamp);
    setNumber(engine, "coins", 6);
    setText(engine, "name", "Bob");
    setText(engine, "where", "hall");
    setFlag(engine, "door", true);
    const int talk = addScript(engine, "talk", {"level (1) {}"});
    // Row 2 of level 1 in the talk scene gets state 1. Setting sceneName to talk lets if_textscene
    // (self; ...) find this scene.
    engine.textmode.setRowState(talk, 1, 2, 1);
    engine.textmode.sceneName = "talk";
    engine.script.linkItem = "rope";
    engine.script.giveItem = "Coin";
    engine.script.currentAction = "use";
    // Key 32 is held and the wheel has up ticks, so the space and wheel-up tests can be true.
    engine.script.keyStates[32].held = true;
    engine.mouse.wheelUpTicks = 5;
    return engine;
}

struct ConditionCase {
    const char* condition;
    bool expected;
};

// Each condition is followed by "yes (1) no (2)". The first command delivered is yes (1) exactly
// when the condition holds; otherwise yes (1) is skipped and no (2) comes first. For example,
// if_hasitem (self; key) matches the item "Key" despite the case, and if_bool (door; yes) is false
// although door is set.
TEST(Conditions, DecideAsTheWorldSays) {
    const ConditionCase cases[] = {
        {"if_room (hall)", true},
        {"if_room (cellar)", false},
        {"if_room ([where])", true},
        {"ifnot_room (hall)", false},
        {"if_charin (self; hall)", true},
        {"if_charin (ghost; hall)", false},
        {"if_focus (hero)", true},
        {"if_focus (none)", false},
        {"if_hasitem (self; key)", true},
        {"if_hasitem (hero; rope)", false},
        {"if_hasitem (ghost; key)", false},
        {"if_hasitem (off; map)", true},
        {"if_obj (door; 2)", true},
        {"if_obj (door; >1)", true},
        {"if_obj (door; <2)", false},
        {"if_obj (nodoor; 0)", false},
        {"if_xobj (door; >99)", true},
        {"if_yobj (door; 50)", true},
        {"if_item (lamp; 3)", true},
        {"if_item (lamp; 1+1)", false},
        {"if_num (coins; >5)", true},
        {"if_num (coins; 6)", true},
        {"if_num (coins; <6)", false},
        {"if_num ([coins]; 6)", true},
        {"if_num (objx:crate; <0)", true},  // a negative reference value is a number
        {"if_num ([objx:crate]; -12)", true},
        {"if_string (name; bob)", true},
        {"if_string (name; Rob)", false},
        {"if_string (nothing; )", true},
        {"if_bool (door; true)", true},
        {"if_bool (door; 1)", true},
        {"if_bool (door; false)", false},
        {"if_bool (door; yes)", false},
        {"if_textscene (talk; 1; 2; 1)", true},
        {"if_textscene (talk; 1; 3; true)", false},
        {"if_textscene (talk; 1; 3; false)", true},
        {"if_textscene (self; 1; 2; true)", true},
        {"if_textscene (talk; 10; 2; true)", false},
        {"if_link (rope)", true},
        {"if_link ([any])", true},
        {"if_link ([empty])", false},
        {"if_givelink (coin)", true},
        {"if_command (use)", true},
        {"if_command (look)", false},
        {"if_keypressed (space)", true},
        {"if_keypressed (a)", false},
        {"if_keypressed (nokey)", false},
        {"if_mousewheel (up)", true},
        {"if_mousewheel (down)", false},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.condition);
        Engine engine = conditionWorld();
        const Commands delivered = readQueued(engine, std::string(c.condition) + " yes (1) no (2)");
        // Something must always be delivered, since no (2) is never governed by the condition.
        ASSERT_FALSE(delivered.empty());
        EXPECT_EQ(delivered.front() == "yes (1)", c.expected);
    }
}

// Single letters and digits give their upper-case character codes, and F1 to F10 give 112 to 121.
// A bare "F" is the letter F (70). Lower case, leading zeros, signs, trailing text, F0, F11 and
// unknown words all give -1.
TEST(Conditions, KeyNamesGiveTheirVirtualKeyCodes) {
    const std::pair<const char*, int> cases[] = {
        {"A", 65},   {"7", 55},   {"ESC", 27},  {"STRG", 17}, {"F1", 112}, {"F5", 116}, {"F10", 121},
        {"F11", -1}, {"F0", -1},  {"F05", -1},  {"F+1", -1},  {"F", 70},   {"F1X", -1}, {"", -1},
        {"a", -1},   {"FOO", -1}, {"F100", -1},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(virtualKeyCode(name), code) << name;
}

// if_keydown consumes the press: the countdown becomes -1, and the same test fails on the next
// read. The wheel-up test likewise holds only once.
TEST(Conditions, TestsThatConsumeWhatTheyRead) {
    Engine engine = conditionWorld();
    engine.script.keyStates[27].pressed = true;  // a key-down, as the keyboard records it
    engine.script.keyStates[27].countdown = 7;
    // One key is counting down, matching the single key prepared above.
    engine.script.keysCountingDown = 1;
    EXPECT_EQ(readQueued(engine, "if_keydown (esc) yes (1)"), Commands{"yes (1)"});
    EXPECT_EQ(engine.script.keyStates[27].countdown, -1);
    EXPECT_EQ(readQueued(engine, "if_keydown (esc) yes (1)"), Commands{});  // once per press
    EXPECT_EQ(readQueued(engine, "if_mousewheel (up) yes (1)"), Commands{"yes (1)"});
    EXPECT_EQ(readQueued(engine, "if_mousewheel (up) yes (1)"), Commands{});
}

// An unknown boolean name is added to the table as false. So the test against false holds, and the
// test against true on another new name fails.
TEST(Conditions, UnknownBooleanIsCreatedClear) {
    Engine engine;
    EXPECT_EQ(readQueued(engine, "if_bool (newflag; false) yes (1)"), Commands{"yes (1)"});
    // find gives an index of 1 or more once the name exists.
    ASSERT_GE(engine.booleans.find("newflag"), 1);
    EXPECT_FALSE(engine.booleans[engine.booleans.find("newflag")].value);
    EXPECT_EQ(readQueued(engine, "if_bool (other; true) yes (1)"), Commands{});
}

// An unset number compares as 0, so both tests hold, yet the warning is logged only the first time
// the name is used.
TEST(Conditions, UnsetNumberWarnsOncePerName) {
    Engine engine;
    EXPECT_EQ(readQueued(engine, "if_num (nosuchvar; 0) yes (1)"), Commands{"yes (1)"});
    EXPECT_EQ(readQueued(engine, "if_num (nosuchvar; 0) yes (1)"), Commands{"yes (1)"});
    EXPECT_EQ(engine.konsole.log,
              LineList{"Warning : Variable nosuchvar was used with if_num before being set with setnum!"});
}

// The recent-number entry maps "coins" to the slot of "other", which holds 9, so the comparison
// sees 9 rather than the table value 1.
TEST(Conditions, RecentNumbersWinOverTheTable) {
    Engine engine;
    setNumber(engine, "coins", 1);
    const int other = setNumber(engine, "other", 9);
    engine.recentNumbers[3] = Rrecentnum{"coins", other};
    EXPECT_EQ(readQueued(engine, "if_num (coins; 9) yes (1)"), Commands{"yes (1)"});
}

// "many" is not a number, so fetchCommand throws. The skip state stays clear, and the governed
// hidden (1) is then delivered instead of being skipped.
TEST(Conditions, ConversionErrorLeavesTheGovernedStatementNext) {
    Engine engine;
    engine.script.mainQueue = {"if_num (coins; many) hidden (1) after (2)"};
    EXPECT_THROW(fetchCommand(engine, "obj"), ConversionError);
    EXPECT_FALSE(engine.script.skipFlag);
    EXPECT_EQ(readAll(engine, "obj"), (Commands{"hidden (1)", "after (2)"}));
}

// 200000 chained conditions must be handled without running out of stack. With a unset, the chain
// and x (1) are skipped; with a set, both statements come out.
TEST(FetchCommand, LongConditionChainsDoNotExhaustTheStack) {
    Engine engine;
    std::string chain;
    for (int i = 0; i < 200000; ++i) chain += "if_bool (a; true)";
    EXPECT_EQ(readQueued(engine, chain + " x (1) y (2)"), Commands{"y (2)"});
    setFlag(engine, "a", true);
    EXPECT_EQ(readQueued(engine, chain + " x (1) y (2)"), (Commands{"x (1)", "y (2)"}));
}

// Random scripts of statements, conditions and nested blocks, spread over lines
// with braces in all columns.
class ScriptGenerator {
public:
    explicit ScriptGenerator(unsigned seed) : random_(seed) {}

    // Builds one random block, then cuts the text into pieces of 0 to 12 characters. Commands and
    // braces therefore break across lines, and some lines are empty.
    LineList script() {
        std::string text;
        int counter = 0;
        block(text, 0, counter);
        LineList lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t length = std::uniform_int_distribution<size_t>(0, 12)(random_);
            lines.push_back(text.substr(at, length));
            at += length;
        }
        return lines;
    }

private:
    // Returns a value from 0 to n - 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void block(std::string& text, int depth, int& counter) {
        // Each block holds 1 to 4 items.
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i) {
            // Below depth 4, two of the five kinds are nested blocks; at depth 4, only conditions
            // and statements can be drawn, which ends the recursion.
            const int kind = pick(depth < 4 ? 5 : 3);
            // About one item in three gets 0 to 2 leading spaces.
            if (pick(3) == 0) text += std::string(static_cast<size_t>(pick(3)), ' ');
            if (kind == 0) {
                text += "if_bool (f" + std::to_string(pick(3)) + "; true)";
            } else if (kind == 1) {
                text += "ifnot_bool (f" + std::to_string(pick(3)) + "; true) ";
            } else if (kind == 2) {
                // Statements are numbered by a shared counter, so each delivered command is unique
                // and order mistakes show.
                const std::string n = std::to_string(++counter);
                text += "c" + n + "x (" + n + ")";
            } else {
                text += "{";
                block(text, depth + 1, counter);
                text += "}";
            }
        }
    }

    std::mt19937 random_;
};

// For 300 seeds, a generated script is read three ways: from a function slot as the plain
// reference, from the main script with its brace table, and as one joined line from loop list 1
// with its tables. f0 is set for odd seeds, f1 for multiples of 3, and f2 never.
TEST(BraceTables, SkippingWithTablesEqualsAPlainScan) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        ScriptGenerator generator(seed);
        const LineList lines = generator.script();
        const bool f0 = seed % 2, f1 = seed % 3 == 0;

        auto prepare = [&](Engine& engine) {
            setFlag(engine, "f0", f0);
            setFlag(engine, "f1", f1);
            setFlag(engine, "f2", false);
        };
        // Plain scan: the same lines read from a function slot, which has no table.
        auto scanned = [&](const LineList& text) {
            Engine plain;
            prepare(plain);
            plain.functions[1].lines = text;
            return readAll(plain, "obf1");
        };
        const Commands expected = scanned(lines);

        Engine main;
        prepare(main);
        main.mainScriptIndex = addScript(main, "main", lines);
        // The table is built after the script is added and before it is read.
        buildMainBraceTable(main);
        EXPECT_EQ(readAll(main, "mai"), expected);

        // A loop block is one item: the same text joined (which can read differently,
        // as an empty line is a position that is no space).
        std::string joined;
        for (const std::string& line : lines) joined += line;
        const Commands expectedLoop = scanned({joined});
        Engine loop;
        prepare(loop);
        loop.script.loop1List = {joined};
        // The loop tables are built from the joined line before the two reads.
        buildLoopBraceTables(loop);
        EXPECT_EQ(readAll(loop, "ob2"), expectedLoop);
        EXPECT_EQ(readAll(loop, "ob2"), expectedLoop);  // read again from the start
    }
}

// The tables are built for one text, then the list is replaced by a text with other braces.
// Reading must still skip the whole new block, since a is unset.
TEST(BraceTables, StaleTablesAreRebuilt) {
    Engine engine;
    engine.script.loop1List = {"if_bool (a; true) {x (1)} y (2)"};
    buildLoopBraceTables(engine);
    engine.script.loop1List = {"if_bool (a; true) {{x (1)} z (3)} y (2)"};
    EXPECT_EQ(readAll(engine, "ob2"), Commands{"y (2)"});
}

}  // namespace
}  // namespace tessaly

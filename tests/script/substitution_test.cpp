/*
 * Checks substitute, substituteOnce and evaluateNumber against a small world from world(). It has
 * two rooms each holding a "door", a focus character, numbers and texts. Substitution cases
 * resolve bracketed references to rooms, objects, characters and variables. Evaluation cases cover
 * precedence, rounding, operators applied to lastValue, and the value left in exprResult. Failures
 * surface as ConversionError.
 */
#include <gtest/gtest.h>

#include "script_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::addCharacter;
using test::addRoom;
using test::setNumber;
using test::setText;

// A world with a little of everything references can name.
Engine world() {
    Engine engine;
    engine.gameWidth = 640;  // walk cells of 20 pixels
    const int hall = addRoom(engine, "forest");
    // Over 20-pixel cells, 45 / 20 = 2.25 reads as [roomx] 2, and -45 as -2.
    engine.rooms[hall].scrollX = 45;
    engine.rooms[hall].scrollY = -45;
    Rroomobj door;
    door.name = "door";
    door.state = 2;
    door.x = 10.5f;
    door.y = 11.5f;
    engine.rooms[hall].objects.push_back(door);
    const int cellar = addRoom(engine, "cellar");
    // The same door copied into the cellar, now state 3 at x 7, y still 11.5; as the later room,
    // it is the door references return.
    door.state = 3;
    door.x = 7.0f;
    engine.rooms[cellar].objects.push_back(door);
    engine.currentRoom = hall;

    const int hero = addCharacter(engine, "hero", "forest");
    engine.characters[hero].x = 100.0f;
    engine.characters[hero].remainderX = 0.5f;  // drawn half a pixel behind: 99.5 rounds to 100
    engine.characters[hero].y = 50.0f;
    engine.characters[hero].perspectiveScale = 0.75;
    engine.focusChar = "hero";

    setNumber(engine, "coins", 7, 7.25);
    setNumber(engine, "x", -5, -5.0);
    setText(engine, "name", "Bob");
    setText(engine, "target", "door");
    setText(engine, "blank", "");
    return engine;
}

struct SubstitutionCase {
    const char* text;
    bool floatMode;
    const char* expected;
};

TEST(Substitute, ReplacesReferences) {
    const SubstitutionCase cases[] = {
        {"You have [coins] coins", false, "You have 7 coins"},
        {"[coins]", true, "7.25"},
        {"[Name] says hi", false, "Bob says hi"},
        {"[undefined]", false, "0"},
        {"[empty]", false, ""},
        {"[blank]", false, ""},
        {"a[leftbracket]b[rightbracket]", false, "a(b)"},
        {"[x]", false, "~5"},
        {"value [x]", false, "value -5"},
        {"[abc", false, ""},
        {"before [abc", false, "before "},
        {"[currentroom]", false, "Forest"},
        {"[charx]/[chary]", false, "100/50"},
        {"[charx:hero]", false, "100"},
        {"[charx:ghost]", false, "0"},
        {"[charzoom]", false, "0.75"},
        {"[obj:door]", false, "3"},      // the last room that has one wins
        {"[objx:door]", false, "7"},
        {"[objy:door]", false, "12"},    // 11.5 rounds to even
        {"[objx:[target]]", false, "7"},  // nested: the object named by a variable
        {"[roomx];[roomy]", false, "2;-2"},
        {"[mousex]", false, "0"},
    };
    // "[x]" alone yields "~5" but -5 inside text; an unclosed '[' drops the rest of the text.
    for (const SubstitutionCase& c : cases) {
        SCOPED_TRACE(c.text);
        Engine engine = world();
        EXPECT_EQ(substitute(engine, c.text, c.floatMode), c.expected);
    }
}

// A quoted none as focus name leaves no focus character, so the focus references read 0.
TEST(Substitute, FocusCharacterValuesWithoutFocus) {
    Engine engine = world();
    engine.focusChar = "\"none\"";
    EXPECT_EQ(substitute(engine, "[charx]"), "0");
    EXPECT_EQ(substitute(engine, "[charzoom]"), "0");
}

// The single pass leaves unknown names empty rather than 0 and resolves no object states. Only
// bracketed parts such as the inner [target] are replaced.
TEST(Substitute, OnceFormHasNoObjectStatesAndEmptyForUnknownNames) {
    Engine engine = world();
    EXPECT_EQ(substituteOnce(engine, "[nothing]"), "");
    EXPECT_EQ(substituteOnce(engine, "[obj:door]"), "");
    EXPECT_EQ(substituteOnce(engine, "objx:[target]"), "objx:door");
    EXPECT_EQ(substituteOnce(engine, "[x]"), "-5");  // no "~" here
}

// TZ is set to UTC for the whole process, so local time equals UTC. The fraction of a second is
// dropped and fields have no leading zeros.
TEST(Substitute, DateCountsFromTheYear2001) {
    Engine engine = world();
    // 2024-02-29 12:34:56 UTC, read in a fixed zone.
    setenv("TZ", "UTC", 1);
    tzset();
    engine.services.localTime = [] { return 1709210096.4; };
    EXPECT_EQ(substitute(engine, "[year]-[month]-[day] [hour]:[minute]:[second]"), "2024-2-29 12:34:56");
    engine.services.localTime = [] { return 946684800.0; };  // 2000-01-01
    EXPECT_EQ(substitute(engine, "[year]-[month]-[day]"), "0-0-0");
}

struct EvaluationCase {
    const char* text;
    double lastValue;
    const char* expected;
    double exprResult;
};

// ':' rounds its quotient at once, halves to even; '/' keeps the fraction, and only the text
// rounds. So 1+2*3-4:5/2*3+7 gives 4:5 = 1, then 1/2*3 = 1.5 and 12.5, written "12". A leading
// operator applies to lastValue, '<' and '>' stay in front, and exprResult keeps three decimals.
TEST(EvaluateNumber, ArithmeticPrecedenceAndRounding) {
    const EvaluationCase cases[] = {
        {"7:2", 0, "4", 4},
        {"5:2", 0, "2", 2},
        {"2+3*4", 0, "14", 14},
        {"2-3*4", 0, "-10", -10},
        {"8/4/2", 0, "1", 1},
        {"3*-2", 0, "-6", -6},
        {"7/2", 0, "4", 3.5},
        {"5/2", 0, "2", 2.5},
        {">10", 0, ">10", 10},
        {"<2+1", 0, "<3", 3},
        {"1.23456", 0, "1", 1.235},
        {"1,5", 0, "2", 1.5},
        {" 1 + 2 ", 0, "3", 3},
        {"-5", 10, "5", 5},
        {"+2", 7, "9", 9},
        {"*3", 2.5, "8", 7.5},
        {":2", 5, "2", 2},
        {"[x]", 10, "-5", -5},
        {"[x]+1", 10, "-4", -4},
        {"[coins]", 0, "7", 7.25},
        {"4+", 0, "4", 4},
        {"1+2*3-4:5/2*3+7", 0, "12", 12.5},
        {"10-2*3:4+1*-2", 0, "6", 6},
        {"2*3*4-1-1", 0, "22", 22},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.text);
        Engine engine = world();
        engine.script.lastValue = c.lastValue;
        EXPECT_EQ(evaluateNumber(engine, c.text), c.expected);
        EXPECT_DOUBLE_EQ(engine.script.exprResult, c.exprResult);
    }
}

// A whole script line of terms is one argument; its value must not depend on where the
// products fall.
TEST(EvaluateNumber, LongExpressionsKeepTheOrderOfOperations) {
    // Each repeat adds 6 - 8:3*2 + 1 - 1, and 8:3 rounds to 3, so it adds 0 and the total stays 1;
    // the tail adds 0*9 + 4 for 5.
    std::string text = "1";
    for (int i = 0; i < 50000; ++i) text += "+3*2-8:3*2+1/4*4-1";
    Engine engine = world();
    EXPECT_EQ(evaluateNumber(engine, text), "1");
    text += "+0*9+4";
    EXPECT_EQ(evaluateNumber(engine, text), "5");
}

TEST(EvaluateNumber, EmptyGivesZeroAndKeepsTheLastResult) {
    Engine engine = world();
    engine.script.exprResult = 4.5;
    EXPECT_EQ(evaluateNumber(engine, "  "), "0");
    EXPECT_EQ(engine.script.exprResult, 4.5);
}

// Division by zero with either operator, a bare name and out-of-range values all throw; the
// message quotes the text.
TEST(EvaluateNumber, FailuresRaiseConversionErrors) {
    for (const char* text : {"abc", "1/0", "0:0", "3*x", "99999999999", "1e400"}) {
        SCOPED_TRACE(text);
        Engine engine = world();
        EXPECT_THROW(evaluateNumber(engine, text), ConversionError);
    }
    Engine engine = world();
    try {
        evaluateNumber(engine, "ten");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'ten' is not a valid floating point value");
    }
}

}  // namespace
}  // namespace tessaly

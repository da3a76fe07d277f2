// The game checker over small scripts: each case holds one fault and must be reported at
// its line with its severity; correct scripts that look odd must pass without a word.
#include <gtest/gtest.h>

#include "script/command_signatures.h"
#include "script/conditions.h"
#include "script/dispatch.h"
#include "script/game_checker.h"

namespace tessaly {
namespace {

// One name per table, plus two fonts, so setfont (3) is reported and setfont (2) passes. A name in
// one table does not count for another: the boolean Lamp is still no item.
GameNames smallGame() {
    GameNames names;
    names.rooms.add("Hall");
    names.rooms.add("Garden");
    names.roomObjects.add("Door");
    names.characters.add("Hero");
    names.items.add("Key");
    names.scripts.add("Intro");
    names.images.add("Sky");
    names.sounds.add("Creak");
    names.music.add("Theme");
    names.movies.add("Opening");
    names.actions.add("look");
    names.booleans.add("Lamp");
    names.fontCount = 2;
    return names;
}

// File line numbers start at 10, so a reported line differs from the index: entry i is file line i
// + 10.
ScriptText script(ScriptKind kind, std::vector<std::string> lines) {
    ScriptText text{"data/game.003", std::move(lines), {}, kind};
    for (size_t i = 0; i < text.lines.size(); ++i) text.lineNumbers.push_back(static_cast<int>(i) + 10);
    return text;
}

constexpr ScriptKind kEvents = ScriptKind::events;
constexpr ScriptKind kStatements = ScriptKind::statements;

// The expected line is 10 plus the index of the faulty entry: the open '{' at index 1 is reported
// at 11, the wait at index 3 at 13.
TEST(GameChecker, EachFaultIsReportedAtItsLine) {
    struct Case {
        const char* what;
        ScriptKind kind;
        std::vector<std::string> lines;
        int line;  // file line of the finding
        Severity severity;
        const char* message;
    };
    // Names are matched by prefix at run time, so "speechless" only warns. Near misses get a
    // suggested name.
    const Case cases[] = {
        {"unknown command", kStatements, {"walkt0 (self; 1; 2)"}, 10, Severity::error,
         "unknown command 'walkt0' (did you mean 'walkto'?)"},
        {"runs as another command", kStatements, {"speechless (self; hi)"}, 10, Severity::warning,
         "'speechless' runs as 'speech'"},
        {"unknown condition", kStatements, {"if_bol (lamp; true)", "speech (self; hi)"}, 10, Severity::error,
         "unknown condition 'if_bol' (did you mean 'if_bool'?)"},
        {"negated unknown condition", kStatements, {"ifnot_rom (hall)", "speech (self; hi)"}, 10, Severity::error,
         "(did you mean 'ifnot_room'?)"},
        {"too few fields", kStatements, {"beamto (self; hall; 3)"}, 10, Severity::error, "'beamto' needs 4 fields"},
        {"too many fields", kStatements, {"pickup (self; now)"}, 10, Severity::warning,
         "'pickup' takes at most 1 field, found 2; the rest is ignored"},
        {"no closing bracket", kStatements, {"speech (self;", "  hi"}, 10, Severity::error, "has no closing ')'"},
        {"no opening bracket", kStatements, {"speech self)"}, 10, Severity::error, "it has no '('"},
        {"open square bracket", kStatements, {"speech (self; [coins)"}, 10, Severity::error, "'[' without its ']'"},
        {"brace left open", kEvents, {"on (click)", "{", "  speech (self; hi)"}, 11, Severity::error,
         "'{' left open at the end of the script"},
        {"stray brace", kStatements, {"speech (self; hi)", "}"}, 11, Severity::error, "'}' without a matching '{'"},
        {"event of no event", kEvents, {"on (kick)", "speech (self; hi)"}, 10, Severity::warning,
         "event block 'kick' can never run"},
        {"event in the wrong case", kEvents, {"on (Click)", "speech (self; hi)"}, 10, Severity::warning,
         "did you mean 'click'?"},
        {"statement outside every event block", kEvents, {"on (click) speech (self; hi)", "setbool (lamp; true)"}, 11,
         Severity::warning, "is outside every event block and never runs"},
        {"wait in an event block", kEvents, {"on (look)", "{", "  setobj (door; 2)", "  wait (0.5)", "}"}, 13,
         Severity::warning, "'wait (0.5)' does nothing in an event block"},
        {"second block of an event", kEvents, {"on (click) speech (self; one)", "on (click) speech (self; two)"}, 11,
         Severity::warning, "a second 'on (click)' block never runs"},
        {"tab before a command", kStatements, {"\tspeech (self; hi)"}, 10, Severity::error,
         "only spaces may come before a command"},
        {"missing room", kStatements, {"loadroom (Cellar)"}, 10, Severity::error, "no room named 'Cellar'"},
        {"missing object", kStatements, {"setobj (Dor; 2)"}, 10, Severity::error,
         "no room object or group named 'Dor' (did you mean 'Door'?)"},
        {"missing character", kStatements, {"walkto (Villain; 1; 1)"}, 10, Severity::error, "no character named 'Villain'"},
        {"missing item", kStatements, {"additem (self; Lamp)"}, 10, Severity::error, "no item named 'Lamp'"},
        {"missing cutscene", kStatements, {"cutscene (Outro)"}, 10, Severity::error, "no script named 'Outro'"},
        {"missing function", kStatements, {"function (blink; 3)"}, 10, Severity::error, "no script named 'blink'"},
        {"missing text scene", kStatements, {"textscene (talk)"}, 10, Severity::error, "no script named 'talk'"},
        {"missing sound", kStatements, {"playsound (bang)"}, 10, Severity::error, "no sound named 'bang'"},
        {"missing music", kStatements, {"playmusic (Thema)"}, 10, Severity::error,
         "no music named 'Thema' (did you mean 'Theme'?)"},
        {"missing video", kStatements, {"playavi (credits)"}, 10, Severity::error, "no video named 'credits'"},
        {"missing font", kStatements, {"setfont (3)"}, 10, Severity::error, "no font 3: the game has 2 fonts"},
        {"missing room in a condition", kStatements, {"if_charin (hero; cellar) speech (self; hi)"}, 10,
         Severity::error, "no room named 'cellar'"},
        {"variable never set", kStatements, {"if_num (coins; >5) speech (self; rich)"}, 10, Severity::warning,
         "variable 'coins' is read but never set"},
        {"variable in a text never set", kStatements, {"speech (self; I have [Coins] coins)"}, 10, Severity::warning,
         "variable 'Coins' is read but never set"},
        {"boolean never set", kStatements, {"if_bool (doorOpen; true) speech (self; hi)"}, 10, Severity::warning,
         "boolean 'doorOpen' is read but never set"},
        {"unknown key", kStatements, {"if_keydown (enterr) speech (self; hi)"}, 10, Severity::warning,
         "unknown key 'enterr'"},
        {"second command of a frame", ScriptKind::frame, {"playsound (creak); setnum (a; 1)"}, 10, Severity::warning,
         "a frame runs one command: '; setnum (a; 1)' after 'playsound (creak)' never runs"},
        {"unknown action", kStatements, {"if_command (lick) speech (self; hi)"}, 10, Severity::warning,
         "no action named 'lick'"},
    };
    const GameNames names = smallGame();
    for (const Case& c : cases) {
        // Each case is checked on its own, so exactly one finding is expected; a second finding
        // fails the ASSERT.
        const std::vector<Diagnostic> found = checkScripts(names, {script(c.kind, c.lines)});
        ASSERT_EQ(found.size(), 1u) << c.what << ": " << (found.empty() ? "nothing" : found[1 % found.size()].text());
        // The file line from lineNumbers, not the index into lines.
        EXPECT_EQ(found[0].line, c.line) << c.what;
        EXPECT_EQ(found[0].severity, c.severity) << c.what;
        // Matched as a substring, so a case gives only its telling part, such as the suggestion in
        // the negated-condition case.
        EXPECT_NE(found[0].message.find(c.message), std::string::npos) << c.what << ": " << found[0].text();
    }
}

// Scripts the interpreter runs as written, some of them unusual.
TEST(GameChecker, CorrectScriptsPassWithoutAWord) {
    // These pass as written: keywords and names in any case, no space before '(', a (* *) comment
    // line and [rightbracket] inside text. So do waits inside loop blocks, a group name used as an
    // object, and a variable read before the line that sets it.
    const std::vector<ScriptText> scripts = {
        script(kEvents, {"(* the hall *)", "ON(click){", "  Speech (Self; Hi [rightbracket])", "}",
                         "on (look) if_bool (lamp; true) speech (self; lit)", "on (cantlook) speech (hero; no)",
                         "on (loop1)", "{", "  ifnot_room (garden)", "  {", "    setnum (coins; +1)", "  }",
                         "  wait (2)", "}", "on (loop2) { wait (1) }",
                         "on (enter) if_num ([coins]; >3) speechvolume (50)",
                         "on (cantall) { minicut () walkto (hero; 3; 4) wait (1) }"}),
        script(kStatements, {"level (1)", "{", "  row (1; Hello; true)", "  {", "    speech (self; hi)",
                             "    gotolevel (2)", "  }", "}"}),
        script(kStatements, {"c1 (1)", "if_ischar (hero) additem (off; key)", "c2 (1)", "group (gate; door)",
                             "setobj (gate; 2)", "setobjlight (door; 1; 2; 3)", "setcharlight (self; 1; 2; 3)",
                             "walkto ([who]; 1; 1)", "setstring (who; hero)", "if_link ([empty]) stopmusic ()",
                             "setlight (self; 1; 1; 1)", "activate (self; 1; 2)", "playsound (creak; 80)",
                             "loadroom (hall; fade)", "setfont (2; hero)", "textout (1; [mousex] [charx:hero])",
                             "if_keydown (space) quit ()"}),
    };
    // Any finding at all fails the test, printed in full.
    for (const Diagnostic& d : checkScripts(smallGame(), scripts)) ADD_FAILURE() << d.text();
}

TEST(GameChecker, InlineLinesNameTheirArrayElement) {
    // The last field marks the lines as inline, so the finding names the array element, [1] for
    // the second entry, instead of a file line; lineNumbers stays empty.
    ScriptText text{"game.json: cutscenes[0].script", {"loadroom (hall)", "speach (self; Hi)"}, {}, kStatements, true};
    const std::vector<Diagnostic> found = checkScripts(smallGame(), {text});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text(),
              "game.json: cutscenes[0].script[1]: error: unknown command 'speach' (did you mean 'speech'?)");
}

// The checker's table covers every command the interpreter runs and every condition it
// decides, so a command the runtime gains cannot be missed by the checker or the guide.
TEST(GameChecker, SignaturesCoverTheRuntimeTables) {
    // Every dispatcher row must find a signature and both tables must have equal counts, so adding
    // to one table alone fails here.
    for (const CommandRow& row : allCommandRows()) EXPECT_TRUE(findCommandSignature(row.name)) << row.name;
    ASSERT_EQ(commandSignatures().size(), allCommandRows().size());
    for (const CommandSignature& s : conditionSignatures()) {
        // Checked from the signature side; comparing names makes the row found that very
        // condition, not another reached by a looser match.
        const ConditionRow* row = findCondition(s.name);
        ASSERT_TRUE(row) << s.name;
        EXPECT_EQ(row->name, s.name);
    }
}

}  // namespace
}  // namespace tessaly

/*
 * Loading a broken save file from slot 5 must leave the running game exactly as it was written and
 * report one message naming the slot and the line. The broken files are built from a good save
 * taken from a second SaveScenario in another played state, so any field the loader applies before
 * it fails shows up as a change in the written text. Cases cut the file, put words where numbers
 * stand, insert oversized counts and unknown lines, and push values past their command's range.
 * Separate tests read a file in the older layout and round-trip the save text encoding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "save_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::SaveScenario;

// Splits on '\n' and cuts each line at its first '\r', so a file with "\r\n" breaks gives lines
// without them; a last line with no break is still kept.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

// Puts "\r\n" after every line, the last one included, so joined(linesOf(x)) gives back a file
// written with "\r\n" breaks; no lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A played game and a save of it in another state; loading a bad file must change
// nothing and say which slot and line.
struct BadFiles : testing::Test {
    SaveScenario s;
    std::vector<std::string> good;
    std::string before;  // the running game as written

    void SetUp() override {
        // The good lines come from play(1) while the running game is play(0), so the two differ in
        // every saved field and a partial load cannot go unnoticed.
        SaveScenario other;
        other.play(1);
        good = linesOf(other.saved());
        s.play(0);
        before = s.saved();
    }

    // Loads the file from slot 5; returns the message shown.
    std::string load(const std::string& text) {
        // The result of slotPath is dereferenced without a check, so slot 5 must resolve to a path
        // in the fixture's game folder.
        const auto path = *slotPath(s.engine, 5);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        // Cleared so that the count checked below holds only this load's messages.
        s.errors.clear();
        loadGame(s.engine, 5);
        EXPECT_EQ(s.saved(), before) << "the game changed";
        EXPECT_EQ(s.errors.size(), 1u);
        // An empty string is returned when no message came, so the callers' find calls fail
        // instead of reading past the vector.
        return s.errors.empty() ? "" : s.errors.front();
    }
};

TEST_F(BadFiles, CutAtEveryLine) {
    // Every proper prefix is tried, from the empty file up to all lines but the last; the complete
    // file is never loaded here.
    for (size_t keep = 0; keep < good.size(); ++keep) {
        const std::string message = load(joined({good.begin(), good.begin() + static_cast<long>(keep)}));
        ASSERT_NE(message.find("Saveslot 5 cannot be loaded: line "), std::string::npos) << keep << ": " << message;
        // ASSERT_NE ends the test on its own failure, but the EXPECTs inside load only record;
        // this stops the loop at the first cut that failed and names it.
        if (HasFailure()) FAIL() << "cut after " << keep << " lines";
    }
}

TEST_F(BadFiles, CutInsideALine) {
    std::string text = joined(good);
    // Searching for "\r\nr;" finds the first line that starts with "r;"; the result is the offset
    // just past that line's break, and cutting 100 bytes after it ends the file in the middle of
    // what follows.
    const size_t walkmap = text.find("\r\n", text.find("\r\nr;")  + 2) + 2;
    load(text.substr(0, walkmap + 100));
    // Taking off three bytes removes the final "\r\n" and one character of the last line.
    load(text.substr(0, text.size() - 3));  // the end mark's line loses its break and more
}

// Every line whose first number becomes a word.
TEST_F(BadFiles, WordsWhereNumbersStand) {
    for (size_t i = 0; i < good.size(); ++i) {
        if (good[i].starts_with("z;") && !good[i].starts_with("z;1;")) continue;  // the text outputs are alike
        std::vector<std::string> lines = good;
        std::vector<std::string> fields;
        std::stringstream split(lines[i]);
        for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
        int number = 0;
        // The first field that parses as an integer is replaced; a line with no such field is left
        // out of the test.
        auto it = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) { return tryParseInt(f, number); });
        if (it == fields.end()) continue;
        *it = "seven";
        std::string line;
        // The first field gets no separator and each later one gets ';', even when the first field
        // is empty.
        for (const std::string& field : fields) line += (line.empty() && &field == &fields.front() ? "" : ";") + field;
        lines[i] = line;
        const std::string message = load(joined(lines));
        // Line numbers in the message count from 1 and are followed by ':'.
        ASSERT_NE(message.find("line " + std::to_string(i + 1) + ":"), std::string::npos) << message;
        if (HasFailure()) FAIL() << "line " << i + 1 << ": " << good[i];
    }
}

TEST_F(BadFiles, HugeCountsAndUnknownLines) {
    // Extra delayed commands go in before the first line that reads "end" in the good file.
    auto endOfDelayed = std::find(good.begin(), good.end(), "end");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    {
        std::vector<std::string> lines = good;
        std::vector<std::string> many;
        // Each delayed command takes two lines, the command and a number; 101 pairs are added.
        for (int i = 0; i < 101; ++i) many.insert(many.end(), {"setnum (a; 1)", "5"});
        lines.insert(lines.begin() + (endOfDelayed - good.begin()), many.begin(), many.end());
        cases.push_back({"101 delayed commands", lines});
    }
    {
        std::vector<std::string> lines = good;
        auto next = std::find(lines.begin(), lines.end(), "next");
        // 1001 copies of "key;1" go in just before the first "next" line.
        lines.insert(next, 1001, "key;1");
        cases.push_back({"1001 items in one list", lines});
    }
    for (auto [name, line] : std::vector<std::pair<const char*, std::string>>{
             {"text output 1001", "z;1001;no;;;0;0;1;0;0;;0;0;no;0;0"},
             {"group 26", "g;26;gang;;;;;;;;;;;;;;;;;;;;"},
             {"an unknown tag", "q;1"},
             {"a colour beyond any integer", "z;3;no;;;0;0;1;1.67e+63;0;;0;0;no;0;0"},
             {"a state of 300", "o;hall;door;1;-1;0;0;0;0;255;255;255;255;255;255;0"},
         }) {
        std::vector<std::string> lines = good;
        // Each line goes in before the good file's last line, the end mark.
        lines.insert(lines.end() - 1, line);
        cases.push_back({name, lines});
    }
    // The last case, the "o;" line with a state of 300, gets a further line after it, again before
    // the end mark.
    cases.back().lines.insert(cases.back().lines.end() - 1, "0;0;0;0;0;0;0;0;0;300;");
    {
        std::vector<std::string> lines = good;
        lines.push_back("b;door_open;0");
        cases.push_back({"a line after the end mark", lines});
    }
    for (const Case& c : cases) {
        const std::string message = load(joined(c.lines));
        // Only the message is checked here; load itself checks that the game did not change and
        // that one message came.
        EXPECT_NE(message.find("Saveslot 5 cannot be loaded: line "), std::string::npos) << c.name << ": " << message;
    }
}

// A value beyond what its command can set is refused, and the message quotes a bad field
// short and printable, whatever it holds.
TEST_F(BadFiles, ValuesOutsideTheirCommandsRangeAndTheirMessages) {
    struct Case {
        const char* label;
        const char* linePrefix;  // the line to change: the first starting with this ...
        int lineNumber;          // ... or this one (from 1)
        size_t field;
        std::string value;
        std::string expected;  // part of the message
    };
    // The expected texts show numbers as the loader prints them (1e300 as 1e+300), a long value
    // quoted by its first 24 characters with its length, and a NUL byte escaped as \x00.
    const Case cases[] = {
        {"run speed 1e300", "d;", 0, 1, "1e300", "1e+300 is outside 0.5..3"},
        {"run speed 0.1", "d;", 0, 1, "0.1", "0.1 is outside 0.5..3"},
        {"screen change 12", "", 5, 0, "12", "12 is outside 0..9"},
        {"text speed 9", "", 7, 0, "9", "9 is outside 2..4"},
        {"position 1e300", "c;", 0, 3, "1e300", "1e+300 is not a position"},
        {"a 10 MB number", "", 3, 0, std::string(10 << 20, '7'), "'777777777777777777777777' (10485760 characters)"},
        {"a NUL byte", "", 3, 0, std::string("1\0two", 5), "'1\\x00two' is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> lines = good;
        // lineNumber counts from 1; when linePrefix is not empty the first matching line is used
        // instead.
        size_t index = static_cast<size_t>(c.lineNumber - 1);
        if (*c.linePrefix) {
            auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(c.linePrefix); });
            ASSERT_NE(it, lines.end());
            index = static_cast<size_t>(it - lines.begin());
        }
        std::vector<std::string> fields;
        std::stringstream split(lines[index]);
        for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
        ASSERT_LT(c.field, fields.size()) << lines[index];
        fields[c.field] = c.value;
        std::string line;
        for (size_t f = 0; f < fields.size(); ++f) line += (f ? ";" : "") + fields[f];
        lines[index] = line;
        const std::string message = load(joined(lines));
        EXPECT_NE(message.find("line " + std::to_string(index + 1) + ": "), std::string::npos) << message.substr(0, 300);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message.substr(0, 300);
        // The message stays under 200 characters even when the bad field is 10 MiB long.
        EXPECT_LT(message.size(), 200u);
    }
}

// Files of older versions: no marks, fields left out, "," as decimal point.
TEST(OlderFiles, ReadAsBefore) {
    SaveScenario a;
    a.play(0);
    std::vector<std::string> lines = linesOf(a.saved());
    // Taking out the "v;1" and "e" lines gives a file without the marks.
    std::erase(lines, "v;1");
    std::erase(lines, "e");
    auto character = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("c;hero;"); });
    ASSERT_NE(character, lines.end());
    *character = "c;hero;hall;110,5;250;6;13;2;3;5";  // no tints, font, scale or walk sound
    // Particle and effect groups as other versions write them.
    // Effects never started hold 0 where a level or strength stands.
    std::vector<std::string> effects{"x", "0", "40", "5", "180", "10", "0", "1", "0", "0", "0", "0", "0,5", "-0.25", "f",
                                     "0", "0;0;0;0", "0;0;0;0;0", "0;0;0;0;0", "0;0", "0;0;0;0", "0;0", "0;0;0;0;1;50",
                                     "0;0", "0;0;-1", "0;0;0;0;0;0", "0;0", "0;0", "0;0", "0", "1", "0", "0;0;0;100;100", "2"};
    // Ten identical lines are added; afterwards lightning[9] is checked for to.x 3.5, one segment
    // and red 255.
    for (int n = 0; n < 10; ++n) effects.push_back("0;1;2;3.5;4;0;6;0;255");
    // The particle and effect lines go in just before the "l;0" line.
    lines.insert(std::find(lines.begin(), lines.end(), "l;0"), effects.begin(), effects.end());
    SaveScenario b;
    // b plays state 1 first, so fields the older line leaves out keep what play(1) set, as the
    // "kept" check on the tint shows.
    b.play(1);
    const auto path = *slotPath(b.engine, 5);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << joined(lines);
    loadGame(b.engine, 5);
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    const Rroomchar& hero = b.engine.characters[1];
    EXPECT_EQ(hero.x, 110.5f);
    EXPECT_EQ(hero.scaleTarget, 80) << "the definition's scale";
    EXPECT_EQ(hero.tint[2], 21) << "kept";
    EXPECT_EQ(b.value("coins"), 7);
    const Engine& e = b.engine;
    EXPECT_EQ(e.particles.speed, -1) << "object 0: no particle setup";
    EXPECT_EQ(e.particles.windY, -0.25);
    EXPECT_EQ(e.effects.slowMotion.current, 255) << "never set: normal speed";
    EXPECT_EQ(e.effects.pixelate.level, 1);
    EXPECT_EQ(e.effects.bloom.type, 1);
    EXPECT_EQ(e.effects.lightning[9].to.x, 3.5);
    EXPECT_EQ(e.effects.lightning[9].segments, 1);
    EXPECT_EQ(e.effects.lightning[9].red, 255);
}

TEST(SaveText, EncodedTextsRoundTripAndPlainOnesStayPlain) {
    // The texts hold ';', a CR LF pair, '%', a control byte and a literal "%3B", each of which the
    // encoding must bring back unchanged.
    for (std::string text : std::vector<std::string>{"plain", "", "a;b", "two\r\nlines", "100% sure", "\x01mark", "%3B"}) {
        const std::string encoded = encodeSaveText(text);
        // ';', '\r' and '\n' separate fields and lines in the save file, so none may appear in an
        // encoded text.
        EXPECT_EQ(encoded.find_first_of(";\r\n"), std::string::npos) << text;
        EXPECT_EQ(decodeSaveText(encoded), text);
    }
    EXPECT_EQ(encodeSaveText("100% sure"), "100% sure");
    // A "%3B" read from a file comes back as written, so text from files without encoding is not
    // changed on load.
    EXPECT_EQ(decodeSaveText("50%3B"), "50%3B") << "older files have no encoded texts";
}

}  // namespace
}  // namespace tessaly

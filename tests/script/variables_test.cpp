/*
 * Tests the script commands that set, draw, root, store and load named variables by running each
 * line through executeCommand on an Engine and reading back its number, text and boolean tables. A
 * number variable keeps an integer value beside a fractional floatValue, and relative forms such
 * as +2 or *2 work from the fraction. Variable names match without regard to case, as Coins and
 * coins reach one slot, and the number table stops growing at Capacity::numbers. The StoredValues
 * fixture gives each test its own saves folder, where savenum and savestring write nums.sav and
 * strings.sav. Those files are read once into memory, and a file that cannot be read or written is
 * reported once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/stored_values.h"
#include "support/unusual_files.h"
#include "script_fixture.h"
#include "world/text.h"

namespace tessaly {
namespace {

using test::number;
using test::setNumber;
using test::setText;

// Looks the name up in engine.numbers, whose slots start at 1, so any result below 1 means
// missing. A missing name fails the test and returns a shared default value, so callers can still
// read its fields without indexing out of range.
const Rgameint& variable(const Engine& engine, const std::string& name) {
    const int slot = engine.numbers.find(name);
    EXPECT_GE(slot, 1) << name;
    // Static, so the returned reference stays valid after the function returns.
    static const Rgameint kNone{};
    return slot >= 1 ? engine.numbers[slot] : kNone;
}

TEST(SetNum, RelativeValuesAndFractions) {
    Engine engine;
    executeCommand(engine, "setnum (Coins; 5)");
    // A leading sign makes the value relative: 5 + 2 = 7, set through the differently cased name.
    executeCommand(engine, "setnum (coins; +2)");
    EXPECT_EQ(number(engine, "coins"), 7);
    // 7/2 is kept as 3.5 in floatValue, while the integer value reads 4.
    executeCommand(engine, "setnum (half; 7/2)");
    EXPECT_EQ(variable(engine, "half").value, 4);
    EXPECT_DOUBLE_EQ(variable(engine, "half").floatValue, 3.5);
    executeCommand(engine, "setnum (half; *2)");  // relative to the fraction 3.5
    // 3.5 × 2 = 7, whereas starting from the integer 4 would give 8.
    EXPECT_EQ(variable(engine, "half").value, 7);
    setText(engine, "which", "coins");
    // The brackets are replaced by the text of which, so this subtracts from coins: 7 − 3 = 4.
    executeCommand(engine, "setnum ([which]; -3)");
    EXPECT_EQ(number(engine, "coins"), 4);
    EXPECT_EQ(engine.recentNumbers[1].name, "half");
    EXPECT_EQ(engine.recentNumbers[2].name, "coins");
}

TEST(SetNum, ConversionErrorPropagates) {
    Engine engine;
    // A word, or a leading >, is neither a number nor a relative form, so the command throws
    // instead of returning.
    EXPECT_THROW(executeCommand(engine, "setnum (coins; lots)"), ConversionError);
    EXPECT_THROW(executeCommand(engine, "setnum (coins; >5)"), ConversionError);
}

// The pointer moves in pixels of the original's window (the 320-wide games doubled) and
// stays inside the game; the game sees the new place at once, with or without a window.
TEST(SetNum, MousePositionMovesThePointer) {
    // A game size, the two commands to run, and the pointer moves that movePointer must receive.
    struct Case {
        int width, height;
        const char *xLine, *yLine;
        std::vector<Point> moves;
    };
    // The pointer starts at game pixel (30, 40). At 640 wide, x goes to 100 and y to 40 + 5 = 45.
    // At 320 wide, window pixels are halved: 101 → 50, and y from window pixel 80 + 5 = 85 → 42.
    // The last case clamps 700 to 639 and 40 − 50 to 0.
    const Case cases[] = {
        {640, 480, "setnum (mousex; 100)", "setnum (mousey; +5)", {{100, 40}, {100, 45}}},
        {320, 200, "setnum (mousex; 101)", "setnum (mousey; +5)", {{50, 40}, {50, 42}}},  // from window pixel 80
        {640, 480, "setnum (mousex; 700)", "setnum (mousey; -50)", {{639, 40}, {639, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xLine);
        Engine engine;
        engine.gameWidth = c.width;
        engine.gameHeight = c.height;
        engine.sim.mousePosition = {30, 40};
        std::vector<Point> moves;
        // Records each move the engine asks of the window.
        engine.services.movePointer = [&](int x, int y) { moves.push_back({x, y}); };
        executeCommand(engine, c.xLine);
        executeCommand(engine, c.yLine);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(engine.sim.mousePosition, c.moves.back());
        // mousex is handled by the pointer and never becomes a number variable.
        EXPECT_EQ(engine.numbers.find("mousex"), -1);
        engine.services.movePointer = nullptr;
        executeCommand(engine, "setnum (mousex; 20)");  // no window: the game still sees it
        // 20 window pixels are 10 game pixels when the game is 320 wide.
        EXPECT_EQ(engine.sim.mousePosition.x, 20 / (c.width == 320 ? 2 : 1));
    }
}

TEST(SetNum, FullTableDoesNothing) {
    Engine engine;
    // Fills every slot with v1, v2 and so on, up to the capacity.
    for (int i = 1; i <= Capacity::numbers; ++i) setNumber(engine, "v" + std::to_string(i), i);
    // Each of these four commands would create a new number. The table is full, so none is added
    // and the console log names the variable instead.
    for (const char* line : {"setnum (extra; 1)", "randomnum (extra; 6)", "setstring (extra; x)", "loadnum (extra)"})
        executeCommand(engine, line);
    EXPECT_EQ(engine.numbers.find("extra"), -1);
    EXPECT_EQ(engine.numbers.size(), Capacity::numbers);
    // Asserted first, so that back() is never called on an empty log.
    ASSERT_FALSE(engine.konsole.log.empty());
    EXPECT_NE(engine.konsole.log.back().find("extra"), std::string::npos);
}

TEST(RandomNum, DrawsFromOneToTheMaximum) {
    Engine engine;
    // Index 0 is unused, so a dice value indexes the array directly.
    bool seen[7] = {};
    // With 300 draws, the chance that some face never comes up is negligible.
    for (int i = 0; i < 300; ++i) {
        executeCommand(engine, "randomnum (dice; 6)");
        const int value = number(engine, "dice");
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen[value] = true;
        // The fraction matches the integer for a drawn value.
        EXPECT_EQ(variable(engine, "dice").floatValue, value);
    }
    for (int v = 1; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
    // A maximum of 1, 0 or a negative number gives 1 each time.
    for (const char* line : {"randomnum (one; 1)", "randomnum (one; 0)", "randomnum (one; -4)"}) {
        executeCommand(engine, line);
        EXPECT_EQ(number(engine, "one"), 1) << line;
    }
}

TEST(Sqrt, RootOfNumberVariables) {
    Engine engine;
    // √2 ≈ 1.414 is kept in floatValue, and the integer value becomes 1.
    setNumber(engine, "area", 2, 2.0);
    executeCommand(engine, "sqrt (area)");
    EXPECT_DOUBLE_EQ(variable(engine, "area").floatValue, std::sqrt(2.0));
    EXPECT_EQ(number(engine, "area"), 1);
    // A negative number is left as it is, both fraction and integer.
    setNumber(engine, "debt", -4, -4.0);
    executeCommand(engine, "sqrt (debt)");
    EXPECT_EQ(variable(engine, "debt").floatValue, -4.0);
    EXPECT_EQ(number(engine, "debt"), -4);
    // On a text variable, sqrt leaves floatValue at 0 and the flag still set.
    setText(engine, "word", "x");
    executeCommand(engine, "sqrt (word)");
    EXPECT_EQ(variable(engine, "word").floatValue, 0.0);
    EXPECT_TRUE(variable(engine, "word").flag);
}

TEST(SetString, SubstitutesAndTranslates) {
    Engine engine;
    setText(engine, "name", "Bob");
    // Brackets are replaced first, and the name is stored lower case.
    executeCommand(engine, "setstring (Greeting; Hello [name])");
    EXPECT_EQ(variable(engine, "greeting").text, "Hello Bob");
    EXPECT_TRUE(variable(engine, "greeting").flag);
    // |#00001 selects entry 1 of mainLanguage.lists[7], and brackets in the chosen text are then
    // replaced as well.
    engine.mainLanguage.lists[7] = {"zero", "Welcome, [name]"};
    executeCommand(engine, "setstring (greeting; |#00001)");
    EXPECT_EQ(variable(engine, "greeting").text, "Welcome, Bob");
}

TEST(SetBool, TrueWordsAndNewSlots) {
    Engine engine;
    // TRUE and 1 set the flag while yes clears it. Door and door share one slot, so only two
    // booleans exist at the end.
    executeCommand(engine, "setbool (Door; TRUE)");
    EXPECT_TRUE(test::flag(engine, "door"));
    executeCommand(engine, "setbool (door; yes)");
    EXPECT_FALSE(test::flag(engine, "door"));
    executeCommand(engine, "setbool (lamp; 1)");
    EXPECT_TRUE(test::flag(engine, "lamp"));
    EXPECT_EQ(engine.booleans.size(), 2);
}

// Each test gets a folder in the temp directory named from the run's random seed and the test
// name. It is emptied before the test, removed after it, and used by engine_ as its saves folder.
class StoredValues : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tessaly_stored_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same seed.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine_.paths.savesDir = dir_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Returns the file's bytes unchanged, line endings included; an absent file gives an empty
    // string.
    std::string file(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
    Engine engine_;
};

TEST_F(StoredValues, NumbersReplaceTheirLineInPlace) {
    // Uses CRLF line endings, which the save must keep.
    std::ofstream(dir_ / "nums.sav", std::ios::binary) << "a = 1\r\ncoins = 2\r\nb = 3\r\n";
    setNumber(engine_, "coins", 7);
    executeCommand(engine_, "savenum (coins)");
    // Only the coins line changes; the lines before and after keep their order.
    EXPECT_EQ(file("nums.sav"), "a = 1\r\ncoins = 7\r\nb = 3\r\n");
    executeCommand(engine_, "savenum (missing)");
    // A key not yet in the file is appended, and an unset number saves as 0.
    EXPECT_EQ(file("nums.sav"), "a = 1\r\ncoins = 7\r\nb = 3\r\nmissing = 0\r\n");
    // The save leaves no temp.tmp behind in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "temp.tmp"));

    // A second engine reads the saved value back, and an absent key loads as 0.
    Engine fresh;
    fresh.paths.savesDir = dir_;
    executeCommand(fresh, "loadnum (coins)");
    executeCommand(fresh, "loadnum (bonus)");
    EXPECT_EQ(number(fresh, "coins"), 7);
    EXPECT_EQ(number(fresh, "bonus"), 0);
}

TEST_F(StoredValues, StringsAndMissingKeys) {
    executeCommand(engine_, "loadstring (title)");
    // An absent key loads as the text none.
    EXPECT_EQ(variable(engine_, "title").text, "none");
    executeCommand(engine_, "savestring (nothing)");
    // Empty text is saved with the separator's trailing space.
    EXPECT_EQ(file("strings.sav"), "nothing = \r\n");
    // Text that itself contains " = " survives the round trip, and the key matches without regard
    // to case.
    setText(engine_, "hero", "Sir Bob = brave");
    executeCommand(engine_, "savestring (Hero)");
    Engine fresh;
    fresh.paths.savesDir = dir_;
    executeCommand(fresh, "loadstring (hero)");
    EXPECT_EQ(variable(fresh, "hero").text, "Sir Bob = brave");
    EXPECT_TRUE(variable(fresh, "hero").flag);
}

TEST_F(StoredValues, ReadKeyTakesTheLastMatchingLine) {
    // The last k line has nothing after the separator, and the kk line must not count as a k line.
    std::ofstream(dir_ / "x.sav", std::ios::binary) << "k = 1\nkk = 2\nk = 3\nk =\n";
    StoredValueFile stored;
    std::string error;
    // The last matching line wins, so k gives empty text rather than 1 or 3.
    EXPECT_EQ(readKey(stored, dir_ / "x.sav", "k", error), "");
    EXPECT_EQ(readKey(stored, dir_ / "x.sav", "kk", error), "2");
    // An absent key and an absent file both give "-1", and neither sets an error.
    EXPECT_EQ(readKey(stored, dir_ / "x.sav", "zz", error), "-1");
    EXPECT_EQ(readKey(stored, dir_ / "none.sav", "k", error), "-1");
    EXPECT_EQ(error, "");
}

// The file is read once: later loads and stores work on the values in memory.
TEST_F(StoredValues, TheFileIsReadOnceAndKeptInMemory) {
    std::ofstream(dir_ / "nums.sav", std::ios::binary) << "coins = 5\r\n";
    executeCommand(engine_, "loadnum (coins)");
    // Rewrites the file after the first load; the engine keeps the values it has already read.
    std::ofstream(dir_ / "nums.sav", std::ios::binary) << "coins = 9\r\ngems = 1\r\n";
    executeCommand(engine_, "loadnum (coins)");
    EXPECT_EQ(variable(engine_, "coins").value, 5);
    setNumber(engine_, "keys", 2);
    executeCommand(engine_, "savenum (keys)");
    // The save writes from memory, so gems, which was only on disk, is lost.
    EXPECT_EQ(file("nums.sav"), "coins = 5\r\nkeys = 2\r\n");
}

// A stored-value file that is no small regular file is reported and never blocks the
// game (a FIFO), fills memory (a device) or is overwritten with one value (too large).
TEST_F(StoredValues, AFileThatCannotBeReadIsReportedAndKept) {
    // The FIFO and device cases, plus a regular file one byte over 16 MB.
    std::vector<test::UnusualFile> cases = test::fifoAndDevice();
    cases.push_back({"too large",
                     [](const std::filesystem::path& f) { test::writeFilled(f, (size_t{16} << 20) + 1); },
                     "larger than 16 MB"});
    for (const test::UnusualFile& c : cases) {
        SCOPED_TRACE(c.label);
        Engine engine;
        engine.paths.savesDir = dir_;
        // Removes any file left from the previous case before planting the next one.
        std::filesystem::remove(dir_ / "nums.sav");
        c.plant(dir_ / "nums.sav");
        // What lies under the name: its kind, and its size when it is a file.
        auto planted = [&] {
            const std::filesystem::path f = dir_ / "nums.sav";
            // symlink_status does not follow a link, so the kind of the planted entry itself is
            // recorded.
            const auto kind = std::filesystem::symlink_status(f).type();
            // The kind as a number, plus the size when it is a regular file. Comparing this before
            // and after shows the entry was left untouched.
            return std::to_string(int(kind)) + (kind == std::filesystem::file_type::regular
                                                     ? " " + std::to_string(std::filesystem::file_size(f))
                                                     : std::string());
        };
        const std::string before = planted();
        std::vector<std::string> shown;
        engine.services.errorMessage = [&](const std::string& message) { shown.push_back(message); };
        executeCommand(engine, "loadnum (coins)");
        // An unreadable file loads as 0.
        EXPECT_EQ(variable(engine, "coins").value, 0);
        setNumber(engine, "coins", 3);
        executeCommand(engine, "savenum (coins)");
        // Both the load and the save fail, yet only one message appears.
        ASSERT_EQ(shown.size(), 1u) << "once per file";
        EXPECT_NE(shown[0].find("nums.sav"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
        EXPECT_EQ(planted(), before);
    }
}

TEST_F(StoredValues, WordInNumsIsAConversionErrorAndMissingFolderIsLogged) {
    std::ofstream(dir_ / "nums.sav", std::ios::binary) << "coins = many\r\n";
    // A word where a number belongs throws when loaded, as it does for setnum.
    EXPECT_THROW(executeCommand(engine_, "loadnum (coins)"), ConversionError);
    engine_.paths.savesDir = dir_ / "gone";
    setNumber(engine_, "coins", 1);
    // Saving into a folder that does not exist logs a console line naming the file.
    executeCommand(engine_, "savenum (coins)");
    ASSERT_FALSE(engine_.konsole.log.empty());
    EXPECT_NE(engine_.konsole.log.back().find("nums.sav"), std::string::npos);
}

// A disk that is full or a folder that is gone is reported like a conversion error (the
// message box in a window), once per file so that a room loop does not repeat it.
TEST_F(StoredValues, FailedWritesAreReportedOncePerFile) {
    std::vector<std::string> shown;
    engine_.services.errorMessage = [&](const std::string& message) { shown.push_back(message); };
    engine_.paths.savesDir = dir_ / "gone";
    setNumber(engine_, "coins", 1);
    executeCommand(engine_, "savenum (coins)");
    // Two failed saves to nums.sav and one to strings.sav give one message for each file.
    executeCommand(engine_, "savenum (coins)");
    executeCommand(engine_, "savestring (coins)");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("nums.sav"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("strings.sav"), std::string::npos) << shown[1];
}

}  // namespace
}  // namespace tessaly

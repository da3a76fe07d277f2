/*
 * Checks parseCommandLine against argument vectors: the game's single-dash switches, the "-file:"
 * prefix, the double-dash runtime options and the refusals, each read back through the CommandLine
 * or the CommandLineError it returns. The two helpers below unwrap that variant so each test looks
 * at one side only. The last test ties usageText to the manual page and README under
 * TESSALY_SOURCE_ROOT, so an option added to the help must be documented in both.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace tessaly {
namespace {

// Unwraps a parse expected to succeed: an error is recorded as a test failure and a default
// CommandLine is returned, so the test goes on and its own checks fail against the defaults.
CommandLine parsed(const std::vector<std::string>& args) {
    auto result = parseCommandLine(args);
    if (auto* error = std::get_if<CommandLineError>(&result)) ADD_FAILURE() << error->message;
    return std::get_if<CommandLine>(&result) ? std::get<CommandLine>(result) : CommandLine{};
}

// The opposite unwrap: an empty string when the arguments parsed, so no non-empty expected mention
// can be found in it.
std::string errorOf(const std::vector<std::string>& args) {
    auto result = parseCommandLine(args);
    auto* error = std::get_if<CommandLineError>(&result);
    return error ? error->message : "";
}

TEST(CommandLine, GameSwitchesInAnyOrder) {
    CommandLine line = parsed({"-noeax", "-window", "-devmode", "-lowcolor", "-novsync", "-config"});
    EXPECT_TRUE(line.noEax && line.window && line.devMode && line.lowColour && line.noVsync && line.config);
    EXPECT_FALSE(line.dataFile);
}

TEST(CommandLine, FileSwitchByItsPrefixLastWins) {
    EXPECT_EQ(parsed({"-file:a.dat", "-file:b.dat"}).dataFile, "b.dat");
    EXPECT_EQ(parsed({"-file:"}).dataFile, "");
    EXPECT_EQ(parsed({"-file:My Game.dat"}).dataFile, "My Game.dat");
}

// Five "-window" and one "-novsync" use up the six examined game switches; "--headless" and
// "--steps 3" are not counted, so "-devmode" and "-file:x.dat" land in ignored while the step
// count is still read.
TEST(CommandLine, OnlyTheFirstSixGameSwitchesAreExamined) {
    CommandLine line = parsed({"--headless", "-window", "-window", "-window", "-window", "-window", "-novsync",
                               "-devmode", "--steps", "3", "-file:x.dat"});
    EXPECT_TRUE(line.window && line.noVsync);
    EXPECT_FALSE(line.devMode);
    EXPECT_FALSE(line.dataFile);
    EXPECT_EQ(line.ignored, (std::vector<std::string>{"-devmode", "-file:x.dat"}));
    EXPECT_EQ(line.steps, 3);
}

TEST(CommandLine, RuntimeOptions) {
    // Both the spaced and the "=" forms are accepted, repeated "--exec" values collect in order,
    // and a screenshot value splits at its first colon only: "0:c:/two.png" gives step 0 and file
    // "c:/two.png".
    CommandLine line = parsed({"--headless", "--steps", "100", "--seed=7", "--log", "-", "--exec", "a", "--exec=b",
                               "--input", "in.txt", "--screenshot", "5:one.png", "--screenshot=0:c:/two.png",
                               "--dump-state", "s.json", "games/demo"});
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.steps, 100);
    EXPECT_EQ(line.seed, 7u);
    EXPECT_EQ(line.logFile, "-");
    EXPECT_EQ(line.execLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(line.inputFile, "in.txt");
    ASSERT_EQ(line.screenshots.size(), 2u);
    EXPECT_EQ(line.screenshots[0].step, 5);
    EXPECT_EQ(line.screenshots[0].file, "one.png");
    EXPECT_EQ(line.screenshots[1].step, 0);
    EXPECT_EQ(line.screenshots[1].file, "c:/two.png");
    EXPECT_EQ(line.dumpStateFile, "s.json");
    EXPECT_EQ(line.gameDir, "games/demo");
}

TEST(CommandLine, DoubleDashEndsOptions) {
    EXPECT_EQ(parsed({"--", "-window"}).gameDir, "-window");
    EXPECT_FALSE(parsed({"--", "-window"}).window);
}

TEST(CommandLine, BadArgumentsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Each case only needs its error message to contain the quoted text, not to equal it.
    const Case cases[] = {
        {{"-Window"}, "-Window"},      // switches are case-sensitive
        {{"-windowed"}, "-windowed"},  // and compared exactly
        {{"--fullscreen"}, "--fullscreen"},
        {{"--steps"}, "needs a value"},
        {{"--steps", "-1"}, "--steps"},
        {{"--steps", "12x"}, "--steps"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--screenshot", "5"}, "STEP:FILE"},
        {{"--screenshot", "x:a.png"}, "STEP:FILE"},
        {{"--screenshot", "5:"}, "STEP:FILE"},
        {{"--log="}, "--log"},
        {{"--headless=yes"}, "takes no value"},
        {{"game1", "game2"}, "only one game folder"},
    };
    for (const Case& c : cases) {
        std::string error = errorOf(c.args);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args[0] << ": '" << error << "'";
    }
}

std::string fileText(const std::string& relative) {
    std::ifstream in(std::string(TESSALY_SOURCE_ROOT) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What --help lists, the manual page and the README document too.
TEST(CommandLine, EveryOptionOfTheHelpIsInTheManualPageAndTheReadme) {
    std::string manual = fileText("dist/man/tessaly.6.in");
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");  // roff's escaped hyphens
    const std::string readme = fileText("README.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    const std::string usage = usageText();
    // Option names are taken from usage lines that begin with a newline and two spaces; the
    // capture keeps a trailing colon so "-file:" is searched for as written.
    const std::regex option(R"(\n  (--?[a-z][a-z-]*:?))");
    int options = 0;
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it, ++options) {
        const std::string name = (*it)[1];
        EXPECT_NE(manual.find(name), std::string::npos) << name << " is not in the manual page";
        EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
    }
    // Guards against the pattern matching nothing, which would let the loop above pass without
    // checking anything.
    EXPECT_GT(options, 20) << usage;
}

}  // namespace
}  // namespace tessaly

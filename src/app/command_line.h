// The program's command line: the game's own switches ("-file:", "-devmode", ...) and
// the GNU-style options of this runtime (--headless, --steps, ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly {

struct ScreenshotRequest {
    int64_t step = 0;
    std::string file;
};

struct CommandLine {
    // The game's switches.
    std::optional<std::string> dataFile;  // "-file:" name; the last one wins
    bool config = false;
    bool devMode = false;
    bool window = false;
    bool lowColour = false;
    bool noVsync = false;
    bool noEax = false;

    bool help = false;
    bool version = false;
    bool headless = false;
    bool check = false;         // --check: check the game instead of playing it
    bool listCommands = false;  // --list-commands
    std::optional<int64_t> steps;
    std::optional<uint32_t> seed;
    std::optional<std::string> logFile;  // "-" is standard output
    std::vector<std::string> execLines;  // as given (UTF-8)
    std::optional<std::string> inputFile;
    std::vector<ScreenshotRequest> screenshots;
    std::optional<std::string> dumpStateFile;
    std::optional<std::string> recordFile;
    std::optional<std::string> reportDir;
    std::optional<std::string> transcriptFile;
    std::optional<std::string> gameDir;

    // Game switches past the sixth of them, which the game never examined.
    std::vector<std::string> ignored;
};

struct CommandLineError {
    std::string message;
};

// Parses the arguments after the program name.
std::variant<CommandLine, CommandLineError> parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace tessaly

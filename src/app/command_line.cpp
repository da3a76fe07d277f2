/*
 * Turns the argument list into a CommandLine or into the first error message. Parser walks the
 * arguments once. Bare words, and everything after "--", become the single game folder. "--"
 * options are looked up in a table of flags or a table of value options, whose applier parses and
 * stores the value. Single-dash arguments are checked against the game's own switch table, and
 * switches past the sixth are recorded as ignored rather than applied. The first error stops
 * parsing, so later arguments are never looked at.
 */
#include "app/command_line.h"

#include <charconv>
#include <limits>

namespace tessaly {

namespace {

// The game examines only its first six switches.
constexpr int kExaminedSwitches = 6;
// Matched as a prefix: whatever follows it, even nothing, becomes the data file name.
constexpr std::string_view kFilePrefix = "-file:";

// Each row sets one CommandLine member to true through a member pointer when its exact name is
// seen.
struct GameSwitch {
    std::string_view name;
    bool CommandLine::*flag;
};

constexpr GameSwitch kGameSwitches[] = {
    {"-config", &CommandLine::config},      {"-devmode", &CommandLine::devMode}, {"-window", &CommandLine::window},
    {"-lowcolor", &CommandLine::lowColour}, {"-novsync", &CommandLine::noVsync}, {"-noeax", &CommandLine::noEax},
};

struct FlagOption {
    std::string_view name;
    bool CommandLine::*flag;
};

// Options that take no value; "--help=anything", even with an empty value, is refused.
constexpr FlagOption kFlagOptions[] = {
    {"--help", &CommandLine::help},
    {"--version", &CommandLine::version},
    {"--headless", &CommandLine::headless},
    {"--check", &CommandLine::check},
    {"--list-commands", &CommandLine::listCommands},
};

using Applier = std::optional<std::string> (*)(CommandLine&, std::string_view option, const std::string&);

// The whole string must be a decimal Number: an empty string, a value out of range or any trailing
// character gives nullopt. "12" gives 12, while "12x", "" and "+5" fail, and for uint32_t "-1" and
// "4294967296" fail too.
template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// 0 steps are accepted; negative counts are refused.
std::optional<std::string> applySteps(CommandLine& line, std::string_view, const std::string& value) {
    auto steps = parseNumber<int64_t>(value);
    if (!steps || *steps < 0) return "--steps needs a number of steps (0 or more), not '" + value + "'";
    line.steps = steps;
    return std::nullopt;
}

std::optional<std::string> applySeed(CommandLine& line, std::string_view, const std::string& value) {
    auto seed = parseNumber<uint32_t>(value);
    if (!seed) return "--seed needs a number from 0 to 4294967295, not '" + value + "'";
    line.seed = seed;
    return std::nullopt;
}

// Options whose value is a file or folder name, kept as given.
template <std::optional<std::string> CommandLine::*Name>
std::optional<std::string> applyName(CommandLine& line, std::string_view option, const std::string& value) {
    if (value.empty()) return std::string(option) + " needs a value";
    line.*Name = value;
    return std::nullopt;
}

// Every --exec is appended in order; an empty line is kept as well.
std::optional<std::string> applyExec(CommandLine& line, std::string_view, const std::string& value) {
    line.execLines.push_back(value);
    return std::nullopt;
}

// Splits at the first colon: the part before it must be a number of 0 or more, and at least one
// character must follow. "100:shot.png" gives step 100 and file "shot.png"; "100:" and "shot.png"
// fail; in "1:a:b" the file is "a:b".
std::optional<std::string> applyScreenshot(CommandLine& line, std::string_view, const std::string& value) {
    size_t colon = value.find(':');
    std::optional<int64_t> step;
    if (colon != std::string::npos) step = parseNumber<int64_t>(value.substr(0, colon));
    if (!step || *step < 0 || colon + 1 >= value.size())
        return "--screenshot needs STEP:FILE, for example 100:shot.png, not '" + value + "'";
    line.screenshots.push_back({*step, value.substr(colon + 1)});
    return std::nullopt;
}

struct ValueOption {
    std::string_view name;
    Applier apply;
};

// Names are compared exactly, after any "=value" has been cut off.
constexpr ValueOption kValueOptions[] = {
    {"--steps", applySteps},
    {"--seed", applySeed},
    {"--log", applyName<&CommandLine::logFile>},
    {"--exec", applyExec},
    {"--input", applyName<&CommandLine::inputFile>},
    {"--screenshot", applyScreenshot},
    {"--dump-state", applyName<&CommandLine::dumpStateFile>},
    {"--record", applyName<&CommandLine::recordFile>},
    {"--report", applyName<&CommandLine::reportDir>},
    {"--transcript", applyName<&CommandLine::transcriptFile>},
};

// A linear search for the row with exactly that name; returns a pointer into the table, or
// nullptr.
template <class Table>
auto findOption(const Table& table, std::string_view name) -> decltype(&table[0]) {
    for (const auto& row : table)
        if (row.name == name) return &row;
    return nullptr;
}

// A game switch: compared exactly, "-file:" by its first six characters.
bool applyGameSwitch(CommandLine& line, const std::string& arg) {
    if (arg.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
        line.dataFile = arg.substr(kFilePrefix.size());
        return true;
    }
    if (const GameSwitch* s = findOption(kGameSwitches, arg)) {
        line.*(s->flag) = true;
        return true;
    }
    return false;
}

// Holds a reference to the argument list, so it must not outlive it; index_ moves past each
// argument and past any value an option takes from the next argument.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    // Each next() call consumes one or two arguments; an error returns at once with that message.
    std::variant<CommandLine, CommandLineError> run() {
        while (index_ < args_.size()) {
            if (auto error = next()) return CommandLineError{*error};
        }
        return line_;
    }

private:
    std::optional<std::string> next() {
        const std::string& arg = args_[index_++];
        // A lone "-", an empty argument or anything not starting with '-' is positional, and after
        // "--" so is every argument, even "--help".
        if (optionsEnded_ || arg == "-" || arg.empty() || arg[0] != '-') return positional(arg);
        if (arg == "--") {
            optionsEnded_ = true;
            return std::nullopt;
        }
        // Anything else that starts with one dash, including "-file:..." and unknown ones such as
        // "-x", is treated as a game switch.
        if (arg.rfind("--", 0) == 0) return gnuOption(arg);
        return gameSwitch(arg);
    }

    std::optional<std::string> positional(const std::string& arg) {
        if (line_.gameDir) return "only one game folder may be given ('" + *line_.gameDir + "' and '" + arg + "')";
        line_.gameDir = arg;
        return std::nullopt;
    }

    // The value comes after '=' in the same argument or is the next argument, taken whatever it
    // looks like: "--log --help" logs to a file named "--help". For "--steps=5" the name is
    // "--steps" and the value is "5".
    std::optional<std::string> gnuOption(const std::string& arg) {
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        if (const FlagOption* flag = findOption(kFlagOptions, name)) {
            if (equals != std::string::npos) return name + " takes no value";
            line_.*(flag->flag) = true;
            return std::nullopt;
        }
        const ValueOption* option = findOption(kValueOptions, name);
        // The message quotes the whole argument, including any "=value".
        if (!option) return "unknown option '" + arg + "'";
        if (equals != std::string::npos) return option->apply(line_, name, arg.substr(equals + 1));
        if (index_ >= args_.size()) return name + " needs a value";
        return option->apply(line_, name, args_[index_++]);
    }

    std::optional<std::string> gameSwitch(const std::string& arg) {
        // Unknown switches are errors even past the sixth, so only known switches count toward the
        // limit.
        bool known = arg.compare(0, kFilePrefix.size(), kFilePrefix) == 0 || findOption(kGameSwitches, arg);
        if (!known) return "unknown option '" + arg + "'";
        // The seventh and later known switches are only kept in ignored, in order; with seven
        // "-window" arguments, the last one lands there.
        if (++switchesSeen_ > kExaminedSwitches) {
            line_.ignored.push_back(arg);
            return std::nullopt;
        }
        // The result is not needed: the switch was already found to be known just above.
        applyGameSwitch(line_, arg);
        return std::nullopt;
    }

    const std::vector<std::string>& args_;
    size_t index_ = 0;
    bool optionsEnded_ = false;
    int switchesSeen_ = 0;
    CommandLine line_;
};

}  // namespace

// The Parser is a temporary, so its reference to args lasts only as long as this call.
std::variant<CommandLine, CommandLineError> parseCommandLine(const std::vector<std::string>& args) {
    return Parser(args).run();
}

// Nothing ties this text to the option tables, so a new option has to be added to both.
std::string usageText() {
    return R"(Usage: tessaly [OPTIONS] [GAME_DIR]
Plays the Tessaly game in GAME_DIR (default: the folder of this program).

Game switches (as the game knows them; only the first six are examined):
  -file:NAME              read data/NAME instead of data/game.dat
  -config                 show the configuration dialog instead of the game
  -devmode                developer mode (and windowed display)
  -window                 windowed display
  -lowcolor               accepted for old shortcuts; no effect (full colour always)
  -novsync                no vertical synchronisation
  -noeax                  no reverb effects

Runtime options:
  --help                  show this help and exit
  --version               show the version and exit
  --headless              no window and no audio device; steps run as fast as they can
  --steps N               stop after N process steps
  --seed N                random seed
  --log FILE|-            mirror every console line to FILE (- = standard output), UTF-8
  --exec LINE             execute a script command line after start-up (repeatable)
  --input FILE            replay input from FILE, one event a line:
                            STEP move X Y | STEP down|up left|right|middle X Y
                            STEP wheel up|down | STEP key NAME | STEP type TEXT
                            STEP keydown NAME | STEP keyup NAME | STEP char CODE
                            STEP pad BUTTON down|up | STEP stick left|right X Y
                            (a first line "seed N" sets the random seed)
  --screenshot STEP:FILE  write the frame shown after STEP as PNG (repeatable)
  --dump-state FILE       write the game state as JSON when the program ends
  --record FILE           write the input routed to the game to FILE, in the --input
                          format, with the random seed on its first line
  --report DIR            write a playthrough report (DIR/index.html and pictures)
  --transcript FILE       write each line spoken as it starts: "STEP NAME: TEXT"
  --check                 check the game (scripts, names, media) instead of playing it;
                          prints FILE:LINE: error|warning: ... lines; exit 1 on an error
  --list-commands         print the script commands and conditions and exit

Exit codes: 0 normal end, 1 start-up failure, 2 bad command line.
)";
}

}  // namespace tessaly

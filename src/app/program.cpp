/*
 * Runs tessaly from its arguments. Program::run answers the flags that only print, runs --check,
 * and validates --exec lines, output files and the replay. It then opens the configuration dialog
 * or plays. Playing installs the log mirror, console sink and interpreter, starts the game in
 * session_, runs the --exec lines and drives the frame loop with the recorder, transcript and
 * report attached. It writes the state dump and report before shutdownGame, and any mistake found
 * before the game starts exits with kExitBadCommandLine.
 */
#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/encoding.h"
#include "app/config_dialog.h"
#include "app/frame_driver.h"
#include "app/game_check.h"
#include "app/graphics.h"
#include "app/input_record.h"
#include "app/input_replay.h"
#include "app/play_report.h"
#include "app/startup.h"
#include "app/state_dump.h"
#include "save/save_game.h"
#include "world/text.h"

#ifdef TESSALY_HAVE_COMMAND_LINE
#include "script/command_line.h"
#endif

namespace fs = std::filesystem;

namespace tessaly {

namespace {

constexpr const char* kTitle = "Tessaly";

void installInterpreter(Engine& engine) {
    installSaveGames(engine);
#ifdef TESSALY_HAVE_COMMAND_LINE
    // Without command-line support runCommandLine stays unset, and play then refuses --exec.
    engine.services.runCommandLine = [](Engine& e, const std::string& line) { runCommandLine(e, line); };
#else
    (void)engine;
#endif
}

// The message and the full usage text both go to standard error.
int badCommandLine(const std::string& message) {
    std::cerr << "tessaly: " << message << "\n\n" << usageText();
    return kExitBadCommandLine;
}

// Why a file named for output (--dump-state, --screenshot) could not be written at the
// end of the run, checked before the game starts; nullopt when it can be.
std::optional<std::string> unwritableOutput(const std::string& option, const std::string& target) {
    // An existing file must pass access(W_OK). A missing one needs its folder to exist and be
    // writable and searchable, e.g. "shots/a.png" with no shots folder gives "the folder shots
    // does not exist".
    const fs::path file(target);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    std::string problem;
    if (fs::is_directory(status)) {
        problem = "it is a folder";
    } else if (fs::exists(status)) {
        if (::access(file.c_str(), W_OK) != 0) problem = std::strerror(errno);
    } else {
        // A bare name such as "a.png" has an empty parent, so the current folder is checked.
        const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        if (!fs::is_directory(folder, ec))
            problem = "the folder " + folder.string() + " does not exist";
        else if (::access(folder.c_str(), W_OK | X_OK) != 0)
            problem = "the folder " + folder.string() + " cannot be written (" + std::strerror(errno) + ")";
    }
    if (problem.empty()) return std::nullopt;
    return option + " " + target + ": cannot be written: " + problem;
}

std::optional<std::string> unwritableOutputs(const CommandLine& line) {
    // Returns the first problem found: the dump file first, then the screenshots in command-line
    // order.
    if (line.dumpStateFile)
        if (auto problem = unwritableOutput("--dump-state", *line.dumpStateFile)) return problem;
    for (const ScreenshotRequest& shot : line.screenshots)
        if (auto problem = unwritableOutput("--screenshot", shot.file)) return problem;
    return std::nullopt;
}

fs::path gameFolder(const CommandLine& line) {
    fs::path dir = line.gameDir ? fs::path(*line.gameDir) : programFolder();
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    // Made absolute when possible, otherwise left relative, then normalized so "a/./b" becomes
    // "a/b".
    if (!ec) dir = absolute;
    dir = dir.lexically_normal();
    // The root has no filename, but it is the folder itself and must not be cut.
    if (dir.has_filename() || dir == dir.root_path()) return dir;
    return dir.parent_path();  // "game/" names the folder "game"
}

// The console mirror of --log: every line as it is added, in UTF-8.
class LogMirror {
public:
    bool open(const std::string& target, std::string& error) {
        // "-" writes to standard output instead of a file.
        if (target == "-") {
            out_ = &std::cout;
            return true;
        }
        file_ = std::make_unique<std::ofstream>(target, std::ios::binary | std::ios::trunc);
        if (!*file_) {
            error = target + ": the log file cannot be written";
            return false;
        }
        out_ = file_.get();
        target_ = target;
        return true;
    }
    // The first failed write (a full disk) is reported; the game goes on without the log.
    void write(const std::string& line) {
        if (!out_ || failed_) return;
        *out_ << cp1252ToUtf8(line) << '\n' << std::flush;
        // A stream in a failed state after the flush marks the log as failed, and later calls
        // return at once.
        if (*out_) return;
        failed_ = true;
        std::cerr << "tessaly: " << (target_.empty() ? "standard output" : target_)
                  << ": the log file cannot be written; the log stops here\n";
    }

private:
    std::string target_;
    bool failed_ = false;
    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_ = nullptr;
};

// Runs the --exec lines once start-up is complete.
void runExecLines(Session& session, const std::vector<std::string>& lines) {
    Engine& engine = *session.engine;
    for (const std::string& line : lines) {
        // A ConversionError in one line is reported and the remaining lines still run.
        try {
            engine.services.runCommandLine(engine, line);
        } catch (const ConversionError& error) {
            reportRunError(session, error.what());
        }
    }
}

struct Prepared {
    CommandLine line;
    std::vector<std::string> execLines;  // Windows-1252
    std::optional<InputReplay> replay;
};

class Program {
public:
    // play tests the flag for null before reading it.
    explicit Program(const volatile std::sig_atomic_t* stopSignal) : stopSignal_(stopSignal) {}

    int run(const std::vector<std::string>& args) {
        auto parsed = parseCommandLine(args);
        if (auto* error = std::get_if<CommandLineError>(&parsed)) return badCommandLine(error->message);
        CommandLine& line = std::get<CommandLine>(parsed);
        if (line.help) {
            std::cout << usageText();
            return kExitOk;
        }
        if (line.version) {
            std::cout << "tessaly " << TESSALY_VERSION << "\n";
            return kExitOk;
        }
        if (line.listCommands) {
            printCommandList(std::cout);
            return kExitOk;
        }
        // Runs the check without starting the game; the data file defaults to game.dat.
        if (line.check) return runGameCheck(gameFolder(line), line.dataFile.value_or("game.dat"), std::cout);
        for (const std::string& ignored : line.ignored)
            std::cerr << "tessaly: " << ignored << " ignored: only the first six game switches are examined\n";
        for (const std::string& exec : line.execLines) {
            // Every --exec line is converted up front, so one with a character outside
            // Windows-1252 rejects the whole command line.
            auto converted = utf8ToCp1252(exec);
            if (!converted) return badCommandLine("--exec '" + exec + "' holds a character the game cannot use");
            execLines_.push_back(*converted);
        }
        // Outputs and the replay are part of the command line: a mistake in them ends the
        // run before the game starts, not after it.
        if (auto problem = unwritableOutputs(line)) return badCommandLine(*problem);
        if (auto problem = openOutputs(line)) return badCommandLine(*problem);
        std::string error;
        // A failed load leaves replay_ empty, and error holds the reason.
        if (line.inputFile && !(replay_ = InputReplay::load(*line.inputFile, error))) return badCommandLine(error);
        if (line.config) return configure(line);
        return play(line);
    }

private:
    int configure(const CommandLine& line) {
        ConfigDialogOptions options{line.headless, replay_ ? &*replay_ : nullptr, std::nullopt};
        // Only the last --screenshot is passed to the dialog.
        if (!line.screenshots.empty()) options.screenshot = line.screenshots.back().file;
        if (line.dataFile) options.dataFile = *line.dataFile;
        return runConfigDialog(gameFolder(line), options);
    }

    int startupError(const std::string& message) {
        showError(kTitle, message, session_.headless);
        return kExitStartupFailure;
    }

    // Taken by value because the seed may be filled in from the replay.
    int play(CommandLine line) {
        session_.headless = line.headless;
        std::string error;
        if (line.logFile && !log_.open(*line.logFile, error)) return startupError(error);
        // Lines reach the report even before report_->start; they carry the engine's current step.
        session_.engine->services.consoleSink = [this](const std::string& text) {
            log_.write(text);
            if (report_) report_->consoleLine(session_.engine->sim.stepCount, text);
        };
        // A recording replays with the seed it was made with, unless --seed says otherwise.
        if (replay_ && replay_->seed() && !line.seed) line.seed = replay_->seed();
        // Must come before the check below, which tests whether runCommandLine got set.
        installInterpreter(*session_.engine);
        if (!execLines_.empty() && !session_.engine->services.runCommandLine)
            return startupError("--exec needs the script interpreter, which this build does not have");

        session_.stopSignal = stopSignal_;
        if (auto failure = startGame(session_, line, gameFolder(line))) {
            // A start-up cut short by a signal (an extraction stopped, so a later step
            // finds its files missing) is the player's request to end: quiet, and a
            // normal end.
            bool stopped = stopSignal_ && *stopSignal_;
            // The message is shown only when it is not empty and no signal stopped the start-up.
            if (!failure->message.empty() && !stopped) reportStartupFailure(failure->message);
            shutdownGame(session_);
            return stopped ? kExitOk : kExitStartupFailure;
        }
        runExecLines(session_, execLines_);
        // The seed the started game uses goes into the recording, so a replay can reuse it.
        if (recorder_.isOpen()) recorder_.writeSeed(session_.seed);
        if (report_) report_->start(*session_.engine, screenshotSteps(line));
        FrameLoopOptions options{line.steps, line.screenshots, replay_ ? &*replay_ : nullptr, stopSignal_};
        if (recorder_.isOpen()) options.recorder = &recorder_;
        if (line.transcriptFile) options.transcript = &transcript_;
        options.report = report_.get();
        bool ok = runFrameLoop(session_, options);
        // Both outputs are written even when the frame loop or the dump failed. ok combines all
        // results, and writing happens before shutdownGame while the engine still holds the final
        // state.
        ok = dumpState(line) && ok;
        ok = finishReport() && ok;
        shutdownGame(session_);
        return ok ? kExitOk : kExitStartupFailure;
    }

    // The files --record, --transcript and --report write are made before the game starts.
    std::optional<std::string> openOutputs(const CommandLine& line) {
        // --record is opened first, then --transcript, then --report; the first failure ends the
        // command line.
        if (line.recordFile)
            if (auto error = recorder_.open(*line.recordFile)) return error;
        std::string error;
        if (line.transcriptFile && !transcript_.open(*line.transcriptFile, error)) return error;
        if (!line.reportDir) return std::nullopt;
        // report_ exists only with --report; the console sink and frame loop test it for null.
        report_ = std::make_unique<PlayReport>();
        return report_->open(*line.reportDir);
    }

    static std::vector<int64_t> screenshotSteps(const CommandLine& line) {
        std::vector<int64_t> steps;
        for (const ScreenshotRequest& shot : line.screenshots) steps.push_back(shot.step);
        return steps;
    }

    bool finishReport() {
        if (!report_) return true;
        auto error = report_->finish(*session_.engine);
        if (error) std::cerr << "tessaly: " << *error << "\n";
        return !error;
    }

    // A failed check: message box (standard error when headless) and the console log.
    void reportStartupFailure(const std::string& message) {
        // Headless runs also send the message through the console sink, so it reaches the log
        // mirror and the report.
        if (session_.headless) session_.engine->services.consoleSink(message);
        showError(kTitle, message, session_.headless);
    }

    bool dumpState(const CommandLine& line) {
        if (!line.dumpStateFile) return true;
        auto error = writeStateDump(*session_.engine, *line.dumpStateFile);
        if (error) std::cerr << "tessaly: " << *error << "\n";
        return !error;
    }

    const volatile std::sig_atomic_t* stopSignal_;
    std::vector<std::string> execLines_;
    std::optional<InputReplay> replay_;
    LogMirror log_;
    InputRecorder recorder_;
    std::unique_ptr<PlayReport> report_;
    Transcript transcript_;
    // Declared last, so it is destroyed first, before the log_ and report_ its console sink refers
    // to.
    Session session_;
};

}  // namespace

fs::path programFolder() {
    std::error_code ec;
    // Reads the Linux /proc link to the running executable; if that fails, the current folder is
    // used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

int runProgram(const std::vector<std::string>& args, const volatile std::sig_atomic_t* stopSignal) {
    return Program(stopSignal).run(args);
}

}  // namespace tessaly

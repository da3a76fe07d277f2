// The built program run headless on a built game, as players' scripts and our own
// tools run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "archive/zip_bomb.h"
#include "test_game.h"

extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Starts the program with standard output and error going to files.
pid_t spawnProgram(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    // The built program's path goes first as argv[0]; posix_spawn does not search PATH, so
    // TESSALY_BINARY has to name the file itself.
    std::vector<std::string> all = {TESSALY_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each run truncates both files, so a work folder used for several runs holds only the last
    // run's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // The child gets this process's environment unchanged; a spawn that fails is recorded as a
    // test failure here.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the program; one that does not end within the limit is killed and fails.
int waitForExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls every 10 ms without blocking, so the deadline is checked between polls; with the
    // default limit of 60 s that is about 6000 polls at most.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Only the process itself is killed; the blocking waitpid after it reaps the child so
            // none is left behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A program ended by a signal counts as -1, so the signal tests below get 0 only when the
    // program handles SIGTERM and exits normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Result {
    int exitCode;
    std::string out, err;
};

// The wait comes before the files are read, so out and err hold the complete output of the
// finished run.
Result runProgramBinary(const TempFolder& work, const std::vector<std::string>& args) {
    pid_t pid = spawnProgram(args, work / "out.txt", work / "err.txt");
    int code = waitForExit(pid);
    return {code, test::readText(work / "out.txt"), test::readText(work / "err.txt")};
}

nlohmann::json readJson(const fs::path& file) { return nlohmann::json::parse(test::readText(file)); }

TEST(EndToEnd, HeadlessRunWithLogAndStateDump) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    Result r =
        runProgramBinary(work, {"--headless", "--steps", "20", "--seed", "3", "--log", (work / "log.txt").string(),
                                "--dump-state", (work / "state.json").string(), game.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = test::readText(work / "log.txt");
    EXPECT_NE(log.find("\xC2\xA6Starting first cutscene...\n\xC2\xA6....................................\n"),
              std::string::npos)
        << log;
    nlohmann::json state = readJson(work / "state.json");
    // The dump is written after the last step, so step equals the --steps count of 20.
    EXPECT_EQ(state["step"], 20);
    EXPECT_EQ(state["screenState"], "leer");
    EXPECT_EQ(state["cutscene"]["name"], "start");
    EXPECT_TRUE(state["rooms"].contains("hall"));
    // ichlaufe.txt is present while the game runs (the signal test checks for it) and, like
    // data/temp, is gone after a normal end.
    EXPECT_FALSE(fs::exists(game / "ichlaufe.txt"));
    EXPECT_FALSE(fs::exists(game / "data/temp"));
}

TEST(EndToEnd, LogToStandardOutput) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    // With --log - the log goes to standard output, which this run captures in out.txt.
    Result r = runProgramBinary(work, {"--headless", "--steps", "1", "--log", "-", game.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\xC2\xA6Starting first cutscene...\n"), std::string::npos) << r.out;
}

TEST(EndToEnd, ExecLinesRunAfterStartUp) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    Result r = runProgramBinary(work, {"--headless", "--steps", "2", "--exec", "setnum (score; 42)", "--dump-state",
                                       (work / "state.json").string(), game.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json state = readJson(work / "state.json");
    // The --exec line ran after start-up and before the dump, so the number score holds 42.
    EXPECT_EQ(state["numbers"]["score"]["value"], 42) << state["numbers"];
}

TEST(EndToEnd, CloseRequestFileEndsTheGameThroughItsShutdown) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    // An empty fccmkugld in the game folder; with no --steps given, the run still ends, at step
    // 50, and the file is removed.
    test::writeText(game / "fccmkugld", "");
    Result r =
        runProgramBinary(work, {"--headless", "--dump-state", (work / "state.json").string(), game.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readJson(work / "state.json")["step"], 50);
    EXPECT_FALSE(fs::exists(game / "fccmkugld"));
    EXPECT_FALSE(fs::exists(game / "data/temp"));
}

TEST(EndToEnd, TerminationSignalEndsTheGameThroughItsShutdown) {
    TempFolder game, work;
    GameBuilder g = test::smallGame();
    // The first cutscene saves to slot 1 on its first step, so saves/save.001 appearing shows that
    // start-up is over.
    g.cutscenes[0].script.push_back("savegame (1)");
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    pid_t pid = spawnProgram({"--headless", "--dump-state", (work / "state.json").string(), game.path().string()},
                             work / "out.txt", work / "err.txt");
    // Wait until the game runs (its first step has saved a game: start-up is over), then
    // ask it to end. A signal during start-up ends the program before any step.
    for (int i = 0; i < 1000 && !fs::exists(game / "saves/save.001"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait gives up after 1000 polls of 10 ms, about 10 s; a game that is still starting then
    // fails here rather than being signalled too early.
    ASSERT_TRUE(fs::exists(game / "saves/save.001"));
    ASSERT_TRUE(fs::exists(game / "ichlaufe.txt"));
    // SIGTERM rather than SIGKILL: the program has to catch it, run its shutdown, write the dump
    // and exit with 0.
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid), 0) << test::readText(work / "err.txt");
    // The dump exists although no step count was given; the shutdown started by the signal wrote
    // it.
    EXPECT_TRUE(readJson(work / "state.json")["step"].is_number());
    EXPECT_FALSE(fs::exists(game / "ichlaufe.txt"));
    EXPECT_FALSE(fs::exists(game / "data/temp"));
}

TEST(EndToEnd, TerminationSignalEndsAnExtractionWithinASecond) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    // The music archive is extracted whole at start-up; this entry takes seconds to write.
    test::writeZeroArchive(game / "data/music.dat", {{"song.wav", std::uint64_t{900} << 20}}, "dudud");
    pid_t pid = spawnProgram({"--headless", game.path().string()}, work / "out.txt", work / "err.txt");
    // Polls every millisecond, up to 3000 times, for the partial file .song.wav.part that shows
    // the extraction has begun.
    for (int i = 0; i < 3000 && !fs::exists(game / "data/temp/.song.wav.part"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(game / "data/temp/.song.wav.part"));
    auto signalled = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid), 0) << test::readText(work / "err.txt");
    // The signal has to stop the extraction midway: the whole shutdown, including removing
    // data/temp with its partial file, ends within one second.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(game / "ichlaufe.txt"));
    EXPECT_FALSE(fs::exists(game / "data/temp"));
}

TEST(EndToEnd, ScreenshotOfAHeadlessRun) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    Result r = runProgramBinary(
        work, {"--headless", "--steps", "3", "--screenshot", "2:" + (work / "two.png").string(), game.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string png = test::readText(work / "two.png");
    // A PNG has an 8-byte signature, then the IHDR chunk's length and type, so width and height
    // sit at bytes 16 and 20; 24 bytes are needed to read both.
    ASSERT_GT(png.size(), 24u);
    // Bytes 1 to 3 of the PNG signature are the letters PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height of the IHDR chunk: the back buffer of a 640 x 480 game.
    auto be32 = [&](size_t at) {
        // Reads four bytes big-endian, as PNG stores them: 00 00 02 80 gives 640.
        return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
               uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

TEST(EndToEnd, BadCommandLineAndBadReplayFile) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    // "many" is not a step count, so the run ends with exit code 2 and the usage text on standard
    // error.
    Result bad = runProgramBinary(work, {"--steps", "many", game.path().string()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("Usage:"), std::string::npos);

}

// A replay file or an output place that cannot serve is a command-line mistake, found
// before the game starts.
TEST(EndToEnd, BadReplayFilesAndOutputPlacesEndTheRunAtOnce) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    test::writeText(work / "play.txt", "0 move 1 2\n3 fly 1 2\n");
    // A named pipe is not a regular file, and opening it for reading would block until a writer
    // appears, so it has to be rejected without being read.
    ASSERT_EQ(::mkfifo((work / "fifo.txt").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // The folder gone is never created, so nothing can be written below it.
    const std::string missingFolder = (work / "gone" / "x").string();
    const Case cases[] = {
        {{"--input", (work / "play.txt").string()}, "play.txt, line 2: unknown event 'fly'"},
        {{"--input", (work / "fifo.txt").string()}, "fifo.txt: cannot be read as an input replay: it is not a regular file"},
        {{"--dump-state", missingFolder + ".json"}, "--dump-state " + missingFolder + ".json: cannot be written"},
        {{"--screenshot", "1:" + work.path().string()}, "--screenshot " + work.path().string() + ": cannot be written: it is a folder"},
    };
    // Every case runs the same game on its own; out.txt and err.txt are overwritten each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"--headless", "--steps", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(game.path().string());
        Result r = runProgramBinary(work, args);
        // Exit code 2, the same as for the bad --steps value above.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No ichlaufe.txt: each mistake ended the run before the game began running.
        EXPECT_FALSE(fs::exists(game / "ichlaufe.txt"));
    }
}

}  // namespace
}  // namespace tessaly

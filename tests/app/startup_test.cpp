/*
 * Covers start-up of a game folder. Most cases run the whole program in-process through
 * runInProcess and read its exit code and error text. Others call startGame on a headless Session
 * and must end with shutdownGame, because a started session keeps its marker file and temp folder,
 * and a further run on that folder ends at once. They check the required-file checks and their
 * messages, the -file: name, letter case, a second instance, the engine after start-up, clean-up
 * on exit, a read-only game folder, the log failing, and the pure helpers choosePaths and
 * displaySizeFor.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeText;

// Start-up files in the order of the checks; each case has the ones before it.
void addRequiredFiles(const fs::path& dir, int count) {
    // The order is that of the checks, so a count of n leaves the n-th file missing. Count 0 lacks
    // unzdll, count 3 has all three.
    const char* files[] = {"data/unzdll.dll", "bass.dll", "data/game.dat"};
    for (int i = 0; i < count; ++i) writeText(dir / files[i], "");
}

// A start that fails must not have made the marker file or the temp folder.
void expectNothingStarted(const fs::path& dir) {
    EXPECT_FALSE(fs::exists(dir / "ichlaufe.txt"));
    EXPECT_FALSE(fs::exists(dir / "data" / "temp"));
}

TEST(Startup, FailedChecksShowTheirMessageAndEndWithCode1) {
    struct Case {
        const char* name;
        int requiredFiles;
        std::vector<std::string> args;
        std::string message;  // "{dir}" stands for the game folder
    };
    const Case cases[] = {
        {"no unzdll", 0, {}, "{dir}\\data\\unzdll.dll could not be found!"},
        {"no bass", 1, {}, "bass.dll could not be found!"},
        {"no game.dat", 2, {}, "data\\game.dat could not be found!"},
        {"no game.dat though -file: names another", 2, {"-file:other.dat"}, "data\\game.dat could not be found!"},
        {"named file missing", 3, {"-file:missing.dat"}, "data\\missing.dat could not be found!"},
        {"absolute name", 3, {"-file:/etc/passwd"}, "data\\/etc/passwd could not be found!"},
        {"name leading out", 3, {"-file:..\\bass.dll"}, "data\\..\\bass.dll could not be found!"},
        {"name leading out by slash", 3, {"-file:../bass.dll"}, "data\\../bass.dll could not be found!"},
        {"a folder", 3, {"-file:sub"}, "data\\sub could not be found!"},
        {"empty name", 3, {"-file:"}, "data\\ could not be found!"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        addRequiredFiles(dir.path(), c.requiredFiles);
        // other.dat and the folder sub exist in every case. So naming a folder still fails, and
        // naming other.dat does not skip the check for game.dat that comes before it.
        writeText(dir / "data/other.dat", "");
        fs::create_directories(dir / "data/sub");
        std::vector<std::string> args = c.args;
        // The switches come first and the game folder last, the order the program reads them in.
        args.insert(args.begin(), "--headless");
        args.push_back(dir.path().string());
        test::ProgramRun run = test::runInProcess(args);
        std::string message = c.message;
        // rfind from position 0 tests only for a leading {dir}, which becomes the temp folder's
        // path.
        if (message.rfind("{dir}", 0) == 0) message.replace(0, 5, dir.path().string());
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.errors.find(message), std::string::npos) << c.name << ": " << run.errors;
        expectNothingStarted(dir.path());
    }
}

TEST(Startup, DataFileReachedThroughALinkOutsideTheDataFolderIsNotFound) {
    TempFolder dir, outside;
    test::writeSmallGame(outside.path());
    addRequiredFiles(dir.path(), 3);
    // linked.dat is inside the data folder but points at a real game.dat outside it. It is still
    // reported missing.
    fs::create_symlink(outside / "data/game.dat", dir / "data/linked.dat");
    test::ProgramRun run = test::runInProcess({"--headless", "-file:linked.dat", dir.path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("data\\linked.dat could not be found!"), std::string::npos) << run.errors;
}

TEST(Startup, RequiredFilesAreFoundInAnyLetterCase) {
    TempFolder dir;
    test::writeSmallGame(dir.path());
    // All three required files are renamed to other letter cases. A one-step run must still start
    // and exit with 0.
    fs::rename(dir / "data/unzdll.dll", dir / "data/UNZDLL.DLL");
    fs::rename(dir / "bass.dll", dir / "Bass.dll");
    fs::rename(dir / "data/game.dat", dir / "data/Game.Dat");
    test::ProgramRun run = test::runInProcess({"--headless", "--steps", "1", dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST(Startup, UnreadableGameDataEndsStartUpWithTheReadersMessage) {
    TempFolder dir;
    addRequiredFiles(dir.path(), 2);
    // The first two files exist but game.dat is plain text. The start ends with code 1, an error
    // naming game.dat, and no marker or temp folder.
    writeText(dir / "data/game.dat", "not a zip archive");
    test::ProgramRun run = test::runInProcess({"--headless", "--steps", "5", dir.path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("game.dat"), std::string::npos) << run.errors;
    expectNothingStarted(dir.path());
}

TEST(Startup, SecondInstanceOnTheSameFolderEndsAtOnceWithoutAMessage) {
    TempFolder dir;
    test::writeSmallGame(dir.path());
    Session first;
    first.headless = true;
    // The first instance stays started in this process. It holds the folder until shutdownGame.
    ASSERT_EQ(startGame(first, CommandLine{}, dir.path()), std::nullopt);

    test::ProgramRun second = test::runInProcess({"--headless", "--steps", "1", dir.path().string()});
    // The second run exits with 1 and writes nothing to the error output.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errors, "");
    EXPECT_TRUE(fs::exists(dir / "ichlaufe.txt"));  // the first instance's files are left alone
    EXPECT_TRUE(fs::exists(dir / "data/temp"));

    shutdownGame(first);
    // After the first instance shuts down, the folder can be started again.
    EXPECT_EQ(test::runInProcess({"--headless", "--steps", "1", dir.path().string()}).exitCode, 0);
}

TEST(Startup, LeavesTheWorldReadyForTheFirstCutscene) {
    TempFolder dir;
    test::writeSmallGame(dir.path());
    // A config file is written before start-up, and the command line sets noEax. The engine is
    // then checked straight after startGame returns, before any step runs.
    writeText(dir / "data/config.cfg", "0\n-1\n");
    Session session;
    session.headless = true;
    CommandLine line;
    line.noEax = true;
    ASSERT_EQ(startGame(session, line, dir.path()), std::nullopt);
    Engine& e = *session.engine;
    EXPECT_TRUE(e.cutmode.active);
    EXPECT_EQ(e.cutmode.name, "start");
    EXPECT_TRUE(e.cutmode.hideInterface);
    EXPECT_EQ(e.screenState, "leer");
    EXPECT_EQ(e.focusChar, "\"none\"");
    EXPECT_TRUE(e.sim.switches.windowed);
    EXPECT_TRUE(e.sim.switches.devMode);
    EXPECT_FALSE(e.sim.switches.eax);
    EXPECT_TRUE(e.sim.switches.vsync);
    EXPECT_EQ(e.displayWidth, 640);
    ASSERT_GE(e.konsole.log.size(), 2u);
    // The last two console lines are the ones written as the first cutscene starts.
    EXPECT_EQ(e.konsole.log[e.konsole.log.size() - 2], "\xA6Starting first cutscene...");
    EXPECT_EQ(e.konsole.log.back(), "\xA6....................................");
    EXPECT_TRUE(fs::exists(dir / "ichlaufe.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "data/temp"));
    // With no saves.ini present, start-up writes the default slot names.
    EXPECT_EQ(test::readText(dir / "saves/saves.ini"), defaultSlotNames());
    shutdownGame(session);
}

TEST(Startup, NormalExitRemovesTempAndMarkerAndKeepsTheGameFiles) {
    TempFolder dir;
    test::writeSmallGame(dir.path());
    writeText(dir / "saves/saves.ini", "mine\n");
    // Three steps end normally. The marker and temp folder are gone, game.dat stays, and an
    // existing saves.ini is not overwritten.
    test::ProgramRun run = test::runInProcess({"--headless", "--steps", "3", dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    expectNothingStarted(dir.path());
    EXPECT_TRUE(fs::exists(dir / "data/game.dat"));
    EXPECT_EQ(test::readText(dir / "saves/saves.ini"), "mine\n");  // an existing one is kept
    bool extractedTextsRemain = false;
    // The extracted text files, extension .001, stay in the data folder after exit.
    for (const auto& entry : fs::directory_iterator(dir / "data"))
        extractedTextsRemain |= entry.path().extension() == ".001";
    EXPECT_TRUE(extractedTextsRemain);
}

// A view of a folder that this process cannot write: a read-only bind mount when run as
// root (root writes through permissions), the folder without write permission otherwise.
class ReadOnlyView {
public:
    // Without root, write permission is taken from every folder below dir and from dir itself. As
    // root, dir is bind-mounted at <name>-ro/<name> beside it and remounted read-only. The last
    // path part stays the same, so the folder name the program derives, quest here, does not
    // change. If the read-only remount fails, the mount is undone and the view counts as unusable.
    explicit ReadOnlyView(const fs::path& dir) : dir_(dir) {
        if (::geteuid() != 0) {
            for (const auto& entry : fs::recursive_directory_iterator(dir))
                if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
            fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
            path_ = dir;
            return;
        }
        path_ = dir.parent_path() / (dir.filename().string() + "-ro") / dir.filename();
        fs::create_directories(path_);
        mounted_ = ::mount(dir.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::umount(path_.c_str());
            mounted_ = false;
        }
    }
    // Every call here uses an error_code, so the destructor never throws. Write permission is
    // added back so TempFolder can remove the tree.
    ~ReadOnlyView() {
        std::error_code ec;
        if (mounted_) ::umount(path_.c_str());
        if (path_ != dir_) fs::remove_all(path_.parent_path(), ec);
        for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    // As root the view is read-only only when the bind mount worked. The test skips otherwise.
    bool usable() const { return ::geteuid() != 0 || mounted_; }
    const fs::path& path() const { return path_; }

private:
    fs::path dir_, path_;
    bool mounted_ = false;
};

// Runs once on a folder never started and once after a run has extracted files into it. The file
// list below the game folder must be the same afterwards. The saves are created in XDG_DATA_HOME
// under tessaly/quest instead.
TEST(Startup, GameInAReadOnlyFolderRunsWithItsFilesInTheUserFolder) {
    for (bool extractedBefore : {false, true}) {
        TempFolder dir, home;
        test::writeSmallGame(dir / "quest");
        if (extractedBefore) {
            ASSERT_EQ(test::runInProcess({"--headless", "--steps", "1", (dir / "quest").string()}).exitCode, 0);
        }
        std::vector<std::string> before = test::filesBelow(dir / "quest");
        ReadOnlyView view(dir / "quest");
        if (!view.usable()) GTEST_SKIP() << "no read-only bind mount available";
        ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        test::ProgramRun run = test::runInProcess(
            {"--headless", "--steps", "3", "--exec", "setnum (coins; 3)", view.path().string()});
        ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(test::filesBelow(dir / "quest"), before);
        EXPECT_TRUE(fs::exists(home / "tessaly/quest/saves/saves.ini"));
    }
}

// An old picture is left in data/temp. With the marker file also left it is removed at start-up.
// Without the marker it stays.
TEST(Startup, TempFolderLeftByARunThatDidNotEndCleanlyIsClearedFirst) {
    for (bool markerLeft : {false, true}) {
        TempFolder dir;
        test::writeSmallGame(dir.path());
        writeText(dir / "data/temp/pic.bmp", "old picture");
        if (markerLeft) writeText(dir / "ichlaufe.txt", "");
        Session session;
        session.headless = true;
        ASSERT_EQ(startGame(session, CommandLine{}, dir.path()), std::nullopt);
        EXPECT_EQ(fs::exists(dir / "data/temp/pic.bmp"), !markerLeft) << markerLeft;
        shutdownGame(session);
    }
}

TEST(Startup, AFailedLogWriteIsReportedOnce) {
    TempFolder dir;
    test::writeSmallGame(dir.path());
    // Writes to /dev/full always fail. The run still exits with 0, and the whole error output is
    // the single line below, not one per failed write.
    test::ProgramRun run = test::runInProcess({"--headless", "--steps", "3", "--log", "/dev/full", dir.path().string()});
    EXPECT_EQ(run.exitCode, 0);
    const std::string message = "tessaly: /dev/full: the log file cannot be written; the log stops here\n";
    EXPECT_EQ(run.errors, message);
}

TEST(Startup, DefaultSlotNamesAreTenLines) {
    // Ten names, each line ended by a carriage return and a line feed.
    EXPECT_EQ(defaultSlotNames(),
              "save1\r\nsave2\r\nsave3\r\nsave4\r\nsave5\r\nsave6\r\nsave7\r\nsave8\r\nsave9\r\nsave10\r\n");
}

// The arguments are the game folder, whether it can be written, and the user data folder.
TEST(Paths, WritableGameFolderKeepsEverythingInsideIt) {
    Paths p = choosePaths("/games/quest", true, "/home/u/.local/share");
    EXPECT_EQ(p.tempDir, "/games/quest/data/temp");
    EXPECT_EQ(p.savesDir, "/games/quest/saves");
    EXPECT_EQ(p.markerFile, "/games/quest/ichlaufe.txt");
    EXPECT_EQ(p.textsDir, "/games/quest/data");
}

TEST(Paths, ReadOnlyGameFolderMovesWritablePlacesToTheUserFolder) {
    // The data folder stays in the game. Temp, saves, marker and texts move under the user data
    // folder, then tessaly, then the game folder's name.
    Paths p = choosePaths("/games/quest", false, "/home/u/.local/share");
    EXPECT_EQ(p.dataDir, "/games/quest/data");
    EXPECT_EQ(p.tempDir, "/home/u/.local/share/tessaly/quest/data/temp");
    EXPECT_EQ(p.savesDir, "/home/u/.local/share/tessaly/quest/saves");
    EXPECT_EQ(p.markerFile, "/home/u/.local/share/tessaly/quest/ichlaufe.txt");
    EXPECT_EQ(p.textsDir, "/home/u/.local/share/tessaly/quest/data");
}

TEST(DisplaySize, DoubledModesForGames320Wide) {
    struct Case {
        int w, h;
        DisplaySize expected;
    };
    // Only 320-wide sizes are doubled, so 320 by 200 becomes 640 by 400. Larger sizes pass
    // unchanged, and the client size always equals the back buffer.
    const Case cases[] = {
        {320, 240, {640, 480, 640, 480}}, {320, 200, {640, 400, 640, 400}},    {640, 480, {640, 480, 640, 480}},
        {800, 600, {800, 600, 800, 600}}, {1024, 768, {1024, 768, 1024, 768}},
    };
    for (const Case& c : cases) {
        DisplaySize s = displaySizeFor(c.w, c.h);
        EXPECT_EQ(s.clientWidth, c.expected.clientWidth) << c.w << "x" << c.h;
        EXPECT_EQ(s.clientHeight, c.expected.clientHeight) << c.w << "x" << c.h;
        EXPECT_EQ(s.backBufferWidth, c.expected.backBufferWidth) << c.w << "x" << c.h;
        EXPECT_EQ(s.backBufferHeight, c.expected.backBufferHeight) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace tessaly

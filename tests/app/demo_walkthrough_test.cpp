// The demo adventure played from its start to its ending by games/demo/walkthrough.input:
// headless, with saves and loads on the way, in a real window under Xvfb, and with the
// intro skipped. The walkthrough's marker comments say where its screenshots are taken,
// where the game is idle and by which step the ending has been reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "archive/temp_folder.h"
#include "test_game.h"

extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempFolder;

const fs::path kDemoSource = TESSALY_DEMO_SOURCE;
const fs::path kReferences = fs::path(TESSALY_FIXTURES) / "demo_screenshots";

// One input event: its step and the rest of its line.
struct Event {
    long step;
    std::string text;
};

// walkthrough.input read as events and its markers.
struct Walkthrough {
    std::vector<Event> events;
    std::map<std::string, long> screenshots;  // name -> step
    std::vector<long> pauses;
    long ending = -1;

    static Walkthrough read() {
        Walkthrough w;
        std::istringstream in(test::readText(kDemoSource / "walkthrough.input"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string first, kind, name;
            long step = -1;
            if (line.rfind("# ", 0) == 0) {
                fields >> first >> kind >> step >> name;
                if (kind == "screenshot") w.screenshots[name] = step;
                if (kind == "pause") w.pauses.push_back(step);
                if (kind == "ending") w.ending = step;
                continue;
            }
            if (!(fields >> step)) continue;
            std::string rest;
            std::getline(fields, rest);
            w.events.push_back({step, rest});
        }
        return w;
    }

    // Puts the events of an inserted sequence (steps from 0) at a step and moves every
    // later event and marker back by the sequence's length, so the game sees the rest
    // of the walkthrough as before.
    void insert(long at, long length, const std::vector<Event>& sequence) {
        for (Event& e : events)
            if (e.step > at) e.step += length;
        for (auto& [name, step] : screenshots)
            if (step > at) step += length;
        for (long& p : pauses)
            if (p > at) p += length;
        if (ending > at) ending += length;
        for (const Event& e : sequence) events.push_back({at + 1 + e.step, e.text});
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.step < b.step; });
    }

    void write(const fs::path& file) const {
        std::ofstream out(file);
        for (const Event& e : events) out << e.step << e.text << "\n";
    }
};

// The demo as the build packed it, copied so that saves land in a folder of the test.
fs::path copyOfDemo(const TempFolder& work) {
    fs::path game = work / "demo";
    fs::copy(TESSALY_DEMO_GAME, game, fs::copy_options::recursive);
    return game;
}

json readState(const fs::path& file) { return json::parse(test::readText(file)); }

const json& character(const json& state, const std::string& name) {
    for (const json& c : state["characters"])
        if (c["name"] == name) return c;
    static const json none;
    ADD_FAILURE() << "no character " << name;
    return none;
}

// What the ending is: the same however the walkthrough got there.
json endingOf(const json& state) {
    const json& hero = character(state, "hero");
    return {{"room", state["currentRoom"]},   {"booleans", state["booleans"]},
            {"inventory", hero["inventories"][0]}, {"heroRoom", hero["room"]},
            {"language", state["language"]},  {"lamp", state["rooms"]["cove"]["objects"][1]["state"]}};
}

// The rooms loaded in order, read from the console lines "¦Room loaded "name"."
std::vector<std::string> roomsLoaded(const std::string& log) {
    std::vector<std::string> rooms;
    const std::string mark = "Room loaded \"";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        rooms.push_back(log.substr(start, log.find('"', start) - start));
    }
    return rooms;
}

// Screenshots may differ by rasteriser details: a pixel counts as different when a
// channel differs by more than 40, and up to 3 % of the pixels may differ.
void expectLooksLike(const fs::path& shot, const fs::path& reference) {
    auto actual = test::readScreenshot(shot);
    auto expected = test::readScreenshot(reference);
    if (!actual || !expected) return;
    ASSERT_EQ(actual->width, expected->width) << shot;
    ASSERT_EQ(actual->height, expected->height) << shot;
    long differing = 0;
    for (int y = 0; y < actual->height; ++y)
        for (int x = 0; x < actual->width; ++x) {
            const test::Rgb a = test::rgbAt(*actual, x, y), e = test::rgbAt(*expected, x, y);
            if (std::abs(a.r - e.r) > 40 || std::abs(a.g - e.g) > 40 || std::abs(a.b - e.b) > 40) ++differing;
        }
    const long pixels = long(actual->width) * actual->height;
    EXPECT_LE(differing, pixels * 3 / 100) << shot.filename() << ": " << differing << " of " << pixels
                                           << " pixels differ from " << reference;
}

struct Played {
    json state;
    std::string log;
};

Played playHeadless(const TempFolder& work, const fs::path& input, long steps, std::vector<std::string> extra = {}) {
    const fs::path game = copyOfDemo(work);
    std::vector<std::string> args = {"--headless", "--seed", "7", "--steps", std::to_string(steps),
                                     "--log", (work / "log.txt").string(), "--dump-state", (work / "state.json").string()};
    if (!input.empty()) args.insert(args.end(), {"--input", input.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(game.string());
    test::ProgramRun r = test::runInProcess(args);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return {readState(work / "state.json"), test::readText(work / "log.txt")};
}

// --- The walkthrough headless ---------------------------------------------------------

TEST(DemoWalkthrough, HeadlessReachesTheEndingThroughEveryRoom) {
    TempFolder work;
    const Walkthrough w = Walkthrough::read();
    ASSERT_GT(w.ending, 0) << "walkthrough.input has no ending marker";
    std::vector<std::string> shots;
    for (const auto& [name, step] : w.screenshots)
        shots.insert(shots.end(), {"--screenshot", std::to_string(step) + ":" + (work / (name + ".png")).string()});
    const Played run = playHeadless(work, kDemoSource / "walkthrough.input", w.ending, shots);

    const json& s = run.state;
    EXPECT_EQ(s["booleans"]["gamefinished"], true);
    for (const char* b : {"introseen", "boardwalk", "keyfished", "hutunlocked", "knowsprice"})
        EXPECT_EQ(s["booleans"][b], true) << b;
    EXPECT_EQ(s["currentRoom"], "cove");
    EXPECT_EQ(s["language"], 1) << "the walkthrough switches to German on the way";
    // Rope and hook became the grapple; the key opened the door and the coin paid the ferry.
    EXPECT_EQ(character(s, "hero")["inventories"][0], json::array({"grapple"}));
    EXPECT_EQ(s["rooms"]["beach"]["objects"][2]["state"], 2) << "the hut door stays open";
    EXPECT_EQ(s["rooms"]["cove"]["objects"][1]["state"], 2) << "the lamp is lit";
    EXPECT_GE(s["numbers"]["playtime"]["value"].get<int>(), 100);
    ASSERT_FALSE(s["texts"].empty());
    EXPECT_NE(s["texts"][0]["text"].get<std::string>().find("Danke fürs Spielen"), std::string::npos)
        << "the closing line, in German";
    EXPECT_EQ(roomsLoaded(run.log), (std::vector<std::string>{"beach", "hut", "beach", "cove"}));

    for (const auto& [name, step] : w.screenshots) expectLooksLike(work / (name + ".png"), kReferences / (name + ".png"));
}

// --- Saving and loading on the way -----------------------------------------------------

// Saves, then walks the hero away from where the walkthrough goes on, then loads: the
// rest of the walkthrough only finds its targets when the load put everything back.
std::vector<Event> saveWalkAwayLoad(bool byMenuClicks) {
    auto click = [](long step, int x, int y) -> std::vector<Event> {
        const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
        return {{step, " move" + at}, {step + 4, " down left" + at}, {step + 5, " up left" + at}};
    };
    std::vector<Event> out;
    auto add = [&](const std::vector<Event>& events) { out.insert(out.end(), events.begin(), events.end()); };
    if (byMenuClicks) {
        // The built-in menu of a 640 x 480 game: slot 1 at the top of the list, SAVE and
        // LOAD beside it.
        add({{0, " key escape"}});
        add(click(20, 260, 128));
        add(click(30, 405, 180));
    } else {
        add({{0, " key f5"}});  // the demo's own quick save key
    }
    add(click(60, 600, 330));
    if (byMenuClicks) {
        add({{200, " key escape"}});
        add(click(220, 260, 128));
        add(click(230, 405, 150));
    } else {
        add({{200, " key f9"}});
    }
    return out;
}

TEST(DemoWalkthrough, SavingAndLoadingAtThreePointsReachesTheSameEnding) {
    TempFolder plainWork, savingWork;
    Walkthrough w = Walkthrough::read();
    ASSERT_EQ(w.pauses.size(), 3u);
    const Played plain = playHeadless(plainWork, kDemoSource / "walkthrough.input", w.ending);

    const long length = 600;  // the inserted events and the load's room change
    const std::vector<long> pauses = w.pauses;
    for (size_t i = pauses.size(); i-- > 0;) w.insert(pauses[i], length, saveWalkAwayLoad(i != 1));
    w.write(savingWork / "with-saves.input");
    const Played saving = playHeadless(savingWork, savingWork / "with-saves.input", w.ending);

    EXPECT_EQ(saving.state["booleans"]["gamefinished"], true);
    EXPECT_EQ(endingOf(saving.state), endingOf(plain.state));
    // Each save and load happened where it was put in, and each load entered its room again.
    size_t at = 0;
    for (const char* line : {"Game saved to slot 1.", "Saveslot 1 loaded.", "Game saved to slot 9.", "Saveslot 9 loaded.",
                             "Game saved to slot 1.", "Saveslot 1 loaded."}) {
        at = saving.log.find(line, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" in its place in the log:\n" << saving.log;
    }
    EXPECT_EQ(roomsLoaded(saving.log),
              (std::vector<std::string>{"beach", "beach", "beach", "hut", "beach", "cove", "cove"}));
}

// --- The intro skipped -----------------------------------------------------------------

// What the intro leaves behind: the room, the camera, where the hero stands and what runs.
json afterIntro(const json& s) {
    const json& hero = character(s, "hero");
    return {{"room", s["currentRoom"]},       {"screen", s["screenState"]},       {"cutscene", s["cutscene"]["active"]},
            {"hero", {hero["room"], hero["x"], hero["y"], hero["direction"]}},
            {"focus", s["focusChar"]},        {"booleans", s["booleans"]},        {"music", s["audio"]["music"]},
            {"functions", s["functions"]},    {"scroll", s["rooms"]["beach"]["scrollTargetX"]}};
}

TEST(DemoWalkthrough, SkippingTheIntroWithEscapeLeavesTheSameGameAsWatchingIt) {
    TempFolder watchWork, skipWork;
    const long steps = Walkthrough::read().screenshots.at("beach");
    const Played watched = playHeadless(watchWork, {}, steps);
    test::writeText(skipWork / "skip.input", "100 key escape\n");
    const Played skipped = playHeadless(skipWork, skipWork / "skip.input", steps);
    EXPECT_EQ(watched.state["booleans"]["introseen"], true);
    EXPECT_EQ(afterIntro(skipped.state), afterIntro(watched.state));
    // Skipping left out the spoken lines: the log of the watched intro is not the skipped one's.
    EXPECT_EQ(roomsLoaded(skipped.log), roomsLoaded(watched.log));
}

// --- In a real window ------------------------------------------------------------------

// Runs a command with extra environment variables; its output goes to a file.
int runCommand(std::vector<std::string> args, const std::vector<std::string>& environment, const fs::path& output,
               std::chrono::seconds limit) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its own group, ended as a whole
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << args[0] << " did not end within " << limit.count() << " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoWalkthrough, InAWindowUnderXvfbEndsInTheSameState) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    TempFolder plainWork, windowWork;
    Walkthrough w = Walkthrough::read();
    const Played plain = playHeadless(plainWork, kDemoSource / "walkthrough.input", w.ending);

    // Developer mode's speed key (keypad plus: a tenth faster a press, up to three times)
    // plays the window run fast; the input is replayed by steps, so nothing else changes.
    std::vector<Event> faster;
    for (int i = 0; i < 20; ++i) faster.push_back({i, " key plus"});
    w.insert(0, 0, faster);
    w.write(windowWork / "window.input");
    const fs::path game = copyOfDemo(windowWork);
    const int code = runCommand({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", TESSALY_BINARY, "-window", "-devmode",
                                 "--steps", std::to_string(w.ending), "--seed", "7", "--input",
                                 (windowWork / "window.input").string(), "--dump-state",
                                 (windowWork / "state.json").string(), game.string()},
                                {"ALSOFT_DRIVERS=null"}, windowWork / "output.txt", std::chrono::seconds(280));
    ASSERT_EQ(code, 0) << test::readText(windowWork / "output.txt");
    const json window = readState(windowWork / "state.json");
    EXPECT_EQ(window["booleans"]["gamefinished"], true);
    EXPECT_EQ(endingOf(window), endingOf(plain.state));
}

}  // namespace
}  // namespace tessaly

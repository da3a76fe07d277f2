// What the playthrough report costs a headless run beyond its pictures: the demo's
// walkthrough replayed step by step without drawing, once plain and once with the report
// watching every step and writing its page at the end.
//
//   tessaly_bench_report [GAME_DIR] [INPUT_FILE] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/input_dispatch.h"
#include "app/input_replay.h"
#include "app/play_report.h"
#include "app/startup.h"
#include "script/command_line.h"
#include "sim/process_step.h"
#include "world/clock.h"

namespace {

using namespace tessaly;

// Seconds for the whole walkthrough, start-up left out.
double playWalkthrough(const std::string& gameDir, const std::string& inputFile, bool withReport) {
    std::string error;
    // Without the replay no figure can be made, so a load failure ends the whole process.
    std::optional<InputReplay> replay = InputReplay::load(inputFile, error);
    if (!replay) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    int64_t lastStep = 0;
    // lastStep is the greatest step of any event, and stays 0 when the replay has none.
    for (const ReplayEvent& e : replay->events()) lastStep = std::max(lastStep, e.step);
    Session session;
    session.headless = true;
    session.engine->services.runCommandLine = [](Engine& e, const std::string& line) { runCommandLine(e, line); };
    CommandLine line;
    line.headless = true;
    if (auto failure = startGame(session, line, gameDir)) {
        std::fprintf(stderr, "start-up failed: %s\n", failure->message.c_str());
        std::exit(1);
    }
    Engine& engine = *session.engine;
    // The loop advances this clock by hand, so the game's time follows the steps rather than the
    // wall.
    auto* clock = dynamic_cast<VirtualClock*>(session.clock.get());
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "tessaly-bench-report";
    PlayReport report;
    if (withReport) {
        // A report that cannot open is only mentioned; the round is still played and timed.
        if (auto problem = report.open(out)) std::fprintf(stderr, "%s\n", problem->c_str());
        // Console lines go to the report tagged with the current step; the lambda holds the report
        // and the engine by reference, and both outlive the loop.
        engine.services.consoleSink = [&](const std::string& text) { report.consoleLine(engine.sim.stepCount, text); };
        report.start(engine, {});
    }
    const auto start = std::chrono::steady_clock::now();
    // Play continues 200 steps past the last event, so the effects of late input are played out:
    // with lastStep 1500 the loop runs while the step count is at most 1700.
    while (engine.sim.stepCount <= lastStep + 200) {
        clock->advance(20000);
        // Events due at this step are dispatched before the step runs, so the step sees them.
        for (const InputEvent& event : replay->takeDue(engine.sim.stepCount)) dispatchInput(engine, event);
        runStep(engine, nullptr);
        if (withReport) report.afterStep(engine);
    }
    // Finishing, which writes the report's page, falls inside the timed span.
    if (withReport) report.finish(engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    shutdownGame(session);
    std::filesystem::remove_all(out);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string gameDir = argc > 1 ? argv[1] : TESSALY_DEMO_GAME;
    const std::string input = argc > 2 ? argv[2] : TESSALY_DEMO_WALKTHROUGH;
    // A count that is zero, negative or not a number becomes 1.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::vector<double> plain, reported;
    for (int i = 0; i < rounds; ++i) {  // interleaved, so a busy moment hits both alike
        plain.push_back(playWalkthrough(gameDir, input, false));
        reported.push_back(playWalkthrough(gameDir, input, true));
    }
    std::sort(plain.begin(), plain.end());
    std::sort(reported.begin(), reported.end());
    // After sorting, the element at size / 2 is the median for an odd count (index 2 of 5) and the
    // upper middle one for an even count.
    const double p = plain[plain.size() / 2], r = reported[reported.size() / 2];
    // The overhead is (r - p) / p as a percentage: plain 0.100 s and reported 0.112 s print 12.0%.
    std::printf("walkthrough without drawing, median of %d: plain %.1f ms, with the report %.1f ms: the report adds "
                "%.1f%% beyond its pictures (target at most 20%%)\n",
                rounds, p * 1e3, r * 1e3, 100 * (r - p) / p);
    return 0;
}

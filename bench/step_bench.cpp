// Process steps per second on a started game, headless: the cost that decides how fast
// a skipped cutscene (10,000 steps a second) can run.
//
//   tessaly_bench_step [GAME_DIR] [STEPS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "script/command_line.h"
#include "sim/process_step.h"
#include "world/clock.h"

int main(int argc, char** argv) {
    using namespace tessaly;
    const std::string gameDir = argc > 1 ? argv[1] : TESSALY_DEMO_GAME;
    long steps = argc > 2 ? std::atol(argv[2]) : 200000;
    if (steps < 1000) steps = 1000;

    Session session;
    session.headless = true;
    session.engine->services.runCommandLine = [](Engine& e, const std::string& line) { runCommandLine(e, line); };
    CommandLine line;
    line.headless = true;
    if (auto failure = startGame(session, line, gameDir)) {
        std::fprintf(stderr, "start-up failed: %s\n", failure->message.c_str());
        shutdownGame(session);
        return 1;
    }
    Engine& engine = *session.engine;
    auto* clock = dynamic_cast<VirtualClock*>(session.clock.get());
    if (!clock) {
        std::fprintf(stderr, "a headless session has a virtual clock\n");
        return 1;
    }
    // One step a frame of 20 ms, as headless runs go, so the catch-up guard lets each
    // step run whole.
    auto step = [&] {
        clock->advance(20000);
        runStep(engine, nullptr);
    };
    for (int i = 0; i < 500; ++i) step();  // the start script has loaded the first room

    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < steps; ++i) step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld steps in %.3f s: %.0f steps per second (%.2f us a step), screen \"%s\"\n", steps, seconds,
                steps / seconds, seconds * 1e6 / steps, engine.screenState.c_str());
    shutdownGame(session);
    return 0;
}

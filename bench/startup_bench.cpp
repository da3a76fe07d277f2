// Start-up to the first presented frame, in this process, through the program's own
// path: startGame, then one tick (renderFrame, a process step, finishFrame). Measured
// without pixels, as a plain headless run, and with the offscreen canvas, as a run that
// takes screenshots. Best of a few rounds; startup_time.sh times whole processes.
//
//   tessaly_bench_startup [GAME_DIR] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/startup.h"
#include "render/frame.h"
#include "script/command_line.h"
#include "sim/process_step.h"

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    double startup = std::numeric_limits<double>::max();
    double firstFrame = std::numeric_limits<double>::max();
    double shutdown = std::numeric_limits<double>::max();
};

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start-up, first tick and shutdown; false when the game did not start.
bool measureOnce(const std::string& gameDir, bool withCanvas, Timing& best) {
    Session session;
    session.headless = true;
    session.engine->services.runCommandLine = [](Engine& e, const std::string& line) { runCommandLine(e, line); };
    CommandLine line;
    line.headless = true;
    if (withCanvas) line.screenshots = {{1, "unused.png"}};  // asks for the offscreen surface

    auto start = Clock::now();
    if (auto failure = startGame(session, line, gameDir)) {
        std::fprintf(stderr, "start-up failed: %s\n", failure->message.c_str());
        shutdownGame(session);
        return false;
    }
    const double startup = millisSince(start);
    start = Clock::now();
    Engine& engine = *session.engine;
    Canvas* canvas = engine.services.canvas;
    const FrameResult frame = renderFrame(engine, canvas);
    runStep(engine, nullptr);
    finishFrame(engine, canvas, frame);
    if (canvas) canvas->readPixels(-1, 0, 0, 1, 1);  // waits for the frame to be done
    const double firstFrame = millisSince(start);
    start = Clock::now();
    shutdownGame(session);
    const double shutdown = millisSince(start);

    best.startup = std::min(best.startup, startup);
    best.firstFrame = std::min(best.firstFrame, firstFrame);
    best.shutdown = std::min(best.shutdown, shutdown);
    return true;
}

void report(const char* mode, const Timing& t) {
    std::printf("  %-22s start-up %7.2f ms + first frame %6.2f ms = %7.2f ms (shutdown %6.2f ms)\n", mode, t.startup,
                t.firstFrame, t.startup + t.firstFrame, t.shutdown);
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
    using namespace tessaly;
    const std::string gameDir = argc > 1 ? argv[1] : TESSALY_DEMO_GAME;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rounds < 1 || rounds > 1000) rounds = 5;
    Timing plain, withCanvas;
    for (int round = 0; round < rounds; ++round)
        if (!measureOnce(gameDir, false, plain) || !measureOnce(gameDir, true, withCanvas)) return 1;
    std::printf("%s: start-up to the first presented frame, in process, best of %d\n", gameDir.c_str(), rounds);
    report("headless, no pixels:", plain);
    report("offscreen canvas:", withCanvas);
    return 0;
}

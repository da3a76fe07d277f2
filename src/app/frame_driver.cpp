#include "app/frame_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/graphics.h"
#include "app/input_dispatch.h"
#include "app/png_writer.h"
#include "sim/pacing.h"
#include "sim/process_step.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr Colour kBlack = 0xFF000000;

class FrameLoop {
public:
    FrameLoop(Session& session, FrameLoopOptions options)
        : session_(session), engine_(*session.engine), options_(std::move(options)) {
        std::stable_sort(options_.screenshots.begin(), options_.screenshots.end(),
                         [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.step < b.step; });
    }

    bool run() {
        pacer_.start(session_.clock->microseconds());
        while (true) {
            auto frameStart = std::chrono::steady_clock::now();
            pollWindow();
            if (stopRequested()) break;
            // After the last step one more frame is drawn, for a screenshot of it.
            bool last = stepLimitReached();
            if (session_.virtualClock && !last) session_.virtualClock->advance(kHeadlessFrameMicros);
            bool drawn = !engine_.sim.realTimeWaitActive;
            if (drawn) draw();
            takeScreenshots();
            if (last) break;
            runDueSteps();
            if (drawn && session_.window) session_.window->canvas().present();
            capFrameRate(frameStart);
        }
        return ok_;
    }

private:
    bool stopRequested() const {
        return engine_.sim.terminateRequested || (options_.stopSignal && *options_.stopSignal);
    }

    bool stepLimitReached() const { return options_.maxSteps && engine_.sim.stepCount >= *options_.maxSteps; }

    void pollWindow() {
        if (!session_.window) return;
        for (const InputEvent& event : session_.window->pollEvents()) {
            if (event.kind == InputKind::closeRequest)
                engine_.sim.terminateRequested = true;
            else
                dispatchInput(engine_, event);
        }
    }

    // Frame composition arrives with the renderer; until then a frame is black.
    void draw() {
        if (!session_.window) return;
        session_.window->canvas().renderDevice(kBlack, true, [] {});
    }

    // A screenshot of step N shows the frame drawn once N steps have run.
    void takeScreenshots() {
        auto& shots = options_.screenshots;
        while (nextShot_ < shots.size() && shots[nextShot_].step <= engine_.sim.stepCount) {
            writeScreenshot(shots[nextShot_].file);
            ++nextShot_;
        }
    }

    void writeScreenshot(const std::string& file) {
        if (!session_.window) return;
        int width = engine_.displayWidth, height = engine_.displayHeight;
        auto pixels = session_.window->canvas().readPixels(-1, 0, 0, width, height);
        if (auto error = writePng(file, width, height, pixels)) {
            std::fprintf(stderr, "tessaly: %s\n", error->c_str());
            ok_ = false;
        }
    }

    void runDueSteps() {
        int due = pacer_.stepsDue(session_.clock->microseconds(), engine_.sim.stepRate);
        if (options_.maxSteps)
            due = static_cast<int>(std::min<int64_t>(due, *options_.maxSteps - engine_.sim.stepCount));
        auto report = [this](const std::string& message) { reportRunError(session_, message); };
        for (int i = 0; i < due && !engine_.sim.terminateRequested; ++i) {
            deliverReplay();
            if (!runStep(engine_, report)) break;  // a conversion error ends this frame's steps
        }
    }

    void deliverReplay() {
        if (!options_.replay) return;
        for (const InputEvent& event : options_.replay->takeDue(engine_.sim.stepCount)) dispatchInput(engine_, event);
    }

    // Presenting waits for vsync where it works; otherwise frames are capped at the
    // display's refresh rate so the loop never spins.
    void capFrameRate(std::chrono::steady_clock::time_point frameStart) {
        if (!session_.window || session_.headless || session_.window->vsyncActive()) return;
        int refresh = std::max(session_.window->refreshRate(), 1);
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(1000000 / refresh));
    }

    Session& session_;
    Engine& engine_;
    FrameLoopOptions options_;
    StepPacer pacer_;
    size_t nextShot_ = 0;
    bool ok_ = true;
};

}  // namespace

bool runFrameLoop(Session& session, FrameLoopOptions options) { return FrameLoop(session, std::move(options)).run(); }

void reportRunError(Session& session, const std::string& message) {
    Engine& engine = *session.engine;
    if (engine.services.errorMessage) {
        engine.services.errorMessage(message);
        return;
    }
    std::fprintf(stderr, "tessaly: %s\n", cp1252ToUtf8(message).c_str());
    consoleLog(engine, std::string(1, kEngineMark) + message);
}

}  // namespace tessaly

#include "app/frame_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/graphics.h"
#include "app/input_dispatch.h"
#include "app/png_writer.h"
#include "render/frame.h"
#include "sim/pacing.h"
#include "sim/process_step.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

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
            Canvas* canvas = frameCanvas();
            FrameResult frame = renderFrame(engine_, canvas);
            takeScreenshots();
            if (last) break;
            runDueSteps();
            finishFrame(engine_, canvas, frame);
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

    // Headless frames make pixels only for a screenshot of this frame or of the next
    // one, which may show the scene target drawn now. A frame runs at most
    // kMaxStepsPerFrame steps, so "the next one" is any shot within that many steps.
    Canvas* frameCanvas() const {
        if (!session_.window) return nullptr;
        Canvas* canvas = &session_.window->canvas();
        if (!session_.headless) return canvas;
        const auto& shots = options_.screenshots;
        if (nextShot_ < shots.size() && shots[nextShot_].step - engine_.sim.stepCount <= kMaxStepsPerFrame)
            return canvas;
        // The picture a blending room change starts from is taken now or never.
        if (engine_.schedule.captureRequested) return canvas;
        return nullptr;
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

void reportRunError(Session& session, const std::string& message) { reportError(*session.engine, message); }

}  // namespace tessaly

#include "app/frame_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "app/graphics.h"
#include "app/input_dispatch.h"
#include "app/png_writer.h"
#include "input/controller.h"
#include "render/frame.h"
#include "sim/pacing.h"
#include "sim/process_step.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kMaxFramesPerSecond = 60;

class FrameLoop {
public:
    FrameLoop(Session& session, FrameLoopOptions options)
        : session_(session), engine_(*session.engine), options_(std::move(options)) {
        std::stable_sort(options_.screenshots.begin(), options_.screenshots.end(),
                         [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.step < b.step; });
    }

    bool run() {
        // A headless clock moves a frame on before the first steps are counted, so its
        // first frame runs the first step. A window's loop starts two frames' time in: a
        // room the start script loads in the first step shows from the second, so the
        // first frame runs both and the start room reaches the screen with the next one.
        const int64_t now = session_.clock->microseconds();
        pacer_.start(session_.virtualClock ? now : now - 2 * kHeadlessFrameMicros);
        secondStart_ = session_.clock->microseconds();
        deadline_ = std::chrono::steady_clock::now();
        while (true) {
            pollWindow();
            if (stopRequested()) break;
            // After the last step one more frame is drawn, for a screenshot of it.
            bool last = stepLimitReached();
            if (session_.virtualClock && !last) session_.virtualClock->advance(kHeadlessFrameMicros);
            const bool draw = frameWanted(last);
            if (draw) refreshClickableLabels(engine_);
            Canvas* canvas = draw ? frameCanvas() : nullptr;
            FrameResult frame = draw ? renderFrame(engine_, canvas) : FrameResult{};
            const int64_t drawnAtStep = engine_.sim.stepCount;
            if (draw) changed_ = false;
            takeScreenshots();
            takeReportPicture(canvas);
            if (last) break;
            runDueSteps();
            const int64_t presentedBefore = engine_.render.framesPresented;
            const PresentTiming timing = timedFinish(canvas, frame);
            const bool presented = engine_.render.framesPresented != presentedBefore;
            // The frame drawn before the first step shows only the empty start.
            const bool showedStep = presented && drawnAtStep > 0;
            if (showedStep) stepShown_ = true;
            followsAtOnce_ = showsStepsAtOnce(showedStep);
            if (followsAtOnce_) continue;
            countFrame();
            waitForNextFrame(timing, presented);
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
            changed_ = true;  // the pointer or what the game shows may have moved
            if (event.kind == InputKind::closeRequest)
                engine_.sim.terminateRequested = true;
            else
                route(event);
        }
        // The screen choice follows what the window became (a window manager may refuse
        // full screen, the player may resize), not what was asked for.
        if (!session_.headless) engine_.sim.switches.windowed = !session_.window->fullScreen();
    }

    // Every input event reaches the game here, from the window or a replay.
    void route(const InputEvent& event) {
        if (options_.recorder) options_.recorder->record(engine_.sim.stepCount, event);
        dispatchInput(engine_, event);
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
        if (options_.report && options_.report->pictureWanted(engine_)) return canvas;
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

    void takeReportPicture(Canvas* canvas) {
        if (!canvas || !options_.report || !options_.report->pictureDue(engine_)) return;
        int width = engine_.displayWidth, height = engine_.displayHeight;
        options_.report->takePicture(engine_, width, height, canvas->readPixels(-1, 0, 0, width, height));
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

    // Headless runs draw every frame as they always did. In a window a frame is drawn
    // only when there can be something new to show: a step ran or input arrived since
    // the last one; the scene target path shows a frame's scene one frame later, so it
    // draws once more; and a screenshot due now needs a drawn frame.
    bool frameWanted(bool last) const {
        if (!session_.window || session_.headless || last) return true;
        const auto& shots = options_.screenshots;
        const bool shotDue = nextShot_ < shots.size() && shots[nextShot_].step <= engine_.sim.stepCount;
        const bool pictureDue = options_.report && options_.report->pictureWanted(engine_);
        return changed_ || shotDue || drewTargetFrame_ || pictureDue;
    }

    void runDueSteps() {
        const int64_t before = engine_.sim.stepCount;
        runSteps();
        stepsRan_ = engine_.sim.stepCount != before;
        if (stepsRan_) changed_ = true;
    }

    // A window frame that ran steps but showed no step on screen (it presented nothing,
    // or only the empty start) left the display idle: the next frame, which draws what
    // those steps did, follows at once instead of a frame's time later (the start room
    // shows as soon as it can). The two count as one frame and the next one is paced as
    // usual, whatever it shows: at most one frame a display period follows at once, even
    // when steps come faster than frames.
    bool showsStepsAtOnce(bool showedStep) const {
        return session_.window && !session_.headless && stepsRan_ && !showedStep && !followsAtOnce_ &&
               !stopRequested();
    }

    void runSteps() {
        int due = pacer_.stepsDue(session_.clock->microseconds(), engine_.sim.stepRate);
        fullFrame_ = due >= kMaxStepsPerFrame;
        if (options_.maxSteps)
            due = static_cast<int>(std::min<int64_t>(due, *options_.maxSteps - engine_.sim.stepCount));
        auto onError = [this](const std::string& message) { reportRunError(session_, message); };
        for (int i = 0; i < due && !engine_.sim.terminateRequested; ++i) {
            deliverReplay();
            controllerStep(engine_);  // a held stick moves the pointer by the step, replayed or not
            const bool completed = runStep(engine_, onError);
            if (options_.report) options_.report->afterStep(engine_);
            if (options_.transcript) options_.transcript->observe(engine_);
            if (!completed) break;  // a conversion error ends this frame's steps
        }
    }

    void deliverReplay() {
        if (!options_.replay) return;
        for (const InputEvent& event : options_.replay->takeDue(engine_.sim.stepCount)) route(event);
    }

    // The frame rate the status line shows and the menu's first opening reads: frames
    // of the last whole second of the session clock (50 headless, one step a frame).
    void countFrame() {
        ++framesThisSecond_;
        const int64_t now = session_.clock->microseconds();
        if (now - secondStart_ < 1000000) return;
        engine_.render.framesPerSecond = framesThisSecond_;
        framesThisSecond_ = 0;
        secondStart_ = now;
    }

    struct PresentTiming {
        double wallSeconds = 0, cpuSeconds = 0;
    };

    static double threadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

    PresentTiming timedFinish(Canvas* canvas, const FrameResult& frame) {
        drewTargetFrame_ = frame.drawn && engine_.render.effectsRendering;
        if (!session_.window || session_.headless) {  // nothing to pace: no clock reads
            finishFrame(engine_, canvas, frame);
            return {};
        }
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        finishFrame(engine_, canvas, frame);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
                threadCpuSeconds() - cpuStart};
    }

    // Frames go out on a schedule of absolute deadlines at the display's refresh rate,
    // at most 60 a second, so the rate does not drift with each frame's own time and
    // the loop never spins, whether or not the swap waits. Where the swap really waits
    // for the display (it blocked without working), the display paces the loop and the
    // schedule follows it. Steps are credited from the clock, whatever the frame rate.
    void waitForNextFrame(const PresentTiming& present, bool presented) {
        if (!session_.window || session_.headless) return;
        using namespace std::chrono;
        const int refresh = std::clamp(session_.window->refreshRate(), 1, 1000);
        const auto period = nanoseconds(1000000000 / std::min(refresh, kMaxFramesPerSecond));
        const auto now = steady_clock::now();
        const double blocked = present.wallSeconds - present.cpuSeconds;
        const bool swapWaited = session_.window->vsyncActive() && blocked > 0.25 / refresh;
        // A frame that ran all the steps a frame may run is behind the game's rate (a
        // skipped cutscene runs 10,000 steps a second): the next one follows at once.
        if (fullFrame_ || (swapWaited && refresh <= kMaxFramesPerSecond)) {
            deadline_ = now;
            return;
        }
        deadline_ += period;
        if (deadline_ < now - period) deadline_ = now;  // far behind (a stall): start afresh
        // Until a frame drawn after a step has been shown, the window holds only the empty
        // start and there is nothing to pace: a frame that showed nothing new waits for
        // the next step, when that comes before the display's next deadline, so the start
        // room appears as soon as its step has run. The schedule goes on from there.
        // (At step rates above the normal one a step falls due every frame anyway.)
        if (!stepShown_ && !presented && engine_.sim.stepRate <= kStepsPerSecond) {
            const int64_t untilStep = pacer_.microsUntilNextStep(session_.clock->microseconds(), engine_.sim.stepRate);
            if (untilStep >= 0) deadline_ = std::min(deadline_, now + microseconds(untilStep));
        }
        std::this_thread::sleep_until(deadline_);
    }

    Session& session_;
    Engine& engine_;
    FrameLoopOptions options_;
    StepPacer pacer_;
    size_t nextShot_ = 0;
    bool ok_ = true;
    int framesThisSecond_ = 0;
    int64_t secondStart_ = 0;
    bool changed_ = true;  // something new to show since the last drawn frame
    bool drewTargetFrame_ = false;
    bool fullFrame_ = false;  // the last frame ran the most steps a frame may run
    bool stepsRan_ = false;   // the last frame ran at least one step
    bool stepShown_ = false;  // a frame drawn after a step has been presented
    bool followsAtOnce_ = false;  // the last frame was followed at once, unpaced
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

bool runFrameLoop(Session& session, FrameLoopOptions options) { return FrameLoop(session, std::move(options)).run(); }

void reportRunError(Session& session, const std::string& message) { reportError(*session.engine, message); }

}  // namespace tessaly

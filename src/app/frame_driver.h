// The frame loop: per frame, draw, run the steps that are due, present. In a window,
// frames follow a schedule at the display's refresh rate (at most 60 a second) and are
// drawn only when something new can show; headless runs advance a virtual clock by
// 20 ms a frame (one step), draw every frame and run as fast as they can.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/input_record.h"
#include "app/input_replay.h"
#include "app/play_report.h"
#include "app/startup.h"
#include "app/transcript.h"

namespace tessaly {

inline constexpr int64_t kHeadlessFrameMicros = 20000;

struct FrameLoopOptions {
    std::optional<int64_t> maxSteps;
    std::vector<ScreenshotRequest> screenshots;
    InputReplay* replay = nullptr;
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    InputRecorder* recorder = nullptr;  // --record: every routed event is written
    PlayReport* report = nullptr;       // --report: watches each step, takes pictures
    Transcript* transcript = nullptr;
};

// Runs until the game ends (steps reached, quit, window closed, close request, signal).
// Returns false when something asked for could not be done (a screenshot not written).
bool runFrameLoop(Session& session, FrameLoopOptions options);

// Reports an error raised while the game runs: a message box in a window; standard
// error and the console log when headless.
void reportRunError(Session& session, const std::string& message);

}  // namespace tessaly

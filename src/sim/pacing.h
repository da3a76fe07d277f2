// Pacing of the process step: how many steps a frame runs, and the guard against
// bursts of steps within one millisecond.
#pragma once

#include <cstdint>

#include "world/engine.h"

namespace tessaly {

inline constexpr double kStepsPerSecond = 50.0;
inline constexpr double kSkipStepRate = 10000.0;
inline constexpr int kMaxStepsPerFrame = 32;

// Credits steps from the real time between frames: elapsed x rate, at most 32 a frame.
// The fraction of a step is kept for the next frame; a backlog above the cap is dropped
// so that a stall does not make the game race afterwards.
class StepPacer {
public:
    // Starts measuring at `nowMicros`; the first frame credits the time since then.
    void start(int64_t nowMicros);
    int stepsDue(int64_t nowMicros, double rate);
    // Microseconds from nowMicros until stepsDue credits a step at this rate (0 when one
    // is due already, -1 when the rate credits none).
    int64_t microsUntilNextStep(int64_t nowMicros, double rate) const;
    double credit() const { return credit_; }

private:
    int64_t last_ = 0;
    bool started_ = false;
    double credit_ = 0.0;
};

// The rate the step runs at: 50 x speedFactor, or 10000 while a cutscene is skipped.
double targetStepRate(const Engine& engine);

// Catch-up guard, run at the start of each step's timed part: a step in the same
// millisecond as the previous one raises catchUpLevel (up to 3), any other lowers it.
// Returns true when the rest of the step is to be skipped (level 3 at a rate below 51).
bool catchUpGuard(SimState& sim, int64_t nowMillis, double rate);

}  // namespace tessaly

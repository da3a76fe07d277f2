/*
 * Turns real time between frames into a count of process steps, keeping the fraction of a step as
 * credit for the next call. targetStepRate chooses the rate. catchUpGuard tracks steps that land
 * in the same millisecond and can cut a step short.
 */
#include "sim/pacing.h"

#include <cmath>

namespace tessaly {

void StepPacer::start(int64_t nowMicros) {
    last_ = nowMicros;
    started_ = true;
    credit_ = 0.0;
}

int StepPacer::stepsDue(int64_t nowMicros, double rate) {
    if (!started_) start(nowMicros);
    // Time going backward credits nothing, but last_ still moves, so the next frame measures from
    // now.
    int64_t elapsed = nowMicros > last_ ? nowMicros - last_ : 0;
    last_ = nowMicros;
    // A zero, negative or NaN rate credits nothing, and the elapsed time is already spent.
    if (!(rate > 0.0)) return 0;
    // Example: 30000 µs at 50 a second gives 1.5, so one step runs and 0.5 stays.
    credit_ += static_cast<double>(elapsed) * rate / 1e6;
    double whole = std::floor(credit_);
    if (whole > kMaxStepsPerFrame) {
        credit_ -= whole;  // the fraction stays, the backlog goes
        return kMaxStepsPerFrame;
    }
    credit_ -= whole;
    return static_cast<int>(whole);
}

int64_t StepPacer::microsUntilNextStep(int64_t nowMicros, double rate) const {
    if (!(rate > 0.0)) return -1;
    const int64_t elapsed = started_ && nowMicros > last_ ? nowMicros - last_ : 0;
    // Example: credit 0.5, rate 50, nothing elapsed gives 0.5 x 20000 = 10000 µs, so 10001 is
    // returned.
    const double wait = (1.0 - credit_) * 1e6 / rate - static_cast<double>(elapsed);
    // One microsecond more, so that rounding never leaves the credit just short of a step.
    return wait > 0.0 ? static_cast<int64_t>(std::ceil(wait)) + 1 : 0;
}

double targetStepRate(const Engine& engine) {
    if (engine.cutmode.active && engine.cutmode.skipping) return kSkipStepRate;
    return kStepsPerSecond * engine.sim.speedFactor;
}

bool catchUpGuard(SimState& sim, int64_t nowMillis, double rate) {
    static constexpr int kFall[] = {0, 0, 0, 1};  // 3->1, 2->0, 1->0
    if (nowMillis == sim.lastStepTime)
        sim.catchUpLevel = sim.catchUpLevel < 3 ? sim.catchUpLevel + 1 : 3;
    else
        sim.catchUpLevel = kFall[sim.catchUpLevel & 3];
    sim.lastStepTime = nowMillis;
    // Level 3 is reached after three steps in a row that fall in the same millisecond as the one
    // before.
    return sim.catchUpLevel == 3 && rate < 51.0;
}

}  // namespace tessaly

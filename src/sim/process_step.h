// The process step: one tick of game time (1/50 s at normal speed), run in 35 stages
// in a fixed order.
#pragma once

#include <functional>
#include <string>

#include "world/engine.h"

namespace tessaly {

// Runs one process step. A conversion error raised by a command propagates out of it:
// the step ends where the error was raised.
void processStep(Engine& engine);

// Runs one step and catches a conversion error: the step ends there and `report`
// receives the message. Returns false after such an error, so the caller runs no
// further step in this frame.
bool runStep(Engine& engine, const std::function<void(const std::string&)>& report);

// Stages that carry logic of their own, exposed for tests.
void advanceCursorAnimation(Rmouse& mouse, int cursor);
void advanceDeferredRoomChange(Engine& engine);

inline constexpr const char* kCloseRequestFile = "fccmkugld";
inline constexpr int kHousekeepingInterval = 50;

}  // namespace tessaly

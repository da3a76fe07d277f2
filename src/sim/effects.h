// Stage 16 of the process step: every screen effect advances one tick, and slow motion
// sets the step rate.
#pragma once

#include "world/engine.h"

namespace tessaly {

void advanceScreenEffects(Engine& engine);

}  // namespace tessaly

// The particle field: 500 particles in screen coordinates blown by a global wind.
// Stage 15 of the process step moves them (with the pre-warm passes), stage 34
// animates their frames.
#pragma once

#include "world/engine.h"

namespace tessaly {

void advanceParticles(Engine& engine);
void advanceParticleFrames(Engine& engine);

}  // namespace tessaly

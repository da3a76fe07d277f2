// The process-step stages that drive sound and video: the video kept in step (stage 2),
// re-pitching at a changed step rate (stage 16), music ducking under voices (stage 19)
// and the music cross-fade (stage 23).
#pragma once

#include "world/engine.h"

namespace tessaly {

void advanceVideo(Engine& engine);
void repitchForStepRate(Engine& engine);
void advanceMusicDucking(Engine& engine);
void advanceMusicCrossFade(Engine& engine);

}  // namespace tessaly

// Stages of the process step that advance text on screen: the re-substitution of text
// outputs and of the text-entry prompt (13), the fades of text outputs (14) and the
// speech countdowns with their fades (30).
#pragma once

#include "world/engine.h"

namespace tessaly {

// 500 of the 1000 text slots a step, round robin, so each shown text follows its
// variables every second step; the prompt of an active text entry every step.
void advanceTextRefresh(Engine& engine);

// Shown text outputs fade in over their font's fade ticks, hidden ones fade out and
// switch themselves off at 0.
void advanceTextFades(Engine& engine);

// Speech of characters and of the narrator counts down; its fade counter rises while
// more than the font's fade ticks remain and falls over the last ones.
void advanceSpeechCountdowns(Engine& engine);

}  // namespace tessaly

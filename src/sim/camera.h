// What moves the view and things on it each step: slide-in and shake, glides of text
// lines and room objects, the taskbar slide, the room following the focus character,
// and scrolling.
#pragma once

#include "world/engine.h"

namespace tessaly {

void advanceSlideAndJiggle(Engine& engine);       // stage 18
void advanceGlides(Engine& engine);               // stage 24
void advanceTaskbarSlide(Engine& engine);         // stage 25
void followFocusCharacterRoom(Engine& engine);    // stage 26
void advanceScrolling(Engine& engine);            // stage 28

// One axis of a glide: moves by `step` toward the target, snapping once less than a
// pixel would remain.
float glideToward(float position, int target, double step);

}  // namespace tessaly

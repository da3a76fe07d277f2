// Frame composition: each tick draws the mirror pictures, the scene (through a scene
// target when effects or the doubled 320-wide modes need one) and the interface, then
// presents once the process steps have run.
#pragma once

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

// Sizes of the screen mode and, in the doubled modes, the scene targets and the effects
// path they need from the start. Runs once the game header is read; canvas may be null
// (headless runs without pixels).
void startRendering(Engine& engine, Canvas* canvas);

// The 320-wide modes: drawn at game size into a target shown at twice its size.
bool doubledMode(const Engine& engine);

// The device pass starts from a black back buffer, except while a room slides in.
inline bool devicePassCleared(const Engine& engine) { return engine.render.slideX == 0 && engine.render.slideY == 0; }

struct FrameResult {
    bool drawn = false;    // false during a real-time wait: the last picture stays
    bool present = false;  // false while a cutscene is skipped
};

// The drawing part of a tick, before its process steps. The drawing's effects on the
// game (effects warm-up, the characters' perspective scales) happen with or without a
// canvas; without one no pixels are made.
FrameResult renderFrame(Engine& engine, Canvas* canvas);

// The end of a tick, after its process steps: presents and flips frameParity.
void finishFrame(Engine& engine, Canvas* canvas, const FrameResult& frame);

// One half of the frame, chosen by render.scenePass; while the built-in menu hides the
// scene only the menu and the layers above it.
void powerTimerRender(Engine& engine, Canvas& canvas);

}  // namespace tessaly

// Screen effects and screen changes as frame composition sees them, beyond the layer
// hooks: the per-frame state they keep and the snapshot of blending room changes.
#pragma once

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

// Whether any composition of the device render changes the plain scene picture.
bool compositionActive(const Engine& engine);

// The blending room changes start from a picture of the last frame: taken at the
// first frame after the change was asked for, from the scene target when the
// effects path shows it, else by a scene pass. canvas may be null (no pixels).
void captureSnapshot(Engine& engine, Canvas* canvas);

// State that drawn frames advance, with or without pixels: the monitor's blink, the
// motion-blur trail ring, the end of a change's snapshot.
void finishEffectFrame(Engine& engine);

}  // namespace tessaly

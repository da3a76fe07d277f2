// Stage 9 of the process step: the fades of the sub-room, the action coin, the built-in
// menu and the text scene. Closing an overlay only starts its fade; the room, the menu
// or the scene goes away here once the fade has run out.
#pragma once

#include <cstdint>

#include "world/engine.h"

namespace tessaly {

void advanceOverlayFades(Engine& engine);

// One step of a fade counter: by one toward the length while opening, toward 0 otherwise.
int moveFadeCounter(int counter, int length, bool opening);

// round(255 / length x counter); a fade without length is opaque.
int fadeAlpha(int length, int counter);

// The look of a fade: alpha x 2^24, plus white where the fade has a white part.
FadeLook fadeLook(int length, int counter, bool white);

}  // namespace tessaly

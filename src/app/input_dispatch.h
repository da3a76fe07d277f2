// Where input events (from the window or a replay) reach the game.
#pragma once

#include "platform/window.h"
#include "world/engine.h"

namespace tessaly {

// Mouse events update the mouse position the engine keeps. Hover, clicks, the wheel
// and keys are handled once the input subsystem arrives; until then they change
// nothing. Close requests are the frame loop's business and never arrive here.
void dispatchInput(Engine& engine, const InputEvent& event);

}  // namespace tessaly

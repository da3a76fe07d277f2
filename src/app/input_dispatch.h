// Where input events (from the window or a replay) reach the game.
#pragma once

#include "platform/window.h"
#include "world/engine.h"

namespace tessaly {

// Mouse events (positions in back-buffer pixels) go to the mouse handlers in game
// pixels; while the built-in menu is open they work the menu only. Keys go to the
// keyboard routing (console, prompt, menu, game). Close requests are the frame loop's
// business and never arrive here.
void dispatchInput(Engine& engine, const InputEvent& event);

}  // namespace tessaly

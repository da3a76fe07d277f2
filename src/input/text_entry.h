// Typing into the text-entry prompt of `entertext`: the typed text is the text of the
// prompt's number variable slot.
#pragma once

#include "world/engine.h"

namespace tessaly {

bool promptActive(const Engine& engine);
void promptKeyDown(Engine& engine, int virtualKey);
void promptKeyPress(Engine& engine, unsigned char character);

}  // namespace tessaly

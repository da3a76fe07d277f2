// The Windows virtual-key codes that scripts test, for SDL's keys.
#pragma once

#include <SDL_keyboard.h>

namespace tessaly {

// The code of a pressed key. Letter keys follow the player's keyboard layout by the
// symbol the key gives (on a German keyboard the key labelled Z gives Z, on a French one
// A and Q are where they are labelled), as letter codes follow the active layout on the
// original's platform. Every other key keeps its place on a US keyboard: the digit row,
// the keypad, the function keys and the console key left of "1". 0 for keys scripts
// cannot test.
int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

// The code of the key at this place on a US keyboard (for keys named in replayed input).
int usVirtualKey(SDL_Scancode scancode);

}  // namespace tessaly

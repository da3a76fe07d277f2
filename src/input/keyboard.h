// Key strokes reach the game as three kinds of event: key down (a Windows virtual-key
// code), key press (a Windows-1252 character) and key up. Each is routed by one
// priority: the developer console, an active text-entry prompt, then the menu and the
// game.
#pragma once

#include "world/engine.h"

namespace tessaly {

namespace vk {
inline constexpr int backspace = 8, tab = 9, enter = 13, pause = 19, escape = 27;
inline constexpr int pageUp = 33, pageDown = 34, end = 35, home = 36;
inline constexpr int left = 37, up = 38, right = 39, down = 40;
inline constexpr int numpadPlus = 107, numpadMinus = 109, f11 = 122;
inline constexpr int console = 220;  // the key left of "1" and the backslash key
}  // namespace vk

void keyDown(Engine& engine, int virtualKey);
void keyPress(Engine& engine, unsigned char character);
void keyUp(Engine& engine, int virtualKey);

// The character a key down also types, as the keyboard of the original system sends
// one: Backspace, Tab, Enter and Escape; 0 for any other key.
unsigned char characterOfKey(int virtualKey);

}  // namespace tessaly

// The program's access to the graphics layer, which a build may lack (then no window
// can open and errors go to the terminal).
#pragma once

#include <memory>
#include <string>

#include "platform/window.h"

namespace tessaly {

bool graphicsAvailable();
std::unique_ptr<Window> openWindow(const WindowSettings& settings, std::string& error);
// The start-up splash; nullptr when it cannot show.
std::unique_ptr<Splash> openSplash(const PixelData* picture);
void showError(const std::string& title, const std::string& message, bool headless);
// The virtual-key code of a key by its display name ("Keypad +", "Left Shift"); 0 when unknown.
int virtualKeyByDisplayName(const std::string& name);

}  // namespace tessaly

// Lookups by name that several subsystems share.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Image slot of a loaded image: one leading double quote is ignored; slots 1 to
// imageSlotCount are compared with the name and with a double quote followed by it.
int findImage(const Engine& engine, std::string_view name);

// Appends a line to the developer console's log (the last 100 lines are kept) and
// recounts the lines that do not begin with the engine's mark.
void consoleLog(Engine& engine, std::string line);

// Reports an error to the player: through the window's message box when there is one,
// otherwise on stderr (UTF-8) and as a marked console line.
void reportError(Engine& engine, const std::string& message);

inline constexpr char kEngineMark = '\xA6';  // "¦" in Windows-1252

}  // namespace tessaly

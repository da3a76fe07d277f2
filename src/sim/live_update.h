// Live script update: the editor drops "updatescript.txt" into the game folder while the
// game runs, and the script it names is replaced in memory.
#pragma once

#include <filesystem>

#include "world/engine.h"

namespace tessaly {

inline constexpr const char* kScriptUpdateFile = "updatescript.txt";

// Applies gameDir/updatescript.txt when it exists and deletes it, whether or not its
// header named something that exists.
void applyScriptUpdate(Engine& engine);

}  // namespace tessaly

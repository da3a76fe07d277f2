// One command line executed directly, as the developer console and --exec do: the
// line goes to the command table as a script statement would (each command
// substitutes its own arguments). A conversion error propagates to the caller.
#pragma once

#include <string>

#include "world/engine.h"

namespace tessaly {

void runCommandLine(Engine& engine, const std::string& line);

}  // namespace tessaly

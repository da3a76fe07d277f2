/*
 * Hands the line unchanged to executeCommand and catches nothing here.
 */
#include "script/command_line.h"

#include "script/interpreter.h"

namespace tessaly {

void runCommandLine(Engine& engine, const std::string& line) { executeCommand(engine, line); }

}  // namespace tessaly

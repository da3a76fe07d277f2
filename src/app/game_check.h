// `tessaly --check`: reads a game folder's data as start-up does (playing nothing) and
// reports what the game checker finds, one compiler-style line each.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "script/game_checker.h"

namespace tessaly {

// Every finding for the game in gameDir; dataFile is the game data's name in data/.
std::vector<Diagnostic> checkGameFolder(const std::filesystem::path& gameDir, const std::string& dataFile);

// Prints the findings and a summary; returns the exit code (1 when there is an error).
int runGameCheck(const std::filesystem::path& gameDir, const std::string& dataFile, std::ostream& out);

// The command list of the author's guide (docs/commands.md), in Markdown, from the
// runtime's own tables: the commands in dispatch order grouped by family, then the
// conditions, each with its fields and an example.
void printCommandList(std::ostream& out);

}  // namespace tessaly

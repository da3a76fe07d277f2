// The developer console: a log, an input line with a history made of the log's
// unmarked lines, a few inspection words and typed script commands; and the keys of
// the game-info pages.
#pragma once

#include <string>
#include <vector>

#include "world/engine.h"

namespace tessaly {

bool consoleVisible(const Engine& engine);
void openConsole(Engine& engine);
// By the console key: the history position and the scroll start over.
void closeConsole(Engine& engine);
// By Escape: the history position and the scroll stay.
void closeConsoleByEscape(Engine& engine);
void toggleConsole(Engine& engine);

void consoleKeyDown(Engine& engine, int virtualKey);
void consoleKeyPress(Engine& engine, unsigned char character);

// Runs an entered line: an inspection word or a script command.
void dispatchConsoleLine(Engine& engine, std::string line);

// Tab: completes the command or variable name at the end of the input line. With
// several candidates the common beginning is taken and, when that adds nothing, the
// candidates are listed in the log.
void completeConsoleInput(Engine& engine);
std::vector<std::string> completionCandidates(const Engine& engine, const std::string& word, bool commandPosition);

// Keys of the game-info pages (on key up): "N" next page, "1", "2", "3" the kind.
void gameInfoKeyUp(Engine& engine, int virtualKey);

}  // namespace tessaly

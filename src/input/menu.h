// The built-in save/load menu: ten named slots, LOAD, SAVE, NEW and QUIT with a
// confirmation box for NEW and QUIT, the text-speed and text on/off switches, and the
// custom menu room that a game can put in its place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "world/engine.h"

namespace tessaly {

// Escape once the game's own meanings (video, wait, cutscene skip) are done: opens or
// closes the built-in menu or the custom menu room when the game allows a menu now.
void menuEscape(Engine& engine);

// Pointer handling while the menu is open (game pixels). The room behind gets nothing.
void menuHover(Engine& engine, int x, int y);
void menuClick(Engine& engine);

// Typing a slot name and answering the confirmation box; nothing otherwise.
void menuKeyPress(Engine& engine, unsigned char character);

// The slot names file and the save file of a slot (slot 10 is "save.010").
std::filesystem::path slotNamesFile(const Engine& engine);
std::string saveFileName(int slot);

// Reads the first ten lines of the slot names file; a missing file gives empty names.
// An error text when the file exists but cannot be read.
std::optional<std::string> readSlotNames(Engine& engine);
// Rewrites the slot names file atomically; an error text when it cannot be written.
std::optional<std::string> writeSlotNames(const Engine& engine);

// Pauses or resumes all sound output while the menu is open.
void setOutputPaused(Engine& engine, bool paused);

}  // namespace tessaly

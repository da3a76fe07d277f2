// Saved games: slots, saving, loading (deferred while the screen shows) and restarting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "world/engine.h"

namespace tessaly {

inline constexpr int kRestartSlot = 99;

// The file of a slot: saves/save.NNN (at least three digits) for slots 0 and up, the
// restart state data/temp/restart.sav for slot 99. Built from the number alone;
// nullopt for a negative slot.
std::optional<std::filesystem::path> slotPath(const Engine& engine, int slot);
bool slotExists(const Engine& engine, int slot);

// Writes the slot's file (through a temporary file, so a failed write leaves the
// previous save as it was). False, with the reason, when it could not be written.
bool writeSaveFile(const Engine& engine, int slot, std::string& error);

// `savegame`: writes the slot, logs "Game saved to slot n.", closes an open sub-room
// and the custom menu. A failed write is reported to the player.
void saveGame(Engine& engine, int slot);

// `loadgame`: slot -1 is the slot remembered by a deferred request. A missing slot
// file does nothing. While the screen shows, the load is deferred: the slot is
// remembered and the screen fades out first (the process step calls back with -1).
// A file that cannot be read is reported, naming the slot and line, and the game
// goes on untouched.
void loadGame(Engine& engine, int slot);

// Reads a whole file and, only when it reads without a fault, applies it as loading
// `slot` does (without any deferral). Returns the fault ("line N: ...") or "".
std::string loadSaveText(Engine& engine, std::string_view contents, int slot);

// `restart`: stops the music and the loops, loads the restart state and runs the
// start script again after three steps.
void restartGame(Engine& engine);

// Points the engine's saved-game services (the script commands, the deferred load of
// the process step) at the functions above.
void installSaveGames(Engine& engine);

}  // namespace tessaly

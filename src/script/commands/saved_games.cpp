// Saving, loading and restarting the game. The saved-game code sits above the
// interpreter and is reached through the engine's services.
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

int slotOf(Engine& engine, const Command& command) { return evaluateInt(engine, toLower(command.arguments)); }

void cmdSaveGame(Engine& engine, const Command& command) {
    const int slot = slotOf(engine, command);
    if (engine.services.saveGame) engine.services.saveGame(engine, slot);
}

void cmdLoadGame(Engine& engine, const Command& command) {
    const int slot = slotOf(engine, command);
    if (engine.services.loadGame) engine.services.loadGame(engine, slot);
}

void cmdRestart(Engine& engine, const Command&) {
    if (engine.services.restartGame) engine.services.restartGame(engine);
}

constexpr CommandRow kRows[] = {
    {"savegame", cmdSaveGame},
    {"loadgame", cmdLoadGame},
    {"restart", cmdRestart},
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> savedGameCommands() { return kRows; }

}  // namespace tessaly

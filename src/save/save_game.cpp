#include "save/save_game.h"

#include <cstdio>

#include "data/sounds.h"
#include "platform/files.h"
#include "save/save_groups.h"
#include "script/effect_switches.h"
#include "script/interpreter.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// The largest game (1000 rooms of walk grids) saves to about 20 MB.
constexpr size_t kMaxSaveBytes = 64u * 1024 * 1024;
constexpr int kRestartQueueWait = 3;

std::string mark(const std::string& text) { return std::string(1, kEngineMark) + text; }

std::string slotFileName(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "save.%03d", slot);
    return name;
}

// After saving and loading: an open sub-room closes and the custom menu is done.
void closeMenus(Engine& engine) {
    if (engine.schedule.subRoom.open) executeCommand(engine, "return()");
    engine.script.customMenuOpen = false;
}

// What a load resets before the file's values are applied: what is not saved and
// must not outlive the game it belonged to.
void resetBeforeLoad(Engine& engine) {
    for (Rroomchar& c : engine.characters) c.speechTicks = 0;
    ScriptState& s = engine.script;
    s.queueWait = s.loop1Wait = s.loop2Wait = 0;
    s.storedActionBlock.clear();
    engine.schedule.offSpeechTicks = 0;
    stopVoicesAndEffects(engine);
    killParticles(engine);
    engine.cutmode.skipping = false;
    engine.cutmode.afterSkipMusic.clear();
    engine.cutmode.afterSkipRoom.clear();
    for (int slot = 1; slot <= engine.functions.size(); ++slot) {
        engine.functions[slot] = Rfunction{};
        s.functionPositions[slot].rewind();
    }
    for (Rgameint& number : engine.numbers) number = Rgameint{};
    for (Rrecentnum& recent : engine.recentNumbers) recent = Rrecentnum{};
    for (RGroup& group : engine.groups) {
        group.name.clear();
        for (std::string& member : group.members) member.clear();
    }
}

struct ReadResult {
    std::optional<SaveParse> parse;  // empty when the file could not be opened
    std::string error;
};

ReadResult readSlot(const Engine& engine, int slot) {
    ReadResult result;
    std::optional<fs::path> path = slotPath(engine, slot);
    if (!path) {
        result.error = "there is no slot " + std::to_string(slot);
        return result;
    }
    std::optional<std::string> contents = readSmallFile(*path, kMaxSaveBytes, result.error);
    if (contents) result.parse = readSaveText(*contents);
    return result;
}

void reportUnreadable(Engine& engine, int slot, const std::string& reason) {
    reportError(engine, "Saveslot " + std::to_string(slot) + " cannot be loaded: " + reason +
                            ". The game goes on unchanged.");
}

std::string faultOf(const SaveParse& parse) {
    return parse.error.empty() ? "" : "line " + std::to_string(parse.line) + ": " + parse.error;
}

// The file's fault, or empty when it reads as a whole.
std::string faultOf(const ReadResult& read) { return read.parse ? faultOf(*read.parse) : read.error; }

void apply(Engine& engine, LoadPlan& plan, int slot) {
    resetBeforeLoad(engine);
    for (auto& step : plan.steps) step(engine);
    for (const std::string& command : plan.commands) executeCommand(engine, command);
    consoleLog(engine, mark("Saveslot " + std::to_string(slot) + " loaded."));
    closeMenus(engine);
    if (slot != kRestartSlot && engine.rooms.valid(engine.currentRoom))
        executeCommand(engine, "loadroom (" + engine.rooms[engine.currentRoom].name + ")");
}

// The screen fades out first; the process step then calls loadGame with -1.
void deferLoad(Engine& engine, int slot) {
    SaveState& saves = engine.saves;
    if (saves.rememberedSlot < 0)
        saves.roomBeforeLoad = engine.rooms.valid(engine.currentRoom) ? engine.rooms[engine.currentRoom].name : "";
    saves.rememberedSlot = slot;
    engine.fadeKind = 0;
    engine.screenState = "fadeout";
    engine.sim.pendingRoomCommand = "\"loadgame\"";
}

}  // namespace

std::optional<fs::path> slotPath(const Engine& engine, int slot) {
    if (slot < 0) return std::nullopt;
    const fs::path& dir = slot == kRestartSlot ? engine.paths.tempDir : engine.paths.savesDir;
    const std::string name = slot == kRestartSlot ? "restart.sav" : slotFileName(slot);
    // A file saved on Windows may differ in letter case.
    return resolveInside(dir, name).value_or(dir / name);
}

bool slotExists(const Engine& engine, int slot) {
    std::optional<fs::path> path = slotPath(engine, slot);
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

bool writeSaveFile(const Engine& engine, int slot, std::string& error) {
    std::optional<fs::path> path = slotPath(engine, slot);
    if (!path) {
        error = "there is no slot " + std::to_string(slot);
        return false;
    }
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    std::optional<std::string> failure = writeFileAtomically(*path, writeSaveText(engine));
    if (failure) error = *failure;
    return !failure;
}

void saveGame(Engine& engine, int slot) {
    if (slot < 0) return;
    std::string error;
    if (!writeSaveFile(engine, slot, error)) {
        reportError(engine, "The game could not be saved to slot " + std::to_string(slot) + ": " + error);
        return;
    }
    consoleLog(engine, mark("Game saved to slot " + std::to_string(slot) + "."));
    closeMenus(engine);
}

void loadGame(Engine& engine, int slot) {
    const bool deferred = slot == -1;
    if (deferred) {
        slot = engine.saves.rememberedSlot;
        engine.saves.rememberedSlot = -1;
    }
    if (slot < 0) return;
    // The room was left for a file that was whole when asked for; should it have gone
    // or gone bad since, the room is shown again.
    auto reshowRoom = [&] {
        if (deferred && !engine.saves.roomBeforeLoad.empty())
            executeCommand(engine, "loadroom (" + engine.saves.roomBeforeLoad + ")");
    };
    if (!slotExists(engine, slot)) return reshowRoom();
    ReadResult read = readSlot(engine, slot);
    const std::string fault = faultOf(read);
    if (!fault.empty()) {
        reportUnreadable(engine, slot, fault);
        return reshowRoom();
    }
    // The file is checked before the screen fades, so a bad file never leaves the room.
    if (engine.screenState != "leer") return deferLoad(engine, slot);
    apply(engine, read.parse->plan, slot);
}

std::string loadSaveText(Engine& engine, std::string_view contents, int slot) {
    SaveParse parse = readSaveText(contents);
    const std::string fault = faultOf(parse);
    if (fault.empty()) apply(engine, parse.plan, slot);
    return fault;
}

void restartGame(Engine& engine) {
    executeCommand(engine, "stopmusic()");
    stopLoops(engine);
    loadGame(engine, kRestartSlot);
    Rcutmode& c = engine.cutmode;
    c.skipping = false;
    c.active = true;
    c.afterSkipMusic.clear();
    c.afterSkipRoom.clear();
    c.name = engine.startScriptName;
    c.readLine = 0;
    c.readColumn = 1;
    ScriptState& s = engine.script;
    s.mainQueueColumn = 1;
    s.loop1Position.column = 1;
    s.mainQueue.clear();
    s.queueWait = kRestartQueueWait;
}

void installSaveGames(Engine& engine) {
    engine.services.saveGame = saveGame;
    engine.services.loadGame = loadGame;
    engine.services.restartGame = restartGame;
    engine.schedule.loadGame = [](Engine& e) { loadGame(e, -1); };
}

}  // namespace tessaly

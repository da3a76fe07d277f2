#include "input/menu.h"

#include <algorithm>
#include <fstream>

#include "input/keyboard.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kSlowFrameRate = 50;
constexpr size_t kMaxShownName = 64;

bool subRoomOpen(const Engine& engine) { return engine.schedule.subRoom.open; }

// A menu may open: no cutscene, the room fully shown, no text scene or one showing its
// choices, and the game allows it.
bool menuAllowed(const Engine& engine) {
    const bool sceneAllows = !engine.textmode.active || engine.textmode.machineState == 2;
    return !engine.cutmode.active && engine.screenState == "voll" && sceneAllows &&
           engine.keyboard.menu.menuEnabled;
}

void customMenuEscape(Engine& engine) {
    ScriptState& s = engine.script;
    // An ordinary sub-room closes first; it stays open until its fade has run out, so
    // this key press opens nothing.
    if (subRoomOpen(engine) && !s.customMenuOpen) executeCommand(engine, "return()");
    if (s.customMenuOpen) {
        executeCommand(engine, "return()");
        s.customMenuOpen = false;
    } else if (!subRoomOpen(engine)) {
        executeCommand(engine, "subroom (" + engine.header.menuRoomName + ";" +
                                   std::to_string(engine.header.menuRoomFadeTicks * 20) + ")");
        // A menu room the game lacks opens nothing; the flag would hold the scripts back.
        if (subRoomOpen(engine)) s.customMenuOpen = true;
    }
}

void openMenu(Engine& engine) {
    MenuState& menu = engine.keyboard.menu;
    if (!menu.menuOpenedBefore) {
        // A slow machine shows the menu over a black screen from then on (a rate not yet
        // measured, in the first second, counts as fast).
        const int fps = engine.render.framesPerSecond;
        if (fps > 0 && fps < kSlowFrameRate) engine.render.menuHidesScene = true;
        menu.menuOpenedBefore = true;
    }
    if (auto error = readSlotNames(engine)) {
        reportError(engine, *error);
        return;
    }
    engine.sim.menuOpen = true;
    MenuFadeState& fade = engine.schedule.menuFade;
    fade.menuFadePosition = 0;
    fade.menuFadeOpening = true;
    // Drawn before the next fade step: from nothing, or at full strength without a fade.
    fade.menuAlpha = engine.header.menuRoomFadeTicks == 0 ? 255 : 0;
    menu.menuHover.clear();
    setOutputPaused(engine, true);
}

void builtInMenuEscape(Engine& engine) {
    MenuState& menu = engine.keyboard.menu;
    if (menu.confirmShown) return;
    if (engine.sim.menuOpen) {
        // Stays open until the fade has gone out (the process step clears menuOpen).
        engine.schedule.menuFade.menuFadeOpening = false;
        setOutputPaused(engine, false);
    } else {
        openMenu(engine);
    }
}

// LOAD, SAVE and NEW close the menu without a fade. False when the slot names could not
// be written: SAVE then does not go on, since the name typed for the slot would be lost.
bool closeMenuAtOnce(Engine& engine) {
    engine.sim.menuOpen = false;
    setOutputPaused(engine, false);
    if (auto error = writeSlotNames(engine)) {
        reportError(engine, *error);
        return false;
    }
    return true;
}

// For LOAD and NEW the slot names are a side task: a full or read-only saves folder must
// not keep the player from loading or restarting. Its failure is shown once a run.
void closeMenuForLoadOrRestart(Engine& engine) {
    engine.sim.menuOpen = false;
    setOutputPaused(engine, false);
    std::optional<std::string> error = writeSlotNames(engine);
    if (error && engine.reportedWriteFailures.insert("saves.ini").second) reportError(engine, *error);
}

void quitGame(Engine& engine) {
    engine.sim.terminateRequested = true;
    if (auto error = writeSlotNames(engine)) reportError(engine, *error);
}

void newGame(Engine& engine) {
    closeMenuForLoadOrRestart(engine);
    executeCommand(engine, "restart()");
}

void confirmChoice(Engine& engine) {
    MenuState& menu = engine.keyboard.menu;
    menu.confirmShown = false;
    if (menu.menuHover == "quit")
        quitGame(engine);
    else if (menu.menuHover == "new")
        newGame(engine);
}

void loadSlot(Engine& engine) {
    closeMenuForLoadOrRestart(engine);
    const int slot = engine.keyboard.menu.selectedSlot;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(engine.paths.savesDir / saveFileName(slot), ec)) return;
    executeCommand(engine, "loadgame (99)");
    executeCommand(engine, "loadgame (" + std::to_string(slot) + ")");
}

void saveSlot(Engine& engine) {
    if (closeMenuAtOnce(engine)) executeCommand(engine, "savegame (" + std::to_string(engine.keyboard.menu.selectedSlot) + ")");
}

// Normal, Fast, Slow, Normal...
void nextTextSpeed(Engine& engine) { engine.textSpeed = engine.textSpeed < 3 ? 4 : engine.textSpeed - 1; }

// Menu choices and the panel-relative rectangles (exclusive bounds) that pick them.
struct MenuChoice {
    const char* name;
    int left, right, top, bottom;
    void (*click)(Engine&);
};

void askConfirmation(Engine& engine) { engine.keyboard.menu.confirmShown = true; }
void toggleText(Engine& engine) { engine.textEnabled = !engine.textEnabled; }

constexpr MenuChoice kChoices[] = {
    {"load", 180, 230, 20, 40, loadSlot},
    {"save", 180, 230, 50, 70, saveSlot},
    {"new", 180, 230, 100, 120, askConfirmation},
    {"quit", 180, 230, 130, 150, askConfirmation},
    {"textspeed", 0, 240, 180, 210, nextTextSpeed},
    {"textonoff", 0, 240, 210, 240, toggleText},
};

bool inside(int v, int low, int high) { return low < v && v < high; }

std::string slotChoiceAt(const Engine& engine, int x, int y) {
    if (!inside(x, 0, 170) || !inside(y, 3, 178)) return {};
    const int slot = y / std::max(engine.text.staticLineHeight, 1) + 1;
    // Rows below the tenth slot (a small built-in font) select nothing.
    return slot <= kMenuSlots ? "slot" + std::to_string(slot) : std::string();
}

std::string panelChoiceAt(const Engine& engine, int x, int y) {
    if (std::string slot = slotChoiceAt(engine, x, y); !slot.empty()) return slot;
    for (const MenuChoice& choice : kChoices) {
        if (std::string_view(choice.name) == "textonoff" && !engine.header.headerFlag1) continue;
        if (inside(x, choice.left, choice.right) && inside(y, choice.top, choice.bottom)) return choice.name;
    }
    return {};
}

std::string confirmChoiceAt(int x, int y) {
    if (y < 3 || y > 23) return {};
    if (x >= -31 && x <= -11) return "yes";
    if (x >= -10 && x <= 9) return "no";
    return {};
}

bool slotNameCharacter(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
}

void typeSlotName(Engine& engine, unsigned char c) {
    MenuState& menu = engine.keyboard.menu;
    std::string& name = menu.slotNames[static_cast<size_t>(std::clamp(menu.selectedSlot, 1, kMenuSlots) - 1)];
    if (c == vk::backspace) {
        if (!name.empty()) name.pop_back();
    } else if (slotNameCharacter(c) && static_cast<int>(name.size()) < kSlotNameLength) {
        name.push_back(static_cast<char>(c));
    }
}

}  // namespace

void menuEscape(Engine& engine) {
    if (!menuAllowed(engine)) return;
    if (engine.header.menuRoomEnabled)
        customMenuEscape(engine);
    else
        builtInMenuEscape(engine);
}

void menuHover(Engine& engine, int x, int y) {
    MenuState& menu = engine.keyboard.menu;
    const int halfWidth = engine.gameWidth / 2, halfHeight = engine.gameHeight / 2;
    if (menu.confirmShown)
        menu.confirmHover = confirmChoiceAt(x - halfWidth, y - halfHeight);
    else
        menu.menuHover = panelChoiceAt(engine, x - (halfWidth - 120), y - (halfHeight - 120));
}

void menuClick(Engine& engine) {
    MenuState& menu = engine.keyboard.menu;
    if (engine.screenState != "voll" || !engine.sim.menuOpen) return;
    if (menu.confirmShown) {
        if (menu.confirmHover == "no")
            menu.confirmShown = false;
        else if (menu.confirmHover == "yes")
            confirmChoice(engine);
        return;
    }
    if (startsWith(menu.menuHover, "slot")) {
        menu.selectedSlot = std::clamp(std::atoi(menu.menuHover.c_str() + 4), 1, kMenuSlots);
        return;
    }
    for (const MenuChoice& choice : kChoices)
        if (menu.menuHover == choice.name) return choice.click(engine);
}

void menuKeyPress(Engine& engine, unsigned char c) {
    MenuState& menu = engine.keyboard.menu;
    if (engine.sim.menuOpen && !menu.confirmShown) return typeSlotName(engine, c);
    if (!menu.confirmShown) return;
    if (c == 'n' || c == vk::escape)
        menu.confirmShown = false;
    else if (c == 'y' || c == 'z')  // "z" for keyboards with Y and Z swapped
        confirmChoice(engine);
}

std::filesystem::path slotNamesFile(const Engine& engine) { return engine.paths.savesDir / "saves.ini"; }

std::string saveFileName(int slot) { return slot >= 10 ? "save.0" + std::to_string(slot) : "save.00" + std::to_string(slot); }

std::optional<std::string> readSlotNames(Engine& engine) {
    auto& names = engine.keyboard.menu.slotNames;
    names.fill({});
    const std::filesystem::path file = slotNamesFile(engine);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
    // Ten short names; anything much larger is not a slot-name file.
    constexpr size_t kMaxSlotNamesBytes = 64 * 1024;
    std::string error;
    const std::optional<std::string> text = readSmallFile(file, kMaxSlotNamesBytes, error);
    if (!text) return file.string() + ": cannot be read: " + error;
    std::string_view rest = *text;
    for (std::string& name : names) {
        if (rest.empty()) break;
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A hand-edited file cannot make a name longer than a line of the panel holds.
        name = std::string(line.substr(0, kMaxShownName));
    }
    return std::nullopt;
}

std::optional<std::string> writeSlotNames(const Engine& engine) {
    std::string content;
    for (const std::string& name : engine.keyboard.menu.slotNames) content += name + "\r\n";
    std::error_code ec;
    std::filesystem::create_directories(engine.paths.savesDir, ec);
    return writeFileAtomically(slotNamesFile(engine), content);
}

void setOutputPaused(Engine& engine, bool paused) {
    if (engine.services.pauseOutput) engine.services.pauseOutput(engine, paused);
}

}  // namespace tessaly

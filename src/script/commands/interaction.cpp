// Commands that act as the player would (simulated clicks, choosing an action, taking an
// item up for using or giving), switch the mouse and the interface on and off, and
// control the game as a whole (quit, freeze).
#include "script/dispatch.h"
#include "script/interaction.h"
#include "script/interpreter.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr int kFirstActionCursor = 2, kLastActionCursor = 9;

std::string nameArgument(Engine& engine, const Command& command) {
    return toLower(substitute(engine, command.arguments));
}

void cmdSimClick(Engine& engine, const Command& command) {
    const std::string name = nameArgument(engine, command);
    for (int room = 1; room <= engine.rooms.size(); ++room) {
        if (engine.rooms[room].name.empty()) continue;
        const int slot = engine.rooms[room].findObject(name);
        // The click block may change the room's objects: the script is taken by copy.
        if (slot >= 1) simulateClick(engine, LineList(engine.rooms[room].object(slot).script));
    }
}

void cmdCharSimClick(Engine& engine, const Command& command) {
    const int index = engine.characters.find(nameArgument(engine, command));
    if (index >= 1) simulateClick(engine, LineList(engine.characters[index].script));
}

void cmdItemSimClick(Engine& engine, const Command& command) {
    const int index = engine.items.find(nameArgument(engine, command));
    if (index >= 1) simulateClick(engine, LineList(engine.items[index].script));
}

// The command that clicks a target again by name, as the coin does for the target it
// was opened on; empty when the target names nothing.
std::string clickCommandFor(const Engine& engine, const Target& target) {
    switch (target.kind) {
        case TargetKind::item:
            return engine.items.valid(target.number) ? "itemsimclick (" + engine.items[target.number].name + ")" : "";
        case TargetKind::character:
            return engine.characters.valid(target.number)
                       ? "charsimclick (" + engine.characters[target.number].name + ")"
                       : "";
        case TargetKind::object:
        case TargetKind::subRoom:
        case TargetKind::overlay:
        case TargetKind::taskbar: {
            const int room = roomOfKind(engine, target.kind);
            if (!engine.rooms.valid(room)) return {};
            const Rroom& r = engine.rooms[room];
            if (target.number < 1 || target.number > static_cast<int>(r.objects.size())) return {};
            return "simclick (" + r.object(target.number).name + ")";
        }
        default: return {};
    }
}

void cmdCommand(Engine& engine, const Command& command) {
    const std::string action = toLower(command.arguments);
    Rmouse& mouse = engine.mouse;
    const CoinState& coin = engine.schedule.coin;
    if (mouse.cursorMode == 1 || coin.open) {
        for (int cursor = kFirstActionCursor; cursor <= kLastActionCursor; ++cursor)
            if (actionOfCursor(engine, cursor) == action && !action.empty()) {
                mouse.currentCursor = cursor;
                break;
            }
        if (mouse.cursorMode == 1 && action.empty()) mouse.currentCursor = 1;
    }
    engine.script.currentAction = action;
    if (!coin.open) return;
    const std::string click = clickCommandFor(engine, parseTarget(coin.target));
    if (!click.empty()) executeCommand(engine, click);
    executeCommand(engine, "coinreturn()");
}

void cmdInstMouse(Engine& engine, const Command& command) {
    const int n = evaluateInt(engine, command.arguments);
    Rmouse& mouse = engine.mouse;
    if (n < 1 || n > 8 || (!mouse.actionBarMode && !mouse.coinMode) || (mouse.cursorMode == 2 && !mouse.coinMode))
        return;
    mouse.instantCursor = n;
    if (!engine.script.currentAction.empty()) return;
    mouse.currentCursor = n + 1;
    engine.script.currentAction = actionOfCursor(engine, n + 1);
    engine.schedule.interaction.cursorReturnRequested = false;
}

int itemOf(const std::string& code) {
    const Target target = parseTarget(code);
    return target.kind == TargetKind::item ? target.number : 0;
}

// The item the coin was opened on, when it is open on an item; else 0.
int coinItem(const Engine& engine) { return engine.schedule.coin.open ? itemOf(engine.schedule.coin.target) : 0; }

// "Use key with ": the label of the action just carried out, the name it was carried
// out on, and the connective.
std::string linkPrefix(const Engine& engine, const std::string& connective) {
    const InteractionState& ui = engine.schedule.interaction;
    std::string label;
    for (const ActionName& action : engine.actionNames)
        if (!action.key.empty() && action.key == ui.executedAction) {
            label = action.label;
            break;
        }
    const std::string name = ui.executedInfoText.size() > 1 ? ui.executedInfoText.substr(1) : "";
    return label + " " + name + " " + connective + " ";
}

void cmdLink(Engine& engine, const Command& command) {
    engine.script.currentAction = "link";
    engine.script.linkItem = nameArgument(engine, command);
    if (const int coin = coinItem(engine))
        engine.pointer.heldItem = coin;
    else if (const int hovered = itemOf(engine.schedule.interaction.hoverTarget))
        engine.pointer.heldItem = hovered;
    engine.schedule.interaction.linkPrefix = linkPrefix(engine, engine.header.useConnective);
}

void cmdGiveLink(Engine& engine, const Command&) {
    ScriptState& s = engine.script;
    s.currentAction = "givelink";
    s.linkItem = "give";
    const int clicked = engine.pointer.lastClickedItem;
    s.giveItem = engine.items.valid(clicked) ? engine.items[clicked].name : "";
    // The item last clicked: the click's target itself is gone once the button is
    // released, which happens before the click block runs.
    if (const int coin = coinItem(engine))
        engine.pointer.heldItem = coin;
    else if (itemOf(engine.schedule.interaction.hoverTarget))
        engine.pointer.heldItem = clicked;
    engine.schedule.interaction.linkPrefix = linkPrefix(engine, engine.header.giveConnective);
}

bool argumentIs(const Command& command, std::string_view word) { return toLower(command.arguments) == word; }

void cmdEnableMenu(Engine& engine, const Command& command) {
    engine.keyboard.menu.menuEnabled = !argumentIs(command, "false");
}

void cmdEnableMouse(Engine& engine, const Command& command) {
    const bool on = argumentIs(command, "true");
    engine.mouse.mouseDisabled = !on;
    engine.mouse.cursorShown = on;
}

void cmdShowMouse(Engine& engine, const Command& command) { engine.mouse.cursorShown = argumentIs(command, "true"); }

void cmdTaskbar(Engine& engine, const Command& command) {
    const bool on = argumentIs(command, "true") || argumentIs(command, "1");
    engine.taskbarActive = on;
    engine.taskbarEnabled = on;
}

// Ends the program through its normal shutdown once the current step is over.
void cmdQuit(Engine& engine, const Command&) { engine.sim.terminateRequested = true; }

void cmdTurnItOff(Engine& engine, const Command&) { engine.sim.processFrozen = !engine.sim.processFrozen; }

constexpr CommandRow kRows[] = {
    {"simclick", cmdSimClick},
    {"charsimclick", cmdCharSimClick},
    {"itemsimclick", cmdItemSimClick},
    {"command", cmdCommand},
    {"instmouse", cmdInstMouse},
    {"link", cmdLink, {"linkchar"}},
    {"givelink", cmdGiveLink},
    {"enablemenu", cmdEnableMenu},
    {"enablemouse", cmdEnableMouse},
    {"showmouse", cmdShowMouse},
    {"taskbar", cmdTaskbar},
    {"quit", cmdQuit},
    {"turnitoff", cmdTurnItOff},
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> interactionCommands() { return kRows; }

}  // namespace tessaly

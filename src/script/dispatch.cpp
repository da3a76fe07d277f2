// executeCommand: the prefix dispatch over the command table.
#include "script/dispatch.h"

#include <vector>

#include "script/interpreter.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

std::string Command::field(int n) const { return argField(arguments, n); }

namespace {

using Family = std::span<const CommandRow> (*)();

// The families in dispatch order.
constexpr std::array kFamilies = {controlFlowCommands, characterCommands, objectCommands, roomCommands,
                                  variableCommands,    textCommands,      savedGameCommands, effectCommands, soundCommands,
                                  interactionCommands};

// Commands executing commands (functions starting functions, after-skip commands)
// nest; a script that recurses without end is cut off here, by depth and by the
// number of commands one outermost command may set off.
constexpr int kMaxNesting = 64;
constexpr long long kMaxCommandsPerEntry = 100000;

struct DispatchTable {
    std::vector<CommandRow> rows;
    // Rows by the first character of their name, in table order: every row whose name
    // begins a line shares the line's first character.
    std::array<std::vector<const CommandRow*>, 256> byFirstChar;

    DispatchTable() {
        for (Family family : kFamilies)
            for (const CommandRow& row : family()) rows.push_back(row);
        for (const CommandRow& row : rows) byFirstChar[static_cast<unsigned char>(row.name[0])].push_back(&row);
    }
};

const DispatchTable& dispatchTable() {
    static const DispatchTable table;
    return table;
}

bool excluded(const CommandRow& row, std::string_view lowered) {
    for (std::string_view longer : row.excludes)
        if (!longer.empty() && startsWith(lowered, longer)) return true;
    return false;
}

class NestingGuard {
public:
    explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

std::span<const CommandRow> allCommandRows() { return dispatchTable().rows; }

void executeCommand(Engine& engine, std::string line) {
    ScriptState& s = engine.script;
    if (line.empty()) return;
    if (s.nestingDepth == 0) s.commandsThisEntry = 0;
    if (s.nestingDepth >= kMaxNesting || ++s.commandsThisEntry > kMaxCommandsPerEntry) {
        if (!s.nestingWarned) consoleLog(engine, std::string(1, kEngineMark) + "Script commands nest too deeply: " + line);
        s.nestingWarned = true;
        return;
    }
    NestingGuard guard(s.nestingDepth);
    const std::string lowered = toLower(line);
    const Command command{line, lowered, argumentsOf(line)};
    for (const CommandRow* row : dispatchTable().byFirstChar[static_cast<unsigned char>(lowered[0])])
        if (startsWith(lowered, row->name) && !excluded(*row, lowered)) row->handler(engine, command);
}

}  // namespace tessaly

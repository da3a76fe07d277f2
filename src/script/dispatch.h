// The command table. Each command family (one file in script/commands/) exports its
// rows; the registry in dispatch.cpp lists the families in their fixed order.
//
// A row runs for every line that begins with its name (compared lower-cased), so a
// line can run several handlers, in table order. Where one name begins another
// command's name, the row lists the longer names it must not run for.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// One command line as handlers see it.
struct Command {
    std::string_view line;     // as written
    std::string_view lowered;  // lower-cased
    std::string arguments;     // between "(" and ")", trimmed, in the line's own case

    // Field n (from 1), trimmed, one pair of double quotes removed.
    std::string field(int n) const;
};

using CommandHandler = void (*)(Engine& engine, const Command& command);

struct CommandRow {
    std::string_view name;
    CommandHandler handler;
    std::array<std::string_view, 2> excludes{};
};

// Rows are lower-case and each exclusion is a longer name beginning with the row's.
template <size_t N>
constexpr bool validRows(const CommandRow (&rows)[N]) {
    for (const CommandRow& row : rows) {
        if (row.name.empty() || !row.handler) return false;
        for (char c : row.name)
            if (c >= 'A' && c <= 'Z') return false;
        for (size_t i = 0; i < row.excludes.size(); ++i) {
            const std::string_view& longer = row.excludes[i];
            if (!longer.empty() && (longer.size() <= row.name.size() || longer.substr(0, row.name.size()) != row.name))
                return false;
        }
    }
    return true;
}

// The families, in dispatch order. A new family adds its function here and in the
// registry list of dispatch.cpp.
std::span<const CommandRow> controlFlowCommands();
std::span<const CommandRow> characterCommands();
std::span<const CommandRow> objectCommands();
std::span<const CommandRow> roomCommands();
std::span<const CommandRow> variableCommands();
std::span<const CommandRow> textCommands();
std::span<const CommandRow> soundCommands();
std::span<const CommandRow> interactionCommands();
std::span<const CommandRow> savedGameCommands();
std::span<const CommandRow> effectCommands();

// All rows in dispatch order (for tests and the console's command list).
std::span<const CommandRow> allCommandRows();

}  // namespace tessaly

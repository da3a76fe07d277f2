// The conditions of the script language (`if_bool`, `if_num`, ...), decided while a
// command is read.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

struct ConditionRow {
    std::string_view name;
    bool (*test)(Engine& engine, const std::string& arguments);  // arguments lower-cased
};

// The condition whose name begins the lowered statement, or nullptr.
const ConditionRow* findCondition(std::string_view lowered);

// Virtual-key code of a key name ("SPACE", "F1", "A"); -1 for an unknown name.
int virtualKeyCode(std::string_view upperName);

}  // namespace tessaly

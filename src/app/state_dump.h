// The state dump (--dump-state): the game state as JSON with fixed keys, for tests and
// tools. Texts are UTF-8; a field the engine does not keep yet is left out.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "world/engine.h"

namespace tessaly {

nlohmann::json stateToJson(const Engine& engine);

// Writes the dump; returns an error text naming the file when it cannot be written.
std::optional<std::string> writeStateDump(const Engine& engine, const std::filesystem::path& file);

}  // namespace tessaly

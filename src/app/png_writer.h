// Screenshots as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// Writes width x height RGBA pixels (rows top to bottom); an error text on failure.
std::optional<std::string> writePng(const std::filesystem::path& file, int width, int height,
                                    const std::vector<uint8_t>& rgba);

}  // namespace tessaly

// Writing ZIP archives (the packer tool and tests build game archives with it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

struct ZipEntry {
    std::string name;  // stored as given, any name is allowed (tests need hostile ones)
    std::string data;
};

// Writes a deflated archive, replacing any existing file. With a non-empty password the
// entries use traditional PKWARE encryption. Returns an error text, or nullopt on success.
std::optional<std::string> writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries,
                                    const std::string& password);

}  // namespace tessaly

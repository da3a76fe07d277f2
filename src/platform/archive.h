// The archive service: extraction of entries from password-protected ZIP archives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly {

struct ExtractResult {
    bool ok = true;
    std::string error;                   // names the archive; never contains the password
    std::vector<std::string> extracted;  // relative paths written, '/'-separated
    std::vector<std::string> refused;    // entry names refused because they would leave the target
};

class ArchiveService {
public:
    virtual ~ArchiveService() = default;

    // Extracts every entry whose name (or file name) matches one of the wildcard
    // patterns, case-insensitively, into targetDir, overwriting existing files. Entry
    // names that are absolute, contain "..", or would land outside targetDir are
    // refused. Backslashes in entry names are folder separators.
    virtual ExtractResult extract(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                                  const std::filesystem::path& targetDir, const std::string& password) = 0;

    // Whether an extraction is running (shutdown waits for it).
    virtual bool busy() const { return false; }
};

}  // namespace tessaly

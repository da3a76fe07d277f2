// The archive service: extraction of entries from password-protected ZIP archives.
#pragma once

#include <csignal>
#include <cstdint>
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

// What one extraction may write. Entry sizes are known from the archive's directory, so
// an entry above entryBytes, or one that would take the run past totalBytes or past the
// free space of the target, is refused before anything of it is written; an entry whose
// output grows past the size its directory gives is stopped and removed.
struct ExtractLimits {
    std::uint64_t entryBytes = std::uint64_t{4} << 30;
    std::uint64_t totalBytes = std::uint64_t{4} << 30;
};

class ArchiveService {
public:
    virtual ~ArchiveService() = default;

    // Extracts every entry whose name (or file name) matches one of the wildcard
    // patterns, case-insensitively, into targetDir, overwriting existing files. Entry
    // names that are absolute, contain "..", or would land outside targetDir are
    // refused. Backslashes in entry names are folder separators.
    virtual ExtractResult extract(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                                  const std::filesystem::path& targetDir, const std::string& password,
                                  const ExtractLimits& limits) = 0;
    ExtractResult extract(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                          const std::filesystem::path& targetDir, const std::string& password) {
        return extract(archive, patterns, targetDir, password, ExtractLimits{});
    }

    // A signal flag (SIGINT, SIGTERM) that ends a running extraction within a moment; its
    // partial file is removed and the result is an error.
    void setStopSignal(const volatile std::sig_atomic_t* stopSignal) { stopSignal_ = stopSignal; }
    bool stopRequested() const { return stopSignal_ && *stopSignal_; }

    // Whether an extraction is running (shutdown waits for it).
    virtual bool busy() const { return false; }

private:
    const volatile std::sig_atomic_t* stopSignal_ = nullptr;
};

}  // namespace tessaly

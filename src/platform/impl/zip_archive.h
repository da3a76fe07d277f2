// The archive service on libzip: traditional PKWARE encryption, extraction by pattern.
#pragma once

#include <cstdint>

#include "platform/archive.h"

namespace tessaly {

class ZipArchiveService : public ArchiveService {
public:
    // Entries larger than this are refused as an error rather than filling the disk.
    static constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{4} << 30;

    ExtractResult extract(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                          const std::filesystem::path& targetDir, const std::string& password) override;
};

}  // namespace tessaly

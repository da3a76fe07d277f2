// The archive service on libzip: traditional PKWARE encryption, extraction by pattern.
#pragma once

#include "platform/archive.h"

namespace tessaly {

class ZipArchiveService : public ArchiveService {
public:
    using ArchiveService::extract;
    ExtractResult extract(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                          const std::filesystem::path& targetDir, const std::string& password,
                          const ExtractLimits& limits) override;
};

}  // namespace tessaly

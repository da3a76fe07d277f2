// Archives whose entries are long runs of zeros: a few hundred MB of declared size take a
// few hundred KB on disk. The zeros are produced while the archive is written, never held.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::test {

struct ZeroEntry {
    std::string name;
    std::uint64_t bytes = 0;
};

namespace detail {

struct ZeroSource {
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

inline zip_int64_t readZeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<ZeroSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN: source->offset = 0; return 0;
        case ZIP_SOURCE_READ: {
            zip_uint64_t n = std::min<zip_uint64_t>(length, source->size - source->offset);
            std::memset(data, 0, n);
            source->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source->size;
            stat->mtime = 1700000000;  // traditional encryption derives its check byte from it
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
        case ZIP_SOURCE_FREE: delete source; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

}  // namespace detail

// Writes a deflated archive (encrypted when a password is given) of zero-filled entries.
inline void writeZeroArchive(const std::filesystem::path& file, const std::vector<ZeroEntry>& entries,
                             const std::string& password) {
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const ZeroEntry& entry : entries) {
        zip_source_t* source = zip_source_function(zip, detail::readZeros, new detail::ZeroSource{entry.bytes, 0});
        ASSERT_NE(source, nullptr);
        zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        auto at = static_cast<zip_uint64_t>(index);
        ASSERT_EQ(zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 1), 0);
        if (!password.empty()) {
            ASSERT_EQ(zip_file_set_encryption(zip, at, ZIP_EM_TRAD_PKWARE, password.c_str()), 0);
        }
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

}  // namespace tessaly::test

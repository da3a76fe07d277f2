#include "platform/impl/zip_writer.h"

#include <zip.h>

#include <fstream>

namespace tessaly {

namespace {

std::string archiveError(const std::filesystem::path& file, zip_t* zip) {
    return file.filename().string() + ": " + zip_strerror(zip);
}

// Adds one deflated (and, with a password, encrypted) entry. The data must outlive
// zip_close, which is when libzip reads it.
bool addEntry(zip_t* zip, const ZipEntry& entry, const std::string& password) {
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    if (!source) return false;
    zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 0) != 0) return false;
    return password.empty() || zip_file_set_encryption(zip, at, ZIP_EM_TRAD_PKWARE, password.c_str()) == 0;
}

// libzip removes an archive without entries on close; an empty one is still a valid
// archive to hand to a reader, so its end record is written directly.
std::optional<std::string> writeEmptyZip(const std::filesystem::path& file) {
    static constexpr char kEndRecord[22] = {'P', 'K', 5, 6};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(kEndRecord, sizeof kEndRecord);
    if (!out.flush()) return file.filename().string() + ": cannot write the file";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries,
                                    const std::string& password) {
    if (entries.empty()) return writeEmptyZip(file);
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = file.filename().string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return text;
    }
    for (const ZipEntry& entry : entries) {
        if (!addEntry(zip, entry, password)) {
            std::string text = archiveError(file, zip) + " (entry '" + entry.name + "')";
            zip_discard(zip);
            return text;
        }
    }
    if (zip_close(zip) != 0) {
        std::string text = archiveError(file, zip);
        zip_discard(zip);
        return text;
    }
    return std::nullopt;
}

}  // namespace tessaly

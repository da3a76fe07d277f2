#include "platform/impl/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view baseName(std::string_view name) {
    size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool matchesAny(const std::vector<std::string>& patterns, std::string_view name) {
    std::string_view base = baseName(name);
    for (const std::string& pattern : patterns)
        if (wildcardMatch(pattern, name) || wildcardMatch(pattern, base)) return true;
    return false;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

bool isPasswordFailure(int code) {
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD || code == ZIP_ER_CRC;
}

// One extraction run: entries are handled one at a time; the first error is kept and
// the remaining entries are still tried.
class Extraction {
public:
    Extraction(zip_t* zip, std::string archiveName, const fs::path& targetDir, const std::string& password,
               const ExtractLimits& limits, const ArchiveService& service)
        : zip_(zip),
          archiveName_(std::move(archiveName)),
          targetDir_(targetDir),
          password_(password),
          limits_(limits),
          service_(service) {}

    void entry(zip_uint64_t index, const std::vector<std::string>& patterns) {
        // Raw bytes: names are matched against game text as stored and written as they are.
        const char* rawName = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
        if (!rawName) return;
        std::string name = rawName;
        if (!matchesAny(patterns, name)) return;
        auto parts = safeRelativeComponents(name);
        if (!parts) return refuse(name);
        if (parts->empty()) return;
        fs::path target = targetDir_;
        for (const std::string& part : *parts) target /= part;
        if (!isInside(targetDir_, target)) return refuse(name);
        if (isSeparator(name.back())) return makeFolder(target, name);
        writeFile(index, name, target, joined(*parts));
    }

    ExtractResult result;

private:
    void refuse(const std::string& name) { result.refused.push_back(name); }

    void fail(const std::string& what) {
        if (result.ok) result.error = archiveName_ + ": " + what;
        result.ok = false;
    }

    void makeFolder(const fs::path& target, const std::string& name) {
        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec) fail("cannot create folder for entry '" + name + "'");
    }

    EntryPtr open(zip_uint64_t index) {
        zip_file_t* file = password_.empty() ? zip_fopen_index(zip_, index, 0)
                                             : zip_fopen_index_encrypted(zip_, index, 0, password_.c_str());
        return EntryPtr(file);
    }

    std::string readError(zip_error_t* error, const std::string& name) {
        if (encrypted_ && isPasswordFailure(zip_error_code_zip(error)))
            return "wrong password or corrupt entry '" + name + "'";
        return "corrupt entry '" + name + "' (" + zip_error_strerror(error) + ")";
    }

    // Streams the entry into a hidden file beside the target and renames it at the end,
    // so a failed read never leaves a partial file under the real name.
    void writeFile(zip_uint64_t index, const std::string& name, const fs::path& target, const std::string& relative) {
        if (service_.stopRequested()) return fail("extraction stopped");
        zip_stat_t stat;
        if (zip_stat_index(zip_, index, 0, &stat) != 0) return fail("corrupt entry '" + name + "'");
        encrypted_ = !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method != ZIP_EM_NONE;
        if (!(stat.valid & ZIP_STAT_SIZE)) return fail("corrupt entry '" + name + "'");
        if (auto refusal = sizeRefusal(stat.size)) return fail("entry '" + name + "' refused: " + *refusal);
        declared_ = stat.size;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail("cannot create folder for entry '" + name + "'");
        EntryPtr entry = open(index);
        if (!entry) return fail(readError(zip_get_error(zip_), name));
        fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
        if (auto error = copyOut(entry.get(), temp, name)) {
            fs::remove(temp, ec);
            return fail(*error);
        }
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            return fail("cannot write entry '" + name + "'");
        }
        written_ += declared_;
        result.extracted.push_back(relative);
    }

    // Why an entry of this declared size is not written, or nullopt.
    std::optional<std::string> sizeRefusal(std::uint64_t size) const {
        const std::string bytes = std::to_string(size) + " bytes";
        if (size > limits_.entryBytes)
            return bytes + " is more than its use allows (" + std::to_string(limits_.entryBytes) + ")";
        if (size > limits_.totalBytes - std::min(written_, limits_.totalBytes))
            return bytes + " would take the archive past " + std::to_string(limits_.totalBytes) + " bytes written";
        std::error_code ec;
        fs::space_info space = fs::space(targetDir_, ec);
        if (!ec && size > space.available) return bytes + " do not fit on the disk";
        return std::nullopt;
    }

    std::optional<std::string> copyOut(zip_file_t* entry, const fs::path& temp, const std::string& name) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write entry '" + name + "'";
        std::array<char, 64 * 1024> buffer;
        std::uint64_t total = 0;
        for (;;) {
            zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
            if (got < 0) return readError(zip_file_get_error(entry), name);
            if (got == 0) break;
            total += static_cast<std::uint64_t>(got);
            // The directory's size was checked; an entry that grows past it lies.
            if (total > declared_) return "entry '" + name + "' is larger than the archive's directory says";
            if (service_.stopRequested()) return std::string("extraction stopped");
            if (!out.write(buffer.data(), got)) return "cannot write entry '" + name + "'";
        }
        if (!out.flush()) return "cannot write entry '" + name + "'";
        return std::nullopt;
    }

    zip_t* zip_;
    std::string archiveName_;
    fs::path targetDir_;
    const std::string& password_;
    const ExtractLimits& limits_;
    const ArchiveService& service_;
    std::uint64_t declared_ = 0;  // of the entry being read
    std::uint64_t written_ = 0;   // by this run
    bool encrypted_ = false;  // of the entry being read: decides how a read failure is worded
};

std::string openError(int code, const fs::path& archive) {
    std::error_code ec;
    if (code == ZIP_ER_NOENT && !fs::exists(archive, ec)) return "archive not found";
    // The library also answers "no such file" for an archive whose directory points
    // beyond its end (a size of 0xFFFFFFFF); the file is there, so it is damaged.
    if (code == ZIP_ER_NOENT || code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
        return "damaged archive: its table of contents cannot be read";
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = std::string("cannot open archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    return text;
}

}  // namespace

ExtractResult ZipArchiveService::extract(const fs::path& archive, const std::vector<std::string>& patterns,
                                         const fs::path& targetDir, const std::string& password,
                                         const ExtractLimits& limits) {
    std::string archiveName = archive.filename().string();
    int code = 0;
    ZipPtr zip(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!zip) return {false, archiveName + ": " + openError(code, archive), {}, {}};
    std::error_code ec;
    fs::create_directories(targetDir, ec);
    if (ec) return {false, archiveName + ": cannot create the folder " + targetDir.string(), {}, {}};

    Extraction run(zip.get(), archiveName, targetDir, password, limits, *this);
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count && !stopRequested(); ++i) run.entry(static_cast<zip_uint64_t>(i), patterns);
    if (stopRequested() && run.result.ok) run.result = {false, archiveName + ": extraction stopped", {}, {}};
    return run.result;
}

}  // namespace tessaly

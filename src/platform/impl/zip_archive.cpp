#include "platform/impl/zip_archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// The bytes of one entry, decrypted and uncompressed.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    // Bytes read into out, 0 at the end, -1 on an error (then error() says which).
    virtual zip_int64_t read(char* out, std::size_t size) = 0;
    virtual zip_error_t* error() = 0;
};

// Through libzip's own reader.
class LibzipReader final : public EntryReader {
public:
    explicit LibzipReader(zip_file_t* file) : file_(file) {}
    zip_int64_t read(char* out, std::size_t size) override { return zip_fread(file_.get(), out, size); }
    zip_error_t* error() override { return zip_file_get_error(file_.get()); }

private:
    EntryPtr file_;
};

// Traditional PKWARE decryption with the keys updated from a table, then inflating or
// copying: libzip updates the keys through two zlib calls a byte, so that decrypting a
// picture took twice as long as inflating it; this loop takes about two thirds of that.
// Reads the entry's stored bytes through libzip and checks what libzip checks, with the
// same error codes: the password check byte (the CRC's or the DOS time's high byte),
// the data, the CRC and the size.
class PkwareReader final : public EntryReader {
public:
    PkwareReader(zip_file_t* raw, const zip_stat_t& stat, const std::string& password)
        : raw_(raw), stat_(stat), stored_(stat.comp_method == ZIP_CM_STORE) {
        zip_error_init(&error_);
        for (char c : password) update(keys_, static_cast<std::uint8_t>(c));
        if (!stored_ && inflateInit2(&stream_, -MAX_WBITS) != Z_OK) fail(ZIP_ER_MEMORY);
        inflating_ = !stored_ && !failed_;
        remaining_ = stat.comp_size;
    }
    ~PkwareReader() override {
        if (ahead_) {
            {
                std::lock_guard lock(ahead_->mutex);
                ahead_->stop = true;
                ahead_->changed.notify_all();
            }
            ahead_->thread.join();
        }
        if (inflating_) inflateEnd(&stream_);
        zip_error_fini(&error_);
    }

    // Only what this reader knows how to read takes it; everything else stays with libzip.
    static bool handles(const zip_stat_t& stat, const std::string& password) {
        constexpr zip_uint64_t needed = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE |
                                        ZIP_STAT_SIZE | ZIP_STAT_CRC;
        return !password.empty() && (stat.valid & needed) == needed &&
               stat.encryption_method == ZIP_EM_TRAD_PKWARE &&
               (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE);
    }

    zip_int64_t read(char* out, std::size_t size) override {
        if (failed_) return -1;
        if (!headerChecked_ && !checkHeader()) return -1;
        std::size_t produced = 0;
        while (produced == 0 && !ended_ && size > 0) {
            if (available_ == 0 && remaining_ > 0 && !fillInput()) return -1;
            produced = stored_ ? copyStored(out, size) : inflateSome(out, size);
            if (failed_) return -1;
        }
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
        total_ += produced;
        if (ended_ && !finishChecked_) {
            finishChecked_ = true;
            if (total_ != stat_.size) return fail(ZIP_ER_INCONS);
            if (crc_ != stat_.crc) return fail(ZIP_ER_CRC);
        }
        return static_cast<zip_int64_t>(produced);
    }

    zip_error_t* error() override { return failed_ ? &error_ : zip_file_get_error(raw_.get()); }

private:
    static constexpr std::size_t kHeaderBytes = 12;

    // The keys live in locals while a buffer is decrypted: stores through the byte
    // pointer could otherwise alias them and slow every byte down.
    void decrypt(std::uint8_t* bytes, std::size_t count) {
        std::array<std::uint32_t, 3> keys = keys_;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t temp = (keys[2] | 2) & 0xFFFF;
            bytes[i] ^= static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
            update(keys, bytes[i]);
        }
        keys_ = keys;
    }

    void update(std::array<std::uint32_t, 3>& keys, std::uint8_t plain) const {
        keys[0] = crcTable_[(keys[0] ^ plain) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813 + 1;
        keys[2] = crcTable_[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    }

    zip_int64_t fail(int code, int zlibCode = 0) {
        zip_error_set(&error_, code, zlibCode);
        failed_ = true;
        return -1;
    }

    // Reads exactly size stored bytes (fewer only at the entry's end).
    bool readRaw(std::uint8_t* into, std::size_t size, std::size_t& got) {
        got = 0;
        while (got < size) {
            const zip_int64_t n = zip_fread(raw_.get(), into + got, size - got);
            if (n < 0) return false;  // libzip's own error, reported through error()
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The password is right when the last header byte is the high byte of the entry's
    // CRC or, for entries written as a stream, of its DOS modification time.
    bool checkHeader() {
        headerChecked_ = true;
        std::array<std::uint8_t, kHeaderBytes> header{};
        std::size_t got = 0;
        if (stat_.comp_size < kHeaderBytes) return fail(ZIP_ER_EOF), false;
        if (!readRaw(header.data(), kHeaderBytes, got)) return false;
        if (got != kHeaderBytes) return fail(ZIP_ER_EOF), false;
        decrypt(header.data(), header.size());
        remaining_ -= kHeaderBytes;
        const std::uint8_t check = header.back();
        bool ok = check == (stat_.crc >> 24);
        if (stat_.valid & ZIP_STAT_MTIME) {
            std::tm local{};
            if (localtime_r(&stat_.mtime, &local)) {
                const unsigned dosTime = unsigned(local.tm_hour) << 11 | unsigned(local.tm_min) << 5 |
                                         unsigned(local.tm_sec) >> 1;
                ok = ok || check == (dosTime >> 8);
            }
        }
        if (!ok) return fail(ZIP_ER_WRONGPASSWD), false;
        if (remaining_ >= kAheadFrom) startReadingAhead();
        return true;
    }

    // A large entry is read and decrypted on a thread of its own, a few chunks ahead,
    // while this one inflates and writes: each takes about as long as the other. From
    // here on only that thread uses the entry's file and the keys.
    static constexpr zip_uint64_t kAheadFrom = 256 * 1024;
    static constexpr std::size_t kChunks = 4, kChunkBytes = 64 * 1024;

    struct Ahead {
        std::mutex mutex;
        std::condition_variable changed;
        std::array<std::vector<std::uint8_t>, kChunks> chunks;
        std::array<std::size_t, kChunks> sizes{};
        std::uint64_t made = 0, released = 0;  // chunks decrypted; chunks given back to be filled again
        bool stop = false, finished = false;
        bool readFailed = false;  // libzip's error, which error() then reports
        int errorCode = ZIP_ER_OK;
        std::thread thread;
    };

    void startReadingAhead() {
        auto ahead = std::make_unique<Ahead>();
        for (auto& chunk : ahead->chunks) chunk.resize(kChunkBytes);
        try {
            ahead->thread = std::thread(&PkwareReader::readAhead, this, ahead.get(), remaining_);
        } catch (const std::system_error&) {
            return;  // no thread to be had: this one reads as well
        }
        ahead_ = std::move(ahead);
    }

    void readAhead(Ahead* a, zip_uint64_t toRead) {
        for (;;) {
            std::size_t slot = 0;
            {
                std::unique_lock lock(a->mutex);
                a->changed.wait(lock, [a] { return a->stop || a->made - a->released < kChunks; });
                if (a->stop) return;
                slot = a->made % kChunks;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<zip_uint64_t>(toRead, kChunkBytes));
            std::size_t got = 0;
            const bool read = readRaw(a->chunks[slot].data(), want, got);
            if (read && got == want) decrypt(a->chunks[slot].data(), got);
            std::lock_guard lock(a->mutex);
            if (!read) {
                a->readFailed = a->finished = true;
            } else if (got != want) {
                a->errorCode = ZIP_ER_EOF;
                a->finished = true;
            } else {
                a->sizes[slot] = got;
                ++a->made;
                toRead -= got;
                a->finished = toRead == 0;
            }
            a->changed.notify_all();
            if (a->finished) return;
        }
    }

    // The next decrypted chunk; the one taken before goes back to be filled again.
    bool takeAhead() {
        Ahead& a = *ahead_;
        std::unique_lock lock(a.mutex);
        if (holding_) {
            ++a.released;
            holding_ = false;
            a.changed.notify_all();
        }
        a.changed.wait(lock, [&a] { return a.made > a.released || a.finished; });
        if (a.made > a.released) {
            const std::size_t slot = a.released % kChunks;
            next_ = a.chunks[slot].data();
            available_ = a.sizes[slot];
            remaining_ -= available_;
            holding_ = true;
            return true;
        }
        if (a.readFailed) return false;
        return fail(a.errorCode == ZIP_ER_OK ? ZIP_ER_EOF : a.errorCode), false;
    }

    bool fillInput() {
        if (ahead_) return takeAhead();
        const std::size_t want = static_cast<std::size_t>(std::min<zip_uint64_t>(remaining_, input_.size()));
        std::size_t got = 0;
        if (!readRaw(input_.data(), want, got)) return false;
        if (got != want) return fail(ZIP_ER_EOF), false;
        decrypt(input_.data(), got);
        remaining_ -= got;
        next_ = input_.data();
        available_ = got;
        return true;
    }

    std::size_t copyStored(char* out, std::size_t size) {
        const std::size_t n = std::min(size, available_);
        std::copy_n(next_, n, reinterpret_cast<std::uint8_t*>(out));
        next_ += n;
        available_ -= n;
        ended_ = available_ == 0 && remaining_ == 0;
        return n;
    }

    std::size_t inflateSome(char* out, std::size_t size) {
        stream_.next_in = next_;
        stream_.avail_in = static_cast<uInt>(available_);
        stream_.next_out = reinterpret_cast<Bytef*>(out);
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        const int result = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(stream_.next_out) - out);
        next_ = stream_.next_in;
        available_ = stream_.avail_in;
        if (result == Z_STREAM_END) {
            ended_ = true;
        } else if (result == Z_BUF_ERROR && available_ == 0 && remaining_ == 0) {
            fail(ZIP_ER_EOF);  // the stored data ends inside the stream
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            fail(ZIP_ER_ZLIB, result);
        }
        return produced;
    }

    EntryPtr raw_;
    zip_stat_t stat_;
    bool stored_;
    const z_crc_t* crcTable_ = get_crc_table();
    std::array<std::uint32_t, 3> keys_{0x12345678, 0x23456789, 0x34567890};
    z_stream stream_{};
    std::array<std::uint8_t, 64 * 1024> input_{};
    std::uint8_t* next_ = nullptr;
    std::size_t available_ = 0;
    zip_uint64_t remaining_ = 0;  // stored bytes not read yet
    zip_uint64_t total_ = 0;      // bytes produced
    uLong crc_ = crc32(0, nullptr, 0);
    zip_error_t error_;
    bool failed_ = false, inflating_ = false, headerChecked_ = false, ended_ = false, finishChecked_ = false;
    std::unique_ptr<Ahead> ahead_;
    bool holding_ = false;  // a chunk of ahead_ is being inflated
};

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

    std::unique_ptr<EntryReader> open(zip_uint64_t index, const zip_stat_t& stat) {
        if (PkwareReader::handles(stat, password_)) {
            zip_file_t* raw = zip_fopen_index(zip_, index, ZIP_FL_ENCRYPTED);
            return raw ? std::make_unique<PkwareReader>(raw, stat, password_) : nullptr;
        }
        zip_file_t* file = password_.empty() ? zip_fopen_index(zip_, index, 0)
                                             : zip_fopen_index_encrypted(zip_, index, 0, password_.c_str());
        return file ? std::make_unique<LibzipReader>(file) : nullptr;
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
        std::unique_ptr<EntryReader> entry = open(index, stat);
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

    std::optional<std::string> copyOut(EntryReader* entry, const fs::path& temp, const std::string& name) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write entry '" + name + "'";
        std::array<char, 64 * 1024> buffer;
        std::uint64_t total = 0;
        for (;;) {
            zip_int64_t got = entry->read(buffer.data(), buffer.size());
            if (got < 0) return readError(entry->error(), name);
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

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDriveLetter(std::string_view path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The entry of dir whose name equals component ignoring case; exact spelling first.
std::optional<std::string> matchInFolder(const fs::path& dir, const std::string& component) {
    std::error_code ec;
    if (fs::exists(dir / component, ec)) return component;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (equalsNoCase(name, component) && (!best || name < *best)) best = std::move(name);
    }
    return best;
}

}  // namespace

std::optional<std::vector<std::string>> safeRelativeComponents(std::string_view path) {
    if (path.empty()) return std::vector<std::string>{};
    if (isSeparator(path.front()) || hasDriveLetter(path)) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string_view part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::optional<fs::path> resolveInside(const fs::path& base, std::string_view relativeWindowsPath) {
    auto parts = safeRelativeComponents(relativeWindowsPath);
    if (!parts) return std::nullopt;
    fs::path result = base;
    bool existing = true;
    for (const std::string& part : *parts) {
        std::optional<std::string> found = existing ? matchInFolder(result, part) : std::nullopt;
        existing = found.has_value();
        result /= found ? *found : part;
    }
    return result;
}

std::optional<fs::path> findFirstMatching(const fs::path& dir, std::string_view pattern) {
    std::error_code ec;
    std::optional<fs::path> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const fs::path& candidate = it->path();
        if (!wildcardMatch(pattern, candidate.filename().string())) continue;
        if (!best || candidate.filename() < best->filename()) best = candidate;
    }
    return best;
}

bool isInside(const fs::path& base, const fs::path& path) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(base, ec);
    if (ec) return false;
    fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // A trailing separator leaves an empty last element in root; it does not count.
    return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

namespace {

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

namespace {

// Creates the temporary file beside the target exclusively and without following a link,
// so that a link planted under its name cannot redirect the write. A stale plain file
// left by an interrupted write is removed first; anything else in the way is refused.
int createTemporary(const fs::path& temporary, std::string& error) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
        struct stat status {};
        if (::lstat(temporary.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            error = temporary.string() + " is in the way and is not a plain file: remove it";
            return -1;
        }
        if (::unlink(temporary.c_str()) != 0) break;
    }
    error = temporary.string() + ": cannot be created (" + std::strerror(errno) + ")";
    return -1;
}

}  // namespace

// The file is flushed to the disk before the rename, so that a crash right after it
// cannot leave an empty file in the old one's place. The rename replaces a link at the
// final name itself, never the file it points to.
std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view contents) {
    fs::path temporary = path;
    temporary += ".tmp";
    std::string error;
    const int fd = createTemporary(temporary, error);
    if (fd < 0) return path.string() + ": cannot be written: " + error;
    auto failed = [&](int code) -> std::optional<std::string> {
        ::unlink(temporary.c_str());
        return path.string() + ": cannot be written (" + std::strerror(code) + ")";
    };
    const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) return failed(written ? errno : writeError);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return failed(errno);
    return std::nullopt;
}

namespace {

std::string byteCount(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

// Opened without blocking (a FIFO or a device in the file's place would otherwise hold
// the program in open() or feed it without end) and read only when it is a regular file;
// a file that grows while it is read is still cut at the limit.
std::optional<std::string> readSmallFile(const fs::path& path, size_t maxBytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "it is not a regular file";
        return std::nullopt;
    }
    if (static_cast<uint64_t>(status.st_size) > maxBytes) {
        error = "the file is larger than " + byteCount(maxBytes);
        return std::nullopt;
    }
    std::string contents(static_cast<size_t>(status.st_size), '\0');
    size_t have = 0;
    for (;;) {
        if (have == contents.size()) {
            if (contents.size() > maxBytes) {
                error = "the file is larger than " + byteCount(maxBytes);
                return std::nullopt;
            }
            contents.resize(std::min(maxBytes + 1, std::max<size_t>(contents.size() * 2, 4096)));
        }
        const ssize_t got = ::read(fd, contents.data() + have, contents.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "the file cannot be read (" + std::string(std::strerror(errno)) + ")";
            return std::nullopt;
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    contents.resize(have);
    return contents;
}

PrivateFolder::PrivateFolder(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace tessaly


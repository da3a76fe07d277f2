#include "platform/files.h"

#include <algorithm>
#include <cctype>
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

}  // namespace tessaly

namespace tessaly {

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::path temp = file;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return file.string() + ": cannot be written";
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, file, error);
    if (!error) return std::nullopt;
    std::filesystem::remove(temp, error);
    return file.string() + ": cannot be written";
}

}  // namespace tessaly

#include "script/stored_values.h"

#include <system_error>
#include <vector>

#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Values a game keeps across runs; a file far beyond that is not one of ours.
constexpr size_t kMaxStoredValueBytes = size_t{16} << 20;

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

// Reads the file into `stored` unless it holds that file already. A missing file holds
// no lines.
std::optional<std::string> load(StoredValueFile& stored, const std::filesystem::path& file) {
    if (stored.loadedFrom == file) return std::nullopt;
    std::error_code ec;
    std::vector<std::string> lines;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        std::string reason;
        const std::optional<std::string> text = readSmallFile(file, kMaxStoredValueBytes, reason);
        if (!text) return file.string() + ": cannot be read: " + reason;
        lines = splitLines(*text);
    }
    stored.lines = std::move(lines);
    stored.loadedFrom = file;
    return std::nullopt;
}

}  // namespace

std::string readKey(StoredValueFile& stored, const std::filesystem::path& file, const std::string& key,
                    std::string& error) {
    std::string result = "-1";
    if (auto failed = load(stored, file)) {
        error = *failed;
        return result;
    }
    const std::string head = key + " =";
    for (const std::string& line : stored.lines)
        if (startsWith(line, head)) result = line.size() > key.size() + 3 ? line.substr(key.size() + 3) : "";
    return result;
}

std::optional<std::string> writeKey(StoredValueFile& stored, const std::filesystem::path& file, const std::string& key,
                                    const std::string& value) {
    if (auto failed = load(stored, file)) return failed;
    std::vector<std::string> lines = stored.lines;
    const std::string head = key + " =";
    const std::string entry = key + " = " + value;
    bool replaced = false;
    for (std::string& line : lines) {
        if (startsWith(line, head)) {
            line = entry;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back(entry);

    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    if (auto failed = writeFileAtomically(file, content)) return failed;
    stored.lines = std::move(lines);
    return std::nullopt;
}

}  // namespace tessaly

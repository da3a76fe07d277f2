#include "script/stored_values.h"

#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Values a game keeps across runs; a file far beyond that is not one of ours.
constexpr size_t kMaxStoredValueBytes = size_t{16} << 20;

// Calls visit(line, start, end) for each line of the text, without its line break;
// start and end delimit the line with its break.
template <class Visit>
void forEachLine(std::string_view text, Visit visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        const size_t end = stop == std::string_view::npos ? text.size() : stop + 1;
        std::string_view line = text.substr(start, (stop == std::string_view::npos ? text.size() : stop) - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line, start, end);
        start = end;
    }
}

// The file's lines, each ended by "\r\n" as the file is written.
std::string normalized(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    forEachLine(text, [&](std::string_view line, size_t, size_t) {
        out += line;
        out += "\r\n";
    });
    return out;
}

// Reads the file into `stored` unless it holds that file already. A missing file holds
// no lines.
std::optional<std::string> load(StoredValueFile& stored, const std::filesystem::path& file) {
    if (stored.loadedFrom == file) return std::nullopt;
    std::error_code ec;
    std::string text;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        std::string reason;
        const std::optional<std::string> contents = readSmallFile(file, kMaxStoredValueBytes, reason);
        if (!contents) return file.string() + ": cannot be read: " + reason;
        text = normalized(*contents);
    }
    stored.text = std::move(text);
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
    forEachLine(stored.text, [&](std::string_view line, size_t, size_t) {
        if (startsWith(line, head)) result = line.size() > key.size() + 3 ? std::string(line.substr(key.size() + 3)) : "";
    });
    return result;
}

std::optional<std::string> writeKey(StoredValueFile& stored, const std::filesystem::path& file, const std::string& key,
                                    const std::string& value) {
    if (auto failed = load(stored, file)) return failed;
    const std::string head = key + " =";
    const std::string entry = key + " = " + value + "\r\n";
    std::string content;
    content.reserve(stored.text.size() + entry.size());
    bool replaced = false;
    forEachLine(stored.text, [&](std::string_view line, size_t start, size_t end) {
        if (startsWith(line, head)) {
            content += entry;
            replaced = true;
        } else {
            content.append(stored.text, start, end - start);
        }
    });
    if (!replaced) content += entry;
    if (auto failed = writeFileAtomically(file, content)) return failed;
    stored.text = std::move(content);
    return std::nullopt;
}

}  // namespace tessaly

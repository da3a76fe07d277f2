#include "script/stored_values.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "world/text.h"

namespace tessaly {

namespace {

bool readLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace

std::string readKey(const std::filesystem::path& file, const std::string& key) {
    std::vector<std::string> lines;
    std::string result = "-1";
    if (!readLines(file, lines)) return result;
    const std::string head = key + " =";
    for (const std::string& line : lines)
        if (startsWith(line, head)) result = line.size() > key.size() + 3 ? line.substr(key.size() + 3) : "";
    return result;
}

bool writeKey(const std::filesystem::path& file, const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    readLines(file, lines);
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

    // A crash while writing must not lose the stored values: write beside, then rename.
    const std::filesystem::path temp = file.parent_path() / "temp.tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const std::string& line : lines) out << line << "\r\n";
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, file, error);
    if (!error) return true;
    std::filesystem::remove(temp, error);
    return false;
}

}  // namespace tessaly

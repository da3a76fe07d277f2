// A fresh folder under the system temp folder, removed with everything in it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessaly::test {

// Owns one folder for its lifetime. Copying is deleted so that two objects can never remove the
// same folder.
class TempFolder {
public:
    TempFolder() {
        // The process id plus a counter shared by every instance keeps each name distinct, both
        // within a run and across test processes running at once.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tessaly-archive-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clearing first removes anything left by an earlier process that had the same process id.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Missing parent folders are created first. The temporary stream closes at the end of the
// statement, so the file is complete when the call returns.
inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file and symbolic link below dir, as sorted '/'-separated relative paths.
inline std::vector<std::string> filesBelow(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    // is_directory follows links, so a link to a folder also passes the is_symlink test and is
    // listed. The iterator does not descend into such links by default.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory() || entry.is_symlink())
            out.push_back(std::filesystem::relative(entry.path(), dir).generic_string());
    // Sorting in byte order gives tests a stable list to compare against.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tessaly::test

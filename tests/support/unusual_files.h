// Things other than a plain file under a name the program reads: each is planted at the
// path, and the program must refuse it at once with the reason given.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessaly::test {

struct UnusualFile {
    const char* label;
    void (*plant)(const std::filesystem::path& file);
    const char* reason;  // part of the message
};

// A FIFO (opening it for reading would wait for a writer) and a link to a device that
// never ends.
inline std::vector<UnusualFile> fifoAndDevice() {
    return {{"fifo", [](const std::filesystem::path& f) { ::mkfifo(f.c_str(), 0644); }, "not a regular file"},
            {"device", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
             "not a regular file"}};
}

inline void writeFilled(const std::filesystem::path& file, size_t bytes) {
    std::ofstream(file, std::ios::binary) << std::string(bytes, '#');
}

}  // namespace tessaly::test

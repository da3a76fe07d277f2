// Files and folders for paths written on Windows: backslashes, any letter case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Splits a relative Windows path ("\" or "/" separated) into its components, dropping
// empty and "." components. Returns nullopt for an absolute path, a drive letter or a
// ".." component: such a path could point outside the folder it is meant for.
std::optional<std::vector<std::string>> safeRelativeComponents(std::string_view relativeWindowsPath);

// Resolves a relative Windows path inside base, matching each component against the
// folder's entries case-insensitively (an exact match wins; among several others the
// first by name). From the first component that does not exist the rest is appended as
// written, so the result can also name a file to be created. Returns nullopt when the
// path is refused by safeRelativeComponents.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& base,
                                                   std::string_view relativeWindowsPath);

// The first regular file in dir (by name, for determinism) whose name matches the
// wildcard pattern case-insensitively; nullopt when none or dir cannot be read.
std::optional<std::filesystem::path> findFirstMatching(const std::filesystem::path& dir, std::string_view pattern);

// Whether path lies inside base (or is base) once both are made absolute and existing
// symbolic links are followed.
bool isInside(const std::filesystem::path& base, const std::filesystem::path& path);

// A new folder under the system's temporary folder that only this user can use
// (mkdtemp), removed with everything in it when it goes out of scope; an empty path
// when none could be made.
class PrivateFolder {
public:
    explicit PrivateFolder(std::string_view prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole file, when it is a regular file no larger than maxBytes; otherwise the error
// says why ("it is not a regular file", "the file is larger than 64 KB", ...). Never
// waits on a FIFO or device found under the name.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, size_t maxBytes, std::string& error);

}  // namespace tessaly

namespace tessaly {

// Replaces file with content so that it is never seen half written: the content goes
// to a file beside it (name + ".tmp", created exclusively, never through a link) first,
// which then takes its place. An error text on failure (the old file is then left as it
// was).
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace tessaly

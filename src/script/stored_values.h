// strings.sav and nums.sav: "key = value" lines in the saves folder through which
// values outlive the running game.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly {

// The value of the last line for the key; "-1" when there is none or no file.
std::string readKey(const std::filesystem::path& file, const std::string& key);

// Replaces every line of the key (or appends one) and puts the new file in place
// atomically. Returns false when the file cannot be written.
bool writeKey(const std::filesystem::path& file, const std::string& key, const std::string& value);

}  // namespace tessaly

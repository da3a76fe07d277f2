// strings.sav and nums.sav: "key = value" lines in the saves folder through which
// values outlive the running game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "world/save_state.h"

namespace tessaly {

// The value of the last line for the key; "-1" when there is none or no file. The file
// is read into `stored` at the first use and not again; a file that cannot be read (not
// a regular file, too large) gives "-1" and the reason in `error`.
std::string readKey(StoredValueFile& stored, const std::filesystem::path& file, const std::string& key,
                    std::string& error);

// Replaces every line of the key (or appends one) and puts the new file in place
// atomically. An error text when the file cannot be written, or when an existing file
// could not be read (writing would lose its other values).
std::optional<std::string> writeKey(StoredValueFile& stored, const std::filesystem::path& file, const std::string& key,
                                    const std::string& value);

}  // namespace tessaly

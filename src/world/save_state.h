// State of saved games between a load request and the load itself.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly {

// strings.sav or nums.sav as read once: lookups and writes work on this text instead of
// reading the file again.
struct StoredValueFile {
    std::filesystem::path loadedFrom;  // empty until read
    std::string text;                  // the file's lines, each ended by "\r\n"
};

struct SaveState {
    // The slot a deferred load reads once the screen has faded out; -1 none.
    int rememberedSlot = -1;
    // The room shown when the deferred load was asked for: shown again should the file
    // have become unreadable in the meantime.
    std::string roomBeforeLoad;
    StoredValueFile storedStrings, storedNumbers;
};

}  // namespace tessaly

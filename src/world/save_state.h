// State of saved games between a load request and the load itself.
#pragma once

#include <string>

namespace tessaly {

struct SaveState {
    // The slot a deferred load reads once the screen has faded out; -1 none.
    int rememberedSlot = -1;
    // The room shown when the deferred load was asked for: shown again should the file
    // have become unreadable in the meantime.
    std::string roomBeforeLoad;
};

}  // namespace tessaly

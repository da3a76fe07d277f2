// State of the mouse side of the interface: the hover's bookkeeping between moves, the
// last click (for "release"), the item in hand and the parked system pointer. The hover
// target, infoText and the action texts live in InteractionState, which the scheduler
// shares; the cursor switches live in Rmouse.
#pragma once

#include <string>

#include "world/records.h"

namespace tessaly {

struct Engine;

struct PointerState {
    // The target whose "mouse" block was queued last, and the current room then, so
    // that its "mouseout" reaches the same object after a room change.
    std::string lastMouseTarget;
    int lastMouseRoom = 0;

    // The last click's target and the rooms in their roles then (current room,
    // sub-room, coin room), for its "release".
    std::string lastClickTarget;
    int clickRoom = 0, clickSubRoom = 0, clickCoinRoom = 0;
    int lastClickedItem = 0;

    int heldItem = 0;  // item drawn in hand at the cursor; 0 none

    // The system pointer's place is kept while a cutscene, a text entry or a slide
    // takes the mouse away, and given back afterwards (game pixels).
    bool cursorParked = false;
    Point parked{100, 100};
};

}  // namespace tessaly

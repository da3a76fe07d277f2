// State of the mouse side of the interface: the hover's bookkeeping between moves, the
// last click (for "release"), the item in hand and the parked system pointer. The hover
// target, infoText and the action texts live in InteractionState, which the scheduler
// shares; the cursor switches live in Rmouse.
#pragma once

#include <string>
#include <vector>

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

// A game controller's part of the pointer: the sticks as last reported, where the left
// stick has carried the pointer (in fractions of game pixels), the right stick's snap
// repeat, and the held "show what can be clicked" switches. None of it is game state:
// it is never saved and changes nothing a script sees.
struct ClickableLabel {
    std::string name;
    Point centre;  // game pixels
};

struct ControllerState {
    int leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // axis values -32768..32767
    double pointerX = 0, pointerY = 0;
    Point placed{-1, -1};    // the pointer the stick placed last; a mouse move elsewhere resyncs
    int snapDirX = 0, snapDirY = 0, snapWait = 0;
    bool backHeld = false, keyHeld = false;  // show every clickable thing's name
    bool showClickables() const { return backHeld || keyHeld; }
    std::vector<ClickableLabel> labels;  // what the held switch shows this frame
};

}  // namespace tessaly

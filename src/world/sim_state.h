// State of the process step and of the run as a whole: freezes, waits, pacing, the
// deferred room change, housekeeping, and the switches from the configuration file and
// the command line.
#pragma once

#include <cstdint>
#include <string>

#include "world/records.h"

namespace tessaly {

// Switches from data/config.cfg and the command line. A switch set by either is on.
struct LaunchSwitches {
    bool windowed = false;
    bool devMode = false;
    bool vsync = true;
    bool eax = true;
    bool lowColour = false;
    // Game controller play and its left stick's speed in percent; the key that shows
    // every clickable thing's name while held (a virtual-key code, 0 = none).
    bool controller = true;
    int stickSpeed = 100;
    int clickablesKey = 0;
};

struct SimState {
    bool processFrozen = false;
    // A real-time wait ends when the engine clock passes realTimeWaitEnd (seconds of the
    // monotonic clock rather than a time of day, so a wait over midnight still ends).
    bool realTimeWaitActive = false;
    double realTimeWaitEnd = 0.0;
    int videoTicksLeft = 0;
    bool devPause = false;
    int catchUpLevel = 0;
    int64_t lastStepTime = -1;  // milliseconds of the engine clock; -1 before the first step
    double speedFactor = 1.0;
    // Steps per second; the screen-effect stage keeps it in line with speedFactor and a
    // skipped cutscene.
    double stepRate = 50.0;
    int roomLoadCountdown = 0;
    std::string pendingRoomCommand;
    int housekeepingTicks = 0;
    bool menuOpen = false;
    int doubleClickTicks = 0;

    int64_t stepCount = 0;            // process steps run so far
    bool terminateRequested = false;  // `quit`, the editor's close request, a signal
    Point mousePosition;              // game pixels, last position reported by the input

    LaunchSwitches switches;
};

}  // namespace tessaly

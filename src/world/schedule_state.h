// State of the scheduler's companions: the room change, the camera, the overlay rooms
// (sub-room and action coin) and the interface names the scheduler hands actions over
// with. Behaviour lives in src/sim (scheduler, room_change, camera) and the room commands.
#pragma once

#include <cstdint>
#include <string>

#include "world/records.h"

namespace tessaly {

struct Engine;

// How far an overlay fade has come, as drawing uses it: alpha 0..255 and a colour of
// that alpha (white for the overlay rooms, black for the menu and the text scene).
struct FadeLook {
    int alpha = 255;
    uint32_t colour = 0xFFFFFFFF;
};

// A room shown over the current one, with its own fade. Closing only clears `opening`;
// the fade stage closes the room once the fade has gone out.
struct OverlayRoomState {
    int room = 1;  // room number; 1 when the last name matched no room
    bool open = false;
    bool opening = false;  // the fade moves toward fadeTicks while set, toward 0 otherwise
    int fadeTicks = 0;
    int fadeCounter = 0;
    FadeLook fade;
};

// The built-in menu's fade; its length is the header's menuRoomFadeTicks. `menuOpen`
// stays set until a closing fade has gone out.
struct MenuFadeState {
    bool menuFadeOpening = false;
    int menuFadePosition = 0;
    int menuAlpha = 255;
};

struct CoinState : OverlayRoomState {
    bool shown = false;
    Point offset;
    std::string target;  // the hovered thing the coin was opened for
};

struct CameraState {
    int scrollSpeed = 5;  // pixels per step
    bool autoScroll = true;
    // Slide-in offsets in 1/250 of the screen, decaying to 0, and what they amount to.
    int slideX = 0, slideY = 0;
    int slideOffsetX = 0, slideOffsetY = 0;
    // Screen shake.
    int shakeTicks = 0;
    int shakeStrength = 0;
    int shakeX = 0, shakeY = 0;
    // Taskbar slide distance and the signed value drawing and hit tests use.
    bool taskbarShown = false;
    int taskbarDistance = 0;
    int taskbarSlide = 0;
};

// Names of the hover and action code the scheduler reads and resets.
struct InteractionState {
    std::string infoText;
    std::string lastHover;
    std::string hoverTarget;
    std::string pendingActionText;
    std::string executedInfoText;
    std::string executedAction;
    std::string linkPrefix;
    bool cursorReturnRequested = false;  // hover handler: back to cursor 1
    bool rightClickFollowUp = false;     // mouse handler: call nochmal
};

struct ScheduleState {
    // Room change.
    int fadeLevel = 0;
    int nextFadeKind = -1;
    bool captureRequested = false;  // kinds 6 and 7 blend from a picture of the last frame
    bool snapshotHeld = false;      // the picture was taken; the blend draws it until "voll"

    OverlayRoomState subRoom;
    CoinState coin;
    MenuFadeState menuFade;
    // The text scene's fade; its counter and direction live in Rtextmode.
    FadeLook textSceneFade{255, 0xFF000000};
    CameraState camera;
    InteractionState interaction;

    // Off-screen speech countdown; a running one holds text scenes and cutscenes back.
    int offSpeechTicks = 0;

    // Entry points of other subsystems the scheduler calls; unset does nothing.
    void (*mouseMoved)(Engine&) = nullptr;  // hover refresh at the last mouse position
    void (*nochmal)(Engine&) = nullptr;
    void (*loadGame)(Engine&) = nullptr;   // "\"loadgame\"" as the pending room command
    void (*stopVoices)(Engine&) = nullptr;  // the five speech voice channels
};

}  // namespace tessaly

// State of the keyboard side of the interface: the built-in save/load menu, the
// game-info pages of developer mode and the measured frame rate the menu and the status
// line read. Behaviour lives in src/input; drawing in src/render.
#pragma once

#include <array>
#include <string>

namespace tessaly {

inline constexpr int kMenuSlots = 10;
inline constexpr int kSlotNameLength = 15;

struct MenuState {
    bool menuEnabled = true;  // Escape may open a menu (`enablemenu`)
    bool confirmShown = false;
    std::string menuHover;     // "slot" + n, "load", "save", "new", "quit", "textspeed", "textonoff" or empty
    std::string confirmHover;  // "yes", "no" or empty
    int selectedSlot = 1;
    std::array<std::string, kMenuSlots> slotNames;  // read from saves.ini at every opening
    bool menuOpenedBefore = false;
};

struct GameInfoState {
    bool gameInfoShown = false;
    int gameInfoKind = 1;  // 1 numbers, 2 booleans, 3 strings
    int gameInfoPage = 1;
    bool gameInfoMore = false;  // the page shown last was full
};

struct KeyboardState {
    MenuState menu;
    GameInfoState gameInfo;
};

}  // namespace tessaly

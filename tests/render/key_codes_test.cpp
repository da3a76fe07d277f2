// Keys to the codes scripts test: letters where the player's layout puts them, every other
// key by its place.
#include "platform/impl/key_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window.h"
#include "support/virtual_display.h"

namespace tessaly {
namespace {

struct KeyCase {
    const char* layout;
    SDL_Scancode place;  // the key's place, named as on a US keyboard
    SDL_Keycode symbol;  // what the layout gives there
    int code;
};

// (place, symbol) pairs as SDL reports them for each layout.
const KeyCase kKeyCases[] = {
    {"us", SDL_SCANCODE_A, SDLK_a, 'A'},
    {"us", SDL_SCANCODE_Z, SDLK_z, 'Z'},
    {"us", SDL_SCANCODE_1, SDLK_1, '1'},
    {"us", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 220},
    {"us", SDL_SCANCODE_M, SDLK_m, 'M'},
    {"us", SDL_SCANCODE_COMMA, SDLK_COMMA, 188},
    {"us", SDL_SCANCODE_KP_1, SDLK_KP_1, 97},
    {"us", SDL_SCANCODE_F5, SDLK_F5, 116},
    {"de", SDL_SCANCODE_Y, SDLK_z, 'Z'},
    {"de", SDL_SCANCODE_Z, SDLK_y, 'Y'},
    {"de", SDL_SCANCODE_Q, SDLK_q, 'Q'},
    {"de", SDL_SCANCODE_1, SDLK_1, '1'},
    {"de", SDL_SCANCODE_GRAVE, SDLK_CARET, 220},             // the console key
    {"de", SDL_SCANCODE_SEMICOLON, SDL_Keycode(0xF6), 186},  // "ö" keeps its place
    {"de", SDL_SCANCODE_MINUS, SDL_Keycode(0xDF), 189},      // "ß"
    {"fr", SDL_SCANCODE_Q, SDLK_a, 'A'},
    {"fr", SDL_SCANCODE_A, SDLK_q, 'Q'},
    {"fr", SDL_SCANCODE_W, SDLK_z, 'Z'},
    {"fr", SDL_SCANCODE_Z, SDLK_w, 'W'},
    {"fr", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M'},         // M right of L
    {"fr", SDL_SCANCODE_M, SDLK_COMMA, 188},             // "," where US has M
    {"fr", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},         // the digit row keeps its place
    {"fr", SDL_SCANCODE_2, SDL_Keycode(0xE9), '2'},      // "é"
    {"fr", SDL_SCANCODE_0, SDL_Keycode(0xE0), '0'},      // "à"
    {"fr", SDL_SCANCODE_GRAVE, SDL_Keycode(0xB2), 220},  // "²"
    {"fr", SDL_SCANCODE_KP_2, SDLK_KP_2, 98},
    {"ru", SDL_SCANCODE_Q, SDL_Keycode(0x439), 'Q'},  // other scripts: the US letters
};

TEST(KeyCodes, LettersFollowTheLayoutOtherKeysTheirPlace) {
    for (const KeyCase& c : kKeyCases)
        EXPECT_EQ(virtualKeyFor(c.place, c.symbol), c.code)
            << c.layout << ": " << SDL_GetScancodeName(c.place) << " giving " << c.symbol;
}

bool toolsPresent() { return std::system("command -v setxkbmap >/dev/null && command -v xdotool >/dev/null") == 0; }

// The codes a real window reports for the key that gives an X key symbol; xdotool presses
// the key that gives it in the display's layout.
std::vector<int> keyCodesPressed(Window& window, const std::string& title, const std::string& symbol) {
    const std::string press = "xdotool search --sync --name '^" + title + "$' key --window %1 " + symbol;
    EXPECT_EQ(std::system(press.c_str()), 0);
    std::vector<int> codes;
    for (int i = 0; i < 50 && codes.empty(); ++i) {
        for (const InputEvent& event : window.pollEvents())
            if (event.kind == InputKind::keyDown) codes.push_back(event.virtualKey);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return codes;
}

TEST(KeyCodes, GermanKeyboardUnderX11) {
    test::VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    if (!toolsPresent()) GTEST_SKIP() << "setxkbmap or xdotool is not installed";
    ASSERT_EQ(std::system(("setxkbmap -display " + display.name() + " de").c_str()), 0);
    WindowSettings settings;
    settings.title = "tessaly-keys";
    settings.windowed = true;
    std::string error;
    std::unique_ptr<Window> window = createWindow(settings, error);
    ASSERT_TRUE(window) << error;
    // Some X servers (Debian 12's Xvfb among them) accept the request and keep their US map.
    if (SDL_GetKeyFromScancode(SDL_SCANCODE_Y) != SDLK_z) GTEST_SKIP() << "the X server kept its US layout";
    // German Z and Y sit at the US places of Y and Z; "1" and "ß" (US "-") keep theirs.
    EXPECT_EQ(keyCodesPressed(*window, settings.title, "z"), std::vector<int>{'Z'});
    EXPECT_EQ(keyCodesPressed(*window, settings.title, "y"), std::vector<int>{'Y'});
    EXPECT_EQ(keyCodesPressed(*window, settings.title, "1"), std::vector<int>{'1'});
    EXPECT_EQ(keyCodesPressed(*window, settings.title, "ssharp"), std::vector<int>{189});
}

}  // namespace
}  // namespace tessaly

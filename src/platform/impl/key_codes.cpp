#include "platform/impl/key_codes.h"

#include <unordered_map>

namespace tessaly {
namespace {

constexpr int kCommaKey = 188, kPeriodKey = 190, kSemicolonKey = 186, kMinusKey = 189, kEqualsKey = 187,
              kSlashKey = 191, kApostropheKey = 222, kOpenBracketKey = 219, kCloseBracketKey = 221;

// Keys by their place on a US keyboard. The console key (220) is both the key left of
// "1" and the backslash key, so it is found on US and German keyboards alike.
const std::unordered_map<SDL_Scancode, int>& usKeys() {
    static const std::unordered_map<SDL_Scancode, int> table = [] {
        std::unordered_map<SDL_Scancode, int> keys = {
            {SDL_SCANCODE_BACKSPACE, 8},
            {SDL_SCANCODE_TAB, 9},
            {SDL_SCANCODE_RETURN, 13},
            {SDL_SCANCODE_KP_ENTER, 13},
            {SDL_SCANCODE_LSHIFT, 16},
            {SDL_SCANCODE_RSHIFT, 16},
            {SDL_SCANCODE_LCTRL, 17},
            {SDL_SCANCODE_RCTRL, 17},
            {SDL_SCANCODE_LALT, 18},
            {SDL_SCANCODE_RALT, 18},
            {SDL_SCANCODE_PAUSE, 19},
            {SDL_SCANCODE_CAPSLOCK, 20},
            {SDL_SCANCODE_ESCAPE, 27},
            {SDL_SCANCODE_SPACE, 32},
            {SDL_SCANCODE_PAGEUP, 33},
            {SDL_SCANCODE_PAGEDOWN, 34},
            {SDL_SCANCODE_END, 35},
            {SDL_SCANCODE_HOME, 36},
            {SDL_SCANCODE_LEFT, 37},
            {SDL_SCANCODE_UP, 38},
            {SDL_SCANCODE_RIGHT, 39},
            {SDL_SCANCODE_DOWN, 40},
            {SDL_SCANCODE_PRINTSCREEN, 44},
            {SDL_SCANCODE_INSERT, 45},
            {SDL_SCANCODE_DELETE, 46},
            {SDL_SCANCODE_LGUI, 91},
            {SDL_SCANCODE_RGUI, 92},
            {SDL_SCANCODE_APPLICATION, 93},
            {SDL_SCANCODE_KP_MULTIPLY, 106},
            {SDL_SCANCODE_KP_PLUS, 107},
            {SDL_SCANCODE_KP_MINUS, 109},
            {SDL_SCANCODE_KP_PERIOD, 110},
            {SDL_SCANCODE_KP_DIVIDE, 111},
            {SDL_SCANCODE_NUMLOCKCLEAR, 144},
            {SDL_SCANCODE_SCROLLLOCK, 145},
            {SDL_SCANCODE_SEMICOLON, kSemicolonKey},
            {SDL_SCANCODE_EQUALS, kEqualsKey},
            {SDL_SCANCODE_COMMA, kCommaKey},
            {SDL_SCANCODE_MINUS, kMinusKey},
            {SDL_SCANCODE_PERIOD, kPeriodKey},
            {SDL_SCANCODE_SLASH, kSlashKey},
            {SDL_SCANCODE_GRAVE, 220},
            {SDL_SCANCODE_LEFTBRACKET, kOpenBracketKey},
            {SDL_SCANCODE_BACKSLASH, 220},
            {SDL_SCANCODE_RIGHTBRACKET, kCloseBracketKey},
            {SDL_SCANCODE_APOSTROPHE, kApostropheKey},
            {SDL_SCANCODE_NONUSBACKSLASH, 226},
            {SDL_SCANCODE_KP_0, 96},
            {SDL_SCANCODE_0, '0'},
        };
        for (int i = 0; i < 26; ++i) keys[SDL_Scancode(SDL_SCANCODE_A + i)] = 'A' + i;
        for (int i = 0; i < 9; ++i) keys[SDL_Scancode(SDL_SCANCODE_1 + i)] = '1' + i;
        for (int i = 0; i < 9; ++i) keys[SDL_Scancode(SDL_SCANCODE_KP_1 + i)] = 97 + i;  // VK_NUMPAD1..9
        for (int i = 0; i < 12; ++i) keys[SDL_Scancode(SDL_SCANCODE_F1 + i)] = 112 + i;
        return keys;
    }();
    return table;
}

bool isLetterPlace(SDL_Scancode scancode) { return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z; }

// The typing block's keys that a layout may give a letter: the letter places and the
// punctuation keys around them (French puts M right of L).
bool followsLayout(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_SEMICOLON:
        case SDL_SCANCODE_APOSTROPHE:
        case SDL_SCANCODE_COMMA:
        case SDL_SCANCODE_PERIOD:
        case SDL_SCANCODE_SLASH:
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_LEFTBRACKET:
        case SDL_SCANCODE_RIGHTBRACKET:
        case SDL_SCANCODE_NONUSBACKSLASH:
            return true;
        default:
            return isLetterPlace(scancode);
    }
}

// A letter place whose layout gives a punctuation mark there (French gives "," where US
// has M) takes that mark's code, so it does not pass for the letter it replaced.
int punctuationKey(SDL_Keycode keycode) {
    switch (keycode) {
        case SDLK_COMMA:
            return kCommaKey;
        case SDLK_PERIOD:
            return kPeriodKey;
        case SDLK_SEMICOLON:
            return kSemicolonKey;
        case SDLK_MINUS:
            return kMinusKey;
        case SDLK_EQUALS:
            return kEqualsKey;
        case SDLK_SLASH:
            return kSlashKey;
        case SDLK_QUOTE:
            return kApostropheKey;
        case SDLK_LEFTBRACKET:
            return kOpenBracketKey;
        case SDLK_RIGHTBRACKET:
            return kCloseBracketKey;
        default:
            return 0;
    }
}

}  // namespace

int usVirtualKey(SDL_Scancode scancode) {
    auto found = usKeys().find(scancode);
    return found == usKeys().end() ? 0 : found->second;
}

int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode) {
    if (followsLayout(scancode)) {
        if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
        // Layouts of other scripts (Cyrillic, Greek) keep the US letters, as there.
        if (isLetterPlace(scancode))
            if (const int mark = punctuationKey(keycode)) return mark;
    }
    return usVirtualKey(scancode);
}

}  // namespace tessaly

// The program's window (or the offscreen surface of headless runs), its input events
// and message boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace tessaly {

struct WindowSettings {
    std::string title;
    int clientWidth = 640, clientHeight = 480;  // window client size in windowed mode
    int backBufferWidth = 640, backBufferHeight = 480;
    bool windowed = false;  // false: desktop-size borderless window, game scaled to fit
    bool headless = false;  // SDL offscreen driver, no display
    bool vsync = true;
    bool lowColour = false;  // -lowcolor: accepted, no effect (colour sizes are only minimums)
    bool controllers = false;  // game controllers are opened, and followed as they come and go
};

enum class InputKind { mouseMove, mouseDown, mouseUp, wheel, keyDown, keyUp, text, padDown, padUp, padStick, closeRequest };

// A game controller's buttons (triggers count as buttons) and sticks.
enum class PadButton {
    a, b, x, y, start, back, leftShoulder, rightShoulder, leftTrigger, rightTrigger, dpUp, dpDown, dpLeft, dpRight,
};
enum class PadStick { left, right };

struct InputEvent {
    InputKind kind = InputKind::mouseMove;
    int x = 0, y = 0;    // game back-buffer pixels; a stick's axis values -32768..32767
    int button = 0;      // 1 left, 2 right, 3 middle; a PadButton or PadStick
    int wheel = 0;       // +1 up, -1 down
    int virtualKey = 0;  // Windows virtual-key code
    std::string text;    // typed text, Windows-1252
};

class Window {
public:
    virtual ~Window() = default;
    virtual Canvas& canvas() = 0;
    virtual std::vector<InputEvent> pollEvents() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setMousePosition(int x, int y) = 0;
    // Seconds since an arbitrary start, monotonic.
    virtual double now() const = 0;
    // Refresh rate of the display (60 when unknown); the frame loop paces to it when
    // vsync is not available.
    virtual int refreshRate() const = 0;
    // True when presenting waits for the display's vertical blank; never when headless.
    virtual bool vsyncActive() const = 0;
    // True when the window covers its display: what the window became, which a window
    // manager may have refused or changed, not what was asked for.
    virtual bool fullScreen() const = 0;
};

// Creates the window and its OpenGL canvas; nullptr with an error text when the
// graphics cannot start.
std::unique_ptr<Window> createWindow(const WindowSettings& settings, std::string& error);

// The Windows virtual-key code of a key named as SDL names keys ("A", "7", "Escape",
// "Return", "Space", "F1", "Left", "Keypad +", "Left Shift"...), case-insensitive;
// 0 for names that map to nothing. For replayed input.
int virtualKeyFromName(const std::string& name);

// The borderless window shown while the game starts; closes when destroyed.
class Splash {
public:
    virtual ~Splash() = default;
};

// Shows the splash centred on the screen at the picture's size, pixels of red 1, green 1,
// blue 1 transparent where the system can shape windows; without a picture it shows a
// "Loading..." panel. nullptr when no splash can show (no display): start-up goes on.
std::unique_ptr<Splash> showSplash(const PixelData* picture);

// An error message box with one OK button; on stderr when no display exists.
void showErrorMessage(const std::string& title, const std::string& message, bool headless);

}  // namespace tessaly

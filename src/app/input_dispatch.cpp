#include "app/input_dispatch.h"

#include "input/controller.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/flash.h"

namespace tessaly {

namespace {

// Events carry back-buffer pixels; the game sees its own pixels.
Point at(const Engine& engine, const InputEvent& event) { return gamePosition(engine, event.x, event.y); }

MouseButton buttonOf(const InputEvent& event) { return static_cast<MouseButton>(event.button); }

// While a Flash movie plays, presses inside its rectangle, and their releases, go to the
// movie and not to the game, as they went to the Flash control's own window. Moves go
// to both (the movie's buttons light up; the game keeps its pointer).
bool toFlash(Engine& engine, const InputEvent& event, FlashPointer kind) {
    AudioState& a = engine.audio;
    FlashService* flash = engine.services.flash;
    if (!a.flashPlaying || !flash || a.flashWidth <= 0 || a.flashHeight <= 0) return false;
    const Point p = at(engine, event);
    const double u = double(p.x - a.flashX) / a.flashWidth, v = double(p.y - a.flashY) / a.flashHeight;
    const bool inside = u >= 0 && u < 1 && v >= 0 && v < 1;
    if (kind == FlashPointer::down && !inside) return false;
    if (kind == FlashPointer::up && !a.flashPressed) return false;
    if (kind == FlashPointer::move && !inside) {
        flash->pointer(u, v, kind);  // leaving the movie leaves its buttons
        return false;
    }
    const bool leftButton = event.button == 1 || kind == FlashPointer::move;
    if (leftButton) flash->pointer(u, v, kind);
    if (kind == FlashPointer::down) a.flashPressed = true;
    if (kind == FlashPointer::up) a.flashPressed = false;
    return kind != FlashPointer::move;
}

void onMouseMove(Engine& engine, const InputEvent& event) {
    toFlash(engine, event, FlashPointer::move);
    mouseMoved(engine, at(engine, event));
}
void onMouseDown(Engine& engine, const InputEvent& event) {
    if (toFlash(engine, event, FlashPointer::down)) return;
    mouseDown(engine, buttonOf(event), at(engine, event));
}
void onMouseUp(Engine& engine, const InputEvent& event) {
    if (toFlash(engine, event, FlashPointer::up)) return;
    mouseUp(engine);
}
void onWheel(Engine& engine, const InputEvent& event) { mouseWheel(engine, event.wheel); }
void notYetHandled(Engine&, const InputEvent&) {}

// A key down of Backspace, Tab, Enter or Escape also types its character, as the
// keyboard of the original system does.
// The key that shows every clickable thing's name while held never reaches the game.
bool clickablesKey(Engine& engine, const InputEvent& event, bool down) {
    const int key = engine.sim.switches.clickablesKey;
    if (key == 0 || event.virtualKey != key) return false;
    engine.controller.keyHeld = down;
    return true;
}

void keyDownEvent(Engine& engine, const InputEvent& event) {
    if (clickablesKey(engine, event, true)) return;
    keyDown(engine, event.virtualKey);
    if (unsigned char c = characterOfKey(event.virtualKey)) keyPress(engine, c);
}

void keyUpEvent(Engine& engine, const InputEvent& event) {
    if (clickablesKey(engine, event, false)) return;
    keyUp(engine, event.virtualKey);
}

void textEvent(Engine& engine, const InputEvent& event) {
    for (char c : event.text) keyPress(engine, static_cast<unsigned char>(c));
}

void padDownEvent(Engine& engine, const InputEvent& event) {
    padButton(engine, static_cast<PadButton>(event.button), true);
}
void padUpEvent(Engine& engine, const InputEvent& event) {
    padButton(engine, static_cast<PadButton>(event.button), false);
}
void padStickEvent(Engine& engine, const InputEvent& event) {
    padStick(engine, static_cast<PadStick>(event.button), event.x, event.y);
}

using Handler = void (*)(Engine&, const InputEvent&);

// Indexed by InputKind.
constexpr Handler kHandlers[] = {
    onMouseMove,    // mouseMove
    onMouseDown,    // mouseDown
    onMouseUp,      // mouseUp
    onWheel,        // wheel
    keyDownEvent,   // keyDown
    keyUpEvent,     // keyUp
    textEvent,      // text
    padDownEvent,   // padDown
    padUpEvent,     // padUp
    padStickEvent,  // padStick
    notYetHandled,  // closeRequest
};
static_assert(std::size(kHandlers) == static_cast<size_t>(InputKind::closeRequest) + 1);

}  // namespace

void dispatchInput(Engine& engine, const InputEvent& event) {
    kHandlers[static_cast<size_t>(event.kind)](engine, event);
}

}  // namespace tessaly

#include "app/input_dispatch.h"

#include "input/keyboard.h"
#include "input/menu.h"

namespace tessaly {

namespace {

void trackMouse(Engine& engine, const InputEvent& event) { engine.sim.mousePosition = {event.x, event.y}; }
void notYetHandled(Engine&, const InputEvent&) {}

// While the built-in menu is open the pointer works only the menu: the room behind it
// gets no hover and no clicks.
void mouseMove(Engine& engine, const InputEvent& event) {
    trackMouse(engine, event);
    if (engine.sim.menuOpen) menuHover(engine, event.x, event.y);
}

void mouseDown(Engine& engine, const InputEvent& event) {
    trackMouse(engine, event);
    if (engine.sim.menuOpen) menuClick(engine);
}

// A key down of Backspace, Tab, Enter or Escape also types its character, as the
// keyboard of the original system does.
void keyDownEvent(Engine& engine, const InputEvent& event) {
    keyDown(engine, event.virtualKey);
    if (unsigned char c = characterOfKey(event.virtualKey)) keyPress(engine, c);
}

void keyUpEvent(Engine& engine, const InputEvent& event) { keyUp(engine, event.virtualKey); }

void textEvent(Engine& engine, const InputEvent& event) {
    for (char c : event.text) keyPress(engine, static_cast<unsigned char>(c));
}

using Handler = void (*)(Engine&, const InputEvent&);

// Indexed by InputKind.
constexpr Handler kHandlers[] = {
    mouseMove,      // mouseMove
    mouseDown,      // mouseDown
    trackMouse,     // mouseUp
    notYetHandled,  // wheel
    keyDownEvent,   // keyDown
    keyUpEvent,     // keyUp
    textEvent,      // text
    notYetHandled,  // closeRequest
};
static_assert(std::size(kHandlers) == static_cast<size_t>(InputKind::closeRequest) + 1);

}  // namespace

void dispatchInput(Engine& engine, const InputEvent& event) {
    kHandlers[static_cast<size_t>(event.kind)](engine, event);
}

}  // namespace tessaly

#include "app/input_dispatch.h"

namespace tessaly {

namespace {

void trackMouse(Engine& engine, const InputEvent& event) { engine.sim.mousePosition = {event.x, event.y}; }
void notYetHandled(Engine&, const InputEvent&) {}

using Handler = void (*)(Engine&, const InputEvent&);

// Indexed by InputKind.
constexpr Handler kHandlers[] = {
    trackMouse,     // mouseMove
    trackMouse,     // mouseDown
    trackMouse,     // mouseUp
    notYetHandled,  // wheel
    notYetHandled,  // keyDown
    notYetHandled,  // keyUp
    notYetHandled,  // text
    notYetHandled,  // closeRequest
};
static_assert(std::size(kHandlers) == static_cast<size_t>(InputKind::closeRequest) + 1);

}  // namespace

void dispatchInput(Engine& engine, const InputEvent& event) {
    kHandlers[static_cast<size_t>(event.kind)](engine, event);
}

}  // namespace tessaly

// Conditions the hover and the click handlers share.
#pragma once

#include "world/engine.h"
#include "world/interface_layout.h"

namespace tessaly {

// Both coin flags of the header: a right click opens the action coin.
inline bool coinEnabled(const Engine& engine) { return engine.header.coinEnabled && engine.header.coinOnRightClick; }

// The mouse's y lies on the taskbar's strip (never while the taskbar is not enabled).
inline bool overTaskbar(const Engine& engine, int y) {
    if (!engine.taskbarEnabled) return false;
    const int edge = taskbarOffsetY(engine);
    return engine.header.headerFlag6 == 0 ? y >= edge : y <= edge;
}

// The taskbar's objects and items take part in the hover.
inline bool taskbarTakesMouse(const Engine& engine) {
    return engine.screenState != "leer" && !engine.cutmode.active && engine.taskbarEnabled &&
           !engine.schedule.subRoom.open && !engine.textmode.active;
}

// The mouse as the room sees it under the flip and mirror effects.
inline Point flippedMouse(const Engine& engine, Point at) {
    return {engine.effects.mirror ? engine.gameWidth - at.x : at.x,
            engine.effects.flip ? engine.gameHeight - at.y : at.y};
}

}  // namespace tessaly

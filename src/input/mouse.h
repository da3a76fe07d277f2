// The mouse: hover search, clicks, release, wheel, and the right click's follow-up.
// Handlers only queue or store event blocks; the process step runs them.
#pragma once

#include "world/engine.h"

namespace tessaly {

enum class MouseButton { left = 1, right = 2, middle = 3 };

// Game pixels of a back-buffer position: halved (truncating) in the doubled 320-wide
// modes.
Point gamePosition(const Engine& engine, int backBufferX, int backBufferY);

// What the hover search finds at a point ("obj3", "walk", "" for nothing), changing
// nothing.
std::string hoverTargetAt(const Engine& engine, Point at);

// formmousemove: stores the position and recomputes the hover target and its events.
void mouseMoved(Engine& engine, Point at);
// The hover recomputed at the last position (after clicks, cutscenes, room changes).
void refreshHover(Engine& engine);

void mouseDown(Engine& engine, MouseButton button, Point at);
void mouseUp(Engine& engine);
// +1 up, -1 down.
void mouseWheel(Engine& engine, int direction);

// The right click's follow-up, called by the process step: the current action on the
// hovered target.
void nochmal(Engine& engine);

// Start-up: the cursor mode from the header, and the process step's entry points.
void startMouse(Engine& engine);

// The hovered text-scene choice (1..count), -1 when none; also kept in
// Rtextmode.selectedChoice by the hover.
int choiceUnderMouse(const Engine& engine, Point at);

}  // namespace tessaly

// Game controller play. The controller drives the same routes as the mouse and the
// keyboard: its left stick moves the pointer, the right stick and the d-pad jump it to
// the next thing the hover search reports in that direction, and its buttons click,
// turn the wheel, press Escape and scroll the inventory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "world/engine.h"

namespace tessaly {

void padButton(Engine& engine, PadButton button, bool down);
// Axis values -32768..32767, held until the stick reports again.
void padStick(Engine& engine, PadStick stick, int x, int y);
// Once per process step: the left stick carries the pointer, the right stick snaps.
void controllerStep(Engine& engine);

// A thing the hover search can find on the screen: its target code and the centre of
// its box, where the search is asked (game pixels).
struct HoverSpot {
    std::string target;
    Point centre;
};
// Every object, character and inventory entry that takes part in the hover now, as the
// hover search confirms at its centre.
std::vector<HoverSpot> hoverSpots(const Engine& engine);

// The nearest spot in direction (dx, dy) from `from` whose hover target differs from
// the one at `from`; none when nothing lies that way.
std::optional<Point> snapTarget(const Engine& engine, Point from, int dx, int dy);

// The names of every hoverable thing while the player holds the switch for it (the
// Back button or the configured key); nothing otherwise. Changes no game state.
void refreshClickableLabels(Engine& engine);

// The name the thing shows when hovered: the text of the first "showinfo" of its
// script, else its own name.
std::string spotName(const Engine& engine, const std::string& target);

}  // namespace tessaly

// Where the action coin opens: shared by `popupcoin` and the mouse's right click.
#pragma once

#include "world/engine.h"

namespace tessaly {

// The coin room's content box: from the origin to the larger of its background's size and
// the far edges of its objects that have pictures. Objects left of or above the origin
// do not move the box (its left and top stay 0).
Point coinContentSize(const Engine& engine, const Rroom& coinRoom);

// The screen offset of the coin opened at the mouse: the mouse minus the coin's hot
// spot, shifted so that the content box lies on the screen (its top-left corner wins
// when the box is larger than the screen).
Point coinPlacement(const Engine& engine, Point mouse);

}  // namespace tessaly

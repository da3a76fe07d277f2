// The speed rule of gliding objects and texts (`moveobj`, `movetext`).
#pragma once

#include <string_view>

#include "world/engine.h"

namespace tessaly {

struct Glide {
    double speed = 0;    // pixels a step along the longer axis
    int duration = -1;   // milliseconds when given as "...ms", else -1
    double factorX = 1;  // per-axis factors: both axes arrive together
    double factorY = 1;
    int steps = 1;  // steps until the glide has arrived, plus one
};

// The glide over (dx, dy) at a speed written as a duration ("500ms") or a level 0..9.
Glide planGlide(Engine& engine, std::string_view speedText, double dx, double dy);

}  // namespace tessaly

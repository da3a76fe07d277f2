// The panel the splash shows while no splash picture exists.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {

struct PanelPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
};

// "Loading..." in dark letters on a light framed panel. Never uses the splash's
// transparent colour, so the whole panel stays visible.
PanelPixels renderLoadingPanel();

}  // namespace tessaly

// Where the back buffer lands in the window: scaled to fit, aspect kept, centred.
#pragma once

namespace tessaly {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle with the inner size's aspect that fits the outer size, centred
// (bars left and right or above and below), at a whole-number scale whenever the outer
// size holds the inner one at least once. Empty when either size is not positive.
PixelRect letterbox(int outerWidth, int outerHeight, int innerWidth, int innerHeight);

struct PixelPoint {
    int x = 0, y = 0;
};

// A window pixel mapped back to the back buffer through the letterbox; points on the
// bars are clamped to the nearest back-buffer edge.
PixelPoint windowToBackBuffer(const PixelRect& area, int backBufferWidth, int backBufferHeight, int x, int y);
// The reverse, for placing the system mouse: the centre of the back-buffer pixel.
PixelPoint backBufferToWindow(const PixelRect& area, int backBufferWidth, int backBufferHeight, int x, int y);

}  // namespace tessaly

// The size a window really has on the screen, asked of the display server.
#pragma once

struct SDL_Window;

namespace tessaly {

struct NativeWindowSize {
    int width = 0, height = 0;              // in the units of mouse positions
    int pixelWidth = 0, pixelHeight = 0;    // of the drawable the picture goes into
};

// SDL records the size it asked for: on X11 a full-screen request sets the desktop's
// size at once, even where no window manager carries it out and the window keeps its
// old size. The X server's answer is the truth there; elsewhere SDL's sizes are.
NativeWindowSize nativeWindowSize(SDL_Window* window);

}  // namespace tessaly

// The Canvas over OpenGL 3.3 core. The game draws onto a back buffer of a fixed size;
// present() scales it into the window, or, when the window shows it 1:1, runs the
// frame straight into the window and fills the back buffer only when it is read.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace tessaly {

// What the window gives the canvas for presenting a frame.
struct CanvasOutput {
    // Size of the window's drawable in pixels; absent when nothing is shown (headless).
    std::function<void(int& width, int& height)> drawableSize;
    std::function<void()> swap;
};

// The canvas of a window: it can show its last frame again after the window lost
// its contents (exposed, resized).
class WindowCanvas : public Canvas {
public:
    virtual void showAgain() = 0;
};

// Loads the GL functions through procLoader (the context must be current) and builds
// the canvas; nullptr with a reason in error when the context cannot serve it.
std::unique_ptr<WindowCanvas> createGlCanvas(void* (*procLoader)(const char*), int backBufferWidth, int backBufferHeight,
                                       CanvasOutput output, std::string& error);

}  // namespace tessaly

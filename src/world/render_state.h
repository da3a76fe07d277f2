// State of frame composition: the screen mode's sizes, the render-target groups, the
// effects path's warm-up and the offsets that earthquakes and room slides add.
#pragma once

#include <array>
#include <cstdint>

namespace tessaly {

// First index of each group of render targets; -1 until the group is created. Groups
// are created once, on first need, and kept for the rest of the run.
struct RenderTargetGroups {
    int noiseBank = -1;                       // 13 of 256 x 256, no alpha
    int scene = -1;                           // 2: this tick's picture and last tick's
    int snapshot = -1;                        // 1, no alpha
    std::array<int, 3> pixelate{-1, -1, -1};  // pairs at 1/2, 1/4, 1/8 size
    int trail = -1;                           // 5 at 1/2 size
    int trailMix = -1;                        // 1 at 1/2 size: the trails as the picture weighs them
    int waterA = -1, waterB = -1;             // 4 each
    int floorMirror = -1;                     // 1
    int wallMirrors = -1;                     // 3, one per effect shape slot
    int eraser = -1;                          // 1, the mask that clips mirror pictures
};

struct RenderState {
    // The scene reaches the screen through a scene target (effects, doubled modes).
    bool effectsRendering = false;
    // The target path has run long enough for its picture to be shown.
    bool effectsReady = false;
    int warmupFrames = 0;
    // Which half of the frame routine runs: the scene or the interface.
    bool scenePass = true;
    // Toggled after every drawn tick; picks the scene target drawn into.
    int frameParity = 0;
    int shakeX = 0, shakeY = 0;  // earthquake
    int slideX = 0, slideY = 0;  // a room sliding in
    bool fxShapesEnabled = false;
    // The frame rate was low when the built-in menu first opened: the scene is then
    // not drawn under the menu.
    bool menuHidesScene = false;
    // Frames drawn in the last whole second of the frame loop's clock (the status line,
    // the menu's first opening).
    int framesPerSecond = 0;
    // Frames that went to the screen; a frame equal to the one shown does not.
    int64_t framesPresented = 0;
    // The classicdark effect: objects and characters drawn as dark shapes, no
    // backgrounds or particles.
    bool classicDark = false;
    // Texture smoothing last given to the canvas (the canvas starts smoothing); effects
    // that switch it are applied at the next drawn frame.
    bool appliedAntialias = true;

    // Screen mode. The 320-wide modes draw everything into a target shown at twice its
    // size; targetDraw* is the size a target takes on the output.
    int targetWidth = 0, targetHeight = 0;
    int targetDrawWidth = 0, targetDrawHeight = 0;
    RenderTargetGroups targets;

    // Step count at the last drawn frame: perspective scales are recomputed only when a
    // step ran in between.
    int64_t lastFrameStep = -1;
};

}  // namespace tessaly

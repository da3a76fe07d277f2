// The Flash service: one movie at a time, advanced by the game's step clock and drawn
// through the canvas into the movie's rectangle; pointer input inside that rectangle
// goes to the movie's buttons.
#pragma once

#include <filesystem>
#include <string>

#include "platform/canvas.h"

namespace tessaly {

enum class FlashPointer { move, down, up };

class FlashService {
public:
    virtual ~FlashService() = default;

    // Opens and starts a movie, replacing one that runs; false (with a reason in error)
    // when the file is no movie the player can read: nothing plays then.
    virtual bool start(const std::filesystem::path& file, std::string& error) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // One process step of the game (1/50 s of movie time).
    virtual void advanceStep() = 0;
    // The root timeline: the frame shown (1-based; 0 before the first), the frame count,
    // and whether it still moves on.
    virtual int frame() const = 0;
    virtual int frameCount() const = 0;
    virtual bool playing() const = 0;
    // Draws the movie's stage stretched over rect (pixels of the current surface).
    virtual void draw(Canvas& canvas, const RectF& rect) = 0;
    // Pointer at (u, v), fractions of the movie's rectangle (0..1 inside it).
    virtual void pointer(double u, double v, FlashPointer kind) = 0;
};

}  // namespace tessaly

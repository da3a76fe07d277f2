// The video service: one movie at a time, decoded in step with a clock and drawn as a
// picture over the game; its sound goes through the audio service.
#pragma once

#include <filesystem>
#include <string>

#include "platform/canvas.h"

namespace tessaly {

class VideoService {
public:
    virtual ~VideoService() = default;

    // Opens and starts a movie, replacing one that runs. False (with a reason in error)
    // when the file cannot be opened or has no picture: nothing plays then.
    virtual bool start(const std::filesystem::path& file, std::string& error) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // Length of the running movie in seconds, from its container.
    virtual double durationSeconds() const = 0;
    // Decodes up to the clock's time; true when the picture to show changed.
    virtual bool advance() = 0;
    // Draws the current picture stretched over rect (pixels of the current surface).
    virtual void draw(Canvas& canvas, const RectF& rect) = 0;
    // The built-in menu holds the movie, sound and picture.
    virtual void setPaused(bool paused) = 0;
};

}  // namespace tessaly

// The running video, drawn over the whole game at the place playvideo gave it.
#include "platform/video.h"
#include "render/layer_hooks.h"

namespace tessaly {

void drawVideo(Engine& engine, Canvas& canvas) {
    VideoService* video = engine.services.video;
    if (!video || engine.sim.videoTicksLeft <= 0 || !video->running() || engine.gameWidth <= 0 ||
        engine.gameHeight <= 0)
        return;
    const AudioState& a = engine.audio;
    // Game pixels to back-buffer pixels (the 320-wide modes are doubled).
    const float sx = static_cast<float>(engine.displayWidth) / static_cast<float>(engine.gameWidth);
    const float sy = static_cast<float>(engine.displayHeight) / static_cast<float>(engine.gameHeight);
    canvas.setClipRect(std::nullopt);
    video->draw(canvas, RectF{a.videoX * sx, a.videoY * sy, a.videoWidth * sx, a.videoHeight * sy});
}

}  // namespace tessaly

// The running video and Flash movie, drawn over the whole game at the places playvideo
// and playswf gave them.
#include "platform/flash.h"
#include "platform/video.h"
#include "render/layer_hooks.h"

namespace tessaly {

namespace {

// Game pixels to back-buffer pixels (the 320-wide modes are doubled).
RectF onBackBuffer(const Engine& engine, int x, int y, int width, int height) {
    const float sx = static_cast<float>(engine.displayWidth) / static_cast<float>(engine.gameWidth);
    const float sy = static_cast<float>(engine.displayHeight) / static_cast<float>(engine.gameHeight);
    return RectF{x * sx, y * sy, width * sx, height * sy};
}

}  // namespace

void drawVideo(Engine& engine, Canvas& canvas) {
    VideoService* video = engine.services.video;
    if (!video || engine.sim.videoTicksLeft <= 0 || !video->running() || engine.gameWidth <= 0 ||
        engine.gameHeight <= 0)
        return;
    const AudioState& a = engine.audio;
    canvas.setClipRect(std::nullopt);
    video->draw(canvas, onBackBuffer(engine, a.videoX, a.videoY, a.videoWidth, a.videoHeight));
}

// The movie's stage stretched over its rectangle, as the Flash control's ScaleMode 2 did.
void drawFlash(Engine& engine, Canvas& canvas) {
    FlashService* flash = engine.services.flash;
    const AudioState& a = engine.audio;
    if (!flash || !a.flashPlaying || !flash->running() || engine.gameWidth <= 0 || engine.gameHeight <= 0) return;
    canvas.setClipRect(std::nullopt);
    flash->draw(canvas, onBackBuffer(engine, a.flashX, a.flashY, a.flashWidth, a.flashHeight));
}

}  // namespace tessaly

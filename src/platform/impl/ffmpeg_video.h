// The video service on FFmpeg (libavformat, libavcodec, libswscale, libswresample):
// pictures decoded in step with the engine's clock into a texture, the sound track fed
// to the audio service.
#pragma once

#include <functional>
#include <memory>

#include "platform/audio.h"
#include "platform/video.h"

namespace tessaly {

// now: seconds of the engine's clock (virtual in headless runs); audio may be null.
std::unique_ptr<VideoService> makeFfmpegVideo(AudioService* audio, std::function<double()> now);

}  // namespace tessaly

// The video service on FFmpeg (libavformat, libavcodec, libswscale, libswresample):
// pictures decoded in step with the engine's clock into a texture, the sound track fed
// to the audio service.
//
// FFmpeg and the many libraries it brings cost start-up time and memory that most runs
// never use, so it lives in a module of its own (libtessaly_video_ffmpeg.so, beside the
// program) that makeLazyVideo loads when the first movie starts.
#pragma once

#include <functional>
#include <memory>

#include "platform/audio.h"
#include "platform/video.h"

namespace tessaly {

// now: seconds of the engine's clock (virtual in headless runs); audio may be null.
// Only inside the module.
std::unique_ptr<VideoService> makeFfmpegVideo(AudioService* audio, std::function<double()> now);

// The video service the program uses: loads the FFmpeg module on the first start(). A
// module that cannot be loaded makes start() fail with the reason, as a file that
// cannot be opened does; the game goes on without the movie.
std::unique_ptr<VideoService> makeLazyVideo(AudioService* audio, std::function<double()> now);

}  // namespace tessaly

// MP3 frames of Flash movie sounds decoded by FFmpeg.
#pragma once

#include <memory>

#include "platform/flash/flash_sound.h"

namespace tessaly {

// nullptr when FFmpeg has no MP3 decoder. Only inside the FFmpeg module.
std::unique_ptr<swf::CompressedSound> makeFfmpegMp3();

// The decoder the program uses: loads the FFmpeg module (ffmpeg_video.h) with the first
// MP3 sound; nullptr when the module or its decoder cannot be had (the sound is not
// played).
std::unique_ptr<swf::CompressedSound> makeLazyMp3();

}  // namespace tessaly

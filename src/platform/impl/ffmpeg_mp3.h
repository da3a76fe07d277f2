// MP3 frames of Flash movie sounds decoded by FFmpeg.
#pragma once

#include <memory>

#include "platform/flash/flash_sound.h"

namespace tessaly {

// nullptr when FFmpeg has no MP3 decoder.
std::unique_ptr<swf::CompressedSound> makeFfmpegMp3();

}  // namespace tessaly

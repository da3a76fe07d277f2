// The Flash player the program plays movies with: GLU's tessellator, the runtime's
// picture decoders, log lines to the console, sound through the audio service.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/flash.h"
#include "world/engine.h"

namespace tessaly {

std::unique_ptr<FlashService> makeFlashPlayer(Engine& engine, AudioService* audio);

}  // namespace tessaly

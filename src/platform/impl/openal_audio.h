// The audio service on a sound device through OpenAL Soft: one source per playing
// channel fed from its decoder through a buffer queue by one audio thread; the playback
// rate through the source pitch; reverb through an EFX effect slot.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"

namespace tessaly {

// The default device, or nullptr with the reason in error. reverbAllowed: environments
// may be applied (off with -noeax or the configuration).
std::unique_ptr<AudioService> openDeviceAudio(bool reverbAllowed, std::string& error);

}  // namespace tessaly

// The audio service on a sound device through OpenAL Soft: one source per playing
// channel fed from its decoder through a buffer queue by one audio thread; the playback
// rate through the source pitch; reverb through an EFX effect slot.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"

namespace tessaly {

// Opening the default device probes the sound servers (PulseAudio, then ALSA) and takes
// tens of milliseconds; start-up begins it on a thread of its own, beside the window's
// creation, and takes the device when the audio service starts. An opening never taken
// closes its device.
class SoundDeviceOpening {
public:
    virtual ~SoundDeviceOpening() = default;
};
std::unique_ptr<SoundDeviceOpening> beginOpeningSoundDevice();

// The audio service on the default device (opened here, or by `opening`), or nullptr
// with the reason in error. reverbAllowed: environments may be applied (off with
// -noeax or the configuration).
std::unique_ptr<AudioService> openDeviceAudio(bool reverbAllowed, std::string& error,
                                              std::unique_ptr<SoundDeviceOpening> opening = nullptr);

}  // namespace tessaly

// The audio service without output: files are opened and measured by the same decoders
// as for the sound device, so lengths, rates, "cannot open" and every channel's state
// are the same; a sound counts as ended once its length has passed on the given clock.
#pragma once

#include <functional>
#include <memory>

#include "platform/audio.h"

namespace tessaly {

// now: seconds of the engine's clock (virtual in headless runs). reverbAllowed: what
// reverbAvailable reports, as a device with reverb would.
std::unique_ptr<AudioService> makeSilentAudio(std::function<double()> now, bool reverbAllowed);

}  // namespace tessaly

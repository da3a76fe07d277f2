// Speech voices: the five voice channels used in turn by `speech` and `offspeech`.
#pragma once

#include <string>

#include "world/engine.h"

namespace tessaly {

// Opens the voice (a sound pool name) on the next of the five voice channels, sets it
// to the speech volume and plays it from the start; voiceActive is set. Returns the
// voice's length in seconds, or a negative value when the voice is absent (not in the
// sound pool, its file missing or not decodable): then no channel was started.
// Callers stop the speaker's previous voice channel first: it may be the one reused.
double playSpeechVoice(Engine& engine, const std::string& voiceName);

// The voice channel (1..5) the last voice was opened on.
int lastVoiceChannel(const Engine& engine);

// Stops one voice channel (1..5); other numbers (0 = none) are ignored.
void stopVoiceChannel(Engine& engine, int channel);

}  // namespace tessaly

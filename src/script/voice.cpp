/*
 * Plays speech voices through the sound loader on the voice slot and gives access to the voice
 * channels kept in the engine's audio state.
 */
#include "script/voice.h"

#include "data/sounds.h"
#include "platform/audio.h"
#include "world/text.h"

namespace tessaly {

double playSpeechVoice(Engine& engine, const std::string& voiceName) {
    // The voice name is lowercased before the sound lookup.
    SoundChannel* channel = loadSound(engine, toLower(voiceName), kVoiceSlot);
    if (!channel || !channel->handle) return -1.0;
    AudioState& a = engine.audio;
    // The volume is set before playing, so the voice starts at the speech volume.
    setChannelVolume(engine, *channel, a.speechVolume);
    playChannel(engine, *channel);
    a.voiceActive = true;
    return engine.services.audio->lengthSeconds(channel->handle);
}

// The channel counter itself, read as it stands.
int lastVoiceChannel(const Engine& engine) { return engine.audio.voiceCounter; }

void stopVoiceChannel(Engine& engine, int channel) {
    // Numbers outside 1 to 5 are ignored.
    if (channel >= 1 && channel <= 5) stopChannel(engine, engine.audio.voices[channel]);
}

}  // namespace tessaly

// Sound channels of the engine: loading sounds from the sound pool into the effect
// cache, the speech voices and the loop slots, walk sounds, and what every channel
// shares (rate scaled with the game speed, volume, stop, release). The audio service in
// Services does the work; without one nothing is opened.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "world/engine.h"

namespace tessaly {

// Slots of loadSound: the effect cache's front, the next voice, the next loop slot.
inline constexpr int kEffectSlot = -1;
inline constexpr int kVoiceSlot = 0;
inline constexpr int kLoopSlot = 11;

// The sound's file in the temporary folder, extracted from sfx.dat when missing;
// nullopt when the name is not in the sound pool or the file cannot be had.
std::optional<std::filesystem::path> soundFile(Engine& engine, const std::string& lowerName);

// Opens a sound of the sound pool on the channel the slot chooses (the effect cache's
// front, the next of the five voices, the next of the five loop slots) with its rate
// scaled to the game speed. Returns the channel, or null when the name is not in the
// pool or its file is missing (then nothing changed). A file that exists but cannot be
// decoded leaves the channel named and without a handle, and logs one line.
SoundChannel* loadSound(Engine& engine, const std::string& lowerName, int slot);

// round(base / 50 x step rate): sound follows the game speed.
double scaledFrequency(const Engine& engine, double baseFrequency);

// Opens a file as a stream or module on a channel, scaled; logs one line naming the
// file when it exists but cannot be decoded.
void openStreamOn(Engine& engine, SoundChannel& channel, const std::filesystem::path& file, bool reverb);
void openModuleOn(Engine& engine, SoundChannel& channel, const std::filesystem::path& file, bool surround,
                  bool reverb);

void setChannelVolume(Engine& engine, SoundChannel& channel, int percent);
void setChannelLoop(Engine& engine, SoundChannel& channel, bool loop);
void playChannel(Engine& engine, SoundChannel& channel);
void stopChannel(Engine& engine, SoundChannel& channel);
bool channelPlaying(const Engine& engine, const SoundChannel& channel);
// Stops and releases the handle; the name is kept unless clearName.
void releaseChannel(Engine& engine, SoundChannel& channel, bool clearName = false);

// Stops the five voices and the ten cached effects (loading a game, skipping).
void stopVoicesAndEffects(Engine& engine);
void stopVoices(Engine& engine);
void stopEffects(Engine& engine);
// Stops the five loop channels (they keep their sounds).
void stopLoops(Engine& engine);

// Every channel in use gets round(rate x base / 50) when the step rate changed since
// the last call.
void repitchChannels(Engine& engine);

// The built-in menu pauses all sound and video output while it is open.
void setAllOutputPaused(Engine& engine, bool paused);

// Walk sounds: opened as looping streams on the character's walk-sound channel;
// walkSoundOn tells whether the sound exists.
void openWalkSound(Engine& engine, Rroomchar& character);
void startWalkSound(Engine& engine, Rroomchar& character);
void stopWalkSound(Engine& engine, Rroomchar& character);

// Releases every channel the engine keeps (shutdown).
void releaseAllChannels(Engine& engine);

}  // namespace tessaly

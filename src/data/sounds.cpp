/*
 * Locates sound files in data/temp, extracting them from sfx.dat when missing, and drives playback
 * through the engine's audio service. Effects, voices and loops each own a set of SoundChannel
 * entries. Effects shift through a cache that drops its last entry, while voices and loops take
 * turns through slots 1 to 5. Each opened handle is pitched by the simulation's step rate, and
 * repitchChannels reapplies that pitch to every channel and walk sound when the rate changes.
 */
#include "data/sounds.h"

#include <algorithm>
#include <system_error>

#include "data/media.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/video.h"
#include "world/lookup.h"
#include "world/text.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

AudioService* service(const Engine& engine) { return engine.services.audio; }

bool archivePresent(const Engine& engine, const std::string& name) {
    std::error_code ec;
    const std::optional<fs::path> archive = resolveInside(engine.paths.dataDir, name);
    return archive && fs::is_regular_file(*archive, ec);
}

// Cycles 1 to 5: 0 gives 1, 2 gives 3, and 5 or more wraps to 1.
int nextInTurn(int counter) { return counter >= 5 ? 1 : counter + 1; }

void logUnplayable(Engine& engine, const fs::path& file) {
    consoleLog(engine, std::string(1, kEngineMark) + "Sound file " + file.filename().string() + " cannot be played.");
}

// Resets volume to 100 and looping to off for the new sound. A zero handle is logged and leaves
// base frequency 0. Otherwise the native frequency is kept as the base, and playback is set to its
// step-rate-scaled value.
void adopt(Engine& engine, SoundChannel& channel, AudioHandle handle, const fs::path& file) {
    channel.handle = handle;
    channel.volume = 100;
    channel.loop = false;
    AudioService* audio = service(engine);
    if (!handle) {
        channel.baseFrequency = 0.0;
        logUnplayable(engine, file);
        return;
    }
    channel.baseFrequency = audio->baseFrequency(handle);
    audio->setFrequency(handle, scaledFrequency(engine, channel.baseFrequency));
}

// Visits the cache, voices, loops and both channels of each music side, in that order. Walk sounds
// live on characters and are handled separately by callers.
template <class F>
void forEachChannel(Engine& engine, F&& f) {
    AudioState& a = engine.audio;
    for (SoundChannel& c : a.cache) f(c);
    for (SoundChannel& c : a.voices) f(c);
    for (SoundChannel& c : a.loops) f(c);
    for (MusicSide& side : a.music) {
        f(side.stream);
        f(side.module);
    }
}

}  // namespace

// Gives nothing when the sounds pool has no entry for the name. A file absent from data/temp is
// extracted from sfx.dat if that archive exists, then resolved again. The result must be a regular
// file still inside the temp folder.
std::optional<fs::path> soundFile(Engine& engine, const std::string& lowerName) {
    const std::string extension = mediaExtension(engine, MediaPool::sounds, lowerName);
    if (extension.empty()) return std::nullopt;
    const std::string fileName = lowerName + extension;
    std::optional<fs::path> path = resolveInside(engine.paths.tempDir, fileName);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec) && archivePresent(engine, "sfx.dat")) {
        extractMedia(engine, "sfx.dat", fileName);
        path = resolveInside(engine.paths.tempDir, fileName);
    }
    if (!path || !fs::is_regular_file(*path, ec) || !isInside(engine.paths.tempDir, *path)) return std::nullopt;
    return path;
}

// Base frequency times step rate over 50, rounded half to even: 44100 Hz at rate 60 gives 52920,
// at rate 25 gives 22050.
double scaledFrequency(const Engine& engine, double baseFrequency) {
    return static_cast<double>(roundHalfEven(baseFrequency / 50.0 * engine.sim.stepRate));
}

// The channel's previous handle is released before a new one replaces it.
void openStreamOn(Engine& engine, SoundChannel& channel, const fs::path& file, bool reverb) {
    releaseChannel(engine, channel);
    AudioService* audio = service(engine);
    if (!audio) return;
    AudioHandle handle = audio->openStream(file, reverb);
    adopt(engine, channel, handle, file);
}

void openModuleOn(Engine& engine, SoundChannel& channel, const fs::path& file, bool surround, bool reverb) {
    releaseChannel(engine, channel);
    AudioService* audio = service(engine);
    if (!audio) return;
    AudioHandle handle = audio->openModule(file, ModuleOptions{surround, true}, reverb);
    adopt(engine, channel, handle, file);
    // Set after adopt, which turns looping off; modules loop only when opening succeeded.
    channel.loop = handle != 0;
}

SoundChannel* loadSound(Engine& engine, const std::string& lowerName, int slot) {
    // Slot 10 gives no channel. Negative slots go to the effect cache, slots below 10 to the
    // voices, and slots above 10 to the loops.
    if (slot == 10) return nullptr;
    std::optional<fs::path> file = soundFile(engine, lowerName);
    if (!file) return nullptr;
    AudioState& a = engine.audio;
    SoundChannel* channel = nullptr;
    if (slot < 0) {
        // The least recently played effect leaves the cache.
        releaseChannel(engine, a.cache[10]);
        // The rotation shifts entries one index toward the end, then index 1 is reset to a blank
        // channel that takes the new sound.
        std::rotate(a.cache.begin(), a.cache.end() - 1, a.cache.end());
        a.cache[1] = SoundChannel{};
        channel = &a.cache[1];
    } else if (slot < 10) {
        a.voiceCounter = nextInTurn(a.voiceCounter);
        channel = &a.voices[a.voiceCounter];
    } else {
        a.loopCounter = nextInTurn(a.loopCounter);
        channel = &a.loops[a.loopCounter];
    }
    channel->name = lowerName;
    // Sounds are opened with reverb sends, as the 3D flag gives them.
    openStreamOn(engine, *channel, *file, true);
    return channel;
}

// The volume is stored even without a handle. The service gets a fraction, so 50 percent sends
// 0.5.
void setChannelVolume(Engine& engine, SoundChannel& channel, int percent) {
    channel.volume = percent;
    if (AudioService* audio = service(engine); audio && channel.handle) audio->setVolume(channel.handle, percent / 100.0);
}

void setChannelLoop(Engine& engine, SoundChannel& channel, bool loop) {
    channel.loop = loop;
    if (AudioService* audio = service(engine); audio && channel.handle) audio->setLoop(channel.handle, loop);
}

void playChannel(Engine& engine, SoundChannel& channel) {
    if (AudioService* audio = service(engine); audio && channel.handle) audio->play(channel.handle, true);
}

void stopChannel(Engine& engine, SoundChannel& channel) {
    if (AudioService* audio = service(engine); audio && channel.handle) audio->stop(channel.handle);
}

bool channelPlaying(const Engine& engine, const SoundChannel& channel) {
    const AudioService* audio = service(engine);
    return audio && channel.handle && audio->playing(channel.handle);
}

void releaseChannel(Engine& engine, SoundChannel& channel, bool clearName) {
    if (AudioService* audio = service(engine); audio && channel.handle) audio->release(channel.handle);
    channel.handle = 0;
    channel.baseFrequency = 0.0;
    if (clearName) channel.name.clear();
}

void stopVoices(Engine& engine) {
    for (SoundChannel& c : engine.audio.voices) stopChannel(engine, c);
}

void stopEffects(Engine& engine) {
    for (SoundChannel& c : engine.audio.cache) stopChannel(engine, c);
}

void stopLoops(Engine& engine) {
    for (SoundChannel& c : engine.audio.loops) stopChannel(engine, c);
}

void stopVoicesAndEffects(Engine& engine) {
    stopVoices(engine);
    stopEffects(engine);
}

void repitchChannels(Engine& engine) {
    const double rate = engine.sim.stepRate;
    // Does nothing when this rate was already applied. The new rate is recorded before the audio
    // check, so a missing service does not cause retries.
    if (rate == engine.audio.pitchedRate) return;
    engine.audio.pitchedRate = rate;
    AudioService* audio = service(engine);
    if (!audio) return;
    auto repitch = [&](uint32_t handle, double base) {
        if (handle) audio->setFrequency(handle, static_cast<double>(roundHalfEven(rate * base / 50.0)));
    };
    forEachChannel(engine, [&](SoundChannel& c) { repitch(c.handle, c.baseFrequency); });
    // Walk sounds keep their handles as ints on the characters and are repitched from their own
    // stored base frequency.
    for (Rroomchar& c : engine.characters) repitch(static_cast<uint32_t>(c.walkSoundChannel), c.walkSoundFrequency);
}

void setAllOutputPaused(Engine& engine, bool paused) {
    if (AudioService* audio = service(engine)) paused ? audio->pauseOutput() : audio->resumeOutput();
    if (engine.services.video) engine.services.video->setPaused(paused);
}

// Any earlier walk-sound handle is released first. walkSoundOn only reflects whether the sounds
// pool names the sound, so it can stay true when no handle opened.
void openWalkSound(Engine& engine, Rroomchar& character) {
    AudioService* audio = service(engine);
    if (audio && character.walkSoundChannel) audio->release(static_cast<AudioHandle>(character.walkSoundChannel));
    character.walkSoundChannel = 0;
    character.walkSoundFrequency = 0.0f;
    character.walkSoundPlaying = false;
    const std::string name = toLower(character.walkSound);
    character.walkSoundOn = !name.empty() && !mediaExtension(engine, MediaPool::sounds, name).empty();
    if (!character.walkSoundOn || !audio) return;
    std::optional<fs::path> file = soundFile(engine, name);
    if (!file) return;
    const AudioHandle handle = audio->openStream(*file, true);
    if (!handle) {
        logUnplayable(engine, *file);
        return;
    }
    character.walkSoundChannel = static_cast<int>(handle);
    character.walkSoundFrequency = static_cast<float>(audio->baseFrequency(handle));
    audio->setFrequency(handle, scaledFrequency(engine, character.walkSoundFrequency));
    audio->setLoop(handle, true);
}

void startWalkSound(Engine& engine, Rroomchar& character) {
    AudioService* audio = service(engine);
    if (!audio || !character.walkSoundChannel) return;
    const auto handle = static_cast<AudioHandle>(character.walkSoundChannel);
    audio->setLoop(handle, true);
    audio->play(handle, true);
}

void stopWalkSound(Engine& engine, Rroomchar& character) {
    if (AudioService* audio = service(engine); audio && character.walkSoundChannel)
        audio->stop(static_cast<AudioHandle>(character.walkSoundChannel));
}

// Walk-sound handles are zeroed even without an audio service, so no character keeps a stale
// handle.
void releaseAllChannels(Engine& engine) {
    forEachChannel(engine, [&](SoundChannel& c) { releaseChannel(engine, c); });
    AudioService* audio = service(engine);
    for (Rroomchar& c : engine.characters) {
        if (audio && c.walkSoundChannel) audio->release(static_cast<AudioHandle>(c.walkSoundChannel));
        c.walkSoundChannel = 0;
    }
}

}  // namespace tessaly

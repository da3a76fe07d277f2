// The audio service: sound files opened as channels (decoded streams or tracker
// modules), with volume, playback rate, looping, module position, a global pause and
// environmental reverb. The engine keeps the handles in its tables; the service owns
// the decoders and the output. A silent service measures files exactly like the real
// one and outputs nothing, so a game plays the same with or without a sound device.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tessaly {

using AudioHandle = uint32_t;  // 0 = no channel

struct ModuleOptions {
    bool surround = false;  // wide stereo of the module player
    bool loop = true;
};

class AudioService {
public:
    virtual ~AudioService() = default;

    // Opens a sound file (wav, ogg, flac, mp3, mp2, mp1...) as a stream, stopped, volume
    // 1, not looping. reverb: the channel is sent through the reverb environment. 0 when
    // the file cannot be opened or decoded.
    virtual AudioHandle openStream(const std::filesystem::path& file, bool reverb) = 0;
    // Loads a tracker module (it, xm, s3m, mod, mo3, umx...). 0 on failure.
    virtual AudioHandle openModule(const std::filesystem::path& file, const ModuleOptions& options, bool reverb) = 0;
    // Sound fed by the caller (a video's sound track): interleaved float samples.
    virtual AudioHandle openFeed(int sampleRate, int channels) = 0;
    // Queues samples on a feed; returns the number of frames still waiting to be heard.
    virtual int feed(AudioHandle handle, const float* samples, int frames) = 0;
    // Stops and releases a channel; the handle becomes invalid. 0 is ignored.
    virtual void release(AudioHandle handle) = 0;

    // The file's own sample rate in Hz; 0 for an invalid handle.
    virtual double baseFrequency(AudioHandle handle) const = 0;
    // Playback rate in Hz (pitch follows rate / base frequency).
    virtual void setFrequency(AudioHandle handle, double hertz) = 0;
    // The playback rate last set (the base frequency until then); 0 for an invalid handle.
    virtual double frequency(AudioHandle handle) const = 0;
    virtual void setVolume(AudioHandle handle, double volume) = 0;  // 0..1
    virtual void setLoop(AudioHandle handle, bool loop) = 0;
    // Plays from the start, or from a module's set position when restart is false.
    virtual void play(AudioHandle handle, bool restart = true) = 0;
    virtual void stop(AudioHandle handle) = 0;
    // Started and neither stopped nor at its end.
    virtual bool playing(AudioHandle handle) const = 0;
    // Length in seconds at the base frequency; a module's from its start; 0 when unknown.
    virtual double lengthSeconds(AudioHandle handle) const = 0;
    // Positions a module at an order and row (the next play without restart starts there).
    virtual void setModulePosition(AudioHandle handle, int order, int row) = 0;

    // Global pause of all output (the built-in menu); channels keep their positions.
    virtual void pauseOutput() = 0;
    virtual void resumeOutput() = 0;

    // Reverb: whether environments can be applied, and the environment (1..25, the
    // standard EAX environment numbers; 0 switches the reverb off).
    virtual bool reverbAvailable() const = 0;
    virtual void setReverb(int environment) = 0;
};

}  // namespace tessaly

// Decoders behind the audio services: sound files through libsndfile, tracker modules
// through libopenmpt. Both deliver interleaved float frames (one or two channels) at
// the file's own rate.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio.h"

namespace tessaly {

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    double lengthSeconds() const { return lengthSeconds_; }
    virtual bool isModule() const { return false; }

    // Up to `frames` frames into out (frames x channels floats); fewer only at the end.
    virtual int read(float* out, int frames) = 0;
    virtual void rewind() = 0;
    // Modules: start order and row; loop: the module repeats without end.
    virtual void setPosition(int /*order*/, int /*row*/) {}
    virtual void setModuleLoop(bool /*loop*/) {}

protected:
    int sampleRate_ = 0;
    int channels_ = 0;
    double lengthSeconds_ = 0.0;
};

// Files larger than this are not loaded into memory as modules.
inline constexpr std::uintmax_t kMaxModuleBytes = 64u << 20;
// The rate modules are rendered at, the mixing rate of the output.
inline constexpr int kModuleRate = 44100;

// nullptr on failure, with a short reason in error.
std::unique_ptr<SoundDecoder> openStreamDecoder(const std::filesystem::path& file, std::string& error);
std::unique_ptr<SoundDecoder> openModuleDecoder(const std::filesystem::path& file, const ModuleOptions& options,
                                                std::string& error);

// The module player builds tables of its own the first time a module is opened in a
// process: 10 to 14 ms, which would stall the frame that starts the first tracker music.
// This opens a tiny built-in module on a thread of its own, so that the set-up is done
// ahead; the thread is joined when the returned object goes.
std::jthread prepareModulePlayer();

}  // namespace tessaly

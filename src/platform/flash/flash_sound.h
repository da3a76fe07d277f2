// Movie sound: event sounds (DefineSound, started by frames) and the root timeline's
// streaming sound, decoded to samples and fed to the audio service. PCM and ADPCM are
// decoded here, MP3 by a decoder from outside; other formats are not played (one log
// line).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio.h"
#include "platform/flash/swf_types.h"

namespace tessaly::swf {

// Interleaved samples in -1..1; nullopt for a format that is not decoded here.
std::optional<std::vector<float>> decodeSound(const SoundFormat& format, std::span<const uint8_t> data);

// A compressed sound decoded chunk by chunk; state carries over between chunks (an MP3
// stream's frames may borrow bits from earlier blocks).
class CompressedSound {
public:
    virtual ~CompressedSound() = default;
    // Interleaved samples of `channels` channels for the whole frames in data.
    virtual std::vector<float> decode(std::span<const uint8_t> data, int channels) = 0;
};
using Mp3Decoders = std::function<std::unique_ptr<CompressedSound>()>;

class MovieSound {
public:
    MovieSound(AudioService* audio, Mp3Decoders mp3, std::function<void(const std::string&)> logOnce)
        : audio_(audio), mp3_(std::move(mp3)), logOnce_(std::move(logOnce)) {}
    ~MovieSound() { stopAll(); }
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    void start(uint16_t id, const Sound& sound, const StartSound& how);
    void streamBlock(const SoundFormat& format, std::span<const uint8_t> block);
    // One game step: sounds whose samples have all been heard are released.
    void step();
    void stopAll();

    // Channels that play (event sounds, and the stream while it has samples).
    size_t playingChannels() const { return events_.size() + (stream_ ? 1 : 0); }

private:
    struct Playing {
        uint16_t id;
        AudioHandle handle;
        double stepsLeft;
    };
    AudioHandle openFed(const SoundFormat& format, const std::vector<float>& samples, double& steps);
    // Samples of a whole sound or of one stream block (with its MP3 header bytes).
    std::optional<std::vector<float>> decoded(const SoundFormat& format, std::span<const uint8_t> data, bool stream);

    AudioService* audio_;
    Mp3Decoders mp3_;
    std::unique_ptr<CompressedSound> streamMp3_;
    std::function<void(const std::string&)> logOnce_;
    std::vector<Playing> events_;
    std::map<uint16_t, std::vector<float>> decoded_;
    size_t decodedSamples_ = 0;
    AudioHandle stream_ = 0;
    double streamStepsLeft_ = 0;
};

}  // namespace tessaly::swf

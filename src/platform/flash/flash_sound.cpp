/*
 * Decodes a movie's sounds into float samples and feeds them to the audio service. Event sounds
 * are decoded once per id into decoded_, repeated for their loop count, fed whole into one handle
 * and kept in events_ with the number of game steps they last. Stream blocks are decoded one at a
 * time and appended to a single feed. step() must be called once per game step: it counts those
 * lifetimes down and releases handles whose audio has run out. PCM and ADPCM are decoded here, MP3
 * goes through the mp3_ factory, and any other format is refused.
 */
#include "platform/flash/flash_sound.h"

#include <algorithm>
#include <array>

#include "platform/flash/swf_reader.h"

namespace tessaly::swf {

namespace {

// Matches the player's step clock, since sound lifetimes are counted in the same steps that
// advanceStep takes.
constexpr double kStepsPerSecond = 50;
// Repeats of one event sound fed at most (a "loop 65535 times" sound is cut there).
constexpr int kMaxLoops = 64;
// Samples decoded from one sound at most (about 6 minutes of 44.1 kHz stereo).
constexpr size_t kMaxSamples = size_t{32} << 20;
// Samples of all the decoded event sounds of a movie at most.
constexpr size_t kMaxDecodedSamples = size_t{64} << 20;

// Indexed by AdpcmState::index, which next() keeps within 0 to 88.
constexpr std::array<int, 89> kStepSizes = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Gives the index move for a code's magnitude, the code without its sign bit; each table has
// 2^(bits-1) entries, and any bits other than 2 to 4 use the 5-bit table.
int indexChange(int bits, int magnitude) {
    static constexpr int k2[] = {-1, 2};
    static constexpr int k3[] = {-1, -1, 2, 4};
    static constexpr int k4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr int k5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
    switch (bits) {
    case 2: return k2[magnitude];
    case 3: return k3[magnitude];
    case 4: return k4[magnitude];
    default: return k5[magnitude];
    }
}

struct AdpcmState {
    int sample = 0, index = 0;

    // Trace with bits 4, index 0 (step 7) and code 0b1011: the base is 7>>3 = 0, bit 2 is clear,
    // bit 1 adds 7>>1 = 3 and bit 0 adds 7>>2 = 1, so the difference is 4; the set sign bit lowers
    // the sample by 4, and indexChange(4, 3) = -1 is clamped back to 0.
    float next(uint32_t code, int bits) {
        const int step = kStepSizes[size_t(index)];
        const uint32_t sign = 1u << (bits - 1);
        int difference = step >> (bits - 1);
        for (int k = 0; k < bits - 1; ++k)
            if (code & (1u << (bits - 2 - k))) difference += step >> k;
        // Clamping keeps the sample in 16-bit range, so the scaled result stays within -1 to just
        // under 1.
        sample = std::clamp(code & sign ? sample - difference : sample + difference, -32768, 32767);
        index = std::clamp(index + indexChange(bits, int(code & (sign - 1))), 0, 88);
        return sample / 32768.0f;
    }
};

// Packets of 4096 samples a channel, each starting with the raw first sample and index.
std::vector<float> decodeAdpcm(std::span<const uint8_t> data, int channels) {
    BitReader in(data);
    // The first two bits give the code size, 2 to 5 bits, for the whole sound.
    const int bits = static_cast<int>(in.ubits(2)) + 2;
    std::vector<float> out;
    std::array<AdpcmState, 2> state{};
    // The limit is checked only between packets; a packet once started is decoded to its end or to
    // the end of the data.
    while (!in.failed() && out.size() < kMaxSamples) {
        for (int c = 0; c < channels; ++c) {
            state[size_t(c)].sample = in.sbits(16);
            state[size_t(c)].index = static_cast<int>(in.ubits(6));
            // Data that runs out mid-packet ends decoding with the samples so far, so a short last
            // packet still yields what it holds.
            if (in.failed()) return out;
            out.push_back(state[size_t(c)].sample / 32768.0f);
        }
        // The raw sample counts as the first of a packet's 4096, so 4095 coded samples follow per
        // channel, interleaved channel by channel.
        for (int i = 1; i < 4096; ++i)
            for (int c = 0; c < channels; ++c) {
                const uint32_t code = in.ubits(bits);
                if (in.failed()) return out;
                out.push_back(state[size_t(c)].next(code, bits));
            }
    }
    return out;
}

std::vector<float> decodePcm(std::span<const uint8_t> data, bool sixteenBit) {
    std::vector<float> out;
    // 16-bit samples are two bytes, low byte first, and a trailing odd byte is ignored; 8-bit
    // samples are unsigned with 128 as silence, so 0 gives -1.0 and 255 gives about 0.99.
    const size_t count = std::min(sixteenBit ? data.size() / 2 : data.size(), kMaxSamples);
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(sixteenBit ? static_cast<int16_t>(data[i * 2] | data[i * 2 + 1] << 8) / 32768.0f
                                 : (data[i] - 128) / 128.0f);
    return out;
}

}  // namespace

std::optional<std::vector<float>> decodeSound(const SoundFormat& format, std::span<const uint8_t> data) {
    switch (format.format) {
    case 0:
    case 3: return decodePcm(data, format.sixteenBit);
    case 1: return decodeAdpcm(data, format.stereo ? 2 : 1);
    // Format 2 and any other value return nullopt here; MovieSound::decoded handles 2 through the
    // MP3 decoder before calling this.
    default: return std::nullopt;
    }
}

AudioHandle MovieSound::openFed(const SoundFormat& format, const std::vector<float>& samples, double& steps) {
    const int channels = format.stereo ? 2 : 1;
    // A null audio service or a failed open gives 0, which callers treat as not playing.
    const AudioHandle handle = audio_ ? audio_->openFeed(format.rate, channels) : 0;
    if (!handle) return 0;
    audio_->feed(handle, samples.data(), static_cast<int>(samples.size() / size_t(channels)));
    // The steps the fed audio lasts on the 50-per-second clock: 44100 frames at 22050 Hz last 2
    // seconds, which is 100 steps.
    steps = double(samples.size() / size_t(channels)) / format.rate * kStepsPerSecond;
    return handle;
}

std::optional<std::vector<float>> MovieSound::decoded(const SoundFormat& format, std::span<const uint8_t> data,
                                                      bool stream) {
    if (format.format != 2) return decodeSound(format, data);
    if (!mp3_) return std::nullopt;
    // MP3 sounds start with the samples to skip; stream blocks also with their count.
    const size_t header = stream ? 4 : 2;
    // Data too short for its header decodes to no samples rather than to a failure.
    if (data.size() < header) return std::vector<float>{};
    std::unique_ptr<CompressedSound> own;
    CompressedSound* decoder = nullptr;
    // Every stream block goes through the same decoder object, made on the first block, while each
    // event sound gets a decoder of its own.
    if (stream) {
        if (!streamMp3_) streamMp3_ = mp3_();
        decoder = streamMp3_.get();
    } else {
        own = mp3_();
        decoder = own.get();
    }
    if (!decoder) return std::nullopt;
    return decoder->decode(data.subspan(header), format.stereo ? 2 : 1);
}

void MovieSound::start(uint16_t id, const Sound& sound, const StartSound& how) {
    // A stop releases every playing instance of this id and starts nothing.
    if (how.stop) {
        std::erase_if(events_, [&](const Playing& p) {
            if (p.id == id && audio_) audio_->release(p.handle);
            return p.id == id;
        });
        return;
    }
    // noMultiple skips the start while any instance of the id is still counted as playing.
    if (how.noMultiple && std::any_of(events_.begin(), events_.end(), [&](const Playing& p) { return p.id == id; }))
        return;
    auto found = decoded_.find(id);
    if (found == decoded_.end()) {
        std::optional<std::vector<float>> samples = decoded(sound.format, sound.data, false);
        if (!samples) {
            logOnce_("its sounds in compressed formats other than MP3 are not played");
            return;
        }
        decodedSamples_ += samples->size();
        // A sound over the limit is not kept, but its samples stay in the total, so later new
        // sounds are refused too while ones already decoded still play.
        if (decodedSamples_ > kMaxDecodedSamples) {
            logOnce_("its sounds beyond 256 MB of samples are not played");
            return;
        }
        found = decoded_.emplace(id, std::move(*samples)).first;
    }
    std::vector<float> samples;
    const size_t one = std::max<size_t>(found->second.size(), 1);
    // Loops are held to at least 1, and at most to 64 or to as many copies as fit in kMaxSamples:
    // a sound of 1M samples may repeat 32 times, and one of 40M samples plays once.
    const int loops = std::clamp(how.loops, 1, static_cast<int>(std::clamp<size_t>(kMaxSamples / one, 1, kMaxLoops)));
    for (int i = 0; i < loops; ++i) samples.insert(samples.end(), found->second.begin(), found->second.end());
    double steps = 0;
    const AudioHandle handle = openFed(sound.format, samples, steps);
    // Without audio the sound is dropped after decoding, but decoded_ keeps it for later starts.
    if (!handle) return;
    audio_->play(handle);
    events_.push_back({id, handle, steps});
}

void MovieSound::streamBlock(const SoundFormat& format, std::span<const uint8_t> block) {
    std::optional<std::vector<float>> samples = decoded(format, block, true);
    if (!samples) {
        logOnce_("its sounds in compressed formats other than MP3 are not played");
        return;
    }
    if (!audio_ || samples->empty()) return;
    const int channels = format.stereo ? 2 : 1;
    // The stream feed opens on the first block that has samples and stays open while fed audio
    // remains.
    if (!stream_) {
        stream_ = audio_->openFeed(format.rate, channels);
        if (!stream_) return;
        audio_->play(stream_);
    }
    audio_->feed(stream_, samples->data(), static_cast<int>(samples->size() / size_t(channels)));
    // Each block extends the stream's lifetime by its length in steps; step() closes the feed when
    // that runs out, and the next block opens a new one.
    streamStepsLeft_ += double(samples->size() / size_t(channels)) / format.rate * kStepsPerSecond;
}

void MovieSound::step() {
    // Lifetimes are counted down in whole steps, so a sound lasting 2.3 steps is released on its
    // third step.
    for (Playing& p : events_) p.stepsLeft -= 1;
    std::erase_if(events_, [&](const Playing& p) {
        if (p.stepsLeft > 0) return false;
        if (audio_) audio_->release(p.handle);
        return true;
    });
    if (stream_ && (streamStepsLeft_ -= 1) <= 0) {
        audio_->release(stream_);
        stream_ = 0;
        streamStepsLeft_ = 0;
    }
}

// Releases everything at once without waiting for lifetimes; decoded_ is kept, so later starts
// need no decoding.
void MovieSound::stopAll() {
    for (const Playing& p : events_)
        if (audio_) audio_->release(p.handle);
    events_.clear();
    if (stream_ && audio_) audio_->release(stream_);
    stream_ = 0;
    streamStepsLeft_ = 0;
}

}  // namespace tessaly::swf

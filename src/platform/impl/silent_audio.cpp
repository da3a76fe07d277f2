/*
 * Emulates an audio device with no output. Each opened file or feed becomes a SilentChannel under
 * a rising handle, and its playback position is worked out from the injected clock instead of by
 * mixing. Streams and modules open through the same decoders, and a failure returns handle 0.
 * Elapsed time is folded into progress only when needed: before a rate change, on play and on
 * pause, scaled by frequency/base. playing compares that progress with the measured length.
 * Pausing output freezes every channel, and resuming restarts their timing from the current clock.
 */
#include "platform/impl/silent_audio.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/impl/sound_decoder.h"

namespace tessaly {

namespace {

// base is the decoder's rate; frequency/base is the playback speed applied to elapsed clock time.
struct SilentChannel {
    double base = 0.0;
    double frequency = 0.0;
    double length = 0.0;  // 0: unknown, taken as endless
    bool empty = false;   // decodes to no sample: never plays, looped or not
    bool loop = false;
    bool started = false;
    double progress = 0.0;  // seconds of the sound played
    // Clock reading at which progress was last brought up to date.
    double lastUpdate = 0.0;
};

class SilentAudio : public AudioService {
public:
    SilentAudio(std::function<double()> now, bool reverbAllowed) : now_(std::move(now)), reverb_(reverbAllowed) {}

    AudioHandle openStream(const std::filesystem::path& file, bool) override {
        std::string error;
        auto decoder = openStreamDecoder(file, error);
        // Handles start at 1 because next_ is pre-incremented, so 0 can mean failure.
        return decoder ? add(*decoder) : 0;
    }
    AudioHandle openModule(const std::filesystem::path& file, const ModuleOptions& options, bool) override {
        std::string error;
        auto decoder = openModuleDecoder(file, options, error);
        if (!decoder) return 0;
        const AudioHandle handle = add(*decoder);
        channels_[handle].loop = options.loop;
        return handle;
    }
    AudioHandle openFeed(int sampleRate, int channels) override {
        if (sampleRate <= 0 || channels <= 0) return 0;
        SilentChannel c;
        // A feed keeps length 0, so once started it counts as playing until stopped or released.
        c.base = c.frequency = sampleRate;
        channels_[++next_] = c;
        return next_;
    }
    int feed(AudioHandle, const float*, int) override { return 0; }
    void release(AudioHandle handle) override { channels_.erase(handle); }

    double baseFrequency(AudioHandle handle) const override {
        const SilentChannel* c = find(handle);
        return c ? c->base : 0.0;
    }
    void setFrequency(AudioHandle handle, double hertz) override {
        if (SilentChannel* c = find(handle)) {
            // Folds in the time played at the old rate before switching. For example, 2 s at
            // frequency 44100 over base 22050 adds 4 s of progress.
            advance(*c);
            c->frequency = std::max(0.0, hertz);
        }
    }
    double frequency(AudioHandle handle) const override {
        const SilentChannel* c = find(handle);
        return c ? c->frequency : 0.0;
    }
    void setVolume(AudioHandle, double) override {}
    void setLoop(AudioHandle handle, bool loop) override {
        if (SilentChannel* c = find(handle)) c->loop = loop;
    }
    void play(AudioHandle handle, bool restart) override {
        SilentChannel* c = find(handle);
        if (!c) return;
        advance(*c);
        // Playing again without restart keeps the position. After stop, started is false, so the
        // next play starts from 0.
        if (restart || !c->started) c->progress = 0.0;
        c->started = true;
        c->lastUpdate = now_();
    }
    void stop(AudioHandle handle) override {
        if (SilentChannel* c = find(handle)) c->started = false;
    }
    bool playing(AudioHandle handle) const override {
        const SilentChannel* c = find(handle);
        if (!c || !c->started || c->empty) return false;
        // Looping sounds and sounds of unknown length (0) never end on their own.
        if (c->loop || c->length <= 0.0) return true;
        // With length 3.0 and frequency equal to base, this turns false 3 s of clock after play.
        return progressNow(*c) < c->length;
    }
    double lengthSeconds(AudioHandle handle) const override {
        const SilentChannel* c = find(handle);
        return c ? c->length : 0.0;
    }
    void setModulePosition(AudioHandle, int, int) override {}

    void pauseOutput() override {
        if (paused_) return;
        // Elapsed time is folded in before paused_ is set, because progressNow ignores the clock
        // once paused.
        for (auto& [handle, c] : channels_) advance(c);
        paused_ = true;
    }
    void resumeOutput() override {
        if (!paused_) return;
        paused_ = false;
        const double now = now_();
        // Restarting the timing keeps the paused span from counting as played time.
        for (auto& [handle, c] : channels_) c.lastUpdate = now;
    }
    bool reverbAvailable() const override { return reverb_; }
    void setReverb(int) override {}

private:
    AudioHandle add(SoundDecoder& decoder) {
        SilentChannel c;
        c.base = c.frequency = decoder.sampleRate();
        c.length = decoder.lengthSeconds();
        measure(decoder, c);
        channels_[++next_] = c;
        return next_;
    }
    // The real service plays what the decoder gives, not what the header says: a file
    // that decodes to nothing ends at once, looped or not, and a stream whose header
    // gives no length is measured by decoding it (up to an hour; longer is endless).
    static void measure(SoundDecoder& decoder, SilentChannel& c) {
        constexpr int kChunk = 4096;
        // At least one channel is allowed for, so a decoder reporting 0 channels still gets room.
        std::vector<float> buffer(static_cast<size_t>(kChunk) * static_cast<size_t>(std::max(decoder.channels(), 1)));
        const int first = decoder.read(buffer.data(), kChunk);
        c.empty = first <= 0;
        // Only streams whose header gives no length are measured; modules and known lengths keep
        // the decoder's value.
        if (c.empty || c.length > 0.0 || decoder.isModule() || decoder.sampleRate() <= 0) return;
        // One hour of frames, for example 158,760,000 at 44100 Hz.
        const double limit = 3600.0 * decoder.sampleRate();
        double frames = first;
        // Reading stops on the first empty read or at the limit; the final read's count, 0 or not,
        // is still added.
        for (int got = first; got > 0 && frames < limit; frames += got) got = decoder.read(buffer.data(), kChunk);
        // Reaching the limit leaves length at 0, which is treated as endless.
        if (frames < limit) c.length = frames / decoder.sampleRate();
    }
    SilentChannel* find(AudioHandle handle) {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : &it->second;
    }
    const SilentChannel* find(AudioHandle handle) const {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : &it->second;
    }
    double progressNow(const SilentChannel& c) const {
        if (!c.started || paused_ || c.base <= 0.0) return c.progress;
        // For example, progress 1.0, 0.5 s elapsed, frequency 88200, base 44100 gives 2.0.
        return c.progress + (now_() - c.lastUpdate) * c.frequency / c.base;
    }
    void advance(SilentChannel& c) {
        c.progress = progressNow(c);
        c.lastUpdate = now_();
    }

    std::function<double()> now_;
    bool reverb_;
    bool paused_ = false;
    AudioHandle next_ = 0;
    std::unordered_map<AudioHandle, SilentChannel> channels_;
};

}  // namespace

std::unique_ptr<AudioService> makeSilentAudio(std::function<double()> now, bool reverbAllowed) {
    // With no clock given, time never passes, so a started sound of known length never ends.
    if (!now) now = [] { return 0.0; };
    return std::make_unique<SilentAudio>(std::move(now), reverbAllowed);
}

}  // namespace tessaly

/*
 * Plays decoded streams, tracker modules and pushed sample feeds through OpenAL, each under an
 * integer handle. Every public call takes one mutex, and a worker thread holds it too for each
 * pass. Every 20 ms, or sooner when woken, that pass moves played buffers back to each active
 * channel's free list, refills them with 16-bit samples from the decoder or the feed, restarts a
 * source that ran dry and drops one that played out. A channel owns an OpenAL source and four
 * buffers only while it plays. Reverb uses one EFX effect and slot, set up when the device
 * supports it and shared by every channel that asked for it, and the device may be opened ahead of
 * time on another thread.
 */
#include "platform/impl/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/impl/sound_decoder.h"

namespace tessaly {

namespace {

// At 44100 Hz one buffer holds about 93 ms, so four queued buffers cover about 372 ms; floats_ and
// shorts_ are sized for this many stereo frames.
constexpr int kBufferFrames = 4096;
constexpr int kBufferCount = 4;
// A feed keeps at most this many seconds waiting, so a stalled output cannot grow it.
constexpr int kMaxFeedSeconds = 4;
constexpr auto kServicePeriod = std::chrono::milliseconds(20);
// Upper bound of the pitch ratio in setFrequency; the lower bound there is 0.001.
constexpr float kMaxPitch = 255.0f;

// The standard environments 1..25.
const std::array<EFXEAXREVERBPROPERTIES, 25> kPresets = {{
    EFX_REVERB_PRESET_PADDEDCELL,  EFX_REVERB_PRESET_ROOM,          EFX_REVERB_PRESET_BATHROOM,
    EFX_REVERB_PRESET_LIVINGROOM,  EFX_REVERB_PRESET_STONEROOM,     EFX_REVERB_PRESET_AUDITORIUM,
    EFX_REVERB_PRESET_CONCERTHALL, EFX_REVERB_PRESET_CAVE,          EFX_REVERB_PRESET_ARENA,
    EFX_REVERB_PRESET_HANGAR,      EFX_REVERB_PRESET_CARPETEDHALLWAY, EFX_REVERB_PRESET_HALLWAY,
    EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,       EFX_REVERB_PRESET_FOREST,
    EFX_REVERB_PRESET_CITY,        EFX_REVERB_PRESET_MOUNTAINS,     EFX_REVERB_PRESET_QUARRY,
    EFX_REVERB_PRESET_PLAIN,       EFX_REVERB_PRESET_PARKINGLOT,    EFX_REVERB_PRESET_SEWERPIPE,
    EFX_REVERB_PRESET_UNDERWATER,  EFX_REVERB_PRESET_DRUGGED,       EFX_REVERB_PRESET_DIZZY,
    EFX_REVERB_PRESET_PSYCHOTIC,
}};

// EFX entry points fetched at run time from the OpenAL library; loadAll is true only if all eight
// are found, and reverb stays off otherwise.
struct Efx {
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI slotI = nullptr;

    template <class F>
    static void load(F& f, const char* name) {
        f = reinterpret_cast<F>(alGetProcAddress(name));
    }
    bool loadAll() {
        load(genEffects, "alGenEffects");
        load(deleteEffects, "alDeleteEffects");
        load(effecti, "alEffecti");
        load(effectf, "alEffectf");
        load(effectfv, "alEffectfv");
        load(genSlots, "alGenAuxiliaryEffectSlots");
        load(deleteSlots, "alDeleteAuxiliaryEffectSlots");
        load(slotI, "alAuxiliaryEffectSloti");
        return genEffects && deleteEffects && effecti && effectf && effectfv && genSlots && deleteSlots && slotI;
    }
};

// State of one handle, changed only under the mutex once it is in the map; rate and channels come
// from the decoder or from openFeed.
struct Channel {
    std::unique_ptr<SoundDecoder> decoder;  // null for a feed
    int rate = 0;
    int channels = 0;
    // Seconds as the decoder reports them; 0 for a feed.
    double length = 0.0;
    bool reverb = false;
    bool loop = false;
    // Kept non-negative by setVolume and applied to each new source.
    float gain = 1.0f;
    // Ratio of frequency to rate, kept while there is no source so that startSource can apply it.
    float pitch = 1.0f;
    double frequency = 0.0;  // as last set; 0: the base rate
    bool started = false;  // play was called and no stop since
    bool drained = false;  // the decoder has nothing more to give
    ALuint source = 0;
    // Buffers not queued on the source; empty while source is 0.
    std::vector<ALuint> freeBuffers;
    std::array<ALuint, kBufferCount> buffers{};
    std::deque<float> pending;  // a feed's samples not yet queued
};

class OpenAlAudio : public AudioService {
public:
    OpenAlAudio(ALCdevice* device, ALCcontext* context, bool efx) : device_(device), context_(context) {
        if (efx) setUpReverb();
        worker_ = std::thread([this] { run(); });
    }

    // The worker is stopped and joined first, so no pass runs while the sources, then the effect
    // and slot, then the context and device are freed in that order.
    ~OpenAlAudio() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
        for (auto& [handle, c] : channels_) dropSource(c);
        channels_.clear();
        if (slot_) efx_.deleteSlots(1, &slot_);
        if (effect_) efx_.deleteEffects(1, &effect_);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    AudioHandle openStream(const std::filesystem::path& file, bool reverb) override {
        std::string error;
        auto decoder = openStreamDecoder(file, error);
        // Handles start at 1, so 0 always means the file could not be opened.
        return decoder ? add(std::move(decoder), reverb) : 0;
    }
    AudioHandle openModule(const std::filesystem::path& file, const ModuleOptions& options, bool reverb) override {
        std::string error;
        auto decoder = openModuleDecoder(file, options, error);
        if (!decoder) return 0;
        const AudioHandle handle = add(std::move(decoder), reverb);
        std::lock_guard lock(mutex_);
        // Set only after add has released the lock, so until then the channel is not looping.
        channels_[handle].loop = options.loop;
        return handle;
    }
    AudioHandle openFeed(int sampleRate, int channels) override {
        // Only mono and stereo are accepted: these are the two formats refill can queue.
        if (sampleRate <= 0 || channels < 1 || channels > 2) return 0;
        Channel c;
        c.rate = sampleRate;
        c.channels = channels;
        std::lock_guard lock(mutex_);
        channels_.emplace(++next_, std::move(c));
        return next_;
    }
    int feed(AudioHandle handle, const float* samples, int frames) override {
        std::lock_guard lock(mutex_);
        Channel* c = find(handle);
        // Handles of decoded sounds are refused, as are negative frame counts.
        if (!c || c->decoder || frames < 0) return 0;
        // The cap in samples; at 22050 Hz stereo it is 22050 × 2 × 4 = 176400.
        const size_t limit = static_cast<size_t>(c->rate) * static_cast<size_t>(c->channels) * kMaxFeedSeconds;
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(c->channels);
        // A batch that would pass the cap is left out whole rather than cut; the returned count of
        // waiting frames lets the caller notice.
        if (c->pending.size() + count <= limit) c->pending.insert(c->pending.end(), samples, samples + count);
        // A started feed whose source was dropped after running dry gets a new one as soon as
        // samples arrive.
        if (c->started && !c->source) startSource(*c);
        return static_cast<int>(c->pending.size() / static_cast<size_t>(c->channels));
    }
    void release(AudioHandle handle) override {
        std::lock_guard lock(mutex_);
        auto it = channels_.find(handle);
        if (it == channels_.end()) return;
        dropSource(it->second);
        channels_.erase(it);
    }

    double baseFrequency(AudioHandle handle) const override {
        std::lock_guard lock(mutex_);
        const Channel* c = find(handle);
        return c ? c->rate : 0.0;
    }
    void setFrequency(AudioHandle handle, double hertz) override {
        std::lock_guard lock(mutex_);
        Channel* c = find(handle);
        // Ignored for unknown handles and for channels without a rate, which also keeps the
        // division below from dividing by zero.
        if (!c || c->rate <= 0) return;
        c->frequency = hertz;
        // Example: 44100 Hz asked of a 22050 Hz sound gives pitch 2.0; the value is kept for
        // sources made later.
        c->pitch = std::clamp(static_cast<float>(hertz / c->rate), 0.001f, kMaxPitch);
        if (c->source) alSourcef(c->source, AL_PITCH, c->pitch);
    }
    double frequency(AudioHandle handle) const override {
        std::lock_guard lock(mutex_);
        const Channel* c = find(handle);
        if (!c) return 0.0;
        // Before any setFrequency the base rate is reported.
        return c->frequency > 0 ? c->frequency : c->rate;
    }
    void setVolume(AudioHandle handle, double volume) override {
        std::lock_guard lock(mutex_);
        Channel* c = find(handle);
        if (!c) return;
        const float gain = std::max(0.0f, static_cast<float>(volume));
        // An unchanged volume makes no OpenAL call.
        if (gain == c->gain) return;
        c->gain = gain;
        if (c->source) alSourcef(c->source, AL_GAIN, gain);
    }
    void setLoop(AudioHandle handle, bool loop) override {
        std::lock_guard lock(mutex_);
        if (Channel* c = find(handle)) {
            c->loop = loop;
            // Modules loop inside their own decoder; streams loop by rewinding in produce.
            if (c->decoder && c->decoder->isModule()) c->decoder->setModuleLoop(loop);
        }
    }
    void play(AudioHandle handle, bool restart) override {
        std::lock_guard lock(mutex_);
        Channel* c = find(handle);
        if (!c) return;
        // The old source and its queued audio go away; without restart a stream carries on from
        // the decoder's read position, which is past what had been queued, and one that had played
        // out starts over.
        dropSource(*c);
        if (c->decoder && (restart || c->drained)) c->decoder->rewind();
        c->drained = false;
        c->started = true;
        startSource(*c);
        // Wakes the worker so the new source is serviced at once instead of on the next period.
        wake_.notify_all();
    }
    void stop(AudioHandle handle) override {
        std::lock_guard lock(mutex_);
        if (Channel* c = find(handle)) {
            c->started = false;
            dropSource(*c);
            // Waiting feed samples are thrown away, so a later play starts from new data.
            c->pending.clear();
        }
    }
    bool playing(AudioHandle handle) const override {
        std::lock_guard lock(mutex_);
        const Channel* c = find(handle);
        // A feed between sources still counts as playing while it has samples waiting.
        return c && c->started && (c->source || !c->pending.empty());
    }
    double lengthSeconds(AudioHandle handle) const override {
        std::lock_guard lock(mutex_);
        const Channel* c = find(handle);
        return c ? c->length : 0.0;
    }
    void setModulePosition(AudioHandle handle, int order, int row) override {
        std::lock_guard lock(mutex_);
        Channel* c = find(handle);
        if (c && c->decoder) c->decoder->setPosition(order, row);
    }

    void pauseOutput() override {
        std::lock_guard lock(mutex_);
        paused_ = true;
        // Only existing sources are paused here; paused_ also keeps startSource and service from
        // starting any.
        for (auto& [handle, c] : channels_)
            if (c.source) alSourcePause(c.source);
    }
    void resumeOutput() override {
        std::lock_guard lock(mutex_);
        paused_ = false;
        for (auto& [handle, c] : channels_)
            if (c.source) alSourcePlay(c.source);
        wake_.notify_all();
    }

    // slot_ is nonzero only when setUpReverb made both the effect and the slot.
    bool reverbAvailable() const override { return slot_ != 0; }
    void setReverb(int environment) override {
        std::lock_guard lock(mutex_);
        if (!slot_) return;
        if (environment < 1 || environment > static_cast<int>(kPresets.size())) {
            // Detaching the effect silences reverb while the slot and every source's send stay in
            // place.
            efx_.slotI(slot_, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            return;
        }
        applyPreset(kPresets[static_cast<size_t>(environment - 1)]);
        // The effect's parameters are loaded before it is attached to the slot.
        efx_.slotI(slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect_));
    }

private:
    // The decoder's properties are copied out before the lock is taken; only the map insert needs
    // it.
    AudioHandle add(std::unique_ptr<SoundDecoder> decoder, bool reverb) {
        Channel c;
        c.rate = decoder->sampleRate();
        c.channels = decoder->channels();
        c.length = decoder->lengthSeconds();
        c.reverb = reverb;
        c.decoder = std::move(decoder);
        std::lock_guard lock(mutex_);
        channels_.emplace(++next_, std::move(c));
        return next_;
    }
    // Pointers into the map stay valid across inserts, since unordered_map does not move its
    // elements; callers use them only while holding the lock.
    Channel* find(AudioHandle handle) {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : &it->second;
    }
    const Channel* find(AudioHandle handle) const {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : &it->second;
    }

    void setUpReverb() {
        // Without the extension or any of the entry points, effect_ and slot_ stay 0 and reverb is
        // reported unavailable.
        if (!alcIsExtensionPresent(device_, "ALC_EXT_EFX") || !efx_.loadAll()) return;
        // Clears any earlier error, so the check below sees only these two calls.
        alGetError();
        efx_.genEffects(1, &effect_);
        efx_.genSlots(1, &slot_);
        if (alGetError() != AL_NO_ERROR) {
            effect_ = slot_ = 0;
            return;
        }
        // EAX reverb is tried first when the library knows its enum; if setting that type fails,
        // plain reverb is used.
        eaxReverb_ = alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
        efx_.effecti(effect_, AL_EFFECT_TYPE, eaxReverb_ ? AL_EFFECT_EAXREVERB : AL_EFFECT_REVERB);
        if (alGetError() != AL_NO_ERROR && eaxReverb_) {
            eaxReverb_ = false;
            efx_.effecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        }
    }

    void applyPreset(const EFXEAXREVERBPROPERTIES& p) {
        // The preset table is in EAX terms; plain reverb takes the subset it has, without the
        // low-frequency, pan, echo and modulation fields.
        if (eaxReverb_) {
            efx_.effectf(effect_, AL_EAXREVERB_DENSITY, p.flDensity);
            efx_.effectf(effect_, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
            efx_.effectf(effect_, AL_EAXREVERB_GAIN, p.flGain);
            efx_.effectf(effect_, AL_EAXREVERB_GAINHF, p.flGainHF);
            efx_.effectf(effect_, AL_EAXREVERB_GAINLF, p.flGainLF);
            efx_.effectf(effect_, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
            efx_.effectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
            efx_.effectf(effect_, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
            efx_.effectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
            efx_.effectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
            efx_.effectfv(effect_, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
            efx_.effectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
            efx_.effectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
            efx_.effectfv(effect_, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
            efx_.effectf(effect_, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
            efx_.effectf(effect_, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
            efx_.effectf(effect_, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
            efx_.effectf(effect_, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
            efx_.effectf(effect_, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
            efx_.effectf(effect_, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
            efx_.effectf(effect_, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
            efx_.effectf(effect_, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
            efx_.effecti(effect_, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
            return;
        }
        efx_.effectf(effect_, AL_REVERB_DENSITY, p.flDensity);
        efx_.effectf(effect_, AL_REVERB_DIFFUSION, p.flDiffusion);
        efx_.effectf(effect_, AL_REVERB_GAIN, p.flGain);
        efx_.effectf(effect_, AL_REVERB_GAINHF, p.flGainHF);
        efx_.effectf(effect_, AL_REVERB_DECAY_TIME, p.flDecayTime);
        efx_.effectf(effect_, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        efx_.effectf(effect_, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        efx_.effectf(effect_, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        efx_.effectf(effect_, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        efx_.effectf(effect_, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        efx_.effectf(effect_, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        efx_.effectf(effect_, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        efx_.effecti(effect_, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }

    // A source and its buffers exist only while a channel plays, so a game with many
    // walk sounds never runs out of sources.
    void startSource(Channel& c) {
        // Clears stale errors, so a failed alGenSources is recognized and the channel is left
        // without a source.
        alGetError();
        alGenSources(1, &c.source);
        if (alGetError() != AL_NO_ERROR) {
            c.source = 0;
            return;
        }
        alGenBuffers(kBufferCount, c.buffers.data());
        c.freeBuffers.assign(c.buffers.begin(), c.buffers.end());
        // Placed at the listener, so the sound has no position of its own.
        alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(c.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(c.source, AL_GAIN, c.gain);
        alSourcef(c.source, AL_PITCH, c.pitch);
        // Send 0 goes to the shared slot; when EFX is on, the context was made with one auxiliary
        // send per source.
        if (slot_ && c.reverb) alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot_), 0, AL_FILTER_NULL);
        // Buffers are queued before play so the source does not start empty; while output is
        // paused it waits for resumeOutput.
        refill(c);
        if (!paused_) alSourcePlay(c.source);
    }

    // Does nothing for a channel without a source, so play, stop and release may call it freely.
    void dropSource(Channel& c) {
        if (!c.source) return;
        alSourceStop(c.source);
        // All buffers are detached first, because OpenAL will not delete buffers still queued on a
        // source.
        alSourcei(c.source, AL_BUFFER, 0);
        alDeleteSources(1, &c.source);
        alDeleteBuffers(kBufferCount, c.buffers.data());
        c.source = 0;
        c.freeBuffers.clear();
    }

    // Frames for one buffer: from the decoder (rewinding a looping stream at its end)
    // or from a feed's waiting samples.
    int produce(Channel& c, float* out) {
        if (!c.decoder) {
            // Takes whole frames only, at most one buffer's worth; fewer may be waiting, and 0 is
            // returned when none are.
            const int frames = std::min<int>(kBufferFrames, static_cast<int>(c.pending.size()) / c.channels);
            const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(c.channels);
            std::copy_n(c.pending.begin(), count, out);
            c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(count));
            return frames;
        }
        int total = 0;
        bool rewound = false;
        while (total < kBufferFrames) {
            const int got = c.decoder->read(out + static_cast<size_t>(total) * static_cast<size_t>(c.channels),
                                            kBufferFrames - total);
            total += got;
            if (total >= kBufferFrames) break;
            // Modules loop inside the player; a stream that gives nothing right after a
            // rewind is empty and ends instead of spinning.
            if (!c.loop || c.decoder->isModule() || (rewound && got == 0)) {
                c.drained = true;
                break;
            }
            // Rewinding a looping stream fills the rest of the same buffer from its start.
            c.decoder->rewind();
            // Records whether the read just before this rewind gave nothing; if the read after it
            // also gives nothing, the stream ends, so it takes two empty reads in a row.
            rewound = got == 0;
        }
        return total;
    }

    void refill(Channel& c) {
        while (!c.freeBuffers.empty() && !c.drained) {
            // Each round fills one free buffer; the loop stops when none are free, when the
            // decoder is drained, or when a feed has nothing waiting.
            const int frames = produce(c, floats_.data());
            if (frames <= 0) {
                // A feed is never marked drained: service drops its source once its queue empties,
                // and feed makes a new one.
                if (!c.decoder) return;  // a feed waits for more
                c.drained = true;
                return;
            }
            const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(c.channels);
            // Floats are clamped to -1..1 and scaled; for example 0.5 becomes 16383 and 1.5
            // becomes 32767.
            for (size_t i = 0; i < count; ++i)
                shorts_[i] = static_cast<int16_t>(std::clamp(floats_[i], -1.0f, 1.0f) * 32767.0f);
            const ALuint buffer = c.freeBuffers.back();
            c.freeBuffers.pop_back();
            alBufferData(buffer, c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, shorts_.data(),
                         static_cast<ALsizei>(count * sizeof(int16_t)), c.rate);
            alSourceQueueBuffers(c.source, 1, &buffer);
        }
    }

    void service(Channel& c) {
        ALint processed = 0;
        // Buffers OpenAL has finished playing go back to the free list before refilling.
        alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(c.source, 1, &buffer);
            c.freeBuffers.push_back(buffer);
        }
        refill(c);
        // While paused, buffers are still kept full, but no source is restarted or dropped.
        if (paused_) return;
        ALint state = 0, queued = 0;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
        if (state == AL_PLAYING) return;
        if (queued > 0) {
            alSourcePlay(c.source);  // ran dry before the next buffer came
        } else if (c.drained || !c.decoder) {
            dropSource(c);  // played to its end
        }
    }

    void run() {
        std::unique_lock lock(mutex_);
        // Holds the mutex for each whole pass over the channels.
        while (!quit_) {
            for (auto& [handle, c] : channels_)
                if (c.source) service(c);
            // wait_for releases the mutex while waiting, so public calls run between passes; play
            // and resumeOutput cut the wait short.
            wake_.wait_for(lock, kServicePeriod);
        }
    }

    ALCdevice* device_;
    ALCcontext* context_;
    Efx efx_;
    ALuint effect_ = 0, slot_ = 0;
    bool eaxReverb_ = false;

    // Taken by every public call and by the worker for each pass, so OpenAL calls and channel
    // state are not touched by two threads at once; mutable so the const queries can lock it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool quit_ = false;
    bool paused_ = false;
    AudioHandle next_ = 0;
    std::unordered_map<AudioHandle, Channel> channels_;
    // Scratch space for one buffer, shared by all channels and used only under the mutex.
    std::array<float, kBufferFrames * 2> floats_{};
    std::array<int16_t, kBufferFrames * 2> shorts_{};
};

class BackgroundDeviceOpening : public SoundDeviceOpening {
public:
    // Opening the default device starts on another thread as soon as this object is made.
    BackgroundDeviceOpening() : opening_(std::async(std::launch::async, [] { return alcOpenDevice(nullptr); })) {}
    ~BackgroundDeviceOpening() override {
        // A device opened but never taken is closed here; get waits for the opening to finish.
        if (opening_.valid())
            if (ALCdevice* device = opening_.get()) alcCloseDevice(device);
    }
    // Waits for the opening; the future can be read only once, so a second call gives null.
    ALCdevice* take() { return opening_.valid() ? opening_.get() : nullptr; }

private:
    std::future<ALCdevice*> opening_;
};

}  // namespace

std::unique_ptr<SoundDeviceOpening> beginOpeningSoundDevice() { return std::make_unique<BackgroundDeviceOpening>(); }

std::unique_ptr<AudioService> openDeviceAudio(bool reverbAllowed, std::string& error,
                                              std::unique_ptr<SoundDeviceOpening> opening) {
    // Any other kind of opening, or none at all, falls back to opening the default device here.
    auto* background = dynamic_cast<BackgroundDeviceOpening*>(opening.get());
    ALCdevice* device = background ? background->take() : alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device could be opened";
        return nullptr;
    }
    const bool efx = reverbAllowed && alcIsExtensionPresent(device, "ALC_EXT_EFX");
    // Asks for one auxiliary send per source, the one startSource uses for reverb.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, efx ? attributes : nullptr);
    // On failure the device is closed, whether it was opened here or in the background.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device could not be started";
        return nullptr;
    }
    // The audio object takes over the device and context and frees both in its destructor.
    return std::make_unique<OpenAlAudio>(device, context, efx);
}

}  // namespace tessaly

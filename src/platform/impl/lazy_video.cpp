/*
 * Loads the video library only when it is first needed and reaches its two factory functions by
 * name. LazyVideo stands in for a video service: its first start loads the library, makes the real
 * service and forwards every later call to it. Before that, its queries give false or zero and its
 * other calls do nothing. makeLazyMp3 makes a compressed-sound decoder from the same library, or
 * null when the library or its entry cannot be found. Once loaded, the library is shared by both
 * and stays loaded.
 */
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/impl/ffmpeg_mp3.h"
#include "platform/impl/ffmpeg_video.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

using MakeVideo = VideoService* (*)(AudioService*, const std::function<double()>*);

using MakeMp3 = swf::CompressedSound* (*)();

constexpr const char* kModuleName = "libtessaly_video_ffmpeg.so";
constexpr const char* kVideoEntry = "tessaly_make_ffmpeg_video";
constexpr const char* kMp3Entry = "tessaly_make_ffmpeg_mp3";

// Beside the program first (the installed layout), then where the build put it (tests
// and benchmarks that run from other folders of the build).
std::vector<fs::path> moduleCandidates() {
    std::vector<fs::path> out;
    std::error_code ec;
    // Linux's link to the running program; when it cannot be read, only the build location is
    // tried.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) out.push_back(self.parent_path() / kModuleName);
#ifdef TESSALY_VIDEO_MODULE
    out.push_back(TESSALY_VIDEO_MODULE);
#endif
    return out;
}

// The module stays loaded for the rest of the run: the services it made point into it.
void* loadModule(std::string& error) {
    // Stays null after a failed attempt, so the next call searches the candidates again.
    static void* module = nullptr;
    if (module) return module;
    error = "the video library " + std::string(kModuleName) + " was not found";
    for (const fs::path& candidate : moduleCandidates()) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) return module;
        const char* why = dlerror();
        // The error is set before the search and left in place even when a later candidate loads,
        // so callers go by the returned pointer.
        error = "the video library could not be loaded: " + std::string(why ? why : candidate.string());
    }
    return nullptr;
}

template <class Entry>
Entry moduleEntry(const char* name, std::string& error) {
    void* module = loadModule(error);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<Entry>(dlsym(module, name));
    if (!entry) error = "the video library has no " + std::string(name);
    return entry;
}

class LazyVideo : public VideoService {
public:
    LazyVideo(AudioService* audio, std::function<double()> now) : audio_(audio), now_(std::move(now)) {}

    bool start(const fs::path& file, std::string& error) override {
        // A failed load leaves real_ empty, so each later start tries again.
        if (!real_) {
            MakeVideo make = moduleEntry<MakeVideo>(kVideoEntry, error);
            if (!make) return false;
            // now_ is passed by address, so the real service reads this object's clock; real_ is
            // declared after now_ and is therefore destroyed before it.
            real_.reset(make(audio_, &now_));
        }
        return real_->start(file, error);
    }
    void stop() override {
        if (real_) real_->stop();
    }
    bool running() const override { return real_ && real_->running(); }
    double durationSeconds() const override { return real_ ? real_->durationSeconds() : 0.0; }
    bool advance() override { return real_ && real_->advance(); }
    void draw(Canvas& canvas, const RectF& rect) override {
        if (real_) real_->draw(canvas, rect);
    }
    void setPaused(bool paused) override {
        if (real_) real_->setPaused(paused);
    }

private:
    AudioService* audio_;
    std::function<double()> now_;
    std::unique_ptr<VideoService> real_;
};

}  // namespace

std::unique_ptr<VideoService> makeLazyVideo(AudioService* audio, std::function<double()> now) {
    return std::make_unique<LazyVideo>(audio, std::move(now));
}

std::unique_ptr<swf::CompressedSound> makeLazyMp3() {
    std::string error;
    MakeMp3 make = moduleEntry<MakeMp3>(kMp3Entry, error);
    // The error text is discarded; a missing library or entry just gives null.
    return std::unique_ptr<swf::CompressedSound>(make ? make() : nullptr);
}

}  // namespace tessaly

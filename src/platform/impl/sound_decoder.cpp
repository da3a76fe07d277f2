#include "platform/impl/sound_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <system_error>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

namespace tessaly {

namespace {

// Rates outside this range are taken as a damaged header.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxFileChannels = 64;

class SndfileDecoder : public SoundDecoder {
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), fileChannels_(info.channels) {
        sampleRate_ = info.samplerate;
        channels_ = std::min(info.channels, 2);
        // Some formats (MPEG without a length header) report no frame count.
        lengthSeconds_ = info.frames > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
    }
    ~SndfileDecoder() override { sf_close(file_); }

    int read(float* out, int frames) override {
        if (fileChannels_ <= 2) return static_cast<int>(sf_readf_float(file_, out, frames));
        // More than two channels: the first two are kept.
        wide_.resize(static_cast<size_t>(frames) * static_cast<size_t>(fileChannels_));
        const int got = static_cast<int>(sf_readf_float(file_, wide_.data(), frames));
        for (int f = 0; f < got; ++f) {
            out[2 * f] = wide_[static_cast<size_t>(f * fileChannels_)];
            out[2 * f + 1] = wide_[static_cast<size_t>(f * fileChannels_ + 1)];
        }
        return got;
    }
    void rewind() override { sf_seek(file_, 0, SEEK_SET); }

private:
    SNDFILE* file_;
    int fileChannels_;
    std::vector<float> wide_;
};

class ModuleDecoder : public SoundDecoder {
public:
    explicit ModuleDecoder(std::unique_ptr<openmpt::module> module) : module_(std::move(module)) {
        sampleRate_ = kModuleRate;
        channels_ = 2;
        lengthSeconds_ = module_->get_duration_seconds();
    }
    bool isModule() const override { return true; }

    int read(float* out, int frames) override {
        try {
            return static_cast<int>(module_->read_interleaved_stereo(kModuleRate, static_cast<size_t>(frames), out));
        } catch (const std::exception&) {
            return 0;
        }
    }
    void rewind() override { module_->set_position_order_row(order_, row_); }
    void setPosition(int order, int row) override {
        order_ = std::max(0, order);
        row_ = std::max(0, row);
        module_->set_position_order_row(order_, row_);
    }
    void setModuleLoop(bool loop) override { module_->set_repeat_count(loop ? -1 : 0); }

private:
    std::unique_ptr<openmpt::module> module_;
    int order_ = 0, row_ = 0;
};

}  // namespace

std::unique_ptr<SoundDecoder> openStreamDecoder(const std::filesystem::path& file, std::string& error) {
    // Opening a FIFO under the name would wait for a writer that never comes.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "not a regular file";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate || info.channels < 1 ||
        info.channels > kMaxFileChannels) {
        sf_close(handle);
        error = "unsupported sample rate or channel count";
        return nullptr;
    }
    return std::make_unique<SndfileDecoder>(handle, info);
}

// Should it fail (no thread to be had, a player that refuses the module), nothing is
// lost: the game's first module then does the set-up itself.
std::jthread prepareModulePlayer() {
    try {
        return std::jthread([] {
            // A four-channel module of one empty pattern: "M.K." at 1080, one order.
            std::vector<char> tiny(1084 + 64 * 4 * 4, 0);
            tiny[950] = 1;
            std::copy_n("M.K.", 4, tiny.begin() + 1080);
            try {
                std::ostream quiet(nullptr);
                openmpt::module module(tiny, quiet);
            } catch (const std::exception&) {
            }
        });
    } catch (const std::system_error&) {
        return {};
    }
}

std::unique_ptr<SoundDecoder> openModuleDecoder(const std::filesystem::path& file, const ModuleOptions& options,
                                                std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kMaxModuleBytes) {
        error = ec ? ec.message() : size == 0 ? "empty file" : "file too large for a module";
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot be read";
        return nullptr;
    }
    try {
        std::ostream quiet(nullptr);  // the player's loader messages are not ours to show
        auto module = std::make_unique<openmpt::module>(bytes, quiet);
        // Surround: the player's widest stereo image.
        module->set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, options.surround ? 200 : 100);
        module->set_repeat_count(options.loop ? -1 : 0);
        return std::make_unique<ModuleDecoder>(std::move(module));
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace tessaly

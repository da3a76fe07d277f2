/*
 * Plays a movie file: FfmpegVideo opens the container, takes the best video and sound streams, and
 * on each advance reads packets until pictures are queued past the clock and sound is decoded
 * kSoundLead ahead, then converts the latest picture that is due to RGBA, which draw uploads as a
 * texture. Sound is resampled to stereo float at kSoundRate and pushed to the audio service's feed
 * as it is decoded. Movie time is now_() minus started_, and resuming shifts started_ so a pause
 * skips nothing. FFmpeg's error lines go to a thread-local string so a failure reports the logged
 * cause.
 */
#include "platform/impl/ffmpeg_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tessaly {

namespace {

constexpr int kSoundRate = 44100;
// Pictures larger than this are scaled down when converted; a movie over the game
// needs no more.
constexpr int kMaxPictureSide = 2048;
// The largest picture side a movie may have at all (it is shown shrunk to the one above).
constexpr int kMaxVideoSide = 8192;
// Work one advance may do, so a damaged file cannot stall a frame.
constexpr int kMaxPacketsPerAdvance = 400;
// Decoded pictures waiting for their time; reading stops once this many are queued.
constexpr size_t kMaxQueuedPictures = 8;
// Sound is decoded this far ahead of the picture so the output never runs dry.
constexpr double kSoundLead = 0.3;

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// FFmpeg names the cause of a failure in its log while its error code may say little
// (a picture too large gives "Device or resource busy"): the last error line this thread
// logged words the message instead.
thread_local std::string lastLoggedError;

// Keeps only lines at AV_LOG_ERROR or more severe (FFmpeg gives more severe levels lower numbers);
// each replaces the one before, cut to 255 characters with trailing newlines and spaces removed.
void keepLoggedErrors(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[256] = {};
    int printPrefix = 0;  // no "[demuxer @ 0x...]" prefix
    av_log_format_line(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    lastLoggedError = text;
}

// open() clears lastLoggedError first, so only a line logged during this open is used; without
// one, FFmpeg's text for the code.
std::string avError(int code) {
    if (!lastLoggedError.empty()) return lastLoggedError;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class FfmpegVideo : public VideoService {
public:
    FfmpegVideo(AudioService* audio, std::function<double()> now) : audio_(audio), now_(std::move(now)) {}
    ~FfmpegVideo() override {
        stop();
        releaseTexture();
    }

    bool start(const std::filesystem::path& file, std::string& error) override {
        // The second stop() frees whatever open() had made before it failed.
        stop();
        if (!open(file, error)) {
            stop();
            return false;
        }
        // started_ is the clock reading at which movie time 0 lies.
        started_ = now_();
        pausedAt_ = -1.0;
        running_ = true;
        return true;
    }

    void stop() override {
        running_ = false;
        if (audio_ && feed_) audio_->release(feed_);
        feed_ = 0;
        pictures_.clear();
        sws_freeContext(sws_);
        sws_ = nullptr;
        swr_free(&swr_);
        avcodec_free_context(&video_);
        avcodec_free_context(&sound_);
        avformat_close_input(&format_);
        // -1 marks no stream chosen.
        videoStream_ = soundStream_ = -1;
        ended_ = false;
        soundTime_ = 0.0;
    }

    bool running() const override { return running_; }
    double durationSeconds() const override { return duration_; }

    bool advance() override {
        if (!running_ || pausedAt_ >= 0.0) return false;
        const double t = now_() - started_;
        readAhead(t);
        // The latest picture due by now.
        FramePtr due;
        // Pictures at 0.00, 0.04 and 0.08 s with t = 0.05: the first two are popped and only the
        // one at 0.04 is converted, so late pictures are skipped rather than shown late.
        while (!pictures_.empty() && pictureTime(*pictures_.front()) <= t) {
            due = std::move(pictures_.front());
            pictures_.pop_front();
        }
        if (!due) return false;
        convert(*due);
        return true;
    }

    void draw(Canvas& canvas, const RectF& rect) override {
        if (!running_ || pixels_.empty()) return;
        // A texture is released through the canvas that made it, so a new canvas first drops the
        // old one's.
        if (canvas_ != &canvas) {
            releaseTexture();
            canvas_ = &canvas;
        }
        if (changed_ || !texture_) {
            releaseTexture();
            texture_ = canvas.createTexture(PixelData{pictureWidth_, pictureHeight_, pixels_.data()});
            changed_ = false;
        }
        if (texture_) canvas.drawImageStretched(texture_, rect, 0xFFFFFFFF, BlendMode::opaque);
    }

    void setPaused(bool paused) override {
        if (paused && pausedAt_ < 0.0) pausedAt_ = now_();
        if (!paused && pausedAt_ >= 0.0) {
            // Paused at 10 s and resumed at 13 s, started_ moves 3 s later and t carries on from
            // where it stood.
            started_ += now_() - pausedAt_;  // the movie resumes where it stood
            pausedAt_ = -1.0;
        }
    }

private:
    // A picture far larger than a screen is refused by name: the decoders would fail on it
    // with an unrelated system error ("Device or resource busy").
    bool pictureTooLarge(std::string& error) const {
        // Every video stream is checked, not only the one that will be played.
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            const AVCodecParameters* p = format_->streams[i]->codecpar;
            if (p->codec_type != AVMEDIA_TYPE_VIDEO || (p->width <= kMaxVideoSide && p->height <= kMaxVideoSide))
                continue;
            error = "its picture is " + std::to_string(p->width) + " x " + std::to_string(p->height) +
                    " pixels, more than a video may have (" + std::to_string(kMaxVideoSide) + " x " +
                    std::to_string(kMaxVideoSide) + ")";
            return true;
        }
        return false;
    }

    bool open(const std::filesystem::path& file, std::string& error) {
        lastLoggedError.clear();
        int code = avformat_open_input(&format_, file.c_str(), nullptr, nullptr);
        if (code < 0) {
            error = avError(code);
            return false;
        }
        // Checked on the header's sizes, again when stream probing fails (that failure may come
        // from the size) and once more on the probed sizes.
        if (pictureTooLarge(error)) return false;
        if ((code = avformat_find_stream_info(format_, nullptr)) < 0) {
            if (!pictureTooLarge(error)) error = avError(code);
            return false;
        }
        if (pictureTooLarge(error)) return false;
        videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoStream_ < 0 || !openDecoder(videoStream_, video_)) {
            error = "no picture that can be decoded";
            return false;
        }
        soundStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // A sound track that cannot be decoded or resampled leaves the movie playing silent.
        if (soundStream_ >= 0 && (!openDecoder(soundStream_, sound_) || !openResampler())) soundStream_ = -1;
        if (soundStream_ >= 0 && audio_) {
            feed_ = audio_->openFeed(kSoundRate, 2);
            if (feed_) audio_->play(feed_);
        }
        duration_ = containerDuration();
        return true;
    }

    bool openDecoder(int index, AVCodecContext*& context) {
        const AVCodecParameters* parameters = format_->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) return false;
        context = avcodec_alloc_context3(codec);
        if (!context || avcodec_parameters_to_context(context, parameters) < 0) return false;
        // Decoding runs on the calling thread alone.
        context->thread_count = 1;
        return avcodec_open2(context, codec, nullptr) >= 0;
    }

    bool openResampler() {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Whatever layout, format and rate the track has becomes packed float stereo at 44100 Hz.
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate, &sound_->ch_layout,
                                sound_->sample_fmt, sound_->sample_rate, 0, nullptr) < 0)
            return false;
        return swr_init(swr_) >= 0;
    }

    double containerDuration() const {
        // The container's duration is in AV_TIME_BASE units (90000000 gives 90 s); the stream's is
        // in its own time base, 2700 at 1/30 also giving 90 s; 0 when neither is known.
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            return static_cast<double>(format_->duration) / AV_TIME_BASE;
        const AVStream* stream = format_->streams[videoStream_];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        return 0.0;
    }

    double pictureTime(const AVFrame& frame) const {
        const int64_t pts = frame.best_effort_timestamp;
        // A picture without a timestamp counts as due at once.
        if (pts == AV_NOPTS_VALUE) return 0.0;
        return static_cast<double>(pts) * av_q2d(format_->streams[videoStream_]->time_base);
    }

    bool needMore(double t) const {
        const bool pictureAhead = !pictures_.empty() && pictureTime(*pictures_.back()) > t;
        const bool soundAhead = soundStream_ < 0 || !feed_ || soundTime_ >= t + kSoundLead;
        // Reading goes on until both the newest picture lies past t and sound has been fed
        // kSoundLead past it (or there is no sound to feed), but never beyond kMaxQueuedPictures
        // queued.
        return !(pictureAhead && soundAhead) && pictures_.size() < kMaxQueuedPictures;
    }

    void readAhead(double t) {
        AVPacket* packet = av_packet_alloc();
        // Stops after kMaxPacketsPerAdvance packets, at the end of the file or once enough is
        // buffered.
        for (int n = 0; n < kMaxPacketsPerAdvance && !ended_ && needMore(t); ++n) {
            const int code = av_read_frame(format_, packet);
            if (code < 0) {
                ended_ = true;
                // A null packet drains the video decoder, so the pictures it still holds come out.
                decode(video_, nullptr);
                break;
            }
            if (packet->stream_index == videoStream_)
                decode(video_, packet);
            else if (packet->stream_index == soundStream_)
                decode(sound_, packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }

    void decode(AVCodecContext* context, const AVPacket* packet) {
        if (!context || avcodec_send_packet(context, packet) < 0) return;
        FramePtr frame(av_frame_alloc());
        while (avcodec_receive_frame(context, frame.get()) >= 0) {
            if (context == video_) {
                // The queue keeps a new reference; the working frame is unreferenced below and
                // reused.
                pictures_.push_back(FramePtr(av_frame_clone(frame.get())));
            } else {
                feedSound(*frame);
            }
            av_frame_unref(frame.get());
        }
    }

    void feedSound(const AVFrame& frame) {
        // An upper bound on the output samples for this input; samples_ holds two floats each.
        const int room = swr_get_out_samples(swr_, frame.nb_samples);
        if (room <= 0) return;
        samples_.resize(static_cast<size_t>(room) * 2);
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(samples_.data())};
        const int got = swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        if (got <= 0) return;
        // soundTime_ is the seconds of sound fed: 1152 samples add about 0.026 s.
        soundTime_ += static_cast<double>(got) / kSoundRate;
        if (audio_ && feed_) audio_->feed(feed_, samples_.data(), got);
    }

    void convert(const AVFrame& frame) {
        if (frame.width <= 0 || frame.height <= 0) return;
        // A 4096 x 2160 picture gives shrink 0.5 and becomes 2048 x 1080; smaller pictures keep
        // their size.
        const double shrink = std::min(1.0, static_cast<double>(kMaxPictureSide) / std::max(frame.width, frame.height));
        const int width = std::max(1, static_cast<int>(frame.width * shrink));
        const int height = std::max(1, static_cast<int>(frame.height * shrink));
        sws_ = sws_getCachedContext(sws_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                    height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return;
        pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        uint8_t* planes[] = {pixels_.data()};
        const int strides[] = {width * 4};
        // Rows are packed at width * 4 bytes, as createTexture reads them.
        sws_scale(sws_, frame.data, frame.linesize, 0, frame.height, planes, strides);
        pictureWidth_ = width;
        pictureHeight_ = height;
        // draw rebuilds the texture from pixels_ on its next call.
        changed_ = true;
    }

    void releaseTexture() {
        if (canvas_ && texture_) canvas_->releaseTexture(texture_);
        texture_ = 0;
    }

    AudioService* audio_;
    std::function<double()> now_;
    bool running_ = false;
    double started_ = 0.0;
    // -1.0 when not paused, else the clock reading at the pause.
    double pausedAt_ = -1.0;
    double duration_ = 0.0;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    int videoStream_ = -1, soundStream_ = -1;
    bool ended_ = false;
    std::deque<FramePtr> pictures_;

    // 0 when no feed is open.
    AudioHandle feed_ = 0;
    double soundTime_ = 0.0;
    std::vector<float> samples_;

    std::vector<uint8_t> pixels_;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    bool changed_ = false;
    Canvas* canvas_ = nullptr;
    TextureId texture_ = 0;
};

}  // namespace

std::unique_ptr<VideoService> makeFfmpegVideo(AudioService* audio, std::function<double()> now) {
    // Nothing is printed: errors are kept for the message the caller reports, once.
    static std::once_flag logHooked;
    // The log callback is installed once per process; the level is set on every call.
    std::call_once(logHooked, [] { av_log_set_callback(keepLoggedErrors); });
    av_log_set_level(AV_LOG_ERROR);
    // Without a clock, time stands still at 0 and only pictures due at 0 are shown.
    if (!now) now = [] { return 0.0; };
    return std::make_unique<FfmpegVideo>(audio, std::move(now));
}

}  // namespace tessaly

// The entry the program looks up after loading this module on the first movie.
extern "C" tessaly::VideoService* tessaly_make_ffmpeg_video(tessaly::AudioService* audio,
                                                             const std::function<double()>* now) {
    // Ownership passes to the caller as a raw pointer; a null `now` gives the standing clock
    // above.
    return tessaly::makeFfmpegVideo(audio, now ? *now : std::function<double()>()).release();
}

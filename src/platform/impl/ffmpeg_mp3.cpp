/*
 * Decodes the MP3 data of Flash sounds into interleaved float samples with FFmpeg's MP3 parser and
 * decoder. makeFfmpegMp3 builds a FfmpegMp3 and hands it out only when open() got the codec,
 * parser, packet and frame and opened the codec. decode then splits the input into MP3 frames with
 * the parser, and receive drains every decoded frame the packet yields, turning each sample to
 * float through sampleAt. The parser and codec context live as long as the object, so their state
 * carries from one decode call to the next.
 */
#include "platform/impl/ffmpeg_mp3.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

namespace tessaly {

namespace {

// Samples decoded from one call at most (about 6 minutes of 44.1 kHz stereo).
constexpr size_t kMaxSamples = size_t{32} << 20;

// Planar formats keep each channel in its own plane, read at `index`; packed ones interleave, so
// stereo sample 3 of channel 1 sits at 3 * 2 + 1 = 7. Sample formats other than float, 16-bit and
// 32-bit integer give 0.
float sampleAt(const AVFrame& frame, int channel, int index) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame.ch_layout.nb_channels;
    const uint8_t* data = planar ? frame.extended_data[channel] : frame.extended_data[0];
    const int at = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(data)[at];
    // Scaled into [-1, 1): -16384 gives -0.5.
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(data)[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32: return float(reinterpret_cast<const int32_t*>(data)[at] / 2147483648.0);
    default: return 0;
    }
}

class FfmpegMp3 final : public swf::CompressedSound {
public:
    // Everything is allocated before anything is checked; whatever was made before a failure is
    // freed by the destructor.
    bool open() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
        if (!codec) return false;
        context_ = avcodec_alloc_context3(codec);
        parser_ = av_parser_init(AV_CODEC_ID_MP3);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return context_ && parser_ && packet_ && frame_ && avcodec_open2(context_, codec, nullptr) == 0;
    }
    // Each pointer may still be null when open() failed partway.
    ~FfmpegMp3() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        if (parser_) av_parser_close(parser_);
        avcodec_free_context(&context_);
    }

    std::vector<float> decode(std::span<const uint8_t> data, int channels) override {
        std::vector<float> out;
        const uint8_t* at = data.data();
        // The parser takes an int length, so input beyond 1 GiB is not decoded.
        int left = static_cast<int>(std::min<size_t>(data.size(), 1u << 30));
        while (left > 0 && out.size() < kMaxSamples) {
            const int used = av_parser_parse2(parser_, context_, &packet_->data, &packet_->size, at, left,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) break;
            at += used;
            left -= used;
            if (packet_->size > 0) receive(packet_, channels, out);
            // A parser that neither consumed input nor produced a packet would make no progress.
            if (used == 0 && packet_->size == 0) break;
        }
        return out;
    }

private:
    void receive(AVPacket* packet, int channels, std::vector<float>& out) {
        if (avcodec_send_packet(context_, packet) < 0) return;
        while (avcodec_receive_frame(context_, frame_) == 0) {
            const int have = frame_->ch_layout.nb_channels;
            if (have <= 0) continue;
            // Output has `channels` values per sample whatever the stream holds: decoded channels
            // beyond that are dropped, and missing ones repeat the last decoded channel, so mono
            // played as stereo gives channel 0 twice.
            for (int i = 0; i < frame_->nb_samples && out.size() < kMaxSamples; ++i)
                for (int c = 0; c < channels; ++c) out.push_back(sampleAt(*frame_, std::min(c, have - 1), i));
        }
    }

    AVCodecContext* context_ = nullptr;
    AVCodecParserContext* parser_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
};

}  // namespace

// nullptr when open() fails.
std::unique_ptr<swf::CompressedSound> makeFfmpegMp3() {
    auto decoder = std::make_unique<FfmpegMp3>();
    if (!decoder->open()) return nullptr;
    return decoder;
}

}  // namespace tessaly

// The module's entry for the lazy loader (ffmpeg_video.h).
extern "C" tessaly::swf::CompressedSound* tessaly_make_ffmpeg_mp3() { return tessaly::makeFfmpegMp3().release(); }

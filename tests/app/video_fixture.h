// A tiny movie made with FFmpeg's libraries: an AVI of motion-JPEG frames of one colour.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>

namespace tessaly::test {

// frames at `fps` of width x height in the colour (Y, Cb, Cr, full range). Returns an
// error text, empty on success.
inline std::string writeColourMovie(const std::filesystem::path& file, int width, int height, int frames, int fps,
                                    int y, int cb, int cr) {
    // Passing the name "avi" picks the muxer, whatever the file's extension.
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", file.c_str()) < 0) return "no avi muxer";
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return "no mjpeg encoder";
    // The stream is created before the encoder opens, but it receives the encoder's parameters
    // only once avcodec_open2 has succeeded.
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    // With a time base of 1/fps, the frame index serves directly as the timestamp: at 10 fps, pts
    // 3 is 0.3 s.
    context->time_base = AVRational{1, fps};
    context->framerate = AVRational{fps, 1};
    // YUVJ420P with the JPEG range means full-range samples, as the MJPEG encoder takes them, and
    // chroma planes of half the width and height.
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->color_range = AVCOL_RANGE_JPEG;
    std::string error;
    // After the first failure, `error` is set and every later step is skipped, but the frees at
    // the end still run.
    if (avcodec_open2(context, codec, nullptr) < 0) error = "encoder does not open";
    if (error.empty()) {
        avcodec_parameters_from_context(stream->codecpar, context);
        stream->time_base = context->time_base;
        if (avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0)
            error = "file cannot be written";
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Collects every packet the encoder has ready. It rescales each packet from the encoder's
    // 1/fps base to the stream's time base, which the muxer may have changed when writing the
    // header, and then writes the packet.
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) >= 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    if (error.empty()) {
        frame->format = context->pix_fmt;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i < frames; ++i) {
            av_frame_make_writable(frame);
            // Rows are addressed through linesize because a plane's rows can be padded beyond the
            // picture's width.
            for (int row = 0; row < height; ++row)
                for (int col = 0; col < width; ++col) frame->data[0][row * frame->linesize[0] + col] = static_cast<uint8_t>(y);
            // For a 4:2:0 picture of 32x24, each chroma plane is 16x12.
            for (int row = 0; row < height / 2; ++row)
                for (int col = 0; col < width / 2; ++col) {
                    frame->data[1][row * frame->linesize[1] + col] = static_cast<uint8_t>(cb);
                    frame->data[2][row * frame->linesize[2] + col] = static_cast<uint8_t>(cr);
                }
            frame->pts = i;
            avcodec_send_frame(context, frame);
            drain();
        }
        // Sending a null frame flushes the encoder. The last drain then picks up the buffered
        // packets before the trailer is written.
        avcodec_send_frame(context, nullptr);
        drain();
        av_write_trailer(format);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // pb is set only when avio_open succeeded, so the file is closed on both the success and the
    // failure paths.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return error;
}

}  // namespace tessaly::test

#pragma once
// FFmpeg's libraries, loaded the first time a movie is made or its
// compressors are listed. They bring some hundred codec, network and X
// libraries with them: linked, every program that saves no movie (kvtool's
// short commands among them) would load them all at start-up.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <string>

// Every FFmpeg function the movie writer calls, by library.
#define KV_FFMPEG_FUNCTIONS(X)                  \
    X(avutil, av_log_set_level)                 \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_make_writable)           \
    X(avutil, av_image_copy_plane)              \
    X(swscale, sws_getContext)                  \
    X(swscale, sws_scale)                       \
    X(swscale, sws_freeContext)                 \
    X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_rescale_ts)            \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_free_context)          \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_write_header)          \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_write_trailer)               \
    X(avformat, avio_open)                      \
    X(avformat, avio_closep)

struct FfmpegLibrary {
#define KV_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    KV_FFMPEG_FUNCTIONS(KV_FFMPEG_MEMBER)
#undef KV_FFMPEG_MEMBER
};

// The libraries of the major versions we were built against, loaded once;
// null with the reason when this machine lacks them.
const FfmpegLibrary* LoadFfmpegLibrary(std::string& problem);

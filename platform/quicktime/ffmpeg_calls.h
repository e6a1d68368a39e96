// The FFmpeg calls the Sound Converter and the movie files make, bound when a sound is first
// opened: a program that reads no media file does not load FFmpeg and the many libraries it
// pulls in at every start.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#define ZARIN_FFMPEG_CALLS(X)                                                                   \
  X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_find_decoder)                          \
  X(avcodec, avcodec_free_context) X(avcodec, avcodec_open2)                                   \
  X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_receive_frame)                  \
  X(avcodec, avcodec_send_packet) X(avcodec, av_get_bits_per_sample) X(avcodec, av_new_packet) \
  X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_unref)           \
  X(avcodec, av_parser_close) X(avcodec, av_parser_init) X(avcodec, av_parser_parse2)          \
  X(avformat, avformat_close_input) X(avformat, avformat_find_stream_info)                     \
  X(avformat, avformat_get_riff_audio_tags) X(avformat, avformat_open_input)                   \
  X(avformat, av_codec_get_id) X(avformat, av_find_best_stream) X(avformat, av_read_frame)     \
  X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit) X(avutil, av_dict_get) \
  X(avutil, av_frame_alloc) X(avutil, av_frame_free) X(avutil, av_frame_unref)                 \
  X(avutil, av_get_packed_sample_fmt) X(avutil, av_log_set_level) X(avutil, av_mallocz)        \
  X(avutil, av_rescale) X(avutil, av_rescale_q) X(swresample, swr_alloc_set_opts2)             \
  X(swresample, swr_convert) X(swresample, swr_free) X(swresample, swr_get_out_samples)        \
  X(swresample, swr_init) X(avformat, avformat_alloc_output_context2)                          \
  X(avformat, avformat_new_stream) X(avcodec, avcodec_parameters_copy)                         \
  X(avformat, avformat_write_header) X(avformat, av_interleaved_write_frame)                   \
  X(avformat, av_write_trailer) X(avformat, avio_open) X(avformat, avio_closep)                \
  X(avformat, avformat_free_context) X(avutil, av_dict_set) X(avutil, av_dict_copy)            \
  X(avcodec, av_packet_rescale_ts) X(avformat, av_seek_frame) X(avcodec, avcodec_flush_buffers)      \
  X(swscale, sws_getCachedContext) X(swscale, sws_scale) X(swscale, sws_freeContext)            \
  X(avcodec, avcodec_find_encoder) X(avcodec, avcodec_send_frame) X(avcodec, avcodec_receive_packet) \
  X(avcodec, avcodec_parameters_from_context) X(avutil, av_frame_ref) X(avutil, av_frame_get_buffer) \
  X(avutil, av_get_bytes_per_sample) X(avutil, av_sample_fmt_is_planar)

struct FfmpegCalls {
#define ZARIN_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  ZARIN_FFMPEG_CALLS(ZARIN_FFMPEG_POINTER)
#undef ZARIN_FFMPEG_POINTER
};

// Loads the libraries on the first call (from any thread); null when one of them or one of
// the calls is missing, which is said once on stderr.
const FfmpegCalls* LoadFfmpegCalls();

// The bound calls, for code that runs only after LoadFfmpegCalls succeeded.
inline const FfmpegCalls& Ffmpeg() { return *LoadFfmpegCalls(); }

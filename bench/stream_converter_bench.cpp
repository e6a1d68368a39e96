// The cost of converting one stream half: 16-bit stereo, 24-bit stereo and float stereo sources
// at 44.1 kHz and 96 kHz into the engine's float or 16-bit output at 48 kHz, 8192 output frames
// a call, as output frames per second (the library's items per second). Beside it, half for
// half in the same run, FFmpeg's own decode of the same samples from a WAV file (libavformat
// and libavcodec, resampled and converted by libswresample into the same output) gives the
// anchor: ratio_to_ffmpeg is the converter's time over FFmpeg's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "audio/engine/engine_channels.h"
#include "audio/streams/stream_converters.h"

namespace {

constexpr int32_t kBlockFrames = 8192;

// The source samples as a WAV file: 16 or 24-bit little-endian PCM, or IEEE float.
std::string WriteWav(const std::vector<uint8_t>& input, int16_t width, bool bigEndianSource, int32_t rate) {
  std::vector<uint8_t> data(input);
  const int32_t bytes = width / 8;
  if (bigEndianSource)  // the converter reads big-endian samples; the file holds little-endian ones
    for (size_t i = 0; i + size_t(bytes) <= data.size(); i += size_t(bytes))
      for (int32_t a = 0, b = bytes - 1; a < b; ++a, --b) std::swap(data[i + size_t(a)], data[i + size_t(b)]);
  auto u32 = [](std::vector<uint8_t>* v, uint32_t x) {
    for (int k = 0; k < 4; ++k) v->push_back(uint8_t(x >> (8 * k)));
  };
  auto u16 = [](std::vector<uint8_t>* v, uint16_t x) { v->push_back(uint8_t(x)), v->push_back(uint8_t(x >> 8)); };
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  u32(&file, uint32_t(36 + data.size()));
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(&file, 16);
  u16(&file, width == 32 ? 3 : 1);
  u16(&file, 2);
  u32(&file, uint32_t(rate));
  u32(&file, uint32_t(rate * 2 * bytes));
  u16(&file, uint16_t(2 * bytes));
  u16(&file, uint16_t(width));
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  u32(&file, uint32_t(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarin_converter_bench.wav";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}

// FFmpeg reading the file in a loop: each Half() gives `frames` output frames at 48 kHz.
struct FfmpegSource {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;
  bool ok = false;

  FfmpegSource(const std::string& path, bool floatOut) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return;
    if (avformat_find_stream_info(format, nullptr) < 0) return;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return;
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    if (avcodec_open2(codec, decoder, nullptr) < 0) return;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler, &stereo, floatOut ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, 48000,
                            &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0)
      return;
    ok = swr_init(resampler) >= 0;
  }
  ~FfmpegSource() {
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_packet_free(&packet);
    av_frame_free(&frame);
  }
  // Decodes and converts until `frames` output frames are in out; the file starts again at
  // its end.
  bool Half(uint8_t* out, int32_t frames, int32_t bytesPerFrame) {
    int32_t done = swr_convert(resampler, &out, frames, nullptr, 0);
    while (done < frames) {
      if (avcodec_receive_frame(codec, frame) == 0) {
        uint8_t* at = out + size_t(done) * size_t(bytesPerFrame);
        int n = swr_convert(resampler, &at, frames - done, const_cast<const uint8_t**>(frame->extended_data),
                            frame->nb_samples);
        av_frame_unref(frame);
        if (n < 0) return false;
        done += n;
        continue;
      }
      int read = av_read_frame(format, packet);
      if (read == AVERROR_EOF) {
        if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(codec);
        continue;
      }
      if (read < 0) return false;
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
    return true;
  }
};

void ConvertHalves(benchmark::State& state) {
  const int16_t width = int16_t(state.range(0));
  const bool floatOut = state.range(1) != 0;
  const double sourceRate = double(state.range(2));
  const int32_t inBytes = width / 8;
  EngineChannel c;
  c.sourceWidth = uint16_t(width);
  c.sourceFormat = width == 32 ? FourCC("fl32") : FourCC("NONE");
  c.channelCount = 2;
  c.outputWidth = floatOut ? 32 : 16;
  c.outputFormat = floatOut ? FourCC("fl32") : FourCC("NONE");
  c.floatScale = floatOut ? 2147483648.0f : 32768.0f;
  c.resampleStep = float(sourceRate / 48000.0);
  c.inputBytesPerFrame = uint16_t(inBytes * 2);
  c.outputBytesPerFrame = uint16_t((floatOut ? 4 : 2) * 2);
  c.decodedBlockBytes = kBlockFrames * c.outputBytesPerFrame;
  c.nominalInputFrames = c.inputFramesPerCall = uint32_t(kBlockFrames * c.resampleStep) + 8;
  c.inputBytesPerCall = int32_t(c.inputFramesPerCall * c.inputBytesPerFrame);
  c.carryCapacity = 256u * c.inputBytesPerFrame;
  std::vector<uint8_t> carry(c.carryCapacity), input(size_t(c.nominalInputFrames) * c.inputBytesPerFrame);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 37 + (i >> 8));
  if (width == 32)  // keep float samples finite
    for (size_t i = 0; i < input.size(); i += 4) input[i] = 0x3E;
  std::vector<uint8_t> out(size_t(c.decodedBlockBytes));
  c.carryBuffer = carry.data();
  c.inputBuffers[0] = c.inputBuffers[1] = input.data();
  // The file holds a few seconds of the same samples, the input block over and over.
  std::vector<uint8_t> seconds;
  while (seconds.size() < size_t(sourceRate) * c.inputBytesPerFrame * 4)
    seconds.insert(seconds.end(), input.begin(), input.end());
  FfmpegSource ffmpeg(WriteWav(seconds, width, c.sourceLittleEndian == 0, int32_t(sourceRate)), floatOut);
  if (!ffmpeg.ok) {
    state.SkipWithError("FFmpeg could not open the WAV file");
    return;
  }
  std::vector<uint8_t> anchorOut(out.size());
  ffmpeg.Half(anchorOut.data(), kBlockFrames, c.outputBytesPerFrame);  // past the file's opening
  int32_t half = 0;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ConvertStreamBlock(&c, half, out.data(), nullptr));
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    if (!ffmpeg.Half(anchorOut.data(), kBlockFrames, c.outputBytesPerFrame)) {
      state.SkipWithError("FFmpeg's decode failed");
      return;
    }
    benchmark::DoNotOptimize(anchorOut.data());
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());  // the converter's alone
    theirs += std::chrono::duration<double>(t2 - t1).count();
    half ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
  state.counters["converter_ns_per_frame"] = 1e9 * ours / double(state.iterations() * kBlockFrames);
  state.counters["ffmpeg_ns_per_frame"] = 1e9 * theirs / double(state.iterations() * kBlockFrames);
  state.counters["ratio_to_ffmpeg"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(ConvertHalves)
    ->ArgNames({"width", "float", "rate"})
    ->ArgsProduct({{16, 24, 32}, {0, 1}, {44100, 96000}})
    ->UseManualTime();

BENCHMARK_MAIN();

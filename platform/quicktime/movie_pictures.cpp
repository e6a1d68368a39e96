// A movie's pictures: the video stream decoded to the frame shown at the movie's time (the
// last frame that starts at or before it), converted to the port's pixels by libswscale and
// copied scaled into the box. Decoding goes on from the frame shown while the time moves
// forward a little; a jump back or far ahead seeks to the key frame before it.
// libswscale's vector code writes whole groups of pixels, up to 60 bytes past the last pixel of
// a picture whose width is no multiple of 16: it converts into a frame the library made, with
// that room, and the rows are copied from there into the decoder's picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/ports.h"
#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_internal.h"
#include "platform/quicktime/movie_tracks.h"

namespace {

constexpr double kDecodeAheadSeconds = 2.0;  // further than this, a seek is quicker
constexpr int kMostFramesADraw = 4000;

struct PictureDecoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* next = nullptr;  // decoded, not shown yet
  AVFrame* converted = nullptr;  // the picture's pixels as libswscale writes them
  bool hasNext = false;
  bool ended = false;
  int stream = -1;
  double timeBase = 0;  // seconds a stream unit
  double startSeconds = 0;
  double frameSeconds = 0;
  double shownSeconds = -1;  // the start of the frame shown; below 0: none
  int64_t shownFrame = -1;
  GWorldPtr world = nullptr;
  int width = 0;
  int height = 0;

  ~PictureDecoder() {
    if (world) DisposeGWorld(world);
    if (scaler) Ffmpeg().sws_freeContext(scaler);
    if (next) Ffmpeg().av_frame_free(&next);
    if (converted) Ffmpeg().av_frame_free(&converted);
    if (packet) Ffmpeg().av_packet_free(&packet);
    if (codec) Ffmpeg().avcodec_free_context(&codec);
    if (format) Ffmpeg().avformat_close_input(&format);
  }
};

// The open movies' decoders. Never destroyed: a movie still open at quit keeps its picture in
// memory-manager blocks, and the memory manager's own tables may be gone before this file's
// statics would be; the process's end releases what the decoders hold.
std::map<Movie, std::unique_ptr<PictureDecoder>>& gDecoders = *new std::map<Movie, std::unique_ptr<PictureDecoder>>();
// The inputs the movies were opened from, kept for their decoders until the first picture.
std::map<Movie, AVFormatContext*>& gKeptInputs = *new std::map<Movie, AVFormatContext*>();

// The decoder reads from the input kept for the movie, else from the file opened anew.
bool OpenDecoder(Movie movie, const std::string& path, PictureDecoder* d) {
  if (!LoadFfmpegCalls()) return false;
  auto kept = gKeptInputs.find(movie);
  if (kept != gKeptInputs.end()) {
    d->format = kept->second;
    gKeptInputs.erase(kept);
  } else if (Ffmpeg().avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0 ||
             Ffmpeg().avformat_find_stream_info(d->format, nullptr) < 0) {
    return false;
  }
  const AVCodec* decoder = nullptr;
  d->stream = Ffmpeg().av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (d->stream < 0 || !decoder || !(d->codec = Ffmpeg().avcodec_alloc_context3(decoder))) return false;
  const AVStream* s = d->format->streams[d->stream];
  Ffmpeg().avcodec_parameters_to_context(d->codec, s->codecpar);
  if (Ffmpeg().avcodec_open2(d->codec, decoder, nullptr) < 0) return false;
  d->width = std::clamp(d->codec->width, 0, 4096);
  d->height = std::clamp(d->codec->height, 0, 4096);
  d->timeBase = s->time_base.den > 0 ? double(s->time_base.num) / s->time_base.den : 0;
  d->startSeconds = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) * d->timeBase : 0;
  d->frameSeconds = s->avg_frame_rate.num > 0 ? double(s->avg_frame_rate.den) / s->avg_frame_rate.num : 1.0 / 25;
  d->packet = Ffmpeg().av_packet_alloc();
  d->next = Ffmpeg().av_frame_alloc();
  return d->width > 0 && d->height > 0 && d->timeBase > 0 && d->packet && d->next;
}

// The picture's pixels and libswscale's frame, made when the first frame is shown: a damaged
// stream may claim a picture of many MB and never give a frame.
bool MakePicture(PictureDecoder* d) {
  if (d->world) return true;
  if (!d->converted) {
    if (!(d->converted = Ffmpeg().av_frame_alloc())) return false;
    d->converted->width = d->width;
    d->converted->height = d->height;
    d->converted->format = AV_PIX_FMT_RGB32;
    if (Ffmpeg().av_frame_get_buffer(d->converted, 0) < 0) {
      Ffmpeg().av_frame_free(&d->converted);
      return false;
    }
  }
  Rect bounds{0, 0, int16_t(d->height), int16_t(d->width)};
  return NewGWorld(&d->world, 32, &bounds, nullptr, nullptr, 0) == noErr;
}

PictureDecoder* DecoderOf(Movie movie) {
  auto it = gDecoders.find(movie);
  if (it != gDecoders.end()) return it->second.get();
  std::string path = MovieVideoPath(movie);
  if (path.empty()) return nullptr;
  auto d = std::make_unique<PictureDecoder>();
  if (!OpenDecoder(movie, path, d.get())) return nullptr;
  return (gDecoders[movie] = std::move(d)).get();
}

double FrameStart(const PictureDecoder& d, const AVFrame* f) {
  int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  return pts == AV_NOPTS_VALUE ? d.shownSeconds + d.frameSeconds : double(pts) * d.timeBase - d.startSeconds;
}

// The next frame into d->next; false at the stream's end.
bool DecodeNext(PictureDecoder* d) {
  for (int guard = 0; guard < 100000; ++guard) {
    int got = Ffmpeg().avcodec_receive_frame(d->codec, d->next);
    if (got == 0) return d->hasNext = true;
    if (got != AVERROR(EAGAIN) || d->ended) return false;
    if (Ffmpeg().av_read_frame(d->format, d->packet) < 0) {
      d->ended = true;
      Ffmpeg().avcodec_send_packet(d->codec, nullptr);
      continue;
    }
    if (d->packet->stream_index == d->stream) Ffmpeg().avcodec_send_packet(d->codec, d->packet);
    Ffmpeg().av_packet_unref(d->packet);
  }
  return false;
}

void Seek(PictureDecoder* d, double seconds) {
  int64_t target = int64_t((seconds + d->startSeconds) / d->timeBase);
  Ffmpeg().av_seek_frame(d->format, d->stream, target, AVSEEK_FLAG_BACKWARD);
  Ffmpeg().avcodec_flush_buffers(d->codec);
  if (d->hasNext) Ffmpeg().av_frame_unref(d->next);
  d->hasNext = d->ended = false;
  d->shownSeconds = -1;
}

// The decoded frame into the picture's pixels; false when there is no memory for them.
bool Show(PictureDecoder* d) {
  if (!MakePicture(d)) {
    Ffmpeg().av_frame_unref(d->next);
    d->hasNext = false;
    return false;
  }
  d->scaler = Ffmpeg().sws_getCachedContext(d->scaler, d->next->width, d->next->height, AVPixelFormat(d->next->format),
                                            d->width, d->height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
  PixMapHandle pixels = GetGWorldPixMap(d->world);
  if (d->scaler && pixels)
    ConvertMoviePicture(d->scaler, d->next, d->converted, reinterpret_cast<uint8_t*>(GetPixBaseAddr(pixels)),
                        GetPixRowBytes(pixels));
  d->shownSeconds = FrameStart(*d, d->next);
  d->shownFrame = int64_t(std::floor(d->shownSeconds / d->frameSeconds + 0.5));
  Ffmpeg().av_frame_unref(d->next);
  d->hasNext = false;
  return true;
}

// Brings the picture to the frame shown at seconds.
void DecodeTo(PictureDecoder* d, double seconds) {
  bool behind = d->shownSeconds >= 0 && seconds < d->shownSeconds;
  if (d->shownSeconds < 0 || behind || seconds > d->shownSeconds + kDecodeAheadSeconds) Seek(d, seconds);
  for (int i = 0; i < kMostFramesADraw; ++i) {
    if (!d->hasNext && !DecodeNext(d)) return;
    if (d->shownSeconds >= 0 && FrameStart(*d, d->next) > seconds + 1e-6) return;
    if (!Show(d)) return;
  }
}

}  // namespace

void ConvertMoviePicture(SwsContext* scaler, const AVFrame* frame, AVFrame* converted, uint8_t* pixels,
                         int32_t rowBytes) {
  Ffmpeg().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
  for (int y = 0; y < converted->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(rowBytes));
    std::memcpy(row, converted->data[0] + size_t(y) * size_t(converted->linesize[0]), size_t(converted->width) * 4);
    for (int x = 0; x < converted->width; ++x) row[x] |= 0xFF000000u;
  }
}

void CloseMoviePictures(Movie movie) {
  gDecoders.erase(movie);
  auto kept = gKeptInputs.find(movie);
  if (kept == gKeptInputs.end()) return;
  Ffmpeg().avformat_close_input(&kept->second);
  gKeptInputs.erase(kept);
}

void KeepMoviePictureInput(Movie movie, AVFormatContext* format) {
  CloseMoviePictures(movie);
  gKeptInputs[movie] = format;
}

bool UpdateMovie(Movie movie, const Rect* box) {
  PictureDecoder* d = DecoderOf(movie);
  double seconds = 0;
  if (!d || !box || !GetMovieSeconds(movie, &seconds)) return false;
  DecodeTo(d, seconds);
  if (d->shownSeconds < 0) return false;
  GrafPtr port = nullptr;
  GetPort(&port);
  Rect source{0, 0, int16_t(d->height), int16_t(d->width)};
  CopyBits(GetPortBitMapForCopyBits(d->world), GetPortBitMapForCopyBits(port), &source, box, srcCopy, nullptr);
  return true;
}

int64_t GetMovieDrawnFrame(Movie movie) {
  auto it = gDecoders.find(movie);
  return it == gDecoders.end() ? -1 : it->second->shownFrame;
}

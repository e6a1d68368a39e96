/*
 * Copies a time range of a movie's source file into a new QuickTime container file, and can
 * stretch or shrink it in time. WriteMoviePartFile turns the movie's time-scale units into seconds
 * and a scale factor, creates the file, and hands a Writer to WritePart. WritePart opens the
 * source and output with FFmpeg and sets up an FFV1 picture encoder and a linear PCM sound stream.
 * CopyPart then reads packets and decodes them, sending pictures through TakePicture and sound
 * through TakeSound. Pictures are stamped at (t - from) * factor. Sound is resampled to rate *
 * factor but labelled at the original rate, so its length scales with the pictures. All state
 * lives in the Writer, whose destructor frees it, and the caller deletes the file when any step
 * fails.
 */
#include "platform/quicktime/movie_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_internal.h"

namespace {

// Pictures are stamped in ticks of 1/90000 s: a picture 0.5 s into the scaled part gets pts 45000.
constexpr AVRational kPictureTimeBase{1, 90000};
// WriteSound splits runs of sound into packets of at most this many frames, and ResampleSound
// always offers at least this much room.
constexpr int kSoundPacketFrames = 4096;
// With AVSEEK_FLAG_BACKWARD the demuxer lands at or before the target, so decoding starts before
// `from` and TakePicture can hold the picture that shows at the part's start.
constexpr double kSeekLeadSeconds = 2.0;  // a seek lands this much before the part
// The creator and file type codes given to FSpCreate for the new movie file.
constexpr OSType kMovieCreator = FourCC("TVOD");
constexpr OSType kMovieFileType = FourCC("MooV");

// Holds all state of one copy: the FFmpeg contexts, reusable frames and packets, the part's range
// and factor, and the sound position. The destructor checks each pointer, so a Writer left partly
// set up by an early failure is torn down too, and every failure path can simply return false.
struct Writer {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVCodecContext* pictureDecoder = nullptr;
  AVCodecContext* pictureEncoder = nullptr;
  AVCodecContext* soundDecoder = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* held = nullptr;       // the last picture at or before the part's start
  AVFrame* converted = nullptr;  // a picture in the encoder's pixel format
  AVPacket* input = nullptr;    // a packet read from the source
  AVPacket* packet = nullptr;   // a packet written
  AVPacket* pending = nullptr;   // an encoded picture waiting for its duration
  // hasHeld says `held` holds a reference, and hasPending says `pending` holds a packet. The Ended
  // flags stop further decoding of a stream once its frames pass `to`.
  bool hasHeld = false;
  bool hasPending = false;
  bool picturesEnded = false;
  bool soundEnded = false;
  // Stream indices in the source, or -1 when OpenDecoder found no stream or could not open its
  // decoder.
  int pictureIn = -1;
  int soundIn = -1;
  AVStream* pictureOut = nullptr;
  AVStream* soundOut = nullptr;
  double from = 0;    // the part in seconds of the source
  double to = 0;
  double factor = 1;  // seconds written for a second of the part
  // The pts of the last picture sent to the encoder, in 1/90000 ticks; -1 lets the first picture
  // take pts 0.
  int64_t lastPicture = -1;
  // The sound: the next decoded frame's index counted from the part's start, what was written.
  int rate = 0;
  int bytesPerFrame = 0;
  // INT64_MIN means no sound frame has arrived yet, and TakeSound sets the position from the first
  // frame's timestamp.
  int64_t soundNext = INT64_MIN;
  int64_t soundWritten = 0;
  // The output sound's full length in frames. WriteSound never goes past it, and CopyPart pads up
  // to it with silence.
  int64_t soundFrames = 0;
  std::vector<uint8_t> soundBuffer;

  // Frees packets and frames first, then the scaler, resampler and codecs, then closes the output
  // file before freeing its context, and closes the input last.
  ~Writer() {
    auto& f = Ffmpeg();
    if (pending) f.av_packet_free(&pending);
    if (packet) f.av_packet_free(&packet);
    if (input) f.av_packet_free(&input);
    for (AVFrame** p : {&frame, &held, &converted})
      if (*p) f.av_frame_free(p);
    if (resampler) f.swr_free(&resampler);
    if (scaler) f.sws_freeContext(scaler);
    for (AVCodecContext** c : {&pictureDecoder, &pictureEncoder, &soundDecoder})
      if (*c) f.avcodec_free_context(c);
    if (out && out->pb) f.avio_closep(&out->pb);
    if (out) f.avformat_free_context(out);
    if (in) f.avformat_close_input(&in);
  }
};

// Converts a pts in the stream's time base to seconds from the stream's start time, or from 0 when
// that is unknown. With time base 1/1000, start 500 and pts 2500, the result is 2.0 s.
double StreamSeconds(const Writer* w, int stream, int64_t pts) {
  const AVStream* s = w->in->streams[stream];
  int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  return double(pts - start) * s->time_base.num / s->time_base.den;
}

// Finds the best stream of the type and opens a decoder for it. On any failure it sets *stream to
// -1 and returns null, so callers treat the stream as absent.
AVCodecContext* OpenDecoder(Writer* w, AVMediaType type, int* stream) {
  auto& f = Ffmpeg();
  const AVCodec* decoder = nullptr;
  *stream = f.av_find_best_stream(w->in, type, -1, -1, &decoder, 0);
  // The comma expression sets the index to -1 and then returns null.
  if (*stream < 0 || !decoder) return *stream = -1, nullptr;
  AVCodecContext* c = f.avcodec_alloc_context3(decoder);
  if (c && f.avcodec_parameters_to_context(c, w->in->streams[*stream]->codecpar) >= 0 &&
      f.avcodec_open2(c, decoder, nullptr) >= 0)
    return c;
  if (c) f.avcodec_free_context(&c);
  *stream = -1;
  return nullptr;
}

// Walks the encoder's pixel format list up to its AV_PIX_FMT_NONE end; an encoder with no list
// takes nothing.
bool EncoderTakes(const AVCodec* encoder, AVPixelFormat format) {
  for (const AVPixelFormat* p = encoder->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
    if (*p == format) return true;
  return false;
}

// The lossless encoder of the pictures and their stream; true also for a source without pictures.
bool OpenPictures(Writer* w) {
  auto& f = Ffmpeg();
  // A missing or unopenable picture stream is not a failure: no picture stream is written, and
  // pictureIn stays -1.
  w->pictureDecoder = OpenDecoder(w, AVMEDIA_TYPE_VIDEO, &w->pictureIn);
  if (!w->pictureDecoder) return true;
  const AVCodec* encoder = f.avcodec_find_encoder(AV_CODEC_ID_FFV1);
  AVCodecContext* e = encoder ? (w->pictureEncoder = f.avcodec_alloc_context3(encoder)) : nullptr;
  if (!e || w->pictureDecoder->width <= 0 || w->pictureDecoder->height <= 0) return false;
  e->width = w->pictureDecoder->width;
  e->height = w->pictureDecoder->height;
  // Keeps the source's pixel format when FFV1 accepts it, so pictures go in unconverted; otherwise
  // InEncoderFormat converts each picture to YUV444P.
  e->pix_fmt = EncoderTakes(encoder, w->pictureDecoder->pix_fmt) ? w->pictureDecoder->pix_fmt : AV_PIX_FMT_YUV444P;
  e->time_base = kPictureTimeBase;
  e->sample_aspect_ratio = w->pictureDecoder->sample_aspect_ratio;
  // The encoder is asked for global headers when the muxer wants codec headers in the stream
  // description rather than in each packet.
  if (w->out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The output stream is created only after the encoder opens, and its parameters are copied from
  // the encoder.
  if (f.avcodec_open2(e, encoder, nullptr) < 0 || !(w->pictureOut = f.avformat_new_stream(w->out, nullptr))) return false;
  w->pictureOut->time_base = kPictureTimeBase;
  return f.avcodec_parameters_from_context(w->pictureOut->codecpar, e) >= 0;
}

// The sound's stream (linear PCM, 16 bits or floats by the source's size) and the resampler
// that scales it; true also for a source without sound.
bool OpenSound(Writer* w) {
  auto& f = Ffmpeg();
  w->soundDecoder = OpenDecoder(w, AVMEDIA_TYPE_AUDIO, &w->soundIn);
  if (!w->soundDecoder) return true;
  const AVCodecContext* d = w->soundDecoder;
  w->rate = d->sample_rate;
  const int channels = d->ch_layout.nb_channels;
  if (w->rate <= 0 || channels <= 0) return false;
  // Source samples wider than 2 bytes, such as 24- or 32-bit integers or floats, are written as
  // 32-bit floats; the rest are written as 16-bit integers.
  const bool wide = f.av_get_bytes_per_sample(f.av_get_packed_sample_fmt(d->sample_fmt)) > 2;
  const AVSampleFormat format = wide ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
  w->bytesPerFrame = channels * (wide ? 4 : 2);
  AVChannelLayout layout{};
  f.av_channel_layout_default(&layout, channels);
  // The resampler outputs rate * factor frames a second, but the stream is declared at `rate`. For
  // 44100 Hz and factor 2, one source second becomes 88200 frames, which play for 2 s. The clamp
  // keeps the value in int range and at least 1.
  const double scaledRate = std::clamp(std::round(w->rate * w->factor), 1.0, double(INT32_MAX));
  int made = f.swr_alloc_set_opts2(&w->resampler, &layout, format, int(scaledRate), const_cast<AVChannelLayout*>(&d->ch_layout), d->sample_fmt,
                                   w->rate, 0, nullptr);
  if (made < 0 || f.swr_init(w->resampler) < 0 || !(w->soundOut = f.avformat_new_stream(w->out, nullptr))) {
    // The default layout is freed here only on failure; on success, ownership passes to the
    // stream's parameters below.
    f.av_channel_layout_uninit(&layout);
    return false;
  }
  AVCodecParameters* p = w->soundOut->codecpar;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  p->codec_id = wide ? AV_CODEC_ID_PCM_F32LE : AV_CODEC_ID_PCM_S16LE;
  p->format = format;
  p->sample_rate = w->rate;
  p->ch_layout = layout;  // the parameters own it now
  p->bits_per_coded_sample = wide ? 32 : 16;
  p->block_align = w->bytesPerFrame;
  w->soundOut->time_base = AVRational{1, w->rate};
  // For a 2 s part, factor 1.5 and 48000 Hz, this is 144000 frames.
  w->soundFrames = std::llround((w->to - w->from) * w->factor * w->rate);
  return true;
}

// Sets the packet's stream, clears its byte position and rescales its times from `from` to the
// stream's time base. The interleaved write orders packets across the two streams.
bool WritePacket(Writer* w, AVPacket* p, AVRational from, AVStream* stream) {
  p->stream_index = stream->index;
  p->pos = -1;
  Ffmpeg().av_packet_rescale_ts(p, from, stream->time_base);
  return Ffmpeg().av_interleaved_write_frame(w->out, p) >= 0;
}

// An encoded picture waits for the next one, which gives its duration; end (in the pictures'
// time base) closes the last.
bool PassPicturePacket(Writer* w, AVPacket* next, int64_t end) {
  // A held packet's duration is the gap to the next picture's pts, or to `end` when flushing, and
  // never less than 1. Pending pts 0 and next pts 3003 give duration 3003. The swap then moves the
  // new packet into `pending` and gives w->packet the other packet object to receive into next.
  if (w->hasPending) {
    w->pending->duration = std::max<int64_t>(1, (next ? next->pts : end) - w->pending->pts);
    if (!WritePacket(w, w->pending, kPictureTimeBase, w->pictureOut)) return false;
  }
  w->hasPending = next != nullptr;
  if (next) std::swap(w->pending, w->packet);
  return true;
}

bool DrainPictureEncoder(Writer* w) {
  auto& f = Ffmpeg();
  for (;;) {
    int got = f.avcodec_receive_packet(w->pictureEncoder, w->packet);
    // EAGAIN means the encoder wants more pictures; EOF comes after the flush in CopyPart.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    // The 0 given as `end` is never used here, because a packet is always passed.
    if (got < 0 || !PassPicturePacket(w, w->packet, 0)) return false;
    f.av_packet_unref(w->packet);
  }
}

// Returns the picture itself when its format and size already match the encoder. Otherwise it
// converts the picture into one reusable frame, allocated on first need, using nearest-point
// scaling; the sizes differ only if the source's pictures change size.
AVFrame* InEncoderFormat(Writer* w, AVFrame* picture) {
  auto& f = Ffmpeg();
  const AVCodecContext* e = w->pictureEncoder;
  if (picture->format == e->pix_fmt && picture->width == e->width && picture->height == e->height) return picture;
  if (!w->converted) {
    w->converted = f.av_frame_alloc();
    if (!w->converted) return nullptr;
    w->converted->format = e->pix_fmt;
    w->converted->width = e->width;
    w->converted->height = e->height;
    if (f.av_frame_get_buffer(w->converted, 0) < 0) return nullptr;
  }
  // The cached context is kept while the conversion's parameters stay the same.
  w->scaler = f.sws_getCachedContext(w->scaler, picture->width, picture->height, AVPixelFormat(picture->format),
                                     e->width, e->height, e->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  if (!w->scaler) return nullptr;
  f.sws_scale(w->scaler, picture->data, picture->linesize, 0, picture->height, w->converted->data, w->converted->linesize);
  return w->converted;
}

bool EncodePicture(Writer* w, AVFrame* picture, double seconds) {
  AVFrame* frame = InEncoderFormat(w, picture);
  if (!frame) return false;
  // Keeps pts strictly rising: two pictures that both round to tick 45000 get 45000 and 45001.
  int64_t pts = std::max(w->lastPicture + 1, int64_t(std::llround(seconds * kPictureTimeBase.den)));
  w->lastPicture = frame->pts = pts;
  // Clearing the type lets the encoder choose each frame's type instead of taking the decoder's.
  frame->pict_type = AV_PICTURE_TYPE_NONE;
  return Ffmpeg().avcodec_send_frame(w->pictureEncoder, frame) >= 0 && DrainPictureEncoder(w);
}

// The held picture, the last one at or before the part's start, is encoded at time 0 exactly once:
// either when the first later picture arrives or at the end. Its reference is then released.
bool FlushHeldPicture(Writer* w) {
  if (!w->hasHeld) return true;
  w->hasHeld = false;
  bool ok = EncodePicture(w, w->held, 0);
  Ffmpeg().av_frame_unref(w->held);
  return ok;
}

bool TakePicture(Writer* w, AVFrame* picture) {
  // A picture at or before `from` replaces the held one, so the last such picture opens the part.
  // A later picture first flushes the held one, and a picture at or after `to` ends the pictures;
  // the assignment returns true.
  const double t = StreamSeconds(w, w->pictureIn, picture->best_effort_timestamp);
  if (t <= w->from) {
    Ffmpeg().av_frame_unref(w->held);
    w->hasHeld = Ffmpeg().av_frame_ref(w->held, picture) >= 0;
    return w->hasHeld;
  }
  if (!FlushHeldPicture(w)) return false;
  if (t >= w->to) return w->picturesEnded = true;
  // With from 10, factor 2 and t 10.5, the picture is stamped at 1.0 s, which is pts 90000.
  return EncodePicture(w, picture, (t - w->from) * w->factor);
}

// Writes sound frames, at most up to the part's length.
bool WriteSound(Writer* w, const uint8_t* data, int64_t frames) {
  auto& f = Ffmpeg();
  // Caps the run at what the part's length still allows; null data writes silence.
  frames = std::min(frames, w->soundFrames - w->soundWritten);
  while (frames > 0) {
    int n = int(std::min<int64_t>(frames, kSoundPacketFrames));
    if (f.av_new_packet(w->packet, n * w->bytesPerFrame) < 0) return false;
    if (data) std::memcpy(w->packet->data, data, size_t(n) * w->bytesPerFrame);
    else std::memset(w->packet->data, 0, size_t(n) * w->bytesPerFrame);
    // The time base is 1/rate, so pts counts frames from the part's start: 10000 frames go out as
    // 4096, 4096 and 1808 at pts 0, 4096 and 8192.
    w->packet->pts = w->packet->dts = w->soundWritten;
    w->packet->duration = n;
    w->packet->flags |= AV_PKT_FLAG_KEY;
    bool written = WritePacket(w, w->packet, w->soundOut->time_base, w->soundOut);
    f.av_packet_unref(w->packet);
    if (!written) return false;
    w->soundWritten += n;
    frames -= n;
    if (data) data += size_t(n) * w->bytesPerFrame;
  }
  return true;
}

// Resamples frames of the decoded sound (planes null: what the resampler still holds).
bool ResampleSound(Writer* w, const uint8_t** planes, int frames) {
  auto& f = Ffmpeg();
  for (;;) {
    // Room is the resampler's estimate for this input, but never less than 4096 frames.
    int room = std::max(f.swr_get_out_samples(w->resampler, frames), kSoundPacketFrames);
    w->soundBuffer.resize(size_t(room) * w->bytesPerFrame);
    uint8_t* out = w->soundBuffer.data();
    int got = f.swr_convert(w->resampler, &out, room, planes, frames);
    if (got < 0 || !WriteSound(w, out, got)) return false;
    // With input, one conversion takes all of it. When flushing (planes null), the loop repeats
    // until the resampler returns no more frames.
    if (planes || got == 0) return true;
  }
}

bool TakeSound(Writer* w, const AVFrame* sound) {
  // The part's length in source frames, before scaling; the resampler applies the factor.
  const int64_t partFrames = std::llround((w->to - w->from) * w->rate);
  if (w->soundNext == INT64_MIN) {
    // The first frame's offset from `from`, in source frames, is negative when it starts before
    // the part. A positive offset is written first as silence scaled by the factor: 0.5 s at 48000
    // Hz with factor 2 gives 48000 silent frames.
    w->soundNext = std::llround((StreamSeconds(w, w->soundIn, sound->best_effort_timestamp) - w->from) * w->rate);
    // Sound that starts after the part's start starts after silence.
    if (w->soundNext > 0 && !WriteSound(w, nullptr, std::llround(w->soundNext * w->factor))) return false;
  }
  const int64_t first = w->soundNext;
  w->soundNext += sound->nb_samples;
  // skip drops frames before the part, and take stops at its end. first -1000 with 1024 samples
  // gives skip 1000 and take 24. first = partFrames - 100 gives skip 0 and take 100.
  const int64_t skip = std::clamp<int64_t>(-first, 0, sound->nb_samples);
  const int64_t take = std::clamp<int64_t>(partFrames - first, 0, sound->nb_samples) - skip;
  // Sound ends once a frame starts at or past the part's end.
  if (first >= partFrames) w->soundEnded = true;
  if (take <= 0) return true;
  const bool planar = Ffmpeg().av_sample_fmt_is_planar(AVSampleFormat(sound->format));
  const int channels = sound->ch_layout.nb_channels;
  const int bytes = Ffmpeg().av_get_bytes_per_sample(AVSampleFormat(sound->format));
  std::vector<const uint8_t*> planes(size_t(planar ? channels : 1));
  // Planar sound has one pointer per channel, each advanced by skip * bytes; interleaved sound has
  // a single pointer advanced by skip * bytes * channels.
  for (size_t c = 0; c < planes.size(); ++c)
    planes[c] = sound->extended_data[c] + skip * bytes * (planar ? 1 : channels);
  return ResampleSound(w, planes.data(), int(take));
}

// Sends the packet (null flushes), then passes every frame received to `take`. A failed send of a
// real packet and any receive error end quietly with true; only a false from `take` ends the copy.
template <typename Take>
bool Decode(AVCodecContext* codec, AVFrame* frame, const AVPacket* packet, Take take) {
  auto& f = Ffmpeg();
  if (f.avcodec_send_packet(codec, packet) < 0 && packet) return true;  // a bad packet gives nothing
  for (;;) {
    int got = f.avcodec_receive_frame(codec, frame);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return true;
    bool ok = take(frame);
    f.av_frame_unref(frame);
    if (!ok) return false;
  }
}

bool DecodePacket(Writer* w, const AVPacket* packet, int stream) {
  // Routes a packet to its stream's decoder unless that stream has ended. The lambdas check again
  // because one packet can yield frames after the end is reached. Packets of other streams are
  // skipped.
  if (stream == w->pictureIn && w->pictureIn >= 0 && !w->picturesEnded)
    return Decode(w->pictureDecoder, w->frame, packet, [w](AVFrame* p) { return w->picturesEnded || TakePicture(w, p); });
  if (stream == w->soundIn && w->soundIn >= 0 && !w->soundEnded)
    return Decode(w->soundDecoder, w->frame, packet, [w](AVFrame* s) { return w->soundEnded || TakeSound(w, s); });
  return true;
}

// Seeks only for a part after the start, to a point up to 2 s before it. Packets are read until
// every present stream has ended or the source runs out. Then the decoders, held picture, encoder,
// last picture, resampler and silence padding are flushed in that order, so every picture and
// sound frame reaches the file before the trailer.
bool CopyPart(Writer* w) {
  auto& f = Ffmpeg();
  if (w->from > 0) f.av_seek_frame(w->in, -1, std::llround(std::max(0.0, w->from - kSeekLeadSeconds) * AV_TIME_BASE),
                                   AVSEEK_FLAG_BACKWARD);
  while ((w->pictureIn >= 0 && !w->picturesEnded) || (w->soundIn >= 0 && !w->soundEnded)) {
    if (f.av_read_frame(w->in, w->input) < 0) break;
    bool ok = DecodePacket(w, w->input, w->input->stream_index);
    f.av_packet_unref(w->input);
    if (!ok) return false;
  }
  // A null packet flushes each decoder; an absent stream's index -1 matches neither branch, so
  // nothing happens for it.
  if (!DecodePacket(w, nullptr, w->pictureIn) || !DecodePacket(w, nullptr, w->soundIn)) return false;
  if (w->pictureEncoder) {
    // The last picture closes at the scaled part's end: a 4 s part at factor 0.5 gives 180000
    // ticks.
    const int64_t end = std::llround((w->to - w->from) * w->factor * kPictureTimeBase.den);
    if (!FlushHeldPicture(w) || f.avcodec_send_frame(w->pictureEncoder, nullptr) < 0 || !DrainPictureEncoder(w) ||
        !PassPicturePacket(w, nullptr, end))
      return false;
  }
  // After the resampler's remainder, silence fills the sound up to soundFrames.
  if (w->soundOut && (!ResampleSound(w, nullptr, 0) || !WriteSound(w, nullptr, w->soundFrames - w->soundWritten)))
    return false;
  return f.av_write_trailer(w->out) >= 0;
}

// Opens the source and a MOV output context, then the streams, and fails when neither stream
// exists. It allocates the shared frames and packets, opens the output file, writes the header and
// copies. Every false leaves cleanup to ~Writer and the caller.
bool WritePart(const std::string& source, const std::string& path, Writer* w) {
  auto& f = Ffmpeg();
  if (f.avformat_open_input(&w->in, source.c_str(), nullptr, nullptr) < 0 ||
      f.avformat_find_stream_info(w->in, nullptr) < 0 ||
      f.avformat_alloc_output_context2(&w->out, nullptr, "mov", path.c_str()) < 0 || !OpenPictures(w) || !OpenSound(w))
    return false;
  if (!w->pictureOut && !w->soundOut) return false;
  w->frame = f.av_frame_alloc();
  w->held = f.av_frame_alloc();
  w->packet = f.av_packet_alloc();
  w->pending = f.av_packet_alloc();
  w->input = f.av_packet_alloc();
  if (!w->frame || !w->held || !w->packet || !w->pending || !w->input) return false;
  if (f.avio_open(&w->out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || f.avformat_write_header(w->out, nullptr) < 0)
    return false;
  return CopyPart(w);
}

// An existing file (dupFNErr) is deleted and created again; any other error is returned as it is.
OSErr CreateMovieFileFor(const FSSpec* file) {
  OSErr err = FSpCreate(file, kMovieCreator, kMovieFileType, -1);
  if (err == dupFNErr && (err = FSpDelete(file)) == noErr) err = FSpCreate(file, kMovieCreator, kMovieFileType, -1);
  return err;
}

}  // namespace

// A negative start becomes 0. The length is cut at the movie's end, and the duration shrinks in
// proportion. For a movie of 1000 units, start 800, length 400 and duration 800: within is 200,
// the duration becomes 400, the length 200, and the factor 2.
OSErr WriteMoviePartFile(Movie movie, int32_t start, int32_t length, int32_t duration, const FSSpec* file) {
  const std::string source = MovieFilePath(movie);
  const int32_t scale = GetMovieTimeScale(movie);
  if (source.empty() || scale <= 0) return kInvalidMovieErr;
  start = std::max(start, 0);
  // A part reaching past the movie's end is cut there, its scale kept.
  const int64_t within = std::min<int64_t>(length, int64_t(GetMovieDuration(movie)) - start);
  // within <= 0 covers a length of zero or less and a start at or past the movie's end.
  if (within <= 0 || duration <= 0) return kEmptyMoviePartErr;
  duration = int32_t(std::max<int64_t>(1, std::llround(double(duration) * double(within) / length)));
  length = int32_t(within);
  // FFmpeg is loaded before the file is created, so a failed load leaves no file behind.
  if (!LoadFfmpegCalls()) return kNoMovieFoundErr;
  if (OSErr err = CreateMovieFileFor(file)) return err;
  const std::string path = SpecToPath(file);
  bool written = false;
  {
    Writer w;
    w.from = double(start) / scale;
    w.to = double(int64_t(start) + length) / scale;
    w.factor = double(duration) / length;
    written = WritePart(source, path, &w);
  }
  if (written) return noErr;
  // A failed write is removed both by path and through its spec, and is reported as
  // kNoMovieFoundErr.
  std::remove(path.c_str());
  FSpDelete(file);
  return kNoMovieFoundErr;
}

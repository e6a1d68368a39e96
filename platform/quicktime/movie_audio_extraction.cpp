// Each session decodes the movie's sound with its own decoder and resampler (libswresample into
// interleaved 32-bit integers or floats at the set rate), keeps what a fill did not take, and
// packs frames big-endian at the set size. Setting the time seeks to the packet before it and
// drops the frames before the time.
#include "platform/quicktime/movie_audio_extraction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/quicktime/movie_internal.h"

namespace {

constexpr int kMostPacketsToTheSound = 4096;

struct Extraction {
  SoundInput in;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AudioStreamBasicDescription out;
  std::vector<uint8_t> pending;  // converted frames not taken yet, packed
  int64_t framesOut = 0;         // frames handed out since the time was set
  int64_t dropFrames = 0;        // frames still to drop after a set
  double startSeconds = 0;       // the time of the first frame after the set
  bool ended = false;
  ~Extraction() {
    if (resampler) Ffmpeg().swr_free(&resampler);
    if (frame) Ffmpeg().av_frame_free(&frame);
    if (packet) Ffmpeg().av_packet_free(&packet);
  }
};

std::map<MovieAudioExtractionRef, std::unique_ptr<Extraction>> gSessions;
MovieAudioExtractionRef gNextSession = 1;

Extraction* Find(MovieAudioExtractionRef session) {
  auto it = gSessions.find(session);
  return it == gSessions.end() ? nullptr : it->second.get();
}

bool IsFloat(const AudioStreamBasicDescription& d) { return (d.mFormatFlags & kAudioFormatFlagIsFloat) != 0; }

OSStatus OpenResampler(Extraction* e) {
  if (e->resampler) Ffmpeg().swr_free(&e->resampler);
  AVChannelLayout layout;
  Ffmpeg().av_channel_layout_default(&layout, int(e->out.mChannelsPerFrame));
  int err = Ffmpeg().swr_alloc_set_opts2(&e->resampler, &layout, IsFloat(e->out) ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32,
                                         int(e->out.mSampleRate), &e->in.codec->ch_layout, e->in.codec->sample_fmt,
                                         e->in.codec->sample_rate, 0, nullptr);
  Ffmpeg().av_channel_layout_uninit(&layout);
  return err < 0 || Ffmpeg().swr_init(e->resampler) < 0 ? OSStatus(kNoMovieFoundErr) : OSStatus(noErr);
}

// Interleaved 32-bit samples (integers or floats) packed at the set size, big-endian when the
// description asks for it, else in the host's order.
void Pack(Extraction* e, const uint8_t* samples, int frames) {
  const size_t count = size_t(frames) * e->out.mChannelsPerFrame;
  const int bytes = int(e->out.mBitsPerChannel / 8);
  const bool bigEndian = (e->out.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
  size_t at = e->pending.size();
  e->pending.resize(at + count * size_t(bytes));
  for (size_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    std::memcpy(&v, samples + i * 4, 4);
    if (!IsFloat(e->out)) v >>= 32 - bytes * 8;
    uint8_t* to = &e->pending[at + i * size_t(bytes)];
    for (int b = 0; b < bytes; ++b, v >>= 8) to[bigEndian ? bytes - 1 - b : b] = uint8_t(v);
  }
}

// Converts one decoded frame (none: what the resampler holds) into pending, less the frames
// still to drop.
void Convert(Extraction* e, const AVFrame* frame) {
  int inCount = frame ? frame->nb_samples : 0;
  int room = Ffmpeg().swr_get_out_samples(e->resampler, inCount) + 32;
  std::vector<uint8_t> samples(size_t(room) * e->out.mChannelsPerFrame * 4);
  uint8_t* dest[1] = {samples.data()};
  int made = Ffmpeg().swr_convert(e->resampler, dest, room,
                                  frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inCount);
  if (made <= 0) return;
  int drop = int(std::min<int64_t>(e->dropFrames, made));
  e->dropFrames -= drop;
  Pack(e, samples.data() + size_t(drop) * e->out.mChannelsPerFrame * 4, made - drop);
}

// Decodes until pending holds `bytes` or the sound ends.
void Decode(Extraction* e, size_t bytes) {
  while (e->pending.size() < bytes && !e->ended) {
    int got = Ffmpeg().avcodec_receive_frame(e->in.codec, e->frame);
    if (got == 0) {
      Convert(e, e->frame);
      Ffmpeg().av_frame_unref(e->frame);
      continue;
    }
    if (got == AVERROR_EOF) {
      Convert(e, nullptr);
      e->ended = true;
      break;
    }
    if (Ffmpeg().av_read_frame(e->in.format, e->packet) < 0) {
      Ffmpeg().avcodec_send_packet(e->in.codec, nullptr);
      continue;
    }
    if (e->packet->stream_index == e->in.stream) Ffmpeg().avcodec_send_packet(e->in.codec, e->packet);
    Ffmpeg().av_packet_unref(e->packet);
  }
}

double StreamSeconds(const Extraction& e, int64_t ts) {
  const AVStream* s = e.in.format->streams[e.in.stream];
  return double(ts) * s->time_base.num / s->time_base.den;
}

// Seeks to the packet at or before the time and drops the frames up to it. A container whose
// times are coarser than the sound's samples (whole milliseconds, say) cannot say where a
// packet starts to the sample: the sound is then decoded from its start.
void Restart(Extraction* e, double seconds) {
  const AVStream* s = e->in.format->streams[e->in.stream];
  bool fine = s->time_base.num > 0 && double(s->time_base.den) / s->time_base.num >= e->in.codec->sample_rate;
  int64_t target = fine ? int64_t(seconds * s->time_base.den / s->time_base.num) : 0;
  Ffmpeg().av_seek_frame(e->in.format, e->in.stream, target, AVSEEK_FLAG_BACKWARD);
  Ffmpeg().avcodec_flush_buffers(e->in.codec);
  OpenResampler(e);
  e->pending.clear();
  e->ended = false;
  e->framesOut = 0;
  e->startSeconds = seconds;
  // The sound's first packet read tells where decoding resumes.
  double from = fine ? seconds : 0;
  for (int i = 0; fine && i < kMostPacketsToTheSound && Ffmpeg().av_read_frame(e->in.format, e->packet) >= 0; ++i) {
    bool sound = e->packet->stream_index == e->in.stream;
    if (sound && e->packet->pts != AV_NOPTS_VALUE) from = StreamSeconds(*e, e->packet->pts);
    if (sound) Ffmpeg().avcodec_send_packet(e->in.codec, e->packet);
    Ffmpeg().av_packet_unref(e->packet);
    if (sound) break;
  }
  e->dropFrames = std::max<int64_t>(std::llround((seconds - from) * e->out.mSampleRate), 0);
}

}  // namespace

OSStatus MovieAudioExtractionBegin(Movie movie, uint32_t, MovieAudioExtractionRef* out) {
  *out = 0;
  std::string path = MovieFilePath(movie);
  if (path.empty()) return kInvalidMovieErr;
  auto e = std::make_unique<Extraction>();
  if (OSErr err = OpenSoundInput(path, &e->in)) return err;
  e->packet = Ffmpeg().av_packet_alloc();
  e->frame = Ffmpeg().av_frame_alloc();
  if (!e->packet || !e->frame) return memFullErr;
  AudioStreamBasicDescription& d = e->out;
  d.mSampleRate = e->in.codec->sample_rate;
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked;
  d.mChannelsPerFrame = UInt32(e->in.codec->ch_layout.nb_channels);
  d.mBitsPerChannel = 32;
  d.mFramesPerPacket = 1;
  d.mBytesPerFrame = d.mBytesPerPacket = 4 * d.mChannelsPerFrame;
  if (OSStatus err = OpenResampler(e.get())) return err;
  *out = gNextSession++;
  gSessions[*out] = std::move(e);
  return noErr;
}

OSStatus MovieAudioExtractionEnd(MovieAudioExtractionRef session) { return gSessions.erase(session) ? noErr : paramErr; }

OSStatus MovieAudioExtractionGetCurrentTime(MovieAudioExtractionRef session, double* seconds) {
  Extraction* e = Find(session);
  if (!e) return paramErr;
  *seconds = e->startSeconds + double(e->framesOut) / e->out.mSampleRate;
  return noErr;
}

OSStatus MovieAudioExtractionSetCurrentTime(MovieAudioExtractionRef session, double seconds) {
  Extraction* e = Find(session);
  if (!e || !(seconds >= 0)) return paramErr;
  Restart(e, seconds);
  return noErr;
}

OSStatus MovieAudioExtractionGetStreamDescription(MovieAudioExtractionRef session, AudioStreamBasicDescription* out) {
  Extraction* e = Find(session);
  if (!e) return paramErr;
  *out = e->out;
  return noErr;
}

OSStatus MovieAudioExtractionSetStreamDescription(MovieAudioExtractionRef session,
                                                  const AudioStreamBasicDescription* d) {
  Extraction* e = Find(session);
  bool isFloat = d && (d->mFormatFlags & kAudioFormatFlagIsFloat);
  if (!e || !d || d->mChannelsPerFrame < 1 || d->mChannelsPerFrame > 2 || !(d->mSampleRate > 0) ||
      d->mSampleRate > 1e6 || (isFloat ? d->mBitsPerChannel != 32 : d->mBitsPerChannel % 8 || d->mBitsPerChannel < 8 ||
                                                                         d->mBitsPerChannel > 32))
    return paramErr;
  double at = 0;
  MovieAudioExtractionGetCurrentTime(session, &at);
  e->out = *d;
  e->out.mBytesPerFrame = e->out.mBytesPerPacket = d->mBitsPerChannel / 8 * d->mChannelsPerFrame;
  Restart(e, at);
  return noErr;
}

OSStatus MovieAudioExtractionFillBuffer(MovieAudioExtractionRef session, uint32_t* frames, AudioBufferList* list,
                                        uint32_t* flags) {
  Extraction* e = Find(session);
  if (flags) *flags = 0;
  if (!e || !frames || !list || list->mNumberBuffers < 1 || !list->mBuffers[0].mData) return paramErr;
  const uint32_t frameBytes = e->out.mBytesPerFrame;
  uint32_t want = std::min(*frames, list->mBuffers[0].mDataByteSize / frameBytes);
  Decode(e, size_t(want) * frameBytes);
  uint32_t got = uint32_t(std::min<size_t>(want, e->pending.size() / frameBytes));
  std::memcpy(list->mBuffers[0].mData, e->pending.data(), size_t(got) * frameBytes);
  e->pending.erase(e->pending.begin(), e->pending.begin() + ptrdiff_t(got) * frameBytes);
  e->framesOut += got;
  *frames = got;
  if (flags && e->ended && e->pending.empty()) *flags |= kQTMovieAudioExtractionComplete;
  return noErr;
}

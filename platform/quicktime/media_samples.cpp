#include "platform/quicktime/media_samples.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/memory/memory.h"
#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_internal.h"

// The media's time is the sum of the lengths of the packets before: the times a container
// states after a seek are estimates in some formats (an MP3 file's), so a time before the
// reader's place reads the file again from its start, stepping over packets undecoded.
struct MediaSampleReaderRecord {
  std::string path;
  SoundInput in;
  AVPacket* ahead = nullptr;  // the next packet of the sound, read ahead; null at the end
  int64_t aheadTime = 0;      // where it starts
  ~MediaSampleReaderRecord() {
    if (ahead) Ffmpeg().av_packet_free(&ahead);
  }
};

namespace {

constexpr int32_t kMostPacketsToTheSound = 4096;  // other streams' packets stepped over per read

int32_t PacketFrames(const MediaSampleReaderRecord& r, const AVPacket* p) {
  int64_t frames = p->duration > 0
                       ? Ffmpeg().av_rescale_q(p->duration, r.in.format->streams[r.in.stream]->time_base,
                                               AVRational{1, r.in.codec->sample_rate})
                       : r.in.codec->frame_size;
  return int32_t(frames > 0 && frames < (1 << 24) ? frames : 1);
}

// Reads the sound's next packet into `ahead`; false (ahead freed) at the end of the file.
bool ReadAhead(MediaSampleReaderRecord* r) {
  if (r->ahead) r->aheadTime += PacketFrames(*r, r->ahead);
  if (!r->ahead) r->ahead = Ffmpeg().av_packet_alloc();
  if (!r->ahead) return false;
  for (int32_t i = 0; i < kMostPacketsToTheSound; ++i) {
    Ffmpeg().av_packet_unref(r->ahead);
    if (Ffmpeg().av_read_frame(r->in.format, r->ahead) < 0) break;
    if (r->ahead->stream_index == r->in.stream && r->ahead->size > 0) return true;
  }
  Ffmpeg().av_packet_free(&r->ahead);
  return false;
}

// The reader at the sound's first packet.
OSErr Rewind(MediaSampleReaderRecord* r) {
  if (r->ahead) Ffmpeg().av_packet_free(&r->ahead);
  if (r->in.codec) Ffmpeg().avcodec_free_context(&r->in.codec);
  if (r->in.format) Ffmpeg().avformat_close_input(&r->in.format);
  r->in.stream = -1;
  r->aheadTime = 0;
  if (OSErr err = OpenSoundInput(r->path, &r->in)) return err;
  ReadAhead(r);
  r->aheadTime = 0;
  return noErr;
}

}  // namespace

OSErr OpenMediaSampleReader(Movie movie, MediaSampleReader* reader) {
  *reader = nullptr;
  std::string path = MovieFilePath(movie);
  if (path.empty()) return kInvalidMovieErr;
  auto* r = new (std::nothrow) MediaSampleReaderRecord;
  if (!r) return memFullErr;
  r->path = path;
  if (OSErr err = Rewind(r)) {
    delete r;
    return err;
  }
  *reader = r;
  return noErr;
}

void CloseMediaSampleReader(MediaSampleReader reader) { delete reader; }

OSErr GetMediaSample(MediaSampleReader r, Handle data, int32_t maxSize, int64_t time, int32_t* size,
                     int64_t* sampleTime, int32_t* durationPerSample, int32_t* sampleCount) {
  *size = 0;
  if (!r || !data) return paramErr;
  if (time < r->aheadTime)
    if (OSErr err = Rewind(r)) return err;
  while (r->ahead && r->aheadTime + PacketFrames(*r, r->ahead) <= time) ReadAhead(r);
  if (!r->ahead) return kNoMoreMediaSamples;
  if (maxSize > 0 && r->ahead->size > maxSize) return kMediaSampleTooLarge;
  if (GetHandleSize(data) < r->ahead->size) SetHandleSize(data, r->ahead->size);
  if (GetHandleSize(data) < r->ahead->size) return memFullErr;
  std::memcpy(HandleData(data), r->ahead->data, size_t(r->ahead->size));
  *size = r->ahead->size;
  *sampleTime = r->aheadTime;
  *durationPerSample = PacketFrames(*r, r->ahead);
  *sampleCount = 1;
  ReadAhead(r);
  return noErr;
}

bool IsLastMediaSample(MediaSampleReader reader) { return !reader || !reader->ahead; }

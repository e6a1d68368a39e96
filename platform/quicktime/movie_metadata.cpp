/*
 * Sets a movie file's title by remuxing it. The input's streams, with their parameters, time bases
 * and metadata, are copied into an output of the same container, which is guessed from the file's
 * name. The file-level metadata is copied with "title" overwritten, then every packet is rescaled
 * and written interleaved before the trailer. The copy goes to a temporary file in the same folder
 * and replaces the original only when it is whole. Remux frees whatever was opened on every
 * return.
 */
#include "platform/quicktime/movie_metadata.h"

#include <cstdio>

#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_files.h"

namespace {

struct Remux {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* packet = nullptr;
  ~Remux() {
    if (packet) Ffmpeg().av_packet_free(&packet);
    // The output file is closed before its context is freed, because avformat_free_context does
    // not close pb.
    if (out && out->pb) Ffmpeg().avio_closep(&out->pb);
    if (out) Ffmpeg().avformat_free_context(out);
    if (in) Ffmpeg().avformat_close_input(&in);
  }
};

bool CopyStreams(Remux* r) {
  for (unsigned i = 0; i < r->in->nb_streams; ++i) {
    AVStream* stream = Ffmpeg().avformat_new_stream(r->out, nullptr);
    if (!stream || Ffmpeg().avcodec_parameters_copy(stream->codecpar, r->in->streams[i]->codecpar) < 0) return false;
    // A zero tag lets the output muxer choose its own tag instead of one from the input container.
    stream->codecpar->codec_tag = 0;
    stream->time_base = r->in->streams[i]->time_base;
    Ffmpeg().av_dict_copy(&stream->metadata, r->in->streams[i]->metadata, 0);
  }
  return true;
}

bool CopyPackets(Remux* r) {
  r->packet = Ffmpeg().av_packet_alloc();
  if (!r->packet) return false;
  while (Ffmpeg().av_read_frame(r->in, r->packet) >= 0) {
    AVPacket* p = r->packet;
    Ffmpeg().av_packet_rescale_ts(p, r->in->streams[p->stream_index]->time_base,
                                  r->out->streams[p->stream_index]->time_base);
    // The byte position refers to the input file and means nothing in the copy.
    p->pos = -1;
    if (Ffmpeg().av_interleaved_write_frame(r->out, p) < 0) return false;
  }
  return Ffmpeg().av_write_trailer(r->out) >= 0;
}

bool WriteCopy(const std::string& path, const std::string& copy, const std::string& title) {
  Remux r;
  auto& f = Ffmpeg();
  if (f.avformat_open_input(&r.in, path.c_str(), nullptr, nullptr) < 0 ||
      f.avformat_find_stream_info(r.in, nullptr) < 0)
    return false;
  if (f.avformat_alloc_output_context2(&r.out, nullptr, nullptr, path.c_str()) < 0 || !CopyStreams(&r)) return false;
  f.av_dict_copy(&r.out->metadata, r.in->metadata, 0);
  f.av_dict_set(&r.out->metadata, "title", title.c_str(), 0);
  if (f.avio_open(&r.out->pb, copy.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (f.avformat_write_header(r.out, nullptr) < 0) return false;
  return CopyPackets(&r);
}

}  // namespace

OSErr WriteMovieFileTitle(const FSSpec* file, const std::string& utf8Title) {
  std::string path = SpecToPath(file);
  if (path.empty() || !HostPathExists(path)) return fnfErr;
  if (!LoadFfmpegCalls()) return kNoMovieFoundErr;
  std::string copy = HostJoinPath(HostParentPath(path), std::string(kTempFilePrefix) + HostLastComponent(path));
  bool written = WriteCopy(path, copy, utf8Title);
  // On any failure only the temporary copy is removed; the original file stays untouched.
  if (!written || std::rename(copy.c_str(), path.c_str()) != 0) {
    std::remove(copy.c_str());
    return kNoMovieFoundErr;
  }
  return noErr;
}

/*
 * Keeps a registry of open movie files and of movies, each movie built from the sound of one media
 * file opened with FFmpeg. The registry can write a movie's sound out as AIFF or link to the
 * movie's file. OpenMovieFile stores a resolved path under a new reference number.
 * NewMovieFromFile opens that path's audio stream, fills a MovieRecord with rate, channels, sample
 * size, format code, frame count and metadata, and registers a new Movie whose time scale starts
 * as its sample rate. WriteMovieSoundAsAiff decodes and resamples to 32-bit samples and packs them
 * big-endian after a placeholder header, which it rewrites at the end. Movie calls that return an
 * OSErr, OpenSoundInput aside, store it per thread for GetMoviesError.
 */
#include "platform/quicktime/movie_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_internal.h"
#include "platform/quicktime/movie_tracks.h"

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"

namespace {

// One record per open movie, held by value in gMovies; FindMovie's pointers stay valid until that
// movie is erased.
struct MovieRecord {
  std::string path;
  int32_t rate = 0;       // the sound's sample rate
  int32_t timeScale = 0;  // the movie's units a second
  int32_t frames = 0;
  int16_t channels = 0;
  int16_t bits = 0;
  OSType format = 0;          // the sound's format code as its file stores it
  int16_t compressionID = 0;  // 0 linear samples, -1 compressed at a fixed ratio, -2 variable
  // Called by WriteMovieSoundAsAiff as it writes; a nonzero return cancels the write.
  MovieProgressProcPtr progress = nullptr;
  int32_t progressRefCon = 0;
  std::map<OSType, std::string> metadata;  // common keys: UTF-8 values
};

// Maps reference numbers from OpenMovieFile to resolved paths.
std::map<int16_t, std::string> gMovieFiles;
std::map<Movie, MovieRecord> gMovies;
// OpenMovieFile resets the file counter to 1 when it wraps to zero or below, so reference numbers
// stay positive; movie ids only count up.
int16_t gNextMovieFile = 1;
Movie gNextMovie = 1;
// Thread-local, so each thread reads its own last result.
thread_local OSErr gMoviesError = noErr;

OSErr Answer(OSErr err) {
  gMoviesError = err;
  return err;
}

MovieRecord* FindMovie(Movie movie) {
  auto it = gMovies.find(movie);
  return it == gMovies.end() ? nullptr : &it->second;
}

}  // namespace

// Loads FFmpeg, opens and probes the file, takes its best audio stream and opens a decoder for it.
// A stream with no rate or no channels is rejected as kNoMovieFoundErr.
OSErr OpenSoundInput(const std::string& path, SoundInput* in) {
  if (!LoadFfmpegCalls()) return kNoMovieFoundErr;
  if (Ffmpeg().avformat_open_input(&in->format, path.c_str(), nullptr, nullptr) < 0) return kNoMovieFoundErr;
  if (Ffmpeg().avformat_find_stream_info(in->format, nullptr) < 0) return kNoMovieFoundErr;
  const AVCodec* decoder = nullptr;
  in->stream = Ffmpeg().av_find_best_stream(in->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (in->stream < 0 || !decoder) return kNoMovieFoundErr;
  in->codec = Ffmpeg().avcodec_alloc_context3(decoder);
  if (!in->codec) return memFullErr;
  Ffmpeg().avcodec_parameters_to_context(in->codec, in->format->streams[in->stream]->codecpar);
  if (Ffmpeg().avcodec_open2(in->codec, decoder, nullptr) < 0 || in->codec->sample_rate <= 0 ||
      in->codec->ch_layout.nb_channels <= 0)
    return kNoMovieFoundErr;
  return noErr;
}

namespace {

// The sample size the file stores: PCM and lossless sound keep theirs, compressed sound 16.
int16_t StoredSampleSize(const AVCodecContext* codec) {
  // For 32-bit decoded samples, the raw bit depth picks the size: 1 to 16 gives 16, 17 to 24 gives
  // 24, anything else 32. 24-bit source samples decoded to S32 with raw 24 give 24. Formats other
  // than U8, S16 and S32 give 16.
  int raw = codec->bits_per_raw_sample;
  switch (Ffmpeg().av_get_packed_sample_fmt(codec->sample_fmt)) {
    case AV_SAMPLE_FMT_U8: return 8;
    case AV_SAMPLE_FMT_S16: return 16;
    case AV_SAMPLE_FMT_S32: return int16_t(raw > 0 && raw <= 24 ? (raw <= 16 ? 16 : 24) : 32);
    default: return 16;
  }
}

// The format code of the file's sound and how it is compressed: linear samples ('twos' for
// integers, 'fl32' for floats), a fixed ratio (mu-law, A-law, IMA), or a variable one.
void DescribeStoredSound(const AVCodecContext* codec, OSType* format, int16_t* compressionID) {
  *compressionID = -2;
  switch (codec->codec_id) {
    case AV_CODEC_ID_PCM_MULAW: *format = FourCC("ulaw"), *compressionID = -1; return;
    case AV_CODEC_ID_PCM_ALAW: *format = FourCC("alaw"), *compressionID = -1; return;
    case AV_CODEC_ID_ADPCM_IMA_QT: *format = FourCC("ima4"), *compressionID = -1; return;
    case AV_CODEC_ID_MP3: *format = FourCC(".mp3"); return;
    case AV_CODEC_ID_FLAC: *format = FourCC("flac"); return;
    case AV_CODEC_ID_AAC: *format = FourCC("aac "); return;
    case AV_CODEC_ID_VORBIS: *format = FourCC("OggV"); return;
    default: break;
  }
  bool pcm = codec->codec_id >= AV_CODEC_ID_PCM_S16LE && codec->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
  bool fixed = codec->codec_id >= AV_CODEC_ID_ADPCM_IMA_QT && codec->codec_id < AV_CODEC_ID_MP2;  // ADPCM, DPCM, ...
  AVSampleFormat sample = Ffmpeg().av_get_packed_sample_fmt(codec->sample_fmt);
  if (pcm || fixed) *compressionID = pcm ? 0 : -1;
  *format = !pcm ? FourCC("????") : sample == AV_SAMPLE_FMT_FLT || sample == AV_SAMPLE_FMT_DBL ? FourCC("fl32") : FourCC("twos");
}

// The file's title, album and artist (the container's, else the sound stream's).
void ReadCommonMetadata(const SoundInput& in, MovieRecord* record) {
  // For each key, the container's dictionary is tried before the stream's; empty values are
  // skipped, and the first value found wins.
  const std::pair<OSType, const char*> keys[] = {
      {kMovieMetadataName, "title"}, {kMovieMetadataAlbum, "album"}, {kMovieMetadataArtist, "artist"}};
  for (const auto& [key, name] : keys) {
    for (AVDictionary* dict : {in.format->metadata, in.format->streams[in.stream]->metadata}) {
      const AVDictionaryEntry* entry = dict ? Ffmpeg().av_dict_get(dict, name, nullptr, 0) : nullptr;
      if (entry && entry->value && *entry->value) {
        record->metadata[key] = entry->value;
        break;
      }
    }
  }
}

// Uses the stream's duration rescaled to sample frames, else the container's duration in
// AV_TIME_BASE units, else 0. A 2.5 s container at 44100 Hz gives 110250 frames.
int64_t StreamFrames(const SoundInput& in) {
  const AVStream* s = in.format->streams[in.stream];
  int rate = in.codec->sample_rate;
  if (s->duration > 0) return Ffmpeg().av_rescale_q(s->duration, s->time_base, AVRational{1, rate});
  if (in.format->duration > 0) return Ffmpeg().av_rescale(in.format->duration, rate, AV_TIME_BASE);
  return 0;
}

// --- the AIFF writer ---

constexpr int32_t kAiffHeaderBytes = 54;  // FORM + COMM (18) + SSND header

void MakeAiffHeader(uint8_t* h, int16_t channels, int16_t bits, double rate, uint32_t frames) {
  // 1000 frames of 2 channels at 24 bits give 6000 data bytes. An odd count gets one pad byte
  // counted in the FORM size, because AIFF chunks are even-aligned.
  uint32_t dataBytes = frames * uint32_t(channels) * uint32_t((bits + 7) / 8);
  uint32_t pad = dataBytes & 1;
  std::memcpy(h, "FORM", 4);
  WriteU32BE(h + 4, kAiffHeaderBytes - 8 + dataBytes + pad);
  std::memcpy(h + 8, "AIFFCOMM", 8);
  WriteU32BE(h + 16, 18);
  WriteU16BE(h + 20, uint16_t(channels));
  WriteU32BE(h + 22, frames);
  WriteU16BE(h + 26, uint16_t(bits));
  // The COMM rate is an 80-bit extended float.
  WriteExtended80(h + 28, rate);
  std::memcpy(h + 38, "SSND", 4);
  WriteU32BE(h + 42, 8 + dataBytes);
  // The SSND offset and block size are both 0, so samples start right after this header.
  WriteU32BE(h + 46, 0);
  WriteU32BE(h + 50, 0);
}

// One interleaved 32-bit sample as big-endian bytes of the given size.
void PackSample(int32_t v, int16_t bits, uint8_t* out) {
  // Keeps the top bytes of the 32-bit sample and drops the rest: at 24 bits, 0x12345678 becomes
  // the bytes 12 34 56.
  int bytes = (bits + 7) / 8;
  uint32_t u = uint32_t(v) >> (32 - bytes * 8);
  for (int i = bytes - 1; i >= 0; --i, u >>= 8) out[i] = uint8_t(u);
}

// bits is already rounded up to whole bytes, and skip and left count frames at the output rate.
struct AiffOutput {
  FSIORefNum fork = 0;
  int16_t channels = 0;
  int16_t bits = 0;
  uint32_t frames = 0;
  int64_t skip = 0;      // frames still to drop before the start
  int64_t left = -1;     // frames still to write; -1 to the end
  std::vector<uint8_t> bytes;
};

// Drops frames still owed to `skip`, then caps the rest by `left`: skip 300 with 1024 frames
// writes frames 300 to 1023. The size check keeps frames * channels * 4 under 0x7FFFFFFF, so the
// header's 32-bit sizes stay in range; past that it returns -1309.
OSErr WriteFrames(AiffOutput* out, const int32_t* samples, int count) {
  int64_t from = std::min<int64_t>(out->skip, count);
  out->skip -= from;
  int64_t n = count - from;
  if (out->left >= 0) n = std::min(n, out->left);
  if (n <= 0) return noErr;
  if (uint64_t(out->frames) + uint64_t(n) > 0x7FFFFFFFu / uint32_t(out->channels * 4)) return -1309;
  int width = (out->bits + 7) / 8;
  out->bytes.resize(size_t(n) * size_t(out->channels) * size_t(width));
  const int32_t* s = samples + from * out->channels;
  for (size_t i = 0; i < size_t(n) * size_t(out->channels); ++i) PackSample(s[i], out->bits, &out->bytes[i * width]);
  SInt32 size = SInt32(out->bytes.size());
  if (OSErr err = FSWrite(out->fork, &size, out->bytes.data())) return err;
  out->frames += uint32_t(n);
  // -1 (no limit) is never changed; reaching 0 stops DecodeIntoFile.
  if (out->left > 0) out->left -= n;
  return noErr;
}

struct Resampler {
  SwrContext* swr = nullptr;
  std::vector<int32_t> samples;
  ~Resampler() {
    if (swr) Ffmpeg().swr_free(&swr);
  }
};

// Resamples to interleaved 32-bit integers at the requested rate, using the default layout for the
// requested channel count.
OSErr OpenResampler(AVCodecContext* codec, int16_t channels, double rate, Resampler* r) {
  AVChannelLayout outLayout;
  Ffmpeg().av_channel_layout_default(&outLayout, channels);
  int err = Ffmpeg().swr_alloc_set_opts2(&r->swr, &outLayout, AV_SAMPLE_FMT_S32, int(rate), &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr);
  Ffmpeg().av_channel_layout_uninit(&outLayout);
  if (err < 0 || Ffmpeg().swr_init(r->swr) < 0) return kNoMovieFoundErr;
  return noErr;
}

// Converts one decoded frame (or, with none, what the resampler still holds) into the file.
OSErr ConvertFrame(Resampler* r, const AVFrame* frame, AiffOutput* out) {
  int inCount = frame ? frame->nb_samples : 0;
  // Room is the resampler's estimate plus 32 frames of headroom, for interleaved output across all
  // channels.
  int room = Ffmpeg().swr_get_out_samples(r->swr, inCount) + 32;
  r->samples.resize(size_t(room) * size_t(out->channels));
  uint8_t* dest[1] = {reinterpret_cast<uint8_t*>(r->samples.data())};
  int made = Ffmpeg().swr_convert(r->swr, dest, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                         inCount);
  if (made < 0) return noErr;  // a piece the resampler refuses gives no samples
  return WriteFrames(out, r->samples.data(), made);
}

// Reports in 16.16 fixed point, where 0x10000 is 100%: 50 of 200 frames gives 0x4000. Close always
// reports 100%, and a nonzero callback return becomes userCanceledErr.
struct Progress {
  Movie movie = 0;
  const MovieRecord* record = nullptr;
  int64_t total = 0;
  int64_t next = 0;
  OSErr Report(int16_t message, int64_t done) {
    if (!record || !record->progress) return noErr;
    int32_t percent = total > 0 ? int32_t(std::min<int64_t>(done, total) * 0x10000 / total) : 0;
    if (message == kMovieProgressClose) percent = 0x10000;
    return record->progress(movie, message, kProgressOpFlatten, percent, record->progressRefCon) ? OSErr(userCanceledErr)
                                                                                                  : OSErr(noErr);
  }
};

// Drains the decoder's frames into the file.
OSErr ReceiveFrames(SoundInput* in, AVFrame* frame, Resampler* r, AiffOutput* out, Progress* progress) {
  // Stops taking frames once `left` reaches 0. Progress is reported about every twentieth of the
  // total: the next report is due after total / 20 + 1 more frames.
  for (;;) {
    int got = Ffmpeg().avcodec_receive_frame(in->codec, frame);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return noErr;
    if (got < 0) return noErr;  // a bad piece gives no samples; the rest goes on
    OSErr err = ConvertFrame(r, frame, out);
    Ffmpeg().av_frame_unref(frame);
    if (err) return err;
    if (out->left == 0) return noErr;
    if (out->frames >= progress->next) {
      progress->next = out->frames + progress->total / 20 + 1;
      if (OSErr cancel = progress->Report(kMovieProgressUpdatePercent, out->frames)) return cancel;
    }
  }
}

// Sends only packets of the chosen stream and stops when `left` reaches 0 or reading ends. It then
// flushes the decoder with a null packet and the resampler with a null frame. The packet and frame
// are freed on every path.
OSErr DecodeIntoFile(SoundInput* in, Resampler* r, AiffOutput* out, Progress* progress) {
  AVPacket* packet = Ffmpeg().av_packet_alloc();
  AVFrame* frame = Ffmpeg().av_frame_alloc();
  OSErr err = packet && frame ? noErr : memFullErr;
  while (err == noErr && out->left != 0 && Ffmpeg().av_read_frame(in->format, packet) >= 0) {
    if (packet->stream_index == in->stream && Ffmpeg().avcodec_send_packet(in->codec, packet) >= 0)
      err = ReceiveFrames(in, frame, r, out, progress);
    Ffmpeg().av_packet_unref(packet);
  }
  if (err == noErr && out->left != 0) {
    Ffmpeg().avcodec_send_packet(in->codec, nullptr);
    err = ReceiveFrames(in, frame, r, out, progress);
  }
  if (err == noErr && out->left != 0) err = ConvertFrame(r, nullptr, out);
  Ffmpeg().av_frame_free(&frame);
  Ffmpeg().av_packet_free(&packet);
  return err;
}

// Appends the pad byte after the data, then seeks to the start and overwrites the zero placeholder
// with the real header.
OSErr FinishAiff(AiffOutput* out, double rate) {
  uint32_t dataBytes = out->frames * uint32_t(out->channels) * uint32_t((out->bits + 7) / 8);
  if (dataBytes & 1) {
    uint8_t zero = 0;
    SInt32 one = 1;
    if (OSErr err = FSWrite(out->fork, &one, &zero)) return err;
  }
  uint8_t header[kAiffHeaderBytes];
  MakeAiffHeader(header, out->channels, out->bits, rate, out->frames);
  if (OSErr err = SetFPos(out->fork, fsFromStart, 0)) return err;
  SInt32 size = kAiffHeaderBytes;
  return FSWrite(out->fork, &size, header);
}

// An existing file is replaced only when `replace` is set. If the data fork cannot be opened, the
// file just created is deleted.
OSErr CreateAiffFile(const FSSpec* file, OSType creator, bool replace, FSIORefNum* fork) {
  OSErr err = FSpCreate(file, creator, FourCC("AIFF"), -1);
  if (err == dupFNErr && replace) {
    if ((err = FSpDelete(file)) == noErr) err = FSpCreate(file, creator, FourCC("AIFF"), -1);
  }
  if (err != noErr) return err;
  err = FSpOpenDF(file, fsRdWrPerm, fork);
  if (err != noErr) FSpDelete(file);
  return err;
}

}  // namespace

// Opening and closing the data fork checks that the file can be read. realpath follows a link, so
// a reference file made by CreateReferenceMovieFile opens its target; when realpath fails, the
// spec's path is kept.
OSErr OpenMovieFile(const FSSpec* fileSpec, int16_t* resRefNum, int8_t) {
  *resRefNum = 0;
  FSIORefNum fork = 0;
  OSErr err = FSpOpenDF(fileSpec, fsRdPerm, &fork);
  if (err != noErr) return Answer(err);
  FSClose(fork);
  int16_t ref = gNextMovieFile++;
  if (gNextMovieFile <= 0) gNextMovieFile = 1;
  // A reference movie is a link: the movie reads the file it points at, which outlives it.
  std::string path = SpecToPath(fileSpec);
  if (char* real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  gMovieFiles[ref] = path;
  *resRefNum = ref;
  return Answer(noErr);
}

OSErr CloseMovieFile(int16_t resRefNum) {
  return Answer(gMovieFiles.erase(resRefNum) ? OSErr(noErr) : kMovieFileNotOpenErr);
}

// The frame count is capped at INT32_MAX. The time scale starts equal to the sample rate, so one
// unit is one sample frame. The open input is handed to OpenMovieTracks after the record is
// registered.
OSErr NewMovieFromFile(Movie* movie, int16_t resRefNum, int16_t*, StringPtr, int16_t, Boolean* dataRefWasChanged) {
  *movie = 0;
  if (dataRefWasChanged) *dataRefWasChanged = false;
  auto file = gMovieFiles.find(resRefNum);
  if (file == gMovieFiles.end()) return Answer(kMovieFileNotOpenErr);
  SoundInput in;
  if (OSErr err = OpenSoundInput(file->second, &in)) return Answer(err);
  MovieRecord record;
  record.path = file->second;
  record.rate = in.codec->sample_rate;
  record.channels = int16_t(in.codec->ch_layout.nb_channels);
  record.bits = StoredSampleSize(in.codec);
  DescribeStoredSound(in.codec, &record.format, &record.compressionID);
  record.frames = int32_t(std::min<int64_t>(StreamFrames(in), INT32_MAX));
  record.timeScale = record.rate;
  ReadCommonMetadata(in, &record);
  Movie id = gNextMovie++;
  gMovies[id] = record;
  OpenMovieTracks(id, record.path, record.rate, record.frames, &in);
  *movie = id;
  return Answer(noErr);
}

// A file counts as intact when it is readable and FFmpeg finds at least one stream in it; when
// FFmpeg cannot be loaded, readability alone decides.
bool IsIntactMediaFile(const FSSpec* fileSpec) {
  std::string path = SpecToPath(fileSpec);
  if (path.empty() || access(path.c_str(), R_OK) != 0) return false;
  if (!LoadFfmpegCalls()) return true;
  AVFormatContext* format = nullptr;
  if (Ffmpeg().avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  bool intact = Ffmpeg().avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0;
  Ffmpeg().avformat_close_input(&format);
  return intact;
}

void DisposeMovie(Movie movie) {
  // Tracks are closed only for a movie that was registered.
  if (gMovies.erase(movie)) CloseMovieTracks(movie);
}

OSErr GetMoviesError() { return gMoviesError; }

int32_t GetMovieTimeScale(Movie movie) {
  const MovieRecord* m = FindMovie(movie);
  return m ? m->timeScale : 0;
}

void SetMovieTimeScale(Movie movie, int32_t scale) {
  // A scale of zero or less is ignored.
  if (MovieRecord* m = FindMovie(movie); m && scale > 0) m->timeScale = scale;
}

// The longest of its tracks.
int32_t GetMovieDuration(Movie movie) {
  int32_t longest = 0;
  for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i)
    longest = std::max(longest, GetTrackDuration(GetMovieIndTrack(movie, i)));
  return longest;
}

int16_t GetMovieSoundChannels(Movie movie) {
  const MovieRecord* m = FindMovie(movie);
  return m ? m->channels : 0;
}

int16_t GetMovieSoundSampleSize(Movie movie) {
  const MovieRecord* m = FindMovie(movie);
  return m ? m->bits : 0;
}

OSType GetMovieSoundFormat(Movie movie, int16_t* compressionID) {
  const MovieRecord* m = FindMovie(movie);
  if (compressionID) *compressionID = m ? m->compressionID : 0;
  return m ? m->format : 0;
}

int32_t GetMovieSoundRate(Movie movie) {
  const MovieRecord* m = FindMovie(movie);
  return m ? m->rate : 0;
}

bool GetMovieMetadataText(Movie movie, OSType key, std::string* text) {
  const MovieRecord* m = FindMovie(movie);
  if (!m) return false;
  auto it = m->metadata.find(key);
  if (it == m->metadata.end()) return false;
  *text = it->second;
  return true;
}

void SetMovieProgressProc(Movie movie, MovieProgressProcPtr proc, int32_t refCon) {
  if (MovieRecord* m = FindMovie(movie)) {
    m->progress = proc;
    m->progressRefCon = refCon;
  }
}

// Parameters are checked first, and bits is rounded up to whole bytes, so 12 becomes 16. For 44100
// Hz, time scale 600, output 22050 Hz and start 600: units is 73.5, scale 0.5, and skip is 22050
// output frames, one second. A zero header is written first, and FinishAiff rewrites it. Any
// failure, including on close or from the closing progress report, deletes the file.
OSErr WriteMovieSoundAsAiff(Movie movie, const FSSpec* outputFile, int16_t channels, int16_t bits,
                            double rate, int32_t start, int32_t duration, OSType creator, bool replace) {
  const MovieRecord* record = FindMovie(movie);
  if (!record) return Answer(kInvalidMovieErr);
  if (channels < 1 || channels > 64 || bits < 1 || bits > 32 || !(rate > 0.0) || rate > 1e6) return Answer(paramErr);
  SoundInput in;
  if (OSErr err = OpenSoundInput(record->path, &in)) return Answer(err);
  Resampler resampler;
  if (OSErr err = OpenResampler(in.codec, channels, rate, &resampler)) return Answer(err);
  AiffOutput out;
  out.channels = channels;
  out.bits = int16_t((bits + 7) / 8 * 8);
  double scale = rate / record->rate;
  double units = record->timeScale > 0 ? double(record->rate) / record->timeScale : 1.0;  // sound frames a unit
  out.skip = int64_t(std::max(start, 0) * units * scale);
  // left is -1, meaning to the end, for a negative duration or one that covers every frame.
  out.left = duration < 0 || duration * units >= record->frames ? -1 : int64_t(duration * units * scale);
  if (OSErr err = CreateAiffFile(outputFile, creator, replace, &out.fork)) return Answer(err);
  // The total is counted in output frames, to match out.frames.
  Progress progress{movie, record, record->frames > 0 ? int64_t(record->frames * scale) : 0, 0};
  OSErr err = progress.Report(kMovieProgressOpen, 0);
  uint8_t header[kAiffHeaderBytes] = {};
  SInt32 size = kAiffHeaderBytes;
  if (err == noErr) err = FSWrite(out.fork, &size, header);
  if (err == noErr) err = DecodeIntoFile(&in, &resampler, &out, &progress);
  if (err == noErr) err = FinishAiff(&out, rate);
  OSErr closeErr = FSClose(out.fork);
  if (err == noErr) err = closeErr;
  // Close is reported even after a failure; its cancel counts only if nothing failed before.
  OSErr closing = progress.Report(kMovieProgressClose, out.frames);
  if (err == noErr) err = closing;
  if (err != noErr) FSpDelete(outputFile);
  return Answer(err);
}

// Only AIFF is written, at the movie's own channels, sample size and rate, over the whole movie;
// the delete flag decides whether an existing file is replaced.
OSErr ConvertMovieToFile(Movie movie, MovieTrack, const FSSpec* outputFile, OSType fileType, OSType creator,
                         int16_t, int16_t*, int32_t flags, uint32_t) {
  const MovieRecord* record = FindMovie(movie);
  if (!record) return Answer(kInvalidMovieErr);
  if (fileType != FourCC("AIFF")) return Answer(paramErr);
  return WriteMovieSoundAsAiff(movie, outputFile, record->channels, record->bits, record->rate, 0, -1, creator,
                               (flags & kCreateMovieFileDeleteCurFile) != 0);
}

// Creates the catalog entry, then replaces the file on disk with a symbolic link to the movie's
// source path. If either step fails, the entry is deleted and ioErr is returned.
OSErr CreateReferenceMovieFile(Movie movie, const FSSpec* file, OSType creator, int16_t scriptTag, int32_t flags) {
  const MovieRecord* record = FindMovie(movie);
  if (!record) return Answer(kInvalidMovieErr);
  OSErr err = FSpCreate(file, creator, FourCC("MooV"), scriptTag);
  if (err == dupFNErr && (flags & kCreateMovieFileDeleteCurFile)) {
    if ((err = FSpDelete(file)) == noErr) err = FSpCreate(file, creator, FourCC("MooV"), scriptTag);
  }
  if (err != noErr) return Answer(err);
  std::string path = SpecToPath(file);
  if (std::remove(path.c_str()) != 0 || symlink(record->path.c_str(), path.c_str()) != 0) {
    FSpDelete(file);
    return Answer(ioErr);
  }
  return Answer(noErr);
}

// Returns an empty string for an unknown movie, which WriteMoviePartFile treats as invalid.
std::string MovieFilePath(Movie movie) {
  const MovieRecord* m = FindMovie(movie);
  return m ? m->path : std::string();
}

#include "media/jukebox/jukebox_movie_loads.h"

#include <algorithm>
#include <vector>

#include "audio/recording/audio_file_header.h"
#include "media/import/media_file_names.h"
#include "media/jukebox/jukebox_files.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/quicktime/movie_audio_extraction.h"

namespace {

constexpr OSErr kNoSoundTrack = -2048;
constexpr OSType kTempFileCode = FourCC("TEMP");

// What a slot's load keeps between its runs.
struct MovieLoad {
  Movie movie = 0;
  MovieAudioExtractionRef session = 0;
  uint32_t bytesPerFrame = 0;
  int16_t channels = 0;
  double rate = 0.0;
  uint64_t bytes = 0;  // of sound written after the header
  std::vector<uint8_t> run;
};

MovieLoad gLoads[2];

MovieLoad& LoadOf(int32_t slot) { return gLoads[slot == 0 ? 0 : 1]; }

void EndLoad(MovieLoad& load) {
  if (load.session) MovieAudioExtractionEnd(load.session);
  if (load.movie) DisposeMovie(load.movie);
  load = MovieLoad();
}

// 16-bit big-endian samples at the movie's own rate, one or two channels.
OSErr StartDecoding(MovieLoad& load) {
  if (OSStatus err = MovieAudioExtractionBegin(load.movie, 0, &load.session)) return OSErr(err);
  AudioStreamBasicDescription d;
  if (OSStatus err = MovieAudioExtractionGetStreamDescription(load.session, &d)) return OSErr(err);
  if (d.mChannelsPerFrame < 1 || !(d.mSampleRate > 0)) return kNoSoundTrack;
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked;
  d.mChannelsPerFrame = std::min<UInt32>(d.mChannelsPerFrame, 2);
  d.mBitsPerChannel = 16;
  d.mBytesPerFrame = d.mBytesPerPacket = 2 * d.mChannelsPerFrame;
  d.mFramesPerPacket = 1;
  if (OSStatus err = MovieAudioExtractionSetStreamDescription(load.session, &d)) return OSErr(err);
  load.channels = int16_t(d.mChannelsPerFrame);
  load.rate = d.mSampleRate;
  load.bytesPerFrame = d.mBytesPerFrame;
  return noErr;
}

OSErr WriteHeader(const JukeboxPlayer& p, const MovieLoad& load) {
  if (OSErr err = SetFPos(p.refNum, fsFromStart, 0); err != noErr) return err;
  return WriteAudioFileHeader(p.refNum, load.channels, 16, FourCC("NONE"), load.bytes, load.rate, kAiffFileType);
}

// The temporary file named after the entry (one of an earlier run is replaced), open for
// writing with a header that counts no sound yet.
OSErr CreateTempFile(JukeboxPlayer& p, const FSSpec& source, const MovieLoad& load) {
  if (OSErr err = MakeTempFileSpec(&p.tempSpec, source.name); err != noErr) return err;
  FSpDelete(&p.tempSpec);
  if (OSErr err = FSpCreate(&p.tempSpec, kTempFileCode, kTempFileCode, -1); err != noErr) {
    p.tempSpec = FSSpec();
    return err;
  }
  if (OSErr err = FSpOpenDF(&p.tempSpec, fsRdWrPerm, &p.refNum); err != noErr) {
    p.refNum = 0;
    return err;
  }
  return WriteHeader(p, load);
}

// The whole sound is in: the header counts it, and the file is opened again for reading.
OSErr FinishFile(JukeboxPlayer& p, const MovieLoad& load) {
  OSErr err = WriteHeader(p, load);
  OSErr closing = FSClose(p.refNum);
  p.refNum = 0;
  if (err == noErr) err = closing;
  if (err == noErr) err = FSpOpenDF(&p.tempSpec, fsRdPerm, &p.refNum);
  if (err != noErr) p.refNum = 0;
  return err;
}

}  // namespace

OSErr BeginJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p, const FSSpec& source) {
  MovieLoad& load = LoadOf(slot);
  EndLoad(load);
  float seconds = 0.0f;
  load.movie = OpenJukeboxMovie(&source, &seconds);
  OSErr err = load.movie ? StartDecoding(load) : kNoSoundTrack;
  if (err == noErr) err = CreateTempFile(p, source, load);
  if (err == noErr) {
    p.state = kJukeboxSlotLoading;
    return noErr;
  }
  EndJukeboxMovieLoad(slot, p);
  if (p.tempSpec.name[0]) FSpDelete(&p.tempSpec);
  p.tempSpec = FSSpec();
  return err;
}

int32_t LoadJukeboxMovieRun(int32_t slot, JukeboxPlayer& p) {
  MovieLoad& load = LoadOf(slot);
  if (!load.session || p.refNum == 0 || load.bytesPerFrame == 0) return paramErr;
  uint32_t frames = kJukeboxLoadRunBytes / load.bytesPerFrame;
  load.run.resize(size_t(frames) * load.bytesPerFrame);
  AudioBufferList list;
  list.mNumberBuffers = 1;
  list.mBuffers[0].mNumberChannels = UInt32(load.channels);
  list.mBuffers[0].mDataByteSize = UInt32(load.run.size());
  list.mBuffers[0].mData = load.run.data();
  uint32_t flags = 0;
  OSErr err = OSErr(MovieAudioExtractionFillBuffer(load.session, &frames, &list, &flags));
  SInt32 count = SInt32(uint64_t(frames) * load.bytesPerFrame);
  if (err == noErr && count > 0) err = FSWrite(p.refNum, &count, load.run.data());
  if (err == noErr) load.bytes += uint64_t(count);
  bool done = err == noErr && ((flags & kQTMovieAudioExtractionComplete) || frames == 0);
  if (err == noErr && !done) return 0;
  if (err == noErr) err = FinishFile(p, load);
  EndLoad(load);
  return err == noErr ? 1 : err;
}

void EndJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p) {
  EndLoad(LoadOf(slot));
  if (p.refNum) FSClose(p.refNum);
  p.refNum = 0;
}

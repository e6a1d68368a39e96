#include "media/jukebox/jukebox_player.h"

#include "song/instruments/output_remap.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/jukebox_playback.h"
#include "audio/recording/audio_file_header.h"
#include "audio/streams/stream_decoders.h"
#include "base/error_report.h"
#include "media/import/media_file_names.h"
#include "media/jukebox/jukebox_decode_ahead.h"
#include "media/jukebox/jukebox_decoding.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_instrument.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_movie_loads.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_time_text.h"
#include "media/movie/song_movie.h"
#include "media/ogg_stream_decode.h"
#include "media/ogg_vorbis_file.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/power/system_power.h"
#include "platform/quicktime/movie_export.h"
#include "platform/quicktime/movie_files.h"
#include "platform/quicktime/sound_descriptions.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_remap.h"
#include "song/model/media_hooks.h"
#include "song/model/songs.h"

uint32_t gJukeboxSleepSeconds = 0;

namespace {

constexpr OSErr kMissingFile = -43;
constexpr OSErr kNoWindow = -4;
constexpr OSErr kNoSoundTrack = -2048;
constexpr int32_t kJukeboxErrorText = 107;
constexpr double kStepBackSeconds = 3.99;
constexpr uint8_t kDisabledFolderName[] = "\x08" "Disabled";

JukeboxPlayer& Slot(int32_t slot) { return gJukebox.player[slot == 0 ? 0 : 1]; }

bool SameSpec(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0] &&
         std::memcmp(a.name + 1, b.name + 1, a.name[0]) == 0;
}

FSSpec EntrySpec(int32_t entry) {
  FSSpec file;
  if (JukeboxEntryView view = JukeboxEntryAt(entry)) view.GetSpec(&file);
  return file;
}

// Reads the header of the open file into the slot: format, channels, bits, rate and frames.
OSErr ReadSlotHeader(JukeboxPlayer& p) {
  uint8_t description[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t dataOffset = 0;
  float rate = 0.0f;
  if (OSErr err = ReadAudioFileHeader(p.refNum, description, &frames, &dataOffset, &rate); err != noErr) return err;
  p.format = ReadU32BE(description + kSoundDescFormat);
  p.channels = ReadI16BE(description + kSoundDescChannels);
  p.bits = ReadI16BE(description + kSoundDescBits);
  p.sampleRate = rate;
  p.frames = frames;
  p.dataOffset = dataOffset;
  p.bytes = uint32_t(std::min<uint64_t>(frames * uint64_t((p.bits + 7) / 8) * uint64_t(std::max<int16_t>(p.channels, 1)),
                                        0xFFFFFFFFu));
  p.state = kJukeboxSlotFile;
  return noErr;
}

// The movie's sound description, as a version 2 one where it can be converted.
Handle MovieSoundDescription(Movie movie) {
  Handle description = GetMovieSoundDescription(movie);
  Handle converted;
  if (description && gQuickTimeVersion > 0x0700 &&
      QTSoundDescriptionConvert(kSoundDescriptionKindMovieAnyVersion, description, kSoundDescriptionKindMovieVersion2,
                                &converted) == noErr) {
    DisposeHandle(description);
    return converted;
  }
  return description;
}

// Format, channels, sample size, rate and compression id of the description into the slot; a
// version 2 one gives its 64-bit rate, its channels and bits per channel. True for version 2.
bool RecordSoundDescription(JukeboxPlayer& p, Handle description, Movie movie) {
  const auto* d = reinterpret_cast<const uint8_t*>(HandleData(description));
  bool version2 = GetHandleSize(description) >= kSoundDescriptionV2Size &&
                  ReadU16BE(d + kSoundDescriptionVersion) == 2;
  p.format = ReadU32BE(d + kSoundDescriptionFormat);
  if (version2) {
    p.channels = int16_t(std::min<uint32_t>(ReadU32BE(d + kSoundDescriptionV2Channels), 0x7FFF));
    p.bits = int16_t(std::min<uint32_t>(ReadU32BE(d + kSoundDescriptionV2Bits), 0x7FFF));
    p.sampleRate = float(ReadF64BE(d + kSoundDescriptionV2Rate));
    p.compressionID = 0;
  } else {
    p.channels = int16_t(ReadU16BE(d + kSoundDescriptionChannels));
    p.bits = int16_t(ReadU16BE(d + kSoundDescriptionSampleSize));
    p.sampleRate = float(ReadU32BE(d + kSoundDescriptionRate)) / 65536.0f;
    p.compressionID = int16_t(ReadU16BE(d + kSoundDescriptionCompression));
    if (p.compressionID != 0) p.sampleRate = float(GetMovieSoundRate(movie));  // its own rate, not the 16.16 one
  }
  if (p.bits == 0) p.bits = 1;
  return version2;
}

// A movie's sound goes to the engine as it is when its description is of version 2 (state 4:
// its rate, channels and bits; the file's size as its bytes), or is decoded ahead into the
// slot's decoding buffer when compressed at a variable rate (state 3). False (nothing kept)
// for any other sound, or one the engine cannot take, which is loaded instead.
bool OpenSlotMovie(JukeboxPlayer& p, const FSSpec& file) {
  float seconds = 0.0f;
  Movie movie = OpenJukeboxMovie(&file, &seconds);
  if (!movie) return false;
  Handle description = MovieSoundDescription(movie);
  bool version2 = description && RecordSoundDescription(p, description, movie);
  if (description) DisposeHandle(description);
  bool usable = description && p.channels >= 1 && p.channels <= 2 && GetMovieTimeScale(movie) > 0 &&
                GetMovieDuration(movie) > 0 && p.sampleRate > 0.0f;
  p.movie = movie;
  p.frames = uint64_t(GetMovieDuration(movie));
  p.dataOffset = 0;
  if (usable && version2) {
    JukeboxEntryView view = JukeboxEntryAt(p.entry);
    p.bytes = view ? view.Size() : 0;
    p.state = kJukeboxSlotMovie;
    return true;
  }
  if (usable && p.compressionID == kVariableCompression && OpenJukeboxVariableDecoding(p)) return true;
  DisposeMovie(movie);
  p.movie = 0;
  return false;
}

// A movie entry whose sound the engine decodes (compressed data in the file, state 3) or
// extracts (state 4) as it plays; with the decoding option, or for a sound the engine cannot
// take, the sound is loaded in runs into a temporary file instead.
bool PlaysMovieInEngine(int16_t kind) {
  return kind == kJukeboxKindMovie && !(JukeboxOptions() & kJukeboxDecodeMovies);
}

bool IsOggSlot(const JukeboxPlayer& p) {
  return p.kind == kJukeboxKindOgg && p.refNum != 0 && p.refNum == gOggStream.fork && gOggStream.streamOpen;
}

// An Ogg Vorbis file opened as the stream the engine's decoder reads block by block while it
// plays (one stream at a time: only slot 0 plays one). Its frames at its rate, 16-bit samples.
OSErr OpenOggSlot(JukeboxPlayer& p, const FSSpec& file) {
  if (gOggStream.streamOpen) return fBsyErr;
  if (OSErr err = FSpOpenDF(&file, fsRdPerm, &gOggStream.fork); err != noErr) {
    gOggStream.fork = 0;
    return err;
  }
  OggStreamInfo info;
  uint32_t length = 0, dataOffset = 0;
  float rate = 0.0f;
  OSErr err = ReadOggStreamInfo(&gOggStream.stream, &gOggStream.fork, &info, &length, &dataOffset, &rate);
  if (err < 0 && err != kOggPositionErr) {  // no stream was opened: the fork is still ours
    FSClose(gOggStream.fork);
    gOggStream.fork = 0;
    return kNotOggVorbisErr;
  }
  ogg_int64_t frames = ov_pcm_total(&gOggStream.stream, -1);
  if (err != noErr || frames <= 0 || info.channels <= 0 || rate <= 0.0f) {
    CloseOggFile(&gOggStream.stream);  // closes the fork too
    gOggStream.fork = 0;
    return err != noErr ? err : kNotOggVorbisErr;
  }
  ReadOggStreamFromFork(&gOggStream.stream);
  gOggStream.streamOpen = 1;
  p.refNum = gOggStream.fork;
  p.format = kOggVorbisFormat;
  p.channels = info.channels;
  p.bits = 16;
  p.sampleRate = rate;
  p.frames = uint64_t(frames);
  p.dataOffset = dataOffset;
  p.bytes = uint32_t(std::min<uint64_t>(p.frames * 2u * uint64_t(p.channels), 0xFFFFFFFFu));
  p.state = kJukeboxSlotFile;
  return noErr;
}

void CloseOggSlot(JukeboxPlayer& p) {
  CloseOggFile(&gOggStream.stream);  // the reader's close closes the fork
  gOggStream = OggStreamContext();
  gOggChannel = nullptr;
  p.refNum = 0;
}

bool IsMovieKind(int16_t kind) { return kind != kJukeboxKindDirect && kind != kJukeboxKindOgg; }

int32_t SlotIndexOf(const JukeboxPlayer& p) { return &p == &gJukebox.player[0] ? 0 : 1; }

// A slot whose whole sound is ready to play: its file, its movie, or its sound held in memory.
bool HoldsWholeSound(const JukeboxPlayer& p) {
  return p.state == kJukeboxSlotFile || p.state == kJukeboxSlotDecoding || p.state == kJukeboxSlotMovie ||
         (p.state == kJukeboxSlotLoading && p.data && p.frames > 0 && !IsJukeboxMovieLoading(SlotIndexOf(p)));
}

// The frames of a sound held in memory from the start frame on, a block of the engine's own.
Handle HeldSoundFrom(const JukeboxPlayer& p, uint64_t startFrame) {
  uint64_t bytesPerFrame = uint64_t((p.bits + 7) / 8) * uint64_t(std::max<int16_t>(p.channels, 1));
  Size from = Size(std::min<uint64_t>(startFrame * bytesPerFrame, uint64_t(GetHandleSize(p.data))));
  Size size = GetHandleSize(p.data) - from;
  Handle copy = NewHandle(size);
  if (copy && size > 0) std::memcpy(HandleData(copy), HandleData(p.data) + from, size_t(size));
  return copy;
}

// Opens the entry's sound into the slot: the file itself (kind 2) or the Ogg Vorbis stream
// (kind 3); a movie's sound is loaded in runs instead (BeginJukeboxMovieLoad).
OSErr OpenSlotSound(JukeboxPlayer& p, const FSSpec& file) {
  p.tempSpec = FSSpec();
  if (p.kind == kJukeboxKindOgg) return OpenOggSlot(p, file);
  if (OSErr err = FSpOpenDF(&file, fsRdPerm, &p.refNum); err != noErr) {
    p.refNum = 0;
    return err;
  }
  OSErr err = ReadSlotHeader(p);
  if (err != noErr) {
    FSClose(p.refNum);
    p.refNum = 0;
  }
  return err;
}

// Closes one slot: its fork, its temporary file; the result of deleting that file.
OSErr CloseSlot(JukeboxPlayer& p) {
  OSErr result = noErr;
  if (IsJukeboxMovieLoading(SlotIndexOf(p))) EndJukeboxMovieLoad(SlotIndexOf(p), p);
  if (IsOggSlot(p)) CloseOggSlot(p);
  if (p.data) DisposeHandle(p.data);
  // A worker that did not end in time keeps writing into the buffer: it is left to it.
  if (p.decodeBuffer && EndJukeboxDecoding()) DisposeHandle(p.decodeBuffer);
  if (p.refNum) FSClose(p.refNum);
  if (p.movie) DisposeMovie(p.movie);
  if (p.tempSpec.name[0]) result = FSpDelete(&p.tempSpec);
  p = JukeboxPlayer();
  return result;
}

// Slot 1 takes the next entry ahead of time when its sound must be loaded first (its runs go
// on from the play-list task); an entry read directly from its file, streamed or extracted by the
// engine from its movie needs nothing
// (-128).
OSErr PrepareNextEntry(int32_t entry) {
  JukeboxPlayer& p = gJukebox.player[1];
  CloseSlot(p);
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || !IsMovieKind(view.Kind()) || PlaysMovieInEngine(view.Kind())) return userCanceledErr;
  p.kind = view.Kind();
  p.entry = entry;
  p.source = EntrySpec(entry);
  return BeginJukeboxMovieLoad(1, p, p.source);
}

// The entry prepared in slot 1, when it is this one (the same file) and the jukebox is not
// paused, becomes slot 0's; slot 1 is emptied in any case. True when taken.
bool TakePreparedEntry(int32_t entry, int32_t previous) {
  if (gJukebox.prefetchState == 0) return false;
  JukeboxPlayer& next = gJukebox.player[1];
  bool take = previous != kJukeboxPaused && HoldsWholeSound(next) && next.entry == entry &&
              SameSpec(next.source, EntrySpec(entry));
  if (take) {
    CloseSlot(gJukebox.player[0]);
    gJukebox.player[0] = next;
    next = JukeboxPlayer();
    gJukebox.resumeFrame = 0;
  }
  CloseSlot(next);
  gJukebox.prefetchState = 0;
  return take;
}

// The stream at the frame playback starts from, for the channel the engine makes next.
OSErr PositionOggStream(uint64_t frame) {
  if (ov_pcm_tell(&gOggStream.stream) != ogg_int64_t(frame) && SeekOggStream(&gOggStream.stream, int64_t(frame)) != 0)
    return kNotOggVorbisErr;
  AttachOggStreamToNextChannel();
  return noErr;
}

bool IsJukeboxTask(IdleTaskProc proc) { return proc == JukeboxPlayListTask || proc == LoadJukeboxSamples; }

// The jukebox keeps one task on top of the idle-task stack: the loader while slot 0 loads,
// the play-list task while it plays; the other one gives way.
void PutJukeboxTaskOnTop(IdleTaskProc proc) {
  if (IsJukeboxTaskActive() && TopIdleTask() != proc) PopIdleTask();
  if (TopIdleTask() != proc) PushIdleTask(proc);
}

void PushPlayListTask() { PutJukeboxTaskOnTop(JukeboxPlayListTask); }

void PopPlayListTaskIfOnTop() {
  if (IsJukeboxTaskActive()) PopIdleTask();
}

void StopEngineForJukebox() {
  gJukebox.playedFrames += uint64_t(JukeboxFramesPlayed());
  StopAudioEngine(0);
  ForgetJukeboxPlayback();
}

// The duration of an entry whose file gave none, from its frames counted at the jukebox's
// rate, to the nearest second.
void SetDurationFromFrames(int32_t entry, const JukeboxPlayer& p) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || view.DurationSeconds() != 0 || p.sampleRate <= 0.0f) return;
  Str255 text = {0};
  int32_t minutes = 0, seconds = 0;
  if (!FormatJukeboxFrames(double(p.frames) * GetJukeboxRate() / p.sampleRate, text, &minutes, &seconds, false, true))
    return;
  StoreJukeboxDuration(view, double(minutes) * 60.0 + seconds);
  RedrawJukeboxList();
}

// The row the step starts from: the first marked entry's (when stepping the selection or
// not playing), else the current row, else row 0. -2 ends the step.
int32_t StepStartRow(bool moveSelection) {
  int32_t marked = FirstMarkedJukeboxEntry();
  if (moveSelection && marked >= 0 && FindJukeboxRow(marked) < 0) return -2;
  int32_t row = moveSelection ? GetJukeboxTargetRow() : gJukeboxCurrentRow;
  if (row >= 0) return row;
  return gJukeboxRowCount > 0 ? 0 : -2;
}

int32_t StepRow(int32_t start, int32_t delta, bool skipDisabled) {
  int32_t row = start;
  for (int32_t guard = 0; guard < gJukeboxRowCount; ++guard) {
    row = ((row + delta) % gJukeboxRowCount + gJukeboxRowCount) % gJukeboxRowCount;
    JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(row));
    if (!skipDisabled || row == start || !view || !(view.Flags() & kJukeboxDisabled)) break;
  }
  return row;
}

// The end of the list: the window's pause item, and the computer put to sleep once when
// sleep when done is on.
void EndOfJukeboxList(int32_t next) {
  ScrollToJukeboxRow(std::min(next, gJukeboxRowCount - 1), false);
  RunJukeboxItem(3, 0);
  uint16_t options = JukeboxOptions();
  if (options & kJukeboxSleepWhenDone) {
    IOPMSleepSystem(IOPMFindPowerManagement(0));
    SetJukeboxOptions(uint16_t(options & ~kJukeboxSleepWhenDone));
  }
  UpdateJukeboxTime();
}

// After an entry ended: the row to play next, or -1 when the list ended.
int32_t NextRowAfterEnd(int32_t next, uint32_t endedSeconds) {
  uint16_t options = JukeboxOptions();
  if (gJukeboxSleepSeconds != 0 && (options & kJukeboxSleepWhenDone)) {
    gJukeboxSleepSeconds = gJukeboxSleepSeconds > endedSeconds ? gJukeboxSleepSeconds - endedSeconds : 0;
    if (gJukeboxSleepSeconds == 0) EndOfJukeboxList(next);
  }
  if (next < gJukeboxRowCount) return next;
  if (!(options & kJukeboxRepeat)) {
    EndOfJukeboxList(next);
    return -1;
  }
  if ((options & kJukeboxReshuffle) && JukeboxShuffleOn()) ReorderJukeboxList();
  return 0;
}

}  // namespace

int32_t JukeboxOutputInstrument() {
  int32_t instrument = FindJukeboxInstrument(&gJukebox);
  uint8_t* record = instrument >= 0 && instrument < gInstrumentCount ? GetInstrumentRecord(instrument) : nullptr;
  return record && InstrumentView(record).DeviceKind(0) == kDeviceKindAudio ? instrument : -1;
}

void RebindJukeboxOutput() {
  if (gJukebox.playState == kJukeboxPlaying) RebindJukeboxPlayback(JukeboxOutputInstrument());
}

bool IsJukeboxTaskActive() { return IsJukeboxTask(TopIdleTask()); }

void SetJukeboxPlayState(int32_t state) {
  gJukebox.playState = state;
  RefreshJukeboxControls();
}

void ResetJukeboxPosition() { gJukebox.resumeFrame = 0; }

float GetJukeboxRate() {
  if (float rate = JukeboxPlaybackRate(); rate > 0.0f) return rate;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->flags & kDriverFlagActive) return d->sampleRate;
  return 0.0f;
}

double GetJukeboxElapsedSeconds(bool playing) {
  const JukeboxPlayer& p = gJukebox.player[0];
  float rate = p.sampleRate > 0.0f ? p.sampleRate : GetJukeboxRate();
  if (rate <= 0.0f) return 0.0;
  double seconds = double(gJukebox.resumeFrame) / rate;
  float deviceRate = JukeboxPlaybackRate();
  if (playing && deviceRate > 0.0f) seconds += double(JukeboxFramesPlayed()) / deviceRate;
  return seconds;
}

OSErr ResolveJukeboxAlias(int32_t entry) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || !view.Alias()) return kMissingFile;
  FSSpec target;
  Boolean changed = false;
  OSErr err = ResolveAlias(nullptr, view.Alias(), &target, &changed);
  if (err == noErr) JukeboxEntryAt(entry).SetSpec(&target);
  return err;
}

OSErr StartJukeboxPlayer(OSErr err, int32_t entry) {
  JukeboxPlayer& p = gJukebox.player[0];
  if (err == noErr) {
    JukeboxSound sound;
    sound.fork = p.refNum;
    sound.format = p.format;
    sound.bits = uint16_t(p.bits);
    sound.channels = p.channels;
    sound.rate = p.sampleRate;
    sound.dataOffset = p.dataOffset;
    sound.frames = p.frames;
    sound.startFrame = std::min<uint64_t>(gJukebox.resumeFrame, p.frames);
    sound.instrument = JukeboxOutputInstrument();
    sound.movie = p.movie;
    if (p.state == kJukeboxSlotDecoding && p.decodeBuffer) {
      sound.openSource = OpenJukeboxDecodedSource;
      sound.closeSource = CloseJukeboxDecodedSource;
    }
    if (p.state == kJukeboxSlotLoading && p.data && sound.startFrame < sound.frames) {
      sound.memory = HeldSoundFrom(p, sound.startFrame);
      if (!sound.memory) err = memFullErr;
    }
    if (IsOggSlot(p)) err = PositionOggStream(sound.startFrame);
    if (err == noErr) err = PrepareJukeboxPlayback(&sound);
  }
  if (err == noErr) {
    PushPlayListTask();
    SetDurationFromFrames(entry, p);
    UpdateJukeboxTime();
    return noErr;
  }
  if (err == kNoSoundTrack || err == kMissingFile) {
    StopJukeboxPlayback(false);
    return err;
  }
  StopJukebox();
  return err;
}

namespace {

// Slot 0 loads a movie's sound in runs from the idle-task stack; it starts when it is whole.
OSErr StartMovieLoad(JukeboxPlayer& p, const FSSpec& file) {
  if (OSErr err = BeginJukeboxMovieLoad(0, p, file); err != noErr) {
    CloseSlot(p);
    return err;
  }
  gJukebox.playState = kJukeboxPlaying;
  UpdateJukeboxTime();
  PutJukeboxTaskOnTop(LoadJukeboxSamples);
  RefreshJukeboxControls();
  return noErr;
}

}  // namespace

void LoadJukeboxSamples() {
  int32_t slot = gJukebox.prefetchState == 1 ? 1 : 0;
  JukeboxPlayer& p = gJukebox.player[slot];
  int32_t result = IsJukeboxMovieLoading(slot) ? LoadJukeboxMovieRun(slot, p) : paramErr;
  if (result == 0) return;
  // A sound held in memory is described by its load; one in the temporary file by its header.
  OSErr err = result == 1 ? (p.refNum ? ReadSlotHeader(p) : OSErr(noErr)) : OSErr(result);
  if (slot == 1) {  // a failed prefetch is dropped silently; the row opens anew when it comes
    if (err != noErr) CloseSlot(p);
    gJukebox.prefetchState = 2;
    return;
  }
  if (TopIdleTask() == LoadJukeboxSamples) PopIdleTask();
  if (err != noErr) CloseSlot(p);
  err = StartJukeboxPlayer(err, p.entry);
  if (err != noErr) ReportFileError(err, EntrySpec(p.entry).name, kFileActionPlay);
}

OSErr OpenJukeboxPlayer(int32_t slot, int32_t entry, int32_t previousState) {
  if (slot != 0) return PrepareNextEntry(entry);
  JukeboxPlayer& p = Slot(0);
  FSSpec file = EntrySpec(entry);
  RedrawJukeboxList();
  if (!SameSpec(file, gJukebox.lastSpec)) gJukebox.lastSpec = file;
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return kMissingFile;
  bool resume = previousState == kJukeboxPaused && HoldsWholeSound(p) && p.entry == entry &&
                SameSpec(p.source, file);
  if (!resume) {
    CloseSlot(p);
    p.kind = view.Kind();
    p.entry = entry;
    p.source = file;
    bool engineMovie = PlaysMovieInEngine(p.kind) && (OpenJukeboxDecoding(p, file) || OpenSlotMovie(p, file));
    if (!engineMovie && IsMovieKind(p.kind)) return StartMovieLoad(p, file);
    if (OSErr err = engineMovie ? OSErr(noErr) : OpenSlotSound(p, file); err != noErr) {
      CloseSlot(p);
      return err;
    }
  }
  gJukebox.playState = kJukeboxPlaying;
  return StartJukeboxPlayer(noErr, entry);
}

OSErr PlayJukeboxRow(int32_t row, bool scroll, bool prefetch) {
  if (gSectionMode) DrainIdleTasks();
  if (!gJukeboxList || gSectionMode) return noErr;
  int32_t previous = gJukebox.playState;
  if (!prefetch) {
    gEngineError.store(0);
    StopJukeboxPlayback(false);
    SetJukeboxCurrentRow(row);
  }
  if (row < 0 || row >= gJukeboxRowCount) return noErr;
  int32_t entry = GetJukeboxRowEntry(row);
  if (!prefetch) {
    FSSpec file = EntrySpec(entry);
    if (!SameSpec(file, gJukebox.lastSpec) || gJukebox.player[0].entry != entry) {
      CloseJukeboxPlayers(kJukeboxSlot0);
      previous = kJukeboxStopped;
    }
    if (TakePreparedEntry(entry, previous)) previous = kJukeboxPaused;  // goes on from its start
    if (scroll) ScrollToJukeboxRow(row, false);
  }
  OSErr err = noErr;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    JukeboxEntryView view = JukeboxEntryAt(entry);
    err = view && !(view.Flags() & kJukeboxDisabled) ? OpenJukeboxPlayer(prefetch ? 1 : 0, entry, previous) : kMissingFile;
    if (err == kNoWindow) err = kMissingFile;
    if (err != kNoSoundTrack && err != kMissingFile && err != -35 && err != -51) break;
    if (attempt == 0 && ResolveJukeboxAlias(entry) != noErr) continue;
  }
  FSSpec file = EntrySpec(entry);
  if (err == kNoSoundTrack && !prefetch && IsIntactMediaFile(&file)) {
    // A whole file whose sound we cannot play stays where the user keeps it and in play: it is
    // skipped this time, with the reason told.
    ReportFileError(err, file.name, kFileActionPlay);
    err = noErr;
    gJukebox.playState = kJukeboxPlaying;
    PushPlayListTask();
  }
  if (err != noErr && !prefetch && (err == kNoSoundTrack || err == kMissingFile || err == -35 || err == -51)) {
    DisableJukeboxEntry(entry);
    err = noErr;
    gJukebox.playState = kJukeboxPlaying;  // the play-list task moves on to the next row
    PushPlayListTask();
  }
  if (err != noErr && !prefetch) ReportFileError(err, EntrySpec(entry).name, kFileActionPlay);
  if (err != noErr && prefetch) CloseSlot(gJukebox.player[1]);  // dropped silently, not tried again
  if (!prefetch) RefreshJukeboxControls();
  return err;
}

void JukeboxPlayListTask() {
  int32_t next = gJukeboxCurrentRow + 1;
  bool playing = gJukebox.playState == kJukeboxPlaying && gJukebox.player[0].state != kJukeboxSlotIdle &&
                 !JukeboxPlaybackFinished();
  if (playing) {
    UpdateJukeboxTime();
    if (gJukebox.prefetchState == 1) {
      LoadJukeboxSamples();
    } else if (gJukebox.prefetchState == 0 && next < gJukeboxRowCount) {
      gJukebox.prefetchState = 1;
      PlayJukeboxRow(next, false, true);
    }
    return;
  }
  bool fromOutside = gJukebox.playState != kJukeboxPlaying;
  uint32_t endedSeconds = GetJukeboxEntrySeconds();
  StopJukeboxPlayback(false);
  PopPlayListTaskIfOnTop();
  if (fromOutside || gEngineError.load() != 0) return;
  int32_t row = NextRowAfterEnd(next, endedSeconds);
  if (row < 0) return;
  if (PlayJukeboxRow(row, true, false) != noErr) {
    StopJukeboxPlayback(true);
    PopPlayListTaskIfOnTop();
  }
}

void StepJukebox(int32_t delta, int32_t mode) {
  bool playing = gJukebox.playState == kJukeboxPlaying;
  bool moveSelection = mode < 0 || !playing;
  int32_t start = StepStartRow(moveSelection);
  if (start < 0 || gJukeboxRowCount <= 0) return;
  double elapsed = GetJukeboxElapsedSeconds(playing);
  if (delta < 0 && !(playing && mode < 0) && elapsed > (playing ? kStepBackSeconds : 0.0) &&
      start == gJukeboxCurrentRow) {
    PauseJukebox(false);
    ResetJukeboxPosition();
    UpdateJukeboxTime();
    if (playing && mode >= 0) PlayJukeboxRow(start, true, false);
    return;
  }
  int32_t target = StepRow(start, delta, mode >= 0);
  if (moveSelection) {
    if (!JukeboxShiftKeyHeld()) ClearJukeboxMarks();
    JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(target));
    if (view) view.SetFlags(uint8_t(view.Flags() | kJukeboxMarked));
    if (!playing) {
      if (target != gJukeboxCurrentRow) ResetJukeboxPosition();
      SetJukeboxCurrentRow(target);
    }
    ScrollToJukeboxRow(target, false);
    RedrawJukeboxList();
  }
  if (mode >= 0 && playing) PlayJukeboxRow(target, true, false);
}

void PauseJukebox(bool) {
  if (gJukebox.playState != kJukeboxPlaying) return;
  const JukeboxPlayer& p = gJukebox.player[0];
  float deviceRate = JukeboxPlaybackRate();
  uint64_t played = uint64_t(JukeboxFramesPlayed());
  if (deviceRate > 0.0f && p.sampleRate > 0.0f && p.state != kJukeboxSlotIdle) {
    gJukebox.resumeFrame += uint64_t(double(played) * p.sampleRate / deviceRate);
    gJukebox.resumeFrame = std::min<uint64_t>(gJukebox.resumeFrame, p.frames);
    StopEngineForJukebox();
    SetJukeboxPlayState(kJukeboxPaused);
  } else {
    StopEngineForJukebox();
    SetJukeboxPlayState(kJukeboxStopped);
  }
  PopPlayListTaskIfOnTop();
  UpdateJukeboxTime();
}

void StopJukeboxPlayback(bool) {
  if (gJukebox.playState != kJukeboxPlaying) {
    if (gJukebox.playState == kJukeboxPaused) gJukebox.playState = kJukeboxStopped;
    return;
  }
  StopEngineForJukebox();
  gJukebox.playState = kJukeboxStopped;
  ResetJukeboxPosition();
  if (OSErr err = CloseSlot(gJukebox.player[0]); err != noErr) ReportError(err);
  RefreshJukeboxBusStrips();
}

void StopJukebox() {
  StopJukeboxPlayback(true);
  RefreshJukeboxControls();
  PopPlayListTaskIfOnTop();
}

OSErr CloseJukeboxPlayers(int32_t mask) {
  if (!IsJukeboxWindowOpen()) return kNoWindow;
  if ((mask & kJukeboxSlot0) && gJukebox.playState == kJukeboxPlaying) StopJukebox();
  OSErr result = noErr;
  if (mask & kJukeboxSlot0) {
    bool active = gJukebox.player[0].state != kJukeboxSlotIdle;
    result = OSErr(result | CloseSlot(gJukebox.player[0]));
    gJukebox.lastSpec = FSSpec();
    gJukebox.playState = kJukeboxStopped;
    if (active) ResetJukeboxPosition();
    ForgetJukeboxPlayback();
    UpdateJukeboxTime();
  }
  if (mask & kJukeboxSlot1) {
    result = OSErr(result | CloseSlot(gJukebox.player[1]));
    gJukebox.prefetchState = 0;
  }
  return result;
}

void ClearJukeboxPrefetch() { CloseJukeboxPlayers(kJukeboxSlot1); }

OSErr MoveFileToFolder(int16_t vRefNum, int32_t dirID, ConstStr255Param name, int32_t destDir) {
  return CatMove(vRefNum, dirID, name, destDir, nullptr);
}

OSErr DisableJukeboxEntry(int32_t entry) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || (view.Flags() & kJukeboxDisabled)) return noErr;
  view.SetFlags(uint8_t(view.Flags() | kJukeboxDisabled));
  FSSpec file = EntrySpec(entry);
  FSSpec folder;
  OSErr err = FSMakeFSSpec(file.vRefNum, file.parID, kDisabledFolderName, &folder);
  int32_t folderID = 0;
  if (err == fnfErr) err = FSpDirCreate(&folder, -1, &folderID);
  if (err == noErr && folderID == 0) {
    CInfoPBRec pb{};
    Str255 name;
    std::memcpy(name, folder.name, size_t(folder.name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioVRefNum = folder.vRefNum;
    pb.ioDirID = folder.parID;
    err = PBGetCatInfoSync(&pb);
    folderID = pb.ioDirID;
  }
  if (err != noErr) return err;
  return MoveFileToFolder(file.vRefNum, file.parID, file.name, folderID);
}

void DisableMarkedJukeboxEntries() {
  for (int32_t entry = 0; entry < gJukeboxEntryCount;) {
    JukeboxEntryView view = JukeboxEntryAt(entry);
    if (!view || !(view.Flags() & kJukeboxMarked)) {
      ++entry;
      continue;
    }
    OSErr err = DisableJukeboxEntry(entry);
    RemoveJukeboxEntry(entry, true);
    if (err != noErr) {
      ReportError(err);
      break;
    }
  }
  RefreshJukeboxControls();
  UpdateJukeboxTime();
}

void ReportJukeboxError() { ReportError(kJukeboxErrorText); }

void InstallJukeboxPlayerHooks() {
  gSongMediaHooks.isJukeboxPlaying = [] { return gJukebox.playState == kJukeboxPlaying; };
  gSongMediaHooks.stopJukebox = StopJukebox;
  // A remapped output finds its instrument again, and a playing jukebox plays there.
  gSongMediaHooks.remapJukeboxOutput = [] {
    if (RemapOutput(&gJukebox.instrumentKeys[0], &gJukebox.instrumentKeys[1])) RebindJukeboxOutput();
  };
}

#include "media/jukebox/jukebox_player.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/jukebox_playback.h"
#include "audio/recording/audio_file_header.h"
#include "base/error_report.h"
#include "media/import/media_file_names.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_instrument.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/ogg_to_aiff.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/power/system_power.h"
#include "media/movie/song_movie.h"
#include "platform/quicktime/movie_export.h"
#include "platform/quicktime/movie_files.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/media_hooks.h"
#include "song/model/songs.h"

uint32_t gJukeboxSleepSeconds = 0;

namespace {

constexpr OSErr kMissingFile = -43;
constexpr OSErr kNoWindow = -4;
constexpr OSErr kNoSoundTrack = -2048;
constexpr int32_t kJukeboxErrorText = 107;
constexpr double kStepBackSeconds = 3.99;
constexpr OSType kTempFileType = FourCC("TEMP");
constexpr uint8_t kDisabledFolderName[] = "\x08" "Disabled";

JukeboxPlayer& Slot(int32_t slot) { return gJukebox.player[slot == 0 ? 0 : 1]; }

bool SameSpec(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0] &&
         std::memcmp(a.name + 1, b.name + 1, a.name[0]) == 0;
}

FSSpec EntrySpec(int32_t entry) {
  FSSpec spec;
  if (JukeboxEntryView view = JukeboxEntryAt(entry)) view.GetSpec(&spec);
  return spec;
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

// Decodes a sound the engine cannot stream as it stands (Ogg Vorbis, MPEG audio, WAVE and
// whatever the movie reader opens) into a temporary AIFF file named after the entry.
OSErr DecodeToTempFile(JukeboxPlayer& p, const FSSpec& source) {
  if (OSErr err = MakeTempFileSpec(&p.tempSpec, source.name); err != noErr) return err;
  FSpDelete(&p.tempSpec);  // a file of an earlier run under that name is reused
  if (p.kind == kJukeboxKindOgg) return ConvertOggToAiffFile(&source, &p.tempSpec);
  float seconds = 0.0f;
  Movie movie = OpenJukeboxMovie(&source, &seconds);
  if (!movie) return kNoSoundTrack;
  int16_t resId = 0;
  OSErr err = ConvertMovieToFile(movie, 0, &p.tempSpec, FourCC("AIFF"), kTempFileType, -1, &resId,
                                 kCreateMovieFileDeleteCurFile, 0);
  DisposeMovie(movie);
  return err;
}

// A movie's sound of one or two channels goes to the engine as it is: its sample description
// gives the channels and the size, the movie's time scale the rate. False (nothing kept) for a
// movie the engine cannot take, which is decoded instead.
bool OpenSlotMovie(JukeboxPlayer& p, const FSSpec& spec) {
  float seconds = 0.0f;
  Movie movie = OpenJukeboxMovie(&spec, &seconds);
  if (!movie) return false;
  Handle description = GetMovieSoundDescription(movie);
  int16_t channels = 0, bits = 0;
  if (description) {
    const auto* d = reinterpret_cast<const uint8_t*>(HandleData(description));
    channels = int16_t(ReadU16BE(d + kSoundDescriptionChannels));
    bits = int16_t(ReadU16BE(d + kSoundDescriptionSampleSize));
    DisposeHandle(description);
  }
  if (channels < 1 || channels > 2 || GetMovieTimeScale(movie) <= 0 || GetMovieDuration(movie) <= 0) {
    DisposeMovie(movie);
    return false;
  }
  p.movie = movie;
  p.format = FourCC("twos");
  p.channels = channels;
  p.bits = bits > 0 ? bits : 16;
  p.sampleRate = float(GetMovieTimeScale(movie));
  p.frames = uint64_t(GetMovieDuration(movie));
  p.dataOffset = 0;
  p.bytes = uint32_t(std::min<uint64_t>(p.frames * uint64_t((p.bits + 7) / 8) * uint64_t(channels), 0xFFFFFFFFu));
  p.state = kJukeboxSlotMovie;
  return true;
}

// Opens the entry's sound into the slot: the file itself (kind 2), a movie's sound for the
// engine, or a decoded copy.
OSErr OpenSlotSound(JukeboxPlayer& p, const FSSpec& spec) {
  FSSpec file = spec;
  p.tempSpec = FSSpec();
  if (p.kind == kJukeboxKindMovie && !(JukeboxOptions() & kJukeboxDecodeMovies) && OpenSlotMovie(p, spec)) return noErr;
  if (p.kind != kJukeboxKindDirect) {
    if (OSErr err = DecodeToTempFile(p, spec); err != noErr) {
      if (p.tempSpec.name[0]) FSpDelete(&p.tempSpec);
      p.tempSpec = FSSpec();
      return err;
    }
    file = p.tempSpec;
  }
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
  if (p.refNum) FSClose(p.refNum);
  if (p.movie) DisposeMovie(p.movie);
  if (p.tempSpec.name[0]) result = FSpDelete(&p.tempSpec);
  p = JukeboxPlayer();
  return result;
}

// Slot 1 takes the next entry ahead of time when its sound must be decoded first; an entry
// read directly from its file needs nothing (-128). 0 with the slot loaded.
OSErr PrepareNextEntry(int32_t entry) {
  JukeboxPlayer& p = gJukebox.player[1];
  CloseSlot(p);
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || view.Kind() == kJukeboxKindDirect) return userCanceledErr;
  p.kind = view.Kind();
  p.entry = entry;
  p.source = EntrySpec(entry);
  if (OSErr err = OpenSlotSound(p, p.source); err != noErr) return err;
  gJukebox.prefetchState = 2;
  return noErr;
}

// The entry prepared in slot 1, when it is this one (the same file) and the jukebox is not
// paused, becomes slot 0's; slot 1 is emptied in any case. True when taken.
bool TakePreparedEntry(int32_t entry, int32_t previous) {
  if (gJukebox.prefetchState == 0) return false;
  JukeboxPlayer& next = gJukebox.player[1];
  bool take = previous != kJukeboxPaused && next.state != kJukeboxSlotIdle && next.entry == entry &&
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

bool IsJukeboxTask(IdleTaskProc proc) { return proc == JukeboxPlayListTask; }

void PushPlayListTask() {
  if (!IsJukeboxTaskActive()) PushIdleTask(JukeboxPlayListTask);
}

void PopPlayListTaskIfOnTop() {
  if (IsJukeboxTaskActive()) PopIdleTask();
}

void StopEngineForJukebox() {
  gJukebox.playedFrames += uint64_t(JukeboxFramesPlayed());
  StopAudioEngine(0);
  ForgetJukeboxPlayback();
}

// The duration of an entry whose file gave none, from its frames.
void SetDurationFromFrames(int32_t entry, const JukeboxPlayer& p) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || view.DurationSeconds() != 0 || p.sampleRate <= 0.0f) return;
  StoreJukeboxDuration(view, double(p.frames) / p.sampleRate + 0.5);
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
    err = PrepareJukeboxPlayback(&sound);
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

OSErr OpenJukeboxPlayer(int32_t slot, int32_t entry, int32_t previousState) {
  if (slot != 0) return PrepareNextEntry(entry);
  JukeboxPlayer& p = Slot(0);
  FSSpec spec = EntrySpec(entry);
  RedrawJukeboxList();
  if (!SameSpec(spec, gJukebox.lastSpec)) gJukebox.lastSpec = spec;
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return kMissingFile;
  bool resume = previousState == kJukeboxPaused && p.state != kJukeboxSlotIdle && p.entry == entry &&
                SameSpec(p.source, spec);
  if (!resume) {
    CloseSlot(p);
    p.kind = view.Kind();
    p.entry = entry;
    p.source = spec;
    if (OSErr err = OpenSlotSound(p, spec); err != noErr) {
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
    FSSpec spec = EntrySpec(entry);
    if (!SameSpec(spec, gJukebox.lastSpec) || gJukebox.player[0].entry != entry) {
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
  if (err != noErr && !prefetch && (err == kNoSoundTrack || err == kMissingFile || err == -35 || err == -51)) {
    DisableJukeboxEntry(entry);
    err = noErr;
    gJukebox.playState = kJukeboxPlaying;  // the play-list task moves on to the next row
    PushPlayListTask();
  }
  if (err != noErr && !prefetch) ReportError(err);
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
    if (gJukebox.prefetchState == 0 && next < gJukeboxRowCount) {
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

OSErr MoveFileToFolder(int16_t vRefNum, int32_t dirID, ConstStr255Param name, int32_t destDir) {
  return CatMove(vRefNum, dirID, name, destDir, nullptr);
}

OSErr DisableJukeboxEntry(int32_t entry) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view || (view.Flags() & kJukeboxDisabled)) return noErr;
  view.SetFlags(uint8_t(view.Flags() | kJukeboxDisabled));
  FSSpec spec = EntrySpec(entry);
  FSSpec folder;
  OSErr err = FSMakeFSSpec(spec.vRefNum, spec.parID, kDisabledFolderName, &folder);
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
  return MoveFileToFolder(spec.vRefNum, spec.parID, spec.name, folderID);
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
}

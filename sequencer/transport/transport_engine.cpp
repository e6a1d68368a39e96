#include "sequencer/transport/transport_engine.h"

#include <algorithm>
#include <atomic>

#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/time_code_format.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_engine.h"
#include "sequencer/midi/midi_chase.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/transport/sync_callbacks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/time_code_follow.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_stop_hooks.h"
#include "sequencer/transport/transport_tempo.h"
#include "sequencer/transport/sync_source.h"
#include "base/error_report.h"
#include "song/model/media_hooks.h"
#include "song/conductor/conductor_time.h"
#include "song/documents/playback_reset.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

LocatePoint gLocatePoint, gCycleStartPoint, gCycleStopPoint;
Handle gTransportSong;
uint8_t gCountInBars = 0, gRecordCountInBars = 0;
uint32_t gEndOfSongDeadline = 0, gPrerollTicks = kDefaultPrerollTicks;
uint8_t gTransportRunning = 0;
int16_t gIdleTaskError = 0;

Handle TransportSong() { return gTransportSong ? gTransportSong : gCurrentSongHandle; }

namespace {

TransportClock& C() { return gTransportClock; }

IdleTaskProc gIdleTasks[kIdleTaskSlots] = {};
int32_t gIdleTop = 0;  // slots in use
IdleTaskProc gRunningIdleTask = nullptr;
uint32_t gLastSyncedSongPosition = 0;
// What kept the audio from starting at an external start (noErr: nothing). The start runs
// inside the pass's end watcher, which a stop would drain under itself: the main thread's
// idle step stops the pass and says why (StopAfterFailedExternalStart).
OSErr gExternalStartFailure = noErr;

// Two extra minutes of deadline while cycling or stopping at a point.
constexpr uint32_t kCycleDeadlineTicks = 7200;

// Set once this pass's engine is prepared and holds what the song plays (at Play, at the
// external start, or again while playing); the idle step then prepares it again whenever an
// edit stopped it. Cleared at Play and when a preparation while playing failed or left no
// engine to keep, so that a failure is reported once and not tried again at every idle step.
bool gPassKeepsEngine = false;

bool IsIdleTaskQueued(IdleTaskProc proc) {
  for (int32_t i = 0; i < gIdleTop; ++i)
    if (gIdleTasks[i] == proc) return true;
  return false;
}

// Prepares the audio engine where playback starts (the locate point when the user plays). A
// failure is reported here and halts the ticks: the clock does not start.
OSErr PrepareAudioAtLocate(uint32_t tick) {
  OSErr err = PrepareAudioForPlay(tick == 0 ? 1 : tick);
  if (err != noErr) {
    ReportError(err);
    HaltSequencerTicks();
  }
  return err;
}

// The internal audio clock: the program's own output clocks the song, so nothing from outside
// starts it. The source runs from Play on; the audio starts at the locate point, and the
// output's first cycle starts the ticks after the output's lead-in. A song that plays nothing
// through an audio output has no output to wait for: its ticks start at once. Audio that does
// not start stops the pass and says why (here, or at the next idle step outside the pass's
// watcher). False when the pass was stopped here.
bool StartOnTheAudioClock() {
  if (!IsClockTaskPlaying()) return true;
  C().syncRunning = 1;
  ResumeAtLocatePoint();
  if (gExternalStartFailure != noErr) {
    StopAfterFailedExternalStart();
    return gExternalStartFailure != noErr;
  }
  if (!IsAnyOutputActive()) C().syncStarted = 1;
  return true;
}

}  // namespace

void SetTransportFlagBits(uint32_t bits) {
  std::atomic_ref<uint32_t>(gTransportFlagWord).fetch_or(bits);
}

void ClearTransportFlagBits(uint32_t bits) {
  std::atomic_ref<uint32_t>(gTransportFlagWord).fetch_and(~bits);
}

void Play(uint32_t tick) {
  if (C().flags.load() & kClockFlagHalted) return;
  if (tick == 0) tick = 1;
  StopJukeboxForTransport();
  // A pass started from a stop counts its cycles from 0 (before the clock runs).
  if (!gTransportRunning) std::atomic_ref<uint32_t>(gCycleRestarts).store(0, std::memory_order_release);
  gTransportRunning = 1;
  gPassKeepsEngine = false;
  gExternalStartFailure = noErr;
  gLastSyncedSongPosition = SongPositionToTick();
  if (gAudioClockMode) {
    LocateForSync(-1);
    if (gClockSecondSyncByte) return;
    StartTransport(tick, false);
    gEndOfSongDeadline = TickCount() + gPrerollTicks;
    if (C().flags.load() & (kClockFlagStopAtCycle | kClockFlagStartBlocked))
      gEndOfSongDeadline += kCycleDeadlineTicks;
    // The recorder is wound to the start and plays; its time code then starts the clock.
    if (IsMachineControlOn()) MmcLocateAndPlay(gLocatePoint.tick);
    if (gClockSyncSource == kSyncSourceAudioClock && !StartOnTheAudioClock()) return;
  } else {
    gEndOfSongDeadline = 0;
    if (PrepareSongForPlay(tick) != noErr) {
      gTransportRunning = 0;
      return;
    }
    // A start that failed was reported: the pass ends here rather than run a silent song.
    if (StartTransport(tick, true) != noErr) {
      StopTransport(false);
      return;
    }
    if (gSyncFlags & 0x200) SendMidiStartOrContinue();
  }
  if (!IsIdleTaskQueued(EndOfSongTask)) PushIdleTask(EndOfSongTask);
}

OSErr StartTransport(uint32_t tick, bool fromUser) {
  if (tick == 0) tick = 1;
  SavePlaybackSnapshot(TransportSong(), tick - 1);
  // The user's Play asks whether an audio output runs; a start from the sync source whether
  // cycle or recording is armed.
  bool test = false;
  if (fromUser) {
    if (OSErr err = PrepareAudioAtLocate(tick)) return err;
    gPassKeepsEngine = !AudioEngineNeedsPreparation();
    test = IsAnyOutputActive();
  } else {
    test = IsCycleOrRecordArmed();
  }
  // The audio sample clock drives the song only while an audio output runs.
  if (test && gClockSyncSource == 0) gClockSyncSource = 6;
  else if (!test && gClockSyncSource == 6) gClockSyncSource = 0;
  OSErr err = StartPlayback(tick - 1, test, fromUser);
  if (err != noErr && fromUser) {
    // The outputs start after the clock: it stops again before the user is told.
    StopPlayback();
    ReportError(err);
  }
  return err;
}

OSErr PrepareSongForPlay(uint32_t tick) {
  Handle song = TransportSong();
  if (!song || !*song) return paramErr;
  if (tick == 0) tick = 1;
  uint32_t position = tick - 1;
  OSErr err = PreparePlayback(song, position);
  if (err != noErr) return err;
  // The clock's time runs on from the start, not from where an earlier pass stopped: an
  // external reference (the song's movie) is followed against it.
  SetClockTimeFromTick(int32_t(std::min<uint32_t>(tick, INT32_MAX)));
  // The outputs get the programs, controllers and bends in force at the start before the
  // clock runs: each instrument's reset options first (pressure, bend, modulation and breath
  // left by an earlier pass), then what the song sets before the start.
  UpdateQuickTimeMusicChannels();
  ChaseSong(song, position);
  SendSetupData(0, true);
  if (!(gAudioClockMode && !(C().playBits & 0x80))) {
    int32_t perSixteenth = TicksPerSixteenth();
    SetMidiClockPhase(int32_t(position % uint32_t(perSixteenth)),
                      int32_t(position / uint32_t(perSixteenth)));
  }
  // A straight record pass records past the song's end (the song end follows at the stop).
  if (IsRecordPassRunning() && !gCycleMode) gPlayEndTick = 0;
  if (gCycleMode && gCycleStopPoint.tick > tick) gPlayEndTick = gCycleStopPoint.tick;
  C().countInBarsLeft = 0;
  // A record pass counts in by the record count-in setting; its recorder waits out the count-in.
  // A pass that waited for its first note starts at once: that note was its downbeat.
  if (IsRecordPassWaitingForNote()) {
    gRecordWaitsForCountIn.store(0, std::memory_order_release);
  } else if (IsRecordPassRunning()) {
    PrepareCountInForRecord();
    gRecordWaitsForCountIn.store(C().countInBarsLeft > 0 ? 1 : 0, std::memory_order_release);
  } else {
    PrepareCountIn();
  }
  return noErr;
}

void LocateForSync(int32_t mode) {
  if (gAudioClockMode && (C().playBits & 0x80) && !gMachineControl) {
    gSyncFlags |= 0x200;
    if (mode == 0) LocateToReceivedTimeCode();
  } else if (gMachineControl) {
    gSyncFlags |= 0x200;
    if (mode == 0) LocateToReceivedTimeCode();
  } else {
    gSyncFlags |= 0x200;
    if (gClockSyncSource != 7 && !gClockSecondSyncByte && !gMachineControl) {
      gSyncFlags &= ~0x200u;
      // The program's own audio clock receives no song position: its pass starts where the
      // user located, like the Play that asked for it.
      if (GetClockSyncMode() != 2 && gClockSyncSource != kSyncSourceAudioClock) SetLocatePoint(SongPositionToTick());
    }
  }
  PrepareSongForPlay(gLocatePoint.tick);
}

void SetLocatePoint(uint32_t tick) {
  ReleasePluginNotes();
  ReleaseHeldNoteOffs();
  gLocatePoint.tick = tick == 0 ? 1 : tick;
  gLocatePoint.offset = 0;
  gLocatePoint.factor = kDefaultPositionFactor;
}

void ShowLocateInClock(uint32_t tick) {
  if (IsClockTaskPlaying() || !gCurrentSong) return;  // the running counters belong to the play
  PlaceBeatCounters(gCurrentSong, tick == 0 ? 1 : tick, true);
  SetTimeCodeFromTick(int32_t(std::min<uint32_t>(tick == 0 ? 1 : tick, INT32_MAX)));
}

void RefreshBarBeatState() { ShowLocateInClock(gLocatePoint.tick); }

void StoreClockLocatePosition(uint32_t tick) {
  if (IsClockTaskPlaying()) return;
  ShowLocateInClock(tick);
  // The recorder that gives the time code is wound to the new place.
  if (IsMachineControlOn()) MmcLocate(tick == 0 ? 1 : tick);
}

void SetCycleStart(uint32_t tick) {
  gCycleStartPoint.tick = tick == 0 ? 1 : tick;
  gCycleStartPoint.factor = kDefaultPositionFactor;
  C().cycleStartTick = gCycleStartPoint.tick;
}

void SetCycleStop(uint32_t tick) {
  gCycleStopPoint.tick = tick == 0 ? 1 : tick;
  gCycleStopPoint.factor = kDefaultPositionFactor;
  C().cycleStopTick = gCycleStopPoint.tick;
}

void SetCycleMode(bool on) {
  gCycleMode = on ? 1 : 0;
  if (on) SetTransportFlagBits(kTransportCountInOrCycle);
  else ClearTransportFlagBits(kTransportCountInOrCycle);
}

void UpdateCycleMode() {
  uint32_t clock = C().flags.load();
  uint32_t transport = std::atomic_ref<uint32_t>(gTransportFlagWord).load();
  bool loop = (clock & kClockFlagLoopSong) && (transport & kTransportCycleArmed);
  bool stopAt = (clock & kClockFlagStartBlocked) && (transport & kTransportCountInOrCycle);
  gCycleMode = loop || stopAt ? 1 : 0;
}

void LocateToTimecode(int64_t subframes, float factor) {
  Handle song = TransportSong();
  uint32_t tick = 1;
  if (subframes > 0 && song && *song) {
    ConductorState state;
    int64_t t = SubframesToTickExact(double(subframes), &state, reinterpret_cast<uint8_t*>(*song));
    tick = t < 1 ? 1 : t > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(t);
  }
  SetLocatePoint(tick);
  gLocatePoint.factor = factor;
}

// Only a record pass on time code or machine control holds its count-in; every other pass
// starts without the hold, whatever source the pass before it recorded on.
void PrepareCountIn() {
  C().countInBarsLeft = gCountInBars;
  C().countInHold = 0;
}

void PrepareCountInForRecord() {
  C().countInBarsLeft = gRecordCountInBars;
  C().countInHold = (gClockSyncSource == 2 || gClockSyncSource == 4) ? 1 : 0;
}

void PushIdleTask(IdleTaskProc proc) {
  if (gIdleTop >= kIdleTaskSlots) {
    ReportIdleTaskError();
    return;
  }
  gIdleTasks[gIdleTop++] = proc;
}

void PopIdleTask() {
  if (gIdleTop <= 0) {
    ReportIdleTaskError();
    return;
  }
  gIdleTasks[--gIdleTop] = nullptr;
}

bool RunIdleTask(bool) {
  IdleTaskProc top = TopIdleTask();
  if (!top) return false;
  if (top == gRunningIdleTask) return true;
  IdleTaskProc outer = gRunningIdleTask;
  gRunningIdleTask = top;
  top();
  gRunningIdleTask = outer;
  return false;
}

void DrainIdleTasks() {
  for (int32_t round = 0; round < kMaxIdleDrainRounds && gIdleTop > 0; ++round) {
    int32_t depth = gIdleTop;
    IdleTaskProc top = TopIdleTask();
    if (RunIdleTask(false)) return;
    if (gIdleTop == depth && TopIdleTask() == top) return;  // waits for something else
  }
}

void ReportIdleTaskError() {
  gIdleTaskError = kIdleTaskStackErr;
  HaltSequencerTicks();
  ReportError(kIdleTaskStackErr);
}

int32_t IdleTaskDepth() { return gIdleTop; }
IdleTaskProc TopIdleTask() { return gIdleTop > 0 ? gIdleTasks[gIdleTop - 1] : nullptr; }

// Started by the external reference (a received MIDI start or continue, or time code): the
// song starts where the reference is, and the clock follows it from now on.
void FollowExternalStart() {
  uint8_t hold = C().countInHold;
  C().countInHold = 1;
  if (IsTimecodeSyncMode()) LocateForSync(0);
  if (gEndOfSongDeadline != 0) ResumeAtLocatePoint();
  C().runBits &= uint8_t(~1);
  if (gSyncFlags & 0x200) SendMidiStartOrContinue();
  ArpRestartAll(C().songTick);
  if (IsTimecodeSyncMode()) StartMtcFollow();
  C().syncStarted = 1;
  C().countInHold = hold;
}

namespace {

// The received position at the end watcher's last look.
int64_t gDeadlineSeenPosition = -1;

// A pass that follows time code plays on while its time code comes: the deadline bounds the
// wait for the reference (its start, or its next time code once it stopped coming), not how
// long the song follows it. Each time code that came since the last look moves it on.
void MoveDeadlineWhileTimeCodeComes() {
  const int64_t position = gMtcReceivedPosition.load(std::memory_order_relaxed);
  if (position == gDeadlineSeenPosition) return;
  gDeadlineSeenPosition = position;
  if (gEndOfSongDeadline != 0 && IsTimecodeSyncMode() && C().syncStarted && position >= 0)
    gEndOfSongDeadline = TickCount() + gPrerollTicks;
}

}  // namespace

// The pass's end watcher for the whole pass: it follows an external start once (the movie's
// follow sets the start bit again on every fire) and stays on the stack, so that the tasks
// below it (the cycle's end) run only when the pass has ended.
void EndOfSongTask() {
  if ((C().runBits & 1) && !C().syncStarted) {
    FollowExternalStart();
    return;
  }
  if (IsMidiSyncMode()) SyncLocateToSongPosition();
  if (std::atomic_ref<uint32_t>(gTransportFlagWord).load() & kTransportEndOfSong) {
    ClearTransportFlagBits(kTransportEndOfSong);
    StopPlayback();
  }
  if (!IsClockTaskPlaying()) {
    // The pass ended by itself (the song's end, halted ticks: a Stop key may halt them before
    // the follower's Stop, which then finds the pass ended): the audio engine ends with it and
    // reports what it latched, the note-offs held for later go out as at Stop (before a record
    // pass's task ends the pass), and the movie stops where the song did (a Stop stopped it
    // already).
    StopAudioEngineChannels(0);
    ReleaseHeldNoteOffs();
    if (gTransportRunning) StopMovieWhereTheSongStopped();
    gTransportRunning = 0;
    PopIdleTask();
    return;
  }
  // On the internal audio clock the deadline bounds only the wait for the output's first
  // cycle: once that has started the ticks, the song plays on to its end or a Stop.
  if (gClockSyncSource == kSyncSourceAudioClock && C().syncRunning && C().syncStarted) gEndOfSongDeadline = 0;
  MoveDeadlineWhileTimeCodeComes();
  if (gEndOfSongDeadline != 0 && TickCount() > gEndOfSongDeadline) HaltSequencerTicks();
}

namespace {

// Audio that did not start (again) while the song plays: the song would run on silent, so the
// pass is stopped and the user told why, as at Play.
void StopSilentPass(OSErr err) {
  gPassKeepsEngine = false;
  StopTransport(false);
  ReportError(err);
}

}  // namespace

void ResumeAtLocatePoint() {
  if (OSErr err = PrepareAudioForPlay(gLocatePoint.tick)) {
    gExternalStartFailure = err;
    return;
  }
  gPassKeepsEngine = !AudioEngineNeedsPreparation();
  if (StartAudioOutputs() != noErr) gExternalStartFailure = kAudioOutputNotStartedErr;
}

void StopAfterFailedExternalStart() {
  if (gExternalStartFailure == noErr || gRunningIdleTask != nullptr) return;
  OSErr err = gExternalStartFailure;
  gExternalStartFailure = noErr;
  StopSilentPass(err);
}

void ResumeAudioWhilePlaying() {
  if (!IsClockTaskPlaying() || !AudioEngineNeedsPreparation()) return;
  // Not while the pass ends (its ticks halted, the song's end reached: the stop follows), nor
  // while the jukebox plays through the engine.
  if (C().flags.load() & kClockFlagHalted) return;
  if (std::atomic_ref<uint32_t>(gTransportFlagWord).load() & kTransportEndOfSong) return;
  if (IsJukeboxPlaying()) return;
  // The clock's tick counts from 0, the engine's from 1.
  if (OSErr err = PrepareAudioForPlay(gTransportClock.songTick.load() + 1)) {
    gPassKeepsEngine = false;
    ReportError(err);
    return;
  }
  if (StartAudioOutputs() != noErr) {
    StopSilentPass(kAudioOutputNotStartedErr);
    return;
  }
  gPassKeepsEngine = !AudioEngineNeedsPreparation();
}

int32_t RunChainEditWhilePlaying(int32_t (*edit)(void* context), void* context) {
  ResetPlaybackState(1);
  const int32_t result = edit(context);
  ResumeAudioWhilePlaying();
  return result;
}

// A record pass is left alone: its audio takes began with the engine, and only an edit the
// user makes while it records (which resumes at once) stops the engine then. Another song made
// current while the clock plays has no pass of its own: its plug-ins are not prepared at the
// playing song's tick.
void KeepPlayingEngineReady() {
  if (!gPassKeepsEngine || !gTransportRunning || IsRecordPassRunning()) return;
  if (C().playingSong != TransportSong()) return;
  ResumeAudioWhilePlaying();
}

void SyncLocateToSongPosition() {
  if (gAudioClockMode && !(C().playBits & 0x80) && !gClockSecondSyncByte) return;
  uint32_t tick = SongPositionToTick();
  if (tick == gLastSyncedSongPosition) return;
  gLastSyncedSongPosition = tick;
  SetLocatePoint(tick);
  ShowLocateInClock(gLocatePoint.tick);
}

bool IsCycleOrRecordArmed() {
  if (gCycleMode) return true;
  Handle song = TransportSong();
  return song && *song && reinterpret_cast<const uint8_t*>(*song)[kSongArmedCount] != 0;
}

bool IsCycleOrStopArmed() {
  return (C().flags.load() & (kClockFlagStopAtCycle | kClockFlagStartBlocked)) != 0;
}

bool IsSyncMode(uint8_t mode) { return GetClockSyncMode() == mode; }
bool IsMidiSyncMode() { return gClockSyncSource == 3; }
bool IsTimecodeSyncMode() { return gClockSyncSource == 2 || gClockSyncSource == 4; }

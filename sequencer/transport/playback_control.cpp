/*
 * Starts and stops the transport clock, either on the internal timer or following an external sync
 * source. On stop it flushes pending note-offs, sends sustain-off on each output in use and sends
 * MIDI stop. SavePlaybackSnapshot copies the clock's position and tempo period into gSnapshot,
 * along with the cursors of up to 64 songs reached from the playing song. RestorePlaybackSnapshot
 * writes them back at the end of the play range when cycle mode is on, and RestoreTrackCursors
 * counts each restart. Tempo changes, record-byte appends and note-with-off playback take the
 * clock lock through TryLockClock and unlock only when that returned 0. gStopDone and
 * gRememberedProc carry state from one start, stop or timer reinstall to the next.
 */
#include "sequencer/transport/playback_control.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/clock_timer.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_routines.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_clock_out.h"
#include "platform/system/host_time.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/midi_short_messages.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/count_in.h"
#include "sequencer/transport/movie_sync_hooks.h"
#include "sequencer/transport/sync_callbacks.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_tempo.h"
#include "sequencer/transport/sync_source.h"
#include "base/app_state.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_layout.h"

// StartPlayback honours sync source 2 only while this is nonzero; otherwise it falls back to
// source 0.
uint8_t gAudioClockMode = 0;
uint8_t gClockSecondSyncByte = 0;
uint8_t gCycleMode = 0;
// Written and read through atomic_ref: the increment uses release order and GetTransportPassCount
// reads with acquire order.
uint32_t gCycleRestarts = 0;
void (*gCycleRestartHook)() = nullptr;
TempoRecordBuffer gTempoRecordBuffer;

namespace {

// Set once a stop has done its work, cleared by the next start: a second stop (the idle
// procedure already installed) returns at once.
bool gStopDone = true;

// Each clock field in this file is reached through this shorthand for gTransportClock.
TransportClock& C() { return gTransportClock; }

// Fixed caps: songs past 64 are left out of the snapshot, and outputs past 64 are dropped by
// AddOutput.
constexpr int32_t kMaxSnapshotSongs = 64;
constexpr int32_t kMaxStopOutputs = 64;
// Controller number sent with value 0 by SustainOffEverywhere.
constexpr uint8_t kSustainController = 64;

// The song fields RestoreTrackCursors writes back; conductorTick comes back one higher, matching
// songTick.
struct SongSnap {
  SongPlayState* song = nullptr;
  uint32_t countdown = 0, conductorTick = 0, conductorCursor = 0;
  SongPlayState* next = nullptr;
  bool active = false;
  uint8_t flags = 0;
};

// Track cursor state; a track flagged reseeked after the save is not restored from this.
struct TrackSnap {
  TrackPlayState* track = nullptr;
  uint32_t cursor = 0, trackTick = 0;
  uint16_t typeFlags = 0;
  int32_t section = 0;
  uint16_t sectionRepeats = 0;
};

// valid is true only when a song was playing at the save. A negative masterVolume makes the
// restore skip the volume.
struct PlaybackSnapshot {
  bool valid = false;
  uint32_t bar = 0;
  uint16_t ticksPerBeat = 0, beatInBar = 0, beatsPerBar = 0, tickInBeat = 0;
  uint16_t firesSinceClock = 0, tempo = 0;
  int32_t midiClockCountdown = 0, midiClockReload = 0;
  uint32_t startTick = 0, songTick = 0, frameAccumulator = 0;
  uint32_t periodMicroseconds = 0, subframeIncrement = 0;
  uint16_t periodFraction = 0;
  uint8_t timeCode[4] = {};
  uint64_t realTimePosition = 0;
  int32_t masterVolume = -1;
  std::vector<SongSnap> songs;
  std::vector<TrackSnap> tracks;
};

PlaybackSnapshot gSnapshot;

// Recurses through each track's child songs up to kMaxChildDepth. A song reached twice is recorded
// once, found by a linear search of what is already stored.
void AddSongToSnapshot(SongPlayState* s, int32_t depth) {
  if (!s || depth > kMaxChildDepth || int32_t(gSnapshot.songs.size()) >= kMaxSnapshotSongs) return;
  for (const SongSnap& known : gSnapshot.songs)
    if (known.song == s) return;
  gSnapshot.songs.push_back({s, s->countdown, s->conductorTick, s->conductorCursor,
                             s->nextActive, s->active, s->flags});
  for (auto& t : s->tracks) {
    // Clears the reseek mark, so that at restore the bit shows only changes made after this save.
    t->flagsB.fetch_and(uint8_t(~kTrackReseeked));
    gSnapshot.tracks.push_back({t.get(), t->cursor, t->trackTick, t->typeFlags, t->section, t->sectionRepeats});
    for (SongPlayState* child : t->children) AddSongToSnapshot(child, depth + 1);
  }
}

struct OutputRef {
  DriverProcId send;
  uint8_t port;
};

// Ignores kNoDriverProc and any send/port pair already listed; once 64 are stored, further pairs
// are silently lost.
void AddOutput(OutputRef* outs, int32_t* n, DriverProcId send, uint8_t port) {
  if (send == kNoDriverProc) return;
  for (int32_t i = 0; i < *n; ++i)
    if (outs[i].send == send && outs[i].port == port) return;
  if (*n < kMaxStopOutputs) outs[(*n)++] = {send, port};
}

// The outputs in use: every part of the instrument table, and the plain tracks of the
// playing song.
int32_t CollectOutputs(OutputRef* outs) {
  int32_t n = 0;
  // Walks instrument records until the first missing one, looking at no more than 4096.
  for (int32_t i = 0; i < 4096; ++i) {
    const uint8_t* inst = GetInstrumentRecord(i);
    if (!inst) break;
    // Each set bit p of the part mask adds part p's output: a big-endian driver proc at offset 4*p
    // and the port byte at index p.
    uint8_t mask = inst[kInstPartMask];
    for (int32_t p = 0; p < kInstrumentParts; ++p)
      if (mask & (1u << p))
        AddOutput(outs, &n, ReadU32BE(inst + kInstDriverProcs + 4 * p), inst[kInstPorts + p]);
  }
  Handle song = C().playingSong;
  // Without a playing song, only the instrument outputs count.
  if (!song || !*song) return n;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*song);
  Size size = GetHandleSize(song);
  if (size < kSongHeaderSize) return n;
  int32_t count = ReadU16BE(bytes + kSongTrackCount);
  Size offset = kSongHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    // The walk stops at an entry that would run past the handle.
    if (offset + kTrackEntrySize > size) break;
    const uint8_t* entry = bytes + offset;
    int32_t length = ReadU16BE(entry + kTrackLength);
    // A length below kTrackEntrySize, 0 included, would stall the walk or overlap the header, so
    // the walk ends there.
    if (length < kTrackEntrySize || offset + length > size) break;
    // Tracks flagged as instrument tracks are skipped; each other track adds its own output.
    if (!(entry[kTrackFlags] & kTrackInstrumentTrack)) {
      const TrackOutput own = GetTrackOwnOutput(entry);
      AddOutput(outs, &n, own.send, own.port);
    }
    offset += length;
  }
  return n;
}

void SustainOffEverywhere() {
  OutputRef outs[kMaxStopOutputs];
  int32_t n = CollectOutputs(outs);
  // Control change on each channel: channel 9 gives status 0xB9, then controller 64, value 0.
  for (int32_t i = 0; i < n; ++i)
    for (uint8_t channel = 0; channel < 16; ++channel)
      SendShortMessage(outs[i].send, outs[i].port, uint8_t(0xB0 | channel), kSustainController, 0);
}

// Sets tickInBeat to 32767 for the hook's duration, so the hook sees a position past any real tick
// of the beat; the real value is put back afterwards.
void CallTickHookAtBeatEnd() {
  if (!C().tickHook) return;
  uint16_t saved = C().tickInBeat;
  C().tickInBeat = 32767;
  C().tickHook();
  C().tickInBeat = saved;
}

// fetch_or keeps bits that another thread sets at the same time.
void SetTransportFlags(uint32_t bits) { std::atomic_ref<uint32_t>(gTransportFlagWord).fetch_or(bits); }
uint32_t TransportFlags() { return std::atomic_ref<uint32_t>(gTransportFlagWord).load(); }

}  // namespace

// The real time of the count-in bars still to come at the clock's tempo.
static int64_t CountInSubframes() {
  // Example: 2 bars left × 4 beats × 480 ticks = 3840 ticks, converted at the current tempo; 0 or
  // a negative product gives 0.
  int64_t ticks = int64_t(C().countInBarsLeft) * C().beatsPerBar * C().ticksPerBeat;
  return ticks > 0 ? int64_t(TicksToSubframesAtTempo(ticks, C().tempo)) : 0;
}

uint8_t GetClockSyncMode() {
  uint8_t mode = GetSyncModeByte();
  // A mode byte of 0 counts as the internal timer (1).
  return mode == 0 ? 1 : mode;
}

OSErr StartPlayback(uint32_t tick, bool startedBySync, bool withAudio) {
  gSendingSysExDump = 0;
  uint8_t mode = GetClockSyncMode();
  int16_t source = gClockSyncSource;
  // Source 2 needs audio-clock mode; without it the start runs as if no source were chosen.
  if (source == 2 && !gAudioClockMode) source = 0;
  // stopAtTick is the cycle stop tick only when the stop-at-cycle flag is set; 0 otherwise.
  C().stopAtTick = (C().flags.load() & kClockFlagStopAtCycle) ? C().cycleStopTick : 0;
  C().hostTimeValid = 0;
  ClearHostTimeBase();
  SetInputStopTime(0);
  C().immediateOffIndex = 0;
  C().startTick = tick;
  // A sync-started pass with no source chosen and playBits 0x80 clear is followed as source 6.
  if (startedBySync && source == 0 && !(C().playBits & 0x80)) source = 6;
  OSErr err = noErr;
  // Cleared so that the next StopPlayback does its full work rather than returning early.
  gStopDone = false;
  // Internal path: mode above 1 or no source. Only mode 1 installs the play procedure here.
  if (mode > 1 || source == 0) {
    BeginCountIn(tick);
    if (mode == 1) err = InstallClockTimer(ClockTimerPlayProc, tick);
  } else {
    // An external source: its callback is reached through the sync task. The received MIDI
    // clock (source 3) and the quarter frames drive the debt themselves.
    if (source == 2 || source == 4 || source == 6 || source == 7) C().requestedTempo = int16_t(C().tempo);
    BeginExternalFollow(tick, CountInSubframes());
    C().syncCallback = SyncCallbackForSource(source, startedBySync);
    // A pending count-in or hold starts the count-in; otherwise the tick routine is chosen
    // straight away.
    if (C().countInBarsLeft != 0 || C().countInHold) BeginCountIn(tick);
    else SelectTickRoutine();
    if (SongPlayState* s = GetPlayingSongState()) {
      // A song of no length does not loop.
      uint32_t loop = gPlayEndTick > 1 ? gPlayEndTick - 1 : 0;
      s->conductorTick = loop ? tick % loop : tick;
    }
    err = InstallClockTimer(ClockTimerSyncProc, tick);
    C().syncStarted = 0;
    C().startDueNanos.store(0);
    // Clears bit 0x10 and sets 0x40; StopPlayback clears 0x40 again.
    C().playBits = uint8_t((C().playBits & ~0x10) | 0x40);
    if (C().playBits & 0x80) C().requestedTempo = int16_t(C().tempo);
    C().firesSinceClock = 0;
  }
  // A timer install error returns before the movie or the audio outputs start.
  if (err != noErr) return err;
  if (gClockSecondSyncByte == 0) StartSongMovie(tick + 1);  // tick counts from 0 here
  // The device's own code says nothing to the user (a refused start reads as a full memory).
  if (withAudio && StartAudioOutputs() != noErr) return kAudioOutputNotStartedErr;
  return noErr;
}

int32_t StopPlayback() {
  int32_t lock = TryLockClock(kClockOwnerStop);  // never waits
  // What is played from now on is not recorded: its stamp no longer has a tick to go to.
  SetInputStopTime(HostTimeNanos());
  // Invalidates host time first, so the input stop stamp set above is not turned back into a tick.
  C().hostTimeValid = 0;
  RetireHostTimeBase();
  C().syncRunning = 0;
  C().startDueNanos.store(0);
  gClockSecondSyncByte = 0;
  if (GetClockSyncMode() == 1) {
    // A repeated stop, with the idle procedure already installed in a slot, only clears the halted
    // flag and unlocks.
    if (gStopDone && C().installedProc.load() == ClockTimerIdleProc && C().task.tmSlot != 0) {
      C().flags.fetch_and(~kClockFlagHalted);
      return UnlockClock(lock);
    }
    // Switching the task waits (bounded) for a fire in progress, after which the clock task
    // no longer holds the lock.
    InstallClockTimer(ClockTimerIdleProc, C().songTick);
  } else {
    // In the other sync modes the timer is removed entirely rather than idled.
    RemoveClockTimer();
  }
  // Retried only when the first try failed; with the idle procedure now installed the clock task
  // no longer holds the lock.
  if (lock != 0) lock = TryLockClock(kClockOwnerHolder);
  C().firesSinceClock = 0;
  C().playBits &= uint8_t(~0x40);
  C().runBits &= uint8_t(~0x01);
  C().tickDebt = 0;
  // Note-offs and sustain-off are sent only while this caller holds the lock.
  if (lock == 0) {
    FlushEveryPendingNoteOff();
    SustainOffEverywhere();
  }
  // MIDI stop is skipped only in audio-clock mode while sync flag 0x200 is clear.
  if (!(gAudioClockMode && !(gSyncFlags & 0x200))) SendMidiStop();
  CallTickHookAtBeatEnd();
  SelectTickRoutine();
  C().flags.fetch_and(~kClockFlagHalted);
  // Set last, after all the stop work, so a later stop call can return early.
  gStopDone = true;
  return UnlockClock(lock);
}

void SavePlaybackSnapshot(Handle, uint32_t tick) {
  PlaybackSnapshot& s = gSnapshot;
  // Main thread: clears and refills the records. Songs are reserved to their cap so the pushes
  // below do not grow them one at a time.
  s.songs.clear();
  s.tracks.clear();
  s.songs.reserve(kMaxSnapshotSongs);
  s.bar = C().bar;
  s.ticksPerBeat = C().ticksPerBeat;
  s.beatInBar = C().beatInBar;
  s.beatsPerBar = C().beatsPerBar;
  s.tickInBeat = C().tickInBeat;
  s.firesSinceClock = C().firesSinceClock;
  s.tempo = C().tempo;
  s.periodMicroseconds = C().periodMicroseconds;
  s.periodFraction = C().periodFraction;
  s.subframeIncrement = C().subframeIncrement;
  s.midiClockCountdown = C().midiClockCountdown;
  s.midiClockReload = gMidiClockReload;
  s.startTick = tick;
  // startTick and songTick both take tick; the restore resumes one tick after it.
  s.songTick = tick;
  s.frameAccumulator = C().frameAccumulator;
  std::memcpy(s.timeCode, C().timeCode, sizeof s.timeCode);
  s.realTimePosition = gRealTimePosition;
  s.masterVolume = gConductorVolume;
  AddSongToSnapshot(GetPlayingSongState(), 0);
  s.valid = GetPlayingSongState() != nullptr;
}

void DiscardPlaybackSnapshot() { gSnapshot.valid = false; }

bool RestorePlaybackSnapshot() {
  PlaybackSnapshot& s = gSnapshot;
  // Stops playback instead of restoring when there is no snapshot, cycle mode is off, or
  // audio-clock mode runs without a followed position.
  if (!s.valid || !gCycleMode || (gAudioClockMode && !gClockSecondSyncByte)) {
    StopPlaybackFromClock();
    return false;
  }
  uint32_t bits = 0x08 | 0x20;
  // 0x04 is added only when flag 0x01 is set and no stop tick was armed.
  if ((TransportFlags() & 0x01) && C().stopAtTick == 0) bits |= 0x04;
  SetTransportFlags(bits);
  C().firesSinceClock = 0;
  // Pending note-offs go out before the cursors jump back, so notes from the end of the range are
  // ended.
  FlushEveryPendingNoteOff();
  CallTickHookAtBeatEnd();
  C().bar = s.bar;
  C().ticksPerBeat = s.ticksPerBeat;
  C().beatInBar = s.beatInBar;
  C().beatsPerBar = s.beatsPerBar;
  C().tickInBeat = s.tickInBeat;
  C().frameAccumulator = s.frameAccumulator;
  std::memcpy(C().timeCode, s.timeCode, sizeof s.timeCode);
  // The period fields are rewritten only when tempo or period differ from the snapshot.
  if (C().tempo != s.tempo || C().periodMicroseconds != s.periodMicroseconds) {
    C().tempo = s.tempo;
    C().periodMicroseconds = s.periodMicroseconds;
    C().periodFraction = s.periodFraction;
    C().subframeIncrement = s.subframeIncrement;
  }
  // The next fire keeps the start's timing: re-armed from this fire with the restored period,
  // as the first fire of the pass was.
  if (IsClockTaskPlaying() && C().task.tmSlot != 0) {
    // Cleared so no leftover fraction shifts the first re-armed fire.
    C().fractionAccumulator = 0;
    PrimeTime(&C().task, -SInt32(NextPlayDelay()));
  }
  RestoreTrackCursors();
  return true;
}

void RestoreTrackCursors() {
  PlaybackSnapshot& s = gSnapshot;
  // The restart replaces the tick being played: it becomes the first tick after the start.
  C().songTick = s.songTick + 1;
  gRealTimePosition = s.realTimePosition;
  // Moves the time code one tick's subframes forward; the second argument is true when
  // gSmpteRateCode is 2.
  AdvanceTimeCode(C().subframeIncrement, gSmpteRateCode == 2);
  RecordHostTimeBase();
  // Volume is reapplied only when one was saved (0 or more) and transport flag 0x40 is set.
  if (s.masterVolume >= 0 && (TransportFlags() & 0x40)) ApplyConductorVolume(s.masterVolume, 1);
  for (const SongSnap& song : s.songs) {
    song.song->countdown = song.countdown;
    song.song->nextActive = song.next;
    song.song->active = song.active;
    song.song->flags = song.flags;
    // Matches songTick being set to the saved tick plus one.
    song.song->conductorTick = song.conductorTick + 1;
    song.song->conductorCursor = song.conductorCursor;
  }
  for (const TrackSnap& t : s.tracks) {
    uint8_t flagsB = t.track->flagsB.load();
    t.track->typeFlags = t.typeFlags;
    // A track changed since the save gets only the reseek flag, replacing all its flagsB bits; its
    // saved cursors are ignored.
    if (flagsB & kTrackReseeked) {
      // Changed while it played: found again at the start tick.
      t.track->flagsB.store(kTrackReseek);
      continue;
    }
    t.track->cursor = t.cursor;
    t.track->trackTick = t.trackTick;
    t.track->section = t.section;
    t.track->sectionRepeats = t.sectionRepeats;
  }
  // Release order pairs with the acquire load in GetTransportPassCount.
  std::atomic_ref<uint32_t>(gCycleRestarts).fetch_add(1, std::memory_order_release);
  if (gCycleRestartHook) gCycleRestartHook();
}

bool TryPlaybackCycle() { return RestorePlaybackSnapshot(); }

// Readable from any thread.
uint32_t GetTransportPassCount() { return std::atomic_ref<uint32_t>(gCycleRestarts).load(std::memory_order_acquire); }

void SetClockTempo(int32_t tempo) {
  // While the clock plays, the period changes between two ticks (the lock, bounded retries);
  // a clock that keeps the lock longer than that gets the new period at once.
  int32_t lock = IsClockTaskPlaying() ? TryLockClock(kClockOwnerHolder) : -1;
  // Negative tempos are stored as 0.
  C().tempo = uint16_t(tempo < 0 ? 0 : tempo);
  if (!(C().flags.load() & kClockFlagVarispeed)) ApplyTempo(ScaleTempoValue(tempo, 0));
  // Unlocks only when this call took the lock.
  if (lock == 0) UnlockClock(0);
}

void ApplyTempo(int32_t tempo) {
  // Below 120 would index before the tables.
  if (tempo < kTempoTableFirst) tempo = kTempoTableFirst;
  // Example: a tempo of 90 is raised to kTempoTableFirst before the device and table updates.
  if (tempo > kTempoTableLast) tempo = kTempoTableLast;
  ApplyTempoToDevices(tempo);
  SetTempoFromTable(tempo);
}

OSErr SetTempoRecordCapacity(TempoRecordBuffer* buffer, uint32_t capacity) {
  // Capacity drops to 0 before the handle is freed, so an append made meanwhile fails on the
  // capacity test. A failed allocation leaves capacity 0 and returns memFullErr.
  buffer->capacity.store(0, std::memory_order_release);
  if (buffer->entries) DisposeHandle(buffer->entries);
  buffer->entries = Handle();
  buffer->count.store(0, std::memory_order_release);
  if (capacity == 0) return noErr;
  buffer->entries = NewHandleClear(Size(capacity) * kTempoRecordSize);
  if (!buffer->entries) return memFullErr;
  buffer->capacity.store(capacity, std::memory_order_release);
  return noErr;
}

OSErr AppendTempoRecord(TempoRecordBuffer* buffer, uint32_t tick, uint16_t tempo) {
  // Acquire order pairs with the release store of capacity, so the entries handle is seen once
  // capacity is.
  const uint32_t capacity = buffer->capacity.load(std::memory_order_acquire);
  const uint32_t count = buffer->count.load(std::memory_order_relaxed);
  if (count >= capacity || !buffer->entries) return kRecordBufferFullErr;
  // Entry n starts at byte n×6: for count 3 the tick goes in bytes 18 to 21 and the tempo in bytes
  // 22 and 23, both big-endian.
  uint8_t* at = reinterpret_cast<uint8_t*>(*buffer->entries) + count * kTempoRecordSize;
  WriteU32BE(at, tick);
  WriteU16BE(at + 4, tempo);
  // Published only after the entry's bytes are written.
  buffer->count.store(count + 1, std::memory_order_release);
  return noErr;
}

int32_t AppendRecordBytes(RecordByteBuffer* buffer, const uint8_t* bytes, uint32_t count) {
  int32_t lock = TryLockClock(kClockOwnerHolder);
  // A busy lock returns its nonzero result and nothing is copied.
  if (lock != 0) return lock;
  int32_t result = -1;
  // -1 when the buffer is busy, has no write pointer, or has less room than count. An exact fit is
  // accepted.
  if (!buffer->busy && buffer->write && buffer->end >= buffer->write &&
      uint32_t(buffer->end - buffer->write) >= count) {
    std::memcpy(buffer->write, bytes, count);
    buffer->write += count;
    result = 0;
  }
  UnlockClock(0);
  return result;
}

bool PlayNoteWithOff(void* processor, uint8_t status, uint8_t note, uint8_t velocity,
                     uint32_t length, DriverProcId send, uint8_t output, const void* owner,
                     bool takeLock) {
  int32_t lock = takeLock ? TryLockClock(kClockOwnerHolder) : 0;
  if (lock != 0) return false;
  // The note-off is scheduled first; the note-on is sent only when that succeeded, so no note
  // plays without its off.
  bool scheduled = ScheduleNoteOff(length, true, status, note, 0, output, send, owner, processor);
  if (scheduled) {
    // No event here carries a spread: the stored velocity is played as it stands.
    if (velocity & 0x80) velocity = HumaniseVelocity(0, velocity);
    SendShortMessage(send, output, status, note, velocity);
  }
  if (takeLock) UnlockClock(0);
  return scheduled;
}

void ShutDownClockTimer() {
  // Held input notes are released before the timer goes away.
  ReleaseHeldNotes(gMidiInputs, nullptr);
  RemoveClockTimer();
  gClockTimerInstalled = 0;
}

void ReinstallIdleClockTimer() {
  if (GetClockSyncMode() != 1) return;
  // gClockTimerInstalled is set only when the install succeeded.
  if (InstallClockTimer(ClockTimerIdleProc, C().songTick) == noErr) gClockTimerInstalled = 1;
}

namespace {
// Set by MarkPlayStart; while null, ReinstallClockTimer does nothing.
TimerUPP gRememberedProc = nullptr;
}

void ReinstallClockTimer(uint32_t tick) {
  if (GetClockSyncMode() != 1 || !gRememberedProc) return;
  InstallClockTimer(gRememberedProc, tick);
}

void MarkPlayStart() {
  gRememberedProc = C().installedProc.load();
  C().startTick = C().songTick;
}

// Counts as off only in internal mode with no procedure installed.
bool IsClockTimerOff() { return GetClockSyncMode() == 1 && C().installedProc.load() == nullptr; }

bool IsClockTaskActive() {
  TimerUPP p = C().installedProc.load();
  if (!p) return false;
  // In mode 2 any installed procedure counts as active; otherwise any procedure except the idle
  // one.
  if (GetClockSyncMode() == 2) return true;
  return p != ClockTimerIdleProc;
}

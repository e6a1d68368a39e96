#include "sequencer/transport/record_pass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "sequencer/midi/recording/recorder_hooks.h"
#include "sequencer/midi/recording/sysex_record_buffer.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_merge.h"
#include "sequencer/transport/record_tempo.h"
#include "sequencer/transport/record_takes.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_start_tasks.h"
#include "base/error_report.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/sequence_references/track_event_replacement.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

Handle gRecordedSong;
uint32_t gRecordBufferBytes = 1u << 20;

namespace {

// Most calls of the pump in one idle pass for one processor.
constexpr int32_t kMaxPumpRounds = 64;

// An armed MIDI track and the processor that records for it; in cycle recording the events
// of the pass that runs wait in pending until the pass ends.
struct RecordTarget {
  RealtimeProcessor* p = nullptr;
  Handle song;  // the recorded song
  uint8_t track = 0;
  std::vector<uint8_t> pending;
  uint32_t lastTick = 0;   // the tick of the last event of the running pass (0: none yet)
  uint32_t restarts = 0;   // the cycle restarts this target has ended a pass for
  // While the take window shows: the take the running pass is merged into as it comes (its
  // track number, 0 none yet), the bytes of pending already in it and the tick it reaches.
  uint8_t liveTake = 0;
  size_t liveBytes = 0;
  uint32_t liveMergedTo = 0;
  // Once the pass ended: the range its records go into (the cycle's, or up to the stop).
  uint32_t keptFrom = 0, keptTo = 0;
  bool keptCycle = false, keptReplace = false;
};

std::vector<RecordTarget> gTargets;
// Targets of ended passes whose last merge failed (no memory): their records wait in the
// buffer (or in pending) for the next merge, so that a take is never lost.
std::vector<RecordTarget> gKeptTargets;
bool gPassRunning = false;
bool gPassCycles = false;
bool gPassTakes = false;
uint32_t gPassStartTick = 1;  // the tick the pass started playing at
bool gPassWaitsForNote = false;
uint32_t gPassRangeStart = 1;  // the record range's start while the pass waits for its note
bool gPassArmedCycle = false;   // the pass turned the cycle on and turns it off at its end
LocatePoint gCycleBeforePass[2];  // the cycle's points before the pass set them from the locators

// The pass's undo step: whether the pass still wants one (it opens at the pass's first change),
// the ring record it was kept in and the merge count at its start.
bool gPassWantsUndoStep = false;
bool gPassHasUndoStep = false;
// The flags of the recorded song's tracks as the pass started, by track number: the punch
// may change them before the step opens, and the step keeps them as they were.
uint8_t gPassStartFlags[kMaxTrackNumbers] = {};
uint8_t gPassStartFlagsKept[kMaxTrackNumbers] = {};
// The number of the recorded song's current track as the pass started: the step keeps it as
// the current track, not the track the first merge went into.
uint8_t gPassStartTrack = kNoTrackNumber;
uint32_t gPassUndoRecord = 0;
// The step could not be kept: the pass records without it, and its end tells the user.
bool gPassStepFailed = false;
uint32_t gPassMergesAtStart = 0;

TransportClock& C() { return gTransportClock; }

uint32_t CycleRestarts() { return GetTransportPassCount(); }

RealtimeProcessor* ProcessorForTrack(uint8_t number) {
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (p->trackNumber == number) return p;
  return gMidiInputs ? gMidiInputs : gRealtimeProcessors;
}

bool IsMidiTrack(const uint8_t* track) {
  uint8_t kind = track[kTrackOutputKind];
  return kind == 0 || kind == kInstrumentTrackOutputKind;
}

bool HasTarget(const RealtimeProcessor* p) {
  for (const RecordTarget& t : gTargets)
    if (t.p == p) return true;
  return false;
}

void AddTarget(const uint8_t* track) {
  if (!track || !IsMidiTrack(track)) return;
  RealtimeProcessor* p = ProcessorForTrack(track[kTrackNumber]);
  if (!p || HasTarget(p)) return;  // a processor records for one track only
  RecordTarget t;
  t.p = p;
  t.track = track[kTrackNumber];
  gTargets.push_back(std::move(t));
}

// The armed MIDI tracks of the current song (the current track when none is armed).
void CollectTargets() {
  gTargets.clear();
  int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* track = GetTrackEntryAt(i);
    if (track && (track[kTrackModeFlags] & kTrackModeArmed)) AddTarget(track);
  }
  if (gTargets.empty() && HasValidCurrentTrack()) AddTarget(gCurrentTrack);
}

// Each target's record buffer, empty; false when one cannot be had. What a target's ring
// still holds was played before the pass: it goes as note polling takes it (a remote action
// runs), never into the pass.
bool PrepareTargets() {
  for (RecordTarget& t : gTargets) {
    uint8_t note = 0, velocity = 0;
    while (ReadProcessorNote(t.p, &note, &velocity, nullptr)) {
    }
    if (PrepareRecordBuffer(t.p, gRecordBufferBytes) != noErr) return false;
    TakeProcessorErrors(t.p);  // an earlier pass's errors are not this one's
    ResetRecordMerge(t.p);
    t.restarts = CycleRestarts();
  }
  return true;
}

// With punching armed the pass records between the punch dialog's points when it says so (up
// to no end when it punches in only), between the cycle's points otherwise.
void SetRecordRange() {
  bool punch = (std::atomic_ref<uint32_t>(gTransportFlagWord).load() & kTransportPunchArmed) != 0;
  bool points = punch && (gPunchEnabled & kPunchEnable) && (gPunchEnabled & kPunchUsePoints);
  uint32_t start = !punch ? 1 : points ? std::max<uint32_t>(gPunchInTick, 1) : gCycleStartPoint.tick;
  uint32_t end = !punch ? kNoRecordEnd : points ? gPunchOutTick : gCycleStopPoint.tick;
  if (points && (gPunchOptions & kPunchInOnly)) end = kNoRecordEnd;
  if (punch && end <= start) end = kNoRecordEnd;
  gRecordStartTick.store(start, std::memory_order_relaxed);
  gRecordEndTick.store(end, std::memory_order_relaxed);
}

void SetInputFlagsForPass() {
  gMidiInputFlags &= ~uint32_t(kRecordInputOutsideRange | kRecordPunchedIn | kRecordMadeEvent);
  if (gPassTakes) gMidiInputFlags |= kRecordInputNoFlagChanges;
}

Handle NewListHandle(const std::vector<uint8_t>& records) {
  Handle h = NewHandleClear(Size(records.size()) + kEndRecordSize);
  if (h && !records.empty()) std::memcpy(HandleData(h), records.data(), records.size());
  return h;
}

// Makes the target's track current in the recorded song (after PushSongContext).
bool SelectTargetTrack(const RecordTarget& t) {
  if (!gRecordedSong || !*gRecordedSong) return false;
  SelectSong(gRecordedSong);
  int32_t index = 0;
  if (!FindTrackWithNumber(t.track, &index)) return false;
  SetCurrentTrackIndex(index);
  return true;
}

// Makes the recorded song current for the pump (punch in and out, held notes of a cycle) and
// restores the current song after; false when no pass song is there.
bool EnterRecordedSong() {
  if (!gRecordedSong || !*gRecordedSong || PushSongContext() != noErr) return false;
  SelectSong(gRecordedSong);
  return true;
}

// Merges records into the target's track over [from, to); false when it could not be done
// (the records are then kept by the caller).
bool MergeIntoTarget(const RecordTarget& t, const std::vector<uint8_t>& records, bool replace,
                     uint32_t from, uint32_t to) {
  if (PushSongContext() != noErr) return false;
  OSErr err = paramErr;
  if (SelectTargetTrack(t)) {
    Handle list = NewListHandle(records);
    err = list ? MergeRecordedData(list, replace, from, to, kMergeRecordedFlags) : OSErr(memFullErr);
    if (list) DisposeHandle(list);
  }
  PopSongContext();
  if (err != noErr) ReportError(err);
  return err == noErr;
}

// The records of the running pass not yet in its live take.
std::vector<uint8_t> UnmergedRecords(const RecordTarget& t) {
  return std::vector<uint8_t>(t.pending.begin() + long(t.liveBytes), t.pending.end());
}

// The pass's first records make its take; false when none could be made.
bool StartLiveTake(RecordTarget& t, const std::vector<uint8_t>& records) {
  if (PushSongContext() != noErr) return false;
  SelectSong(gRecordedSong);
  bool made = AddTake(t.track, records) == noErr;
  PopSongContext();
  if (made) t.liveTake = gTakeList.tracks[gTakeList.count - 1];
  return made;
}

// Further records go into the take over [what it reached (the cycle start at first), one tick
// after the last of them), replacing there unless the take window's keep option is set. A take
// the user deleted meanwhile is made again from what came after it.
bool MergeIntoLiveTake(RecordTarget& t, const std::vector<uint8_t>& records, uint32_t to) {
  RecordTarget take;
  take.track = t.liveTake;
  int32_t index = 0;
  bool present = PushSongContext() == noErr;
  if (present) {
    SelectSong(gRecordedSong);
    present = FindTrackWithNumber(t.liveTake, &index);
    PopSongContext();
  }
  if (!present) {
    t.liveTake = 0;
    return StartLiveTake(t, records);
  }
  uint32_t from = t.liveMergedTo ? t.liveMergedTo : gCycleStartPoint.tick;
  bool replace = !(gTakeWindowOptions & kTakeOptionKeep);
  return MergeIntoTarget(take, records, replace, std::min(from, to), to);
}

// While the take window shows, what the running pass recorded so far is in its take already:
// the take is made with the pass's first records and merged into as more come.
void MergeLiveTake(RecordTarget& t) {
  if (t.liveBytes >= t.pending.size()) return;
  std::vector<uint8_t> records = UnmergedRecords(t);
  uint32_t to = t.lastTick + 1;
  bool done = t.liveTake ? MergeIntoLiveTake(t, records, to) : StartLiveTake(t, records);
  if (!done) return;  // kept in pending: the end of the pass tries again
  t.liveBytes = t.pending.size();
  t.liveMergedTo = to;
}

void ForgetLiveTake(RecordTarget& t) {
  t.liveTake = 0;
  t.liveBytes = 0;
  t.liveMergedTo = 0;
}

// The pass of a cycle ended: its events become a take, or replace the cycle range.
// A pass in which nothing was played leaves the track as it is: it never clears what an
// earlier pass recorded (nor does a Stop before the first note of a pass).
void FinishCyclePass(RecordTarget& t) {
  ++t.restarts;
  bool replace = (gRecordOptions & kRecordOptionCycleReplace) == kRecordOptionCycleReplace;
  if (t.liveTake) MergeLiveTake(t);
  if (t.liveTake && t.liveBytes == t.pending.size()) t.pending.clear();
  if (!t.pending.empty()) {
    std::vector<uint8_t> rest = UnmergedRecords(t);
    bool done = false;
    if (gPassTakes && !t.liveTake && PushSongContext() == noErr) {
      SelectSong(gRecordedSong);
      done = AddTake(t.track, rest) == noErr;
      PopSongContext();
    }
    // Without a take (none could be made) the pass goes into the armed track itself.
    if (!done) done = MergeIntoTarget(t, rest, replace, gCycleStartPoint.tick, gCycleStopPoint.tick);
    // What is in the take already never goes in twice.
    if (done) t.pending.clear();
    else t.pending = std::move(rest);
  }
  ForgetLiveTake(t);
  t.lastTick = 0;
}

// Whether a copied event at tick begins the pass after a restart: the time went back, or
// nothing of the old pass came yet and it lies before the song position now.
bool StartsNewPass(const RecordTarget& t, uint32_t tick, uint32_t now) {
  uint32_t half = (gCycleStopPoint.tick - gCycleStartPoint.tick) / 2;
  if (t.lastTick != 0 && tick + half < t.lastTick) return true;
  return tick <= now && (t.lastTick == 0 || tick < t.lastTick);
}

// The finished records recorded since the last copy go into the pending pass of a cycle; a
// copied event that begins the next pass ends the one before.
void TakeRecordedEvents(RecordTarget& t, uint32_t restarts, uint32_t now) {
  Handle copy = CopyRecordedEvents(t.p);
  std::vector<uint8_t> records = CopyListRecords(copy);
  if (copy) DisposeHandle(copy);
  uint32_t due = gPassCycles ? restarts - t.restarts : 0;
  for (size_t at = 0; uint32_t n = RecordLengthAt(records, at); at += n) {
    uint32_t tick = SeqEventTime(&records[at]);
    if (due > 0 && StartsNewPass(t, tick, now)) {
      FinishCyclePass(t);
      --due;
    }
    t.pending.insert(t.pending.end(), records.begin() + long(at), records.begin() + long(at + n));
    t.lastTick = tick;
  }
  for (; due > 0; --due) FinishCyclePass(t);
  if (gPassTakes && (t.liveTake || IsTakeWindowOpen())) MergeLiveTake(t);
}

// A straight pass merges what came in as it comes (MergeRecordBuffer on the target's track);
// with replace the range runs from what was merged to one tick after the last event (to `to`
// at the end of the pass). What cannot be merged stays in the buffer for the next merge.
// While the pass runs a merge that finds no memory is tried again at the next idle, unreported.
void MergeStraightPass(RecordTarget& t, uint32_t to) {
  if (PushSongContext() != noErr) return;
  OSErr err = SelectTargetTrack(t) ? MergeRecordBuffer(t.p, to) : OSErr(paramErr);
  PopSongContext();
  if (err != noErr && (to != 0 || err != memFullErr)) ReportError(err);
}

// An emptied buffer starts again at its beginning, so a long pass never fills it.
void CompactBuffer(RecordTarget& t) {
  if (t.p->merge.merged == t.p->record.write && t.p->record.openNotes == 0 && t.p->record.write != 0 &&
      t.p->record.openSysEx == kNoSysExBlock) {
    uint32_t mergedUpTo = t.p->merge.mergedUpTo;
    ResetRecordBuffer(t.p);
    ResetRecordMerge(t.p);
    t.p->merge.mergedUpTo = mergedUpTo;
  }
}

// While the clock runs one call empties the ring; once it stopped each call takes one message,
// so the end of the pass calls it for as many as the ring holds.
void PumpTarget(RecordTarget& t) {
  int32_t rounds = IsClockTaskPlaying() ? kMaxPumpRounds : kProcessorRingSize + 1;
  for (int32_t round = 0; round < rounds && RecordPump(t.p) == 1; ++round) {
  }
}

// Pumps every target's ring into its buffer with the recorded song current and the target's
// track the current one: a punch marks the track that records, never the song's current track
// (which may be one that plays on, into an instrument say, and must not fall silent).
void PumpTargets() {
  bool entered = EnterRecordedSong();
  for (RecordTarget& t : gTargets) {
    if (entered) SelectTargetTrack(t);
    PumpTarget(t);
  }
  if (entered) PopSongContext();
}

void ServiceTargets() {
  uint32_t restarts = CycleRestarts();
  uint32_t now = C().songTick.load();
  PumpTargets();
  for (RecordTarget& t : gTargets) {
    if (gPassCycles) TakeRecordedEvents(t, restarts, now);
    else MergeStraightPass(t, 0);
    CompactBuffer(t);
  }
}

bool HoldsUnmergedRecords(RecordTarget& t) { return !t.pending.empty() || HasUnmergedRecords(t.p); }

// Each target's record buffer is let go of, but for a target that still holds records (its
// last merge failed): it is kept for the next merge. Answers whether part of the pass was lost:
// a buffer filled, or an input ring had no room for a message (the idle pass was held up).
bool ReleaseTargetBuffers() {
  bool full = false;
  for (RecordTarget& t : gTargets) {
    full = (TakeProcessorErrors(t.p) & (kProcessorErrorRecordFull | kProcessorErrorRingFull)) != 0 || full;
    if (!HoldsUnmergedRecords(t)) {
      PrepareRecordBuffer(t.p, 0);
      continue;
    }
    t.p->record.active.store(0, std::memory_order_release);
    gKeptTargets.push_back(std::move(t));
  }
  gTargets.clear();
  return full;
}

// Where a target's records go once its pass ended: the cycle range, or up to end.
void KeepMergeRange(RecordTarget& t, uint32_t end) {
  t.keptCycle = gPassCycles;
  t.keptReplace = (gRecordOptions & kRecordOptionCycleReplace) == kRecordOptionCycleReplace;
  t.keptFrom = gPassCycles ? gCycleStartPoint.tick : 0;
  t.keptTo = gPassCycles ? gCycleStopPoint.tick : end;
}

// Merges what a kept target holds into its track, unreported; true when nothing is left (or
// its song was closed meanwhile).
bool MergeKeptTarget(RecordTarget& t) {
  if (!IsValidHandle(t.song) || !*t.song) return true;
  Handle passSong = gRecordedSong;
  gRecordedSong = t.song;
  if (PushSongContext() == noErr) {
    bool selected = SelectTargetTrack(t);
    if (selected && !t.keptCycle) MergeRecordBuffer(t.p, t.keptTo);
    if (selected && t.keptCycle) {
      Handle copy = CopyRecordedEvents(t.p);
      std::vector<uint8_t> records = CopyListRecords(copy);
      if (copy) DisposeHandle(copy);
      t.pending.insert(t.pending.end(), records.begin(), records.end());
      Handle list = t.pending.empty() || HasUnmergedRecords(t.p) ? Handle() : NewListHandle(t.pending);
      if (list && MergeRecordedData(list, t.keptReplace, t.keptFrom, t.keptTo, kMergeRecordedFlags) == noErr)
        t.pending.clear();
      if (list) DisposeHandle(list);
    }
    PopSongContext();
  }
  gRecordedSong = passSong;
  return !HoldsUnmergedRecords(t);
}

// Tries the kept targets again; true when none is left. Their merged songs are redrawn.
bool MergeKeptTargets() {
  size_t before = gKeptTargets.size();
  for (size_t i = 0; i < gKeptTargets.size();) {
    RecordTarget& t = gKeptTargets[i];
    if (!MergeKeptTarget(t)) {
      ++i;
      continue;
    }
    PrepareRecordBuffer(t.p, 0);
    gKeptTargets.erase(gKeptTargets.begin() + long(i));
  }
  if (gKeptTargets.size() != before) {
    RedrawEventListAndEditor();
    InvalidateTrackWindow();
  }
  return gKeptTargets.empty();
}

void ClearRecordWaits() {
  gRecordWaitsForCountIn.store(0, std::memory_order_release);
  gRecordWaitsForFirstNote.store(0, std::memory_order_release);
  gRecordWaitsForClock.store(0, std::memory_order_release);
  gPassWaitsForNote = false;
}

// The pass waits for a note before it plays: what is played meanwhile is placed at the
// pass's start tick, and the transport counts as running so that Stop ends the wait.
void WaitForFirstNote() {
  gPassWaitsForNote = true;
  gPassRangeStart = gRecordStartTick.load(std::memory_order_relaxed);
  gRecordStartTick.store(gPassStartTick, std::memory_order_release);
  gRecordWaitsForClock.store(1, std::memory_order_release);
  gRecordWaitsForFirstNote.store(1, std::memory_order_release);
  gTransportRunning = 1;
}

bool IsNoteOn(const RingMessage& m) {
  return (m.status & 0xF0) == 0x90 && m.data2 != 0 && m.data2 != kOneDataByte;
}

// Takes the target's messages up to its first note-on: those before it are dropped, the note
// is recorded when it lies in the record range. True when a note-on came.
bool TakeFirstNote(RecordTarget& t) {
  RingMessage m;
  while (PopMidiInputRing(t.p, &m)) {
    if (m.status == kRemoteActionStatus) DispatchRemoteAction(m);
    if (!IsNoteOn(m)) continue;
    StartRecordOnFirstNote(m.tick);  // nothing when the MIDI thread started it already
    gRecordStartTick.store(gPassRangeStart, std::memory_order_release);
    if (IsInRecordRange(m.tick)) RecordInputMessage(t.p, m, true);
    return true;
  }
  return false;
}

// Closes the notes still held in the buffer at tick: a note-off for each open note.
void CloseHeldNotes(RealtimeProcessor* p, uint32_t tick) {
  std::vector<RingMessage> offs;
  const uint8_t* bytes = RecordBufferBytes(p);
  if (!bytes) return;
  for (uint32_t at = p->record.start; at < p->record.write;) {
    const uint8_t* e = bytes + at;
    uint32_t n = SeqEventLengthWithin(e, p->record.write - at);
    if (n == 0) break;
    if (SeqEventKind(e) == kKindOpenNote)
      offs.push_back({tick, uint8_t(0x80 | EventChannel(e)), e[kOpenNoteKey], 0, 0, 0, 0});
    at += n;
  }
  for (const RingMessage& off : offs) RecordInputMessage(p, off, true);
}

int32_t NameRecordStep(void*) {
  SetCurrentUndoKind(kUndoKindRecord);
  return 1;
}

// Gives the tracks of the current song (the step's copy of the tracks) the flags they had as
// the pass started.
void RestorePassStartFlags() {
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    uint8_t number = entry ? entry[kTrackNumber] : kMaxTrackNumbers;
    if (number < kMaxTrackNumbers && gPassStartFlagsKept[number]) entry[kTrackFlags] = gPassStartFlags[number];
  }
}

// Unless the pass keeps no snapshot, what it records is one undo step over every track of the
// recorded song (a take is a new track). The step opens only at the pass's first change, with
// the tracks still as before the pass, so a pass that changes nothing leaves the history (its
// Redo steps, its oldest step) as it was. Undo gives the song back as it was before the pass,
// Redo brings the take back.
void PreparePassUndoStep(Handle song) {
  gPassHasUndoStep = false;
  gPassStepFailed = false;
  gPassWantsUndoStep = !(gRecordOptions & kRecordOptionNoSnapshot);
  gPassMergesAtStart = gRecordMergeChanges;
  std::memset(gPassStartFlagsKept, 0, sizeof gPassStartFlagsKept);
  gPassStartTrack = kNoTrackNumber;
  if (!gPassWantsUndoStep || PushSongContext() != noErr) return;
  SelectSong(song);
  if (HasValidCurrentTrack() && gCurrentTrack[kTrackNumber] < kMaxTrackNumbers) gPassStartTrack = gCurrentTrack[kTrackNumber];
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    uint8_t number = entry ? entry[kTrackNumber] : kMaxTrackNumbers;
    if (number >= kMaxTrackNumbers) continue;
    gPassStartFlags[number] = entry[kTrackFlags];
    gPassStartFlagsKept[number] = 1;
  }
  PopSongContext();
}

// The step is opened while the pass records: no alert may stop the user then. A step that
// cannot be kept (no memory for the copies) leaves the pass recording without it; the older
// steps go as well, since undoing them would now take the pass's records with them, and the
// end of the pass says so.
void OpenPassUndoStep() {
  gPassWantsUndoStep = false;
  if (!gRecordedSong || !*gRecordedSong) return;
  bool opened = false;
  if (PushSongContext() == noErr) {
    SelectSong(gRecordedSong);
    int32_t startIndex = 0;
    if (gPassStartTrack < kMaxTrackNumbers && FindTrackWithNumber(gPassStartTrack, &startIndex))
      SetCurrentTrackIndex(startIndex);
    int16_t memoryShown = gInsufficientMemoryShown;
    ++gAlertsHeld;
    opened = RunUndoableEditOverAllTracks(NameRecordStep) == noErr && gUndoRing;
    --gAlertsHeld;
    gInsufficientMemoryShown = memoryShown;
    if (opened) gPassUndoRecord = gUndoRing->current;
    UndoRecord* record = opened ? GetCurrentUndoRecord() : nullptr;
    // The punch may have changed the tracks' flags already: the step keeps them as they were.
    if (record && record->spareSong && *record->spareSong) {
      SelectSong(record->spareSong);
      RestorePassStartFlags();
    }
    PopSongContext();
  }
  gPassHasUndoStep = opened;
  if (opened) return;
  ResetUndoHistory();
  gPassStepFailed = true;
}

// Told once the pass has ended: its step could not be kept and the undo history was cleared.
void ReportPassStepFailure() {
  if (!gPassStepFailed) return;
  gPassStepFailed = false;
  ReportAppErrorText(kUndoStepFailedText);
}

// A pass whose first change failed leaves no step behind; one whose records wait for a later
// merge keeps (or opens) it, since that merge changes the tracks under it.
void ClosePassUndoStep() {
  if (gPassWantsUndoStep && !gKeptTargets.empty()) OpenPassUndoStep();
  gPassWantsUndoStep = false;
  if (!gPassHasUndoStep) return;
  gPassHasUndoStep = false;
  bool changed = gRecordMergeChanges != gPassMergesAtStart || !gKeptTargets.empty();
  if (!changed && gUndoRing && gUndoRing->current == gPassUndoRecord && GetCurrentUndoKind() == kUndoKindRecord)
    DiscardOpenUndoRecord();
}

void CancelPass(OSErr err);

// A cycle pass started from a stop plays in cycle between the locators (the time selection's
// range), from the left one on, as the cycle start does; a cycle already on keeps its points.
void ArmCycleForPass(bool fromIdle) {
  bool asked = (gRecordOptions & kRecordOptionCycle) || (GetTransportRequestByte() & kRequestCycle);
  if (fromIdle || gCycleMode || !asked || (gRecordOptions & kRecordOptionNoPlay)) return;
  LocatePoint start = gCycleStartPoint, stop = gCycleStopPoint;
  if (!SetCycleFromLocators()) return;
  gCycleBeforePass[0] = start;
  gCycleBeforePass[1] = stop;
  SetCycleMode(true);
  SetLocatePoint(gCycleStartPoint.tick);
  gPassArmedCycle = true;
}

// The pass's end leaves the cycle as the pass found it: off, with its points.
void DisarmPassCycle() {
  if (!gPassArmedCycle) return;
  gPassArmedCycle = false;
  SetCycleMode(false);
  gCycleStartPoint = gCycleBeforePass[0];
  gCycleStopPoint = gCycleBeforePass[1];
}

// The pass plays from its start tick; false (the pass cancelled) when the clock did not start.
bool StartPassPlaying() {
  // Play from a stop counts the cycles from 0 again: the targets count from there.
  if (!gTransportRunning)
    for (RecordTarget& t : gTargets) t.restarts = 0;
  Play(gPassStartTick);
  gRecordWaitsForClock.store(0, std::memory_order_release);
  gPassWaitsForNote = false;
  if (gTransportRunning) return true;
  // A start that failed in the audio has said why and ended the pass with its stop.
  if (!gPassRunning) return false;
  CancelPass(kRecordCheckFailed);
  return false;
}

// While the pass waits: the first note-on played on any target's input starts playback at
// the pass's start tick, that note on its downbeat.
void ServiceWaitingPass() {
  bool came = false;
  for (RecordTarget& t : gTargets) came = came || TakeFirstNote(t);
  if (!came && gRecordWaitsForFirstNote.load(std::memory_order_acquire)) return;
  gRecordWaitsForFirstNote.store(0, std::memory_order_release);
  gRecordStartTick.store(gPassRangeStart, std::memory_order_release);
  StartPassPlaying();
}

void CancelPass(OSErr err) {
  ControlSysExRecordBuffer(kSysExPassCancel);
  ReleaseTargetBuffers();
  ClearRecordWaits();
  ClosePassUndoStep();
  gPassRunning = false;
  gRecordedSong = Handle();
  ClearTransportRequestBits(kRequestRecord);
  if (gTransportRunning) StopTransport(false);
  DisarmPassCycle();
  ReportError(err);
  ReportPassStepFailure();
}

}  // namespace

bool IsRecordPassRunning() { return gPassRunning; }

void KeepRecordPassUndoStep() {
  if (gPassRunning && gPassWantsUndoStep) OpenPassUndoStep();
}

uint32_t RecordPassStartTick() { return gPassStartTick; }

uint32_t RecordRangeStart() {
  uint32_t start = gRecordStartTick.load(std::memory_order_relaxed);
  return std::max({start, gPassStartTick, 1u});
}

void RecordCommand() {
  if (gPassRunning) return;
  StartRecordPass(IsClockTaskPlaying());
}

OSErr StartRecordPass(bool fromIdle) {
  if (gPassRunning) return noErr;
  Handle song = TransportSong();
  if (!song || !*song) return paramErr;
  // A pass never records over what an earlier one could not merge yet.
  if (!MergeKeptTargets()) {
    ReportError(memFullErr);
    return memFullErr;
  }
  if (!fromIdle && (C().playBits & 0x80)) {
    gClockButtonByte.fetch_or(0x04);
    gAudioClockMode = 1;
  }
  if (PushSongContext() != noErr) return kContextStackFull;
  SelectSong(song);
  CollectTargets();
  PopSongContext();
  for (RecordTarget& t : gTargets) t.song = song;
  gRecordedSong = song;
  gPassRunning = true;
  SetInputStopTime(0);  // a stop before this pass ends nothing of it
  // What was played before this moment is not of the pass, whether it is in the rings already
  // (PrepareTargets empties them) or still on its way.
  SetInputStartTime(HostTimeNanos());
  if (!PrepareTargets()) {
    CancelPass(kRecordCheckFailed);
    return kRecordCheckFailed;
  }
  PreparePassUndoStep(song);
  ArmCycleForPass(fromIdle);
  gPassCycles = gCycleMode != 0 || (gRecordOptions & kRecordOptionCycle);
  gPassTakes = gPassCycles && (gRecordOptions & kRecordOptionCycleReplace) != kRecordOptionCycleReplace;
  if (gPassTakes) StartTakeList(song);
  SetInputFlagsForPass();
  PrepareTempoTake();
  ControlSysExRecordBuffer(kSysExPassStart);  // without the memory the pass records no sysex
  // With the take window open the window decides what sounds: punch changes no track flags.
  if (IsTakeWindowOpen()) gMidiInputFlags |= kRecordInputNoFlagChanges;
  SetRecordRange();
  gRecordReachedTick = 0;
  gSomethingRecorded.store(0);
  // A pass started while playing records from where the song is now.
  gPassStartTick = fromIdle ? C().songTick.load() + 1 : std::max<uint32_t>(gLocatePoint.tick, 1);
  if (gRecordOptions & kRecordOptionClick) SetClickActive(true);
  if (!fromIdle && !(gRecordOptions & kRecordOptionNoPlay)) {
    if (gRecordOptions & kRecordOptionWaitForNote) WaitForFirstNote();
    else if (!StartPassPlaying()) return kRecordCheckFailed;
  }
  // Started while playing, the armed audio tracks start recording now as well (an error of
  // theirs is reported by the audio side; the MIDI pass goes on).
  if (fromIdle) StartRecordingWhilePlaying();
  // A straight pass records past the song's end; the song end follows at the stop.
  if (!gCycleMode) std::atomic_ref<uint32_t>(gPlayEndTick).store(0, std::memory_order_relaxed);
  return noErr;
}

bool IsRecordPassWaitingForNote() { return gPassRunning && gPassWaitsForNote; }

void RecordPassIdleTask() {
  if (!gPassRunning) {
    if (!gKeptTargets.empty()) MergeKeptTargets();
    return;
  }
  if (gPassWaitsForNote) {
    ServiceWaitingPass();
    return;
  }
  ServiceTargets();
  if (gTransportRunning) return;
  // The pass ended by itself (the end of the play range, halted ticks).
  EndRecordPass();
  MergePassIntoTracks();
}

void EndRecordPass() {
  if (!gPassRunning) return;
  uint32_t stop = C().songTick.load();
  // A pass stopped before its first note recorded nothing: what came meanwhile is dropped.
  if (gPassWaitsForNote) {
    RingMessage m;
    for (RecordTarget& t : gTargets)
      while (PopMidiInputRing(t.p, &m)) {
      }
  }
  ClearRecordWaits();
  PumpTargets();
  for (RecordTarget& t : gTargets) CloseHeldNotes(t.p, stop == 0 ? 1 : stop);
  // A pass stopped before its record end punches out here, so its tracks sound again: the
  // first target's track, which the punch in marked.
  if (EnterRecordedSong()) {
    if (!gTargets.empty()) SelectTargetTrack(gTargets.front());
    PunchOutRecording();
    PopSongContext();
  }
}

void MergePassIntoTracks() {
  if (!gPassRunning) return;
  uint32_t stop = C().songTick.load();
  uint32_t recordEnd = gRecordEndTick.load(std::memory_order_relaxed);
  uint32_t end = stop + 1 < recordEnd ? stop + 1 : recordEnd;
  uint32_t restarts = CycleRestarts();
  for (RecordTarget& t : gTargets) {
    KeepMergeRange(t, end);
    // The unfinished pass is kept: a take of its own, or merged into the track.
    if (gPassCycles) {
      TakeRecordedEvents(t, restarts, stop);
      FinishCyclePass(t);
    } else {
      MergeStraightPass(t, end);
    }
  }
  bool full = ReleaseTargetBuffers();
  // The tempo a followed clock measured while the pass ran goes into the song's tempo map.
  if (EnterRecordedSong()) {
    if (OSErr err = ApplyTempoTake(RecordRangeStart(), stop)) ReportError(err);
    PopSongContext();
  }
  ClosePassUndoStep();
  ControlSysExRecordBuffer(kSysExPassStop);
  gPassRunning = false;
  gMidiInputFlags &= ~uint32_t(kRecordPunchedIn | kRecordInputNoFlagChanges);
  if (gRecordedSong && *gRecordedSong && PushSongContext() == noErr) {
    SelectSong(gRecordedSong);
    UpdateSongEnd();
    PopSongContext();
  }
  gRecordedSong = Handle();
  ClearTransportRequestBits(kRequestRecord);
  DisarmPassCycle();
  RedrawEventListAndEditor();
  InvalidateTrackWindow();
  if (full) ReportError(kRecordPartLeftOut);
  ReportPassStepFailure();
}

#include "performance/zodaruzi/slot_mode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/event_cursor.h"
#include "editing/event_list_range_copy.h"
#include "performance/zodaruzi/rhythm_engine.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/zodaruzi_window.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/counter_wind.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "song/model/song_block_readers.h"
#include "song/events/event_index.h"
#include "song/events/event_list_merge.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/songs.h"
#include "song/model/track_length.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

uint8_t gRhythmSlotMode = 0;
Handle gRhythmSlotLog;
Handle gRhythmSlotTake;

namespace {

// The pass counter less one when the mode was switched on.
int32_t gStartPass = -1;

// The cycle's points before the mode made them the time selection's; restored when it ends.
struct KeptCycle {
  bool kept = false;
  uint32_t start = 0, stop = 0;
};
KeptCycle gKeptCycle;

// While the mode is on the cycle runs over the time selection, the passes the take is rendered
// in: the song end (rounded up to a bar, and moved when a slot shown ends later) would make a
// pass longer than the selection. A song cycling now turns at the selection end from here on.
void CycleOverSelection() {
  const uint32_t S = RhythmSelectionStart(), E = RhythmSelectionEnd();
  if (S >= E) return;
  if (!gKeptCycle.kept) gKeptCycle = {true, gCycleStartPoint.tick, gCycleStopPoint.tick};
  SetCycleStart(S);
  SetCycleStop(E);
  if (gCycleMode && IsClockPlayingSong(gCurrentSongHandle)) SetPlayEndTick(gCycleStopPoint.tick);
}

void RestoreCycle() {
  if (!gKeptCycle.kept) return;
  SetCycleStart(gKeptCycle.start);
  SetCycleStop(gKeptCycle.stop);
  gKeptCycle = KeptCycle();
}

struct SlotLogRecord {
  int32_t code, position, pass, value;
};

SlotLogRecord RecordAt(int32_t i) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(gRhythmSlotLog)) + i * kSlotLogRecordSize;
  return {ReadI32BE(p), ReadI32BE(p + 4), ReadI32BE(p + 8), ReadI32BE(p + 12)};
}

void DisposeLogAndTake() {
  if (gRhythmSlotLog) DisposeHandle(gRhythmSlotLog);
  gRhythmSlotLog = Handle();
  if (gRhythmSlotTake && gRhythmSlotTake != GetCurrentTrackEventList()) DisposeHandle(gRhythmSlotTake);
  gRhythmSlotTake = Handle();
}

// The events of list in start..end, moved by offset, take the place of what *take holds there
// (as a paste does). The take is a list of its own, not the one the track plays: a playing
// clock reads the track's list by an offset into it, so the take is built aside and handed to
// the track whole.
void CopySlotRange(Handle* take, Handle list, uint32_t start, uint32_t end, int64_t offset) {
  if (!list || !*take || start >= end) return;
  const uint32_t from = uint32_t(std::max<int64_t>(int64_t(start) + offset, 1));
  const uint32_t to = uint32_t(std::max<int64_t>(int64_t(end) + offset, 1));
  // Appends the events of the list in first..last (by their own times) to bytes, each moved by
  // shift, and an end record; with outside, the events that are not in first..last. Returns
  // the number of events left out.
  auto collect = [](Handle events, uint32_t first, uint32_t last, int64_t shift, bool outside, std::vector<uint8_t>* bytes) {
    int32_t passed = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(events));
    uint32_t left = uint32_t(GetHandleSize(events));
    while (left >= kEndRecordSize && SeqEventTime(p) != 0) {
      uint32_t n = SeqEventLengthWithin(p, left);
      if (n == 0) break;
      uint32_t t = SeqEventTime(p);
      if (!outside && t >= last) break;
      if ((t >= first && t < last) != outside) {
        size_t at = bytes->size();
        bytes->insert(bytes->end(), p, p + n);
        if (shift != 0) SetSeqEventTime(&(*bytes)[at], uint32_t(std::max<int64_t>(int64_t(t) + shift, 1)));
      } else {
        ++passed;
      }
      p += n;
      left -= n;
    }
    bytes->resize(bytes->size() + kEndRecordSize, 0);
    return passed;
  };
  std::vector<uint8_t> kept, moved;
  const int32_t dropped = collect(*take, from, to, 0, true, &kept);
  collect(list, start, end, offset, false, &moved);
  if (dropped == 0 && moved.size() == kEndRecordSize) return;
  Handle first, second;
  if (PtrToHand(kept.data(), &first, Size(kept.size())) != noErr) {
    gRhythmSession.abort = 1;
    return;
  }
  if (PtrToHand(moved.data(), &second, Size(moved.size())) != noErr) {
    DisposeHandle(first);
    gRhythmSession.abort = 1;
    return;
  }
  OSErr err = noErr;
  Handle merged = MergeEventLists(first, second, &err);
  DisposeHandle(first);
  DisposeHandle(second);
  if (!merged) {
    gRhythmSession.abort = 1;
    return;
  }
  DisposeHandle(*take);
  *take = merged;
}

// The log's records in order, in groups of one pass each: every record's slot plays from its
// place to the next record of its pass (or the selection end) at the output place P; a later
// pass first fills the passes in between with whole copies of the slot playing then, and the
// start of its own pass up to its first record. In place of the take's notes from S on.
void RenderSlotLogRecords(Handle* take, Handle source, uint32_t S, uint32_t E) {
  const int64_t L = int64_t(E) - int64_t(S);
  int64_t P = S;
  int32_t p = gStartPass, previous = -1;
  const int32_t n = CountSlotLogRecords();
  for (int32_t i = 0; i < n && !gRhythmSession.abort; ++i) {
    const SlotLogRecord r = RecordAt(i);
    const int32_t q = r.pass;
    if (i == 0 || RecordAt(i - 1).pass != q) p = std::min(p, q);
    // A song position outside the selection counts as its nearer edge.
    const uint32_t a = uint32_t(std::clamp<int64_t>(r.position, S, E));
    uint32_t end = E;
    if (i + 1 < n) {
      SlotLogRecord next = RecordAt(i + 1);
      if (next.pass == q && next.position > int32_t(a)) end = std::min<uint32_t>(uint32_t(next.position), E);
    }
    if (q != p) {
      for (++p; p < q && !gRhythmSession.abort; ++p, P += L) CopySlotRange(take, GetSlotList(source, previous), S, E, P - S);
      if (a > S) {
        CopySlotRange(take, GetSlotList(source, previous), S, a, P - S);
        P += int64_t(a) - S;
      }
    }
    if (r.value != 0) TransposeSlotLists(r.value);
    if (r.code >= 0) CopySlotRange(take, GetSlotList(source, r.code), a, end, P - int64_t(a));
    P += int64_t(end) - int64_t(a);
    previous = r.code;
  }
}

int32_t RecordSlotModeStep(void*) {
  SetCurrentUndoKind(kZodaruziUndoKind);
  return 1;
}

}  // namespace

Handle GetSlotList(Handle fallback, int32_t slot) {
  if (slot < 0) return Handle();
  if (slot > 7) return fallback;
  return gRhythmSession.slots[slot];
}

bool IsRhythmSectionMode() { return gSectionMode || gTransportRunning; }

int32_t CountSlotLogRecords() { return gRhythmSlotLog ? int32_t(GetHandleSize(gRhythmSlotLog) / kSlotLogRecordSize) : 0; }

void LogRhythmSlotChange(int32_t slot, int32_t value) {
  if (gRhythmSlotMode != 1) return;
  if (!gRhythmSlotLog && !(gRhythmSlotLog = NewHandle(0))) return;
  uint8_t record[kSlotLogRecordSize];
  WriteI32BE(record, slot < 0 ? 8 : slot > 7 ? -1 : slot);
  const bool section = IsRhythmSectionMode();
  WriteI32BE(record + 4, int32_t(section ? GetSongPositionTick() : RhythmSelectionStart()));
  WriteI32BE(record + 8, section ? int32_t(GetTransportPassCount()) : 0);
  WriteI32BE(record + 12, value);
  PtrAndHand(record, gRhythmSlotLog, kSlotLogRecordSize);
}

void TransposeSlotLists(int32_t semitones) {
  auto move = [](uint8_t* e, void* c) {
    e[kEventData1] = uint8_t(FoldNoteToMidiRange(e[kEventData1] + *static_cast<int32_t*>(c)));
    return true;
  };
  for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane)
    if (gRhythmSession.slots[lane] && gRhythmSession.slots[lane] != gRhythmSession.source)
      ForEachNoteInSelection(gRhythmSession.slots[lane], move, &semitones);
}

void RenderRhythmSlotLog() {
  if (!gRhythmSession.source || !gRhythmSlotLog || !gRhythmSlotTake) {
    DisposeLogAndTake();
    return;
  }
  const uint32_t S = RhythmSelectionStart(), E = RhythmSelectionEnd();
  const TimeSelection kept = gTimeSelection;
  if (IsRhythmSectionMode()) LogRhythmSlotChange(kRhythmLaneCount, 0);  // the stop mark
  Handle source = gRhythmSession.source;
  gRhythmSession.source = Handle();
  BeginTrackEdit();
  // The track plays the take as it was copied while the log is rendered into a copy of it
  // aside, which then takes its place: the slot lists the log transposes and the list the
  // render rewrites are never the one the clock reads.
  Handle shown = SwapPlayingTrackList(gRhythmSlotTake, false);
  Handle rendered = gRhythmSlotTake;
  for (int32_t step = gRhythmSession.transposition > 0 ? -12 : 12; gRhythmSession.transposition != 0;) {
    if ((step < 0) != (gRhythmSession.transposition > 0)) break;
    TransposeSlotLists(step);
    gRhythmSession.transposition += step;
  }
  gRhythmSession.abort = 0;
  if (HandToHand(&rendered) == noErr) {
    RenderSlotLogRecords(&rendered, source, S, E);
    SwapPlayingTrackList(rendered, true);
  }
  gTimeSelection = kept;
  (void)shown;  // the list shown before was a slot or the source: both stay with the session
  if (source != gRhythmSession.slots[kRhythmSourceCopySlot]) {
    bool isSlot = std::find(std::begin(gRhythmSession.slots), std::end(gRhythmSession.slots), source) !=
                  std::end(gRhythmSession.slots);
    if (!isSlot) DisposeSharedBlock(source);  // played until the swap: the render may still read it
  }
  gRhythmSession.source = GetCurrentTrackEventList();
  gRhythmSlotTake = Handle();
  ComputeTrackEnd();
  EndTrackEdit();
  gRhythmSession.trackLength = GetTrackLength();
  RebuildEventIndexes();
  DisposeLogAndTake();
}

void ToggleRhythmSlotMode(bool on) {
  if (gRhythmSlotMode) RenderRhythmSlotLog();
  gRhythmSlotMode = 0;
  RestoreCycle();
  if (on) {
    gRhythmSession.transposition = 0;
    DisposeLogAndTake();
    Handle take = gRhythmSession.source;
    uint32_t selected = gRhythmSession.selectedSlot;
    if (take && HandToHand(&take) == noErr) {
      gRhythmSlotTake = take;
      SelectPatternSlot(&gRhythmSession.source, -1);  // the step keeps the track with its own list
      RunUndoableEditForCurrentTrack(RecordSlotModeStep, nullptr);
    }
    gRhythmSlotMode = 1;
    CycleOverSelection();
    if (gRhythmSlotTake && selected < uint32_t(kRhythmLaneCount)) SelectPatternSlot(gRhythmSession.slots, int32_t(selected));
    gStartPass = int32_t(GetTransportPassCount()) - 1;
  }
  ShowSlotModeViews(gRhythmSlotMode != 0);
}

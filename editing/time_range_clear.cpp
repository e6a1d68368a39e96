#include "editing/time_range_clear.h"

#include "editing/event_cursor.h"
#include "editing/clipboard/paste_options.h"
#include "platform/memory/memory.h"
#include "song/events/event_lists.h"
#include "song/events/event_seek.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"

namespace {

struct RangeWalk {
  uint32_t start;
  uint32_t end;
  int32_t shift;
  bool split;
  bool selects;
  bool resort = false;
  bool failed = false;
  // A run the Cut's copy found from knownRun to knownRunEnd (offsets; equal: none).
  uint32_t knownRun = 0;
  uint32_t knownRunEnd = 0;
  ClearRequest* keeper = nullptr;  // the request whose first run stays in place, until a run is taken
};

uint32_t NoteEnd(const uint8_t* e) { return SeqEventTime(e) + GetNoteDuration(e); }

bool IsSplittableNote(const RangeWalk& w) { return w.split && gEventCommand == kKindNote; }

uint32_t ShiftedTick(uint32_t t, int32_t shift) {
  int64_t moved = int64_t(t) + shift;
  return moved < 1 ? 1u : moved > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(moved);
}

// A note that spans the whole range without a shift becomes a head that ends at the range
// start (in place) and a tail from the range end. The tail goes in first, so that a failed
// insertion leaves the note as it was. Both are deselected.
void SplitSpanningNote(RangeWalk* w) {
  int32_t offset = GetEventCursorOffset();
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  gRemovedEventBytes = 0;
  SetEventCursor(offset);
  uint8_t* note = gCurrentEvent;
  uint32_t t = SeqEventTime(note);
  uint32_t end = NoteEnd(note);
  for (int32_t i = 0; i < kLongEventSize; ++i) gEventTemplate[i] = note[i];
  gEventTemplate[kEventFlags] &= uint8_t(~kEventSelected);
  SetEventDuration(gEventTemplate, int32_t(end - w->end));
  if (InsertTemplateEvent(w->end) != noErr) {
    w->failed = true;
    return;
  }
  SetEventCursor(offset);
  gCurrentEvent[kEventFlags] &= uint8_t(~kEventSelected);
  SetEventDuration(gCurrentEvent, int32_t(w->start - t));
}

// An event before the range start: a note that reaches into the range is cut at its start,
// or, spanning the range, split (no shift) or shortened by the removed length. Answers true
// when the walk must start again.
bool ClipNoteBeforeRange(RangeWalk* w) {
  uint8_t* e = gCurrentEvent;
  if (!IsSplittableNote(*w) || NoteEnd(e) <= w->start || !RunEventFilter(gCopyFilterProc)) return false;
  uint32_t t = SeqEventTime(e);
  if (NoteEnd(e) <= w->end) {
    SetEventDuration(e, int32_t(w->start - t));
  } else if (w->shift == 0) {
    SplitSpanningNote(w);
    return !w->failed;
  } else {
    SetEventDuration(e, int32_t(GetNoteDuration(e)) + w->shift);
  }
  return false;
}

// An event inside the range: kept when the filter rejects it, its tail kept when it is a
// note reaching beyond the range end, else removed with the run behind it.
void ClearEventInRange(RangeWalk* w) {
  uint8_t* e = gCurrentEvent;
  if (!RunEventFilter(gCopyFilterProc)) return;
  if (IsSplittableNote(*w) && NoteEnd(e) > w->end) {
    SetEventDuration(e, int32_t(NoteEnd(e) - w->end));
    SetSeqEventTime(e, ShiftedTick(w->end, w->shift));
    w->resort = true;
    return;
  }
  // The Cut's copy took the run that starts here, when nothing has gone ahead of it yet.
  const uint8_t* knownEnd = nullptr;
  if (w->knownRunEnd > w->knownRun && gRemovedEventBytes == 0 && GetEventCursorOffset() == int32_t(w->knownRun))
    knownEnd = gCurrentEvent + (w->knownRunEnd - w->knownRun);
  w->knownRunEnd = w->knownRun;
  uint32_t offset = uint32_t(GetEventCursorOffset());
  bool kept = false;
  uint32_t bytes = DeleteEventRunAtCursor(w->selects, knownEnd, w->keeper ? &kept : nullptr);
  if (kept) {
    w->keeper->keptRunOffset = offset;
    w->keeper->keptRunBytes = bytes;
  }
  w->keeper = nullptr;
}

// A walk that starts at the range (notes not split) selects the notes before it that sound
// into it as SelectEventsInRange would: they lie within a note's longest duration before the
// range start, found by stepping back from the walk's first record. A list that cannot be
// stepped back through is walked from its start instead.
void SelectNotesSoundingIntoRange(const RangeWalk& w) {
  Handle list = GetCurrentTrackEventList();
  uint8_t* first = reinterpret_cast<uint8_t*>(HandleData(list));
  if (!gCurrentEvent || gEditorModeByte >= 128) return;  // that walk starts at the range too
  uint8_t* e = gCurrentEvent;
  while (e > first) {
    e = PrevEventStartWithin(e, first);
    if (!e) break;
    if (uint64_t(SeqEventTime(e)) + kMaxNoteDuration <= w.start) return;
    SelectEventIfInTimeSelection(e, w.start, w.end);
  }
  if (e == first) return;
  uint8_t* end = reinterpret_cast<uint8_t*>(HandleData(list)) + GetHandleSize(list);
  for (e = first; e < gCurrentEvent;) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(end - e));
    if (length == 0) return;
    SelectEventIfInTimeSelection(e, w.start, w.end);
    e += length;
  }
}

// The clear without splitting leaves the records ahead of its range alone: their latest end is
// noted as the walk seeks its start.
void SeekRangeNotingEnd(ClearRequest* request) {
  uint32_t latest = 0;
  if (uint8_t* first = SeekRangeStartNotingEnd(&latest))
    request->before = KnownEventRun{0, uint32_t(first - GetCurrentTrackEventsPtr()), latest};
}

// The clear's start from the Cut range hint, when the hint describes this list as the copy
// left it and the clear takes what the copy took.
bool StartFromCutHint(RangeWalk* w, ClearRequest* request) {
  const CutRangeHint& hint = gCutRangeHint;
  Handle list = GetCurrentTrackEventList();
  if (!hint.armed || !hint.found || hint.list != list || hint.size != GetHandleSize(list) ||
      hint.start != w->start || hint.end != w->end || !IsSelectionFilter(gCopyFilterProc) ||
      hint.rangeOffset + kEndRecordSize > uint32_t(hint.size))
    return false;
  SetCurrentEvent(GetCurrentTrackEventsPtr() + hint.rangeOffset);
  request->before = KnownEventRun{0, hint.rangeOffset, hint.aheadLatest};
  w->knownRun = hint.runOffset;
  w->knownRunEnd = hint.runEnd;
  return true;
}

}  // namespace

CutRangeHint gCutRangeHint;

uint8_t* SeekRangeStartNotingEnd(uint32_t* aheadLatest) {
  uint8_t* list = GetCurrentTrackEventsPtr();
  *aheadLatest = 0;
  return SetCurrentEvent(list ? SeekEventListNotingEnd(list, int32_t(gTimeSelection.start.tick), aheadLatest) : nullptr);
}

void ClearTimeRangeInTrack(ClearRequest* request) {
  RangeWalk w{gTimeSelection.start.tick, gTimeSelection.end.tick, request ? request->shift : 0,
              SplitsNotesAtEdges(), request && request->selectsRange};
  if (request) {
    request->before = KnownEventRun();
    request->keptRunOffset = request->keptRunBytes = 0;
    if (request->keepsFirstRun && !w.split && w.shift == 0) w.keeper = request;
  }
  if (!GetCurrentTrackEventList() || w.end <= w.start) return;
  if (request && !w.split && w.shift == 0) {
    if (!StartFromCutHint(&w, request)) SeekRangeNotingEnd(request);
  } else {
    SeekEditStart();
  }
  if (w.selects && !w.split) SelectNotesSoundingIntoRange(w);
  while (gCurrentEvent && SeqEventTime(gCurrentEvent) != 0) {
    uint32_t t = SplitCursorEvent();
    if (w.selects) SelectEventIfInTimeSelection(gCurrentEvent, w.start, w.end);
    if (t >= w.end) {
      if (w.shift == 0) break;
      SetSeqEventTime(gCurrentEvent, ShiftedTick(t, w.shift));
      w.resort = true;
    } else if (t >= w.start) {
      ClearEventInRange(&w);
    } else if (ClipNoteBeforeRange(&w)) {
      SeekEditStart();
      continue;
    } else if (w.failed) {
      break;
    }
    AdvanceEventCursor();
  }
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  gRemovedEventBytes = 0;
  if (w.resort) SortTrackEvents();
  if (w.failed && request) request->abort = 1;
  SetSongModified();
}

void RemoveKeptRun(ClearRequest* request) {
  Handle list = GetCurrentTrackEventList();
  uint32_t bytes = request->keptRunBytes;
  request->keptRunBytes = 0;
  if (!list || bytes == 0 || int64_t(request->keptRunOffset) + bytes + kEndRecordSize > GetHandleSize(list)) return;
  uint8_t* run = reinterpret_cast<uint8_t*>(HandleData(list)) + request->keptRunOffset;
  ShiftEventsDown(run + bytes, run);
  ShrinkCurrentTrackEvents(bytes);
}

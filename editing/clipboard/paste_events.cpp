#include "editing/clipboard/paste_events.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editing/clipboard/lane_paste.h"
#include "editing/clipboard/paste_audio.h"
#include "editing/clipboard/paste_options.h"
#include "editing/time_range_clear.h"
#include "editing/transforms/note_maps.h"
#include "editors/timeline/click_state.h"
#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "base/random_numbers.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/event_lists.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"

Handle gPasteSourceEvents;

namespace {

constexpr uint16_t kReferencePasted = 0x8000;  // bit 15 of a reference word

uint8_t* ListBytes(Handle h) { return reinterpret_cast<uint8_t*>(HandleData(h)); }

struct ByteRun {
  uint32_t offset;
  uint32_t length;
};

// The bytes of a whole source list whose records all lie in sourceStart .. sourceEnd - 1, or
// 0: its first record starts there and its last record (found from the end record back)
// ends right at the end record and starts before sourceEnd.
uint32_t WholeSourceBytes(uint8_t* base, uint32_t size, uint32_t sourceStart, uint32_t sourceEnd) {
  if (size <= kEndRecordSize || SeqEventTime(base) < sourceStart) return 0;
  uint8_t* endRecord = base + size - kEndRecordSize;
  if (SeqEventTime(endRecord) != 0) return 0;
  uint8_t* last = PrevEventStartWithin(endRecord, base);
  if (!last || SeqEventTime(last) == 0 || SeqEventTime(last) >= sourceEnd) return 0;
  if (SeqEventLengthWithin(last, uint32_t(endRecord + kEndRecordSize - last)) != uint32_t(endRecord - last)) return 0;
  return uint32_t(endRecord - base);
}

// The source's records sourceStart <= t < sourceEnd, as runs of bytes of the source list.
std::vector<ByteRun> SourceRuns(uint32_t sourceStart, uint32_t sourceEnd) {
  std::vector<ByteRun> runs;
  if (!gPasteSourceEvents || !IsValidHandle(gPasteSourceEvents)) return runs;
  uint8_t* base = ListBytes(gPasteSourceEvents);
  uint8_t* e = base;
  uint32_t left = uint32_t(GetHandleSize(gPasteSourceEvents));
  // The usual paste takes the whole clipboard list: no walk is needed to find that.
  if (uint32_t whole = WholeSourceBytes(base, left, sourceStart, sourceEnd)) {
    runs.push_back(ByteRun{0, whole});
    return runs;
  }
  uint8_t* run = e;  // the taken records in front of e not yet in a run start here
  auto take = [&](const uint8_t* stop) {
    if (stop > run) runs.push_back(ByteRun{uint32_t(run - base), uint32_t(stop - run)});
  };
  while (left > 0) {
    uint32_t length = SeqEventLengthWithin(e, left);
    if (length == 0) break;
    uint32_t t = SeqEventTime(e);
    if (t >= sourceEnd) break;
    if (t < sourceStart) {
      take(e);
      run = e + length;
    }
    e += length;
    left -= length;
  }
  take(e);
  return runs;
}

uint32_t RunBytes(const std::vector<ByteRun>& runs) {
  uint32_t n = 0;
  for (const ByteRun& r : runs) n += r.length;
  return n;
}

// The runs' bytes gathered in one buffer.
std::vector<uint8_t> GatherRuns(const std::vector<ByteRun>& runs) {
  std::vector<uint8_t> bytes;
  bytes.reserve(RunBytes(runs));
  const uint8_t* base = ListBytes(gPasteSourceEvents);
  for (const ByteRun& r : runs) bytes.insert(bytes.end(), base + r.offset, base + r.offset + r.length);
  return bytes;
}

bool SourceHasEvents() {
  if (!gPasteSourceEvents || !IsValidHandle(gPasteSourceEvents)) return false;
  return GetHandleSize(gPasteSourceEvents) > kEndRecordSize && SeqEventTime(ListBytes(gPasteSourceEvents)) != 0;
}

// The editors clear what is selected: the events of the destination range are selected
// first, with the front window's filters, so that the clear takes the whole range and not
// only what the user had selected there. Where no filter applies the clear's own walk
// selects them as it goes (true).
bool SelectDestinationEvents() {
  SavedEventFilters kept = SaveEventFilters();
  UpdateEventFilters();
  bool byClear = SelectionTakesEveryEvent() && HasTimeSelection();
  if (!byClear) SelectEventsInRange();
  RestoreEventFilters(kept);
  return byClear;
}

// The destination range S .. S + length emptied with the clipboard's note range and the
// clipboard track's drum data in force (in a drum view the range takes the notes that have
// rows in that map). *cleared tells what the clear found: the records ahead of the range (event_lists.h)
// and the first run it took, left in place for the pasted records to overwrite
// (time_range_clear.h).
void ClearDestination(uint32_t length, uint32_t noteRangeWord, Handle drumData, ClearRequest* cleared) {
  TimeSelection kept = gTimeSelection;
  uint8_t low = gFilterLowNote, high = gFilterHighNote;
  uint32_t ownDrums = ReadU32BE(gCurrentTrack + kTrackDrumData);
  WriteU32BE(gCurrentTrack + kTrackDrumData, drumData.id);
  if (noteRangeWord & kNoteRangeWordSet) {
    gFilterLowNote = uint8_t(noteRangeWord & 0x7F);
    gFilterHighNote = uint8_t((noteRangeWord >> 8) & 0x7F);
  }
  SetTimeRange(kept.start.tick, kept.start.tick + length);
  if (IsEditorContext()) cleared->selectsRange = SelectDestinationEvents();
  // A source that is this very list is read after the clear: nothing may stay behind for it.
  cleared->keepsFirstRun = gPasteSourceEvents != GetCurrentTrackEventList();
  ClearTimeRangeInTrack(cleared);
  WriteU32BE(gCurrentTrack + kTrackDrumData, ownDrums);
  gTimeSelection = kept;
  gFilterLowNote = low;
  gFilterHighNote = high;
}

// What moving the inserted records found: the latest end, whether a reference came in,
// and whether the records' times never fall back (with the last time).
struct InsertedRecords {
  uint32_t latest = 0;
  uint32_t lastTick = 0;  // the latest end as the track end counts it (RecordLastTick)
  uint32_t lastTime = 0;
  bool references = false;
  bool ordered = true;
};

// Time moved by d, the notes through the per-note step, references marked. A paste at the
// place the records came from (kMoves false) only reads their times: writing each one back
// unchanged costs a third of the walk.
template <bool kMoves>
InsertedRecords AdjustInsertedEventsBy(uint8_t* e, int32_t n, int32_t d, uint32_t destinationEnd, bool perNote) {
  // On a track with a drum map every pasted note gets a row.
  const bool drums = GetTrackDrumMap(gCurrentTrack) != nullptr;
  InsertedRecords found;
  // The latest end of the notes and references (one past their last tick) and the latest
  // time of the other records, each kept on its own path through the loop.
  uint32_t spanEnd = 0, plainEnd = 0;
  // One record; its length. Two records a turn below, each length class its own branch, so
  // the next record's address does not wait for this one's work.
  auto adjust = [&](uint8_t* r) -> uint32_t {
    uint32_t t = SeqEventTime(r);
    if (kMoves) {
      t = uint32_t(std::max<int64_t>(int64_t(t) + d, 1));
      SetSeqEventTime(r, t);
    } else if (t == 0) {
      SetSeqEventTime(r, t = 1);
    }
    if (t < found.lastTime) found.ordered = false;
    found.lastTime = t;
    uint8_t status = r[kEventStatus];
    if (status >= kKindPolyPressure) {
      plainEnd = std::max(plainEnd, t);
      return kShortEventSize;
    }
    uint8_t kind = status & 0xF0;
    if (kind == kKindNote) {
      if (drums) AssignDrumSlot(r[kEventData1]);
      if (perNote) PasteNoteStep(r, destinationEnd);
      spanEnd = std::max(spanEnd, t + GetNoteDuration(r));
      return kLongEventSize;
    }
    if (kind == kKindSequenceRef) {
      WriteU16BE(r + kEventChildIndex, uint16_t(ReadU16BE(r + kEventChildIndex) | kReferencePasted));
      spanEnd = std::max(spanEnd, t + GetEventLongDuration(r));
      found.references = true;
    } else {
      plainEnd = std::max(plainEnd, t);
    }
    return GetSeqEventLength(r);
  };
  uint8_t* end = e + n;
  while (e < end) {
    uint32_t length = adjust(e);
    if (length == uint32_t(kShortEventSize)) e += kShortEventSize;
    else if (length == uint32_t(kLongEventSize)) e += kLongEventSize;
    else e += length;
    if (e >= end) break;
    length = adjust(e);
    if (length == uint32_t(kShortEventSize)) e += kShortEventSize;
    else if (length == uint32_t(kLongEventSize)) e += kLongEventSize;
    else e += length;
  }
  found.latest = std::max(spanEnd, plainEnd);
  found.lastTick = spanEnd > 0 ? std::max(spanEnd - 1, plainEnd) : plainEnd;
  return found;
}

InsertedRecords AdjustInsertedEvents(uint8_t* e, int32_t n, int32_t d, uint32_t destinationEnd, bool perNote) {
  return d != 0 ? AdjustInsertedEventsBy<true>(e, n, d, destinationEnd, perNote)
                : AdjustInsertedEventsBy<false>(e, n, d, destinationEnd, perNote);
}

// Whether the pasted records can take the place of the run the clear kept: it lies where
// the insert would put them (the records ahead of it start before S, the record behind it
// after S).
bool CanReplaceKeptRun(const ClearRequest& cleared, uint32_t start) {
  Handle list = GetCurrentTrackEventList();
  uint32_t offset = cleared.keptRunOffset, kept = cleared.keptRunBytes;
  if (!list || kept == 0 || offset != cleared.before.bytes || int64_t(offset) + kept + kEndRecordSize > GetHandleSize(list))
    return false;
  uint32_t next = SeqEventTime(ListBytes(list) + offset + kept);
  return next == 0 || next > start;
}

// The pasted records overwrite the kept run, the list moved behind them only by the
// difference of their sizes; null when the list cannot grow (the kept run is removed).
uint8_t* ReplaceKeptRun(ClearRequest* cleared, const uint8_t* bytes, int32_t n, OSErr* err) {
  uint32_t offset = cleared->keptRunOffset, kept = cleared->keptRunBytes;
  if (kept < uint32_t(n)) {
    *err = GrowEventList(int32_t(uint32_t(n) - kept), false);  // the paste reports it
    if (*err != noErr) {
      RemoveKeptRun(cleared);
      return nullptr;
    }
    ShiftEventsUp(ListBytes(GetCurrentTrackEventList()) + offset + kept, int32_t(uint32_t(n) - kept));
  }
  uint8_t* run = ListBytes(GetCurrentTrackEventList()) + offset;
  std::memcpy(run, bytes, size_t(n));
  cleared->keptRunBytes = 0;
  if (kept > uint32_t(n)) {
    ShiftEventsDown(run + kept, run + n);
    ShrinkCurrentTrackEvents(kept - uint32_t(n));
  }
  gEventInsertOffset = int32_t(offset);
  return ListBytes(GetCurrentTrackEventList()) + offset;
}

// The n bytes moved in at the place for S (found behind the records ahead of the cleared
// range, which all start before it), over whatever the clear kept there; null when the
// list cannot grow.
uint8_t* InsertPastedBytes(ClearRequest* cleared, uint32_t start, const uint8_t* bytes, int32_t n, OSErr* err) {
  if (CanReplaceKeptRun(*cleared, start)) return ReplaceKeptRun(cleared, bytes, n, err);
  RemoveKeptRun(cleared);
  *err = EnsureTrackEventList();
  if (*err == noErr) *err = GrowEventList(n, false);  // the paste reports it
  if (*err != noErr) return nullptr;
  InsertEventBytes(start, bytes, n, int32_t(cleared->before.bytes));
  return ListBytes(GetCurrentTrackEventList()) + gEventInsertOffset;
}

// The list stays sorted, as it was before the insert, when the inserted records are in order
// and the record behind them does not start earlier than the last of them (the insert put
// them behind every record of their first time or earlier).
bool InsertKeepsOrder(const uint8_t* inserted, int32_t n, const InsertedRecords& found) {
  Handle list = GetCurrentTrackEventList();
  const uint8_t* end = ListBytes(list) + GetHandleSize(list);
  if (!found.ordered || end - (inserted + n) < kEndRecordSize) return false;
  uint32_t next = SeqEventTime(inserted + n);
  return next == 0 || next >= found.lastTime;
}

bool ChildExists(int32_t n) {
  if (n >= gCurrentTrack[kTrackChildCount]) return false;
  return ReadU32BE(gCurrentTrack + kTrackChildTable + kChildCellSize * n) != 0;
}

bool OverlapsOtherReference(const uint8_t* list, const uint8_t* ref) {
  uint16_t child = ReadU16BE(ref + kEventChildIndex) & uint16_t(~kReferencePasted);
  uint32_t t = SeqEventTime(ref), end = t + GetEventLongDuration(ref);
  for (const uint8_t* e = list; SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
    if (e == ref || SeqEventKind(e) != kKindSequenceRef) continue;
    if ((ReadU16BE(e + kEventChildIndex) & uint16_t(~kReferencePasted)) != child) continue;
    uint32_t s = SeqEventTime(e);
    if (s < end && t < s + GetEventLongDuration(e)) return true;
  }
  return false;
}

// Each pasted reference kept only when its child exists and its span overlaps no other
// reference to the same child; true when one was dropped.
bool CheckPastedReferences() {
  bool dropped = false;
  Handle list = GetCurrentTrackEventList();
  uint8_t* e = ListBytes(list);
  while (SeqEventTime(e) != 0) {
    uint16_t word = SeqEventKind(e) == kKindSequenceRef ? ReadU16BE(e + kEventChildIndex) : 0;
    if (!(word & kReferencePasted)) {
      e += GetSeqEventLength(e);
      continue;
    }
    if (!ChildExists((word & ~kReferencePasted) / 4) || OverlapsOtherReference(ListBytes(list), e)) {
      int32_t at = int32_t(e - ListBytes(list));
      RemoveCursorEvent(e);
      e = ListBytes(GetCurrentTrackEventList()) + at;
      dropped = true;
      continue;
    }
    WriteU16BE(e + kEventChildIndex, uint16_t(word & ~kReferencePasted));
    e += GetSeqEventLength(e);
  }
  return dropped;
}

// The repeat transposition of a pasted note: by target - source semitones with the chromatic
// flag; otherwise by the steps of the transpose settings' step scale from the source note to
// the target note (the target snapped onto the scale first, and so the note, with the snap
// flag). Folded into 0..127.
int32_t TransposePastedNote(int32_t note) {
  const RepeatTransposition& r = gRepeatTransposition;
  if (r.flags & kTransposeChromatic) return FoldNoteToMidiRange(note + int32_t(r.targetNote) - int32_t(r.sourceNote));
  ScaleSteps scale = LoadScaleSteps(gTransposeChoices.stepScale, gTransposeChoices.stepKey - 1);
  bool snap = (r.flags & kTransposeSnapToScale) != 0;
  int32_t target = snap ? SnapNoteToScale(scale, r.targetNote) : r.targetNote;
  int32_t from = 0, to = 0, offset = 0;
  LocateNoteInScaleSteps(scale, r.sourceNote, &from, &offset);
  LocateNoteInScaleSteps(scale, target, &to, &offset);
  return TransposeInScale(scale, note, to - from, snap);
}

// A drum track's notes name its sounds, not pitches: its instrument takes no transposition
// (the notes keep the rows the paste gave them).
bool TrackRefusesTransposition() { return GetTrackDrumMap(gCurrentTrack) != nullptr; }

// The destination end of a repeated paste by the repeat mode; false pastes nothing.
bool RepeatEnd(uint32_t start, uint32_t length, uint32_t* end) {
  switch (PasteRepeatMode()) {
    case 0:
      *end = uint32_t(std::min<uint64_t>(start + uint64_t(length) * gPasteRepeatCount, 0x7ffffffe));
      return true;
    case 1:
      *end = gTimeSelection.end.tick;
      return true;
    case 2:
      *end = gCurrentSong ? ReadU32BE(gCurrentSong + kSongEndTick) : start;
      SetTimeRange(start, *end);
      return true;
    default:
      return false;
  }
}

}  // namespace

void PasteNoteStep(uint8_t* note, uint32_t destinationEnd) {
  uint32_t t = SeqEventTime(note);
  if (t + GetNoteDuration(note) > destinationEnd && destinationEnd > t)
    SetEventDuration(note, int32_t(destinationEnd - t));
  if (gPasteOptions & kPasteTranspose) {
    if (TrackRefusesTransposition()) gRepeatTransposition.flags |= kTransposeRefused;
    else note[kEventData1] = uint8_t(TransposePastedNote(note[kEventData1]));
  }
  if (gPasteOptions & kPasteRandomVelocity) {
    int32_t w = gVelocityRandomWidth > 0 ? gVelocityRandomWidth : 1;
    int32_t change = int32_t(RandomBelow(uint32_t(2 * w - 1))) - (w - 1);
    note[kEventData2] = uint8_t(std::clamp(note[kEventData2] + change, 0, 127));
  }
}

OSErr MergeEventsIntoTrack(uint32_t sourceStart, uint32_t sourceEnd, bool replace,
                           uint32_t noteRangeWord, uint32_t destinationEnd, bool perNote, Handle drumData) {
  uint32_t start = gTimeSelection.start.tick;
  ClearRequest cleared;
  if (replace) ClearDestination(sourceEnd - sourceStart, noteRangeWord, drumData, &cleared);
  const KnownEventRun& before = cleared.before;
  std::vector<ByteRun> runs = SourceRuns(sourceStart, sourceEnd);
  int32_t n = int32_t(RunBytes(runs));
  if (n == 0) {
    RemoveKeptRun(&cleared);
    return noErr;
  }
  // One run moves straight from the source list (which the grow below does not move);
  // several runs, or a source that is the list itself, are gathered first.
  std::vector<uint8_t> gathered;
  if (runs.size() > 1 || gPasteSourceEvents == GetCurrentTrackEventList()) gathered = GatherRuns(runs);
  const uint8_t* bytes = gathered.empty() ? ListBytes(gPasteSourceEvents) + runs[0].offset : gathered.data();
  OSErr err = noErr;
  uint8_t* inserted = InsertPastedBytes(&cleared, start, bytes, n, &err);
  if (!inserted) return err;
  int32_t d = int32_t(int64_t(start) - int64_t(sourceStart));
  InsertedRecords found = AdjustInsertedEvents(inserted, n, d, destinationEnd, perNote);
  bool inPlace = InsertKeepsOrder(inserted, n, found);
  if (!inPlace) err = SortTrackEvents();
  // Only pasted references carry the mark: without one there is nothing to check.
  if (err == noErr && found.references && CheckPastedReferences()) err = kDroppedReferencesError;
  // The records moved in stay together where they were put unless the list was sorted or a
  // reference left: the track end need not walk them again, nor the records ahead of the
  // cleared range when they lie right in front of them.
  KnownEventRun run{uint32_t(gEventInsertOffset), uint32_t(n), found.lastTick};
  if (before.bytes > 0 && before.bytes == run.offset)
    run = KnownEventRun{0, before.bytes + run.bytes, std::max(before.latest, run.latest)};
  bool runKnown = inPlace && !found.references;
  if (found.latest > 0) UpdateTrackEnd(found.latest, runKnown ? &run : nullptr);
  SetSongModified();
  return err;
}

OSErr PasteEventsWithMode(const PasteSource& source) {
  uint8_t* record = GetClipboardRecord();
  if (!record) return noErr;
  EventClipboardView clip(record);
  RepeatTransposition keptTransposition = gRepeatTransposition;
  TimeSelection keptSelection = gTimeSelection;
  int16_t keptViewMode = gCurrentViewMode;
  ResetEditorViewForEdit();
  uint32_t start = gTimeSelection.start.tick;
  uint32_t length = clip.EndTick() > clip.StartTick() ? clip.EndTick() - clip.StartTick() : 0;
  uint32_t end = start + length;
  bool repeat = (gPasteOptions & kPasteRepeated) != 0;
  bool pastes = !repeat || RepeatEnd(start, length, &end);
  if (!pastes || (end <= start && length > 0)) {
    gCurrentViewMode = keptViewMode;
    return noErr;
  }
  uint32_t noteRange = kNoteRangeWordSet | clip.LowNote() | (uint32_t(clip.HighNote()) << 8);
  bool events = !source.laneOrConductor && clip.Kind() != kClipboardKindConductor &&
                !IsConductorContext() && gEditContextKind != kContextEditorLane;
  // A clipboard track that brings only audio leaves the destination's events alone.
  bool clears = SourceHasEvents() || !source.audio;
  OSErr first = noErr;
  // The loop counts ticks: it always advances by a whole copy, and stops after one copy of
  // an empty clipboard range.
  do {
    uint32_t copy = std::min(length, end - start);
    gTimeSelection.start.tick = start;
    bool replace = length > 0 && !gPasteMerge && clears;
    OSErr err = events ? MergeEventsIntoTrack(clip.StartTick(), clip.StartTick() + copy, replace,
                                              noteRange, end, repeat, source.drumData)
                       : PasteLaneOrConductor(clip.StartTick(), clip.StartTick() + copy, replace);
    // The clipboard track's audio of the same range goes in beside its events.
    if (events && source.audio) {
      OSErr audioErr = PasteTrackAudio(source.audio, clip.StartTick(), clip.StartTick() + copy, length > 0 && !gPasteMerge);
      if (err == noErr) err = audioErr;
    }
    if (err != noErr) {
      if (first == noErr) first = err;
      ReportError(err);
      if (err != kPasteFormatDiffers) gIterationAbort = 1;
    }
    if (length == 0) break;
    start += length;
    record = GetClipboardRecord();
  } while (start < end && !gIterationAbort);
  gTimeSelection.start = keptSelection.start;
  if (!(repeat && PasteRepeatMode() == 2)) gTimeSelection.end = keptSelection.end;
  // The transposition comes back as it was, telling the caller of notes that stayed.
  uint16_t refused = gRepeatTransposition.flags & kTransposeRefused;
  gRepeatTransposition = keptTransposition;
  gRepeatTransposition.flags |= refused;
  gCurrentViewMode = keptViewMode;
  return first;
}

namespace {

// In a drum view of a track with a drum map a note moves by rows of the map: the note of the
// row delta rows on (wrapping within the rows with wrap, else held at the first or last
// row). A note without a row moves by semitones.
int32_t ShiftedNote(int32_t note, int32_t delta, bool wrap) {
  const uint8_t* map = IsDrumViewMode(gCurrentViewMode)
                           ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  int32_t count = map ? std::min<int32_t>(map[kDrumMapRowCount], 127) : 0;
  int32_t row = count > 0 ? map[kDrumMapRowOfNote + (note & 0x7F)] : 0;
  if (row < 1 || row > count) return note + delta;
  row = wrap ? (((row - 1 + delta) % count) + count) % count + 1 : std::clamp(row + delta, 1, count);
  return map[kDrumMapNoteOfRow + row];
}

}  // namespace

void TransposeCursorEvent(int32_t options, uint32_t tick, int32_t delta) {
  if (gCurrentEvent == nullptr) return;
  SetSeqEventTime(gCurrentEvent, tick < 1 ? 1 : tick);
  if (SeqEventKind(gCurrentEvent) != kKindNote) return;
  int32_t note = ShiftedNote(gCurrentEvent[kEventData1], delta, (options & 1) != 0);
  if (options & 1) note = ((note % 128) + 128) % 128;
  else note = FoldNoteToMidiRange(note);
  gCurrentEvent[kEventData1] = uint8_t(note);
  if (options & 2) gCurrentEvent[kEventFlags] &= uint8_t(~kEventSelected);
}

OSErr AppendTransposedEvent(TransposeRequest* request) {
  if (gCurrentEvent == nullptr) return noErr;
  uint8_t* kept = gCurrentEvent;
  if (gPasteSourceEvents && IsValidHandle(gPasteSourceEvents)) {
    uint32_t length = GetSeqEventLength(gCurrentEvent);
    std::vector<uint8_t> event(gCurrentEvent, gCurrentEvent + length);
    Size size = GetHandleSize(gPasteSourceEvents);
    SetHandleSize(gPasteSourceEvents, size + Size(length));
    if (MemError() != noErr) return MemError();
    uint8_t* at = ListBytes(gPasteSourceEvents) + size - kEndRecordSize;
    std::memcpy(at, event.data(), length);
    std::memset(at + length, 0, kEndRecordSize);
    gCurrentEvent = at;
  }
  TransposeCursorEvent(request->options, request->tick, request->delta);
  uint32_t end = SeqEventTime(gCurrentEvent) +
                 (SeqEventKind(gCurrentEvent) == kKindNote ? GetNoteDuration(gCurrentEvent) : 0);
  request->latestEnd = std::max(request->latestEnd, end);
  gCurrentEvent = kept;
  return noErr;
}

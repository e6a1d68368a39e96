// The deletes at the editing cursor, and the child sequences that a deleted sequence
// reference leaves without a reference.
#include <cstring>

#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editing/clipboard/paste_options.h"
#include "editing/time_range_clear.h"
#include "platform/memory/memory.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"

namespace {

// The reference words of the children a run delete let go of, one slot per child.
struct FreedChildren {
  uint16_t reference[kMaxChildSequences];
  bool noted[kMaxChildSequences] = {};
  bool any = false;  // a reference was taken
};

uint8_t* ListEnd(Handle list) {
  return reinterpret_cast<uint8_t*>(HandleData(list)) + GetHandleSize(list);
}

// What a run takes: the range, read once for the walk, and whether notes are split at its end.
struct RunBounds {
  uint32_t start;
  uint32_t end;
  bool split;
};

// How the run takes a record: by the copy filter, by its selection, or, for a clear that
// selects the range as it walks, by its marks alone.
enum class RunTest { kFilter, kSelection, kSelectsRange };

// Whether the copy filter takes a record of the range. For a clear that selects the range as it
// walks (kSelectsRange), every record of the range counts as selected unless a mark excludes
// it: the run's records go, so they are not written (the record that ends the run is selected
// by the clear's walk).
template <RunTest kTest>
bool RunTakes(uint8_t* e) {
  if (kTest == RunTest::kSelectsRange) return (e[kEventFlags] & kEventMarks) == 0;
  if (kTest == RunTest::kSelection) return IsEventSelected(e);
  return EventPassesFilter(gCopyFilterProc, e);
}

void NoteFreedReference(uint8_t* e, FreedChildren* freed) {
  freed->any = true;
  uint16_t reference = ReadU16BE(e + kEventChildIndex);
  WriteU16BE(e + kEventChildIndex, kDeletedReference);
  if (reference == kDeletedReference || reference / 4 >= kMaxChildSequences) return;
  freed->noted[reference / 4] = true;
  freed->reference[reference / 4] = reference;
}

void DetachUnreferencedChildren(const FreedChildren& freed) {
  for (int32_t slot = 0; slot < kMaxChildSequences; ++slot)
    if (freed.noted[slot] && !IsChildSequenceReferenced(freed.reference[slot]))
      DetachChildSequence(freed.reference[slot]);
}

// The length of the record at p when the run takes it, else 0 (see FindRunEnd).
template <RunTest kTest>
[[gnu::always_inline]] inline uint32_t RunRecordLength(uint8_t* p, uint8_t* end, const RunBounds& b,
                                                       FreedChildren* freed) {
  uint32_t left = uint32_t(end - p);
  if (left < uint32_t(kEndRecordSize)) return 0;
  uint32_t t = SeqEventTime(p);
  if (t == 0 || t - b.start >= b.end - b.start || !RunTakes<kTest>(p)) return 0;
  uint8_t status = p[kEventStatus];
  if (status >= kKindPolyPressure) return kShortEventSize;
  uint8_t kind = status & 0xF0;
  if (status < 0x10) return 0;
  if (kind == kKindVariable) {
    uint32_t length = ReadU32BE(p + kEventVariableLength);
    return length < uint32_t(kLongEventSize) || length > left ? 0 : length;
  }
  if (kind == kKindSequenceRef) NoteFreedReference(p, freed);
  else if (kind == kKindNote && b.split && t + GetNoteDuration(p) > b.end) return 0;
  return kLongEventSize;
}

// The end of the run that starts at p: the records in the range that the copy filter takes,
// up to a note that reaches past the range end while notes are split there, a record that does
// not fit before the list's last 14 bytes (the end record) or one of unknown length. The
// references it takes are noted in freed. The walk every clear and Cut makes over its range:
// the record's length, its kind and the tests come from one look at its status byte, two
// records a turn, each length class its own branch, so the next record's address does not
// wait for this one's tests.
template <RunTest kTest>
uint8_t* FindRunEnd(uint8_t* p, uint8_t* end, const RunBounds& b, bool oneEvent, FreedChildren* freed) {
  if (oneEvent) return p + RunRecordLength<kTest>(p, end, b, freed);
  for (;;) {
    uint32_t n = RunRecordLength<kTest>(p, end, b, freed);
    if (n == uint32_t(kShortEventSize)) p += kShortEventSize;
    else if (n == uint32_t(kLongEventSize)) p += kLongEventSize;
    else if (n == 0) return p;
    else p += n;
    n = RunRecordLength<kTest>(p, end, b, freed);
    if (n == uint32_t(kShortEventSize)) p += kShortEventSize;
    else if (n == uint32_t(kLongEventSize)) p += kLongEventSize;
    else if (n == 0) return p;
    else p += n;
  }
}

// Takes the event at the cursor out by moving the rest of the list down over it.
void CloseGapAtCursor(uint8_t* from, uint8_t* to, Handle list) {
  std::memmove(from, to, size_t(ListEnd(list) - to));
  uint32_t removed = uint32_t(to - from);
  gRemovedEventBytes += removed;
  gCursorAdvanceArmed = 0;
}

}  // namespace

uint32_t DeleteEventRunAtCursor(bool selectsRange, const uint8_t* knownRunEnd, bool* keptInPlace) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !gCurrentEvent) return 0;
  uint8_t* run = gCurrentEvent;
  uint8_t* end = ListEnd(list);
  bool oneEvent = (gEventCriteriaFlags & kCriteriaOneEventPerStep) != 0;
  uint8_t* p = knownRunEnd && knownRunEnd > run && knownRunEnd < end && !oneEvent ? const_cast<uint8_t*>(knownRunEnd) : run;
  FreedChildren freed;
  RunBounds bounds{gTimeSelection.start.tick, gTimeSelection.end.tick, SplitsNotesAtEdges()};
  if (!IsSelectionFilter(gCopyFilterProc))
    p = FindRunEnd<RunTest::kFilter>(p, end, bounds, oneEvent, &freed);
  else if (selectsRange)
    p = FindRunEnd<RunTest::kSelectsRange>(p, end, bounds, oneEvent, &freed);
  else
    p = FindRunEnd<RunTest::kSelection>(p, end, bounds, oneEvent, &freed);
  if (p == run) return 0;
  uint32_t runOffset = uint32_t(run - reinterpret_cast<uint8_t*>(HandleData(list)));
  uint32_t runLength = uint32_t(p - run);
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(list));
  // A run without references may stay where it is for the caller to replace: the walk goes
  // on behind it.
  if (keptInPlace && !oneEvent && !freed.any) {
    *keptInPlace = true;
    gCurrentEvent = base + runOffset + runLength;
    gCursorAdvanceArmed = 0;
    return runLength;
  }
  DetachUnreferencedChildren(freed);
  base = reinterpret_cast<uint8_t*>(HandleData(list));
  gCurrentEvent = base + runOffset;
  CloseGapAtCursor(gCurrentEvent, gCurrentEvent + runLength, list);
  return runLength;
}

void DeleteCursorEvent(bool disposeChild) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !gCurrentEvent || SeqEventTime(gCurrentEvent) == 0) return;
  uint32_t length = SeqEventLengthWithin(gCurrentEvent, uint32_t(ListEnd(list) - gCurrentEvent));
  if (length == 0) return;
  bool reference = SeqEventKind(gCurrentEvent) == kKindSequenceRef;
  uint16_t word = reference ? ReadU16BE(gCurrentEvent + kEventChildIndex) : kDeletedReference;
  int32_t offset = GetEventCursorOffset();
  CloseGapAtCursor(gCurrentEvent, gCurrentEvent + length, list);
  if (!disposeChild || !reference || word == kDeletedReference) return;
  // The removed record's bytes now lie beyond the list's end record: the walk below does not
  // see them.
  if (!IsChildSequenceReferenced(word)) DetachChildSequence(word);
  SetEventCursor(offset);
}

bool IsChildSequenceReferenced(uint16_t reference) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return false;
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint8_t* end = ListEnd(list);
  for (uint8_t* p = base; p < end && SeqEventTime(p) != 0;) {
    uint32_t length = SeqEventLengthWithin(p, uint32_t(end - p));
    if (length == 0) break;
    if (SeqEventKind(p) == kKindSequenceRef && ReadU16BE(p + kEventChildIndex) == reference) return true;
    p += length;
  }
  return false;
}

void DetachChildSequence(uint16_t reference) {
  if (reference / 4 >= kMaxChildSequences) return;
  uint8_t* event = gCurrentEvent;
  uint32_t removed = gRemovedEventBytes;
  uint8_t armed = gCursorAdvanceArmed;
  gFollowSongLinks = 0;
  if (PushSongContext() == noErr) {
    if (SelectChildSequence(reference / 4)) {
      // A playing clock lets go of the child first: it never finds the block disposed.
      UnlinkChildSongFromPlayback(gCurrentSongHandle);
      DisposeChildSequence(nullptr);
    }
    PopSongContext();
  }
  gFollowSongLinks = 1;
  gCurrentEvent = event;
  gRemovedEventBytes = removed;
  gCursorAdvanceArmed = armed;
}

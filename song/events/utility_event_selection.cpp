/*
 * Selects and deselects records of the current track's event list through bit 0 of their flags,
 * and widens the time selection and the note bounds to cover selected events. Every whole-list
 * pass goes through WalkCurrentTrackEvents, which points gCurrentEvent at each record before
 * visiting it, so ExtendSelectionToEvent, called inside a walk, reads the visited record; after a
 * walk gCurrentEvent is left on the last record visited.
 */
#include "song/events/event_filter_slots.h"
#include "song/events/utility_event_selection.h"

#include "platform/memory/memory.h"
#include "song/events/event_lists.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

// Start inverted, so the first note WidenNoteBounds sees sets both bounds.
uint8_t gSelectionLowNote = 127;
uint8_t gSelectionHighNote = 0;
uint8_t gEditorModeByte = 0;

namespace {

constexpr int16_t kMainEditorKind = 4;

// Calls visit for each record of the current track's list (locked for the walk) until it
// returns false; gCurrentEvent points at the record being visited.
template <typename Visit>
void WalkCurrentTrackEvents(uint8_t* from, Visit visit) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  // The prior state is restored afterwards instead of unlocking, so a list the caller had locked
  // stays locked.
  int8_t state = HGetState(list);
  HLock(list);
  uint8_t* start = reinterpret_cast<uint8_t*>(HandleData(list));
  uint8_t* limit = start + GetHandleSize(list);
  // One walk that stops where FindEventListEnd does: at the end record or a damaged record.
  for (uint8_t* e = from ? from : start; limit - e >= kEndRecordSize && SeqEventTime(e) != 0;) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(limit - e));
    if (length == 0) break;
    gCurrentEvent = e;
    if (!visit(e)) break;
    e += length;
  }
  HSetState(list, state);
}

void WidenNoteBounds(uint8_t note) {
  if (note < gSelectionLowNote) gSelectionLowNote = note;
  if (note > gSelectionHighNote) gSelectionHighNote = note;
}

}  // namespace

void ClearEventSelection() {
  WalkCurrentTrackEvents(nullptr, [](uint8_t* e) {
    // Only bit 0 is cleared; the mark bits stay.
    e[kEventFlags] &= uint8_t(~kEventSelected);
    return true;
  });
}

void SelectNotesWhere(EventPredicate keep) {
  WalkCurrentTrackEvents(nullptr, [keep](uint8_t* e) {
    if (SeqEventKind(e) == kKindNote && keep(e)) e[kEventFlags] |= kEventSelected;
    return true;
  });
}

bool IsCursorEventSelected() { return gCurrentEvent && IsEventSelected(gCurrentEvent); }

void UpdateCursorEventSelection(int32_t request) {
  if (!gCurrentEvent) return;
  uint8_t& flags = gCurrentEvent[kEventFlags];
  if ((request & 0x02) && (flags & kEventSelected))
    flags &= uint8_t(~kEventSelected);
  else if ((request & 0x04) && !(flags & kEventSelected))
    flags |= kEventSelected;
}

uint32_t GetEventEndTime(const uint8_t* event) {
  uint32_t time = SeqEventTime(event);
  if (SeqEventKind(event) == kKindNote) {
    uint16_t duration = GetNoteDuration(event);
    // A zero-length note still covers one tick: at 100 with duration 0 it ends at 101.
    return time + (duration < 1 ? 1 : duration);
  }
  if (SeqEventKind(event) == kKindSequenceRef) return time + GetEventLongDuration(event);
  return time + 1;
}

void ExtendSelectionToEvent(uint32_t t, bool /*useDrum*/) {
  // The start never goes below 1 and only moves earlier; the end only moves later.
  uint32_t start = gTimeSelection.start.tick < 1 ? 1 : gTimeSelection.start.tick;
  if (t < start) start = t;
  uint32_t end = gTimeSelection.end.tick;
  if (gCurrentEvent) {
    uint32_t eventEnd = GetEventEndTime(gCurrentEvent);
    if (eventEnd > end) end = eventEnd;
    if (SeqEventKind(gCurrentEvent) == kKindNote) WidenNoteBounds(gCurrentEvent[kEventData1]);
  }
  SetTimeRange(start, end);
}

void RecomputeSelectionFromEvents(bool collapse) {
  bool first = true;
  WalkCurrentTrackEvents(nullptr, [&](uint8_t* e) {
    if (!(e[kEventFlags] & kEventSelected)) return true;
    // With collapse, the first selected record replaces the range and resets the note bounds;
    // without it the existing range is only widened.
    if (first && collapse) {
      SetTimeRangeAt(SeqEventTime(e));
      gSelectionLowNote = 127;
      gSelectionHighNote = 0;
    }
    first = false;
    ExtendSelectionToEvent(SeqEventTime(e), false);
    return true;
  });
}

int32_t TestEventInSelection(const uint8_t* event, EventPredicate predicate) {
  bool accepted = predicate ? predicate(event) : true;
  return TestEventInRange(event, accepted, gTimeSelection.start.tick, gTimeSelection.end.tick);
}

bool SelectionTakesEveryEvent() { return GetFrontWindowKind() == kMainEditorKind || !gEditFilterProc; }

void SelectEventsInTimeSelection(int32_t toggle) {
  if (!GetCurrentTrackEventList() || !HasTimeSelection()) return;
  EventPredicate predicate = nullptr;  // every event
  // The edit filter the editing commands installed, outside the main editor.
  if (!SelectionTakesEveryEvent())
    predicate = [](const uint8_t* e) { return EventPassesFilter(gEditFilterProc, e); };
  uint8_t* from = nullptr;
  // Starting at the first record at or after the selection start means earlier notes that reach
  // into the selection are never met.
  if (gEditorModeByte & 0x80)
    from = SeekEventList(GetCurrentTrackEventsPtr(), int32_t(gTimeSelection.start.tick));
  // Without a filter nothing in the walk changes the selection: its bounds are read once.
  uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  WalkCurrentTrackEvents(from, [&](uint8_t* e) {
    // With a filter, TestEventInSelection reads gTimeSelection afresh at each record. When mode
    // bit 7 is clear, a note before the start is taken if it ends after it: with a selection
    // 100..200, a note at 90 lasting 20 ends at 110 and is selected.
    int32_t result = predicate ? TestEventInSelection(e, predicate) : TestEventInRange(e, true, start, end);
    if (result < 0) return false;
    if (result == 1) {
      if (toggle)
        e[kEventFlags] ^= kEventSelected;
      else
        e[kEventFlags] |= kEventSelected;
    }
    return true;
  });
}

// The front window's event filters are installed by the editing commands once they exist.
void SelectEventsInRange() { SelectEventsInTimeSelection(0); }

void ToggleEventsInRange() { SelectEventsInTimeSelection(1); }

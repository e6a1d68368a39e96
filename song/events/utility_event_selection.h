// Selecting events of the current track by time, and the time-selection tests.
#pragma once

#include <cstdint>

#include "song/events/seq_event.h"

using EventPredicate = bool (*)(const uint8_t* event);

void ClearEventSelection();
// Selects every note of the current track that keep accepts, at any time.
void SelectNotesWhere(EventPredicate keep);
// Selected and not excluded by either mark.
inline bool IsEventSelected(const uint8_t* event) {
  constexpr uint8_t kSelectionExcluded = kEventSelected | kEventMarks;
  return (event[kEventFlags] & kSelectionExcluded) == kEventSelected;
}
bool IsCursorEventSelected();
// Request bit 1 deselects a selected cursor event, bit 2 selects an unselected one.
void UpdateCursorEventSelection(int32_t request);
uint32_t GetEventEndTime(const uint8_t* event);
void ExtendSelectionToEvent(uint32_t t, bool useDrum);
void RecomputeSelectionFromEvents(bool collapse);
// 1 inside, 0 not taken, -1 stop the walk.
int32_t TestEventInSelection(const uint8_t* event, EventPredicate predicate);
void SelectEventsInTimeSelection(int32_t toggle);
// Whether SelectEventsInTimeSelection takes every event it meets (no edit filter applies):
// then a walk over the list from its start can select as it goes
// (SelectEventIfInTimeSelection) instead of walking the list first.
bool SelectionTakesEveryEvent();
void SelectEventsInRange();
void ToggleEventsInRange();

// The note range that ExtendSelectionToEvent widens (low and high note of the selection).
extern uint8_t gSelectionLowNote;
extern uint8_t gSelectionHighNote;
// The editor's mode byte (bit 7: walks start at the selection start).
extern uint8_t gEditorModeByte;

// How SelectEventsInTimeSelection judges an event it takes, over the selection start..end:
// 1 select it, 0 pass over it, -1 stop the walk.
inline int32_t TestEventInRange(const uint8_t* event, bool accepted, uint32_t start, uint32_t end) {
  uint32_t time = SeqEventTime(event);
  if (time != 0 && start <= time && time < end) return accepted ? 1 : 0;
  if (time == 0 || time >= end || gEditorModeByte >= 128) return -1;
  if (SeqEventKind(event) == kKindNote && accepted && GetEventEndTime(event) > start) return 1;
  return 0;
}

// What SelectEventsInTimeSelection (0) does to an event when SelectionTakesEveryEvent.
inline void SelectEventIfInTimeSelection(uint8_t* event, uint32_t start, uint32_t end) {
  if (TestEventInRange(event, true, start, end) == 1) event[kEventFlags] |= kEventSelected;
}

// Time selection tests.
bool IsTimeInSelection(uint32_t t);
bool HasTimeSelection();
// Negative: the time display shows samples, so HasTimeSelection compares sample words.
extern int8_t gTimeDisplayMode;

/*
 * Saves the time selection and copy filter, sets the given range and the filter the record picks,
 * runs the step, then restores both before returning the step's answer.
 */
#include "editing/edit_range.h"

#include "editing/event_filters.h"
#include "song/events/event_filter_slots.h"
#include "song/events/time_selection.h"

int32_t RunWithEditRange(int32_t (*step)(void*), const EditRangeRecord& record, uint32_t start,
                         uint32_t end) {
  const TimeSelection keptSelection = gTimeSelection;
  const EventFilterProc keptCopy = gCopyFilterProc;
  SetTimeRange(start, end);
  gCopyFilterProc = record.selectedOnly ? SelectedEventFilter : AcceptAllEvents;
  const int32_t result = step(record.argument);
  gCopyFilterProc = keptCopy;
  gTimeSelection = keptSelection;
  return result;
}

/*
 * Deletes repeated note-ons from the current track in one bracketed edit. RemoveTrackEventsWhere
 * asks IsDoubledNoteOn about each event, and the walk remembers, for each note number, the tick of
 * the last kept note-on.
 */
#include "performance/zodaruzi/doubled_notes.h"

#include <algorithm>

#include "performance/zodaruzi/rhythm_events.h"
#include "song/events/event_filter_slots.h"
#include "song/events/seq_event.h"
#include "song/model/track_edit_brackets.h"

uint8_t gDoubledNoteWindow = 0;

namespace {

struct DoubledNoteWalk {
  int32_t last[128] = {};  // tick of the last kept note-on of each number, 0 none
};

bool IsDoubledNoteOn(uint8_t* event, void* context) {
  auto* walk = static_cast<DoubledNoteWalk*>(context);
  int32_t tick = int32_t(SeqEventTime(event));
  if (uint32_t(tick) < RhythmSelectionStart() || uint32_t(tick) >= RhythmSelectionEnd()) return false;
  if (!EventPassesFilter(gCopyFilterProc, event)) return false;
  if (SeqEventKind(event) != kKindNote) return false;
  int32_t& last = walk->last[event[kEventData1] & 0x7F];
  int32_t window = gDoubledNoteWindow;
  // With window 2 and a kept note at 100, notes at 98..102 are removed; one at 103 is kept and
  // becomes the last.
  if (last != 0 && tick >= last - window && tick <= last + window) return true;
  last = tick;
  return false;
}

}  // namespace

void RemoveDoubledNotes() {
  DoubledNoteWalk walk;
  if (BeginTrackEdit() != noErr) return;
  RemoveTrackEventsWhere(IsDoubledNoteOn, &walk);
  EndTrackEdit();
}

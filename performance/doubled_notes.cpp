#include "performance/doubled_notes.h"

#include "editing/event_cursor.h"
#include "editing/time_range_clear.h"
#include "song/events/event_filter_slots.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"

uint8_t gDoubledNoteWindow = 0;

namespace {

constexpr uint8_t kNoteOnCommand = 0x90;
constexpr int32_t kNoteNumbers = 128;

// The tick of the last kept note-on of each number; 0: none yet (song ticks start at 1).
int32_t gLastKeptNoteTick[kNoteNumbers] = {};

// The copy filter's answer, asked with the walk's removed-byte count set aside.
bool CopyFilterTakes() {
  uint32_t removed = gRemovedEventBytes;
  gRemovedEventBytes = 0;
  bool takes = RunEventFilter(gCopyFilterProc);
  gRemovedEventBytes = removed;
  return takes;
}

}  // namespace

int32_t IsDoubledNoteOn() {
  if (!gCurrentEvent || !CopyFilterTakes()) return 0;
  if (gEventCommand != kNoteOnCommand) return 0;
  int32_t note = gCurrentEvent[kEventData1] & 0x7F;
  int64_t tick = SeqEventTime(gCurrentEvent);
  int64_t last = gLastKeptNoteTick[note], window = gDoubledNoteWindow;
  if (last != 0 && tick >= last - window && tick <= last + window) return 1;
  gLastKeptNoteTick[note] = int32_t(tick);
  return 0;
}

void RemoveDoubledNotes() {
  for (int32_t& tick : gLastKeptNoteTick) tick = 0;
  if (BeginTrackEdit() != 0) return;
  DeleteMatchingEventsInRange(gTimeSelection.start.tick, gTimeSelection.end.tick, IsDoubledNoteOn);
  EndTrackEdit();
}

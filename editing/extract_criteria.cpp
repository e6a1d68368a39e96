/*
 * Extracts events by the remembered criteria. ExtractByCriteria installs ExtractFilter as the copy
 * filter and keeps the filter that was in force in gFilterInForce, which runs first, so the
 * ordinary clipboard copy takes only matching events. With kExtractRemove the same filter then
 * drives one undoable pass that compacts each track's list in place. The saved filters and paste
 * options are put back afterwards.
 */
#include "editing/extract_criteria.h"

#include <cstring>

#include "base/iteration_abort.h"
#include "editing/clipboard/clipboard_copy.h"
#include "editing/edit_commands.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editing/clipboard/paste_options.h"
#include "editing/transforms/channel_change.h"
#include "editing/transforms/note_maps.h"
#include "platform/memory/memory.h"
#include "song/events/event_filter_slots.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

ExtractCriteria gExtractCriteria;

namespace {

constexpr uint8_t kClipboardKindTracks = 1;
constexpr int32_t kUndoKindExtract = 9;
constexpr uint8_t kModulationController = 1;

EventFilterProc gFilterInForce = nullptr;

bool NoteOutsideScale(uint8_t note) {
  // The scale is loaded again for each note from the remembered preset and key; a non-zero offset
  // means the note lies on none of the scale's steps.
  ScaleSteps scale = LoadScaleSteps(gExtractCriteria.scalePreset, gExtractCriteria.scaleKey);
  int32_t index = 0, offset = 0;
  LocateNoteInScaleSteps(scale, note, &index, &offset);
  return offset != 0;
}

bool ControllerTaken(uint8_t number) {
  const ExtractCriteria& c = gExtractCriteria;
  // Modulation goes with its own box, and whenever no controller numbers narrow the choice,
  // whatever the other boxes say.
  if (number == kModulationController)
    return (c.kindMask & kExtractModulation) || !(c.flags & kExtractOnlyControllers);
  if (!(c.kindMask & kExtractControllers)) return false;
  // With the only-controllers flag and numbers 7 and 10, controller 7 is taken and 11 is not.
  return !(c.flags & kExtractOnlyControllers) || number == c.controllers[0] || number == c.controllers[1];
}

// The copy filter in force, then the criteria.
int32_t ExtractFilter() {
  // Returns 1 or 0 like the filter procedures it stands in for, and tests gCurrentEvent, so
  // callers must set the cursor first.
  if (gFilterInForce && !RunEventFilter(gFilterInForce)) return 0;
  return gCurrentEvent && ExtractCriteriaTake(gCurrentEvent) ? 1 : 0;
}

// The matching records of the current track's list in the time selection are moved out;
// the others close up behind the last one kept. The bytes removed.
uint32_t CompactTrackEvents() {
  Handle list = GetCurrentTrackEventList();
  if (!list) return 0;
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint8_t* end = base + GetHandleSize(list);
  uint8_t* read = base;
  uint8_t* write = base;
  const uint32_t start = gTimeSelection.start.tick, stop = gTimeSelection.end.tick;
  // Kept records slide down to write while read walks on. With records of, say, 6, 12 (taken) and
  // 6 bytes, the third moves to offset 6, write ends at 12 and read at 24, so 12 bytes are removed
  // and the tail from 24 moves to 12.
  while (read < end) {
    uint32_t length = SeqEventLengthWithin(read, uint32_t(end - read));
    if (length == 0 || SeqEventTime(read) == 0) break;  // the end record, or a damaged record
    // The cursor is set on each record because ExtractFilter and the held filter read it; the time
    // tested comes back from SplitCursorEvent.
    SetCurrentEvent(read);
    uint32_t t = SplitCursorEvent();
    // Half-open: a record at stop is kept.
    bool take = t >= start && t < stop && ExtractFilter();
    if (!take) {
      if (write != read) std::memmove(write, read, length);
      write += length;
    }
    read += length;
  }
  uint32_t removed = uint32_t(read - write);
  // The end record and whatever follows it move down behind the last kept record.
  if (removed > 0) std::memmove(write, read, size_t(end - read));
  return removed;
}

int32_t RemoveFromTrack(void*) {
  // A track whose edit cannot begin is skipped untouched.
  if (BeginTrackEdit() != noErr) return 0;
  uint32_t removed = CompactTrackEvents();
  if (removed > 0) ShrinkCurrentTrackEvents(removed);
  EndTrackEdit();
  // The track's end is computed again only after the edit closes and only when something went.
  if (removed > 0) ComputeTrackEnd();
  return 0;
}

int32_t RemoveMatchingEvents(void*) {
  SetCurrentUndoKind(kUndoKindExtract);
  // The iteration moves the current track, so it is saved and restored.
  int32_t current = GetCurrentTrackIndex();
  ForEachTrackWithEvents(RemoveFromTrack, nullptr);
  SetCurrentTrackIndex(current);
  SetSongModified();
  UpdateSongEnd();
  return 1;
}

bool CopyMatchingEvents() {
  gIterationAbort = 0;
  if (ClipboardCommandMode2(kClipboardKindTracks, kClipboardRecordSize) != noErr) return false;
  FillClipboardHeader(0);
  CopyTrackEventsToClipboard();
  // An aborted copy drops its clipboard and returns false, so nothing is removed.
  if (!gIterationAbort) return true;
  ClipboardCommand(true, true);
  return false;
}

}  // namespace

bool ExtractCriteriaTake(const uint8_t* event) {
  const ExtractCriteria& c = gExtractCriteria;
  uint8_t kind = SeqEventKind(event);
  // The channel test applies only to kinds from kKindNote up and compares with the low four bits
  // of gRememberedChannel.
  if ((c.flags & kExtractOnlyChannel) && kind >= kKindNote && EventChannel(event) != (gRememberedChannel & 0x0F))
    return false;
  uint8_t d1 = event[kEventData1];
  switch (kind) {
    case kKindNote:
      if (!(c.kindMask & kExtractNotes)) return false;
      // The range is inclusive at both ends; without kExtractNoteRange a note is taken only when
      // it lies outside the scale.
      if (c.flags & kExtractNoteRange) return d1 >= c.lowNote && d1 <= c.highNote;
      return NoteOutsideScale(d1);
    case kKindPolyPressure:
      return (c.kindMask & kExtractPolyPressure) && (!(c.flags & kExtractPolyKey) || d1 == gFilterPolyKey);
    case kKindController: return ControllerTaken(d1);
    case kKindProgram: return (c.kindMask & kExtractPrograms) != 0;
    case kKindChannelPressure: return (c.kindMask & kExtractChannelPressure) != 0;
    case kKindPitchBend: return (c.kindMask & kExtractPitchBend) != 0;
    case kKindVariable: return (c.kindMask & kExtractSysEx) != 0;
    default: return false;
  }
}

void ExtractByCriteria() {
  if (!RequireTimeSelection()) return;
  SavedEventFilters filters = SaveEventFilters();
  uint8_t options = gPasteOptions;
  gPasteOptions |= kPasteNoSplit;  // an extraction takes whole events that start in the selection
  gFilterInForce = gCopyFilterProc;
  gCopyFilterProc = ExtractFilter;
  // Removal runs before the filters are restored, so ExtractFilter still decides which records go.
  if (CopyMatchingEvents() && (gExtractCriteria.kindMask & kExtractRemove))
    RunUndoableEdit(RemoveMatchingEvents);
  RestoreEventFilters(filters);
  gPasteOptions = options;
  gFilterInForce = nullptr;
  // Both the editor and the event list are redrawn, whether or not anything was removed.
  InvalidateEditorWindow();
  RedrawEventListWindow();
}

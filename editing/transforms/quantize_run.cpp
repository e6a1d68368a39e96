/*
 * Runs a quantize settings record over the time selection. RunQuantize rejects a zero grid, and a
 * record with neither starts nor durations chosen. For a groove kind it loads the groove once,
 * before anything changes. It then runs ApplyGrooveTemplate on each track, either as one undoable
 * transform or directly over every track with events and its child sequences.
 */
#include "editing/transforms/quantize_run.h"

#include <vector>

#include "editing/transforms/quantize_grid.h"
#include "editing/transforms/transform_frame.h"
#include "base/error_report.h"
#include "song/events/event_sort.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

void QuantizeTrackToGrid(const QuantizeSettings* s) {
  if (!GetCurrentTrackEventList() || BeginTrackEdit() != noErr) return;
  // The events stay locked while raw note pointers are collected and rewritten. Sorting waits
  // until after unlocking, and happens only when a start moved.
  LockCurrentTrackEvents();
  std::vector<uint8_t*> notes;
  CollectSelectionNotes(&notes);
  bool moved = false;
  uint32_t last = QuantizeNotesToGrid(s, notes, &moved);
  UnlockCurrentTrackEvents();
  if (moved) SortTrackEvents();
  // last is 0 when no note was collected, and then the track length is left alone.
  if (last) TrackLengthAtLeast(last);
  EndTrackEdit();
}

// The groove of a groove kind is looked at before any track changes, so that a missing one is
// reported once and nothing moves; false (error text 34 shown) when it is missing, malformed
// or holds no note-on.
bool GrooveIsUsable(QuantizeRun* run) {
  QuantizeSettings* s = run->settings;
  const uint8_t kind = GetQuantizeByte(s, kQuantizeKind);
  bool found = kind == kQuantizeKindResource
                   ? LoadGrooveResource(int16_t(GetQuantizeI16(s, kQuantizeGrooveId)), &run->groove) == noErr
                   : LoadTrackGroove(GetQuantizeI16(s, kQuantizeGrooveTrack) & 0xFFFF, &run->groove);
  if (!found || run->groove.notes.empty()) {
    ReportAppErrorText(kGrooveNoNotesText);
    return false;
  }
  return true;
}

int32_t ApplyToTrackAndChildren(void* run) {
  ApplyGrooveTemplate(run);
  ApplyToChildSequences(ApplyGrooveTemplate, run);
  return 0;
}

}  // namespace

int32_t ApplyGrooveTemplate(void* arg) {
  QuantizeRun* run = static_cast<QuantizeRun*>(arg);
  switch (GetQuantizeByte(run->settings, kQuantizeKind)) {
    case kQuantizeKindGrid: QuantizeTrackToGrid(run->settings); break;
    case kQuantizeKindResource: ApplyGrooveResource(run->settings); break;
    case kQuantizeKindTrack: ApplyTrackGroove(run->settings, 0); break;
    default: break;
  }
  return 0;
}

bool RunQuantize(QuantizeSettings* settings, bool undoable) {
  const uint8_t kind = GetQuantizeByte(settings, kQuantizeKind);
  // A zero grid answers false without any message.
  if (kind == kQuantizeKindGrid && GetQuantizeU32(settings, kQuantizeGrid) == 0) return false;
  if ((GetQuantizeByte(settings, kQuantizeFlags) & (kQuantizeStarts | kQuantizeDurations)) == 0) {
    ReportAppErrorText(kNothingToQuantizeText);
    return false;
  }
  QuantizeRun run{settings, {}};
  if (kind != kQuantizeKindGrid && !GrooveIsUsable(&run)) return false;
  if (undoable) return ApplyTransformToSelection(kUndoKindQuantize, ApplyGrooveTemplate, &run);
  SetSongModified();
  ForEachTrackWithEvents(ApplyToTrackAndChildren, &run);
  RedrawAll(0);
  // The direct pass marks the song modified and redraws it, but still answers false; true comes
  // only from the undoable step.
  return false;
}

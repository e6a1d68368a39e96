/*
 * Moves the time selection and what lies inside it by a signed amount of ticks or, at audio zoom
 * levels, samples. ApplyShift turns a sample amount into ticks and runs RunShift as one undoable
 * edit. In that edit either the focused plug-in's automation points move, or every selected track
 * has its audio and events moved. Only after that does the selection itself move, so every track
 * reads the same unshifted range. NudgeSelectionWith builds the request from the nudge amount and
 * the zoom, or moves only the selection or the conductor records instead.
 */
#include "editing/transforms/shift_apply.h"

#include <algorithm>

#include "audio/regions/region_track_edits.h"
#include "editing/event_cursor.h"
#include "editing/nudge_amount.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/transform_menu.h"
#include "base/modifier_keys.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/focused_plugin.h"
#include "editors/automation/point_list_edits.h"
#include "editors/automation/rack_focus.h"
#include "editors/timeline/timeline_axis.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// The shift dialog's remembered amount in ticks, negative for backward; it prefills the next
// opening.
int32_t gLastShiftAmount = 0;
// The new tick of the first event moved by the current shift, across all tracks. ApplyShift clears
// it to 0 before each run, and ShiftTrackEvents sets it only while it is still 0.
uint32_t gShiftAnchorTick = 0;

namespace {

// In these two values of gCurrentViewMode a nudge moves conductor records rather than track data.
constexpr int16_t kTempoView = 8;
constexpr int16_t kMasterVolumeView = 15;
constexpr int32_t kMaxTick = 0x7ffffffe;

// The result stays within 1..kMaxTick and is never 0, because a tick of 0 stops the event walks in
// this file. Example: tick 5 shifted by -10 gives 1.
uint32_t MovedTick(uint32_t tick, int64_t amount) {
  return uint32_t(std::clamp<int64_t>(int64_t(tick) + amount, 1, kMaxTick));
}

// The track's audio moves with its events: the material of the selection goes amount later
// (or earlier), over what lay there; the rest of the track stays where it is.
void ShiftTrackAudio(int32_t amount) {
  if (amount == 0 || !CurrentTrackAudio()) return;
  uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  // Forward, with d = 10 and a selection of 100..200: silence over 100..110 pushes everything from
  // 100 on by 10. What lay at 200..210 then sits at 210..220, the span the second call is given,
  // and that call runs only when the insert succeeded.
  if (amount > 0) {
    uint32_t d = uint32_t(amount);
    if (InsertSilenceAtTicks(start, MovedTick(start, d)) == noErr)
      SetRegionRangeAtTicks(MovedTick(end, d), MovedTick(end, 2 * int64_t(d)), true, false);
    return;
  }
  // Backward, the shift is cut at tick 1, so d can be less than -amount: start 5 with amount -10
  // gives from 1 and d 4. With d 0 (start already at 1) nothing is done.
  uint32_t from = MovedTick(start, amount);
  uint32_t d = start - from;
  // Silence over end - d..end is inserted only when the call on from..start succeeds.
  if (d == 0 || SetRegionRangeAtTicks(from, start, true, false) != noErr) return;
  InsertSilenceAtTicks(end - d, end);
}

// Moves the current track's events from the selection start to before its end, leaving out those
// the copy filter refuses. It keeps the largest new note end so the track length can grow to cover
// it. A track whose list is missing or whose edit cannot begin is left as it is.
void ShiftTrackEvents(int32_t amount) {
  if (!GetCurrentTrackEventList() || BeginTrackEdit() != noErr) return;
  uint32_t end = gTimeSelection.end.tick;
  uint32_t largestEnd = 0;
  bool moved = false;
  for (TargetCurrentTrack(); gCurrentEvent; NextEvent()) {
    uint32_t tick = SplitCursorEvent();
    // A tick of 0, or one at or past the selection end, ends the walk.
    if (tick == 0 || tick >= end) break;
    if (!CopyFilterTakesEvent()) continue;
    uint32_t newTick = MovedTick(tick, amount);
    if (gShiftAnchorTick == 0) gShiftAnchorTick = newTick;
    InitCurrentEventHeader(newTick);
    // Only notes reach beyond their tick; other events count with length 0.
    uint32_t length = SeqEventKind(gCurrentEvent) == kKindNote ? GetNoteDuration(gCurrentEvent) : 0;
    largestEnd = std::max(largestEnd, newTick + length);
    moved = true;
  }
  // Moved events may now sit out of tick order among unmoved ones, so the list is sorted. Both
  // steps are skipped when nothing moved.
  if (moved) {
    SortTrackEvents();
    UpdateTrackEnd(largestEnd);
  }
  EndTrackEdit();
}

// Per-track callback for ForEachSelectedTrackWithData. Audio goes first, and both halves read the
// selection before RunShift moves it.
int32_t ShiftTrack(void* context) {
  const auto* request = static_cast<const ShiftRequest*>(context);
  ShiftTrackAudio(request->ticks);
  ShiftTrackEvents(request->ticks);
  return 0;
}

// The focused plug-in's points of the selection (in samples).
void ShiftFocusedAutomation(const ShiftRequest& request) {
  Handle list = GetReferencedPointList(GetFocusedAutomationListRef());
  if (!list) return;
  // A sample amount is used as given. A tick amount becomes the distance between the sample
  // positions of the start and the moved start, so the conversion follows the tempo at that place.
  int64_t delta = request.samples != 0 ? request.samples
                                       : TickToSamplePosition(int32_t(MovedTick(gTimeSelection.start.tick, request.ticks)),
                                                              GetTimelineSampleRate()) -
                                             TickToSamplePosition(int32_t(gTimeSelection.start.tick), GetTimelineSampleRate());
  ShiftPointsFrom(list, gTimeSelection.start.sample, gTimeSelection.end.sample, delta, kPointMaskPlugin,
                  GetPanePluginIndex());
}

// Body of the undoable edit. The automation request touches no track data, and the time selection
// moves last so that every per-track step sees the old range.
int32_t RunShift(void* context) {
  const auto* request = static_cast<const ShiftRequest*>(context);
  SetCurrentUndoKind(kUndoKindShift);
  if (request->automation) ShiftFocusedAutomation(*request);
  else ForEachSelectedTrackWithData(ShiftTrack, context);
  ShiftTimeSelection(request->ticks, request->samples);
  return 0;
}

// Zoom levels -5..-1 are the ones at which nudges also carry a sample amount.
bool IsAudioZoom() { return gZoomLevel >= -5 && gZoomLevel <= -1; }

}  // namespace

// One pixel is 2^(zoom + 5) samples: zoom -5 gives 1 and zoom -1 gives 16, so 3 pixels at zoom -3
// give 12. Outside audio zoom the answer is 0, which callers read as no sample amount.
int64_t NudgeSamplesAtZoom(int32_t pixels) {
  if (!IsAudioZoom()) return 0;
  return int64_t(pixels) << (gZoomLevel + 5);
}

// A nonzero sample amount wins and moves both ends by samples, each clamped at 0, keeping the
// start's rate when it has one. Otherwise the ends move by ticks through MovedTick.
void ShiftTimeSelection(int32_t ticks, int64_t samples) {
  TimePosition start = gTimeSelection.start, end = gTimeSelection.end;
  if (samples != 0) {
    int64_t a = std::max<int64_t>(0, int64_t(start.sample) + samples);
    int64_t b = std::max<int64_t>(0, int64_t(end.sample) + samples);
    SetTimeRangeFromSamples(uint64_t(a), uint64_t(b), start.rate > 0 ? start.rate : GetTimelineSampleRate());
    return;
  }
  SetTimeRange(MovedTick(start.tick, ticks), MovedTick(end.tick, ticks));
}

// With a sample amount, the tick amount is recomputed as the tick of the moved start minus the
// start tick, so events move by the same time as the selection and automation. Answers 1 when the
// undoable step ran and 0 when it could not be opened.
int32_t ApplyShift(const ShiftRequest& request) {
  ShiftRequest r = request;
  if (r.samples != 0) {
    float rate = GetTimelineSampleRate();
    int64_t target = std::max<int64_t>(0, int64_t(gTimeSelection.start.sample) + r.samples);
    r.ticks = int32_t(int64_t(SamplePositionToTick(target, rate)) - int64_t(gTimeSelection.start.tick));
  }
  gShiftAnchorTick = 0;
  int32_t ran = RunUndoableEdit(RunShift, &r);
  if (!ran) return 0;
  SetSongModified();
  RedrawAll(0);
  return 1;
}

// With option held, only the selection moves, by its own length: in samples below zoom 0,
// otherwise in ticks. It does not move leftward once its start is at tick 1 or 0. Without option,
// a selection shifts its contents: tempo and master-volume views move conductor records by the
// tick amount, and other views go through ApplyShift. With no selection, the selection bounds
// alone move, and only for a nonzero amount.
void NudgeSelectionWith(int32_t direction, bool option) {
  direction = direction < 0 ? -1 : 1;
  uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  if (option) {
    if (direction < 0 && start <= 1) return;
    if (gZoomLevel < 0) ShiftTimeSelection(0, direction * int64_t(gTimeSelection.end.sample - gTimeSelection.start.sample));
    else ShiftTimeSelection(direction * int32_t(std::min<uint32_t>(end - start, kMaxTick)), 0);
    RedrawAll(0);
    return;
  }
  ShiftRequest request;
  request.ticks = direction * GetNudgeAmount();
  if (IsAudioZoom()) request.samples = direction * NudgeSamplesAtZoom(1);
  if (HasTimeSelection()) {
    if (gCurrentViewMode == kTempoView || gCurrentViewMode == kMasterVolumeView) {
      MoveConductorRecordsInSelection(request.ticks, gCurrentViewMode);
      SetSongModified();
    } else {
      ApplyShift(request);
    }
  } else if (request.ticks != 0 || request.samples != 0) {
    ShiftTimeSelection(request.ticks, request.samples);
  }
  RedrawAll(0);
}

void NudgeSelection(int32_t direction) { NudgeSelectionWith(direction, IsOptionModifierDown()); }

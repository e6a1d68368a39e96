/*
 * Turns a click or drag at a tick in the main editor into the time selection and, for note and
 * drum views, the pitch range that goes with it. SnapSelectionStart and SnapSelectionEnd round a
 * tick down and up to a beat, a bar or a multiple of the bars per ruler label, but only when the
 * click landed in the ruler. SetSelectionFromDrag and ClickTimeSelection use them to write the
 * range through SetTimeRange. BeginEditorSelection runs on a click: it ends any drum-row
 * selection, sets the time range, then picks a pitch range or drum rows from the pitch under the
 * pointer.
 */
#include "editors/selection/time_selection_drag.h"

#include <algorithm>

#include "editors/panes/drum_list_names.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "song/conductor/conductor_map.h"
#include "song/events/time_selection.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_selection.h"
#include "song/model/window_redraw.h"

namespace {

// Beats snap below this zoom when a label covers a single bar.
constexpr int16_t kBeatSnapZoomLimit = 7;

// Beats are the snap unit only when the click missed a bar label, each label covers at most one
// bar, and the zoom is below the limit; otherwise bars are.
bool SnapsToBeats() { return !gBarLabelHit && BarsPerLabel(gZoomLevel) <= 1 && gZoomLevel < kBeatSnapZoomLimit; }

// Writes the tick's offset into its beat to tickInBeat and answers the beat's first tick: tick 500
// with offset 20 gives 480.
int32_t BeatStart(int32_t tick, int32_t* tickInBeat) {
  int32_t bar = 0, beat = 0;
  TickToBarBeatTick(tick, &bar, &beat, tickInBeat);
  return tick - *tickInBeat;
}

// The bar step for snapping: the label's bar count (at least 1) when the click hit a bar label,
// else single bars.
int32_t LabelStep() { return gBarLabelHit ? std::max<int32_t>(1, BarsPerLabel(gZoomLevel)) : 1; }

// BeginEditorSelection sets a single-pitch range only when this count is exactly 1.
int32_t CountSelectedTracks() {
  int32_t n = 0;
  for (int32_t slot = 0; slot < 48; ++slot) n += IsTrackSlotSelected(slot);
  return n;
}

}  // namespace

int32_t SnapSelectionStart(int32_t tick) {
  // Outside the ruler the tick passes through as it is, not even clamped to 1.
  if (!gClickInRuler) return tick;
  tick = std::max<int32_t>(tick, 1);
  int32_t inBeat = 0;
  if (SnapsToBeats()) return BeatStart(tick, &inBeat);
  int32_t step = LabelStep();
  // Integer division floors the bar to a multiple of step: with a step of 4, bar 7 becomes bar 4.
  return BarToTick(TickToBar(tick) / step * step);
}

int32_t SnapSelectionEnd(int32_t tick) {
  if (!gClickInRuler) return tick;
  tick = std::max<int32_t>(tick, 1);
  int32_t inBeat = 0;
  if (SnapsToBeats()) {
    int32_t start = BeatStart(tick, &inBeat);
    // A tick on a beat boundary stays; otherwise the end is the next beat, at least one tick past
    // the beat's start.
    return inBeat == 0 ? tick : start + std::max<int32_t>(1, gConductorState.ticksPerBeat);
  }
  int32_t step = LabelStep();
  if (step <= 1) return BarToTick(TickToBarRoundedUp(tick));
  // Labelled bars: the bar after the tick's bar, rounded up to a multiple of step; with a step of
  // 4, bar 5 gives 6 and then 8.
  int32_t bar = TickToBar(tick) + 1;
  return BarToTick((bar + step - 1) / step * step);
}

void SetSelectionFromDrag(int32_t a, int32_t b, bool extend) {
  int32_t start = SnapSelectionStart(std::min(a, b));
  // Extending forward keeps the raw end b, so the end follows the pointer unsnapped; a backward
  // drag snaps both ends.
  int32_t end = extend && b >= a ? b : SnapSelectionEnd(std::max(a, b));
  // Both ends are clamped to 1 before the unsigned conversion, so a negative tick cannot wrap.
  SetTimeRange(uint32_t(std::max<int32_t>(start, 1)), uint32_t(std::max<int32_t>(end, 1)));
}

int32_t ClickTimeSelection(int32_t tick, bool extend) {
  tick = std::max<int32_t>(tick, 1);
  if (!extend) {
    SetTimeRange(uint32_t(SnapSelectionStart(tick)), uint32_t(SnapSelectionEnd(tick)));
    return tick;
  }
  uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  bool inside = uint32_t(tick) >= start && uint32_t(tick) < end;
  // Inside the selection the pivot is its middle, outside it is the end: with 100..200, a click at
  // 120 moves the start, at 170 the end, and at 50 the start.
  uint32_t pivot = inside ? start + (end - start) / 2 : end;
  if (uint32_t(tick) > pivot)
    end = uint32_t(SnapSelectionEnd(tick));
  else
    start = uint32_t(SnapSelectionStart(tick));
  // Ordering the ends again keeps the range valid if a snapped end crosses the other.
  SetTimeRange(std::min(start, end), std::max(start, end));
  return tick;
}

namespace {

// A click on a drum row selects that row, a shift-click the rows from the selected ones to it:
// rows, not the notes between the ends, for the rows need not run in note order.
void SelectDrumRows(uint8_t note, bool extend) {
  // A row of 0 or less leaves the selection as it is.
  int16_t row = int16_t(DrumRowOfNote(note));
  if (row <= 0) return;
  int16_t first = row, last = row, wasFirst = 0, wasLast = 0;
  // GetClickDrumRows answers whether rows are selected; the new row then unites with their span.
  if (extend && GetClickDrumRows(&wasFirst, &wasLast)) {
    first = std::min(first, wasFirst);
    last = std::max(last, wasLast);
  } else if (extend && gFilterLowNote == 0 && gFilterHighNote == 127) {
    return;  // whole panes stay whole
  }
  uint8_t low = 127, high = 0;
  // The pitch range spans the lowest and highest notes of every row in the span, skipping rows
  // whose note is negative.
  for (int16_t r = first; r <= last; ++r) {
    int16_t n = DrumNoteOfRow(r);
    if (n < 0) continue;
    low = std::min(low, uint8_t(n));
    high = std::max(high, uint8_t(n));
  }
  SetClickDrumRows(first, last, low, high);
}

}  // namespace

int16_t BeginEditorSelection(int32_t tick, int16_t pitch, bool extend, bool noteOrDrumView) {
  // A selection made in the notes ends a selection of drum rows.
  if (ClearDrumRowSelection()) {
    ResetClickPitchRange();
    InvalidateEditorWindow();
  }
  ClickTimeSelection(tick, extend);
  // Only note and drum views in the pitch-range pointer mode, clicked outside the ruler, pick
  // pitches; every other case answers 1 with the time range alone.
  if (!noteOrDrumView || gPointerMode != kPitchRangePointerMode || gClickInRuler) return 1;
  if (pitch < 0) {  // off a drum view's rows: the whole pane
    if (!extend) ResetClickPitchRange();
    return 1;
  }
  // Pitches above 127 are clamped to 127.
  uint8_t p = uint8_t(std::min<int16_t>(pitch, 127));
  // A fresh single pitch needs exactly one selected track; 0 tells the caller the pitch range was
  // not set, though the time range already was.
  if (!extend && CountSelectedTracks() != 1) return 0;
  if (PaneShowsDrumMap()) {
    SelectDrumRows(p, extend);
    return 1;
  }
  // Without extend the range is the single pitch; with extend the current filter range grows to
  // take it in.
  if (!extend) SetClickDrumRows(0, 0, p, p);
  else SetClickDrumRows(0, 0, std::min(gFilterLowNote, p), std::max(gFilterHighNote, p));
  return 1;
}

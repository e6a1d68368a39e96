#include "editors/panes/selection_hilite.h"

#include <algorithm>

#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/pane_content.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/time_selection.h"
#include "song/model/region_lists.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"


namespace {

constexpr uint8_t kHighestPitch = 127;

int32_t SelectionX(const TimePosition& at) {
  if (gZoomLevel < 0) return SamplePositionToX(at.sample, gTimelineLeftSample);
  return TimeToX(int32_t(std::min<uint32_t>(std::max<uint32_t>(at.tick, 1), INT32_MAX)), gTimelineLeftTick);
}

bool TrackPlaysAudio() { return gCurrentTrack && RegionListHasRegions(TrackEntryView(gCurrentTrack).ActiveRegionList()); }

// The rows clicked in a drum view, or, for a note range set otherwise, the rows of its notes.
bool IsDrumRowInRange(int32_t row, uint8_t low, uint8_t high) {
  if (int16_t clicked = TestClickDrumRow(row); clicked >= 0) return clicked == 1 && DrumNoteOfRow(row) >= 0;
  int16_t note = DrumNoteOfRow(row);
  return note >= low && note <= high;
}

// The band of drum rows first..last: from the first row's top - 1 to the last one's bottom - 2
// (the line under it left out). The rows scrolled away lie under the list's caption.
void DrumRowBand(int32_t first, int32_t last, int32_t* top, int32_t* bottom) {
  *top = std::max(GetDrumRowTop(first), GetDrumRowTop(GetFirstVisibleDrumRow())) - 1;
  *bottom = GetDrumRowTop(last + 1) - 2;
}

// A drum view's rows of the notes low..high: the band from the first such row to the last.
// False when no row plays a note of the range.
bool DrumRowsOfRange(uint8_t low, uint8_t high, int32_t* top, int32_t* bottom) {
  int32_t first = 0, last = 0;
  for (int32_t row = 1, count = DrumRowCount(); row <= count; ++row) {
    if (!IsDrumRowInRange(row, low, high)) continue;
    if (!first) first = row;
    last = row;
  }
  if (!first) return false;
  DrumRowBand(first, last, top, bottom);
  return true;
}

// The rows of a drum map need not run in note order: the hilite inverts each run of adjacent
// rows of the range within the selection's rectangle, and leaves the rows between them.
void HiliteDrumRowRuns(uint8_t low, uint8_t high) {
  const Rect bounds = gScratchRect;
  for (int32_t row = 1, count = DrumRowCount(); row <= count; ++row) {
    if (!IsDrumRowInRange(row, low, high)) continue;
    int32_t last = row;
    while (last < count && IsDrumRowInRange(last + 1, low, high)) ++last;
    int32_t top = 0, bottom = 0;
    DrumRowBand(row, last, &top, &bottom);
    Rect band = bounds;
    band.top = int16_t(std::clamp<int32_t>(top, bounds.top, bounds.bottom));
    band.bottom = int16_t(std::clamp<int32_t>(bottom, bounds.top, bounds.bottom));
    if (band.right > band.left && band.bottom > band.top) InvertRect(&band);
    row = last;
  }
}

// The pitch range of the selection, low first.
void SelectionPitchRange(uint8_t* low, uint8_t* high) {
  *low = std::min(gFilterLowNote, gFilterHighNote);
  *high = std::max(gFilterLowNote, gFilterHighNote);
}

bool IsWholePitchRange(uint8_t low, uint8_t high) { return low == 0 && high == kHighestPitch; }

}  // namespace

void SetScratchToSelection() {
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  bool any = gTimeSelection.end.tick > gTimeSelection.start.tick || gTimeSelection.end.sample > gTimeSelection.start.sample;
  int32_t left = SelectionX(gTimeSelection.start);
  int32_t right = any ? SelectionX(gTimeSelection.end) : left + 1;
  int32_t top = pane.top, bottom = pane.bottom;
  uint8_t low = 0, high = 0;
  SelectionPitchRange(&low, &high);
  if (PaneShowsDrumMap()) {
    // The rows of the range; a range no row plays shows nothing.
    if (!IsWholePitchRange(low, high) && !DrumRowsOfRange(low, high, &top, &bottom)) bottom = top;
  } else if (GetPaneDrawingClass() == kNoteRowsClass && !TrackPlaysAudio()) {
    top = PitchRowY(high) - 1;
    bottom = PitchRowY(low) + gNoteMetric + 1;
  }
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return int16_t(std::clamp(v, lo, std::max(lo, hi))); };
  gScratchRect = Rect{within(top, pane.top, pane.bottom), within(left, pane.left, pane.right),
                      within(bottom, pane.top, pane.bottom), within(right, pane.left, pane.right)};
}

void HiliteSelection() {
  SetScratchToSelection();
  if (gScratchRect.right <= gScratchRect.left || gScratchRect.bottom <= gScratchRect.top) return;
  uint8_t low = 0, high = 0;
  SelectionPitchRange(&low, &high);
  if (PaneShowsDrumMap() && !IsWholePitchRange(low, high)) HiliteDrumRowRuns(low, high);
  else InvertRect(&gScratchRect);
}

void HiliteSelectionInPanes() {
  int16_t current = gCurrentPaneIndex;
  for (int16_t k = 0; k < gEditorPaneCount && k < 32; ++k) {
    if (!((gPaneVisitMask >> k) & 1)) continue;
    SelectPaneForDrawing(k);
    HiliteSelection();
  }
  if (current >= 0 && current < gEditorPaneCount) SelectPaneForDrawing(current);
  ClipToPortBounds();
}

void EraseSelection() {
  SetScratchToSelection();
  EraseRect(&gScratchRect);
}

void InvalidateSelection() {
  SetScratchToSelection();
  if (gMainEditorRecord.window) InvalWindowRect(gMainEditorRecord.window, &gScratchRect);
}

bool ResetSelectionPitchRange() {
  bool changed = gFilterLowNote != 0 || gFilterHighNote != kHighestPitch;
  gFilterLowNote = 0;
  gFilterHighNote = kHighestPitch;
  if (changed) {
    gEditorPanesDirty = 1;
    InvalidateEditorWindow();
  }
  return changed;
}

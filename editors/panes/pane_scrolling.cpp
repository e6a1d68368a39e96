/*
 * Redraws the current pane in place and drives the live action of the pane scroll bars.
 * ScrollVerticalAction finds the pane that owns the bar and makes it current. It steps the control
 * value, stores the value as the track's scroll byte or the drum map's scroll, and calls
 * RedrawOnePane. RedrawOnePane focuses the main editor, redraws the background, content, selection
 * hilite, header and song-end line, then puts back the play cursor and the previous port.
 */
#include "editors/panes/pane_scrolling.h"

#include <algorithm>

#include "editors/follow/play_cursor.h"
#include "editors/panes/pane_colours.h"
#include "editors/panes/pane_headers.h"
#include "editors/panes/pane_stack.h"
#include "editors/panes/selection_hilite.h"
#include "platform/controls/controls.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"

namespace {

// This searches the panes in order and gives -1 when no pane owns the control.
int16_t PaneOfBar(ControlRef control) {
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (gEditorPanes[k].scrollBar == control) return k;
  return -1;
}

constexpr int16_t kSongEndGap = 2;

int16_t ScrollStep(ControlPartCode part) {
  switch (part) {
    case kControlUpButtonPart: return -1;
    case kControlDownButtonPart: return 1;
    case kControlPageUpPart: return -kPaneScrollPage;
    case kControlPageDownPart: return kPaneScrollPage;
    default: return 0;
  }
}

void DrawSongEndLine() {
  if (!gCurrentSong) return;
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  // The end tick is held within 1..INT32_MAX before conversion, so an empty song still places the
  // line at tick 1.
  int32_t end = int32_t(std::min<uint32_t>(std::max<uint32_t>(SongHeaderView(gCurrentSong).EndTick(), 1), INT32_MAX));
  int16_t x = ClampToQDRange(int32_t(TickToClampedPixel(end)) + kSongEndGap);
  // The line is drawn only when it falls inside the pane's content rect.
  if (x < pane.left || x >= pane.right) return;
  ClipRect(&pane);
  SetRulerPen();
  MoveTo(x, pane.top);
  LineTo(x, int16_t(pane.bottom - 1));
  PenNormal();
  ForeColor(blackColor);
}

}  // namespace

void RedrawOnePane() {
  if (!gMainEditorRecord.window || gEditorPaneCount <= 0) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(&gMainEditorRecord);
  int16_t pane = gCurrentPaneIndex;
  DrawPaneBackground(pane);
  DrawPaneContent(pane, pane, true);
  // A selected pane shows the time selection again, as the window's update draws it.
  if (pane >= 0 && pane < 32 && ((gPaneVisitMask >> pane) & 1)) {
    HiliteSelection();
    ClipToPortBounds();
  }
  DrawPaneHeader(true);
  DrawSongEndLine();
  ClipToPortBounds();
  // The erase took the play cursor away: it stands again where it was drawn, so that its
  // next move erases it instead of leaving a line behind.
  RestorePaneCursor(pane);
  if (saved) SetPort(saved);
}

void ScrollVerticalAction(ControlRef control, ControlPartCode part) {
  int16_t pane = PaneOfBar(control);
  if (pane < 0) return;
  SelectPaneForDrawing(pane);
  int16_t step = ScrollStep(part);
  // A thumb drag gives step 0 but still stores and redraws the control's current value. Any other
  // unlisted part does nothing.
  if (step == 0 && part != kControlIndicatorPart) return;
  int16_t value = GetControlValue(control), maximum = GetControlMaximum(control);
  // An arrow or page click at the top or bottom returns without redrawing.
  if ((step < 0 && value <= 0) || (step > 0 && value >= maximum)) return;
  // A page step near the end is clamped, e.g. value 5 with a page of -12 gives 0.
  if (step != 0) SetControlValue(control, int16_t(std::clamp<int32_t>(value + step, 0, maximum)));
  // A note view keeps its top row in the track, a drum view its rows scrolled in the drum map.
  if (gCurrentTrack && IsDrumViewMode(gCurrentViewMode)) SetDrumMapScroll(GetControlValue(control));
  else if (gCurrentTrack) gCurrentTrack[kTrackScrollByte] = uint8_t(GetControlValue(control));
  RedrawOnePane();
}

void InstallPaneScrollActions() {
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (ControlRef bar = gEditorPanes[k].scrollBar; bar && GetControlAction(bar) != ScrollVerticalAction)
      SetControlAction(bar, ScrollVerticalAction);
}

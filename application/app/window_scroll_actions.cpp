#include "application/app/window_scroll_actions.h"

#include <algorithm>

#include "platform/quickdraw/ports.h"
#include "application/app/app_events.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "song/conductor/conductor_map.h"
#include "song/model/window_redraw.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_window.h"
#include "mixer/window/plugin_chooser.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"

namespace {

constexpr int16_t kTrackButtonTextSize = 9;

struct BarResource {
  AppWindow* record;
  int16_t id;
  bool horizontal;
  ControlRef* global;
  ControlActionUPP action;
};

// The event and conductor lists' arrows and page areas step by their own rows (a line moves
// the drawn rows).
void EventListScrollAction(ControlRef, ControlPartCode part) { ScrollEventList(part); }
void ConductorListScrollAction(ControlRef, ControlPartCode part) { ScrollConductorList(part); }

void UpdateSongListScrollers(AppWindow* w) {
  WindowRef window = GetAppWindowRef(w);
  if (!window || !w->vScrollBar) return;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  int32_t rows = (bounds.bottom - bounds.top - kSongListHeaderHeight) / std::max<int16_t>(gSongListRowHeight, 1);
  SetListScrollRange(w->vScrollBar, CountSongListSlots(), int16_t(std::max<int32_t>(rows, 1)));
}

int32_t StepFor(ControlRef control, ControlPartCode part) {
  return ScrollPartStep(part, std::max<int32_t>(GetControlViewSize(control) - 1, 1));
}

// The track window's four buttons: 'CNTL' 152 (smaller rows, wider overview) and 153 (taller
// rows, narrower overview), each made twice: indices 0 and 1 step the row height, 2 and 3 the
// overview's zoom. The window's layout places them beside its scroll bars.
void CreateTrackViewButtons() {
  WindowRef window = GetAppWindowRef(&gTrackWindowRecord);
  if (!window) return;
  constexpr int16_t kButtonIds[4] = {152, 153, 152, 153};
  ControlFontStyleRec small;
  small.flags = kControlUseSizeMask;
  small.size = kTrackButtonTextSize;  // the sign fits the narrow face
  for (int16_t k = 0; k < 4; ++k) {
    gTrackButtons[k] = GetNewControl(kButtonIds[k], window);
    if (gTrackButtons[k]) SetControlFontStyle(gTrackButtons[k], &small);
  }
}

// A bar's value set by another hand (the wheel): the overview follows the horizontal one's
// bar; the rows the window shows are not known after the vertical one moved, so it is drawn
// whole.
void FollowTrackWindowBar(ControlRef control) {
  if (control == gTrackVScroll) InvalidateTrackWindow();
  else ScrollOverviewToTick(BarToTick(GetControl32BitValue(control)));
}

// The track window's bars move the rows and the overview's pixels: a row or a page of rows,
// a bar or a page of bars.
void TrackWindowScrollAction(ControlRef control, ControlPartCode part) {
  if (part == kControlIndicatorPart) {
    FollowTrackWindowBar(control);
    return;
  }
  const int32_t step = StepFor(control, part);
  if (step == 0) return;
  if (control == gTrackVScroll) {
    ScrollOverview(step, 0);
    return;
  }
  SetControl32BitValue(control, GetControl32BitValue(control) + step);
  ScrollOverviewToTick(BarToTick(GetControl32BitValue(control)));
}

}  // namespace

void CreateWindowScrollBars() {
  const BarResource kBars[] = {
      {&gTrackWindowRecord, 133, false, &gTrackVScroll, TrackWindowScrollAction},
      {&gTrackWindowRecord, 134, true, &gTrackHScroll, TrackWindowScrollAction},
      {&gSongListRecord, 130, false, nullptr, ListScrollAction},
      {&gEventListRecord, 131, false, nullptr, EventListScrollAction},
      {&gMarkerListRecord, 138, false, nullptr, ListScrollAction},
      {&gConductorListRecord, 132, false, nullptr, ConductorListScrollAction},
      {&gPluginChooserRecord, 139, false, nullptr, ScrollPluginChooser},
      {&gPluginChooserRecord, 140, true, nullptr, ScrollPluginChooser}};
  for (const BarResource& bar : kBars) NewAppWindowControl(bar.record, bar.id, bar.horizontal, bar.global, bar.action);
  CreateTrackViewButtons();
  SetWindowScrollerProc(kSongListKind, UpdateSongListScrollers);
  LayoutListWindowBars();
}

void LayoutListWindowBars() {
  for (AppWindow* w : {&gTrackWindowRecord, &gSongListRecord, &gEventListRecord, &gMarkerListRecord, &gConductorListRecord,
                       &gPluginChooserRecord}) {
    LayoutScrollBars(w);
    UpdateWindowScrollers(w);
  }
}

void ListScrollAction(ControlRef control, ControlPartCode part) {
  int32_t before = GetControl32BitValue(control);
  int32_t step = StepFor(control, part);
  if (step != 0) SetControl32BitValue(control, before + step);
  if (step != 0 && GetControl32BitValue(control) == before) return;
  WindowRef window = GetControlOwner(control);
  AppWindow* w = FindAppWindow(window);
  if (!w) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  DrawWindowContent(window, w->kind);
  if (saved) SetPort(saved);
}

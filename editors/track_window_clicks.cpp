/*
 * Routes clicks in the track window in a fixed order: a pending value-field edit is committed,
 * then meter colour clicks, the overview's corner buttons, the track list, and last the overview
 * tracker. InstallTrackWindowClicks registers the handler and sets the overview hook.
 */
#include "editors/track_window_clicks.h"

#include "editors/track_meters.h"
#include "editors/tracklist/track_list_clicks.h"
#include "editors/tracklist/track_list_hooks.h"
#include "editors/tracklist/track_overview_clicks.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/window_clicks.h"

int32_t ClickTrackWindow(AppWindow* w, Point local, EventRecord* event) {
  CommitValueFieldEdit();
  if (EditMeterZoneColor(local)) return 1;
  // The overview's corner buttons stand above the meters, left of its strips.
  if (IsOverviewCornerPoint(local) && gTrackListHooks.trackOverviewClick) return gTrackListHooks.trackOverviewClick(local, event);
  if (HandleTrackWindowClick(w, local, event)) return 1;
  if (gTrackListHooks.trackOverviewClick) return gTrackListHooks.trackOverviewClick(local, event);
  // A click nobody took still reports 1.
  return 1;
}

void InstallTrackWindowClicks() {
  SetWindowClickProc(kTrackWindowKind, ClickTrackWindow);
  gTrackListHooks.trackOverviewClick = TrackOverviewClick;
}

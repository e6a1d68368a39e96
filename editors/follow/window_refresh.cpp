/*
 * Picks the one window whose routine follows the song position at each idle pass while the song
 * plays, and erases that window's cursors when the choice changes. ChooseRefreshWindow erases the
 * previous choice, then walks the windows from front to back and keeps the first visible one whose
 * kind has a routine. RefreshChosenWindow chooses again when the front window changed, then runs
 * the routine. In mode 2 the choice is AnyWindowNeedsRefresh, which runs every visible kind's
 * routine. Windows other than the main editor get their routine only when their owner filled the
 * hook.
 */
#include "editors/follow/window_refresh.h"

#include "editors/follow/play_cursor.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"

WindowFollowHooks gWindowFollowHooks;
WindowRefreshProc gWindowRefreshProc = nullptr;
uint8_t gWindowRefreshMode = 0;
uint8_t gWindowRefreshOn = 1;
int16_t gRefreshWindowKind = 0;

namespace {

// The front window at the last choice. When another window comes to the front, RefreshChosenWindow
// chooses again.
WindowRef gChosenFront = nullptr;

bool Follow(bool (*proc)()) { return proc ? proc() : false; }
bool FollowTrackWindow() { return Follow(gWindowFollowHooks.followTrackWindow); }
bool FollowEventList() { return Follow(gWindowFollowHooks.followEventList); }
bool FollowMarkerList() { return Follow(gWindowFollowHooks.followMarkerList); }
bool FollowConductorList() { return Follow(gWindowFollowHooks.followConductorList); }
// The movie window counts as moved at every pass.
bool FollowMovieWindow() { return true; }

// An unfilled hook gives null, so that kind is passed over when choosing.
WindowRefreshProc RoutineOfKind(int16_t kind) {
  switch (kind) {
    case kMainEditorWindowKind: return RefreshMainEditorCursors;
    case kTrackWindowKind: return gWindowFollowHooks.followTrackWindow ? FollowTrackWindow : nullptr;
    case kEventListKind: return gWindowFollowHooks.followEventList ? FollowEventList : nullptr;
    case kMarkerListKind: return gWindowFollowHooks.followMarkerList ? FollowMarkerList : nullptr;
    case kConductorListKind: return gWindowFollowHooks.followConductorList ? FollowConductorList : nullptr;
    case kMovieWindowKind: return FollowMovieWindow;
    default: return nullptr;
  }
}

bool IsKindVisible(int16_t kind) {
  const AppWindow* w = GetWindowForKind(kind);
  return w && w->window && IsWindowVisible(w->window);
}

void Erase(void (*proc)()) {
  if (proc) proc();
}

// Matched by the routine's address. The marker list and the movie window have no cursor to erase.
void EraseRoutine(WindowRefreshProc routine) {
  if (routine == RefreshMainEditorCursors) ErasePlayCursors();
  else if (routine == FollowTrackWindow) Erase(gWindowFollowHooks.eraseTrackWindowCursor);
  else if (routine == FollowEventList) Erase(gWindowFollowHooks.eraseEventListCursor);
  else if (routine == FollowConductorList) Erase(gWindowFollowHooks.eraseConductorListCursor);
}

}  // namespace

void ChooseRefreshWindow() {
  // The old choice's cursors go before gWindowRefreshProc is overwritten, since only the stored
  // routine says which window drew them.
  if (IsClockTaskPlaying() && gWindowRefreshOn) RunWindowRefreshProc();
  gChosenFront = FrontWindow();
  gWindowRefreshProc = nullptr;
  gRefreshWindowKind = 0;
  if (gWindowRefreshMode == 2) {
    gWindowRefreshProc = AnyWindowNeedsRefresh;
    return;
  }
  // FindAppWindow filters out windows that are not the application's. The front-most visible one
  // with a routine wins.
  for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w)) {
    const AppWindow* record = FindAppWindow(w);
    if (!record || !IsWindowVisible(w)) continue;
    if (WindowRefreshProc routine = RoutineOfKind(record->kind)) {
      gWindowRefreshProc = routine;
      gRefreshWindowKind = record->kind;
      return;
    }
  }
}

void RunWindowRefreshProc() {
  // The stored choice decides, so that leaving mode 2 still erases every window's cursor.
  if (gWindowRefreshMode == 2 || gWindowRefreshProc == AnyWindowNeedsRefresh) {
    // The marker list is left out because it has no erase hook.
    for (int16_t kind : {kMainEditorWindowKind, kTrackWindowKind, kEventListKind, kConductorListKind})
      EraseRoutine(RoutineOfKind(kind));  // a null routine erases nothing
    return;
  }
  EraseRoutine(gWindowRefreshProc);
}

bool AnyWindowNeedsRefresh() {
  bool moved = false;
  for (int16_t kind : {kMainEditorWindowKind, kTrackWindowKind, kEventListKind, kMarkerListKind, kConductorListKind})
    if (WindowRefreshProc routine = RoutineOfKind(kind); routine && IsKindVisible(kind)) moved |= routine();
  return moved;
}

bool RefreshChosenWindow() {
  if (!IsClockTaskPlaying() || !gWindowRefreshOn) return false;
  if (!gWindowRefreshProc || FrontWindow() != gChosenFront) ChooseRefreshWindow();
  if (!gWindowRefreshProc) return false;
  // The idle pass may come between a handler's uses of the shared rectangle.
  const Rect saved = gScratchRect;
  const bool moved = gWindowRefreshProc();
  gScratchRect = saved;
  return moved;
}

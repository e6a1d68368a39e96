/*
 * Connects the event list window to the window system and handles its activation and track
 * changes. InstallEventListWindow registers the click, activate and scroller procs, and the follow
 * and scroll hooks. Activation closes open edits, makes the current track the only selected one,
 * refreshes the scroll bar and scrolls to the time selection's start. ChooseEventListTrack does
 * the same for a newly chosen track and also points the main editor at it.
 */
#include "editing/event_list/event_list_window.h"

#include <algorithm>

#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_state.h"
#include "editors/follow/window_refresh.h"
#include "editors/key_command_hooks.h"
#include "editors/note_moves/follow_hold.h"
#include "platform/quickdraw/ports.h"
#include "sequencer/clock/sequencer_clock.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/window_activation.h"
#include "toolkit/windows/window_clicks.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"

namespace {

// The bar of the top row's event (from 0).
int32_t ShownTopBar() {
  EventListSpan span = GetShownEventList();
  if (!span.first) return 0;
  uint8_t* top = GetEventListTopEvent(span);
  // The end record's time 0 counts as bar 0; other ticks are clamped into the int32 range first.
  return SeqEventTime(top) == 0 ? 0 : TickToBar(int32_t(std::min<uint32_t>(SeqEventTime(top), INT32_MAX)));
}

void ShowTrackAlone() {
  SelectCurrentTrackOnly(false);
  StoreSelectionInSong();
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// The main editor follows the chosen track: the pane that shows it becomes current, else the
// current track pane shows it (the editor's drawing makes its current pane's track current).
void FollowTrackInEditorPanes(int32_t track) {
  // With no panes, or a current index out of range, nothing changes.
  if (gEditorPaneCount <= 0 || gCurrentPaneIndex < 0 || gCurrentPaneIndex >= gEditorPaneCount) return;
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (gEditorPanes[k].kind == 0 && gEditorPanes[k].track == track) {
      SelectEditorPaneIndex(k);
      return;
    }
  // No track pane shows the track, so the current pane is pointed at it, if it is a track pane.
  if (gEditorPanes[gCurrentPaneIndex].kind == 0) gEditorPanes[gCurrentPaneIndex].track = uint8_t(track);
}

}  // namespace

void ActivateEventListWindow(AppWindow* w, bool active) {
  // Deactivation closes the bar field, turns scrolling off and redraws.
  if (!active) {
    CloseEventListBarField();
    SetWindowScrollEnabled(w, nullptr, false, 0);
    RedrawAppWindow(w);
    return;
  }
  RestoreDefaultTextFont();
  // The marker row is cleared, so no stale marker is erased or drawn.
  gEventListState.playMarkerRow = -1;
  CloseEventListEdit();
  ShowTrackAlone();
  ClearHiddenEventSelection();
  SetWindowScrollEnabled(w, nullptr, false, 1);
  UpdateEventListScroller(w);
  bool playing = IsClockTaskPlaying();
  if (playing) ChooseRefreshWindow();
  uint32_t start = std::max<uint32_t>(gTimeSelection.start.tick, 1);
  // Skipped while playing with no follow hold, or when the top row already shows the start's bar.
  if (!(playing && gFollowHold == 0) && TickToBar(int32_t(std::min<uint32_t>(start, INT32_MAX))) != ShownTopBar())
    ScrollEventListToTime(start);
  RedrawAppWindow(w);
}

void ChooseEventListTrack(int32_t track) {
  if (track == gCurrentTrackNumber || track < 0) return;
  SelectTrackNumber(track);
  // SelectTrackNumber can leave the current track unchanged.
  if (gCurrentTrackNumber != track) return;  // no track has that number
  FollowTrackInEditorPanes(track);
  ShowTrackAlone();
  // The cached top row's offset belongs to the old track's list, so it is recounted.
  gEventListState.rebuild = 1;
  UpdateEventListScroller(GetWindowForKind(kEventListKind));
  ScrollEventListToTime(std::max<uint32_t>(gTimeSelection.start.tick, 1));
  ClearHiddenEventSelection();
  RedrawEventListWindow();
}

void InstallEventListWindow() {
  SetWindowClickProc(kEventListKind, HandleEventListClick);
  SetWindowActivateProc(kEventListKind, ActivateEventListWindow);
  SetWindowScrollerProc(kEventListKind, UpdateEventListScroller);
  gWindowFollowHooks.followEventList = FollowSongPositionInEventList;
  gWindowFollowHooks.eraseEventListCursor = EraseEventListMarker;
  gKeyCommandHooks.scrollEventList = ScrollEventList;
}

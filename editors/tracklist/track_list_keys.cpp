/*
 * Keyboard movement and scrolling of the track list, with its help tags and activation step.
 * Moving the selection looks for the next track number that a track of the song owns, wrapping
 * over the numbers. It then makes that track current and calls ShowTrackListRow, which scrolls
 * through SetListScroll to bring its row into view. Every scroll goes through ScrollOverview as a
 * difference from the current first row. The activation step keeps the last selection start it saw
 * in a file-level value, so the view follows only a selection whose start moved.
 */
#include "editors/tracklist/track_list_keys.h"

#include <algorithm>

#include "editors/key_command_hooks.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "mixer/window/mixer_selection.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_activation.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

// The highest row that scrolling and range extension may reach.
constexpr int32_t kLastTrackRow = kMaxTrackNumbers - 1;
// Starts at 0, so a selection starting at tick 0 is not followed on the first activation.
uint32_t gLastSeenSelectionStart = 0;

// Takes an absolute first row and scrolls by the difference: first row 5 and value 3 scroll by -2.
void SetListScroll(int32_t value) { ScrollOverview(value - GetTrackWindowVScroll(), 0); }

void TrackWindowActivated(AppWindow* w, bool active) {
  // Deactivation does nothing; activation always redraws the whole port before the selection
  // check.
  if (!active) return;
  InvalAppWindowPort(w);
  uint32_t start = gTimeSelection.start.tick;
  if (start == gLastSeenSelectionStart) return;
  gLastSeenSelectionStart = start;
  if (gKeyCommandHooks.showPositionInWindow) gKeyCommandHooks.showPositionInWindow(kTrackWindowKind);
}

}  // namespace

int32_t SetTrackListFirstRow(int32_t value) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  // Without the window or its vertical bar nothing changes and the current first row is returned.
  if (!GetAppWindowRef(w) || !gTrackVScroll) return GetTrackWindowVScroll();
  int32_t greatest = std::min<int32_t>(GetWindowScrollMaximum(w, gTrackVScroll, false), kLastTrackRow);
  // The max with 0 keeps clamp's range valid when the bar's maximum is negative.
  value = std::clamp<int32_t>(value, 0, std::max<int32_t>(greatest, 0));
  if (value != GetTrackWindowVScroll()) SetWindowScrollValue(w, gTrackVScroll, false, int16_t(value));
  return GetTrackWindowVScroll();
}

int32_t WrapTrackNumber(int32_t n, int32_t count) {
  if (n < 0) return n + count;
  if (n >= count) return n - count;
  return n;
}

int32_t FindNextTrackNumber(int32_t n, int32_t step) {
  for (int32_t k = 1; k <= kMaxTrackNumbers; ++k) {
    // k runs from 1 to kMaxTrackNumbers, so the last candidate wraps back to n itself. Example: n
    // 46, step +1 tries 47, then 0, 1 and so on.
    int32_t candidate = WrapTrackNumber(WrapTrackNumber(n + step * k, kMaxTrackNumbers), kMaxTrackNumbers);
    if (FindTrackIndexByNumber(candidate) >= 0) return candidate;
  }
  return -1;
}

void MoveTrackSelection(int32_t delta, bool extend) {
  // Without a song, or with no movement, nothing is redrawn either.
  if (!gCurrentSong || delta == 0) return;
  if (extend) {
    int32_t first = gTrackSelection[kSelectionFirstSlot], last = gTrackSelection[kSelectionLastSlot];
    // Extending only grows the range at one end; it never shrinks here.
    if (delta < 0) first = std::max<int32_t>(first - 1, 0);
    else last = std::min<int32_t>(last + 1, kLastTrackRow);
    SelectTrackSlotRange(first, last);
  } else {
    // Without a current song track the search starts from number 0, so 0 is tried last.
    int32_t from = IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] : 0;
    int32_t next = FindNextTrackNumber(from, delta < 0 ? -1 : 1);
    // The song has no track, so nothing changes.
    if (next < 0) return;
    SelectTrackNumber(next);
    SelectCurrentTrackOnly(false);
    ShowTrackListRow(GetCurrentTrackIndex());
    InvalidateEditorWindow();
  }
  NoteTrackSelectionChanged();
  InvalidateTrackWindow();
}

void ShowTrackListRow(int32_t index) {
  int32_t first = GetTrackWindowVScroll();
  int32_t rows = std::max<int32_t>(GetTrackWindowVisibleRows(), 1);
  // A row above becomes the first one shown and a row below becomes the last. Example: first 10, 8
  // rows, index 20 gives first row 13.
  if (index < first) SetListScroll(index);
  else if (index >= first + rows) SetListScroll(index - rows + 1);
}

void ScrollTrackListByPart(int16_t part) {
  int32_t first = GetTrackWindowVScroll();
  int32_t page = std::max<int32_t>(GetTrackWindowVisibleRows(), 1);
  switch (part) {
    case 20: SetListScroll(first - 1); break;
    case 21: SetListScroll(first + 1); break;
    case 22: SetListScroll(first - page); break;
    case 23: SetListScroll(first + page); break;
    // Any other part, such as 129, only redraws.
    default: InvalidateTrackWindow(); break;
  }
}

int16_t GetTrackListHelpItem(Point local) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!GetAppWindowRef(w)) return -1;
  // The content rectangle lands in gScratchRect, whose right edge is the width the element search
  // uses.
  LoadAppWindowContentRect(w);
  int32_t edge = -1;
  TrackListElement element = FindTrackListElement(local, ReadTrackListColumns(), gScratchRect.right, &edge);
  if (element == kElementNone) return -1;
  // Only points in the rows area are checked against the track count; header points keep their
  // element.
  if (local.v >= kTrackListTop && TrackListRowAt(local.v, GetTrackWindowVScroll(), gTrackRowHeight) >= GetSongTrackCount())
    return -1;  // below the last track
  // The element's value is n for help-tag items 2n + 1 and 2n + 2.
  return int16_t(element);
}

void InstallTrackListActivation() { SetWindowActivateProc(kTrackWindowKind, TrackWindowActivated); }

/*
 * Keeps the song list's first visible row in the vertical scroll bar's value, so the bar is the
 * only place the scroll position is stored. Every change goes through SetSongListScroll, which
 * clamps the target to 0..slots minus visible rows and redraws the list window only when the value
 * really moves; the row, page and current-song helpers just work out a target and hand it on.
 */
#include "editors/song_list_scroll.h"

#include <algorithm>

#include "editors/song_list_layout.h"
#include "platform/controls/controls.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/song_context.h"

namespace {

constexpr int16_t kRowUp = 20, kRowDown = 21, kPageUp = 22, kPageDown = 23;

ControlRef ListBar() { return gSongListRecord.vScrollBar; }

// Zero when every slot fits: 5 slots and 8 visible rows give max(-3, 0) = 0, so the list cannot
// scroll at all.
int32_t MaxScroll() { return std::max<int32_t>(CountSongListSlots() - CountVisibleSongListRows(), 0); }

}  // namespace

int32_t GetSongListScroll() { return ListBar() ? GetControl32BitValue(ListBar()) : 0; }

void SetSongListScroll(int32_t value) {
  ControlRef bar = ListBar();
  if (!bar) return;
  value = std::clamp<int32_t>(value, 0, MaxScroll());
  // An unchanged value returns early, so scrolling past either end causes no redraw.
  if (value == GetControl32BitValue(bar)) return;
  SetControl32BitValue(bar, value);
  InvalAppWindowPort(&gSongListRecord);
}

void ScrollSongList(int32_t delta) { SetSongListScroll(GetSongListScroll() + delta); }

// Scrolls as little as it can: a current song above the window becomes the top row, and one below
// becomes the bottom row; with first row 10, 8 rows shown and song 20, the scroll goes to 13 so
// that rows 13..20 show.
void ScrollSongListToCurrent() {
  int32_t first = GetSongListScroll(), rows = CountVisibleSongListRows();
  if (gCurrentSongIndex < first) SetSongListScroll(gCurrentSongIndex);
  else if (gCurrentSongIndex >= first + rows) SetSongListScroll(gCurrentSongIndex - rows + 1);
}

void HandleSongListKey(int16_t code) {
  // A page keeps one row of overlap with the last view, and is at least 1 so that a one-row window
  // still moves.
  int32_t page = std::max<int32_t>(CountVisibleSongListRows() - 1, 1);
  switch (code) {
    case kRowUp: ScrollSongList(-1); break;
    case kRowDown: ScrollSongList(1); break;
    case kPageUp: ScrollSongList(-page); break;
    case kPageDown: ScrollSongList(page); break;
    default: break;
  }
}

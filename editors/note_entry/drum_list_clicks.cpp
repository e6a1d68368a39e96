/*
 * Handles presses on the main editor's drum list: the menus on the caption, the add-row line and
 * Control-clicked rows; the mute, solo and height boxes; row selection; and dragging a row to a
 * new place. ClickDrumListMenus sorts a click by its vertical position and hands rows without
 * Control to ClickDrumRowBoxes. Each function reads the drum map of gCurrentTrack and redraws the
 * editor after a change.
 */
#include "editors/note_entry/drum_list_clicks.h"

#include <algorithm>

#include "editing/event_filters.h"
#include "editors/panes/drum_list_names.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows.h"
#include "song/events/seq_event.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/window_redraw.h"
#include "song/prefs/drum_list_rows.h"
#include "song_dialogs/drum_set_menus.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {


// Menus pop up at screen positions, so editor-local points are converted through the main editor's
// port.
Point ToGlobal(Point local) {
  QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &local);
  return local;
}

// Seconds between mouse polls while a row is dragged.
constexpr EventTimeout kDragPoll = 0.01;

// Row moves and height changes alter the panes' layout, so the panes are marked dirty as well as
// the window invalidated.
void RefreshDrumList() {
  MarkEditorPanesDirty();
  InvalidateEditorWindow();
}

// A click on a row's box: the first mutes the row's note (solos it while a row is soloed), the
// second solos it, Option with a solo click takes every solo off; the wide view's height mark
// makes the row tall or plain again (with Option every row takes its new height).
bool ClickDrumRowBoxes(Point where, uint32_t modifiers) {
  int16_t row = 0;
  int16_t box = FindDrumRowBox(where, &row);
  // Box 0 is a miss. Box 3 is the height mark, which changes the layout and so refreshes the
  // panes; the mute and solo boxes only need a redraw.
  if (box == 0) return false;
  bool option = (modifiers & optionKey) != 0;
  if (box == 3) {
    if (!ToggleDrumRowTall(row, option)) return false;
    RefreshDrumList();
    return true;
  }
  bool solo = box == 2 || AnyRowSoloed(GetTrackDrumMap(gCurrentTrack));
  if (!ToggleDrumRowMark(row, solo ? kDrumNoteSolo : kDrumNoteMute, solo && option)) return false;
  InvalidateEditorWindow();
  return true;
}

// The grey outline of a dragged row, drawn and taken away again by inverting.
void InvertRowOutline(const Rect& r) {
  Pattern gray;
  PenMode(patXor);
  PenPat(GetQDGlobalsGray(&gray));
  FrameRect(&r);
  PenNormal();
}

}  // namespace

bool ClickDrumListMenus(Point where, uint32_t modifiers) {
  if (!IsDrumViewMode(gCurrentViewMode) || !gMainEditorRecord.window) return false;
  int16_t row = 0;
  switch (FindDrumListPart(where.v, &row)) {
    case kDrumListCaption: ApplyDrumSetToTrack(ToGlobal(where)); return true;
    case kDrumListAddRow: AddDrumRowsFromMenu(ToGlobal(where)); return true;
    case kDrumListRow:
      if (!(modifiers & controlKey)) return ClickDrumRowBoxes(where, modifiers);
      ChangeDrumRowSound(ToGlobal(where), row);
      return true;
    default: return false;
  }
}

uint8_t PressDrumRow(int16_t row, uint32_t modifiers) {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map) return 0;
  // The row's note number, masked to 0..127.
  uint8_t note = map[kDrumMapNoteOfRow + row] & 0x7F;
  // Shift extends the selection only when the map's flag allows it.
  bool extending = (modifiers & shiftKey) && (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows);
  // When SelectDrumRow reports no change, the note is still answered but nothing else is done.
  if (!SelectDrumRow(row, extending)) return note;
  UpdateEventFilters();
  if (!extending) {
    ClearEventSelection();
    SelectNotesWhere([](const uint8_t* e) { return IsNoteInSelectedDrumRow(gCurrentTrack, e[kEventData1]); });
  }
  InvalidateEditorWindow();
  return note;
}

bool DragDrumRow(int16_t startY) {
  const uint8_t* map = gMainEditorRecord.window ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  if (!map) return false;
  // Rows are numbered from 1, and the current row is stored one lower; the row count is capped at
  // 127.
  int32_t count = std::min<int32_t>(map[kDrumMapRowCount], 127), from = map[kDrumMapCurrentRow] + 1;
  if (from > count) return false;
  CGrafPtr port = GetWindowPort(gMainEditorRecord.window);
  SetPort(port);
  Rect row = GetDrumRowRect(from), outline = row;
  // least and most bound the vertical offset, so the outline stays between the first row's top and
  // the last row's bottom.
  int32_t least = GetDrumRowTop(1) - row.top, most = GetDrumRowTop(count + 1) - row.bottom;
  Point pt{startY, 0};
  bool shown = false;
  for (;;) {
    MouseTrackingResult result = kMouseTrackingMouseUp;
    TrackMouseLocationWithOptions(port, 0, kDragPoll, &pt, nullptr, &result);
    if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
    int32_t dy = std::clamp<int32_t>(pt.v - startY, least, most);
    // Skips redrawing when the outline would not move.
    if (shown && outline.top == row.top + dy) continue;
    if (shown) InvertRowOutline(outline);
    outline = row;
    OffsetRect(&outline, 0, int16_t(dy));
    InvertRowOutline(outline);
    shown = true;
  }
  if (shown) InvertRowOutline(outline);
  // The drop point is clamped into the list, so a release above or below it lands on the first or
  // last row.
  int32_t to = FindDrumRowAt(int16_t(std::clamp<int32_t>(pt.v, GetDrumRowTop(1), GetDrumRowTop(count + 1) - 1)));
  // A press that never moved the outline, or a failed move, answers false and redraws nothing.
  if (!shown || to < 1 || to > count || MoveDrumRow(from, to) != 1) return false;
  RefreshDrumList();
  return true;
}

#include "editors/note_entry/drum_list_clicks.h"

#include "editing/event_filters.h"
#include "editors/panes/drum_list_names.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/ports.h"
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

namespace {

constexpr int16_t kDrumViewMode = 1;
constexpr int16_t kDrumGridViewMode = 16;

Point ToGlobal(Point local) {
  QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &local);
  return local;
}

// A click on a row's mark box: the first mutes the row's note (solos it while a row is soloed),
// the second solos it; Option with a solo click takes every solo off.
bool ClickDrumRowBoxes(Point where, uint32_t modifiers) {
  int16_t row = 0;
  int16_t box = FindDrumRowBox(where, &row);
  if (box == 0) return false;
  bool solo = box == 2 || AnyRowSoloed(GetTrackDrumMap(gCurrentTrack));
  if (!ToggleDrumRowMark(row, solo ? kDrumNoteSolo : kDrumNoteMute, solo && (modifiers & optionKey))) return false;
  InvalidateEditorWindow();
  return true;
}

}  // namespace

bool ClickDrumListMenus(Point where, uint32_t modifiers) {
  if ((gCurrentViewMode != kDrumViewMode && gCurrentViewMode != kDrumGridViewMode) || !gMainEditorRecord.window) return false;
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

int16_t DrumRowAt(int16_t y) {
  int16_t row = 0;
  return FindDrumListPart(y, &row) == kDrumListRow ? row : int16_t(0);
}

uint8_t PressDrumRow(int16_t row, uint32_t modifiers) {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map) return 0;
  uint8_t note = map[kDrumMapNoteOfRow + row] & 0x7F;
  bool extending = (modifiers & shiftKey) && (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows);
  if (!SelectDrumRow(row, extending)) return note;
  UpdateEventFilters();
  if (!extending) {
    ClearEventSelection();
    SelectNotesWhere([](const uint8_t* e) { return IsNoteInSelectedDrumRow(gCurrentTrack, e[kEventData1]); });
  }
  InvalidateEditorWindow();
  return note;
}

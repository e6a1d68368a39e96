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

}  // namespace

bool ClickDrumListMenus(Point where, uint32_t modifiers) {
  if ((gCurrentViewMode != kDrumViewMode && gCurrentViewMode != kDrumGridViewMode) || !gMainEditorRecord.window) return false;
  int16_t row = 0;
  switch (FindDrumListPart(where.v, &row)) {
    case kDrumListCaption: ApplyDrumSetToTrack(ToGlobal(where)); return true;
    case kDrumListAddRow: AddDrumRowsFromMenu(ToGlobal(where)); return true;
    case kDrumListRow:
      if (!(modifiers & controlKey)) return false;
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

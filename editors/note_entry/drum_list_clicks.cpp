#include "editors/note_entry/drum_list_clicks.h"

#include "editors/panes/drum_list_names.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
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

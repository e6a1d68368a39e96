/*
 * Fills and tracks the child-sequence menus of three bevel buttons. TrackChildSequenceButton
 * rebuilds the menu only when the current track has child sequences, tracks the click and hands
 * the chosen item to the track pop-up's step. OpenChildSequenceForEditing makes a child the
 * current song and refreshes as after a song switch.
 */
#include "application/app/child_sequence_menu.h"

#include "editors/song_list_drawing.h"
#include "editors/toolbar/child_sequence_button.h"
#include "editors/track_popup.h"
#include "application/app/song_switch.h"
#include "application/menus/menu_items.h"
#include "song/model/child_sequences.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/track_sequence_buttons.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"

namespace {

int32_t AppendChildName(void* arg) {
  Str255 name;
  GetSongListName(gCurrentSong, name);
  AppendMenuItemLiteral(static_cast<MenuRef>(arg), name);
  return 0;
}

}  // namespace

bool IsChildSequenceButton(ControlRef control) {
  return control && (control == gEditorChildSequenceButton || control == gTrackChildSequenceButtons[0] ||
                     control == gTrackChildSequenceButtons[1]);
}

void BuildChildSequenceMenu(ControlRef control) {
  MenuRef menu = nullptr;
  if (GetBevelButtonMenuHandle(control, &menu) != noErr || !menu) return;
  DeleteMenuItemsAfter(menu, 0);
  ForEachChildSequence(AppendChildName, menu);
}

bool TrackChildSequenceButton(ControlRef control, Point point, int16_t* paneIndexOut) {
  if (!IsChildSequenceButton(control)) return false;
  int32_t count = CountChildSequences();
  if (count != 0) BuildChildSequenceMenu(control);
  ControlPartCode part = TrackControl(control, point, nullptr);
  SInt16 item = 0;
  if (count != 0) {
    // With children present, a press on the button face chooses no item.
    if (part == kControlButtonPart) return true;
    GetBevelButtonMenuValue(control, &item);
  }
  if (part == kControlNoPart) return true;
  // Menu items count from 1, so item 3 runs step 2; with no child sequences item stays 0 and the
  // step gets -1.
  RunTrackPopUpItem(int16_t(item - 1), kTrackPopUpFromChildButton, 0);
  if (paneIndexOut) *paneIndexOut = gCurrentPaneIndex;
  return true;
}

bool OpenChildSequenceForEditing(int32_t n) {
  if (!OpenChildSequenceAsSong(n)) return false;
  RefreshAfterSongSwitch(1);
  return true;
}

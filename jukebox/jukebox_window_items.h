// The items of the jukebox dialog (dialog 565, resources/jukebox.r) and small helpers over
// them. The dialog is gJukeboxRecord's; every helper does nothing (or answers an empty value)
// while the window does not exist.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/mac_types.h"

enum : int16_t {
  kJukeboxPreviousItem = 1,
  kJukeboxPlayItem = 2,
  kJukeboxPauseItem = 3,
  kJukeboxDoubleRateItem = 4,
  kJukeboxNextItem = 5,
  kJukeboxShuffleItem = 6,
  kJukeboxPresetItem = 7,
  kJukeboxListItem = 8,
  kJukeboxListEdgeItem = 9,
  kJukeboxCountItem = 10,
  kJukeboxTimeItem = 11,
  kJukeboxScrollBarItem = 12,
  kJukeboxSearchTabItem = 13,
  kJukeboxOutputItem = 14,
  kJukeboxFirstDividerItem = 15,   // 15..25: the left edges of columns 1..11
  kJukeboxFirstHeaderItem = 28,    // 28..38: the headers of columns 0..10
  kJukeboxOptionsItem = 39,
  kJukeboxSearchItem = 40,
  kJukeboxHelpItem = 41,
  kJukeboxClearSearchItem = 42,
  kJukeboxPositionItem = 43,
  kJukeboxStepItem = 44,
  kJukeboxShowCurrentItem = 45,
  kJukeboxRemoveMarkedItem = 1000,
  kJukeboxPlayMarkedItem = 1001,
  kJukeboxScrollToItem = 1002,
  kJukeboxMarkAllItem = 1003,
  kJukeboxTypeAheadItem = 1004,
};

DialogRef JukeboxDialog();
// Makes the jukebox dialog the current port.
void SetJukeboxDialogPort();
// The item of the jukebox dialog into the dialog toolkit's current-item record
// (gDialogItemType, gDialogItemHandle, gDialogItemRect; cleared when there is none); its handle.
DialogItemHandle GetJukeboxDialogItem(int16_t item);
Rect JukeboxItemRect(int16_t item);
void SetJukeboxItemRect(int16_t item, const Rect& rect);
ControlRef JukeboxItemControl(int16_t item);
void SetJukeboxItemText(int16_t item, ConstStr255Param text);
void GetJukeboxItemText(int16_t item, Str255 text);
int32_t GetJukeboxItemValue(int16_t item);
void SetJukeboxItemValue(int16_t item, int32_t value);
// A pop-up item's value and the text of the menu item it chooses (empty when none).
int32_t GetJukeboxPopupText(int16_t item, Str255 text);
// While the list takes a drop it is busy: clicks in it are ignored, another drop is refused,
// and the preset pop-up (item 7), whose choices replace the list, is inactive.
void DeactivateJukeboxList();
void ActivateJukeboxList();
bool IsJukeboxListBusy();
// Check marks of the options menu (item 39) from the column widths and gDrawPrefs.
void CheckJukeboxOptionsMenu();

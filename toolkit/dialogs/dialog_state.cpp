/*
 * Defines the current dialog's shared globals with their start values, and ResetDialogState puts
 * most of them back.
 */
#include "toolkit/dialogs/dialog_state.h"

DialogRef gCurrentDialog = nullptr;
int16_t gDialogItemType = 0;
DialogItemHandle gDialogItemHandle = nullptr;
Rect gDialogItemRect = {0, 0, 0, 0};
int16_t gDialogItemHit = 0;
int16_t gDialogIdBase = 0;
uint32_t gDialogBusy = 0;
uint16_t gDialogFontId = 0;
uint32_t gDialogFocusItem = 0;
int16_t gDialogHelpTopic = 0;
uint16_t gDialogKeyFlags = 0;
// ResetDialogState leaves this alone, like gDialogFontId, gTapTime, the filter arguments,
// gLastMouseTicks and gDialogSharedState.
int16_t gDialogEscapeItem = 2;
uint64_t gTapTime = 0;
DialogItemList gArrowButtons;
DialogItemList gClickReportItems;
DialogRef gFilterDialog = nullptr;
EventRecord* gFilterEvent = nullptr;
DialogItemIndex* gFilterItemHit = nullptr;
uint32_t gLastMouseTicks = 0;
DialogFilterHook gDialogFilterHook = nullptr;
DialogRef gNestedDialogs[kMaxNestedDialogs] = {};
int16_t gNestedDialogDepth = 0;
uint32_t gDialogSharedState = 0;

bool AddDialogListItem(DialogItemList* list, int16_t item) {
  // At most kDialogItemListSize (3) items; the count is checked before the write, so items is
  // never written past its end.
  if (list->count >= kDialogItemListSize) return false;
  list->items[list->count++] = item;
  return true;
}

void ResetDialogState() {
  gCurrentDialog = nullptr;
  gDialogItemType = 0;
  gDialogItemHandle = nullptr;
  gDialogItemRect = Rect{0, 0, 0, 0};
  gDialogItemHit = 0;
  gDialogIdBase = 0;
  gDialogBusy = 0;
  gDialogFocusItem = 0;
  gDialogHelpTopic = 0;
  gDialogKeyFlags = 0;
  gArrowButtons = DialogItemList{};
  gClickReportItems = DialogItemList{};
  gDialogFilterHook = nullptr;
  gNestedDialogDepth = 0;
  // Every slot is cleared as well as the depth, so no DialogRef from an earlier dialog remains in
  // the stack.
  for (DialogRef& d : gNestedDialogs) d = nullptr;
}

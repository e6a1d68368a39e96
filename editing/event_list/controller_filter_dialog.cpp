/*
 * Runs the modal controller-filter dialog over gEventListState.controllerMask, a 128-bit set of
 * controller numbers. The mask is copied first. Each hit on All, None or the names box goes
 * through ApplyControllerFilterHit and redraws the box, and anything but OK copies the saved mask
 * back. SyncControllerKindWithMask then sets the display mask's controller kind bit from the
 * outcome.
 */
#include "editing/event_list/controller_filter_dialog.h"

#include <cstring>
#include <string>

#include "editing/event_list/event_list_state.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/timeline/lane_values.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr uint16_t kControllerKindBit = 0x04;
constexpr short kNamesTextSize = 10;  // the dialogs' small font
constexpr int16_t kNamesInset = 4;

// Bit n lives in byte n >> 3 at bit n & 7, so controller 10 is byte 1, bit 2.
bool Shown(const uint8_t mask[16], int32_t n) { return (mask[n >> 3] >> (n & 7)) & 1; }

// The shown controllers' names joined by ", ", wrapped into the box's lines.
void DrawNames(DialogRef, DialogItemIndex item) {
  LoadDialogItemRect(item);
  Rect box = gScratchRect;
  EraseRect(&box);
  FrameRect(&box);
  TextSize(kNamesTextSize);
  FontInfo info;
  GetFontInfo(&info);
  int16_t lineHeight = int16_t(info.ascent + info.descent + info.leading);
  int16_t h = int16_t(box.left + kNamesInset), v = int16_t(box.top + kNamesInset + info.ascent);
  bool first = true;
  // Stops once a line's descent would pass the box bottom; later names are not drawn.
  for (int32_t n = 0; n < 128 && v + info.descent <= box.bottom; ++n) {
    if (!Shown(gEventListState.controllerMask, n)) continue;
    // The name is a length-prefixed string: byte 0 holds the count and the characters follow.
    std::string word(reinterpret_cast<const char*>(GetControllerName(n) + 1), GetControllerName(n)[0]);
    if (!first) word.insert(0, ", ");
    short width = TextWidth(word.data(), 0, short(word.size()));
    // A word that would pass the right inset moves to the next line without its separator; the
    // first name never wraps.
    if (!first && h + width > box.right - kNamesInset) {
      h = int16_t(box.left + kNamesInset);
      v = int16_t(v + lineHeight);
      word.erase(0, 2);
      width = TextWidth(word.data(), 0, short(word.size()));
    }
    if (v + info.descent > box.bottom) break;
    MoveTo(h, v);
    DrawText(word.data(), 0, short(word.size()));
    h = int16_t(h + width);
    first = false;
  }
  // Size 0 puts back the port's default text size.
  TextSize(0);
}

// The controller pop-up at the mouse: the chosen controller, or -1.
int32_t ChooseController() {
  Point where;
  GetMouse(&where);
  int32_t chosen = RunDataKindPopup(0, kLaneController, true, where);
  // Cancelled or out-of-range choices come back as -1, which leaves the mask unchanged.
  return chosen >= 0 && chosen < 128 ? chosen : -1;
}

}  // namespace

void ApplyControllerFilterHit(int16_t item, int32_t chosen, uint8_t mask[16]) {
  if (item == kControllerFilterAllItem) std::memset(mask, 0xFF, 16);
  if (item == kControllerFilterNoneItem) std::memset(mask, 0x00, 16);
  // XOR toggles the one bit, so clicking the same controller twice restores it.
  if (item == kControllerFilterNamesItem && chosen >= 0 && chosen < 128)
    mask[chosen >> 3] = uint8_t(mask[chosen >> 3] ^ (1u << (chosen & 7)));
}

void SyncControllerKindWithMask() {
  bool any = false;
  for (uint8_t b : gEventListState.controllerMask) any = any || b != 0;
  uint16_t& mask = gEventListState.displayMask;
  mask = any ? uint16_t(mask | kControllerKindBit) : uint16_t(mask & ~kControllerKindBit);
}

bool RunControllerFilterDialog() {
  uint8_t saved[16];
  std::memcpy(saved, gEventListState.controllerMask, 16);
  if (!OpenDialogById(kControllerFilterDialogId)) return false;
  // The names box draws itself through DrawNames as a user item.
  if (GetCurrentDialogItem(kControllerFilterNamesItem))
    SetDialogItem(gCurrentDialog, int16_t(kControllerFilterNamesItem + gDialogIdBase), userItem,
                  UserItemHandle(DrawNames), &gDialogItemRect);
  ShowCurrentDialog();
  int16_t item = 0;
  for (;;) {
    item = RunModalDialog();
    // Item 0 ends the loop as Cancel does.
    if (item == kControllerFilterOkItem || item == kControllerFilterCancelItem || item == 0) break;
    // Only items 4..6 change the mask.
    if (item < kControllerFilterNamesItem || item > kControllerFilterNoneItem) continue;
    int32_t chosen = item == kControllerFilterNamesItem ? ChooseController() : -1;
    ApplyControllerFilterHit(item, chosen, gEventListState.controllerMask);
    InvalDialogItem(kControllerFilterNamesItem);
  }
  CloseCurrentDialog();
  if (item != kControllerFilterOkItem) std::memcpy(gEventListState.controllerMask, saved, 16);
  SyncControllerKindWithMask();
  // True only when OK closed the dialog and the mask differs from before, so toggling one bit
  // twice reports no change.
  return item == kControllerFilterOkItem && std::memcmp(saved, gEventListState.controllerMask, 16) != 0;
}

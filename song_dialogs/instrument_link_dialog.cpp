/*
 * Runs the dialog that picks one of three link actions for the instruments selected in the
 * instrument window, then applies it as one instrument-table step. ShowSettings puts
 * gLinkDialogSettings onto the radio items. RunLinkLoop then keeps the radio groups, and which
 * items are active, in step with each hit until OK or Cancel. RunInstrumentLinkDialog reads the
 * controls back before closing the dialog and stores the byte again only on OK.
 * ApplyInstrumentLinkAction hands LinkStep to RunInstrumentTableStep, and LinkStep dispatches on
 * the action.
 */
#include "song_dialogs/instrument_link_dialog.h"

#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_bindings.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"

// 0x0C is action 0 (link by output) with both the same-way bit and the normal-direction bit set.
uint8_t gLinkDialogSettings = 0x0C;

namespace {

constexpr int16_t kLinkDialogId = 138;
constexpr int16_t kOkItem = 1, kCancelItem = 2;
constexpr int16_t kFirstAction = 3, kLastAction = 5;
constexpr int16_t kSameWay = 6, kAlternating = 7, kNormal = 8, kOpposite = 9;
constexpr uint8_t kActionBits = 0x03, kSameWayBit = 0x04, kNormalBit = 0x08;

struct LinkAction {
  int32_t action;
  bool alternate, opposite;
};

bool IsSelected(int32_t i) { return (GetInstrumentRecord(i)[kInstFlags] & kInstFlagSelected) != 0; }

// Everything is unlinked first, so each selected instrument is linked afresh. gCurrentInstrument
// is pointed at each selected instrument in turn and restored at the end.
void LinkSelectedByOutput(bool alternate) {
  UnlinkSelectedInstruments();
  const int32_t saved = gCurrentInstrument;
  bool flip = false;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    if (!IsSelected(i)) continue;
    gCurrentInstrument = i;
    uint8_t* r = GetInstrumentRecord(i);
    LinkInstrumentsByOutput(r);
    // With alternate, flip runs false, true, false… over the selected instruments, so the first is
    // cleared, the second set, the third cleared. Without alternate, flip stays false and every
    // flag is cleared.
    r[kInstFlags] = uint8_t(flip ? (r[kInstFlags] | kInstFlagAlternate) : (r[kInstFlags] & ~kInstFlagAlternate));
    flip = alternate && !flip;
  }
  gCurrentInstrument = saved;
}

// The undo kind is set before any change. An unknown action returns 0 without marking the song
// modified; the three known actions return 1.
int32_t LinkStep(void* context) {
  const auto* a = static_cast<const LinkAction*>(context);
  SetCurrentUndoKind(kLinkUndoKind);
  switch (a->action) {
    case kLinkByOutput: LinkSelectedByOutput(a->alternate); break;
    case kUnlinkSelected: UnlinkSelectedInstruments(); break;
    case kSetLinkDirection: SetSelectedInstrumentsAltFlag(a->opposite); break;
    default: return 0;
  }
  SetSongModified();
  return 1;
}

void SetItemActive(int16_t n, bool active) {
  if (ControlRef c = GetCurrentDialogControl(n)) active ? ActivateItemControl(c) : DeactivateItemControl(c);
}

// The same-way/alternating pair is active only while the first action (link by output) is chosen.
// The normal/opposite pair is active only while the last action (set direction) is chosen.
void UpdateActiveItems() {
  const bool linking = GetDialogControlValue(kFirstAction) != 0;
  const bool direction = GetDialogControlValue(kLastAction) != 0;
  SetItemActive(kSameWay, linking);
  SetItemActive(kAlternating, linking);
  SetItemActive(kNormal, direction);
  SetItemActive(kOpposite, direction);
}

void ShowSettings() {
  int32_t action = gLinkDialogSettings & kActionBits;
  // The two action bits can hold 3, which is no action, so it falls back to link by output. Action
  // 2 then selects item 5.
  if (action > kSetLinkDirection) action = kLinkByOutput;
  SelectRadioInGroup(kFirstAction, kLastAction, int16_t(kFirstAction + action));
  SetRadioPair(kSameWay, kAlternating, gLinkDialogSettings & kSameWayBit);
  SetRadioPair(kNormal, kOpposite, gLinkDialogSettings & kNormalBit);
  UpdateActiveItems();
}

bool RunLinkLoop() {
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == kOkItem) return true;
    // Item 0 counts as Cancel.
    if (item == kCancelItem || item == 0) return false;
    // Every other hit is offered to all three groups, and then the active states are refreshed.
    HandleRadioGroupHit(kFirstAction, kLastAction);
    HandleRadioPairHit(kSameWay, kAlternating);
    HandleRadioPairHit(kNormal, kOpposite);
    UpdateActiveItems();
  }
}

}  // namespace

void ApplyInstrumentLinkAction(int32_t action, bool alternate, bool opposite) {
  LinkAction a{action, alternate, opposite};
  RunInstrumentTableStep(LinkStep, &a);
  InvalidateInstrumentWindow();
}

bool RunInstrumentLinkDialog() {
  if (!OpenDialogById(kLinkDialogId)) return false;
  ShowSettings();
  ShowCurrentDialog();
  bool ok = RunLinkLoop();
  // The controls are read before CloseCurrentDialog, while they still exist; the radio index runs
  // 0..2 from item 3.
  int32_t action = GetSelectedRadioIndex(kFirstAction, 3);
  bool sameWay = GetDialogControlValue(kSameWay) != 0, normal = GetDialogControlValue(kNormal) != 0;
  CloseCurrentDialog();
  if (!ok) return false;
  gLinkDialogSettings = uint8_t(action | (sameWay ? kSameWayBit : 0) | (normal ? kNormalBit : 0));
  // The dialog asks for "same way" and "normal", while the action takes their opposites, so both
  // are inverted here.
  ApplyInstrumentLinkAction(action, !sameWay, !normal);
  return true;
}

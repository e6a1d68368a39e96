/*
 * Runs a nib-based modal dialog over the assignment entries that match one output, keeping their
 * list and the shown entry in PatchListsDialog. The controls show one entry at a time. Before the
 * shown entry changes, or before a nested dialog opens, TakeEntry writes the controls back into
 * that entry's record. A copy of the whole assignment table is taken before the dialog opens. On
 * OK the copy is thrown away; on cancel it replaces the table, undoing every change made through
 * the controls and the nested dialogs.
 */
#include "song_dialogs/patch_lists_dialog.h"

#include <cstring>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "song/instruments/instrument_assignments.h"
#include "song/prefs/preferences_assignments.h"
#include "song_dialogs/bank_dialog.h"
#include "song_dialogs/patch_list_editor.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kPatchListsHelpId = 159;
constexpr MenuID kListPopupMenuId = 31941;
enum : int32_t {
  kListPopup = 3, kRenameButton = 4, kNameText = 5, kFirstChannelBox = 6, kLastChannelBox = 21,
  kOptionBox = 39, kLabelField = 42, kBankButton = 43, kNamesButton = 44,
};
// Only this bit of the options byte is edited; TakeEntry masks it in and keeps the other bits.
constexpr uint8_t kOptionBit = 0x01;

struct PatchListsDialog {
  NibDialog base;
  std::vector<int32_t> entries;  // the output's entries, in pop-up order
  int32_t shown;                 // the entry the controls show
};

void FillListPopup(PatchListsDialog* d) {
  ControlRef popup = nullptr;
  if (FindDialogView(d->base.window, kListPopup, &popup) != noErr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) {
    Str255 title = {0};
    if (!(menu = NewMenu(kListPopupMenuId, title))) return;
    SetControlPopupMenuHandle(popup, menu);
  }
  // Every existing item is deleted, so the menu is rebuilt from scratch each time, for instance
  // after a rename.
  if (CountMenuItems(menu) > 0) DeleteMenuItems(menu, 1, ItemCount(CountMenuItems(menu)));
  int32_t value = 0;
  for (size_t i = 0; i < d->entries.size(); ++i) {
    Str255 name;
    GetAssignmentName(d->entries[i], name);
    const unsigned char kNoName[] = "\002--";
    AppendMenuItemTextLiteral(menu, name[0] ? name : kNoName);
    // Pop-up values are 1-based; if the shown entry is not in the list, the value stays 0.
    if (d->entries[i] == d->shown) value = int32_t(i) + 1;
  }
  SetControl32BitMaximum(popup, int32_t(d->entries.size()));
  SetControl32BitValue(popup, value);
}

void ShowEntry(PatchListsDialog* d) {
  WindowRef w = d->base.window;
  const uint8_t* r = AssignmentRecord(d->shown);
  if (!r) return;
  Str255 text;
  GetAssignmentName(d->shown, text);
  SetDialogText(w, text, kNameText);
  // Bit k of the 16-bit channel mask drives checkbox kFirstChannelBox + k, so boxes 6 through 21
  // cover all 16 bits.
  const uint16_t mask = ReadU16BE(r + kAsgChannelMask);
  for (int32_t id = kFirstChannelBox; id <= kLastChannelBox; ++id)
    SetDialogViewValue(w, id, (mask >> (id - kFirstChannelBox)) & 1);
  SetDialogViewValue(w, kOptionBox, r[kAsgOptions] & kOptionBit);
  GetAssignmentBankLabel(d->shown, text);
  SetDialogFieldText(&d->base, text, kLabelField);
}

// The controls' values into the entry they show.
void TakeEntry(PatchListsDialog* d) {
  WindowRef w = d->base.window;
  uint8_t* r = AssignmentRecord(d->shown);
  if (!r) return;
  uint16_t mask = 0;
  for (int32_t id = kFirstChannelBox; id <= kLastChannelBox; ++id)
    if (GetDialogViewValue(w, id)) mask = uint16_t(mask | (1u << (id - kFirstChannelBox)));
  WriteU16BE(r + kAsgChannelMask, mask);
  r[kAsgOptions] = uint8_t((r[kAsgOptions] & ~kOptionBit) | (GetDialogViewValue(w, kOptionBox) ? kOptionBit : 0));
  // GetDialogText leaves the field's text in gStringBuffer, which then becomes the bank label.
  GetDialogText(w, kLabelField);
  SetAssignmentBankLabel(d->shown, gStringBuffer);
}

void Rename(PatchListsDialog* d) {
  Str255 name;
  GetAssignmentName(d->shown, name);
  Rect bounds;
  GetWindowBounds(d->base.window, kWindowContentRgn, &bounds);
  // The name editor opens 40 pixels down and 100 pixels right of the content's top-left corner;
  // cancelling it changes nothing.
  if (!EditNameInDialog(Point{int16_t(bounds.top + 40), int16_t(bounds.left + 100)}, name, kAsgNameMax)) return;
  SetAssignmentName(d->shown, name);
  // The pop-up is refilled because its item texts are the entry names.
  FillListPopup(d);
  ShowEntry(d);
}

void ChooseList(PatchListsDialog* d) {
  const int32_t item = GetDialogViewValue(d->base.window, kListPopup);
  // Values outside 1 to the entry count are ignored.
  if (item < 1 || size_t(item) > d->entries.size()) return;
  // This must run before shown changes; otherwise the edits made to the old entry would be lost.
  TakeEntry(d);
  d->shown = d->entries[size_t(item - 1)];
  ShowEntry(d);
}

OSStatus HandlePatchListsEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<PatchListsDialog*>(data);
  // A paramErr from the shared handler is answered as "not handled".
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  switch (d->base.command.commandID) {
    case kListPopup: ChooseList(d); return noErr;
    case kRenameButton: Rename(d); return noErr;
    // The controls are stored first, so the nested dialog works on the entry as it stands now.
    case kBankButton: TakeEntry(d); RunBankDialog(d->shown); return noErr;
    case kNamesButton: TakeEntry(d); RunPatchListEditor(d->shown); return noErr;
    default: return eventNotHandledErr;
  }
}

}  // namespace

int32_t RunPatchListsDialog(const AssignmentOutput& output) {
  PatchListsDialog d;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && AssignmentMatchesOutput(i, output)) d.entries.push_back(i);
  // With no matching entry, 0 is returned and nothing is shown.
  if (d.entries.empty()) return 0;
  d.shown = d.entries.front();
  Handle before = nullptr;
  // If the table cannot be copied, 0 is returned before the dialog opens, since a cancel could not
  // be undone.
  if (DuplicateAssignmentTable(gInstrumentAssignments, &before) != noErr) return 0;
  int32_t result = 0;
  if (CreateNibDialog("PatchLists", &d.base, HandlePatchListsEvent, kPatchListsHelpId) == noErr) {
    NewNibDialogEventUPP(&d.base);
    FillListPopup(&d);
    ShowEntry(&d);
    result = RunNibDialogModal(&d.base, kLabelField, nullptr) == 1 ? 1 : 0;
    // On OK the final control values are stored. On cancel this is not needed, because the whole
    // table is put back.
    if (result) TakeEntry(&d);
    ControlRef popup = nullptr;
    if (FindDialogView(d.base.window, kListPopup, &popup) == noErr) {
      if (MenuRef menu = GetControlPopupMenuHandle(popup)) {
        // The menu is detached from the control before it is disposed, so the control holds no
        // reference to freed memory.
        SetControlPopupMenuHandle(popup, nullptr);
        DisposeMenu(menu);
      }
    }
  }
  DisposeNibDialog(&d.base);
  if (result) {
    DisposeAssignmentTableBlock(&before);
  } else {
    // On cancel the edited table is disposed and the copy taken at the start becomes the table
    // again.
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    gInstrumentAssignments = before;
  }
  return result;
}

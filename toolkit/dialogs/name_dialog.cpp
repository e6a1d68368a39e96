#include "toolkit/dialogs/name_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kNameDialogId = 573;
constexpr int16_t kNameItem = 1, kAcceptItem = 2, kCancelItem = 3;

int16_t gNameTab = 0;

bool IsKey(const EventRecord* e, char c) {
  return e && (e->what == keyDown || e->what == autoKey) && char(e->message & charCodeMask) == c;
}

// A click outside the editor's window, or that window going inactive.
bool LeavesEditor(const EventRecord* e) {
  if (!e || !gFilterDialog) return false;
  WindowRef own = GetDialogWindow(gFilterDialog);
  if (e->what == mouseDown) {
    WindowRef hit = nullptr;
    FindWindow(e->where, &hit);
    return hit != own;
  }
  return e->what == activateEvt && !(e->modifiers & activeFlag) && GetWindowFromEventMessage(e->message) == own;
}

// Return and Enter accept the name (the shared filter would report the name's field, item 1,
// for them), and so does leaving the editor; Escape cancels (the shared filter would report
// item 2, which accepts here); other events as always.
bool NameFilter() {
  const EventRecord* e = gFilterEvent;
  if (IsKey(e, '\r') || IsKey(e, 0x03) || LeavesEditor(e)) {
    ReportFilterItem(kAcceptItem);
    return true;
  }
  if (IsKey(e, 0x1B)) {
    ReportFilterItem(kCancelItem);
    return true;
  }
  return SharedModalFilter();
}

// Tab and Shift-Tab accept the name too and say which way to go on.
bool TabbingFilter() {
  const EventRecord* e = gFilterEvent;
  if (IsKey(e, '\t')) {
    gNameTab = (e->modifiers & shiftKey) ? kNameTabbedBackward : kNameTabbedForward;
    ReportFilterItem(kAcceptItem);
    return true;
  }
  return NameFilter();
}

int16_t RunNameDialog(Point globalTopLeft, Str255 name, uint8_t maxLength, bool tabs) {
  if (!OpenDialogById(kNameDialogId)) return 0;
  SetDialogItemString(name, kNameItem);
  ShowCurrentDialogAt(&globalTopLeft);
  SetDialogDefaultItem(gCurrentDialog, kAcceptItem);
  SetDialogCancelItem(gCurrentDialog, kCancelItem);
  SelectDialogItemAllText(kNameItem);
  gNameTab = 0;
  int16_t item = 0;
  do {
    gDialogFilterHook = tabs ? TabbingFilter : NameFilter;
    item = ModalDialogKeepResFile();
  } while (item != kAcceptItem && item != kCancelItem && item != 0);
  bool accepted = item == kAcceptItem;
  if (accepted) {
    StringPtr text = GetDialogItemString(kNameItem);
    name[0] = std::min(text[0], maxLength);
    std::memmove(name + 1, text + 1, name[0]);
  }
  CloseCurrentDialog();
  return accepted ? (gNameTab != 0 ? gNameTab : int16_t(1)) : int16_t(0);
}

}  // namespace

bool EditNameInDialog(Point globalTopLeft, Str255 name, uint8_t maxLength) {
  return RunNameDialog(globalTopLeft, name, maxLength, false) != 0;
}

int16_t EditNameInDialogWithTabs(Point globalTopLeft, Str255 name, uint8_t maxLength) {
  return RunNameDialog(globalTopLeft, name, maxLength, true);
}

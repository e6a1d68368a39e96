// ModalDialog, DialogSelect, IsDialogEvent and the standard filter.
#include "platform/dialogs/dialog_internal.h"
#include "platform/events/apple_events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"

namespace {

// Ticks ModalDialog waits for an event before it gives the filter a null event.
constexpr UInt32 kModalSleepTicks = 6;

// This is null when the frontmost non-floating window is not a dialog.
DialogRef FrontDialog() { return GetDialogFromWindow(FrontNonFloatingWindow()); }

UInt8 CharOf(const EventRecord& event) { return UInt8(event.message & charCodeMask); }
// Byte 1 of the message holds the virtual key code, and the low byte holds the character.
UInt8 KeyOf(const EventRecord& event) { return UInt8((event.message & keyCodeMask) >> 8); }
bool IsKey(const EventRecord& event) { return event.what == keyDown || event.what == autoKey; }

// The item a Return, Enter, Escape or Command-period presses, or 0.
DialogItemIndex ItemForKey(DialogRef dialog, const EventRecord& event) {
  // Return or Enter without Command gives the default item. Escape counts only when both the
  // character and the virtual key are Escape. Command-period gives the cancel item. Anything else
  // is 0.
  UInt8 ch = CharOf(event);
  bool command = event.modifiers & cmdKey;
  if (!command && (ch == kReturnCharCode || ch == kEnterCharCode)) return dialog->defaultItem;
  if ((!command && ch == kEscapeCharCode && KeyOf(event) == kVK_Escape) || (command && ch == '.'))
    return dialog->cancelItem;
  return 0;
}

bool PressByKey(DialogRef dialog, const EventRecord& event, DialogItemIndex* itemHit) {
  // This is the whole work of the standard filter. A key that maps to an item ends the dialog only
  // if that item is enabled and, when it is a control, active. The item is flashed first.
  if (!IsKey(event)) return false;
  DialogItemIndex item = ItemForKey(dialog, event);
  DialogItemRecord* record = DialogItemAt(dialog, item);
  if (!record || !IsEnabledItem(*record)) return false;
  if (record->control && !IsControlActive(record->control)) return false;
  FlashDialogItem(dialog, item);
  *itemHit = item;
  return true;
}

Point LocalOf(DialogRef dialog, Point global) {
  // Converts to the coordinates of the dialog window's port.
  QDGlobalToLocalPoint(GetWindowPort(dialog->window), &global);
  return global;
}

bool ClickItem(DialogRef dialog, const EventRecord& event, DialogItemIndex* itemHit) {
  Point local = LocalOf(dialog, event.where);
  ControlPartCode part = kControlNoPart;
  ControlRef control = FindControlUnderMouse(local, dialog->window, &part);
  DialogItemIndex item = DialogItemOfControl(dialog, control);
  DialogItemRecord* record = DialogItemAt(dialog, item);
  if (control && part != kControlNoPart) {
    // Tracking can run callbacks that dispose of the dialog or change its items. The liveness
    // check and the fresh lookup that follow guard against that. A release outside the control
    // gives kControlNoPart and no hit.
    ControlPartCode result = HandleControlClick(control, local, EventModifiers(event.modifiers),
                                                ControlOwnActionUPP());
    if (!IsLiveDialog(dialog)) return false;
    record = DialogItemAt(dialog, item);
    if (!record || result == kControlNoPart || !IsEnabledItem(*record)) return false;
    *itemHit = item;
    return true;
  }
  // User items (and help items) answer a click at once, without tracking.
  DialogItemIndexZeroBased at = FindDialogItem(dialog, local);
  // FindDialogItem answers zero-based, while items are numbered from 1.
  record = DialogItemAt(dialog, DialogItemIndex(at + 1));
  if (!record || !IsEnabledItem(*record)) return false;
  DialogItemType type = DialogItemType(record->type & ~itemDisable);
  if (type != userItem && type != helpItem) return false;
  *itemHit = DialogItemIndex(at + 1);
  return true;
}

// Tab moves to the next (Shift: previous) edit item; other keys go to the focused edit item.
bool KeyForItems(DialogRef dialog, const EventRecord& event, DialogItemIndex* itemHit) {
  UInt8 ch = CharOf(event);
  bool command = event.modifiers & cmdKey;
  DialogItemIndex focus = GetDialogKeyboardFocusItem(dialog);
  // Tab never reports a hit, it only moves the focus. For example, with 5 items and the focus on
  // 2, Tab tries 3 first. Shift-Tab from item 1 gives ((0 - 1) % 5 + 5) % 5 + 1 = 5. With no focus
  // (0), Tab tries item 1 first.
  if (ch == kTabCharCode && !command) {
    int count = CountDITL(dialog), step = (event.modifiers & shiftKey) ? -1 : 1;
    if (count == 0) return false;
    for (int n = 1; n <= count; ++n) {
      int item = ((focus - 1 + step * n) % count + count) % count + 1;
      DialogItemRecord* record = DialogItemAt(dialog, DialogItemIndex(item));
      if ((record->type & ~itemDisable) == editText && !record->hidden) {
        // Selects the whole text of the newly focused item.
        SelectDialogItemText(dialog, DialogItemIndex(item), 0, 32767);
        break;
      }
    }
    return false;
  }
  DialogItemRecord* record = DialogItemAt(dialog, focus);
  if (!record) return false;
  // Each keystroke into an enabled focused item reports that item. This ends ModalDialog, or makes
  // DialogSelect return true, so the caller sees every edit.
  HandleControlKey(record->control, KeyOf(event), ch, EventModifiers(event.modifiers));
  if (!IsLiveDialog(dialog) || !IsEnabledItem(*DialogItemAt(dialog, focus))) return false;
  *itemHit = focus;
  return true;
}

void DrawUpdate(DialogRef dialog) {
  // BeginUpdate and EndUpdate clear the update region. Without them the same update event would
  // keep coming.
  BeginUpdate(dialog->window);
  DrawDialog(dialog);
  EndUpdate(dialog->window);
}

// Another window's update while a dialog runs: answered the way the event loop would.
void UpdateOtherWindow(WindowRef window) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassWindow, kEventWindowUpdate, 0, kEventAttributeNone, &event) != noErr)
    return;
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  // The update is sent to the window's own event target, so its handler draws it as the event loop
  // would.
  SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
}

void Activate(DialogRef dialog, bool active) {
  ControlRef root = nullptr;
  if (GetRootControl(dialog->window, &root) != noErr) return;
  // Activating or deactivating the root control does the same to every control embedded in it.
  if (active)
    ActivateControl(root);
  else
    DeactivateControl(root);
}

// What ModalDialog does with an event the filter left.
bool ModalEvent(DialogRef dialog, const EventRecord& event, DialogItemIndex* itemHit) {
  WindowRef window = nullptr;
  switch (event.what) {
    case mouseDown: {
      WindowPartCode part = FindWindow(event.where, &window);
      // While a dialog is modal, a click in any other window only beeps.
      if (window != dialog->window) {
        SysBeep(1);
        return false;
      }
      // The window is dragged by its title bar, but the drag does not end the dialog.
      if (part == inDrag) DragWindow(window, event.where, nullptr);
      return part == inContent && ClickItem(dialog, event, itemHit);
    }
    case keyDown:
    case autoKey: return KeyForItems(dialog, event, itemHit);
    case updateEvt:
      window = GetWindowFromEventMessage(event.message);
      if (window == dialog->window)
        DrawUpdate(dialog);
      else if (window)
        UpdateOtherWindow(window);
      return false;
    case activateEvt:
      if (GetWindowFromEventMessage(event.message) == dialog->window)
        Activate(dialog, event.modifiers & activeFlag);
      return false;
    default: return false;
  }
}

}  // namespace

Boolean StdFilterProc(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  // Only a live dialog with both pointers given is filtered.
  if (!IsLiveDialog(dialog) || !event || !itemHit) return false;
  return PressByKey(dialog, *event, itemHit);
}

ModalFilterUPP GetStdFilterProc() { return StdFilterProc; }

namespace {

// The item a quit ends the dialog with: its cancel item, else its default item; 0 when it has
// neither (it goes on until it ends its own way).
DialogItemIndex ItemForQuit(DialogRef dialog) {
  // The cancel item is tried before the default item. Each must exist and be enabled.
  for (DialogItemIndex item : {dialog->cancelItem, dialog->defaultItem}) {
    DialogItemRecord* record = DialogItemAt(dialog, item);
    if (record && IsEnabledItem(*record)) return item;
  }
  return 0;
}

// The loop of ModalDialog: the item hit, or 0 when the dialog went away.
DialogItemIndex RunModalDialog(DialogRef dialog, ModalFilterUPP filter) {
  for (;;) {
    // A quit deferred by an earlier turn ends the dialog with the item that ItemForQuit picks. A
    // dialog with neither item keeps running.
    if (IsQuitDeferred() && ItemForQuit(dialog)) return ItemForQuit(dialog);
    EventRecord event;
    // With a 6-tick sleep, a null event comes about ten times a second when nothing else does.
    // Null events go to the filter and then to IdleControls.
    Boolean got = WaitNextEvent(everyEvent, &event, kModalSleepTicks, nullptr);
    if (!IsLiveDialog(dialog)) return 0;
    // A quit Apple event is not handled while the dialog runs. It is deferred, and the next turn's
    // check ends the dialog if it can.
    if (got && IsQuitAppleEventRecord(&event)) {
      DeferQuitUntilModalEnds(&event);
      continue;
    }
    DialogItemIndex hit = 0;
    bool ended = filter(dialog, &event, &hit);
    // Other Apple events are held until the modal loop ends, whether or not the filter ended the
    // dialog.
    if (got) HoldAppleEventUntilModalEnds(&event);
    if (ended) return hit;
    // The filter may have disposed of the dialog. In that case 0 is returned rather than touching
    // it.
    if (!IsLiveDialog(dialog)) return 0;
    if (!got) {
      IdleControls(dialog->window);
      continue;
    }
    if (ModalEvent(dialog, event, &hit)) return hit;
    if (!IsLiveDialog(dialog)) return 0;
  }
}

}  // namespace

void ModalDialog(ModalFilterUPP filterProc, DialogItemIndex* itemHit) {
  DialogItemIndex unused = 0;
  // itemHit may be null. It is set to 0 first, so it stays 0 when no dialog is in front.
  if (!itemHit) itemHit = &unused;
  *itemHit = 0;
  DialogRef dialog = FrontDialog();
  if (!dialog) return;
  // The entered and left notes bracket the loop, and both always run once a dialog is found.
  NoteModalDialogEntered();
  *itemHit = RunModalDialog(dialog, filterProc ? filterProc : StdFilterProc);
  NoteModalDialogLeft();
}

Boolean IsDialogEvent(const EventRecord* theEvent) {
  if (!theEvent) return false;
  WindowRef window = nullptr;
  switch (theEvent->what) {
    case mouseDown:
      FindWindow(theEvent->where, &window);
      return GetDialogFromWindow(window) != nullptr;
    case updateEvt:
    case activateEvt:
      return GetDialogFromWindow(GetWindowFromEventMessage(theEvent->message)) != nullptr;
    case keyDown:
    case autoKey:
    case nullEvent:
      // Key and null events belong to the front dialog, if there is one. Mouse events belong to
      // the window under the point, and update and activate events to the window named in the
      // message.
      return FrontDialog() != nullptr;
    default:
      return false;
  }
}

Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit) {
  DialogRef unusedDialog = nullptr;
  DialogItemIndex unusedItem = 0;
  if (!theDialog) theDialog = &unusedDialog;
  if (!itemHit) itemHit = &unusedItem;
  *theDialog = nullptr;
  *itemHit = 0;
  if (!theEvent) return false;
  const EventRecord& event = *theEvent;
  WindowRef window = nullptr;
  DialogRef dialog = nullptr;
  switch (event.what) {
    case mouseDown: {
      WindowPartCode part = FindWindow(event.where, &window);
      dialog = GetDialogFromWindow(window);
      *theDialog = dialog;
      // Only a click in the content area can report an item.
      return dialog && part == inContent && ClickItem(dialog, event, itemHit);
    }
    case keyDown:
    case autoKey:
      dialog = FrontDialog();
      *theDialog = dialog;
      // Unlike ModalDialog, no filter runs here, so Return and Escape do not press the default or
      // cancel item.
      return dialog && KeyForItems(dialog, event, itemHit);
    case updateEvt:
    case activateEvt:
      dialog = GetDialogFromWindow(GetWindowFromEventMessage(event.message));
      *theDialog = dialog;
      // Updates and activations are handled as in ModalDialog, but they never report an item.
      if (dialog) ModalEvent(dialog, event, itemHit);
      return false;
    case nullEvent:
      dialog = FrontDialog();
      // The front dialog's controls get their idle time on null events.
      if (dialog) IdleControls(dialog->window);
      *theDialog = dialog;
      return false;
    default:
      return false;
  }
}

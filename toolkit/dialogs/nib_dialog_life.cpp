// Making, running and freeing nib dialogs.
#include "toolkit/dialogs/nib_dialog.h"

#include <cstring>

#include "platform/quickdraw/cursors.h"
#include "platform/resources/resource_fork.h"
#include "base/error_report.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_views.h"

// The innermost running nib dialog. Each running dialog links through previous to the dialog it
// covers, so together they form a stack.
NibDialog* gCurrentNibDialog = nullptr;
// Cleared when a range check refuses a field. While it is clear, further range checks return 0 at
// once, so a confirm shows only one alert.
uint8_t gDialogInputValid = 1;
uint32_t gStepNoteValueIndex = 0;

namespace {

// Far more than nested dialogs ever reach; a bound for walking the stack.
constexpr int kMaxNibDialogDepth = 64;

// HandleNibDialogEvent deals with each of these three event kinds.
const EventTypeSpec kDialogWindowEvents[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassWindow, kEventWindowCursorChange},
};

OSStatus MakeNibWindow(const char* name, NibDialog* dialog) {
  // The same name is used both for the nib file and for the window object inside it.
  CFStringRef cfName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingMacRoman);
  OSStatus err = CreateNibReference(cfName, &dialog->nibRef);
  if (err == noErr) err = CreateWindowFromNib(dialog->nibRef, cfName, &dialog->window);
  CFRelease(cfName);
  // A missing nib file and a missing window object both become resNotFound, so callers check for
  // one not-found code.
  if (err == kIBCarbonRuntimeCantFindNibFile || err == kIBCarbonRuntimeCantFindObject)
    return resNotFound;
  // Success without a window still counts as a failure.
  if (err == noErr && !dialog->window) return paramErr;
  return err;
}

// A record disposed out of order leaves the stack without leaving a dangling link behind.
void UnlinkNibDialog(NibDialog* dialog) {
  int steps = 0;
  // Walks down from the top to the record that links to dialog, and bridges over dialog. The walk
  // stops after 64 steps, and when nothing links to dialog it changes nothing.
  for (NibDialog* d = gCurrentNibDialog; d && steps < kMaxNibDialogDepth; d = d->previous, ++steps)
    if (d->previous == dialog) {
      d->previous = dialog->previous;
      return;
    }
}

}  // namespace

OSStatus CreateNibDialog(const char* name, NibDialog* dialog, EventHandlerProcPtr handlerProc,
                         int16_t helpId) {
  // Zeroing the record first gives every handle, ref and count a null or 0 start. So after a
  // failed create, DisposeNibDialog only frees what was actually made.
  std::memset(static_cast<void*>(dialog), 0, sizeof(NibDialog));
  dialog->helpId = helpId;
  OSStatus err = MakeNibWindow(name, dialog);
  if (err == noErr) {
    // Kept in the record so DisposeNibDialog can dispose of it.
    dialog->windowHandlerUPP = NewEventHandlerUPP(handlerProc);
    err = InstallEventHandler(GetWindowEventTarget(dialog->window), dialog->windowHandlerUPP,
                              GetEventTypeCount(kDialogWindowEvents), kDialogWindowEvents,
                              dialog, &dialog->windowHandlerRef);
  }
  // Every failure is reported here, and the caller still gets the code.
  if (err != noErr) ReportError(err);
  return err;
}

void NewNibDialogEventUPP(NibDialog* dialog) {
  // Must run before the field setters. HookField does nothing while this UPP is null, so without
  // it no field gets hooked.
  dialog->fieldHandlerUPP = NewEventHandlerUPP(HandleDialogControlEvent);
}

OSStatus RunAppModalLoopBusy(WindowRef window) {
  // The previous value is saved and restored, so when an inner loop ends, the outer loop's busy
  // state comes back.
  uint32_t savedBusy = gDialogBusy;
  gDialogBusy = 1;
  OSStatus err = RunAppModalLoopForWindow(window);
  gDialogBusy = savedBusy;
  return err;
}

int32_t RunNibDialogModal(NibDialog* dialog, int32_t focusId, NibDialogIdleProc idleProc) {
  if (!dialog->window) return paramErr;
  // The dialog is pushed only when it is not already on top, so running the same dialog again does
  // not make it link to itself.
  if (gCurrentNibDialog != dialog) {
    dialog->previous = gCurrentNibDialog;
    gCurrentNibDialog = dialog;
  }
  dialog->idleProc = idleProc;
  // Reset so that an OK from an earlier run of the same record does not count for this run.
  dialog->endCommand = 0;
  ShowWindow(dialog->window);
  SelectWindow(dialog->window);
  InitCursor();
  ControlRef focus = nullptr;
  // The focus is set only for a positive id whose view exists; otherwise the window gets no
  // initial field focus.
  if (focusId > 0 && FindDialogView(dialog->window, focusId, &focus) == noErr) {
    SetUserFocusWindow(dialog->window);
    SelectDialogField(dialog->window, focusId);
  }
  RunAppModalLoopBusy(dialog->window);
  // 1 only for OK; Cancel, or a loop that ended any other way, gives 0.
  return dialog->endCommand == kHICommandOK ? 1 : 0;
}

void DisposeNibDialog(NibDialog* dialog) {
  dialog->idleProc = nullptr;
  // The top record is popped; a record lower in the stack is bridged over instead.
  if (gCurrentNibDialog == dialog) gCurrentNibDialog = dialog->previous;
  else UnlinkNibDialog(dialog);
  if (dialog->actionUPP) DisposeControlActionUPP(dialog->actionUPP);
  dialog->actionUPP = nullptr;
  // Only slots with a nonzero id and an installed ref are removed. fieldCount is reset afterwards,
  // so the record can hook fields again.
  for (int i = 0; i < dialog->fieldCount && i < kMaxHookedFields; ++i)
    if (dialog->fieldIds[i] != 0 && dialog->fieldHandlerRefs[i])
      RemoveEventHandler(dialog->fieldHandlerRefs[i]);
  dialog->fieldCount = 0;
  if (dialog->keyFilterUPP) DisposeControlKeyFilterUPP(dialog->keyFilterUPP);
  dialog->keyFilterUPP = nullptr;
  if (dialog->nibRef) DisposeNibReference(dialog->nibRef);
  dialog->nibRef = nullptr;
  if (dialog->windowHandlerRef) RemoveEventHandler(dialog->windowHandlerRef);
  if (dialog->windowHandlerUPP) DisposeEventHandlerUPP(dialog->windowHandlerUPP);
  dialog->windowHandlerRef = nullptr;
  dialog->windowHandlerUPP = nullptr;
  if (dialog->extraHandlerRef) RemoveEventHandler(dialog->extraHandlerRef);
  dialog->extraHandlerRef = nullptr;
  if (dialog->fieldHandlerUPP) DisposeEventHandlerUPP(dialog->fieldHandlerUPP);
  dialog->fieldHandlerUPP = nullptr;
  if (dialog->window) {
    // The keyboard focus is cleared before the window is hidden and disposed.
    ClearKeyboardFocus(dialog->window);
    HideWindow(dialog->window);
    DisposeWindow(dialog->window);
    dialog->window = nullptr;
  }
}

bool ServeNibDialogIdle() {
  NibDialog* dialog = gCurrentNibDialog;
  if (!dialog) return false;
  // Returns true whenever a nib dialog runs, even when it has no idle procedure, so the caller
  // knows a dialog took the idle time.
  if (dialog->idleProc) dialog->idleProc(dialog);
  return true;
}

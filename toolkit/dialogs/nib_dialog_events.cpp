// The common event handling of nib dialogs, the field handler and the dialog cursor.
#include "toolkit/dialogs/nib_dialog_events.h"

#include "platform/events/classic_events.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "sequencer/midi/realtime_processors.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/event_dispatch_hooks.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/context_help.h"

namespace {

// The application's handler; not installed, the event is not handled.
OSStatus PassToApplicationHandler(EventHandlerCallRef callRef, EventRef event) {
  // Without an installed hook the wheel falls through to the standard handling; the hook gets a
  // null user-data pointer, so it cannot reach the dialog record through it.
  if (!gEventDispatchHooks.handleApplicationEvent) return eventNotHandledErr;
  return gEventDispatchHooks.handleApplicationEvent(callRef, event, nullptr);
}

// A failed read is passed back to the caller, which returns it as the handler's answer.
OSStatus ReadEventCommand(EventRef event, HICommand* command) {
  return GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                           sizeof *command, nullptr, command);
}

OSStatus HandleDialogCommand(EventRef event, NibDialog* dialog, int32_t endOnOkCancel) {
  if (GetEventKind(event) != kEventCommandProcess) return paramErr;
  HICommand command;
  OSStatus err = ReadEventCommand(event, &command);
  if (err != noErr) return err;
  // The whole command is kept in the record, so code that runs later can read which command came
  // in.
  dialog->command = command;
  // Only the low 16 bits fit the item hit; for example, command 0x12340258 is stored as item
  // 0x0258, which is 600.
  gDialogItemHit = int16_t(command.commandID & 0xFFFF);
  // Help is fully answered here with noErr, so the modal loop keeps running and no other handler
  // sees the command.
  if (command.commandID == kNibHelpCommand) {
    OpenHelpTopic(dialog->helpId);
    return noErr;
  }
  // OK and Cancel end the loop only when the caller asks for it. endCommand records which of the
  // two it was, and RunNibDialogModal turns OK into 1 and anything else into 0.
  if ((command.commandID == kHICommandOK || command.commandID == kHICommandCancel) &&
      endOnOkCancel) {
    dialog->endCommand = command.commandID;
    QuitAppModalLoopForWindow(dialog->window);
  }
  // This answer comes even after the loop is told to quit, so the event still goes on to later
  // handlers.
  return eventNotHandledErr;
}

// When the event has no control parameter, the result stays null, and callers treat it as not a
// control event.
ControlRef EventControl(EventRef event) {
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control,
                    nullptr, &control);
  return control;
}

bool IsStaticText(ControlRef control) {
  ControlKind kind;
  // A control whose kind cannot be read counts as not static text.
  return GetControlKind(control, &kind) == noErr && kind.kind == kControlKindStaticText;
}

// Goes through the standard command path, so the id reaches the window handler the way a button's
// command would.
OSStatus SendCommandId(UInt32 id) {
  HICommand command;
  command.commandID = id;
  return ProcessHICommand(&command);
}

}  // namespace

OSStatus HandleNibDialogEvent(EventHandlerCallRef callRef, EventRef event, NibDialog* dialog,
                              int32_t endOnOkCancel) {
  if (!dialog) return paramErr;
  // Cleared on every event, so a command from an earlier event is never read as the current one.
  dialog->command.commandID = 0;
  switch (GetEventClass(event)) {
    case kEventClassMouse:
      // Only the wheel is passed on; every other mouse event gets the standard handling.
      if (GetEventKind(event) == kEventMouseWheelMoved)
        return PassToApplicationHandler(callRef, event);
      return eventNotHandledErr;
    case kEventClassWindow:
      if (GetEventKind(event) != kEventWindowCursorChange) return eventNotHandledErr;
      // Answering noErr keeps the standard cursor handling from overriding the cursor set here.
      HandleNibDialogCursorEvent(event);
      return noErr;
    case kEventClassCommand:
      return HandleDialogCommand(event, dialog, endOnOkCancel);
    default:
      return eventNotHandledErr;
  }
}

bool IsDialogOkCommand(EventRef event) {
  HICommand command;
  return GetEventClass(event) == kEventClassCommand && ReadEventCommand(event, &command) == noErr &&
         command.commandID == kHICommandOK;
}

OSStatus HandleDialogOkCancel(EventRef event) {
  if (GetEventClass(event) != kEventClassCommand) return eventNotHandledErr;
  HICommand command;
  if (ReadEventCommand(event, &command) != noErr) return eventNotHandledErr;
  if (command.commandID == kHICommandOK || command.commandID == kHICommandCancel) return noErr;
  return eventNotHandledErr;
}

bool SetDialogFocusId(NibDialog*, int32_t id) {
  CommitValueFieldEdit();
  bool changed = gDialogFocusItem != uint32_t(id);
  gDialogFocusItem = uint32_t(id);
  return changed;
}

OSStatus HandleDialogControlEvent(EventHandlerCallRef, EventRef event, void* data) {
  NibDialog* dialog = static_cast<NibDialog*>(data);
  ControlRef control = EventControl(event);
  // The control is read before the class is checked; for events of any other class the result is
  // discarded.
  if (!dialog || !control || GetEventClass(event) != kEventClassControl) return eventNotHandledErr;
  if (GetEventKind(event) == kEventControlSetFocusPart) {
    ControlPartCode part = kControlNoPart;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part,
                      nullptr, &part);
    ControlID id;
    // Losing the focus (no part), static text, and controls without an id leave the dialog's focus
    // item unchanged.
    if (part == kControlNoPart || IsStaticText(control) || GetControlID(control, &id) != noErr)
      return eventNotHandledErr;
    // The id is sent only when the focus item really changed, so focusing the same field again
    // sends nothing. The event is still left unhandled, so the control takes the focus as usual.
    if (SetDialogFocusId(dialog, id.id)) SendCommandId(UInt32(id.id));
    return eventNotHandledErr;
  }
  if (GetEventKind(event) == kEventControlClick && IsStaticText(control)) {
    UInt32 commandId = 0;
    GetControlCommandID(control, &commandId);
    // A click on static text is consumed only when its command was processed; otherwise the click
    // gets the standard handling.
    if (SendCommandId(commandId) == noErr) return noErr;
  }
  return eventNotHandledErr;
}

OSStatus InstallDialogFieldHandler(ControlRef control, EventHandlerUPP handler, int slot,
                                   NibDialog* dialog) {
  static const EventTypeSpec kFieldEvents[] = {
      {kEventClassControl, kEventControlSetFocusPart},
      {kEventClassControl, kEventControlClick},
  };
  // slot indexes fieldHandlerRefs; a slot outside 0..kMaxHookedFields-1 installs nothing and
  // returns paramErr.
  if (slot < 0 || slot >= kMaxHookedFields) return paramErr;
  // The handler ref is stored in the slot so that DisposeNibDialog can remove it later.
  return InstallEventHandler(GetControlEventTarget(control), handler,
                             GetEventTypeCount(kFieldEvents), kFieldEvents, dialog,
                             &dialog->fieldHandlerRefs[slot]);
}

bool ServeNibDialogWheel(int32_t delta) {
  NibDialog* dialog = gCurrentNibDialog;
  // Only the innermost running dialog takes the wheel, and only when an arrow action is attached;
  // false lets the caller handle the wheel itself.
  if (!dialog || !dialog->actionUPP || !dialog->actionControl) return false;
  // The command code is passed in place of a part code, and the arrow action maps it to a step, +1
  // for up and -1 for down.
  UInt32 command = delta >= 0 ? kArrowUpCommand : kArrowDownCommand;
  dialog->actionUPP(dialog->actionControl, ControlPartCode(command));
  return true;
}

void HandleNibDialogCursorEvent(EventRef event) {
  WindowRef window = nullptr;
  Point where{0, 0};
  UInt32 modifiers = 0;
  GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window,
                    nullptr, &window);
  GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                    nullptr, &where);
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers,
                    nullptr, &modifiers);
  // The mouse location of this event is global, so false tells UpdateDialogCursor to convert it.
  if (window) UpdateDialogCursor(window, where, modifiers, false);
}

void UpdateDialogCursor(WindowRef window, Point point, UInt32 modifiers, bool isLocal) {
  // Only the front window sets the cursor, so a dialog covered by another window leaves it alone.
  if (!window || window != FrontWindow()) return;
  // GlobalToLocal and FindControl work in the current port, so the port must be the window's
  // first.
  SetPortWindowPort(window);
  if (!isLocal) GlobalToLocal(&point);
  ControlRef control = nullptr;
  FindControl(point, window, &control);
  if (control) {
    Boolean cursorWasSet = false;
    HandleControlSetCursor(control, point, EventModifiers(modifiers), &cursorWasSet);
    // A control that set its own cursor wins over both the I-beam and the arrow.
    if (cursorWasSet) return;
    UInt32 features = 0;
    GetControlFeatures(control, &features);
    if (features & kControlSupportsFocus) {
      SetThemeCursor(kThemeIBeamCursor);
      return;
    }
  }
  SetThemeCursor(kThemeArrowCursor);
}

void TrackNibDialogCursor(NibDialog* dialog) {
  if (!dialog->window || dialog->window != FrontWindow()) return;
  SetPortWindowPort(dialog->window);
  Point mouse;
  // GetMouse gives coordinates local to the port just set, which is why isLocal is passed as true.
  GetMouse(&mouse);
  UpdateDialogCursor(dialog->window, mouse, 0, true);
}

void NibDialogNoteInputIdle(NibDialog* dialog) {
  TrackNibDialogCursor(dialog);
  // A focused field, a window and the realtime processors are all needed; without them only the
  // cursor is updated.
  if (gDialogFocusItem == 0 || !dialog->window || !gRealtimeProcessors) return;
  uint8_t note = 0, velocity = 0;
  uint32_t tick = 0;
  if (!ReadProcessorNote(nullptr, &note, &velocity, &tick)) return;
  // The note's name replaces the field's text and the field is selected, so the next note played
  // or text typed replaces it.
  SetDialogNoteName(dialog, note, int32_t(gDialogFocusItem));
  SelectDialogField(dialog->window, int32_t(gDialogFocusItem));
}

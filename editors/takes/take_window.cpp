/*
 * Runs the take window, a nib-built floating window kept in gTakeWindowRecord. It is created on
 * first open and only hidden on close. Command events go to RunTakeWindowCommand, which steps or
 * toggles the take state and then refreshes every view through UpdateTakeToggle. UpdateTakeToggle
 * sets titles, enabled states, the keep checkbox and the label from gTakeList and
 * gTakeWindowOptions. InstallTakeWindowHooks lets the recording side ask whether the window is
 * shown and tell it that the takes changed.
 */
#include "editors/takes/take_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/windows/windows.h"
#include "sequencer/transport/record_takes.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/app_windows.h"

namespace {

AppWindow gTakeWindowRecord;

WindowRef TakeWindow() { return gTakeWindowRecord.window; }

void SetViewTitle(WindowRef w, int32_t id, const char* text) {
  ControlRef c = nullptr;
  if (FindDialogView(w, id, &c) != noErr) return;
  Str255 title;
  // Str255 is a Pascal string with a length byte first; the length is capped at 255, so a longer
  // text is cut rather than overflowing.
  title[0] = uint8_t(std::min<size_t>(std::strlen(text), 255));
  std::memcpy(title + 1, text, title[0]);
  SetControlTitle(c, title);
}

void EnableView(WindowRef w, int32_t id, bool enable) {
  ControlRef c = nullptr;
  if (FindDialogView(w, id, &c) != noErr) return;
  if (enable) EnableControl(c);
  else DisableControl(c);
}

// "Take 2 of 3: Take 2", or that there are none.
void ShowTakeLabel(WindowRef w) {
  // 300 bytes hold the fixed words, two numbers and a name of up to 255 characters.
  char text[300] = "No takes";
  if (gTakeList.count > 0) {
    Str255 name;
    GetCurrentTakeName(name);
    // %.* with the length byte prints the Pascal name without needing a terminator; the 0-based
    // index is shown 1-based, so index 1 of 3 reads "Take 2 of 3".
    std::snprintf(text, sizeof text, "Take %d of %d: %.*s", gTakeList.index + 1, gTakeList.count, int(name[0]),
                  reinterpret_cast<const char*>(name + 1));
  }
  ControlRef c = nullptr;
  if (FindDialogView(w, kTakeLabelView, &c) != noErr) return;
  // The static text takes a byte count, so the C string is passed without conversion.
  SetControlData(c, kControlEntireControl, kControlStaticTextTextTag, Size(std::strlen(text)), text);
}

OSStatus HandleTakeWindowEvent(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventClass(event)) {
    case kEventClassCommand: {
      HICommand command{};
      // If the parameter cannot be read, the zero-initialised command goes on with ID 0.
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
      return RunTakeWindowCommand(command.commandID);
    }
    case kEventClassWindow:
      if (GetEventKind(event) != kEventWindowClose) return eventNotHandledErr;
      // The close box only hides the window, so a later open reuses it.
      CloseTakeWindow();
      return noErr;
    default:
      return eventNotHandledErr;  // keys go on to the program's key commands
  }
}

void TakesChanged() { UpdateTakeToggle(true); }

}  // namespace

OSStatus OpenTakeWindow() {
  // The window is created once; later opens find it and only show it.
  if (!TakeWindow()) {
    OSStatus err = CreateNibAppWindow("takes", nullptr, &gTakeWindowRecord, HandleTakeWindowEvent, kTakeWindowKind);
    if (err != noErr) return err;
  }
  // No invalidation is needed here, because the window is shown right after.
  UpdateTakeToggle(false);
  ShowWindow(TakeWindow());
  SelectWindow(TakeWindow());
  return noErr;
}

void CloseTakeWindow() {
  if (TakeWindow()) HideWindow(TakeWindow());
}

bool IsTakeWindowVisible() { return TakeWindow() && IsWindowVisible(TakeWindow()); }

OSStatus RunTakeWindowCommand(uint32_t command) {
  switch (command) {
    case kTakePreviousCommand: SelectPreviousTake(); break;
    case kTakeNextCommand: SelectNextTake(); break;
    // Keep only flips an option bit; the update below shows it in the checkbox.
    case kTakeKeepCommand: gTakeWindowOptions ^= kTakeOptionKeep; break;
    default:
      // An error from a take command returns before the views are updated.
      if (OSErr err = TakeWindowCommand(int32_t(command)); err != noErr) return err;
  }
  UpdateTakeToggle(true);
  return noErr;
}

void UpdateTakeToggle(bool refresh) {
  WindowRef w = TakeWindow();
  if (!w) return;
  bool any = gTakeList.count > 0;
  SetViewTitle(w, kTakeToggleView, any && IsCurrentTakeMuted() ? "Play" : "Mute");
  EnableView(w, kTakeToggleView, any);
  EnableView(w, kTakeDeleteView, any);
  // Previous is enabled past the first take; next is enabled whenever there are at least two
  // takes.
  EnableView(w, kTakePreviousView, gTakeList.index > 0);
  EnableView(w, kTakeNextView, gTakeList.count > 1);
  SetViewTitle(w, kTakeAutoSelectView,
               (gTakeWindowOptions & kTakeOptionAutoSelect) ? "Newest Take Selected" : "Selection Kept");
  SetDialogViewValue(w, kTakeKeepView, (gTakeWindowOptions & kTakeOptionKeep) ? 1 : 0);
  ShowTakeLabel(w);
  // The whole port is invalidated, so every view draws again.
  if (refresh) {
    Rect bounds;
    GetWindowPortBounds(w, &bounds);
    InvalWindowRect(w, &bounds);
  }
}

void InstallTakeWindowHooks() {
  gTakeWindowHooks.isOpen = IsTakeWindowVisible;
  gTakeWindowHooks.takesChanged = TakesChanged;
}

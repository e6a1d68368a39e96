#include "application/app/command_events.h"

#include "editing/edit_commands.h"
#include "editing/marker_list/marker_dialog.h"
#include "performance/performance_tools.h"
#include "platform/menus/menus.h"
#include "plugins/plugin_host_commands.h"
#include "application/app/app_entry.h"
#include "application/app/open_document_queue.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/value_fields.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_state.h"
#include "application/settings/about_window.h"
#include "application/settings/preferences_dialog.h"
#include "toolkit/windows/app_windows.h"

int16_t gCommandAlertPending = 0;
int16_t gCommandAlertAnswer = 0;

namespace {

constexpr OSStatus kNotHandled = -9874;

void QuitCommand() {
  gQuitFlag = 0;
  if (DispatchMenuCommand(kFileMenuId, kFileQuitItem) != noErr) gQuitFlag = 1;
}

// The dialog the command names has no contents in this program, so nothing is shown; the
// nested call still keeps the running dialog's state.
void RunGlobalEditDialog(void*) {}

void GlobalEditCommand() {
  WindowRef front = GetFrontDocWindow();
  if (front && (FindAppWindow(front) || FindPluginWindowRecord(front) != 0))
    RunNestedDialogCall(RunGlobalEditDialog, nullptr);
}

// The program's own command ids; false for any other.
bool HandleProgramCommand(UInt32 id) {
  switch (id) {
    case kHICommandQuit: QuitCommand(); return true;
    case kHICommandPreferences: RunPreferencesDialog(); return true;
    case kHICommandAbout: RunSplashWindowLoop(); return true;
    case FourCC("GltD"): GlobalEditCommand(); return true;
    case FourCC("PISD"): SetKeyboardCapture(true); return true;
    case FourCC("PISC"): SetKeyboardCapture(false); return true;
    case FourCC("NewM"): OpenMarkerDialog(-1, 0, false, true); return true;
    // The mixer chooses its inserts through its own slot pop-ups, so its command is taken and
    // does nothing. The jukebox's command, posted when it is shown, asks nothing more of the
    // shell.
    case FourCC("MxIP"):
    case FourCC("HjbP"): return true;
    default: return false;
  }
}

bool HandleAlertAnswerCommand(UInt32 id) {
  if (gCommandAlertPending == 0 || (id != kHICommandOK && id != kHICommandCancel)) return false;
  if (id == kHICommandCancel) gCommandAlertAnswer = -1;
  return true;
}

}  // namespace

OSStatus HandleCommandEvent(EventRef event) {
  HICommand command;
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                        &command) != noErr)
    return kNotHandled;
  // The open-document queue holds its files while a field is edited and tries again later; a
  // command left unhandled here would leave them waiting for good.
  if (command.commandID == kOpenDocumentsCommand) {
    DrainOpenDocumentQueue();
    return noErr;
  }
  if (IsValueFieldActive()) {
    // An item chosen from the menus with the mouse meets the open field as its key does.
    if (!(command.attributes & kHICommandFromMenu) || !command.menu.menuRef) return kNotHandled;
    EndFieldTypingForMenuItem(GetMenuID(command.menu.menuRef), int16_t(command.menu.menuItemIndex));
  }
  if (HandleProgramCommand(command.commandID) || HandleAlertAnswerCommand(command.commandID)) return noErr;
  MenuRef menu = command.menu.menuRef;
  if (!(command.attributes & kHICommandFromMenu) || !menu) return kNotHandled;
  MenuID id = GetMenuID(menu);
  if (id == 0 || id == kTempMenuId) return kNotHandled;
  UpdateMenuState();
  return DispatchMenuCommand(id, int16_t(command.menu.menuItemIndex));
}

void EndFieldTypingForMenuItem(int16_t menu, int16_t item) {
  if (menu != kEditMenuId || !IsValueFieldTextItem(item) || ValueFieldPassesTextItems()) CommitValueFieldEdit();
}

OSStatus PostCommandEvent(UInt32 commandId) {
  HICommandExtended command;
  command.commandID = commandId;
  EventRef event = nullptr;
  OSStatus err = CreateCommandEvent(kEventCommandProcess, &command, &event);
  if (err != noErr) return err;
  err = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
  return err;
}

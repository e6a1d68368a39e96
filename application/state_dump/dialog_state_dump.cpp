/*
 * Builds the state dump's dialog lines: a "dialog" title line and one "ditem" line per item, but
 * only when the current dialog is valid and its window is visible. A "prefs" line always follows.
 * Each item's rectangle is converted corner by corner from the dialog's local coordinates to
 * global ones. Its value is read only when the item can be fetched as a control.
 */
#include "application/state_dump/dialog_state_dump.h"

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/coremidi_driver.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/drawing/text_drawing.h"
#include "application/settings/preferences_dialog.h"
#include "song/undo/undo_ring.h"

namespace {

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

std::string ItemText(DialogItemHandle handle) {
  Str255 text{};
  // With a null handle the text stays zeroed, so its length byte of 0 yields an empty string.
  if (handle) GetDialogItemText(handle, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void AppendDialogItems(std::string* out, DialogRef dialog) {
  WindowRef window = GetDialogWindow(dialog);
  for (DialogItemIndex item = 1; item <= CountDITL(dialog); ++item) {
    DialogItemType type = 0;
    DialogItemHandle handle = nullptr;
    Rect r{};
    GetDialogItem(dialog, item, &type, &handle, &r);
    // Point holds v before h, so the corners are built from top/left and bottom/right.
    Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
    QDLocalToGlobalPoint(GetWindowPort(window), &topLeft);
    QDLocalToGlobalPoint(GetWindowPort(window), &bottomRight);
    ControlRef control = nullptr;
    // Gives -1 when the item cannot be fetched as a control or no control comes back.
    int32_t value = GetDialogItemAsControl(dialog, int16_t(item), &control) == noErr && control
                        ? GetControlValue(control)
                        : -1;
    *out += "ditem " + std::to_string(item) + " " +
            RectText(Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}) + " " + std::to_string(value) +
            " " + ItemText(handle) + "\n";
  }
}

}  // namespace

void AppendDialogStateDump(std::string* out) {
  DialogRef dialog = gCurrentDialog;
  if (dialog && IsValidDialog(dialog) && IsWindowVisible(GetDialogWindow(dialog))) {
    Str255 title;
    GetWTitle(GetDialogWindow(dialog), title);
    *out += "dialog " + std::string(reinterpret_cast<const char*>(title + 1), title[0]) + "\n";
    AppendDialogItems(out, dialog);
  }
  *out += "prefs " + std::to_string(gMidiPrefs) + " " + std::to_string(gUndoLevels) + " " +
          std::to_string(gDrawPrefs) + " " + std::to_string(gPreferencesLastPage) + "\n";
}

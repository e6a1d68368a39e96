/*
 * Creates the main editor's child sequence button hidden and keeps it in
 * gEditorChildSequenceButton. Later calls show it at a fixed offset from the toolbar origin, but
 * only while the toolbar is shown and the song has child sequences; otherwise the button is
 * hidden.
 */
#include "editors/toolbar/child_sequence_button.h"

#include "editors/toolbar/toolbar_layout.h"
#include "toolkit/windows/app_windows.h"
#include "song/model/song_iterators.h"

ControlRef gEditorChildSequenceButton = nullptr;

ControlRef CreateEditorChildSequenceButton() {
  WindowRef window = GetAppWindowRef(&gMainEditorRecord);
  // Without the main editor window no control is made, and the global stays null.
  gEditorChildSequenceButton = window ? GetNewControl(kChildSequenceButtonId, window) : nullptr;
  if (gEditorChildSequenceButton) HideControl(gEditorChildSequenceButton);
  return gEditorChildSequenceButton;
}

void ShowOrHideChildSequenceButton(bool toolbarShown) {
  ControlRef button = gEditorChildSequenceButton;
  // A stale or null handle is left alone.
  if (!button || !IsValidControlHandle(button)) return;
  if (!toolbarShown || CountChildSequences() == 0) {
    if (IsControlVisible(button)) HideControl(button);
    return;
  }
  Point origin = GetToolbarOrigin();
  // The button is placed again on every call, so it follows the current toolbar origin.
  MoveControl(button, int16_t(origin.h + kChildSequenceButtonLeft), int16_t(origin.v + kChildSequenceButtonTop));
  if (!IsControlVisible(button)) ShowControl(button);
}

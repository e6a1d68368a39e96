/*
 * Hands an undo step's window-state cell to the installed hook, if any.
 */
#include "song/undo/undo_window_states.h"

UndoWindowStateHooks gUndoWindowStateHooks = {};

void KeepPluginWindowStatesInUndo(Handle* cell) {
  if (auto keep = gUndoWindowStateHooks.keepPluginWindowStates) keep(cell);
}

/*
 * Forwards each settle step to its installed hook, or does nothing when the hook is unset.
 */
#include "song/undo/undo_settle_hooks.h"

UndoSettleHooks gUndoSettleHooks = {};

void SettlePendingTrackChange() {
  if (auto settle = gUndoSettleHooks.settlePendingChange) settle();
}

void SaveWindowTableForUndo() {
  if (auto save = gUndoSettleHooks.saveWindowTable) save();
}

#include "song/undo/undo_settle_hooks.h"

UndoSettleHooks gUndoSettleHooks = {};

void SettlePendingChangeBeforeUndo() {
  if (auto settle = gUndoSettleHooks.settlePendingChange) settle();
}

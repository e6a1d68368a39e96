// Undo steps of the clipboard commands: the record keeps the clipboard as it was, and the
// edit that follows fills the same record.
#pragma once

#include <cstdint>

#include "song/undo/undo_steps.h"

// Opens an emptied record that keeps a copy of the clipboard (and of its song part) and
// sets the ring's busy byte, so that the following edit fills this record. Returns 1, or 0
// when there is no clipboard (busy is then cleared again) or a copy failed.
int32_t KeepClipboardInUndo();
// The same step for a command that makes a new clipboard at once (Cut): the record takes
// the clipboard and its song part over instead of a copy, and the live clipboard is empty
// until the command makes its own. Returns 1, or 0 as KeepClipboardInUndo.
int32_t MoveClipboardIntoUndo();
// A step opened by MoveClipboardIntoUndo whose command made no clipboard after all gives the
// taken one back (nothing happens while the live clipboard holds anything).
void ReturnClipboardFromUndo();
// KeepClipboardInUndo, then edit, then the busy byte is cleared. Returns 1.
int32_t CallWithoutUndoBusy(UndoableEdit edit, void* context = nullptr);

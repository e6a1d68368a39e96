#include "song/undo/undo_menu.h"

#include "base/app_strings.h"
#include "base/undo_edit_menu.h"
#include "song/undo/undo_ring.h"

namespace {

// gStringBuffer takes the item text: the plain text, then the kind's name.
void BuildItemText(int16_t plainItem, int32_t kind) {
  gStringBuffer[0] = 0;
  AppendIndString(kUndoMenuTextList, plainItem);
  if (kind >= 0) AppendIndString(kUndoKindTextList, int16_t(kind));
}

}  // namespace

// Each item names the step it would take, and only while there is one: with nothing to undo
// or redo it reads plainly, never naming a step already taken or a slot of the ring no edit
// filled.
void UpdateUndoMenuItem() {
  if (!gEditMenu || !gUndoRing) return;
  BuildItemText(0, CanUndo() ? GetCurrentUndoKind() : kNoUndoKind);
  SetMenuItemText(gEditMenu, kEditUndoItem, gStringBuffer);
  BuildItemText(1, CanRedo() ? UndoRecordAt(gUndoRing->current)->kind : kNoUndoKind);
  SetMenuItemText(gEditMenu, kEditRedoItem, gStringBuffer);
}

void ResetUndoMenuTexts() {
  if (!gEditMenu) return;
  BuildItemText(0, kNoUndoKind);
  SetMenuItemText(gEditMenu, kEditUndoItem, gStringBuffer);
  BuildItemText(1, kNoUndoKind);
  SetMenuItemText(gEditMenu, kEditRedoItem, gStringBuffer);
}

/*
 * Forwards each editor request to its function pointer in gSelectionHooks and does nothing when
 * that pointer is null. The bool wrappers report whether an installed hook ran or answered true.
 * The range operation answers -1857 when none is installed.
 */
#include "editors/selection/selection_hooks.h"

namespace {
constexpr int16_t kNothingDroppedErr = -1857;
}  // namespace

// Value-initialised, so every hook starts null and every call is inert until the program installs
// it.
SelectionHooks gSelectionHooks{};

void CallLocateToPosition(uint32_t position) {
  if (gSelectionHooks.locateToPosition) gSelectionHooks.locateToPosition(position);
}

void CallOpenNoteEventDialog(int32_t offset) {
  if (gSelectionHooks.openNoteEventDialog) gSelectionHooks.openNoteEventDialog(offset);
}

// True means the dialog hook was called; the caller then takes the click as handled.
bool CallOpenSysExEventDialog(int32_t offset) {
  if (!gSelectionHooks.openSysExEventDialog) return false;
  gSelectionHooks.openSysExEventDialog(offset);
  return true;
}

void CallTrackKeyboardAudition(int16_t y) {
  if (gSelectionHooks.trackKeyboardAudition) gSelectionHooks.trackKeyboardAudition(y);
}

void CallClickNoteBody(uint32_t modifiers) {
  if (gSelectionHooks.clickNoteBody) gSelectionHooks.clickNoteBody(modifiers);
}

void CallDragBlockEvent(int32_t offset) {
  if (gSelectionHooks.dragBlockEvent) gSelectionHooks.dragBlockEvent(offset);
}

void CallDragBlockLength(int32_t offset) {
  if (gSelectionHooks.dragBlockLength) gSelectionHooks.dragBlockLength(offset);
}

// Short-circuits: a missing hook answers false without any call.
bool CallClickProgramEvent(int16_t h, int16_t v) {
  return gSelectionHooks.clickProgramEvent && gSelectionHooks.clickProgramEvent(h, v);
}

bool CallOpenSequenceEventDialog(int32_t offset) {
  if (!gSelectionHooks.openSequenceEventDialog) return false;
  gSelectionHooks.openSequenceEventDialog(offset);
  return true;
}

int16_t CallTrackRangeClipboardOp(int16_t source, int16_t target, uint32_t start, uint32_t length,
                                  uint32_t newStart, bool copy) {
  // DropSelectionInEditor returns this code unchanged, so the drop is refused and the selection
  // stays where it was.
  if (!gSelectionHooks.trackRangeClipboardOp) return kNothingDroppedErr;
  return gSelectionHooks.trackRangeClipboardOp(source, target, start, length, newStart, copy);
}

bool CallIsDropTimingSwitchOn() {
  return gSelectionHooks.isDropTimingSwitchOn && gSelectionHooks.isDropTimingSwitchOn();
}

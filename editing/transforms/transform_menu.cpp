// The Transform menu's dispatcher.
#include "editing/transforms/transform_menu.h"

#include "editing/chords/chord_markers.h"
#include "editing/edit_context.h"

// The entries start null; until their owners install them, the items that go through them do
// nothing.
TransformMenuHooks gTransformMenuHooks;

namespace {

// Every hook call passes through this guard, so an entry not installed is skipped instead of
// called through null.
void Call(void (*hook)()) {
  if (hook) hook();
}

// Item 7 moves the selected markers when the marker list is in front, else the events.
void RunShiftItem() {
  if (gEditContextKind == kContextMarkers) Call(gTransformMenuHooks.runMoveMarkersDialog);
  else OpenShiftDialog();
}

void RunTransformItem(int16_t item, int32_t flags) {
  switch (item) {
    case 0: NudgeSelection(flags); break;
    case 1: OpenQuantizeDialog(); break;
    case 2: OpenDurationDialog(); break;
    case 3: OpenTransposeDialog(); break;
    case 4: OpenHumanizeDialog(); break;
    case 5: OpenVelocityDialog(); break;
    case 6: OpenChannelDialog(); break;
    case 7: RunShiftItem(); break;
    case 8: OpenControllerValueDialog(); break;
    case 9: OpenPitchBendDialog(); break;
    case 10: OpenLimitDialog(); break;
    case 11: OpenThinDialog(); break;
    case 12: ShiftNotesBySemitones(flags); break;
    case 13: Call(gTransformMenuHooks.runTempoDialog); break;
    case 14: Call(gTransformMenuHooks.runKeyAndMeterDialog); break;
    case 15: Call(gTransformMenuHooks.runScaleTimeDialog); break;
    case 16: ApplyChordSymbols(true); break;
    case 17: ApplyChordSymbols(false); break;
    default: break;
  }
}

}  // namespace

// SetEditContextKind has to run first, because RunShiftItem reads gEditContextKind to choose
// between markers and events. Items outside 0..17 still refresh the context and finish the
// command.
void DoTransformMenuItem(int16_t item, int32_t flags) {
  SetEditContextKind();
  RunTransformItem(item, flags);
  FinishEditCommand();
}

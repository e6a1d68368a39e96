#include "mixer/instrument_window/window_options.h"

#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/outputs/instrument_values.h"
#include "platform/controls/control_types.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_rack_states.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

uint16_t gInstrumentWindowOptionWord = 0;

namespace {

constexpr int16_t kSendMenuId = 199;
constexpr int16_t kMoveUndoKind = 1;
constexpr unsigned char kSendTitle[] = "\004Show";
constexpr unsigned char kLinkTitle[] = "\016Link to Editor";
constexpr unsigned char kRecordTitle[] = "\014Record Moves";
// The window's two check boxes, once made.
ControlRef gOptionBoxes[2] = {nullptr, nullptr};

// The step the recorded moves of one pass go into.
int32_t OpenMoveStep(void*) {
  SetCurrentUndoKind(kMoveUndoKind);
  return 1;
}

}  // namespace

void MakeInstrumentWindowControls(WindowRef window, ControlRef run[4]) {
  if (!window) return;
  // The send selector right of the column heading, inside the narrowest window (five strips
  // and the label column); the check boxes follow it where the window is wider.
  Rect send{2, 72, 20, 226}, link{3, 232, 19, 352}, record{3, 360, 19, 470};
  run[0] = NewControl(window, &send, kSendTitle, true, 0, kSendMenuId, 40, kControlPopupButtonProc, 0);
  run[1] = NewControl(window, &link, kLinkTitle, true, 0, 0, 1, kControlCheckBoxProc, 0);
  run[2] = NewControl(window, &record, kRecordTitle, true, 0, 0, 1, kControlCheckBoxProc, 0);
  run[3] = nullptr;
  gOptionBoxes[0] = run[1];
  gOptionBoxes[1] = run[2];
}

const unsigned char* GetInstrumentOptionTitle(int16_t k) { return k == 1 ? kLinkTitle : kRecordTitle; }

void ToggleInstrumentOption(int16_t k) {
  if (k != 1 && k != 2) return;
  const uint8_t bit = k == 1 ? kLinkedToEditor : kRecordValueMoves;
  const bool on = !(gInstrumentWindowOptions & bit);
  ControlRef box = gOptionBoxes[k - 1];
  if (!box) {
    gInstrumentWindowOptions = uint8_t(on ? (gInstrumentWindowOptions | bit) : (gInstrumentWindowOptions & ~bit));
    return;
  }
  SetControlValue(box, on ? 1 : 0);
  HandleInstrumentWindowControl(k, box);
}

void HandleInstrumentWindowControl(int16_t k, ControlRef control) {
  if (k == 0) {
    if (SetInstrumentWindowPart(GetControlValue(control) - 1)) InvalidateInstrumentWindow();
    return;
  }
  if (k != 1 && k != 2) return;
  const uint8_t bit = k == 1 ? kLinkedToEditor : kRecordValueMoves;
  const bool on = GetControlValue(control) != 0;
  gInstrumentWindowOptions = uint8_t(on ? (gInstrumentWindowOptions | bit) : (gInstrumentWindowOptions & ~bit));
  // Moves of a strip that plays through a plug-in become points of its rack in the instrument
  // table: the step keeps those racks' lists as well.
  if (on && (gInstrumentWindowOptions & kRecordValueMoves))
    RunUndoableEditWithTimeSelection(OpenMoveStep, kKeepRackPointLists);
}

void ClearRecordMovesOption(ControlRef box) {
  gInstrumentWindowOptions = uint8_t(gInstrumentWindowOptions & ~kRecordValueMoves);
  if (box) SetControlValue(box, 0);
}

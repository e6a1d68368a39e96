// The "transp" dialog (Transform item 3): the map mode, the source/centre and target notes, the
// keys and scales of the scale modes and the snap box, and the note map list (each note and its
// target; a target dragged on its row makes the dialog use the map as it is); on OK the note
// map is built from them and applied to the selection, Cancel drops what was edited. Main thread.
#pragma once

#include <cstdint>

#include "platform/windows/windows.h"

// View ids of "transp".
enum : int32_t {
  kTranspStepsRadio = 3,       // radios 3..6: modes 0..3
  kTranspKeepRadio = 6,
  kTranspStepKeyPopup = 7,
  kTranspSourceField = 8,
  kTranspTargetField = 9,
  kTranspFromKeyPopup = 10,
  kTranspToKeyPopup = 11,
  kTranspOneNoteField = 12,
  kTranspSnapBox = 13,
  kTranspFromScalePopup = 14,
  kTranspToScalePopup = 15,
  kTranspStepScalePopup = 16,
  kTranspArrows = 17,
  kTranspNoteMap = 23,          // the note map list
  kTranspNoteMapScroll = 24,    // its scroll bar
};

// OpenTransposeDialog (declared with the Transform menu): with a time selection the dialog; on
// OK the settings are remembered, the map built and applied (one undoable step).
// The map of the remembered settings (gRepeatTransposition, gTransposeChoices) into gNoteMap.
void BuildNoteMapFromSettings();
// The note map list's edit of one row (what a drag on the row does at each step): unless the
// dialog already uses the map as it is, the map it shows becomes gNoteMap and the dialog
// switches to it; then the note's target (held to 0..127) is stored and the row highlighted.
void SetNoteMapRowTarget(WindowRef w, int32_t note, int32_t target);

// The spray tool's settings dialogs (spray_settings.h tells where the settings live): the spray
// dialog (nib "spray"), opened by a double-click on the paint tool, and the note-length mix
// dialog (nib "spray2"), opened from it by the Note Lengths button. Both are application-modal;
// the spray dialog stores its settings on OK only (the mix dialog's note values are stored as
// they are chosen, its percentages and radio on its OK). Cancel leaves the key, the scale and
// its preset as they were. Main thread.
#pragma once

#include <cstdint>

#include "platform/controls/control_types.h"
#include "platform/events/toolbox_refs.h"

enum : int32_t {
  kSprayQuantiseBox = 4,
  kSprayStepBox = 5,
  kSprayRootField = 6,
  kSprayJitterField = 7,
  kSprayScatterField = 8,
  kSpraySpreadField = 9,
  kSprayLengthLowField = 10,
  kSprayLengthHighField = 11,
  kSprayVelocityLowField = 12,
  kSprayVelocityHighField = 13,
  kSprayScalePopup = 14,
  kSprayArrows = 15,
  kSprayLengthsButton = 16,
  kSprayNoRepeatBox = 24,
  kSprayMarkerScaleRadio = 30,
  kSprayOwnScaleRadio = 31,
  kSprayRangeRadio = 32,
  kSprayFixedRadio = 33,
  kSprayFirstPauseRadio = 35,
  kSprayLastPauseRadio = 37,
  kSprayRangeLabel = 38,
  kSprayRangeToLabel = 39,
  kSprayFirstModeRadio = 40,
  kSprayLastModeRadio = 43,
};
enum : int32_t {
  kSprayMixNoteValueRadio = 3,
  kSprayMixRadio = 4,
  kSprayMixFirstPercent = 5,    // 5, 7, 9, 11
  kSprayMixFirstButton = 6,     // 6, 8, 10, 12
  kSprayMixLastField = 12,
  kSprayMixArrows = 13,
};
constexpr int16_t kSprayRangeTitles = 1371;     // STR#: "Range from", "Fit To Drag"

void RunSprayDialog();
void RunSprayLengthsDialog();
// Mode 0 (the single mode) enables the controls of the single mode, shows the length range and
// titles control 32 "Range from"; the other modes disable and hide them and title it "Fit To
// Drag".
void UpdateSprayRangeControls(WindowRef window);
// The action of the spray dialog's little arrows, by the focus field: the root steps by a
// semitone as a note name, the lengths within 0..a whole note, the others within 0..127.
void StepSprayDialogField(ControlRef control, ControlPartCode part);

// The "sequan" dialog: edits a quantize settings record and, when asked, applies the confirmed
// settings to the time selection as one undoable step. The Transform menu opens it on the
// quantize settings (applying); the record-pass dialog on the input-quantize settings (editing
// only).
//
// Main thread only.
#pragma once

#include "editing/transforms/quantize_settings.h"

// View ids of "sequan".
enum : int32_t {
  kQuantizeStartsBox = 3,
  kQuantizeDurationsBox = 4,
  kQuantizeTripletsBox = 7,
  kQuantizeGridRadio = 8,         // radios 8..10: kinds 0..2
  kQuantizeGrooveRadio = 9,
  kQuantizeTrackRadio = 10,
  kQuantizeGridField = 11,
  kQuantizeStrengthField = 13,
  kQuantizeSwingField = 14,
  kQuantizeVelocityField = 15,     // the groove kinds' velocity strength
  kQuantizeDurationField = 16,     // the groove kinds' duration strength
  kQuantizeValueArrows = 19,
  kQuantizeNotePicture = 20,
  kQuantizeGroovePopup = 21,       // the 'GRVE' templates
  kQuantizeTrackField = 22,        // the groove track's number
  kQuantizeGridArrows = 32,
};
constexpr int16_t kQuantizeHelpTopic = 500;

// Runs the dialog on settings; true when it was confirmed. With applyOnOk the time selection
// must not be empty (its error otherwise, and no dialog) and the confirmed settings are applied.
bool RunQuantizeDialog(QuantizeSettings* settings, bool applyOnOk);

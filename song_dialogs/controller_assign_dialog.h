// The controller assignment dialog of an instrument's volume or pan (nib "assign"): the value
// goes out either as a control change of the controller typed here, or through a
// system-exclusive template typed as hex text, in which VV stands for the value byte, NN for
// the channel byte and SS for the checksum byte, the value scaled between a minimum and a
// maximum. Opened from the instrument dialog's two controller buttons and by an option-click
// on a strip's pan knob. Main thread.
#pragma once

#include <cstdint>

// Value kinds: the prompt names the value edited.
constexpr int32_t kAssignVolume = 1;
constexpr int32_t kAssignPan = 2;

// Edits the assignment of one value of an instrument record: the template handle at
// templateField, the controller number at valueField and templateBit of the record's mixer
// flags (set: the value goes through the template). OK stores the controller (0..127), and
// with the template choice the parsed text as the record's template (an empty text releases
// the template and sends control changes again; a text that is not a message is reported and
// leaves the template as it was); the control change choice clears the bit and keeps the
// template for later. 1 for OK, 0 for Cancel or when the dialog could not be shown.
int32_t RunAssignDialog(uint8_t* record, int32_t templateField, int32_t valueField, uint8_t templateBit, int32_t kind);

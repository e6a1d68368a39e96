// The settings dialog of one entry of the instrument table (nib "ins"): name, output, channel,
// program and its numbering, pitch-bend range, the set-up option and the reset options.
#pragma once

#include <cstdint>

#include "platform/windows/windows.h"

// Edits gCurrentInstrument (an instrument, an aux bus or the master). 1 when OK stored the
// settings, 0 when the dialog was cancelled or could not be shown.
int32_t RunInstrumentDialog();
// The reset options' menu texts of the checked items joined by ", " and cut to the summary
// field's width, "--" when none is checked, into the summary field of the dialog's window.
void SummarizeCheckedItems(WindowRef window, int32_t bevelId, int32_t fieldId);

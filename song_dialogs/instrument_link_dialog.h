// Linking the selected instruments (DLOG 138): one of three actions on the instruments
// selected in the instrument window: link each with the instruments that share its output
// (the faders all moving the same way, or every second one the other way), unlink them, or
// set the direction their faders follow in. The settings byte remembers the choices: bits 0..1
// the action, bit 2 "same way" (item 6), bit 3 "normal direction" (item 8). Main thread.
#pragma once

#include <cstdint>

constexpr int32_t kLinkByOutput = 0;
constexpr int32_t kUnlinkSelected = 1;
constexpr int32_t kSetLinkDirection = 2;
constexpr int32_t kLinkUndoKind = 51;

extern uint8_t gLinkDialogSettings;

// Runs the dialog; true when OK acted on the instruments.
bool RunInstrumentLinkDialog();
// OK's work, as one undoable step of kind 51: action 0 unlinks every selected instrument and
// then links each by its output, the alternate flag alternating over the selected instruments
// from clear when `alternate`, else cleared on all; action 1 unlinks them; action 2 sets their
// alternate flag to `opposite`. The instrument window is redrawn.
void ApplyInstrumentLinkAction(int32_t action, bool alternate, bool opposite);

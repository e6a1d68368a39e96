// The remote control's editing dialogs for one record: the range dialog (nib "rcrange": the
// input and output bounds and the flags absolute, pass-through, relative and toggle) and the
// display-field dialog (nib "rcrect": column, line, width and shown). Settings are stored on
// OK only; the window is redrawn and the list marked changed.
//
// Main thread.
#pragma once

#include <cstdint>

// The range dialog; true when OK stored it.
bool RunRemoteRangeDialog(uint8_t* record, int32_t list);
bool RunRemoteFieldDialog(uint8_t* record, int32_t list);

// What OK stores of the range dialog's values into the record (bounds clamped to the limits
// of its kind and action): in and out are the bounds as shown, the flags as checked.
struct RemoteRangeChoice {
  int32_t inLow, inHigh, outLow, outHigh;
  bool absolute, passThrough, relative, toggle;
};
void StoreRemoteRange(uint8_t* record, const RemoteRangeChoice& choice);

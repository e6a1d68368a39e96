// The remote control's editing dialogs for one record: the range dialog (nib "rcrange": the
// input and output bounds and the flags absolute, pass-through, relative and toggle) and the
// display-field dialog (nib "rcrect": column, line, width and shown). Settings are stored on
// OK only; the window is redrawn and the list marked changed.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>

// The range dialog; true when OK stored it.
bool RunRemoteRangeDialog(uint8_t* record, int32_t list);
// The parameter-number dialog (nib "rcparam": the number 3 and its arrows 7) of the actions
// whose parameter is a registered or non-registered parameter number, 0..16383: a typed
// number outside the range is held to it. True when OK stored it.
bool RunRemoteParameterDialog(uint8_t* record, int32_t list);
bool RunRemoteFieldDialog(uint8_t* record, int32_t list);

// The message dialog of a text output assignment (dialog 586): its bytes as hexadecimal text,
// the group VV where the display's text goes (the text position) and SS the byte set to 0
// (the check position, counted in the message as sent, with the text in it), the display's size (item 3) and its lines (item 14), both
// held to 1..63. A message of other than 2..24 bytes, or one without VV, shows message 37 and
// keeps the old bytes. True when OK stored it.
bool EditRemoteMessage(uint8_t* record, int32_t list);
// The record's message as the dialog shows it; a new record's is "F0 VV F7 ".
std::string FormatRemoteMessage(const uint8_t* record);
// Stores a typed message into the record: 0, or 37 (nothing changed).
int32_t StoreRemoteMessage(uint8_t* record, const std::string& hex, int32_t size, int32_t lines);

// What OK stores of the range dialog's values into the record (bounds clamped to the limits
// of its kind and action): in and out are the bounds as shown, the flags as checked.
struct RemoteRangeChoice {
  int32_t inLow, inHigh, outLow, outHigh;
  bool absolute, passThrough, relative, toggle;
};
void StoreRemoteRange(uint8_t* record, const RemoteRangeChoice& choice);

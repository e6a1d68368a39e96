// A number typed into a classic dialog outside its range is refused, not clamped: a message
// names the field (the text of its label item, its colon dropped), the range and the last good
// value, which the field shows again with its text selected and the focus, so that the user
// types over it. The message's text is item 2 of 'STR#' 146 ("^0 must be between ^1 and ^2.
// The last good value, ^3, is kept.").
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// One number field of a classic dialog: its item, its range and the item of its label.
struct DialogNumberField {
  int16_t item;
  int32_t minimum;
  int32_t maximum;
  int16_t label;
};

// The refusal's text for a field labelled label.
void FormatNumberRefusal(ConstStr255Param label, int32_t minimum, int32_t maximum, int32_t lastGood,
                         Str255 message);
// True when the number typed into field.item of the current dialog lies inside the range;
// otherwise the refusal is shown, the field gets lastGood back, selected, and the focus.
bool CheckDialogNumberItem(const DialogNumberField& field, int32_t lastGood);

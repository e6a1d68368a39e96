// The small name editor that opens over a row (DLOG 573): the name in one field, OK (the
// default, also Return and Enter) takes it, and so does a click outside the editor or its
// window going inactive; Cancel and Escape leave it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Edits name (a Pascal string) in the dialog placed with its top left at the global point;
// the accepted text is cut to maxLength characters. True when the user accepted.
bool EditNameInDialog(Point globalTopLeft, Str255 name, uint8_t maxLength);
// The same where Tab and Shift-Tab also accept, for editing a row's name and moving on to
// the next or previous row: 0 cancelled, 1 accepted, kNameTabbedForward or
// kNameTabbedBackward.
enum : int16_t { kNameTabbedForward = 2, kNameTabbedBackward = 3 };
int16_t EditNameInDialogWithTabs(Point globalTopLeft, Str255 name, uint8_t maxLength);

// Help tags from the program's string lists: tag n of a list is its items 2n + 1 (the title)
// and 2n + 2 (the text).
#pragma once

#include <cstdint>

#include "platform/windows/help_tags.h"

// Fills the tag with pair n of 'STR#' resId and gScratchRect (local to the current port) as
// its hot rectangle. False, and nothing filled, for n < 0 (no tag).
bool FillHelpTagFromStrings(HMHelpContentRec* tag, int16_t n, int16_t resId);
// Fills the tag with a title of its own and no text, for gScratchRect.
void FillHelpTagFromText(HMHelpContentRec* tag, ConstStr255Param title);

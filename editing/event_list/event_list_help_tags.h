// The event list's help tags: the cell under the mouse names its value, by the row's kind.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"
#include "platform/windows/help_tags.h"

// 'STR#' 195 (190 holds the track list's headings): tag n is items 2n + 1 (the title) and 2n + 2 (the text).
constexpr int16_t kEventListHelpStrings = 195;

// The tag of the point (local to the event list window): over a listed event the column
// under it chooses (a note's columns as they are; polyphonic pressure 8 on its note and 19
// on its value; a controller 18..20 on its number, value and the column after; other kinds
// 19 on their values); -1 outside the rows, on the end row and over the empty columns 4 and 5.
int16_t GetEventListHelpPair(Point local);
// Fills the tag for the point with the cell as its hot rectangle; false when it has none.
bool GetEventListHelpTag(Point local, HMHelpContentRec* tag);

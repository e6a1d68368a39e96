// The main editor's help tags: what lies under the mouse picks a pair of 'STR#' 187, and over
// a note or drum pane the tag tells the pitch and the snapped position under the pointer.
#pragma once

#include "platform/windows/help_tags.h"

constexpr int16_t kEditorHelpStrings = 187;

// The pair (-1 for none) of the tool bar, the pane headers and the strip below the panes at
// a point of the window; gScratchRect takes the part's rectangle.
int16_t GetEditorHelpItem(Point local);
// Fills the tag for a point of the window (its port current); false when there is none.
bool GetEditorHelpTag(Point local, HMHelpContentRec* tag);

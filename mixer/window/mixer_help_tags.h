// The mixer window's help tags: the part under the mouse, found with the clicks' tests in
// their order, picks a pair of 'STR#' 192; over a parameter knob the tag is the parameter's
// name.
#pragma once

#include "platform/windows/help_tags.h"

constexpr int16_t kMixerHelpStrings = 192;

// Fills the tag for a point of the window (its port current); false when there is none.
bool GetMixerHelpTag(Point local, HMHelpContentRec* tag);

// Editing single samples in an audio pane at the closest zoom level, where each sample is
// drawn 4 pixels from the next and marked: a press on a sample's mark (3 pixels each way) with
// the arrow tool drags its value up or down, the value under the mouse shown beside it; with
// the pencil tool a small editor asks for the value as text. The changed frame is written into
// a new one-frame file that takes that frame's place, as one undoable step
// (media/processing/sample_edit). Main thread.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// A click in an audio pane (the caller checks the view): the edit when the closest zoom level
// is shown and the click lies on a sample's mark; false otherwise (the click goes on to the
// other handlers).
bool HandleSampleDotClick(Point where);
// The sample of position on the track edited with the mouse pressed at where (the pane's
// rectangle rect): nothing when where lies on no channel's mark.
void EditSampleAt(int64_t position, Point where, const Rect& rect);

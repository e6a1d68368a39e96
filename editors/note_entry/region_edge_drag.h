// Trimming an audio region with the mouse: a region's handle (its top-left or bottom-right
// square, drawn with the region frames) dragged moves the region's start or end over its
// file's audio, within the audio the file holds (with Option the end may pass the file's
// end). The dragged frame follows the mouse, the note readout showing the time under the
// edge; the release trims the region as one undoable step and selects its new range. Main
// thread.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// Drags edge which (0 start, 1 end) of region index (its start at position on the track)
// within the lane's rectangle.
void DragRegionEdge(int64_t position, const Rect& lane, int32_t index, int32_t which);
// The current pane's drawing rectangle for its waveform: the content less its bottom line,
// from the timeline's origin.
Rect CurrentAudioPaneRect();
// A click in an audio pane (the caller checks the view) on a region's handle: the drag; false
// when no handle was hit or the region frames are not shown.
bool HandleRegionHandleClick(Point where);
// The region handle under where (the editor's local coordinates) in the current pane's audio
// row: true and the region's index (the last one hit), else false and -1.
bool HitPaneRegionHandle(Point where, int32_t* index);

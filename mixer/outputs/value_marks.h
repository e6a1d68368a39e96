// Marks on a strip's existing values in the song, so that playback passes them over: bit 1 of
// the flag byte of the strip's controller events in a track, bit 0 of the flag byte of its
// rack's automation points. A recorded fader or knob drag marks the events of its value in the
// record tracks from the song position on and takes exactly those marks off when it ends;
// writing the strip's values with the contextual menu's marking items marks every earlier
// value of the track or rack for good.
//
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "song/events/seq_event.h"

// One marked event or point: its time and its place among the matching ones of that time
// (writes during a drag replace a matching event of their time or add one when there is none,
// so the places of the marked ones do not shift).
struct ValueMark {
  int32_t track = -1;  // the track's index in the song, -1 for a point of the rack
  uint32_t time = 0;
  int32_t place = 0;
};

// What a drag marked, to be unmarked when it ends.
struct ValueDragMarks {
  int32_t strip = -1;
  int32_t controllerField = 0;
  std::vector<ValueMark> marks;
};

// Marks the existing events of the current strip's value (controllerField: the volume or the
// pan controller field of the Instrument record) from the song position on in the record
// tracks, or its rack's points of that value; nothing for the master or a value sent through
// a template. Events already marked are left out of *marks (they stay marked afterwards).
void MarkStripDragValues(int32_t controllerField, ValueDragMarks* marks);
// Takes the marks of a drag off again.
void ClearStripDragMarks(ValueDragMarks* marks);
// Marks every event of the current strip's value in the current track (or every point of it in
// the strip's rack); the values written afterwards replace or join them unmarked. The number
// newly marked.
int32_t MarkAllStripValues(int32_t controllerField);

// The audio region dialog: one region of the current audio track shown and edited (nib
// "audioregion"): its number, sample format, rate and file (or "Silence", "File missing"),
// where its data starts in the file and how long the file is, its name, the track's waveform
// colour, its start and end as song times and its start and length in frames (each kept to
// the file's audio and to at least one frame), and its loop flag. OK applies the changes as
// one undoable step (a move or resize through ReplaceWithTrimmedRegion, the data offset kept)
// and selects the region's range. Format with Option ends it and lets the user set the track's
// sample format; Show File ends it and shows the folder of the region's file. Opened by an
// Option-double-click on a region in an audio pane. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/memory/mac_types.h"

// The dialog for the region at tick of the current track: false when the track has no
// region list or no region lies there (nothing shown), else whether OK was chosen.
bool AudioRegionDialog(int32_t tick);
// A click in an audio pane (the caller checks the view and selects the pane): an
// Option-double-click on a region opens the dialog; false when the click is not one.
bool HandleRegionDialogClick(Point where, const EventRecord* event);

// The range a start and length typed into the dialog come to: the start within
// 0..0x7fffffff, the length at least 1 and, when the file's frames are known, no further than
// the file's end from the region's first frame in it.
struct RegionFrameLimits {
  int64_t firstFrameInFile = 0;
  int64_t fileFrames = 0;  // 0: not known
};
void LimitRegionFrames(const RegionFrameLimits& limits, int64_t* start, int64_t* length);

// The track output dialog (nib "EditOrig"): the current track's own output (its device kind,
// TrackEntry +58, and port, +17), chosen from the output choice list in pop-up 3: an
// instrument's outputs, and the default output as well for an audio track. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The mask of the track's pop-up: the instrument outputs, with kind 127 for an audio track.
uint8_t TrackOutputChoiceMask(const uint8_t* track);
// Opens the dialog near the click point (global); 1 when OK gave the track its chosen output, as
// an undo step of the track.
int32_t RunTrackOutputDialog(Point clickPoint);
// What OK does with the pop-up's choice (kind, port): in section mode the sustain pedal of
// every channel is let go on the old output first; the pair is normalised and becomes the
// track's output and its driver procedure, and the program's last chosen output
// (gDefaultInstrumentDevice, which new tracks take); the song is marked modified and redrawn,
// and the QuickTime Music channels open when a track now plays through them.
void ApplyTrackOutputChoice(uint8_t kind, uint8_t port);

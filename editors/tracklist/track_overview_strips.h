// One strip of the track window's overview, for the current track in its row: the blocks of
// the track's event index coloured by class while rows are 14 pixels or less (the index is
// built then), a miniature of its events for taller rows (notes placed by pitch between the
// track's lowest and highest, long events and others as short marks at the bottom), and an
// audio track's waveform.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct OverviewFrame;

// The colour of an event index class (0 notes .. 3 others).
struct OverviewRGB {
  uint16_t red, green, blue;
};
OverviewRGB OverviewClassColor(uint16_t cls);
// The fill pattern of a class on screens without colour: solid, sparse dots, light and 50% grey.
const Pattern& OverviewClassPattern(uint16_t cls);
// The index of the 16 channel colours an event's status byte is drawn in.
int16_t OverviewEventColourIndex(uint8_t status);

// The current track's lowest and highest note pitch (equal for a track of one pitch; 60 and
// 61 without notes).
void GetTrackPitchRange(int32_t* low, int32_t* high);
// The rectangle of a note in the miniature: one bar height, placed by pitch in low..high (the
// highest at the top), from start to end (at least one pixel; one pixel wide with a drum map).
Rect OverviewNoteRect(const Rect& strip, int32_t pitch, int32_t low, int32_t high, int16_t left, int16_t right,
                      bool drumMap);

// The box behind the current track's blocks in the row from top: from 2 pixels left of the
// origin to one past the song's length mark, a pixel taller than the strip at top and bottom.
// False when no box is drawn: rows that show miniatures, screens without colour, a track with
// neither events nor audio.
bool GetOverviewStripBox(const OverviewFrame& f, int16_t top, Rect* box);
// The box erased (white) and framed in colour-table entry 45 as the strip options ask.
void DrawOverviewStripBox(const OverviewFrame& f, int16_t top);
// How far the blocks stand inside the box top and bottom: 2 with the frame, else 1.
int16_t OverviewBlockInset();

// Whether the current track's strip shows its index's blocks: rows of 14 pixels or less, and a
// track the index table holds (the first 48); any other shows the miniature of its events.
bool OverviewStripShowsBlocks();
// Draws the current track's strip in the row from top (the track window's port current).
void DrawOverviewStrip(const OverviewFrame& f, int16_t top);

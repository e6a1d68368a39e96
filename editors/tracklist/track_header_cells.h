// The cells of a track list row, each drawn for the current track (gCurrentTrack) in its
// rectangle of the track window's port: the number, the record, mute and solo switches, the
// play switch of the margin, the length button, the name (bold italic, italic while the track
// is disabled or frozen, in the selection colours while selected), the patch, the program, the
// three values, the device channel and destination, the insert names; empty values show "--".
// The header above the rows: the song field, the column box, the column headings and the
// separators between the columns.
#pragma once

#include <cstdint>

#include "editors/tracklist/track_list_columns.h"
#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

// The headings of the columns: item n + 1 for column n (0..10), then items 12..14 for the
// record, mute and solo switches.
constexpr int16_t kTrackListHeadingTexts = 190;
// The colour-table entries of the list's text and background.
constexpr int16_t kTrackListTextColour = 40;
constexpr int16_t kTrackListBackColour = 9;

// --- what the cells show (no drawing) -------------------------------------------------------

// Column 1: the name of the track's patch list (its instrument assignment), or the list's
// short name when the name does not fit a cell width pixels wide (0: any width); without a
// named list the track's program (+122, signed), "--" when negative.
void GetTrackPatchCellText(Str255 text, int16_t width = 0);
// The same for any track.
void GetTrackPatchText(const uint8_t* track, Str255 text, int16_t width = 0);
// Column 2: the program (+106) as the track numbers programs; empty when negative.
void GetTrackProgramCellText(Str255 text);
// Columns 3, 4 and 5 (n): the value at +104, +108 or +110, "--" when 0.
void GetTrackValueCellText(int32_t n, Str255 text);
// Column 6: the device channel of a track on an audio device (its pair's name in the track's
// mode, "Own" and the mode for its own channel, "--" on no device), then its destination: the
// endpoint's name, the stored name in brackets when the endpoint is gone, "--" without one
// ("All Inputs" for port value 0).
void GetTrackChannelCellText(Str255 text);
// The name's text face: bold italic (+121 bit 0), italic for a disabled or frozen track, else
// plain.
int16_t GetTrackNameFace();

// --- drawing --------------------------------------------------------------------------------

// The name in the row's name cell, erased first when asked; a disabled track in grey.
void DrawTrackNameCell(const Rect& cell, bool erase);
// The name cell in the selection colours while the track is selected (erased), else on the
// list's background (not erased).
void DrawTrackNameCellSelected(const Rect& cell);
// Every cell of the current track's row from top to bottom, text on the baseline (from top).
void DrawTrackRowCells(const TrackListColumns& columns, int16_t top, int16_t bottom, int16_t baseline,
                       int16_t windowRight);
// The header above the rows (from y 0 to kTrackListTop) of a list windowRight wide, and the
// column separators down to bottom.
void DrawTrackListHeader(const TrackListColumns& columns, int16_t windowRight, int16_t bottom);

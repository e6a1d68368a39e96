// The drum list of a drum view's left column: a caption band of 12 pixels at its top names the
// track's drum set; then one row per row of the track's drum map, each labelled with its note's
// drum name (the standard names of 'DRUM' 128 or the map's custom names; a note without a name
// shows its note name) after its two mark boxes (the first mutes, or solos while a row is
// soloed; the second solos; the first is filled while the note is silenced, the second while it
// is soloed) and, in the wide drum view (16), the row's height mark (a click makes the row four
// rows tall or plain again); just below the last row lies the row that adds rows. A row whose
// note carries the tall-row flag is four rows high, in the list and in the lane beside it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

// The list's caption band above its first row.
constexpr int16_t kDrumListCaptionHeight = 12;
// FindDrumRowAt's answer for a y below the list.
constexpr int32_t kNoDrumRow = 32767;

// The editor's line height: the small font's ascent and descent, and its descent, measured once
// at start-up in the main editor's window (MeasureEditorLineHeight); 0 until then.
extern int16_t gEditorLineHeight;
extern int16_t gEditorLineDescent;
void MeasureEditorLineHeight();
// A plain row's height: the editor's line height less one (before it is measured, the standard
// line height's).
int16_t GetDrumRowHeight();
// The height of row (1-based) of the current track's map: four plain rows when tall.
int16_t GetDrumRowHeightOf(int32_t row);
// The top of row (1-based) in window coordinates of the current pane: the pane's content top,
// the caption, and the heights of the rows before it (at most 127 counted), less the heights of
// the rows scrolled away above the list (in a drum view, the pane's scroll value counts them).
int32_t GetDrumRowTop(int32_t row);
// The list's first row shown below the caption (1-based): one past the rows scrolled away.
int32_t GetFirstVisibleDrumRow();
// The heights of the rows scrolled away above the list.
int32_t GetScrolledDrumRowsHeight();
// The row's rectangle: from its top, its height, from the window's left to the list's right.
Rect GetDrumRowRect(int32_t row);
// The row (1-based) at window y of the current pane, walking the rows' heights below the
// caption; below the last row, that row + 1 when y is within a row height + 2 of it, else
// kNoDrumRow. Without a drum map, rows of the plain height.
int32_t FindDrumRowAt(int16_t y);
// How many rows fit into height: the tall rows first (four plain rows each), then plain rows.
int32_t RowsFittingHeight(int32_t height);
// For a pane of height pixels: the current track's list rows with the row that adds rows, and
// how many rows fit below the caption (at least one); both 0 without a drum map. The drum views'
// scroll bars run over the rows that do not fit.
void GetDrumListRows(int16_t height, int16_t* rows, int16_t* fitting);
// Draws the caption and each row of the current track's map (height mark, boxes, marks,
// label) into column, from its top.
void DrawDrumRowHeader(const Rect& column);
// The label of a note by the current track's map: its standard or custom drum name, or its
// note name when it has none.
void GetDrumRowLabel(Handle map, Handle names, uint8_t note, Str255 text);
// The label of the row under window y (empty off the rows).
void GetDrumRowLabelAt(int16_t y, Str255 text);
// While the pointer moves over the row header, the row under y shows its label in the
// highlight colour and the row highlighted before is drawn plain again; nothing is drawn while
// the same row stays under the pointer. A y off the rows only restores the last one.
void HighlightDrumRowAt(int16_t y);
// Where y (window coordinates) falls in the current pane's drum list.
enum DrumListPart : int16_t { kDrumListNone = 0, kDrumListCaption = 1, kDrumListAddRow = 2, kDrumListRow = 3 };
// The part at y of the current pane (the caption from the pane's content top, the rows below
// it); *row is the 1-based row for kDrumListRow.
DrumListPart FindDrumListPart(int16_t y, int16_t* row);
// The box (1 the first mark box, 2 the second, 3 the height mark of the wide drum view) of the
// current pane's row under where (window coordinates), with *row its 1-based row; 0 when where
// is on no box.
int16_t FindDrumRowBox(Point where, int16_t* row);

// Whether the current pane is a drum view (1 or 16) of a track that has a drum map: its rows,
// not the keyboard's, then stand for the notes.
bool PaneShowsDrumMap();
// The rows of the current track's map (0 without one).
int32_t DrumRowCount();
// The note that row (1-based) of the current track's map plays; -1 for no such row.
int16_t DrumNoteOfRow(int32_t row);
// The row (1-based) that note has in the current track's map; 0 when it has none.
int32_t DrumRowOfNote(uint8_t note);
// In a pane that shows a drum map (PaneShowsDrumMap), the row (1-based) under window y of the
// current pane, as the list draws it; 0 off the rows (the caption, the add row, below the list,
// outside the pane) and in every other pane.
int32_t DrumRowAtY(int16_t y);
// The note of that row (DrumNoteOfRow (DrumRowAtY (y))): -1 off the rows.
int16_t DrumNoteAtY(int16_t y);
// The pitch under the pointer at y: in a drum view with a drum map, the note of the drum row
// under it (-1 off the rows); else the keyboard row's pitch (PitchAtY).
int16_t PitchAtPointerY(int32_t y);

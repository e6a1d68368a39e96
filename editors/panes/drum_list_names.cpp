/*
 * Lays out and draws the drum list in a drum view's left column, and maps window y back to rows,
 * boxes, notes and pitches. Every geometry function reads the current track's drum map through
 * CurrentMap and sums row heights from row 1, so a row whose note carries the tall-row flag moves
 * every row after it. Row tops subtract the heights of the rows scrolled away, which the pane's
 * scroll value counts. FindDrumRowAt and FindDrumListPart do the hit-testing that the label, box,
 * note and pitch queries build on. DrawDrumRowHeader repaints the whole list and clears the
 * highlight, and HighlightDrumRowAt then redraws single labels straight into the main editor's
 * window.
 */
#include "editors/panes/drum_list_names.h"

#include <algorithm>
#include <cstring>

#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_list_width.h"
#include "editors/panes/pane_colours.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/song_layout.h"
#include "song/prefs/drum_sets.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

// Left indent of the caption and row text; half of it is the first box's offset from the column's
// left.
constexpr int16_t kLabelIndent = 4;
// The two mark boxes at the left of each row (then, in the wide view, the height mark), then
// the label.
constexpr int16_t kBoxSize = 7;
// Distance between the left edges of neighbouring boxes; the label starts BoxCount steps past the
// indent.
constexpr int16_t kBoxStep = 10;
// Upper bound on the map's row-count byte; a count of 200 reads as 127.
constexpr int16_t kMaxRows = 127;
constexpr int16_t kTallRowFactor = 4;

// Row currently drawn in the highlight colour, or 0 for none.
int32_t gHighlightedRow = 0;

// Null without a current track, which the callers check before reading the map.
const uint8_t* CurrentMap() { return gCurrentTrack ? GetTrackDrumMap(gCurrentTrack) : nullptr; }

int16_t RowCount(const uint8_t* map) { return map[kDrumMapRowCount] > kMaxRows ? kMaxRows : map[kDrumMapRowCount]; }

// Masked to 7 bits, so the note always lies in 0..127.
uint8_t NoteOfRow(const uint8_t* map, int32_t row) { return map[kDrumMapNoteOfRow + row] & 0x7F; }

bool ShowsHeightMarks() { return gCurrentViewMode == kWideDrumViewMode; }


// The rows scrolled above the list's first visible row: the pane's scroll value in a drum view.
int32_t ScrolledRows(const uint8_t* map) {
  // Outside a drum view no rows count as scrolled, so row 1 sits right under the caption.
  if (!map || !IsDrumViewMode(gCurrentViewMode)) return 0;
  // A scroll value past the rows is held to the row count; 300 with 20 rows gives 20.
  return std::clamp<int32_t>(GetPaneScrollValue(), 0, RowCount(map));
}

int16_t BoxCount() { return ShowsHeightMarks() ? 3 : 2; }

// Label start: 4 + 2 × 10 = 24 pixels, or 4 + 3 × 10 = 34 in the wide view.
int16_t RowLabelIndent() { return int16_t(kLabelIndent + BoxCount() * kBoxStep); }

int32_t PaneTop() {
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  return pane.top;
}

// The set's name, bold, in the caption band.
void DrawCaption(const uint8_t* map, const Rect& column, const FontInfo& info) {
  Str255 name;
  // The Pascal length byte is capped at 31 characters.
  name[0] = map[kDrumMapName] > 31 ? 31 : map[kDrumMapName];
  std::memcpy(name + 1, map + kDrumMapName + 1, name[0]);
  TextFace(bold);
  // The baseline is placed so the descent ends one pixel above the caption band's bottom.
  MoveTo(int16_t(column.left + kLabelIndent), int16_t(column.top + kDrumListCaptionHeight - info.descent - 1));
  DrawPString(name);
  TextFace(normal);
}

Rect RowBoxRect(int16_t left, int32_t top, int16_t height, int16_t box) {
  int16_t plain = GetDrumRowHeight();
  // Centres the box within one plain row height, so a tall row keeps its boxes at its top; with
  // plain 11 the box sits 2 pixels down.
  int16_t boxTop = int16_t(top + (std::min(height, plain) - kBoxSize) / 2);
  // Box 1 starts 2 pixels from left, box 2 at 12 and box 3 at 22.
  int16_t boxLeft = int16_t(left + kLabelIndent / 2 + (box - 1) * kBoxStep);
  return Rect{boxTop, boxLeft, int16_t(boxTop + kBoxSize), int16_t(boxLeft + kBoxSize)};
}

// The height mark: four stacked bars for a tall row, one for a plain row.
void DrawHeightMark(const Rect& r, bool tall) {
  int16_t bars = tall ? 4 : 1;
  for (int16_t k = 0; k < bars; ++k) {
    // Bars are 2 pixels apart upward from the box bottom; a tall mark in a 7-pixel box draws at
    // offsets 6, 4, 2 and 0 from its top.
    int16_t y = int16_t(r.bottom - 1 - k * 2);
    MoveTo(r.left, y);
    LineTo(int16_t(r.right - 1), y);
  }
}

// A row's boxes: the first filled while the note is silenced, the second while it is soloed.
void DrawRowBoxes(const uint8_t* map, bool filtered, uint8_t note, int16_t left, int32_t top, int16_t height) {
  uint8_t flags = map[kDrumMapNoteFlags + note];
  // The first box fills only for a track with the handles mode bit whose note lacks the sounds
  // flag.
  bool filled[2] = {filtered && !(flags & kDrumNoteSounds), (flags & kDrumNoteSolo) != 0};
  for (int16_t box = 1; box <= 2; ++box) {
    Rect r = RowBoxRect(left, top, height, box);
    if (filled[box - 1]) PaintRect(&r);
    else FrameRect(&r);
  }
  if (ShowsHeightMarks()) DrawHeightMark(RowBoxRect(left, top, height, 3), (flags & kDrumNoteTallRow) != 0);
}

// A row's label; a selected row shows inverted, the highlighted one in the highlight colour.
void DrawRowLabel(int32_t row, const Rect& column, const FontInfo& info, bool highlighted) {
  const uint8_t* bytes = CurrentMap();
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  uint8_t note = NoteOfRow(bytes, row);
  Str255 label;
  GetDrumRowLabel(map, GetResource(FourCC("DRUM"), 128), note, label);
  int32_t top = GetDrumRowTop(row);
  // The band starts one pixel left of the text and spans one plain row height, cut off at the
  // column bottom, so a tall row's band covers only its first line.
  Rect band{int16_t(top), int16_t(column.left + RowLabelIndent() - 1),
            int16_t(std::min<int32_t>(top + GetDrumRowHeight(), column.bottom)), column.right};
  SetPaneBackColour();  // the column's own colour, as the left column is erased
  EraseRect(&band);
  BackColor(whiteColor);
  if (highlighted) {
    RGBColor hilite;
    LMGetHiliteRGB(&hilite);
    RGBForeColor(&hilite);
    PaintRect(&band);
    // The text after the highlight is drawn in black.
    ForeColor(blackColor);
  }
  MoveTo(int16_t(column.left + RowLabelIndent()), int16_t(top + info.ascent));
  DrawPString(label);
  // The inversion comes last, so it covers the band, the highlight and the text alike.
  if (IsNoteInSelectedDrumRow(gCurrentTrack, note)) InvertRect(&band);
}

// The header's column in the current pane, as DrawPaneLeftColumn draws it.
Rect HeaderColumn() {
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  // The right edge is gDrumListWidth taken as a window coordinate.
  return Rect{pane.top, pane.left, pane.bottom, gDrumListWidth};
}

// Draws one row's label into the main editor's window, clipped to the header column.
void RedrawRowLabel(int32_t row, bool highlighted) {
  // Rows scrolled above the list and rows past the map's count are not drawn.
  if (!gMainEditorRecord.window || row < GetFirstVisibleDrumRow() || row > RowCount(CurrentMap())) return;
  GrafPtr kept = nullptr;
  GetPort(&kept);
  SetPortWindowPort(gMainEditorRecord.window);
  Rect column = HeaderColumn(), rows = column;
  // The clip starts below the caption so a single label never paints over it; min keeps it inside
  // a short pane.
  rows.top = int16_t(std::min<int32_t>(column.top + kDrumListCaptionHeight, column.bottom));
  ClipRect(&rows);
  SetSmallTextFont();
  FontInfo info{};
  GetFontInfo(&info);
  DrawRowLabel(row, column, info, highlighted);
  RestoreDefaultTextFont();
  SetPort(kept);
}

}  // namespace

int16_t gEditorLineHeight = 0;
int16_t gEditorLineDescent = 0;

void MeasureEditorLineHeight() {
  if (!gMainEditorRecord.window) return;
  GrafPtr kept = nullptr;
  GetPort(&kept);
  SetPortWindowPort(gMainEditorRecord.window);
  SetSmallTextFont();
  FontInfo info{};
  GetFontInfo(&info);
  RestoreDefaultTextFont();
  SetPort(kept);
  // Ascent plus descent, without leading.
  gEditorLineHeight = int16_t(info.ascent + info.descent);
  gEditorLineDescent = info.descent;
}

int16_t GetDrumRowHeight() {
  int16_t line = gEditorLineHeight > 0 ? gEditorLineHeight : gStandardLineHeight;
  // One pixel less than the line, never below 1; a 12-pixel line gives 11-pixel rows.
  return int16_t(line > 2 ? line - 1 : 1);
}

int16_t GetDrumRowHeightOf(int32_t row) {
  const uint8_t* map = CurrentMap();
  // Rows outside 1..127, or any row without a map, count as plain.
  bool tall = map && row >= 1 && row <= kMaxRows &&
              (map[kDrumMapNoteFlags + NoteOfRow(map, row)] & kDrumNoteTallRow);
  return int16_t(GetDrumRowHeight() * (tall ? kTallRowFactor : 1));
}

int32_t GetDrumRowTop(int32_t row) {
  // For example, pane top 40 and nothing scrolled, with rows 1 and 2 of 11 and 44 pixels, put row
  // 3 at 40 + 12 + 55 = 107.
  int32_t top = PaneTop() + kDrumListCaptionHeight - GetScrolledDrumRowsHeight();
  // Each call sums the heights again from row 1.
  for (int32_t r = 1; r < row && r <= kMaxRows; ++r) top += GetDrumRowHeightOf(r);
  return top;
}

int32_t GetFirstVisibleDrumRow() { return ScrolledRows(CurrentMap()) + 1; }

int32_t GetScrolledDrumRowsHeight() {
  int32_t height = 0;
  for (int32_t r = 1, scrolled = ScrolledRows(CurrentMap()); r <= scrolled; ++r) height += GetDrumRowHeightOf(r);
  return height;
}

Rect GetDrumRowRect(int32_t row) {
  int32_t top = GetDrumRowTop(row);
  return Rect{int16_t(top), 0, int16_t(top + GetDrumRowHeightOf(row)), gDrumListWidth};
}

int32_t FindDrumRowAt(int16_t y) {
  const uint8_t* map = CurrentMap();
  int16_t plain = GetDrumRowHeight();
  if (!map) {
    int32_t offset = y - PaneTop() - kDrumListCaptionHeight;
    // Without a map the rows are a plain grid: offset 25 with plain 11 gives 25 / 11 + 1 = 3; y in
    // the caption gives 0.
    return offset < 0 ? 0 : offset / plain + 1;
  }
  // Adding back the scrolled height measures the offset from row 1's top rather than from the
  // first visible row.
  int32_t offset = y - PaneTop() - kDrumListCaptionHeight + GetScrolledDrumRowsHeight();
  int32_t count = RowCount(map), bottom = 0;
  for (int32_t r = 1; r <= count; ++r) {
    bottom += GetDrumRowHeightOf(r);
    // A y above the rows returns 0 at the first check.
    if (offset < bottom) return offset < 0 ? 0 : r;
  }
  // Up to a plain row plus 2 pixels below the last row reads as the add row (count + 1).
  return offset < bottom + plain + 2 ? count + 1 : kNoDrumRow;
}

int32_t RowsFittingHeight(int32_t height) {
  int16_t plain = GetDrumRowHeight();
  const uint8_t* map = CurrentMap();
  int32_t tall = map ? CountNotesWithFlag(map, kDrumNoteTallRowBit) : 0;
  int32_t tallFitting = std::min<int32_t>(tall, height / (plain * kTallRowFactor));
  // Tall rows are fitted first: height 100, plain 11 and three tall rows give 100 / 44 = 2 tall
  // rows, then (100 − 88) / 11 = 1 plain row, so 3.
  return tallFitting + (height - tallFitting * plain * kTallRowFactor) / plain;
}

void GetDrumListRows(int16_t height, int16_t* rows, int16_t* fitting) {
  const uint8_t* map = CurrentMap();
  *rows = map ? int16_t(RowCount(map) + 1) : 0;  // the row that adds rows counts
  *fitting = map ? int16_t(std::max<int32_t>(RowsFittingHeight(height - kDrumListCaptionHeight), 1)) : 0;
}

void GetDrumRowLabel(Handle map, Handle names, uint8_t note, Str255 text) {
  if (!GetDrumMapNoteName(map, names, note, text)) MakeNoteName(text, note, 0);
}

void GetDrumRowLabelAt(int16_t y, Str255 text) {
  // Left empty unless y falls on a row.
  text[0] = 0;
  int16_t row = 0;
  if (FindDrumListPart(y, &row) != kDrumListRow) return;
  const uint8_t* bytes = CurrentMap();
  GetDrumRowLabel(TrackEntryView(gCurrentTrack).DrumData(), GetResource(FourCC("DRUM"), 128), NoteOfRow(bytes, row),
                  text);
}

void DrawDrumRowHeader(const Rect& column) {
  const uint8_t* bytes = CurrentMap();
  if (!bytes) return;
  // A full redraw paints every label plain, so no row stays highlighted.
  gHighlightedRow = 0;
  SetSmallTextFont();
  FontInfo info{};
  GetFontInfo(&info);
  bool filtered = (gCurrentTrack[kTrackModeFlags] & kTrackModeHandlesBit) != 0;
  Rect rows = column;
  rows.top = int16_t(std::min<int32_t>(column.top + kDrumListCaptionHeight, column.bottom));
  // Row drawing is kept out of the caption band; the clip is widened again only to draw the
  // caption.
  ClipRect(&rows);
  for (int16_t row = int16_t(GetFirstVisibleDrumRow()); row <= RowCount(bytes); ++row) {
    int32_t top = GetDrumRowTop(row);
    // Stops at the first row that starts below the column.
    if (top >= column.bottom) break;
    uint8_t note = NoteOfRow(bytes, row);
    DrawRowBoxes(bytes, filtered, note, column.left, top, GetDrumRowHeightOf(row));
    DrawRowLabel(row, column, info, false);
  }
  ClipRect(&column);
  DrawCaption(bytes, column, info);
  RestoreDefaultTextFont();
}

void HighlightDrumRowAt(int16_t y) {
  int16_t row = 0;
  // No map, or y off the rows, means 0, so only the previous row is restored.
  if (!CurrentMap() || FindDrumListPart(y, &row) != kDrumListRow) row = 0;
  if (row == gHighlightedRow) return;
  int32_t previous = gHighlightedRow;
  gHighlightedRow = row;
  // The old row is drawn plain before the new one is highlighted.
  if (previous) RedrawRowLabel(previous, false);
  if (row) RedrawRowLabel(row, true);
}

DrumListPart FindDrumListPart(int16_t y, int16_t* row) {
  *row = 0;
  const uint8_t* map = CurrentMap();
  if (!map) return kDrumListNone;
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  if (y < pane.top || y >= pane.bottom) return kDrumListNone;
  // The first 12 pixels of the pane's content are the caption.
  if (y < pane.top + kDrumListCaptionHeight) return kDrumListCaption;
  int32_t r = FindDrumRowAt(y);
  if (r >= 1 && r <= RowCount(map)) {
    *row = int16_t(r);
    return kDrumListRow;
  }
  // Count + 1 is the add row; kNoDrumRow and 0 mean no part.
  return r == RowCount(map) + 1 ? kDrumListAddRow : kDrumListNone;
}

int16_t FindDrumRowBox(Point where, int16_t* row) {
  if (FindDrumListPart(where.v, row) != kDrumListRow) return 0;
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  int32_t top = GetDrumRowTop(*row);
  int16_t height = GetDrumRowHeightOf(*row);
  // In the wide view box 3 is the height mark; each hit area reaches 2 pixels past a box's right
  // edge.
  for (int16_t box = 1; box <= BoxCount(); ++box) {
    Rect r = RowBoxRect(pane.left, top, height, box);
    // The whole row's height counts, so that a short row's box is easy to hit.
    if (where.h >= r.left && where.h < r.right + 2 && where.v >= top && where.v < top + height) return box;
  }
  return 0;
}

bool PaneShowsDrumMap() { return IsDrumViewMode(gCurrentViewMode) && CurrentMap(); }

int32_t DrumRowCount() {
  const uint8_t* map = CurrentMap();
  return map ? RowCount(map) : 0;
}

int16_t DrumNoteOfRow(int32_t row) {
  const uint8_t* map = CurrentMap();
  return map && row >= 1 && row <= RowCount(map) ? int16_t(NoteOfRow(map, row)) : int16_t(-1);
}

int32_t DrumRowOfNote(uint8_t note) {
  const uint8_t* map = CurrentMap();
  // Looked up in the map's row-of-note table; a row past the count gives 0.
  int32_t row = map ? map[kDrumMapRowOfNote + (note & 0x7F)] : 0;
  return map && row <= RowCount(map) ? row : 0;
}

int32_t DrumRowAtY(int16_t y) {
  int16_t row = 0;
  return PaneShowsDrumMap() && FindDrumListPart(y, &row) == kDrumListRow ? row : 0;
}

int16_t DrumNoteAtY(int16_t y) { return DrumNoteOfRow(DrumRowAtY(y)); }

int16_t PitchAtPointerY(int32_t y) {
  // y is held to the 16-bit range before hit-testing, so 40000 tests as 32767.
  return PaneShowsDrumMap() ? DrumNoteAtY(int16_t(std::clamp(y, -32768, 32767))) : PitchAtY(y);
}

/*
 * Draws a note as a line that follows the track's pitch bend instead of as a box. The note's
 * visible span is walked pixel column by pixel column, each column's bend value from the shared
 * column table becomes a row offset, and each run of equal offset is drawn as one horizontal
 * segment. DrawBentNote and DrawBentNoteShaded only choose the pen before that shared walk.
 * IsBendDisplayOn and ToggleBendDisplay read and flip the current track's flag that decides
 * whether these procs draw the notes.
 */
#include "editors/note_drawing/bent_notes.h"

#include <algorithm>

#include "editors/note_drawing/note_boxes.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "base/arithmetic.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

// A null pointer or a count of zero makes BendOffsetAt read every column as the centre, so this
// table is only read, never required.
const int32_t* gBendColumns = nullptr;
int32_t gBendColumnCount = 0;

namespace {

constexpr int16_t kTempoLaneMode = 8;

// Every coordinate passes through ClampToQDRange before the 16-bit QuickDraw calls, so
// far-scrolled or very long notes are held at the range's edge.
void Segment(int32_t from, int32_t to, int32_t y) {
  MoveTo(ClampToQDRange(from), ClampToQDRange(y));
  LineTo(ClampToQDRange(to), ClampToQDRange(y));
}

// The note's box is computed as for a plain note: the walk stops by it at the right edge and
// a velocity stem stands on it.
void DrawBent(const uint8_t* event) {
  ComputeNoteRect(event);
  int64_t start = int64_t(SeqEventTime(event)) + gLoopDrawOffset;
  int32_t x0 = std::max<int32_t>(TickToClampedPixel(ClampToTickRange(start)), gTimelineFrame.originX);
  int32_t end = std::min<int32_t>(TickToClampedPixel(ClampToTickRange(start + GetNoteDuration(event))) - 1,
                                  GetMainWindowRight() - kTimelineScrollBarWidth);
  // A visible span of one column or less draws nothing.
  if (end < x0 + 1) return;
  // The pixels a full bend moves the line: octave height × bend range in semitones / 12, rounded;
  // an octave of 84 pixels with a range of 2 gives 14.
  int32_t range = MulDivRound(gOctaveHeight, GetCurrentPitchBendRange(), 12);
  int32_t row = PitchRowY(event[kEventData1]);
  int32_t segment = x0, offset = BendOffsetAt(x0 - gTimelineFrame.originX, range);
  // At each change the run so far ends one column before x, and the new run starts at x + 1, so
  // the changed column itself stays empty; offsets 0,0,0,3,3 on columns 10..14 draw 10..12 at row
  // + 0, then 14..14 at row + 3.
  for (int32_t x = x0 + 1; x <= end; ++x) {
    int32_t next = BendOffsetAt(x - gTimelineFrame.originX, range);
    if (next == offset) continue;
    Segment(segment, x - 1, row + offset);
    segment = x + 1;
    offset = next;
  }
  // Skipped when the last change fell on the final column, which leaves segment at end + 1.
  if (segment <= end) Segment(segment, end, row + offset);
}

}  // namespace

int32_t BendOffsetAt(int32_t column, int32_t range) {
  int32_t b = kPitchBendCentre;
  if (gBendColumns && gBendColumnCount > 0) b = gBendColumns[std::clamp(column, 0, gBendColumnCount - 1)];
  // Raising the near-top value to kBendTop makes a full upward bend reach exactly -range; with
  // range 14, b 16383 gives (8192 - 16384) × 14 / 8192 = -14, and b 12288 gives -7.
  if (b >= kBendTop - 1) b = kBendTop;
  return int32_t((int64_t(kPitchBendCentre - b) * range) / 8192);
}

void DrawBentNote(const uint8_t* event) {
  // In one-colour mode the pen shows selection; otherwise the pen the caller set (such as a
  // channel colour) is kept.
  if (AreNotesInOneColour() && IsColourScreen())
    SetOneColourFore(IsCurrentTrackSelected() && (event[kEventFlags] & kEventSelected));
  DrawBent(event);
}

void DrawBentNoteShaded(const uint8_t* event) {
  Pattern gray;
  if (IsColourScreen()) RGBForeColor(&gGhostColor);
  else PenPat(GetQDGlobalsGray(&gray));
  DrawBent(event);
}

bool IsBendDisplayOn() {
  return gCurrentSong && gCurrentTrack && gCurrentViewMode != kTempoLaneMode &&
         (gCurrentTrack[kTrackOutputFlags] & kTrackBendDisplay);
}

bool ToggleBendDisplay() {
  if (gCurrentViewMode == kTempoLaneMode || !gCurrentSong || !gCurrentTrack || gEditorPaneCount <= 0) return false;
  gCurrentTrack[kTrackOutputFlags] ^= kTrackBendDisplay;
  // Setting the redraw flag keeps the pane from reusing its remembered walk start, which the note
  // walk only trusts while this flag is 0.
  gEditorPanes[gCurrentPaneIndex].editorData[kPaneRedrawFlag] = 1;
  InvalAppWindowPort(&gMainEditorRecord);
  return true;
}

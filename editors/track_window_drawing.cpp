/*
 * Redraws the whole track window: the content is erased, then the row cells are drawn with each
 * row's track made current in turn, then the header, the meter bars from their stored state, the
 * overview, and the child-sequence buttons. The meter geometry is brought up to date before the
 * rows, so the bars drawn after the header use the column where it stands now. The caller's port
 * is saved first and set back at the end.
 */
#include "editors/track_window_drawing.h"

#include "editors/track_meters.h"
#include "editors/tracklist/track_header_cells.h"
#include "editors/tracklist/track_list_columns.h"
#include "editors/tracklist/track_overview_drawing.h"
#include "editors/tracklist/track_overview_geometry.h"

#include <algorithm>

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/text.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/track_sequence_buttons.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "toolkit/windows/window_appearance.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr int16_t kSequenceButtonGap = 4;

// Each row's cells drawn with the row's track made current for the moment.
void DrawTrackRows(const Rect& list, const TrackListColumns& columns, int16_t windowRight) {
  FontInfo info;
  GetLineMetrics(&info);
  const int16_t height = std::max<int16_t>(gTrackRowHeight, 1);
  // The text is centred in the row: height 16, ascent 12 and descent 3 give a baseline 12 pixels
  // down.
  const int16_t baseline = int16_t((height + info.ascent - info.descent) / 2);
  const int32_t first = std::max<int32_t>(GetTrackWindowVScroll(), 0);
  const int32_t count = GetSongTrackCount();
  // The song context is pushed before the loop changes the current track and popped after it; the
  // track number is saved by hand as well. If the push fails, no rows are drawn.
  if (PushSongContext() != noErr) return;
  const int32_t savedNumber = gCurrentTrackNumber;
  for (int32_t i = first; i < count; ++i) {
    const int32_t top = list.top + (i - first) * height;
    // The loop stops at the first row below the list or at a missing entry.
    if (top >= list.bottom || !GetTrackEntryAt(i)) break;
    SetCurrentTrackIndex(i);
    gCurrentTrackNumber = gCurrentTrack[kTrackNumber];
    const int16_t bottom = int16_t(std::min<int32_t>(top + height, list.bottom));
    DrawTrackRowCells(columns, int16_t(top), bottom, int16_t(top + baseline), windowRight);
  }
  gCurrentTrackNumber = savedNumber;
  PopSongContext();
}

}  // namespace

void DrawTrackWindow() {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!GetAppWindowRef(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  const Rect content = gScratchRect;
  // The window's width, used by the cells and the header as their right edge.
  const int16_t windowRight = int16_t(content.right - content.left);
  const TrackListColumns columns = ReadTrackListColumns();
  SetBackWhite();
  SetPanelBackColor(kTrackListBackColour);
  ClipToPortBounds();
  EraseRect(&content);
  RestoreDefaultTextFont();
  TextMode(srcOr);
  Rect list{int16_t(content.top + kTrackListTop), content.left, content.bottom, content.right};
  if (list.bottom > list.top) {
    SetupTrackMetersIfMoved();
    DrawTrackRows(list, columns, windowRight);
  }
  DrawTrackListHeader(columns, windowRight, content.bottom);
  // The clip is reset after the header, before the meters are drawn.
  ClipToPortBounds();
  ForeColor(blackColor);
  if (list.bottom > list.top) {
    const int32_t count = GetSongTrackCount();
    // Rows from the first one shown on; DrawTrackMeterRow itself skips rows below the list.
    for (int32_t i = std::max<int32_t>(GetTrackWindowVScroll(), 0); i < count; ++i) DrawTrackMeterRow(i);
  }
  DrawTrackWindowOverview(GetOverviewFrame());
  ClipToPortBounds();
  ForeColor(blackColor);
  SetBackWhite();
  // The child-sequence buttons: right of the song field, and under the list's rows.
  PlaceTrackSequenceButtons(int16_t(content.left + columns.right[0] + kSequenceButtonGap), gTrackColumnWidth,
                            gCurrentSong && CountChildSequences() > 0);
  if (saved) SetPort(saved);
}

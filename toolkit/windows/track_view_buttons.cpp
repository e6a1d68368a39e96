/*
 * Applies the track window's four small view buttons. The low bit of the index gives the
 * direction, and the index pair selects whether the row height or the overview zoom shift changes.
 * After either change the event indexes are rebuilt, and the song is marked modified on every
 * call.
 */
#include "toolkit/windows/track_view_buttons.h"

#include "base/modifier_keys.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/track_window_scroll.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"

void StepTrackViewButton(int16_t index, ControlPartCode) {
  // An odd index gives +1 and an even index gives −1.
  int16_t direction = (index & 1) ? 1 : -1;
  if (index == 0 || index == 1) {
    // Holding Option makes the step 1 pixel instead of 8.
    int16_t step = IsOptionModifierDown() ? 1 : kTrackRowHeightStep;
    ChangeTrackRowHeight(int16_t(gTrackRowHeight + direction * step));
    RebuildEventIndexes();
  } else if (index == 2 || index == 3) {
    // The shift moves against the direction, so index 3 lowers it by one and index 2 raises it.
    int16_t shift = int16_t(gOverviewZoomShift - direction);
    // A step that would leave 1..10 changes nothing here, but the song is still marked modified
    // below.
    if (shift >= kMinOverviewZoomShift && shift <= kMaxOverviewZoomShift) {
      gOverviewZoomShift = shift;
      RebuildEventIndexes();
      RefreshSongPositionFields(kRefreshSongLengthBar);
      InvalidateTrackWindow();
    }
  }
  SetSongModified();
}

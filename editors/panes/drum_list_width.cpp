/*
 * Keeps gDrumListWidth in step with the panes: it is the song's stored drum column width while any
 * shown pane is a drum view, else the key column width. UpdateDrumListWidth also moves the
 * timeline's origin to that width and invalidates the editor window, so the next redraw lays out
 * from the new edge.
 */
#include "editors/panes/drum_list_width.h"

#include "editors/timeline/timeline_axis.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"

int16_t gDrumListWidth = kKeyColumnWidth;

namespace {

bool IsShownDrumPane(const EditorPane& pane) {
  return IsDrumViewMode(pane.viewMode) && !(pane.flags & kPaneHidden);
}

bool AnyShownDrumPane() {
  // The pane count is held to 0..kMaxEditorPanes before indexing.
  int16_t count = gEditorPaneCount < 0 ? 0 : gEditorPaneCount > kMaxEditorPanes ? kMaxEditorPanes : gEditorPaneCount;
  for (int16_t k = 0; k < count; ++k)
    if (IsShownDrumPane(gEditorPanes[k])) return true;
  return false;
}

int16_t StoredDrumWidth() {
  uint8_t stored = gCurrentSong ? gCurrentSong[kSongDrumColumnWidth] : 0;
  // A stored width below kLeastStoredDrumWidth, including 0 without a song, gives the default
  // width.
  return stored < kLeastStoredDrumWidth ? kDefaultDrumListWidth : int16_t(stored);
}

}  // namespace

void UpdateDrumListWidth() {
  gDrumListWidth = AnyShownDrumPane() ? StoredDrumWidth() : kKeyColumnWidth;
  gTimelineFrame.originX = gDrumListWidth;
  InvalidateEditorWindow();
}

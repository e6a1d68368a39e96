/*
 * Chooses the editor pane a command should act on. It prefers the current pane when that pane is
 * selected, and otherwise takes the first selected pane. With needChildren, a candidate must also
 * be a track pane whose track has child sequences. Testing a candidate selects its track, so on
 * return the current track is left on the last pane that was tested.
 */
#include "toolkit/windows/target_pane.h"

#include "toolkit/windows/editor_panes.h"
#include "song/model/child_sequences.h"
#include "song/model/utility_track_access.h"

namespace {

// A track pane (kind 0 or less) whose track has child sequences; the track is selected.
bool HasChildren(int16_t n) {
  if (gEditorPanes[n].kind > 0) return false;
  // The track is selected before counting, because GetChildCount counts the current track's
  // children.
  SelectTrackNumber(gEditorPanes[n].track);
  return GetChildCount() > 0;
}

}  // namespace

int16_t FindTargetPane(bool needChildren) {
  int16_t cur = gCurrentPaneIndex;
  bool selected = IsPaneSelected(cur);
  if (!needChildren) {
    if (selected) return cur;
    for (int16_t n = 0; n < gEditorPaneCount; ++n)
      if (IsPaneSelected(n)) return n;
    // With no pane selected, this returns the current pane even though it is not selected; the
    // caller gets the index and does its own checks.
    return cur;
  }
  // The current pane's track is selected only when the index is in range and the pane is a track
  // pane; an instrument or plug-in pane is never tested.
  if (cur >= 0 && cur < gEditorPaneCount && gEditorPanes[cur].kind <= 0) {
    SelectCurrentPaneTrack();
    if (selected && GetChildCount() > 0) return cur;
  }
  for (int16_t n = 0; n < gEditorPaneCount; ++n)
    if (IsPaneSelected(n) && HasChildren(n)) return n;
  return cur;
}

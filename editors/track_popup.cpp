/*
 * Passes a child-button pop-up choice (item 0 or more) to the open-child-sequence hook; other
 * sources are ignored.
 */
#include "editors/track_popup.h"

#include "editors/tracklist/track_list_hooks.h"

void RunTrackPopUpItem(int16_t item, int16_t source, int16_t) {
  if (source != kTrackPopUpFromChildButton || item < 0 || !gTrackListHooks.openChildSequence) return;
  gTrackListHooks.openChildSequence(item);
}

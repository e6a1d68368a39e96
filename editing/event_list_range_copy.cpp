/*
 * Copies a time range of one event list into another by swapping each list in turn into the
 * current track's place: the source for a copy into a temporary clipboard, then the destination
 * for the paste. Every global it changes on the way is put back before it returns.
 */
#include "editing/event_list_range_copy.h"

#include "editing/clipboard/clipboard_copy.h"
#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste.h"
#include "editing/clipboard/paste_options.h"
#include "editors/timeline/click_state.h"
#include "platform/memory/memory.h"
#include "song/events/time_selection.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"

namespace {

// The copy sees only source, because it stands in as the current track's list and only the current
// track is selected; the track's own list and the selection are put back in reverse order.
void CopyFromList(Handle source, uint32_t start, uint32_t end) {
  uint8_t selection[kTrackSelectionSize];
  SaveTrackSelection(selection);
  SelectCurrentTrackOnly(false);
  Handle own = SwapTrackList(source);
  SetTimeRange(start, end);
  CopyToClipboard(0, 2);
  SwapTrackList(own);
  RestoreTrackSelection(selection);
}

}  // namespace

OSErr CopyRangeBetweenEventLists(Handle source, Handle destination, uint32_t start, uint32_t end,
                                 uint32_t extend, bool merge) {
  if (!HasValidCurrentTrack() || !destination) return paramErr;
  uint32_t context = gEditContextKind;
  // Kept here, then opened to 0..127 so that the paste's note range passes every note.
  uint8_t low = gFilterLowNote, high = gFilterHighNote;
  gEditContextKind = kContextEditorNotes;
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  ClipboardState kept;
  if (source) {
    SaveClipboardState(&kept);
    CopyFromList(source, start, end);
  }
  // With start 960 and extend 480 the selection is 960..1440 whatever end is; with extend 0 it is
  // start..end.
  SetTimeRange(start, extend ? start + extend : end);
  Handle own = SwapTrackList(destination);
  gPasteMerge = merge ? 1 : 0;
  OSErr err = PasteIntoCurrentTrack();
  gPasteMerge = 0;
  SwapTrackList(own);
  // The temporary clipboard is let go before the user's saved one is restored over it.
  if (source) {
    ClipboardCommand(true, true);
    RestoreClipboardState(&kept, false);
  }
  gFilterLowNote = low;
  gFilterHighNote = high;
  gEditContextKind = context;
  return err;
}

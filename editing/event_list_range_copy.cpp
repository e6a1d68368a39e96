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

Handle SwapTrackList(Handle list) {
  Handle kept(ReadU32BE(gCurrentTrack + kTrackEventList));
  WriteU32BE(gCurrentTrack + kTrackEventList, list.id);
  WriteU32BE(gCurrentTrack + kTrackEventBytes, list ? uint32_t(GetHandleSize(list)) : 0);
  return kept;
}

namespace {
// The owner the clock's lock names while a track's list is swapped.
constexpr int32_t kListSwapLockOwner = 2;
}  // namespace

Handle SwapPlayingTrackList(Handle list, bool disposeOld) {
  const int32_t lock = TryLockClockForSong(kListSwapLockOwner);
  Handle kept = SwapTrackList(list);
  // Only a playing clock is told: a stopped one places every track afresh at Play, and a
  // request left over from a stop would have the first pass treat the track as wrapped.
  if (kept != list && IsClockPlayingSong(gCurrentSongHandle))
    NoteTrackListReplaced(gCurrentSongHandle, GetCurrentTrackIndex());
  UnlockClockForSong(lock);
  // After the clock's lock (the wait for the engine's readers would hold up its fires): the
  // track no longer names the old list, and the engine may still be reading it.
  if (disposeOld && kept && kept != list) {
    DisposeSharedBlock(kept);
    kept = Handle();
  }
  return kept;
}

namespace {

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
  uint8_t low = gFilterLowNote, high = gFilterHighNote;
  gEditContextKind = kContextEditorNotes;
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  ClipboardState kept;
  if (source) {
    SaveClipboardState(&kept);
    CopyFromList(source, start, end);
  }
  SetTimeRange(start, extend ? start + extend : end);
  Handle own = SwapTrackList(destination);
  gPasteMerge = merge ? 1 : 0;
  OSErr err = PasteIntoCurrentTrack();
  gPasteMerge = 0;
  SwapTrackList(own);
  if (source) {
    ClipboardCommand(true, true);
    RestoreClipboardState(&kept, false);
  }
  gFilterLowNote = low;
  gFilterHighNote = high;
  gEditContextKind = context;
  return err;
}

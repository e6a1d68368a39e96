/*
 * Resolves the child sequences of the current track, each a kChildCellSize-byte cell of the
 * track's child table whose first word is the child song's handle. GetChildSequence remembers the
 * chosen cell as a song handle plus byte offset, so GetChosenChildCell can find it again after the
 * block moves or the current song changes, which DisposeChildSequence relies on after the child
 * has become current. Selecting, opening and disposing all change the global current song and
 * track.
 */
#include "song/model/child_sequences.h"

#include "platform/memory/memory.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"

int32_t gChildParentTrackNumber = -1;
int32_t gChildCellOffset = -1;
Handle gChildCellSong;
uint8_t gMissingLinkedSong = 0;

namespace {

// The number of child cells the current track really holds (its count, bounded by its
// record length).
int32_t UsableChildCount() {
  if (!gCurrentSong || gCurrentTrack == gTrackTemplate) return 0;
  // Cells that fit after the fixed entry in the record's stored length; a negative result, from a
  // record shorter than the entry, is treated as no cells.
  int32_t cells = (ReadI16BE(gCurrentTrack + kTrackLength) - kTrackEntrySize) / kChildCellSize;
  int32_t count = gCurrentTrack[kTrackChildCount];
  return cells < count ? (cells < 0 ? 0 : cells) : count;
}

}  // namespace

uint8_t* GetChildTable() { return gCurrentTrack + kTrackChildTable; }

int32_t GetChildCount() { return UsableChildCount(); }

Handle GetChildSequence(int32_t n) {
  // The index is recorded even when it is out of range, while the cell is marked as none.
  gCurrentChildIndex = n;
  if (n < 0 || n >= UsableChildCount()) {
    gChildCellOffset = -1;
    return Handle();
  }
  gChildParentTrackNumber = gCurrentTrack[kTrackNumber];
  gChildCellSong = gCurrentSongHandle;
  // An offset from the song's start rather than an address, because the song block can move before
  // the cell is used.
  gChildCellOffset = int32_t(GetChildTable() - gCurrentSong) + kChildCellSize * n;
  return Handle(ReadU32BE(gCurrentSong + gChildCellOffset));
}

uint8_t* GetChosenChildCell() {
  if (gChildCellOffset < 0 || !IsValidHandle(gChildCellSong)) return nullptr;
  // The block may have shrunk since the cell was chosen, so the whole cell must still fit in it.
  if (gChildCellOffset + kChildCellSize > GetHandleSize(gChildCellSong)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(gChildCellSong)) + gChildCellOffset;
}

bool SelectChildSequence(int32_t n) {
  Handle child = GetChildSequence(n);
  if (!child || !IsValidHandle(child)) return false;
  SelectSong(child);
  gCurrentChildIndex = n;
  if (gFollowSongLinks && IsSongLink()) {
    Handle linked = FindLinkedSong();
    if (!linked) {
      gMissingLinkedSong = 1;
      // With the linked song not open, the current song is cleared and the track set to the
      // template, so child counts read 0 until another song is selected.
      SetCurrentSong(Handle());
      gCurrentTrack = gTrackTemplate;
      return false;
    }
    SelectSong(linked);
  }
  return gCurrentSong != nullptr;
}

bool IsChildSequenceSelected() { return gCurrentChildIndex >= 0; }

bool OpenChildSequenceAsSong(int32_t n) {
  if (n < 0 || n >= UsableChildCount() || PushSongContext() != noErr) return false;
  // A link's own block is a shell without lists: only the song it links to can be edited.
  if (!SelectChildSequence(n) || IsSongLink()) {
    PopSongContext();
    return false;
  }
  // On success the saved context is dropped instead of restored, leaving the child as the current
  // song.
  DropSongContext();
  // A followed link opens an open song of the table: that song's slot, not a child.
  for (int32_t slot = 0; slot < gSongCount; ++slot)
    if (GetSongHandleAt(slot) == gCurrentSongHandle) {
      gCurrentSongIndex = slot;
      gCurrentChildIndex = -1;
    }
  return true;
}

int32_t DisposeChildSequence(void*) {
  // The chosen cell is saved here and restored below, because the calls in between change the
  // current song and may change these globals.
  Handle cellSong = gChildCellSong;
  int32_t cellOffset = gChildCellOffset;
  Handle child = gCurrentSongHandle;
  if (!child) return 0;
  // A link's block holds no lists of its own, so only a real child has track contents and lists to
  // dispose.
  if (!IsSongLink()) {
    ForEachTrack(DisposeTrackContents, nullptr);
    DisposeSongLists();
  }
  SetCurrentSong(Handle());
  gCurrentTrack = gTrackTemplate;
  DisposeHandle(child);
  MarkEditorRowsForRedraw();
  gChildCellSong = cellSong;
  gChildCellOffset = cellOffset;
  // Both words of the parent's cell are zeroed so it no longer names the freed block; nothing is
  // written when the cell cannot be found again.
  if (uint8_t* cell = GetChosenChildCell()) {
    WriteU32BE(cell, 0);
    WriteU32BE(cell + 4, 0);
  }
  // Clears the abort flag so the running iteration goes on to the next child.
  gIterationAbort = 0;
  return 0;
}

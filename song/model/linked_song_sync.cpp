/*
 * Brings a linked song's twin up to date after the song was edited while playing.
 * SyncSongEditedDuringPlayback checks and clears the edited flag, then finds the other song in the
 * list that has the same id. It calls ReplaceUndoSongHandle and copies a fixed set of header
 * fields into the twin. Then, between PushSongContext and PopSongContext, it grows the twin's
 * track list and copies each track across. Copying a track selects the destination and the source
 * songs in turn, so the current song and current track globals change throughout.
 */
#include "song/model/linked_song_sync.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/song_copies.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_ring.h"

namespace {

// A byte range of the song header that is copied across unchanged.
struct HeaderField {
  int32_t offset, size;
};
// What the twin takes from the edited header.
constexpr HeaderField kCarriedFields[] = {
    {kSongCurrentEntry, 2}, {kSongStoredTrack, 1}, {kSongTrackSelection, kTrackSelectionSize},
    {kSongOptions, 1},      {kSongSelectionSampleStart, 4}, {kSongSelectionSampleEnd, 4},
    {kSongRate, 4},         {kSongTempo, 2},        {kSongTicksPerBeat, 2}, {kSongBeatsPerBar, 1}};

uint8_t* Bytes(Handle h) { return reinterpret_cast<uint8_t*>(HandleData(h)); }

// The other song of the list with the id.
Handle FindTwin(Handle edited, uint16_t id) {
  // Skips empty slots and the edited song itself, so the first other song with the id wins. A null
  // handle means there is no twin.
  for (int32_t slot = 0; slot < gSongCount; ++slot) {
    Handle h = GetSongHandleAt(slot);
    if (h && h != edited && ReadU16BE(Bytes(h) + kSongId) == id) return h;
  }
  return Handle();
}

// Track i of the twin becomes a copy of track i of the edited song.
void CopyTrackToTwin(SongCopyContext* context, int32_t i) {
  SelectSong(context->destination);
  SetCurrentTrackIndex(i);
  Handle ownSections = TrackEntryView(gCurrentTrack).SectionList();
  // The twin's own section list is detached so that the copy cannot overwrite or dispose it. It is
  // later either disposed or put back.
  TrackEntryView(gCurrentTrack).SetSectionList(Handle());  // kept out of the replacement
  SelectSong(context->source);
  SetCurrentTrackIndex(i);
  // The twin-sections flag on the edited track decides whose section list the twin ends up with.
  // It is cleared on the source before the copy, so the copy does not carry it.
  bool takeEdited = gCurrentTrack[kTrackModeFlags] & kTrackModeTwinSections;
  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeTwinSections);
  context->trackIndex = i;
  CopyTrackWithHandles(context);
  SelectSong(context->destination);
  SetCurrentTrackIndex(i);
  TrackEntryView twin(gCurrentTrack);
  if (takeEdited) {
    // Taking the edited song's list: the twin's old list is disposed unless the undo ring still
    // refers to it. DisposeSharedBlock holds its memory until no reader can hold it.
    if (ownSections && !IsHandleInUndoRing(ownSections)) DisposeSharedBlock(ownSections);  // a playing twin may be reading them
  } else {
    // Keeping its own list: the freshly copied list is dropped unless it is that same handle, and
    // the saved list is restored.
    if (Handle copied = twin.SectionList(); copied && copied != ownSections) DisposeSharedBlock(copied);
    twin.SetSectionList(ownSections);
  }
  // The twin track's end is recomputed after its contents were replaced.
  ClearTrackLengthFlag();
  ComputeTrackEnd();
}

void CopyTracksToTwin(Handle edited, Handle twin) {
  int32_t count = ReadU16BE(Bytes(edited) + kSongTrackCount);
  SelectSong(twin);
  // Adds entries until the twin has as many tracks as the edited song. A failing add ends the
  // loop, and the copy below then covers only the tracks both songs have.
  while (GetSongTrackCount() < count && AddTrackEntry(kTrackEntrySize) == noErr) {
  }
  SongCopyContext context;
  context.source = edited;
  context.destination = twin;
  // A failure recorded in the shared context stops the remaining tracks.
  for (int32_t i = 0; i < count && i < GetSongTrackCount() && !context.failure; ++i) CopyTrackToTwin(&context, i);
}

}  // namespace

void SyncSongEditedDuringPlayback() {
  if (!gCurrentSong) return;
  uint8_t flags = gCurrentSong[kSongFlags];
  // Only a linked song edited while playing is synced. The flag is cleared before the twin is
  // looked up, so a song without a twin is not tried again on the next call.
  if (!(flags & kSongFlagLinked) || !(flags & kSongFlagEditedWhilePlaying)) return;
  gCurrentSong[kSongFlags] = uint8_t(flags & ~kSongFlagEditedWhilePlaying);
  Handle edited = gCurrentSongHandle;
  Handle twin = FindTwin(edited, ReadU16BE(gCurrentSong + kSongId));
  if (!twin) return;
  ReplaceUndoSongHandle(edited, twin);
  // The header fields are copied before the context push, so they reach the twin even when the
  // push fails.
  for (const HeaderField& f : kCarriedFields) std::memcpy(Bytes(twin) + f.offset, Bytes(edited) + f.offset, size_t(f.size));
  if (PushSongContext() != noErr) return;
  // The current entry is saved and written back to both songs afterwards, because
  // SetCurrentTrackIndex runs for every track during the copy.
  uint16_t entry = ReadU16BE(Bytes(edited) + kSongCurrentEntry);
  CopyTracksToTwin(edited, twin);
  WriteU16BE(Bytes(twin) + kSongCurrentEntry, entry);
  WriteU16BE(Bytes(edited) + kSongCurrentEntry, entry);
  PopSongContext();
}

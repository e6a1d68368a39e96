/*
 * Builds and tears down the kept song copies that undo steps hold: song headers, list handles and
 * track entries with duplicates of the handles they own. Copies run through a SongCopyContext. Its
 * failure flag stops all later duplication once set, and its reported flag lets only the first
 * error reach the user. Each step that works on another song pushes the song context, selects that
 * song and pops it again. Pointers are refreshed after allocations because blocks can move. The
 * current song, track and child position can be packed into one word, kept in a copy's header, and
 * selected again later.
 */
#include "song/undo/undo_copies.h"
#include "song/undo/undo_settle_hooks.h"

#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "song/conductor/conductor_map.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"

namespace {

// Header fields holding the song's list handles; CopySongListsInto copies them one by one and
// CopySongHeaderInto keeps the destination's values of them across the header copy.
constexpr int32_t kListFields[4] = {kSongConductorMap, kSongMarkerList, kSongWindowTable,
                                    kSongExtraBlock};
constexpr int32_t kMarkerListSize = 8;
// Written into the second 32-bit word of a fresh, otherwise zeroed marker list.
constexpr uint32_t kMarkerListEnd = 0x7fffffff;
// The first two header bytes of the destination are never overwritten by the header copy.
constexpr int32_t kHeaderCopyStart = 2;

// The record length of an entry, or 0 when it is not a plausible record of the song block.
int32_t EntryLength(const uint8_t* entry) {
  // The check against the end of gCurrentSong means the entry must lie in the current song's
  // block; a negative or too short length also yields 0.
  int32_t length = ReadI16BE(entry + kTrackLength);
  if (length < kTrackEntrySize) return 0;
  if (entry + length > gCurrentSong + GetCurrentSongSize()) return 0;
  return length;
}

Handle NewMarkerList() {
  Handle markers = NewHandleClear(kMarkerListSize);
  if (markers) WriteU32BE(HandleData(markers) + 4, kMarkerListEnd);
  return markers;
}

// Writes into gCurrentTrack, at each handle field, a duplicate of the handle that source holds
// there. Null source handles are skipped, and once the context has failed every later field is
// skipped too, so those fields keep the 0 that ClearTrackRecordHandles left.
void DuplicateTrackHandles(SongCopyContext* context, const uint8_t* source) {
  for (int32_t field : kTrackHandleFields) {
    Handle h(ReadU32BE(source + field));
    if (!h || context->failure) continue;
    Handle copy;
    // Both track audio records get blocks of their own (a plain copy would share the
    // region list that disposing either copy frees).
    if (field == kTrackInsertRack || field == kTrackRegionList2) {
      OSErr err = DuplicateRackShared(h, &copy);
      if (err != noErr) NoteCopyFailure(context, err);
    } else {
      copy = CopyHandleUnlessFailed(context, h);
    }
    // Duplicating allocates and can move the current song's block, so the pointer is refreshed
    // before the write.
    RefreshCurrentSongPtr();
    WriteU32BE(gCurrentTrack + field, copy.id);
  }
}

int32_t ReleaseTrackPluginsTree(void* arg);

int32_t ReleaseChildPlugins(void* arg) {
  // A song link's tracks are not walked.
  if (!IsSongLink()) ForEachTrack(ReleaseTrackPluginsTree, arg);
  // Cleared after the inner track walk so an abort raised there does not carry into the walk that
  // called this.
  gIterationAbort = 0;
  return 0;
}

// Walks the current track and, through ReleaseChildPlugins, the tracks of every child sequence
// below it.
int32_t ReleaseTrackPluginsTree(void* arg) {
  if (!HasValidCurrentTrack()) return 0;
  // The audio records go with the track's handles; the blocks they hold (regions, a saved
  // rack state waiting to be opened) go here, as when a song is closed.
  ReleaseRackPlugins(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  DisposePluginRecordHandles(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  DisposePluginRecordHandles(Handle(ReadU32BE(gCurrentTrack + kTrackRegionList2)));
  ForEachChildSequenceAll(ReleaseChildPlugins, arg);
  return 0;
}

}  // namespace

// Releases plug-ins and disposes the contents of the current track with gFollowSongLinks cleared,
// then restores the flag to what it was.
void DisposeOwnedTrackContents() {
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  ReleaseTrackPluginsTree(nullptr);
  DisposeTrackContents(nullptr);
  gFollowSongLinks = follow;
}

// The byte offset just past the last track record, or the header size when there are none; a last
// entry at offset 300 with length 120 gives 420. When the last entry can't be found or fails
// EntryLength, the whole song size is returned.
Size SongRecordsEnd() {
  int32_t count = GetSongTrackCount();
  if (count == 0) return kSongHeaderSize;
  uint8_t* last = GetTrackEntryAt(count - 1);
  if (!last) return GetCurrentSongSize();
  int32_t length = EntryLength(last);
  return length ? Size(last - gCurrentSong) + length : GetCurrentSongSize();
}

void ClearTrackRecordHandles(uint8_t* entry) {
  for (int32_t field : kTrackHandleFields) WriteU32BE(entry + field, 0);
  // Child cells are bounded both by the room past the fixed part of the record and by the child
  // count byte: room for 3 cells with a count of 2 clears 2; a length below kTrackEntrySize clears
  // none.
  int32_t cells = (ReadI16BE(entry + kTrackLength) - kTrackEntrySize) / kChildCellSize;
  if (cells > entry[kTrackChildCount]) cells = entry[kTrackChildCount];
  if (cells > 0) std::memset(entry + kTrackChildTable, 0, size_t(kChildCellSize * cells));
}

// Every failure sets the flag, but only the first is reported, and an err of 0 is reported as
// memFullErr.
void NoteCopyFailure(SongCopyContext* context, OSErr err) {
  context->failure = 1;
  if (context->reported) return;
  context->reported = 1;
  ReportError(err ? err : OSErr(memFullErr));
}

Handle CopyHandleUnlessFailed(SongCopyContext* context, Handle h) {
  // A null or invalid handle yields a null copy without marking a failure; after a failure nothing
  // more is duplicated.
  if (context->failure || !h || !IsValidHandle(h)) return Handle();
  Handle copy;
  OSErr err = DuplicateHandleWithReserve(h, &copy);
  if (err != noErr) {
    NoteCopyFailure(context, err);
    return Handle();
  }
  return copy;
}

void CopySongListsInto(SongCopyContext* context, Handle source, Handle dest) {
  // Replaces the destination song's lists with copies of the source's.
  if (PushSongContext() != noErr) {
    NoteCopyFailure(context, kContextStackFull);
    return;
  }
  SelectSong(dest);
  DisposeSongLists();
  uint8_t* src = reinterpret_cast<uint8_t*>(HandleData(source));
  // Read before any allocation; it is written back only if the conductor map was copied.
  uint32_t length = ReadU32BE(src + kSongConductorLength);
  for (int32_t field : kListFields) {
    Handle copy = CopyHandleUnlessFailed(context, Handle(ReadU32BE(src + field)));
    // The source pointer is taken again after each copy because allocating can move the source
    // block.
    src = reinterpret_cast<uint8_t*>(HandleData(source));
    RefreshCurrentSongPtr();
    WriteU32BE(gCurrentSong + field, copy.id);
  }
  Handle map(ReadU32BE(gCurrentSong + kSongConductorMap));
  if (map) {
    WriteU32BE(gCurrentSong + kSongConductorLength, length);
    // An end record is written at the kept length only when the copied map has room for it.
    if (Size(length) + kConductorRecordSize <= GetHandleSize(map))
      WriteConductorEndRecord(reinterpret_cast<uint8_t*>(HandleData(map)) + length);
  } else if (!context->failure) {
    // The source had no map, which is not a failure, so the destination gets a fresh one.
    ResetConductorMap();
  }
  // A destination left without a marker list after a successful copy gets a new empty one.
  if (!context->failure && !ReadU32BE(gCurrentSong + kSongMarkerList)) {
    Handle markers = NewMarkerList();
    if (!markers) NoteCopyFailure(context, memFullErr);
    RefreshCurrentSongPtr();
    WriteU32BE(gCurrentSong + kSongMarkerList, markers.id);
  }
  PopSongContext();
}

// Copies the header from byte 2 on but keeps the destination's four list handles and conductor
// length, so CopySongListsInto must run first; the current entry is zeroed and the packed position
// of the current context is stored.
void CopySongHeaderInto(Handle source, Handle copy) {
  uint8_t* dst = reinterpret_cast<uint8_t*>(HandleData(copy));
  const uint8_t* src = reinterpret_cast<const uint8_t*>(HandleData(source));
  if (!dst || !src) return;
  uint32_t kept[4];
  for (int i = 0; i < 4; ++i) kept[i] = ReadU32BE(dst + kListFields[i]);
  uint32_t keptLength = ReadU32BE(dst + kSongConductorLength);
  std::memmove(dst + kHeaderCopyStart, src + kHeaderCopyStart,
               size_t(kSongHeaderSize - kHeaderCopyStart));
  for (int i = 0; i < 4; ++i) WriteU32BE(dst + kListFields[i], kept[i]);
  WriteU32BE(dst + kSongConductorLength, keptLength);
  WriteU16BE(dst + kSongCurrentEntry, 0);
  WriteU32BE(dst + kSongPackedPosition, PackCurrentPosition());
}

void CopySongIntoUndo(SongCopyContext* context, Handle song, Handle copy) {
  if (!song || !copy) {
    NoteCopyFailure(context, nilHandleErr);
    return;
  }
  if (song == gCurrentSongHandle) SaveWindowTableForUndo();  // the live panes go with the copy
  CopySongListsInto(context, song, copy);
  CopySongHeaderInto(song, copy);
}

// Copies the current track entry of the source context over the destination entry at
// context->trackIndex, with duplicates of its handles and child sequences.
void CopyTrackWithHandles(SongCopyContext* context) {
  if (context->failure) return;
  if (!HasValidCurrentTrack()) return;
  int32_t length = EntryLength(gCurrentTrack);
  if (length == 0) return;
  // The entry is saved before another song is selected, since selecting and resizing change
  // gCurrentTrack and may move blocks.
  std::vector<uint8_t> bytes(gCurrentTrack, gCurrentTrack + length);
  if (PushSongContext() != noErr) {
    NoteCopyFailure(context, kContextStackFull);
    return;
  }
  SelectSong(context->destination);
  SetCurrentTrackIndex(context->trackIndex);
  if (!HasValidCurrentTrack()) {
    NoteCopyFailure(context, paramErr);
    PopSongContext();
    return;
  }
  // What the destination entry held is freed before it is overwritten.
  DisposeOwnedTrackContents();
  if (ResizeCurrentTrackEntry(length) != noErr) {
    NoteCopyFailure(context, memFullErr);
    PopSongContext();
    return;
  }
  std::memcpy(gCurrentTrack, bytes.data(), size_t(length));
  // Handle fields are zeroed before duplication, so after a failure part way the entry holds no
  // handle of the source.
  ClearTrackRecordHandles(gCurrentTrack);
  DuplicateTrackHandles(context, bytes.data());
  // Read while the destination is still selected, so it names the entry just filled.
  uint16_t destEntry = ReadU16BE(gCurrentSong + kSongCurrentEntry);
  PopSongContext();
  if (context->failure || bytes[kTrackChildCount] == 0) return;
  // The child walk copies into the destination's current track: make it the filled entry.
  uint8_t* dest = reinterpret_cast<uint8_t*>(HandleData(context->destination));
  uint16_t keptEntry = ReadU16BE(dest + kSongCurrentEntry);
  WriteU16BE(dest + kSongCurrentEntry, destEntry);
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  ForEachChildSequenceAll(CopyChildSequenceInto, context);
  gFollowSongLinks = follow;
  // Taken again because the child walk can move the destination block.
  dest = reinterpret_cast<uint8_t*>(HandleData(context->destination));
  WriteU16BE(dest + kSongCurrentEntry, keptEntry);
  gIterationAbort = 0;
}

// Per-track callback: returns 1 to stop the walk on failure, 0 to go on. Entries numbered
// kMaxTrackNumbers or above are skipped. The destination entry with the same number is reused, or
// a minimal entry with that number is appended, and its index goes to CopyTrackWithHandles.
int32_t CopyTrackIntoUndo(void* arg, uint8_t* entry) {
  auto* context = static_cast<SongCopyContext*>(arg);
  int32_t number = entry[kTrackNumber];
  if (context->failure) return 1;
  if (number >= kMaxTrackNumbers) return 0;
  if (PushSongContext() != noErr) {
    NoteCopyFailure(context, kContextStackFull);
    return 1;
  }
  SelectSong(context->destination);
  int32_t index = -1;
  if (SelectTrackWithNumber(number)) {
    index = GetCurrentTrackIndex();
  } else if (AddTrackEntry(kTrackEntrySize) == noErr) {
    index = GetCurrentTrackIndex();
    // The new entry takes the number so later lookups by number find it.
    gCurrentTrack[kTrackNumber] = uint8_t(number);
  }
  PopSongContext();
  if (index < 0) {
    NoteCopyFailure(context, memFullErr);
    return 1;
  }
  context->trackIndex = index;
  CopyTrackWithHandles(context);
  return context->failure ? 1 : 0;
}

// A zeroed snapshot-sized block set up as a song; null when allocation fails or the context stack
// is full, the block then being freed.
Handle NewSnapshotHandle() {
  Handle h = NewHandleClearOrReport(kSnapshotSongSize);
  if (!h) return Handle();
  if (PushSongContext() != noErr) {
    DisposeHandle(h);
    return Handle();
  }
  InitFirstSong(h);
  PopSongContext();
  return h;
}

// A snapshot shrunk to a bare header with no tracks; if the context can't be pushed, the snapshot
// is returned as allocated.
Handle NewSpareSong() {
  Handle h = NewSnapshotHandle();
  if (!h || PushSongContext() != noErr) return h;
  SelectSong(h);
  WriteU16BE(gCurrentSong + kSongTrackCount, 0);
  WriteU16BE(gCurrentSong + kSongCurrentEntry, 0);
  ResizeCurrentSong(kSongHeaderSize);
  PopSongContext();
  return h;
}

void DisposeSnapshotSong(Handle* song) {
  if (!song || !*song) return;
  // The caller's handle is cleared first, even when the block turns out to be invalid.
  Handle h = *song;
  *song = Handle();
  if (!IsValidHandle(h)) return;
  if (gCurrentSongHandle == h) {  // the context must not come back to a freed block
    SetCurrentSong(Handle());
    gCurrentTrack = gTrackTemplate;
  }
  // When the push fails the disposal still runs, but nothing is popped.
  bool pushed = PushSongContext() == noErr;
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  SelectSong(h);
  // A song link's tracks and lists are left alone; only its block is freed.
  if (!IsSongLink()) {
    ForEachTrack(ReleaseTrackPluginsTree, nullptr);
    ForEachTrack(DisposeTrackContents, nullptr);
    DisposeSongLists();
  }
  // No song is current when the block is freed; the pop then restores the pushed context.
  SetCurrentSong(Handle());
  gCurrentTrack = gTrackTemplate;
  gFollowSongLinks = follow;
  DisposeHandle(h);
  if (pushed) PopSongContext();
}

// Byte 3 holds the low byte of the song index, byte 2 the track number, byte 1 the child index
// (0xFF for -1), byte 0 the high byte of the song index: song index 0x0102, track 5 and no child
// give 0x0205FF01. Inside a child the parent's track number is used; with no song or only the
// template, gCurrentTrackNumber.
uint32_t PackCurrentPosition() {
  uint32_t index = uint32_t(gCurrentSongIndex) & 0xFFFF;
  int32_t track = gCurrentChildIndex >= 0 ? gChildParentTrackNumber
                  : (gCurrentSong && gCurrentTrack != gTrackTemplate) ? gCurrentTrack[kTrackNumber]
                                                                       : gCurrentTrackNumber;
  uint32_t child = uint32_t(gCurrentChildIndex) & 0xFF;
  return ((index & 0xFF) << 24) | ((uint32_t(track) & 0xFF) << 16) | (child << 8) | (index >> 8);
}

// Field 0 rebuilds the 16-bit song index (0x0205FF01 gives 0x0102), field 1 the track number, any
// other field the child index sign-extended so 0xFF gives -1.
int32_t UnpackCurrentPosition(uint32_t word, int32_t field) {
  switch (field) {
    case 0: return int32_t(((word >> 24) & 0xFF) | ((word & 0xFF) << 8));
    case 1: return int32_t((word >> 16) & 0xFF);
    default: return int32_t(int8_t((word >> 8) & 0xFF));
  }
}

bool SelectTrackWithNumber(int32_t n) {
  int32_t index = 0;
  if (!FindTrackWithNumber(n, &index)) return false;
  SetCurrentTrackIndex(index);
  return true;
}

// False when the song index selects no song or no entry has the packed track number; without a
// packed child the song's own current entry becomes the current track.
bool SelectPackedPosition(uint32_t word) {
  SelectSongIndex(UnpackCurrentPosition(word, 0));
  if (!gCurrentSong) return false;
  UpdateCurrentTrackPtr();
  int32_t child = UnpackCurrentPosition(word, 2);
  if (child < 0) return true;
  // The parent's entry is found without making it current: its header stays as it is.
  int32_t track = UnpackCurrentPosition(word, 1);
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    if (entry[kTrackNumber] != track) continue;
    gCurrentTrack = entry;
    return SelectChildSequence(child);
  }
  return false;
}

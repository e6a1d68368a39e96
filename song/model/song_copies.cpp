/*
 * Copies song blocks between handles and attaches a song as a child sequence of the current track.
 * CopySongBlock makes the destination a byte copy of the source, keeping the destination's name
 * unless takeName is set. CopySongWithContents wraps that copy: it keeps the destination's four
 * list handles and conductor length, clears the copied track handles, then copies every track and
 * the song lists. AttachSongAsChild and CopyChildSequenceInto build a new child block and fill it
 * either as such a full copy or as a link shell with no handles of its own. Each operation pushes
 * the song context before it starts and pops it before it returns. Errors reach the caller through
 * the failure and reported flags of SongCopyContext.
 */
#include "song/model/song_copies.h"

#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/program_palette.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"

namespace {

constexpr int32_t kSongNameBytes = 32;
// The name is a length byte followed by up to 31 characters in a 32-byte field.
constexpr int32_t kSongNameMax = 31;
// The four header handle fields that a full copy keeps from the destination and that a link shell
// clears.
constexpr int32_t kListFields[4] = {kSongConductorMap, kSongMarkerList, kSongWindowTable,
                                    kSongExtraBlock};

// Popping puts back the current entry of the song that was current; when that is the
// destination of a copy, its entry is the source's.
void PopKeepingCopiedEntry(SongCopyContext* context) {
  PopSongContext();
  // The pop writes back the destination's old entry index. When the copy succeeded, the index the
  // block copy carried over from the source is put back.
  if (!context->failure && gCurrentSongHandle == context->destination)
    WriteU16BE(gCurrentSong + kSongCurrentEntry,
               ReadU16BE(HandleData(context->source) + kSongCurrentEntry));
}

int32_t EmptyLinkTrack(void*) {
  if (!HasValidCurrentTrack()) return 0;
  // The block copy left the source's track bytes here. The twin-sections mode bit is dropped and
  // the record is passed to ClearTrackRecordHandles. The function returns 0 in every case.
  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeTwinSections);
  ClearTrackRecordHandles(gCurrentTrack);
  return 0;
}

int32_t ClearTrackOfCopy(void*) {
  if (HasValidCurrentTrack()) ClearTrackRecordHandles(gCurrentTrack);
  return 0;
}

uint16_t CurrentEntryOf(Handle song) { return ReadU16BE(HandleData(song) + kSongCurrentEntry); }

void SetCurrentEntryOf(Handle song, uint16_t entry) {
  WriteU16BE(HandleData(song) + kSongCurrentEntry, entry);
}

// Copies every track of the source song into the entry with the same index of the
// destination (a block copy of the source). Both songs keep their current entry.
void CopyAllTracks(SongCopyContext* context) {
  // Both indexes are saved because SetCurrentTrackIndex moves the source's entry and the per-track
  // copy runs between the two songs.
  uint16_t sourceEntry = CurrentEntryOf(context->source);
  uint16_t destEntry = CurrentEntryOf(context->destination);
  SelectSong(context->source);
  int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count && !context->failure; ++i) {
    // Reselected on every pass, so that index i applies to the source whatever the previous track
    // copy left selected.
    SelectSong(context->source);
    SetCurrentTrackIndex(i);
    // The first invalid track ends the copy; the tracks before it stay copied.
    if (!HasValidCurrentTrack()) break;
    context->trackIndex = i;
    CopyTrackWithHandles(context);
  }
  SetCurrentEntryOf(context->source, sourceEntry);
  SetCurrentEntryOf(context->destination, destEntry);
  SelectSong(context->destination);
}

}  // namespace

OSErr NewChildSongBlock(bool link) {
  // Assigns a new song id before the block is made and passes the link flag through to
  // AddChildSequence.
  AssignUniqueSongId();
  return AddChildSequence(link, kChildSongBlockSize);
}

void ReportChildSongError() { ReportAppErrorText(kChildSongErrorText); }

void PrefixSongCopyName() {
  if (!gCurrentSong) return;
  Str255 prefix;
  std::memcpy(prefix, GetAppString(kSongCopyPrefixText), sizeof(Str255));
  int32_t p = prefix[0] > kSongNameMax ? kSongNameMax : prefix[0];
  uint8_t* name = gCurrentSong + kSongName;
  int32_t old = name[0] > kSongNameMax ? kSongNameMax : name[0];
  // Both lengths are first clamped to 31. With a 5-character prefix and a 30-character name, kept
  // = 31 - 5 = 26, so the result is 31 characters and the end of the old name is lost.
  int32_t kept = old + p > kSongNameMax ? kSongNameMax - p : old;
  // Uses memmove because the source and destination ranges overlap. The old text must be shifted
  // before the prefix is written over its start.
  std::memmove(name + 1 + p, name + 1, size_t(kept));
  std::memcpy(name + 1, prefix + 1, size_t(p));
  name[0] = uint8_t(p + kept);
}

void CopySongBlock(SongCopyContext* context) {
  if (context->failure || !context->source || !context->destination) return;
  if (PushSongContext() != noErr) {
    context->failure = 1;
    return;
  }
  SelectSong(context->source);
  // The destination is resized to the size of the source's records.
  Size size = SongRecordsEnd();
  SelectSong(context->destination);
  uint8_t keptName[kSongNameBytes];
  // The name is saved before the copy overwrites the whole block. If there is no destination
  // block, the saved bytes are never used because the failure branch is taken.
  if (gCurrentSong) std::memcpy(keptName, gCurrentSong + kSongName, kSongNameBytes);
  if (!gCurrentSong || ResizeCurrentSong(size) != noErr) {
    // This failure is marked as already reported, unlike a full context stack.
    context->failure = context->reported = 1;
  } else {
    std::memcpy(gCurrentSong, HandleData(context->source), size_t(size));
    if (!context->takeName) {
      // A name copied from the old block may carry a length byte above 31; it is clamped here.
      if (keptName[0] > kSongNameMax) keptName[0] = kSongNameMax;
      std::memcpy(gCurrentSong + kSongName, keptName, kSongNameBytes);
    }
  }
  PopKeepingCopiedEntry(context);
}

void CopySongWithContents(SongCopyContext* context) {
  if (context->failure) return;
  if (PushSongContext() != noErr) {
    context->failure = 1;
    return;
  }
  SelectSong(context->destination);
  uint32_t kept[4] = {0, 0, 0, 0};
  // The raw copy brings the source's handle ids for these fields. The destination's own values are
  // kept here and restored after the copy, even when the copy fails.
  for (int i = 0; i < 4; ++i) kept[i] = ReadU32BE(gCurrentSong + kListFields[i]);
  uint32_t keptLength = ReadU32BE(gCurrentSong + kSongConductorLength);
  // A full copy always takes the source's name.
  context->takeName = 1;
  CopySongBlock(context);
  SelectSong(context->destination);
  for (int i = 0; i < 4; ++i) WriteU32BE(gCurrentSong + kListFields[i], kept[i]);
  WriteU32BE(gCurrentSong + kSongConductorLength, keptLength);
  if (!context->failure) {
    // The copied track records still hold the source's handle ids. They are cleared before
    // CopyAllTracks copies each track together with its handles.
    ForEachTrack(ClearTrackOfCopy, nullptr);
    // A full copy is a song of its own, even when the source was a link.
    gCurrentSong[kSongFlags] &= uint8_t(~kSongFlagLinked);
    CopyAllTracks(context);
    if (!context->failure) CopySongListsInto(context, context->source, context->destination);
  }
  PopKeepingCopiedEntry(context);
}

void ClearLinkShellLists() {
  if (!gCurrentSong) return;
  // A link shell keeps none of the source's list handles and no conductor length.
  for (int32_t field : kListFields) WriteU32BE(gCurrentSong + field, 0);
  WriteU32BE(gCurrentSong + kSongConductorLength, 0);
}

// Returns 0 on success. Otherwise it returns kContextStackFull, paramErr when the cell cannot be
// chosen, the error from making the block, or 1 on any other failure. Every path after the push
// pops the context.
int32_t AttachSongAsChild(bool copy, int32_t slot, int32_t cell) {
  if (PushSongContext() != noErr) return kContextStackFull;
  // Chooses the given child cell of the current track; without a chosen cell nothing is created.
  GetChildSequence(cell);
  if (!GetChosenChildCell()) {
    PopSongContext();
    return paramErr;
  }
  OSErr err = NewChildSongBlock(!copy);
  if (err != noErr) {
    PopSongContext();
    return err;
  }
  uint16_t newId = gSongIdCounter;  // nested copies move the counter on
  SongCopyContext context;
  // NewChildSongBlock leaves the new child block as the current song, so that block becomes the
  // destination.
  context.destination = gCurrentSongHandle;
  SelectSongIndex(slot);
  // SelectSongIndex leaves the track pointer alone, so it is re-resolved here for GetChildCount.
  UpdateCurrentTrackPtr();
  // A song that already has child sequences cannot be attached as a child. The error is reported
  // only when the slot actually holds a song.
  if (!gCurrentSong || GetChildCount() != 0) {
    if (gCurrentSong) ReportChildSongError();
    PopSongContext();
    return 1;
  }
  context.source = gCurrentSongHandle;
  uint16_t id = 0;
  if (copy) {
    id = newId;
    CopySongWithContents(&context);
    SelectSong(context.destination);
    ForEachTrackSetRackShared(0);
    // The copy gets the new id, rack sharing turned off on every track, and the prefixed name.
    PrefixSongCopyName();
  } else {
    // A link keeps the source's id and takes the palette colour of slot + 1.
    id = ReadU16BE(gCurrentSong + kSongId);
    uint16_t rgb[3];
    GetPaletteColor(slot + 1, rgb);
    CopySongBlock(&context);
    SelectSong(context.destination);
    if (!context.failure) {
      gCurrentSong[kSongFlags] |= kSongFlagLinked;
      ForEachTrack(EmptyLinkTrack, nullptr);
      ClearLinkShellLists();
      for (int i = 0; i < 3; ++i) WriteU16BE(gCurrentSong + kSongColour + 2 * i, rgb[i]);
    }
  }
  // The id is written last because the block copy overwrote the destination's id with the
  // source's.
  if (gCurrentSong) WriteU16BE(gCurrentSong + kSongId, id);
  PopSongContext();
  return context.failure;
}

int32_t CopyChildSequenceInto(void* arg) {
  auto* context = static_cast<SongCopyContext*>(arg);
  // Clears the abort flag on entry, and again before returning after the nested copies have run.
  // The function always returns 0, and errors go into the context.
  gIterationAbort = 0;
  if (context->failure) return 0;
  bool link = IsSongLink();
  Handle child = gCurrentSongHandle;
  // The link flag, child handle and child index are read before the context changes, because the
  // code below selects other songs.
  int32_t n = gCurrentChildIndex;
  if (PushSongContext() != noErr) {
    context->failure = 1;
    return 0;
  }
  SelectSong(context->destination);
  // Chooses the same child index on the destination's current track.
  GetChildSequence(n);
  if (!GetChosenChildCell() || NewChildSongBlock(link) != noErr) {
    context->failure = context->reported = 1;
    PopSongContext();
    return 0;
  }
  SongCopyContext copy;
  copy.source = child;
  copy.destination = gCurrentSongHandle;
  if (link) {
    CopySongBlock(&copy);
    SelectSong(copy.destination);
    if (!copy.failure) {
      ForEachTrack(ClearTrackOfCopy, nullptr);
      ClearLinkShellLists();
    }
  } else {
    CopySongWithContents(&copy);
  }
  if (copy.failure) {
    context->failure = 1;
    // Folds the nested failure into the outer context while keeping an earlier reported mark.
    context->reported |= copy.reported;
  }
  PopSongContext();
  gIterationAbort = 0;
  return 0;
}

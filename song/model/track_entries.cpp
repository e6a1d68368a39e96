/*
 * Manages the TrackEntry records that lie back to back after the song header in the current song's
 * block: adding, finding by number, resizing in place, removing, initialising from new-song
 * defaults, and freeing the handles a track owns. Each entry records its own length, so resizing
 * one shifts all later entries and may move the block. gCurrentTrack is then recomputed from its
 * offset. Most functions act on gCurrentSong and gCurrentTrack and skip the track template.
 * gIterationAbort reports failure to iteration callbacks.
 */
#include "song/model/track_entries.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/memory.h"
#include "base/new_song_defaults.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_block_readers.h"
#include "song/model/child_sequences.h"
#include "song/model/editor_hooks.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"

namespace {

bool IsRealTrack() { return gCurrentSong && gCurrentTrack != gTrackTemplate; }

// Byte offset just behind the last TrackEntry of the current song.
int32_t TrackEntriesEnd() {
  // An empty song ends at its header. If the last entry cannot be fetched, the song's full size is
  // used. A last entry at offset 500 with length 300 ends at 800.
  int32_t count = GetSongTrackCount();
  if (count == 0) return kSongHeaderSize;
  uint8_t* last = GetTrackEntryAt(count - 1);
  if (!last) return int32_t(GetCurrentSongSize());
  return int32_t(last - gCurrentSong) + ReadI16BE(last + kTrackLength);
}

void DisposeTrackHandleField(int32_t field) {
  // The field is zeroed before disposal, so the entry never names a freed handle.
  Handle h(ReadU32BE(gCurrentTrack + field));
  WriteU32BE(gCurrentTrack + field, 0);
  if (h) DisposeHandle(h);
}

// An audio record (+232, +256) with every block it names.
void DisposeAudioRecordField(int32_t field) {
  Handle h(ReadU32BE(gCurrentTrack + field));
  WriteU32BE(gCurrentTrack + field, 0);
  if (h) DisposePluginRecord(h);
}

}  // namespace

OSErr AddTrackEntry(int32_t size) {
  // Failure here is reported as 1, not as a named OSErr.
  if (!gCurrentSong || size < kTrackEntrySize) return 1;
  int32_t end = TrackEntriesEnd();
  if (ResizeCurrentSong(end + size) != noErr) return 1;
  int32_t count = GetSongTrackCount();
  WriteU16BE(gCurrentSong + kSongTrackCount, uint16_t(count + 1));
  // The old count is the new entry's index, which makes it the current entry.
  WriteU16BE(gCurrentSong + kSongCurrentEntry, uint16_t(count));
  // gCurrentTrack is set only after the resize, because the song block may have moved.
  gCurrentTrack = gCurrentSong + end;
  InitTrackEntry(size, 1, gCurrentTrackNumber);
  // A new entry has no mute or solo of its own: it plays at once unless another track is
  // soloed (the engine mixes only tracks marked audible). Callers that copy a whole entry over
  // it bring that entry's own state.
  UpdateTrackMuteFlag();
  return noErr;
}

bool AddTrackEntryChecked(int32_t size) {
  // The abort flag carries the failure to an iteration that called this as a callback.
  gIterationAbort = AddTrackEntry(size) != noErr ? 1 : 0;
  return gIterationAbort == 0;
}

bool FindTrackWithNumber(int32_t number, int32_t* index) {
  // The search is linear and takes the first entry with the number; a missing entry ends it early.
  int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    if (entry[kTrackNumber] == number) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool FindTrackWithCurrentNumber(int32_t* index) {
  return FindTrackWithNumber(gCurrentTrackNumber, index);
}

OSErr AddOrResizeTrackForNumber(int32_t size) {
  int32_t index = 0;
  if (!FindTrackWithCurrentNumber(&index)) return AddTrackEntry(size);
  SetCurrentTrackIndex(index);
  return ResizeCurrentTrackEntry(size);
}

OSErr SelectOrAddTrackForNumber() {
  int32_t index = 0;
  if (FindTrackWithCurrentNumber(&index)) {
    SetCurrentTrackIndex(index);
    return noErr;
  }
  OSErr err = AddTrackEntry(kTrackEntrySize);
  // A number is claimed only when a new entry was made for it.
  if (err == noErr) ClaimTrackNumber();
  return err;
}

bool EnsureCurrentTrack() {
  if (HasValidCurrentTrack()) return true;
  return AddTrackEntryChecked(kTrackEntrySize);
}

namespace {

// The default output must be one a new track can play through: an output nothing serves
// here gives way to the built-in synth; a plug-in device that is gone gives way to the song's
// first one, and without any the audio output takes its place.
void CheckDefaultOutput() {
  // The shared defaults are corrected in place, so every later new track sees the corrected
  // output.
  NewSongDefaults& d = gNewSongDefaults;
  if (IsUnservedOutputKind(d.trackType)) {
    d.trackType = kDeviceKindQuickTimeMusic;
    d.trackMidiOutput = 0;
    return;
  }
  if (d.trackType != kDeviceKindPlugin) return;
  int32_t count = CountSongPluginDevices();
  for (int32_t n = 0; n < count; ++n)
    if (GetSongPluginDeviceId(n) == d.trackMidiOutput) return;
  if (count > 0) {
    d.trackMidiOutput = GetSongPluginDeviceId(0);
    return;
  }
  d.trackType = kDeviceKindAudio;
  d.trackMidiOutput = 0;
}

}  // namespace

void InitTrackEntry(int32_t size, int32_t /*flag*/, int32_t number) {
  CheckDefaultOutput();
  uint8_t* t = gCurrentTrack;
  // The first size bytes are zeroed, so the caller must already have made room for them at
  // gCurrentTrack.
  std::memset(t, 0, size_t(size));
  TrackEntryView track(t);
  track.SetLength(uint16_t(size));
  WriteU16BE(t + kTrackWord148, 0xFFFF);
  t[kTrackPlayFlags] |= kTrackPlayFlagNew;
  // 8192 is the middle of a 14-bit range.
  WriteU16BE(t + kTrackCentre72, 8192);
  // A number of -1 means derive one: the template gets no number, and any other entry takes its
  // own index.
  if (number < 0) number = t == gTrackTemplate ? kNoTrackNumber : GetCurrentTrackIndex();
  // Numbers at or above kMaxTrackNumbers fall back to kNoTrackNumber so they fit the byte.
  track.SetNumber(number < kMaxTrackNumbers ? uint8_t(number) : kNoTrackNumber);
  t[kTrackScrollByte] = 255;
  t[kTrackMidiOutput] = gNewSongDefaults.trackMidiOutput;
  t[kTrackType] = gNewSongDefaults.trackType;
  t[kTrackDeviceChannel1] = gNewSongDefaults.trackByte136;
  t[kTrackDeviceChannel2] = gNewSongDefaults.trackByte137;
  // Only the two preference bits of the default mode byte are taken.
  t[kTrackModeFlags] |= gNewSongDefaults.trackModeBits & (kTrackModePref40 | kTrackModePref80);
  t[kTrackSigned106] = 0xFF;
  t[kTrackSigned107] = 0xFF;
  WriteI16BE(t + kTrackLastProgram, -1);
  // The name is padded with spaces and not zero-terminated.
  std::memset(t + kTrackName, ' ', kTrackNameLength);
}

int32_t InitNewTrack(void* arg) {
  int32_t flag = arg ? *static_cast<int32_t*>(arg) : 1;
  InitTrackEntry(kTrackEntrySize, flag, -1);
  if (!gCurrentSong) return 0;
  // The record track is read as a signed byte; a negative value means none, so no new track is
  // armed.
  int8_t recordTrack = int8_t(gCurrentSong[kSongRecordTrack]);
  if (recordTrack >= 0 && gCurrentTrack[kTrackNumber] == uint8_t(recordTrack)) {
    gCurrentSong[kSongArmedCount] = 1;
    gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
    if (!IsSongLocked()) ArmNewTrack(false, true);
  }
  return 0;
}

OSErr ResizeCurrentTrackEntry(int32_t newLength) {
  if (!IsRealTrack() || newLength < 0) return paramErr;
  int32_t offset = int32_t(gCurrentTrack - gCurrentSong);
  int32_t oldLength = ReadI16BE(gCurrentTrack + kTrackLength);
  // A recorded length below the minimum is treated as the minimum.
  if (oldLength < kTrackEntrySize) oldLength = kTrackEntrySize;
  int32_t size = int32_t(GetCurrentSongSize());
  // tail is every byte after this entry. With song size 1000, an entry at 200 of length 300 and
  // newLength 400, the tail is 500 bytes. The song grows to 1100, the tail moves up by 100, and
  // bytes 500..599 are zeroed.
  int32_t tail = size - offset - oldLength;
  if (tail < 0) return paramErr;
  int32_t delta = newLength - oldLength;
  // Growing resizes before moving and shrinking moves before resizing, so the tail is never cut
  // off. The entry pointer is taken again after the resize.
  if (delta > 0) {
    if (ResizeCurrentSong(size + delta) != noErr) {
      gIterationAbort = 1;
      return memFullErr;
    }
    uint8_t* entry = gCurrentSong + offset;
    std::memmove(entry + newLength, entry + oldLength, size_t(tail));
    std::memset(entry + oldLength, 0, size_t(delta));
  } else if (delta < 0) {
    uint8_t* entry = gCurrentSong + offset;
    std::memmove(entry + newLength, entry + oldLength, size_t(tail));
    ResizeCurrentSong(size + delta);
  }
  gCurrentTrack = gCurrentSong + offset;
  // A newLength of 0 removes the entry. Its bytes now belong to the next entry, so no length is
  // written.
  if (newLength != 0) WriteU16BE(gCurrentTrack + kTrackLength, uint16_t(newLength));
  return noErr;
}

uint8_t SetChildCount(int32_t n) {
  // n is clamped to 0..kMaxChildSequences, and the entry is sized to hold exactly that many child
  // cells.
  if (n < 0) n = 0;
  if (n > kMaxChildSequences) n = kMaxChildSequences;
  gIterationAbort = 0;
  if (ResizeCurrentTrackEntry(kTrackEntrySize + kChildCellSize * n) != noErr) {
    gIterationAbort = 1;
    return gIterationAbort;
  }
  gCurrentTrack[kTrackChildCount] = uint8_t(n);
  return gIterationAbort;
}

void RemoveCurrentTrack() {
  if (!IsRealTrack() || !HasValidCurrentTrack()) return;
  int32_t index = GetCurrentTrackIndex();
  if (!IsSongLocked()) {
    LowerEditorEntryIndexesAbove(index);
    // The movie track is stored as track number plus one, so 0 means none.
    if (gCurrentSong[kSongMovieTrack] == gCurrentTrack[kTrackNumber] + 1) {
      gCurrentSong[kSongMovieTrack] = 0;
      DisposeTrackMedia();
    }
  }
  // The count drops before the entry's bytes are removed by resizing it to zero.
  WriteU16BE(gCurrentSong + kSongTrackCount, uint16_t(GetSongTrackCount() - 1));
  ResizeCurrentTrackEntry(0);
  UpdateCurrentTrackPtr();
}

int32_t DisposeTrackContents(void*) {
  if (!IsRealTrack()) return 0;
  // The children go first, then the handles, then the entry is cut back to its base size with no
  // child cells.
  ForEachChildSequenceAll(DisposeChildSequence, nullptr);
  FreeTrackHandles();
  ResizeCurrentTrackEntry(kTrackEntrySize);
  gCurrentTrack[kTrackChildCount] = 0;
  return 0;
}

void FreeTrackHandles() {
  if (!IsRealTrack()) return;
  Handle events(ReadU32BE(gCurrentTrack + kTrackEventList));
  WriteU32BE(gCurrentTrack + kTrackEventList, 0);
  WriteU32BE(gCurrentTrack + kTrackEventBytes, 0);
  // The engine's render may still be reading a playing track's list: its memory waits for it.
  if (events && !IsHandleInUndoRing(events)) DisposeSharedBlock(events);
  Handle sections(ReadU32BE(gCurrentTrack + kTrackSectionList));
  WriteU32BE(gCurrentTrack + kTrackSectionList, 0);
  if (sections) DisposeSharedBlock(sections);  // read by the engine and the clock as the list is
  DisposeTrackHandleField(kTrackExtraBlock);
  // The audio records' media (regions, overview and its file's alias) go first; then each
  // record with what it still names (automation, rack state), its insert rack letting go of
  // its plug-ins before (closed at their last use).
  DisposeTrackMedia();
  ReleaseRackPlugins(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  DisposeAudioRecordField(kTrackRegionList);
  DisposeAudioRecordField(kTrackRegionList2);
  DisposeTrackHandleField(kTrackDrumData);
  if (gCurrentTrack[kTrackFlags] & kTrackFlagSolo) {
    // The byte wraps when the count is already 0: 0 - 1 gives 255, which is above 128 and is
    // stored as 0.
    uint8_t solo = uint8_t(gCurrentSong[kSongSoloCount] - 1);
    gCurrentSong[kSongSoloCount] = solo > 128 ? 0 : solo;
  }
}

void ClearTrackHandles(uint8_t* entry) {
  // The handles are only forgotten, not disposed; the mode bit goes too, so no drum map is read
  // from the cleared field.
  for (int32_t field : kTrackHandleFields) WriteU32BE(entry + field, 0);
  entry[kTrackModeFlags] &= uint8_t(~kTrackModeHandlesBit);
}

void ClearTrackChildren(uint8_t* entry) {
  ClearTrackHandles(entry);
  // Cells are limited both by the entry's length and by its child count: room for 3 cells with a
  // count of 2 clears 2.
  int32_t cells = (ReadI16BE(entry + kTrackLength) - kTrackEntrySize) / kChildCellSize;
  if (cells > entry[kTrackChildCount]) cells = entry[kTrackChildCount];
  if (cells > 0) std::memset(entry + kTrackChildTable, 0, size_t(kChildCellSize * cells));
}

void SetTrackName(ConstStr255Param name) {
  // name is a length-prefixed string truncated to the field. A null name leaves the field all
  // spaces.
  int32_t length = name ? name[0] : 0;
  if (length > kTrackNameLength) length = kTrackNameLength;
  std::memset(gCurrentTrack + kTrackName, ' ', kTrackNameLength);
  if (length > 0) std::memcpy(gCurrentTrack + kTrackName, name + 1, size_t(length));
}

void SetTrackNameIfAllowed(ConstStr255Param name) {
  if (IsRealTrack()) SetTrackName(name);
}

void UpdateTrackMuteFlag() {
  uint8_t flags = gCurrentTrack[kTrackFlags];
  // While any track of the song is soloed, only soloed tracks are audible; otherwise any unmuted
  // track is. The silent flag overrides both.
  bool audible = gCurrentSong && gCurrentSong[kSongSoloCount] ? (flags & kTrackFlagSolo)
                                                              : !(flags & kTrackFlagMute);
  if (flags & kTrackFlagSilent) audible = false;
  gCurrentTrack[kTrackFlags] =
      audible ? (flags | kTrackFlagAudible) : (flags & uint8_t(~kTrackFlagAudible));
}

uint8_t* EventListExtent(Handle list, const uint8_t* track, uint32_t* bytes) {
  *bytes = 0;
  if (!list) return nullptr;
  Size held = 0;
  auto* data = reinterpret_cast<uint8_t*>(SharedBlockExtent(list, &held));
  if (!data) return nullptr;
  *bytes = uint32_t(held);
  // The byte count is capped by the track's own recorded event bytes when a track is given, and
  // left at the block's full size when not.
  if (track) *bytes = std::min(*bytes, ReadU32BE(track + kTrackEventBytes));
  return data;
}

/*
 * Keeps the takes of cycle recording as a list of track numbers in one song, oldest first. AddTake
 * builds each take track inside ChangeTracksForRecordPass, appends its number, mutes the take
 * before it unless the keep option is set, and moves the current index. Every other operation
 * reaches a take the same way: it pushes the song context, selects the list's song, finds the
 * track by its number, works on it and pops the context. Each change ends by calling the window's
 * takesChanged hook, when one is installed, so the window can redraw the list.
 */
#include "sequencer/transport/record_takes.h"

#include <cstdio>
#include <cstring>

#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/transport/record_merge.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/sequence_references/track_event_replacement.h"
#include "song/model/track_numbers.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

TakeList gTakeList;
uint16_t gTakeWindowOptions = 0;
TakeWindowHooks gTakeWindowHooks{};

namespace {

void TakesChanged() {
  if (gTakeWindowHooks.takesChanged) gTakeWindowHooks.takesChanged();
}

// Makes the track with number current in the take list's song; false when it is gone.
bool SelectTakeTrack(uint8_t number) {
  // DeleteAllTakes leaves the list with a null song, and the song's block may be empty; in both
  // cases no take can be found.
  if (!gTakeList.song || !*gTakeList.song) return false;
  SelectSong(gTakeList.song);
  int32_t index = 0;
  if (!FindTrackWithNumber(number, &index)) return false;
  SetCurrentTrackIndex(index);
  return true;
}

// Sets or clears the mute bit of take i.
void SetTakeMute(int32_t i, bool mute) {
  // An index out of range or a failed context push returns before anything else, so the window is
  // not told of a change either.
  if (i < 0 || i >= gTakeList.count || PushSongContext() != noErr) return;
  if (SelectTakeTrack(gTakeList.tracks[i])) {
    // flags keeps the bits from before the change, so that the audible test below can compare them
    // with what UpdateTrackMuteFlag leaves.
    uint8_t flags = gCurrentTrack[kTrackFlags];
    gCurrentTrack[kTrackFlags] = mute ? uint8_t(flags | kTrackFlagMute) : uint8_t(flags & ~kTrackFlagMute);
    UpdateTrackMuteFlag();
    // A take muted while it plays ends the notes it holds.
    if ((flags & kTrackFlagAudible) && !(gCurrentTrack[kTrackFlags] & kTrackFlagAudible))
      RequestTrackFlush(gCurrentSongHandle, GetCurrentTrackIndex());
    SetSongModified();
    InvalidateTrackWindow();
  }
  // The context is popped and the window told even when the take's track was not found.
  PopSongContext();
  TakesChanged();
}

void NameTake(int32_t n) {
  char text[32];
  // Builds a Pascal string: the length byte, then the text without its terminator; n = 3 gives
  // length 6 and "Take 3".
  int32_t length = std::snprintf(text, sizeof text, "Take %d", int(n));
  Str255 name{};
  name[0] = uint8_t(length);
  std::memcpy(name + 1, text, size_t(length));
  SetTrackName(name);
}

// A new track with the source's output (the current song's track sourceNumber); false when
// the source is gone, no track number is free or memory is short.
bool AddTakeTrack(uint8_t sourceNumber) {
  int32_t index = 0;
  // Output, type and channel (the low 4 bits of setting 70) are read from the source before
  // AddTrackEntry, since afterwards gCurrentTrack is the new entry.
  if (!FindTrackWithNumber(sourceNumber, &index) || FindFreeTrackNumber() < 0) return false;
  const uint8_t* source = GetTrackEntryAt(index);
  uint8_t output = source[kTrackMidiOutput], type = source[kTrackType];
  uint8_t channel = source[kTrackSetting70] & 0x0F;
  if (AddTrackEntry(kTrackEntrySize) != noErr) return false;
  ClaimTrackNumber();
  // The take starts empty; MakeTakeTrack fills it with the recorded events.
  TrackEntryView(gCurrentTrack).SetEventBytes(0);
  SetTrackOutput(output, channel, type);
  return true;
}

void RemoveTake(int32_t i) {
  // Shifts the later numbers down one slot; with count 5 and i 1, slots 2 to 4 move to 1 to 3.
  std::memmove(gTakeList.tracks + i, gTakeList.tracks + i + 1, size_t(gTakeList.count - i - 1));
  --gTakeList.count;
  // The index moves back to the take before (never below 0).
  gTakeList.index = uint8_t(i > 0 ? i - 1 : 0);
}

void DeleteCurrentTake() {
  if (gTakeList.count == 0 || PushSongContext() != noErr) return;
  int32_t i = gTakeList.index;
  if (SelectTakeTrack(gTakeList.tracks[i])) {
    DisposeTrackContents(nullptr);
    RemoveCurrentTrack();
    RebuildTrackNumberMap();
    SetSongModified();
  }
  // The take leaves the list even when its track was already gone from the song.
  PopSongContext();
  RemoveTake(i);
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  TakesChanged();
}

}  // namespace

bool IsTakeWindowOpen() { return gTakeWindowHooks.isOpen && gTakeWindowHooks.isOpen(); }

void StartTakeList(Handle song) {
  // Clears the index, the count and the numbers; the take tracks themselves stay in the song.
  gTakeList = TakeList();
  gTakeList.song = song;
  TakesChanged();
}

namespace {

// Carries the source and the records into MakeTakeTrack through refCon and brings back the new
// track's number.
struct NewTake {
  uint8_t sourceNumber;
  const std::vector<uint8_t>* records;
  uint8_t number;  // the take's track, once made
};

// The take's track, made after the source track's, holding the records.
OSErr MakeTakeTrack(void* refCon) {
  auto* take = static_cast<NewTake*>(refCon);
  // Any failure of AddTakeTrack, including a missing source or no free track number, answers
  // memFullErr.
  if (!AddTakeTrack(take->sourceNumber)) return memFullErr;
  take->number = gCurrentTrack[kTrackNumber];
  OSErr err = ReplaceCurrentTrackEvents(*take->records);
  // When the events cannot be stored, the new track is removed again, so no empty take is left
  // behind.
  if (err != noErr) {
    DisposeTrackContents(nullptr);
    RemoveCurrentTrack();
    RebuildTrackNumberMap();
    return err;
  }
  // The count is taken before the take is appended, so the first take is named "Take 1".
  NameTake(gTakeList.count + 1);
  SetSongModified();
  return noErr;
}

}  // namespace

OSErr AddTake(uint8_t sourceNumber, const std::vector<uint8_t>& records) {
  // With 48 takes no new one is made.
  if (gTakeList.count >= kMaxTakes) return memFullErr;
  NewTake take{sourceNumber, &records, 0};
  if (OSErr err = ChangeTracksForRecordPass(MakeTakeTrack, &take)) return err;
  uint8_t number = take.number;
  // Taken before the count grows, this is the index of the take just before the new one, or -1
  // when there is none.
  int32_t previous = gTakeList.count - 1;
  gTakeList.tracks[gTakeList.count++] = number;
  // Only that one take is muted here; older takes keep whatever mute bit they have.
  if (previous >= 0 && !(gTakeWindowOptions & kTakeOptionKeep)) SetTakeMute(previous, true);
  // The first take always becomes current; later ones do so only with auto-select on.
  if (gTakeWindowOptions & kTakeOptionAutoSelect || gTakeList.count == 1) gTakeList.index = uint8_t(gTakeList.count - 1);
  InvalidateTrackWindow();
  TakesChanged();
  return noErr;
}

void SelectPreviousTake() {
  // Stops at 0, where SelectNextTake wraps instead.
  if (gTakeList.index > 0) --gTakeList.index;
}

void SelectNextTake() {
  if (gTakeList.count == 0) return;
  // With count 3 and index 2, the next index is 0.
  gTakeList.index = IsLastTake() ? 0 : uint8_t(gTakeList.index + 1);
}

// Also true with no takes, since 0 + 1 >= 0.
bool IsLastTake() { return gTakeList.index + 1 >= gTakeList.count; }

bool IsCurrentTakeMuted() {
  if (gTakeList.count == 0 || PushSongContext() != noErr) return false;
  // A take whose track is gone reads as not muted.
  bool muted = SelectTakeTrack(gTakeList.tracks[gTakeList.index]) && (gCurrentTrack[kTrackFlags] & kTrackFlagMute);
  PopSongContext();
  return muted;
}

bool GetCurrentTakeName(Str255 name) {
  name[0] = 0;
  if (gTakeList.count == 0 || PushSongContext() != noErr) return false;
  bool found = SelectTakeTrack(gTakeList.tracks[gTakeList.index]);
  if (found) GetTrackNameText(gCurrentTrack, name);
  PopSongContext();
  return found;
}

void MuteTake() { SetTakeMute(gTakeList.index, true); }
void UnmuteTake() { SetTakeMute(gTakeList.index, false); }

void DeleteAllTakes() { StartTakeList(Handle()); }

OSErr TakeWindowCommand(int32_t command) {
  switch (command) {
    // Reads the bit first; the mute or unmute then pushes the context again on its own.
    case kTakeCommandToggleMute: IsCurrentTakeMuted() ? UnmuteTake() : MuteTake(); return noErr;
    case kTakeCommandDelete: DeleteCurrentTake(); return noErr;
    case kTakeCommandAutoSelect: gTakeWindowOptions ^= kTakeOptionAutoSelect; return noErr;
    default: return kTakeCommandNotHandled;
  }
}

/*
 * Reads and changes the current track's settings: channel, transpose, velocity offset, play grid,
 * play mode, the instrument words, the name, and which region list is active. Most operations
 * first require a real current track: a song, a valid current index, and a non-null entry that is
 * not the template. ChangeTrackSetting is the undoable path: it range-checks the value for its
 * kind, skips values equal to the current one, and runs RunSettingChange inside
 * RunUndoableEditForCurrentTrack, which applies the value through ApplySetting's setters. Only a
 * change that succeeds redraws the editor and track windows. The file also counts plugin tracks
 * that send to a given output device.
 */
#include "song/model/track_settings.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_play_settings.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kTrackChannelByte = kTrackSetting70;
constexpr int32_t kTrackSettingUndoKind = 0;  // named "Edit" in the undo texts

bool HasRealCurrentTrack() {
  return gCurrentSong && HasValidCurrentTrack() && gCurrentTrack && gCurrentTrack != gTrackTemplate;
}

// A track counts as audio when its region list cell holds a non-zero id; audio tracks use the
// whole channel byte, other tracks only its low nibble.
bool IsAudioTrack() { return TrackEntryView(gCurrentTrack).RegionList().id != 0; }

struct SettingChange {
  TrackSettingKind kind;
  int16_t value;
  OSErr result;
};

OSErr ApplySetting(TrackSettingKind kind, int16_t value) {
  switch (kind) {
    case kTrackSettingChannel:
      // Channel and play mode are narrowed to a byte, so values outside 0..255 are refused before
      // the cast.
      return value < 0 || value > 255 ? OSErr(paramErr) : SetTrackChannel(uint8_t(value));
    case kTrackSettingTranspose:
      return SetTrackTranspose(value);
    case kTrackSettingVelocityOffset:
      return SetTrackVelocityOffset(value);
    case kTrackSettingPlayGrid:
      return SetTrackPlayGrid(value);
    case kTrackSettingPlayMode:
      return value < 0 || value > 255 ? OSErr(paramErr) : SetTrackPlayMode(uint8_t(value));
  }
  return paramErr;
}

bool IsSettingInRange(TrackSettingKind kind, int16_t value) {
  switch (kind) {
    case kTrackSettingChannel:
      // Audio tracks accept any byte value as a channel; other tracks accept only 0..15.
      return value >= 0 && value <= (IsAudioTrack() ? 255 : 15);
    case kTrackSettingTranspose:
      return value >= -kMaxTrackTranspose && value <= kMaxTrackTranspose;
    case kTrackSettingVelocityOffset:
      return value >= -kMaxTrackVelocityOffset && value <= kMaxTrackVelocityOffset;
    case kTrackSettingPlayGrid:
      return value >= 0 && value <= kMaxTrackPlayGrid;
    case kTrackSettingPlayMode:
      return value >= 0 && value <= kMaxTrackPlayMode;
  }
  return false;
}

int16_t CurrentSetting(TrackSettingKind kind) {
  switch (kind) {
    case kTrackSettingChannel:
      return GetTrackChannel();
    case kTrackSettingTranspose:
      return GetTrackTranspose();
    case kTrackSettingVelocityOffset:
      return GetTrackVelocityOffset();
    case kTrackSettingPlayGrid:
      return GetTrackPlayGrid();
    case kTrackSettingPlayMode:
      return GetTrackPlayMode();
  }
  return 0;
}

int32_t RunSettingChange(void* context) {
  auto* change = static_cast<SettingChange*>(context);
  // The undo kind is set before the setter runs, so the recorded step carries the setting-edit
  // kind.
  SetCurrentUndoKind(kTrackSettingUndoKind);
  change->result = ApplySetting(change->kind, change->value);
  return change->result;
}

struct DeviceCount {
  uint8_t device;
  bool ownOnly;
  int16_t count;
};

int32_t CountTrackOnDevice(void* arg) {
  auto* c = static_cast<DeviceCount*>(arg);
  const uint8_t* t = gCurrentTrack;
  if (!t || t == gTrackTemplate || t[kTrackType] != kDeviceKindPlugin || t[kTrackMidiOutput] != c->device) return 0;
  // With ownOnly set, tracks carrying the audible flag are left out of the count; without it,
  // every plugin track on the device counts.
  if (!c->ownOnly || !(t[kTrackFlags] & kTrackFlagAudible)) ++c->count;
  return 0;
}

int16_t CountPluginTracks(uint8_t device, bool ownOnly) {
  DeviceCount count{device, ownOnly, 0};
  if (gCurrentSong) ForEachTrack(CountTrackOnDevice, &count);
  return count.count;
}

}  // namespace

int16_t CountTracksOnDevice(uint8_t device) { return CountPluginTracks(device, false); }

int16_t CountOwnTracksOnDevice(uint8_t device) { return CountPluginTracks(device, true); }

OSErr SetTrackChannel(uint8_t channel) {
  if (!HasRealCurrentTrack()) return paramErr;
  uint8_t old = gCurrentTrack[kTrackChannelByte];
  uint8_t now = channel;
  if (!IsAudioTrack()) {
    if (channel > 15) return paramErr;
    // A non-audio track keeps the byte's high nibble: an old value of 0x35 set to channel 9
    // becomes 0x39.
    now = uint8_t((old & 0xF0) | channel);
  }
  // An unchanged byte returns before SetSongModified, so the song is not marked as changed.
  if (now == old) return noErr;
  gCurrentTrack[kTrackChannelByte] = now;
  SetSongModified();
  return noErr;
}

uint8_t GetTrackChannel() {
  if (!HasRealCurrentTrack()) return 0;
  uint8_t value = gCurrentTrack[kTrackChannelByte];
  return IsAudioTrack() ? value : uint8_t(value & 0x0F);
}

uint8_t gShownTrackChannel = 0;

void ChooseTrackChannel() {
  gShownTrackChannel = 0;
  if (!HasRealCurrentTrack()) return;
  // Tracks that do not play an instrument show their own channel. Other tracks show the channel of
  // their first instrument's record and take that record's program into the track, unless the
  // program is negative.
  if (!(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) {
    gShownTrackChannel = GetTrackChannel() & 0x0F;
    return;
  }
  uint8_t* instrument = GetInstrumentRecord(GetTrackInstrument(gCurrentTrack, 0));
  if (!instrument) return;
  InstrumentView view(instrument);
  gShownTrackChannel = view.Channel(0) & 0x0F;
  if (view.Program() >= 0) gCurrentTrack[kTrackProgram] = uint8_t(view.Program());
}

void SetTrackInstrumentFlag() {
  if (HasRealCurrentTrack()) gCurrentTrack[kTrackFlags] |= kTrackFlagInstrumentSet;
}

void SetTrackNameFromText(const char* text, int32_t length) {
  Str255 name = {};
  // Null text gives an empty name; longer text is cut to kTrackNameLength bytes.
  int32_t n = std::clamp<int32_t>(text ? length : 0, 0, kTrackNameLength);
  name[0] = uint8_t(n);
  if (n > 0) std::memcpy(name + 1, text, size_t(n));
  SetTrackNameIfAllowed(name);
}

void NormalizeTrackInstruments() {
  if (!HasRealCurrentTrack() || gInstrumentCount <= 0) return;  // no table to clamp against
  // Only as many words as the track's channel count are checked, and never more than its
  // instrument slots.
  int32_t channels = std::min<int32_t>(gCurrentTrack[kTrackChannelCount], kTrackInstrumentSlots);
  int32_t last = gInstrumentCount - 1;
  for (int32_t c = 0; c < channels; ++c) {
    uint8_t* word = gCurrentTrack + kTrackInstruments + 2 * c;
    // For example, with 4 instruments an index byte of 9 becomes 3; the word's low byte is left as
    // it is.
    if (word[0] > last) word[0] = uint8_t(last);  // the instrument is the word's high byte
  }
}

void PrepareTrackHandles() {
  if (!HasRealCurrentTrack()) return;
  TrackEntryView track(gCurrentTrack);
  // HLockHi moves the handle high in the heap and locks it, so pointers into the list stay valid.
  if (Handle events = track.EventList(); events && IsValidHandle(events)) HLockHi(events);
  // Words read with the song are never trusted as positions: the play cursor starts unplaced.
  WriteU32BE(gCurrentTrack + kTrackFirstEventOffset, 0);
  WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
  NormalizeTrackInstruments();
  if (Handle drums = track.DrumData(); drums && IsValidHandle(drums)) HLockHi(drums);
}

bool HasSectionMode() {
  return gSectionMode && HasRealCurrentTrack() && (gCurrentTrack[kTrackModeFlags] & kTrackModeSection);
}

void MarkChildSongChanged() {
  if (!gSectionMode || !IsChildSequenceSelected() || !gCurrentSong) return;
  gCurrentSong[kSongFlags] |= kSongFlagEditedWhilePlaying;
  SetSongModified();
}

bool IsAlternateRegionListActive() {
  return HasRealCurrentTrack() && (gCurrentTrack[kTrackOutputFlags] & kTrackOutputSecondRegions);
}

uint8_t* GetRegionListCell(int32_t which) {
  if (!HasRealCurrentTrack()) return nullptr;
  // A which of 0 picks the first region list's cell; any other value picks the second.
  return gCurrentTrack + (which ? kTrackRegionList2 : kTrackRegionList);
}

Handle GetActiveRegionList() {
  return HasRealCurrentTrack() ? TrackEntryView(gCurrentTrack).ActiveRegionList() : Handle();
}

// Always returns a null handle.
Handle GetTrackMovie() { return Handle(); }

OSErr ChangeTrackSetting(TrackSettingKind kind, int16_t value) {
  if (!HasRealCurrentTrack() || !IsSettingInRange(kind, value)) return paramErr;
  if (CurrentSetting(kind) == value) return noErr;  // no step for a change that changes nothing
  SettingChange change{kind, value, noErr};
  // A false answer from the undo runner is reported as memFullErr, whatever the setter returned.
  if (!RunUndoableEditForCurrentTrack(RunSettingChange, &change)) return memFullErr;
  if (change.result == noErr) {
    InvalidateEditorWindow();
    InvalidateTrackWindow();
  }
  return change.result;
}

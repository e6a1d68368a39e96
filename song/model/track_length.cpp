/*
 * Keeps each track's length in ticks, and the song's end, in step with its contents. A track's
 * length is its last region, event or section end, rounded up to a bar line and capped at
 * kMaxTrackLength. SetTrackLength stores that length; UpdateSongEnd then takes the longest of the
 * conductor end, the last marker and every track, sets the song's bar count and end tick, and
 * notifies listeners. The play flag LengthIgnoresSections freezes the stored length:
 * StoreTrackLength drops writes while it is set, so TrackLengthAtLeast and UpdateTrackEnd clear it
 * before a length must grow.
 */
#include "song/model/track_length.h"

#include <algorithm>
#include <cstdint>


#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/events/event_lists.h"
#include "song/model/editor_hooks.h"
#include "song/model/region_lists.h"
#include "song/model/redraw_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/transport_hooks.h"
#include "song/sections/track_sections.h"
#include "song/model/track_iterators.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

// The largest tick a length may hold is one below INT32_MAX, so every length also fits an int32_t
// for the bar conversions.
constexpr uint32_t kMaxTrackLength = 0x7ffffffe;

// While a section track plays (or section mode runs it), its length field holds the play
// limit of the section it is in; its own length is the one saved with the section list.
bool PlaysBySections(const uint8_t* entry) {
  if (!(entry[kTrackModeFlags] & kTrackModeSection)) return false;
  return gSectionMode || IsClockPlayingSong(gCurrentSongHandle);
}

uint32_t TrackLengthOf(const uint8_t* entry) {
  uint32_t length = 0;
  if (PlaysBySections(entry) && GetSectionListSavedLength(GetTrackSectionList(entry), &length))
    return length;
  return ReadU32BE(entry + kTrackTickLength);
}

// The bar line at or after t: BarToTick (TickToBarRoundedUp (t + 1)), lowered by whole bars
// while it overflows. Without a usable bar length the tick is taken as it is.
int32_t RoundUpToBarLine(int32_t t) {
  int32_t rounded = BarToTick(TickToBarRoundedUp(t + 1));
  // Rounding up near the cap can overflow to a negative value or pass the cap. Each loop step
  // lowers t by one bar until the rounded line fits, so the result can lie below the t that was
  // asked for.
  while (rounded < 0 || uint32_t(rounded) > kMaxTrackLength) {
    int32_t bar = gConductorState.ticksPerBar;
    if (bar <= 0 || t <= bar) return t;
    t -= bar;
    rounded = BarToTick(TickToBarRoundedUp(t + 1));
  }
  return rounded;
}

}  // namespace

uint32_t GetTrackLength() { return TrackLengthOf(gCurrentTrack); }

int32_t GetTrackLengthBars() { return TickToBarRoundedUp(int32_t(std::min<uint32_t>(GetTrackLength(), INT32_MAX))); }

void StoreTrackLength(uint32_t t) {
  if (gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagLengthIgnoresSections) return;
  WriteU32BE(gCurrentTrack + kTrackTickLength, t);
  // The section list's saved length is updated as well, so TrackLengthOf returns the same value
  // while the track plays by sections.
  if (Handle sections = GetTrackSectionList(gCurrentTrack))
    WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(sections)) + kSectionSavedLength, t);
}

void SetTrackLength(uint32_t t) {
  if (t > kMaxTrackLength) t = kMaxTrackLength;
  uint32_t rounded = uint32_t(RoundUpToBarLine(int32_t(t)));
  if (rounded > kMaxTrackLength) rounded = kMaxTrackLength;
  // An unchanged length returns here, so neither the song-end update nor the full redraw happens.
  if (rounded == GetTrackLength()) return;
  StoreTrackLength(rounded);
  UpdateSongEnd();
  RedrawAll(0);
}

void ClearTrackLengthFlag() {
  gCurrentTrack[kTrackPlayFlags] &= uint8_t(~kTrackPlayFlagLengthIgnoresSections);
}

void TrackLengthAtLeast(uint32_t t) {
  if (t <= GetTrackLength()) return;
  ClearTrackLengthFlag();
  StoreTrackLength(t);
}

void UpdateSongEnd() {
  if (!gCurrentSong) return;
  uint32_t end = ReadU32BE(gCurrentSong + kSongConductorEnd);
  uint32_t markers = GetLastMarkerEnd();
  if (markers > end) end = markers;
  int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    uint32_t length = TrackLengthOf(entry);
    if (length > end) end = length;
  }
  if (end > kMaxTrackLength) end = kMaxTrackLength;
  int32_t bars = TickToBarRoundedUp(int32_t(end));
  // A song is at least one bar long, even with no tracks or with every length 0.
  if (bars < 1) bars = 1;
  SongHeaderView(gCurrentSong).SetBars(uint32_t(bars));
  int32_t endTick = BarToTick(bars);
  // A non-positive tick means the bar's tick overflowed, so the end is capped at kMaxTrackLength
  // instead.
  SetSongEndTick(endTick > 0 ? uint32_t(endTick) : kMaxTrackLength);
}

void SetSongEndTick(uint32_t t) {
  if (!gCurrentSong) return;
  WriteU32BE(gCurrentSong + kSongEndTick, t);
  NoteSongEndChanged(gCurrentSongHandle, t);
  InvalidateSongListWindow();
  if (gRedrawHooks.songLengthChanged) gRedrawHooks.songLengthChanged();
}

void ComputeTrackEnd(const KnownEventRun* known) {
  if (!gCurrentSong || gCurrentTrack == gTrackTemplate) return;
  uint32_t before = GetTrackLength();
  TrackEntryView track(gCurrentTrack);
  uint32_t end = 0;
  uint32_t regions = GetRegionListEnd(track.ActiveRegionList());
  // A region end is taken as one past its last tick, hence the minus one; 0 means there are no
  // regions.
  if (regions > 0) end = regions - 1;
  end = LastEventEnd(track.EventList(), end, known);
  if (!(track.PlayFlags() & kTrackPlayFlagLengthIgnoresSections)) {
    uint32_t sections = GetLastSectionEnd(GetTrackSectionList(gCurrentTrack));
    if (sections > 0 && sections - 1 > end) end = sections - 1;
  }
  // An empty track stores 0 directly, which bypasses SetTrackLength's bar rounding and its
  // song-end update.
  if (end != 0)
    SetTrackLength(end);
  else
    StoreTrackLength(0);
  if (GetTrackLength() != before) InvalidateCurrentTrackRow();
}

void UpdateTrackEnd(uint32_t t, const KnownEventRun* known) {
  if (t >= GetTrackLength()) ClearTrackLengthFlag();
  ComputeTrackEnd(known);
}

namespace {

struct LongestTrack {
  uint32_t length = 0;
  bool loops = false;
};

int32_t TakeLongerTrack(void* arg, uint8_t* entry) {
  auto* longest = static_cast<LongestTrack*>(arg);
  uint32_t length = ReadU32BE(entry + kTrackTickLength);
  // Only a strictly longer track replaces the current best, so among equal lengths the first wins;
  // the raw length field is read here, not a section's play limit.
  if (length > longest->length) *longest = LongestTrack{length, (entry[kTrackFlags] & kTrackFlag40) != 0};
  return 0;
}

}  // namespace

bool TestLongestTrackFlag() {
  if (!gCurrentSong) return false;
  LongestTrack longest;
  // TakeLongerTrack always answers 0, so the search visits every track.
  SearchSongTracks(TakeLongerTrack, &longest);
  return longest.loops;
}

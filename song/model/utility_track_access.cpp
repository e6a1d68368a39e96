/*
 * Reads and moves the current-track state kept in gCurrentSong's block. The song header stores the
 * entry index; gCurrentTrack is derived from that index, and the entry holds the event-list
 * handle. Setting the index, directly or through a track number, derives gCurrentTrack again and
 * falls back to gTrackTemplate, so later accessors read an entry or the template rather than null.
 */
#include "song/model/utility_track_access.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_numbers.h"
#include "song/model/track_template.h"

uint8_t* GetTrackEntryAt(int32_t i) {
  if (!gCurrentSong || i < 0) return nullptr;
  Size size = GetCurrentSongSize();
  int32_t offset = kSongHeaderSize;
  // Entries carry their own lengths, so index i is reached by summing them: with entries of 100
  // and 120 bytes, i = 2 lands at kSongHeaderSize + 220.
  for (int32_t n = 0; n < i; ++n) {
    if (offset + kTrackEntrySize > size) return nullptr;
    int32_t length = ReadI16BE(gCurrentSong + offset + kTrackLength);
    // A length shorter than an entry's fixed part would leave the walk inside that entry, so the
    // walk gives up instead.
    if (length < kTrackEntrySize) return nullptr;
    offset += length;
  }
  if (offset + kTrackEntrySize > size) return nullptr;
  return gCurrentSong + offset;
}

void GetTrackNameText(const uint8_t* entry, Str255 text) {
  const uint8_t* name = entry + kTrackName;
  int32_t n = 0;
  while (n < kTrackNameLength && name[n] != 0) ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  // The name is cut at its first zero byte and then its trailing blanks are dropped: "Bass" padded
  // with four spaces gives a 4-byte Pascal string.
  std::memcpy(text + 1, name, size_t(n));
  text[0] = uint8_t(n);
}

int32_t GetCurrentTrackIndex() {
  return gCurrentSong ? ReadU16BE(gCurrentSong + kSongCurrentEntry) : 0;
}

bool HasValidCurrentTrack() {
  return gCurrentSong &&
         GetCurrentTrackIndex() < int32_t(ReadU16BE(gCurrentSong + kSongTrackCount));
}

bool IsSongTrackCurrent() { return HasValidCurrentTrack() && gCurrentTrack != gTrackTemplate; }

void UpdateCurrentTrackPtr() {
  // An index at or past the track count, or a walk that fails, leaves gCurrentTrack on the
  // template instead of null.
  uint8_t* entry = HasValidCurrentTrack() ? GetTrackEntryAt(GetCurrentTrackIndex()) : nullptr;
  gCurrentTrack = entry ? entry : gTrackTemplate;
}

void SetCurrentTrackIndex(int32_t i) {
  // The index is stored as 16 bits. The pointer is refreshed even without a song, so it falls back
  // to the template.
  if (gCurrentSong) WriteU16BE(gCurrentSong + kSongCurrentEntry, uint16_t(i));
  UpdateCurrentTrackPtr();
}

void SelectTrackNumber(int32_t n) {
  if (n < 0 || n > 255) return;
  gCurrentTrackNumber = n;
  // gTrackNumberMap turns the track number into an entry index.
  SetCurrentTrackIndex(gTrackNumberMap[n]);
}

Handle GetCurrentTrackEventList() {
  // The template owns no event list, so no handle is read from it.
  if (gCurrentTrack == gTrackTemplate) return Handle();
  return Handle(ReadU32BE(gCurrentTrack + kTrackEventList));
}

void LockCurrentTrackEvents() {
  Handle list = GetCurrentTrackEventList();
  if (list) HLock(list);
}

void UnlockCurrentTrackEvents() {
  Handle list = GetCurrentTrackEventList();
  if (list) HUnlock(list);
}

uint8_t* GetCurrentTrackEventsPtr() {
  Handle list = GetCurrentTrackEventList();
  return list ? reinterpret_cast<uint8_t*>(HandleData(list)) : nullptr;
}

void NextEvent() {
  if (gCurrentEvent) gCurrentEvent = GetNextSeqEvent(gCurrentEvent);
}

uint8_t* FindEventAfterTime(uint8_t* list, int32_t t) {
  uint8_t* event = SeekEventList(list, t);
  if (t < 1 || !event) return event;
  // For t >= 1 the seek result steps past each event stamped exactly t whose status byte is 0x10
  // or more. A length under kShortEventSize ends the loop, so the pointer cannot stay in place.
  while (int32_t(SeqEventTime(event)) == t && event[kEventStatus] >= 0x10) {
    uint32_t length = GetSeqEventLength(event);
    if (length < kShortEventSize) break;
    event += length;
  }
  return event;
}

bool IsCurrentTrackFlag40Set() { return (gCurrentTrack[kTrackFlags] & kTrackFlag40) != 0; }

void SetTrackEntryValue(uint8_t v) {
  gCurrentTrack[kTrackInstruments] = v;
  gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
}

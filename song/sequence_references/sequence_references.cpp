/*
 * Makes tracks of different songs comparable, measures track and group lengths, and walks the
 * children that the current track's sequence references play over the time selection. The walk
 * saves the time selection, note range and current event, scans the time-sorted event list, and
 * sends each overlapping reference through VisitReference and then VisitChild. VisitChild pushes a
 * song context, makes the child current, runs the callback over its tracks, then pops the context.
 * The saved state is put back once the scan ends.
 */
#include "song/sequence_references/sequence_references.h"

#include <vector>

#include "platform/memory/memory.h"
#include "song/events/event_filter.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"

uint32_t GetTrackOutputKey(const uint8_t* entry) {
  TrackEntryView track(const_cast<uint8_t*>(entry));
  uint32_t word = track.Instrument(0);
  // The instrument word alone keys these tracks, and bit 31 sets them apart from the packed form
  // below. That form always leaves bit 31 clear because the type is masked to 7 bits.
  if (track.Flags() & kTrackFlagPlaysInstrument) return word | 0x80000000u;
  return (uint32_t(track.Type() & 0x7F) << 24) | (word << 8) | entry[kTrackMidiOutput];
}

bool IsAudibleTrackWithLength(const uint8_t* entry) {
  return ReadU32BE(entry + kTrackTickLength) >= 2 && (entry[kTrackFlags] & kTrackFlagAudible);
}

uint8_t NextGroupNumber() {
  if (!gCurrentSong) return 1;
  uint8_t next = uint8_t(SongHeaderView(gCurrentSong).GroupCounter() + 1);
  // A counter of 255 wraps to 0 in uint8 arithmetic and is passed over to 1.
  return next == 0 ? 1 : next;  // 0 is "no group"
}

int32_t TakeLongestTrack(void* record, uint8_t* entry) {
  auto* longest = static_cast<LongestTrackRecord*>(record);
  uint32_t length = ReadU32BE(entry + kTrackTickLength);
  // A strict comparison keeps the first of equal-length tracks, so its audio flag is the one
  // reported.
  if (length > longest->length) {
    longest->length = length;
    longest->audio = entry[kTrackOutputKind] == kAudioTrackOutputKind ? 1 : 0;
  }
  return 0;
}

void GetLongestGroupLength(uint32_t* length, uint8_t* flag, bool grouped) {
  LongestTrackRecord longest;
  if (HasValidCurrentTrack()) {
    if (grouped)
      ApplyToTrackGroup(TakeLongestTrack, &longest);
    else
      TakeLongestTrack(&longest, gCurrentTrack);
  }
  if (length) *length = longest.length;
  if (flag) *flag = longest.audio;
}

int32_t ClipNoteToRangeEnd() {
  uint8_t* e = gCurrentEvent;
  if (!e || SeqEventKind(e) != kKindNote) return 0;
  uint32_t end = gTimeSelection.end.tick;
  uint32_t time = SeqEventTime(e);
  // Widened so time + duration cannot wrap. Time 90, duration 20 and end 100 give 110 > 100, so
  // the duration becomes 10. A note at or after the end keeps a duration of 1.
  if (uint64_t(time) + GetNoteDuration(e) <= end) return 0;
  SetNoteDuration(e, uint16_t(end > time ? end - time : 1));
  return 0;
}

namespace {

// A child visited by ForEachReferencedChildInRange, with the part of it that was visited.
struct VisitedChild {
  uint32_t song;
  uint32_t start;
  uint32_t end;
};

struct ChildVisit {
  TrackCallback callback;
  void* arg;
  std::vector<VisitedChild> visited;
  int32_t result = 0;
};

bool WasVisited(const ChildVisit& visit, const VisitedChild& child) {
  for (const VisitedChild& v : visit.visited)
    if (v.song == child.song && v.start == child.start && v.end == child.end) return true;
  return false;
}

// The selection of [start, end) in parent ticks as the child plays it from reference time t.
void SelectChildPart(uint32_t t, uint32_t start, uint32_t end) {
  // Child ticks start at 1 at the reference time. A reference at 100 playing [150, 180) selects
  // child ticks [51, 81).
  uint32_t childStart = start > t ? start - t + 1 : 1;
  SetTimeRange(childStart, end - t + 1);
}

void VisitChild(ChildVisit* visit, int32_t child) {
  if (PushSongContext() != noErr) return;
  if (SelectChildSequence(child)) {
    // The key is the child song plus its clipped range. The same child over a different part is
    // visited again.
    VisitedChild part{gCurrentSongHandle.id, gTimeSelection.start.tick, gTimeSelection.end.tick};
    if (!WasVisited(*visit, part)) {
      visit->visited.push_back(part);
      visit->result = ForEachEventTrack(visit->callback, visit->arg);
    }
  }
  PopSongContext();
  UpdateCurrentTrackPtr();
}

// Visits the child of the reference at offset, when it overlaps the selection.
void VisitReference(ChildVisit* visit, const uint8_t* reference, const TimeSelection& kept) {
  uint32_t t = SeqEventTime(reference);
  uint64_t end = uint64_t(t) + GetEventLongDuration(reference);
  // Zero-length references and those wholly outside the selection are skipped. The overlap is then
  // clamped to both.
  if (end == t || end <= kept.start.tick || t >= kept.end.tick) return;
  uint32_t from = kept.start.tick > t ? kept.start.tick : t;
  uint32_t to = kept.end.tick < end ? kept.end.tick : uint32_t(end);
  SelectChildPart(t, from, to);
  // The stored u16 is the child's table index times 4.
  VisitChild(visit, ReadU16BE(reference + kEventChildIndex) / 4);
  // SelectChildPart changed the global selection, and it is put back before the next reference is
  // tested.
  gTimeSelection = kept;
}

}  // namespace

int32_t ForEachReferencedChildInRange(TrackCallback callback, void* arg) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !callback) return 0;
  ChildVisit visit{callback, arg, {}};
  visit.visited.reserve(size_t(GetChildCount()));
  const TimeSelection kept = gTimeSelection;
  const uint8_t savedRange[2] = {gEditNoteRange[0], gEditNoteRange[1]};
  uint8_t* savedEvent = gCurrentEvent;
  // Opened to the full note range so that callbacks over the child act on every note.
  gEditNoteRange[0] = 0;
  gEditNoteRange[1] = 127;
  for (uint32_t at = 0; at + kEndRecordSize <= uint32_t(GetHandleSize(list));) {
    uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(list)) + at;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list)) - at);
    // A zero length marks a damaged record. Since the list is time-sorted, the first event at or
    // after the selection end ends the scan.
    if (length == 0 || SeqEventTime(e) >= kept.end.tick) break;
    if (SeqEventKind(e) == kKindSequenceRef) VisitReference(&visit, e, kept);
    at += length;
  }
  gEditNoteRange[0] = savedRange[0];
  gEditNoteRange[1] = savedRange[1];
  gCurrentEvent = savedEvent;
  // 0 when no child was visited.
  return visit.result;
}

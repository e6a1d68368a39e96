/*
 * Steps render-time MIDI through a song's tracks. Each track keeps a cursor (section, tick within
 * its span, byte offset into its event list) that PlaceTrackCursor sets from a song tick.
 * PlayTrackInPiece then advances that cursor piece by piece, handing each stretch of event times
 * to QueueTrackEventsInSpan and wrapping at the loop or section end. Sequence references start
 * child songs in a fixed slot array of the shared PluginMidiState, and PlayChildrenInPiece plays
 * each active child's tracks with the same walk until its length is used up. Cursor ticks are
 * 1-based within a span; an event time is the span's start minus 1 plus the tick.
 */
#include "plugins/render/plugin_track_walk.h"

#include <cmath>

#include "platform/memory/memory.h"
#include "plugins/render/plugin_midi_lists.h"
#include "sequencer/clock/section_reader.h"
#include "sequencer/clock/tick_scheduler.h"
#include "song/events/seq_event.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"

namespace {

// Caps state->childStarts; once it is reached, StartRenderChild ignores further references.
constexpr int32_t kMaxChildStartsPerBlock = 64;
// Bounds the segment loop in PlayTrackInPiece, so a one-tick loop over a long piece cannot spin on
// without end.
constexpr int32_t kMaxWrapsPerPiece = 4096;
constexpr double kTickEpsilon = 1e-9;

// The span a track plays now: the event time of its tick 1 and the ticks it loops over (0:
// it does not loop). A looping track plays its current section when it has sections, else its
// own length; either plays ticks 1 .. length - 1.
struct TrackSpanNow {
  uint32_t start = 1;
  double loop = 0.0;
};

Handle SectionsOf(const uint8_t* track) {
  return (track[kTrackFlags] & kTrackLoops) ? Handle(ReadU32BE(track + kTrackSectionList)) : Handle();
}

bool StaysInSection(const uint8_t* track) { return track[kTrackPlayMode] == kTrackPatternStays; }

TrackSpanNow SpanOf(const uint8_t* track, const TrackRenderCursor& c) {
  if (!(track[kTrackFlags] & kTrackLoops)) return {};
  Handle sections = SectionsOf(track);
  SectionSpan span;
  uint32_t length = ReadU32BE(track + kTrackTickLength);
  if (GetSection(sections, c.section, &span, StaysInSection(track))) {
    // Example: a section with start 97 and length 49 gives loop 48, so cursor ticks 1..48 play
    // event times 97..144.
    return {span.start, span.length > 1 ? double(span.length - 1) : 0.0};
  }
  // No section found: the whole track, so a length of 97 loops over 96 ticks. A length of 0 or 1
  // gives loop 0, which callers treat as not looping.
  return {1, length > 1 ? double(length - 1) : 0.0};
}

// The byte offset of the first event at or after time.
uint32_t OffsetOfTime(const uint8_t* list, uint32_t bytes, double time) {
  uint32_t at = 0;
  while (at < bytes) {
    uint32_t length = SeqEventLengthWithin(list + at, bytes - at);
    // A zero length (an event that does not fit the bytes left) stops the scan there. When every
    // event is earlier, the result is bytes, the list's end.
    if (length == 0 || double(SeqEventTime(list + at)) >= time) break;
    at += length;
  }
  return at;
}

// At the end of a looping span: the next section (or the same one again), tick 1 and the
// cursor at the span's first event.
void WrapCursor(TrackRenderCursor& c, const uint8_t* track, const uint8_t* list, uint32_t bytes) {
  // The section is advanced before SpanOf is read below, so the new offset points into the next
  // section's events, not the finished one's.
  Handle sections = SectionsOf(track);
  if (CountSections(sections, StaysInSection(track)) > 0)
    c.section = AdvanceSectionIndex(sections, c.section, &c.sectionRepeats, StaysInSection(track));
  c.tick = 1.0;
  c.wrapped = 1;
  c.offset = OffsetOfTime(list, bytes, double(SpanOf(track, c).start));
}

RenderChild* ChildFor(PluginMidiState* state, Handle song) {
  // Prefers the slot already playing this song, so a repeated reference restarts it rather than
  // taking a second slot; else the first inactive slot. Null when every slot plays another song.
  RenderChild* free = nullptr;
  for (RenderChild& child : state->children) {
    if (child.active && child.song == song) return &child;
    if (!child.active && !free) free = &child;
  }
  return free;
}

}  // namespace

uint8_t* TrackEntryAt(uint8_t* song, int32_t index) {
  int32_t count = ReadU16BE(song + kSongTrackCount);
  if (index < 0 || index >= count) return nullptr;
  uint8_t* e = song + kSongHeaderSize;
  for (int32_t i = 0; i < index; ++i) {
    uint16_t length = ReadU16BE(e + kTrackLength);
    // A length below the fixed entry size would step into or short of the entry itself, so the
    // block is treated as damaged.
    if (length < kTrackEntrySize) return nullptr;
    e += length;
  }
  return e;
}

uint8_t* TrackEventBytes(const uint8_t* track, uint32_t* bytes) {
  return EventListExtent(Handle(ReadU32BE(track + kTrackEventList)), track, bytes);
}

void PlaceTrackCursor(TrackRenderCursor* cursor, const uint8_t* track, double tick) {
  TrackRenderCursor& c = *cursor;
  // Reset first, so nothing from an earlier placement survives. An ended cursor makes
  // PlayTrackInPiece play nothing for the track.
  c = TrackRenderCursor();
  uint32_t bytes = 0;
  uint8_t* list = track ? TrackEventBytes(track, &bytes) : nullptr;
  if (!list || (track[kTrackFlags] & kTrackFlagSilent)) {
    c.ended = 1;
    return;
  }
  double played = tick < 1.0 ? 0.0 : tick - 1.0;
  Handle sections = SectionsOf(track);
  if (CountSections(sections, StaysInSection(track)) > 0) {
    // Sections are placed by whole ticks; the fraction is added back after, so song tick 200.25
    // keeps its .25 inside the section it lands in.
    SectionPlace place = PlaceInSections(sections, uint32_t(played), StaysInSection(track));
    c.section = place.section;
    c.sectionRepeats = place.repeatsDone;
    c.tick = 1.0 + double(place.trackTick) + (played - std::floor(played));
  } else {
    TrackSpanNow span = SpanOf(track, c);
    // Example: loop 96, song tick 200: played 199, fmod gives 7, cursor tick 8.
    c.tick = span.loop > 0.0 ? 1.0 + std::fmod(played, span.loop) : 1.0 + played;
  }
  // Offset of the first event still to play. Tick 8.0 gives time start + 7, so tick 8's events are
  // included; tick 8.5 gives start + 8. The epsilon keeps a tick a hair above 8 from skipping tick
  // 8's events.
  c.offset = OffsetOfTime(list, bytes, double(SpanOf(track, c).start) - 1.0 + std::ceil(c.tick - kTickEpsilon));
}

void SeekTrackCursor(PluginMidiState* state, int32_t track, double tick) {
  if (track < 0 || track >= kMaxRenderTracks) return;
  uint8_t* song = SongBytes(state->song);
  PlaceTrackCursor(&state->cursors[track], song ? TrackEntryAt(song, track) : nullptr, tick);
}

void ResetTrackCursors(PluginMidiState* state, double tick) {
  for (int32_t i = 0; i < kMaxRenderTracks; ++i) SeekTrackCursor(state, i, tick);
  // Children are only stopped; StartRenderChild places their cursors at tick 1 when a reference
  // starts them again.
  StopRenderChildren(state);
}

void PlayTrackInPiece(PluginMidiState* state, const uint8_t* track, TrackRenderCursor* cursor, double tickSpan,
                      float rate, double pieceStart, int32_t mode, int32_t noteLengthCap) {
  TrackRenderCursor& c = *cursor;
  uint32_t bytes = 0;
  uint8_t* list = TrackEventBytes(track, &bytes);
  double remaining = tickSpan;
  double at = pieceStart;
  // Each pass plays one segment: up to the loop or section end, or the rest of the span. Example:
  // loop 96 (end 97), tick 90, span 10: 7 ticks play, the cursor wraps to tick 1, and the next
  // pass plays 3 ticks.
  for (int32_t wraps = 0; !c.ended && list && remaining > kTickEpsilon && wraps < kMaxWrapsPerPiece; ++wraps) {
    TrackSpanNow span = SpanOf(track, c);
    double end = 1.0 + span.loop;
    double ticks = span.loop > 0.0 && c.tick + remaining > end ? end - c.tick : remaining;
    if (ticks < 0.0) ticks = 0.0;
    double from = double(span.start) - 1.0 + c.tick;
    // A failed queue ends only a non-looping track; a looping one goes on.
    if (!QueueTrackEventsInSpan(state, track, &c, from, from + ticks, rate, at, mode, noteLengthCap) &&
        span.loop <= 0.0) {
      c.ended = 1;
      break;
    }
    if (state->freeList.numEvents == 0) {
      // The events the cursor stopped at stay for the next block; the track keeps in step
      // with the song, but a loop does not wrap before they went out.
      c.tick = span.loop > 0.0 && c.tick + remaining > end ? end : c.tick + remaining;
      break;
    }
    // The piece's sample position moves by the segment's length: at 0.005 seconds per tick and a
    // rate of 44100, 7 ticks are 1543.5 samples.
    at += ticks * state->secondsPerTick * rate;
    remaining -= ticks;
    c.tick += ticks;
    if (span.loop > 0.0 && c.tick >= end - kTickEpsilon) WrapCursor(c, track, list, bytes);
  }
}

void StartRenderChild(PluginMidiState* state, const uint8_t* track, const uint8_t* reference, double exact) {
  // The reference's child index, divided by 4, picks the cell in the track's child table. It must
  // fall below the track's child count.
  uint32_t slot = ReadU16BE(reference + kEventChildIndex) / 4;
  if (slot >= track[kTrackChildCount] || state->childStarts >= kMaxChildStartsPerBlock) return;
  Handle song(ReadU32BE(track + kTrackChildTable + kChildCellSize * int32_t(slot)));
  uint8_t* bytes = SongBytes(song);
  // A reference to the song being rendered is dropped, so a song never starts itself.
  if (!bytes || song == state->song) return;
  RenderChild* child = ChildFor(state, song);
  if (!child) return;
  // Counted only once a slot is found, so a dropped reference does not use up the block's quota.
  ++state->childStarts;
  child->song = song;
  child->active = 1;
  child->remaining = double(GetEventLongDuration(reference));
  child->startAt = exact;
  int32_t count = ReadU16BE(bytes + kSongTrackCount);
  // Every cursor is placed, so tracks beyond the child song's count get ended cursors and nothing
  // from a song this slot held before plays.
  for (int32_t i = 0; i < kMaxChildTracks; ++i)
    PlaceTrackCursor(&child->cursors[i], i < count ? TrackEntryAt(bytes, i) : nullptr, 1.0);
}

void PlayChildrenInPiece(PluginMidiState* state, float rate, double pieceStart, double samples,
                         RenderTrackMode trackMode, int32_t noteLengthCap) {
  double samplesPerTick = state->secondsPerTick * rate;
  // A zero tempo or rate would divide by zero below.
  if (samplesPerTick <= 0.0) return;
  for (RenderChild& child : state->children) {
    if (!child.active) continue;
    // A child started inside this piece plays from its start sample. startAt is then cleared to -1
    // so later pieces play it from their own start.
    double from = child.startAt >= pieceStart ? child.startAt : pieceStart;
    child.startAt = -1.0;
    // Example: piece at 0 with 512 samples, child started at 300, 220.5 samples per tick: 212 /
    // 220.5 ≈ 0.96 ticks, capped by what is left of the child's length.
    double ticks = (pieceStart + samples - from) / samplesPerTick;
    if (ticks > child.remaining) ticks = child.remaining;
    uint8_t* song = SongBytes(child.song);
    int32_t count = song ? ReadU16BE(song + kSongTrackCount) : 0;
    for (int32_t i = 0; i < count && i < kMaxChildTracks && ticks > 0.0; ++i) {
      const uint8_t* track = TrackEntryAt(song, i);
      int32_t mode = track ? trackMode(track, state->ownerId) : -1;
      if (mode >= 0) PlayTrackInPiece(state, track, &child.cursors[i], ticks, rate, from, mode, noteLengthCap);
    }
    child.remaining -= ticks;
    if (child.remaining <= kTickEpsilon || !song) child.active = 0;
  }
}

void StopRenderChildren(PluginMidiState* state) {
  // Only the active flag is cleared; the cursors stay until the slot is started again.
  for (RenderChild& child : state->children) child.active = 0;
}

// Copies of the conductor maps for the real-time threads (the clock, MIDI input time stamps,
// the engine's render and the plug-ins' time queries).
//
// The main thread owns every map: it inserts and deletes records, and the map's block may grow
// and move (the old memory is freed) at any time. A real-time thread therefore never reads a
// map's block. The main thread publishes a copy of a map after every change
// (NoteConductorMapChanged does it for the current song) and when a song starts to play; a
// real-time thread holds the copy last published for the song's map handle while it walks it.
//
// A copy holds the song header as it was when the map was published too (an edit of the
// tempo, meter or key at the song's start publishes the map): a reader takes those from it,
// never from the song, whose header the main thread rewrites (a new song, a header edit, a
// tempo change inside a many-record edit that publishes at its end). The header's other
// fields (the end tick, the repeat option, the resolution) change without a publication: a
// reader of them reads the song, or through the current song's copy gets them as the idle
// step last published them.
//
// Each map with a copy has a slot of two buffers: readers hold the current one (a reader count
// per buffer), the main thread fills the other and then makes it current. A buffer is refilled
// or resized only when no reader holds it; the main thread waits for that a bounded time and
// otherwise keeps the last copy. A reader never waits, allocates or writes: it retries a
// bounded number of times when a publication passes under it, and a map without a copy (or one
// it could not hold) reads as a map without records.
#pragma once

#include <cstdint>

#include "song/conductor/conductor_map.h"

// Maps with a copy at once; the least recently published or read that no reader holds gives
// way to a new one (a copy held past the wait is kept and the new one not published).
constexpr int32_t kConductorCopySlots = 16;

// Main thread: copies song's map (the records in front of its first end record, as far as the
// stated length and the block reach; a damaged map is read, never repaired here). Returns false
// when nothing was published: no song or map, a reader held the buffer past the wait (with
// waitForReaders false: held at all), or the buffer could not grow to the map. Whatever
// was published before stays readable then, the copy of whichever map had the slot.
bool PublishConductorMap(const uint8_t* song, bool waitForReaders = true);

// Main thread: forgets the copies of maps disposed since (publication does it too), so that
// a map later given the same handle id is never read through an old map's copy.
void ForgetStaleConductorCopies();

// A held copy: count records closed by an end record at map + count records.
struct ConductorMapCopy {
  const uint8_t* map = gEmptyConductorMap;
  const uint8_t* header = nullptr;  // kSongHeaderSize bytes, null without a copy
  int32_t count = 0;
  int16_t slot = -1;
  int16_t buffer = 0;
};

// Main thread: names the song the real-time threads take for the current one, by its map's
// handle id (0: none). They never read gCurrentSong: the main thread points it at other songs
// for a moment (a context pushed, a song visited) and frees its block when the song closes.
// The idle step names the current song; a map given in place of the named one is named at once.
// Until the map named has a copy, the current song reads the copy it had (that of a map
// since disposed or given way, or another song's): a reader of the current song, or of the
// map named or the one that copy was made of, never meets a current song without a map.
void PublishCurrentSongMap(uint32_t mapId);
uint32_t GetPublishedCurrentSongMap();
// Main thread: whether song's map has a copy published with the song header's time fields
// as they stand (the tempo, meter and key at its start, the end tick, the repeat option, the
// resolution); the idle step publishes the current song's map again when not.
bool IsConductorCopyCurrent(const uint8_t* song);

// Any thread: holds the copy of song's map until ReleaseConductorMapCopy; gEmptyConductorMap
// and no records without one.
ConductorMapCopy HoldConductorMapCopy(const uint8_t* song);
void ReleaseConductorMapCopy(ConductorMapCopy* copy);

// The copy of song's map, held for a scope.
class HeldConductorMap {
 public:
  explicit HeldConductorMap(const uint8_t* song);
  // The copy of the song published as the current one: Header() stands for that song (a
  // real-time thread passes it where a song is asked for), null without one.
  static HeldConductorMap OfCurrentSong();
  ~HeldConductorMap();
  HeldConductorMap(const HeldConductorMap&) = delete;
  HeldConductorMap& operator=(const HeldConductorMap&) = delete;
  const uint8_t* Records() const { return copy_.map; }
  int32_t Count() const { return copy_.count; }
  // The song header published with the map; song itself when the map has no copy.
  const uint8_t* HeaderOr(const uint8_t* song) const { return copy_.header ? copy_.header : song; }
  const uint8_t* Header() const { return copy_.header; }
  // Bytes of the records and the end record.
  uint32_t Size() const { return uint32_t(copy_.count + 1) * kConductorRecordSize; }

 private:
  explicit HeldConductorMap(const ConductorMapCopy& copy) : copy_(copy) {}
  ConductorMapCopy copy_;
};

// The real-time forms of GetConductorStateAtInSong and TickToBarAndOffsetInSong: they read the
// song's header and the copy of its map, and never repair, allocate or wait. The state's
// master volume comes from the map's records alone (0 without one) and its record stays null.
void ReadConductorStateAt(int32_t tick, const uint8_t* song, ConductorState* state);
void ReadBarAndOffsetAt(const uint8_t* song, ConductorState* state, int32_t tick, int32_t* bar,
                        int32_t* offset);

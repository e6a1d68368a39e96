/*
 * Keeps each song's conductor map, a block of fixed-size big-endian records sorted by tick and
 * closed by an end record, and replays it into a ConductorState. Every write path ends in
 * NoteConductorMapChanged, which advances the generation, redraws the conductor list and publishes
 * the current song's map to the real-time threads, unless an edit bracket holds that publication
 * back until EndConductorEdits. Readers either go through GetSongConductorMap, which repairs a map
 * whose stated length does not land on an end record inside the block, or through
 * PeekSongConductorMap, which only reads. Meter, tempo and key at tick 1 or earlier are written to
 * the song header, and later ones become records inserted by SetConductorRecord. State queries
 * load the header values first, then apply records in tick order.
 */
#include "song/conductor/conductor_map.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/tempo_scaling.h"
#include "song/events/utility_event_selection.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"

ConductorState gConductorState;
int32_t gConductorRange[2] = {0, 0};
uint8_t gConductorRecordFlag = 0;
int32_t gTempoTableResolution = 384;
// Its kind byte is kConductorEnd, so every walk over a song without a map stops at once.
uint8_t gEmptyConductorMap[kConductorRecordSize] = {0, 0, 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 0};
uint32_t gConductorMapGeneration = 1;

namespace {

// Nesting depth of BeginConductorEdits; publication is deferred only while it is above 0.
int32_t gConductorEditDepth = 0;
uint32_t gDeferredMap = 0;       // the map handle whose publication waits for the end
// Set when a change to gDeferredMap was held back; EndConductorEdits publishes only when it is
// set.
bool gDeferredPublication = false;
// The current song's map changed and its publication failed (a reader held the spare copy
// past the wait): the idle step tries again.
bool gPublicationOwed = false;

// The map's handle id from the header; 0 when there is no current song.
uint32_t CurrentMapId() { return gCurrentSong ? ReadU32BE(gCurrentSong + kSongConductorMap) : 0; }

void PublishCurrentMap(bool waitForReaders) {
  // A song without a map never owes a publication, even when PublishConductorMap reports failure.
  gPublicationOwed = !PublishConductorMap(gCurrentSong, waitForReaders) && CurrentMapId() != 0;
}

}  // namespace

void NoteConductorMapChanged() {
  // The generation advances even when publication is deferred, so cached conversions see the
  // change at once.
  ++gConductorMapGeneration;
  // The conductor list shows the map's records: whichever command changed them, it draws them
  // as they now are.
  InvalidateConductorListWindow();
  // Only the map captured at the outermost Begin is deferred; changes to any other map, or with
  // nothing captured, publish now and wait for readers.
  if (gConductorEditDepth > 0 && gDeferredMap != 0 && CurrentMapId() == gDeferredMap) {
    gDeferredPublication = true;
    return;
  }
  PublishCurrentMap(true);
}

void RetryConductorPublication() {
  // Stale copies are forgotten before the current map is named and republished, and this call does
  // not wait for readers.
  ForgetStaleConductorCopies();
  uint32_t current = CurrentMapId();
  PublishCurrentSongMap(current);
  // A copy that gave way to other maps', or whose header's end or repeat changed since, is
  // made again: the real-time threads read it.
  if (gPublicationOwed || (current != 0 && !IsConductorCopyCurrent(gCurrentSong))) PublishCurrentMap(false);
}

void BeginConductorEdits() {
  // The post-increment lets only the call that raises the depth from 0 capture the map id; nested
  // calls only count.
  if (gConductorEditDepth++ > 0) return;
  gDeferredMap = CurrentMapId();
  gDeferredPublication = false;
}

void EndConductorEdits() {
  // An unmatched End at depth 0 is ignored, and only the End that brings the depth back to 0 goes
  // on.
  if (gConductorEditDepth <= 0 || --gConductorEditDepth > 0) return;
  // When the current song's map is no longer the captured one, nothing is published here.
  bool publish = gDeferredPublication && CurrentMapId() == gDeferredMap;
  gDeferredMap = 0;
  gDeferredPublication = false;
  if (publish) PublishCurrentMap(true);
}

void MakeConductorRecord(uint8_t* r, uint8_t kind, uint8_t flags, int32_t tick, uint16_t value,
                         uint16_t value2) {
  // All 10 bytes are written; value2 at +8 carries ticks per bar for meters and is 0 for the other
  // kinds.
  r[kConductorKindOffset] = kind;
  r[kConductorFlagsOffset] = flags;
  WriteI32BE(r + kConductorTickOffset, tick);
  WriteU16BE(r + kConductorValueOffset, value);
  WriteU16BE(r + kConductorTicksPerBarOffset, value2);
}

namespace {

Handle MapHandle(const uint8_t* song) {
  return song ? Handle(ReadU32BE(song + kSongConductorMap)) : Handle();
}

uint32_t MapLength(const uint8_t* song) { return ReadU32BE(song + kSongConductorLength); }
void SetMapLength(uint8_t* song, uint32_t n) { WriteU32BE(song + kSongConductorLength, n); }

// The map block as it lies, without any check; null without a live map.
uint8_t* MapData(const uint8_t* song) {
  Handle h = MapHandle(song);
  // A header may name an id that is no longer a live handle; that counts as no map.
  if (!h || !IsValidHandle(h)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(h));
}

void WriteEndRecord(uint8_t* at) { MakeConductorRecord(at, kConductorEnd, 0, kConductorEndTick, 0, 0); }

bool IsEndRecord(const uint8_t* r) {
  // Both kind and tick must match, which is stricter than the walks that stop at the kind alone.
  return ConductorKind(r) == kConductorEnd && ConductorTick(r) == kConductorEndTick;
}

// Cuts a damaged map at its first kind-0 record or its last whole record and closes it with
// an end record. Returns false when the block cannot hold even the end record.
bool RepairMap(uint8_t* song) {
  Handle h = MapHandle(song);
  Size size = GetHandleSize(h);
  // A block too small for even an end record is grown to exactly one record.
  if (size < kConductorRecordSize) {
    SetHandleSize(h, kConductorRecordSize);
    if (MemError() != noErr) return false;
    size = kConductorRecordSize;
  }
  uint8_t* base = MapData(song);
  uint32_t count = MapLength(song) / kConductorRecordSize;
  // Room counts the whole records that fit while leaving a slot for the end record. Example: size
  // 35 and length 40 give count 4 and room 2, so the end record goes at byte 20 and the length
  // becomes 20.
  uint32_t room = uint32_t(size - kConductorRecordSize) / kConductorRecordSize;
  if (count > room) count = room;
  // A kind-0 record inside the stated length cuts the map there.
  for (uint32_t i = 0; i < count; ++i) {
    if (ConductorKind(base + i * kConductorRecordSize) == kConductorEnd) {
      count = i;
      break;
    }
  }
  WriteEndRecord(base + count * kConductorRecordSize);
  SetMapLength(song, count * kConductorRecordSize);
  // The repair counts as a change, which ValidateConductorMap detects through the generation.
  NoteConductorMapChanged();
  return true;
}

// Swaps the current-song pointer for the duration of a routine that works on the current
// song (the routines below never resize the song block itself).
struct CurrentSongSwap {
  uint8_t* saved;
  // The destructor restores the saved pointer on every way out of the scope.
  explicit CurrentSongSwap(uint8_t* song) : saved(gCurrentSong) { gCurrentSong = song; }
  ~CurrentSongSwap() { gCurrentSong = saved; }
};

int16_t MasterEntryVolume() {
  const uint8_t* master = GetMasterEntry();
  // 0 when there is no master entry.
  return master ? GetInstrumentVolume(master) : 0;
}

}  // namespace

// --- storage ------------------------------------------------------------------------------

uint8_t* GetSongConductorMap(uint8_t* song) {
  uint8_t* base = MapData(song);
  if (!base) return gEmptyConductorMap;
  uint32_t length = MapLength(song);
  uint32_t size = uint32_t(GetHandleSize(MapHandle(song)));
  // Three conditions must all hold: the length is a whole number of records, an end record fits
  // behind it inside the block, and the record there is an end record. Example: length 30 in a
  // 40-byte block with an end record at byte 30 is returned as it is.
  if (length % kConductorRecordSize == 0 && length + kConductorRecordSize <= size &&
      IsEndRecord(base + length))
    return base;
  // When the block cannot even grow to one record, callers get the empty map.
  if (!RepairMap(song)) return gEmptyConductorMap;
  return MapData(song);
}

uint8_t* GetConductorMap() { return GetSongConductorMap(gCurrentSong); }

const uint8_t* PeekSongConductorMap(const uint8_t* song, int32_t* count) {
  *count = 0;
  const uint8_t* base = MapData(song);
  if (!base) return gEmptyConductorMap;
  uint32_t records = MapLength(song) / kConductorRecordSize;
  uint32_t room = uint32_t(GetHandleSize(MapHandle(song))) / kConductorRecordSize;
  // Room here does not reserve a slot for an end record, so the block may end right after the
  // counted records, and callers bound their walks by count.
  if (records > room) records = room;
  if (records > uint32_t(INT32_MAX)) records = uint32_t(INT32_MAX);
  uint32_t k = 0;
  while (k < records && ConductorKind(base + k * kConductorRecordSize) != kConductorEnd) ++k;
  *count = int32_t(k);
  return base;
}

int32_t CountConductorRecords(uint8_t* song) {
  uint8_t* base = GetSongConductorMap(song);
  if (base == gEmptyConductorMap) return 0;
  // Counts from the stated length, which GetSongConductorMap has made a whole number of records
  // ending on an end record.
  return int32_t(MapLength(song) / kConductorRecordSize);
}

OSErr ValidateConductorMap(uint8_t* song) {
  if (!song || !MapHandle(song)) return noErr;
  // An id that is not a live handle is dropped from the header and reported as a repair.
  if (!MapData(song)) {
    WriteU32BE(song + kSongConductorMap, 0);
    SetMapLength(song, 0);
    return paramErr;
  }
  // A changed generation after GetSongConductorMap shows that it repaired the map.
  uint32_t before = gConductorMapGeneration;
  uint8_t* base = GetSongConductorMap(song);
  bool repaired = before != gConductorMapGeneration;
  uint32_t length = MapLength(song);
  for (uint32_t at = 0; base != gEmptyConductorMap && at < length; at += kConductorRecordSize) {
    // A kind-0 record inside the length is rewritten as a full end record, and the map is cut
    // there.
    if (ConductorKind(base + at) == kConductorEnd) {
      WriteEndRecord(base + at);
      SetMapLength(song, at);
      repaired = true;
      break;
    }
  }
  // ResetConductorMap works on gCurrentSong, hence the swap; the empty map's kind 0 never triggers
  // this.
  if (ConductorKind(base) >= kConductorFirstInvalidKind) {
    CurrentSongSwap swap(song);
    ResetConductorMap();
    repaired = true;
  }
  if (repaired) NoteConductorMapChanged();
  PublishConductorMap(song);  // the real-time threads read the map as it now stands
  return repaired ? paramErr : noErr;
}

OSErr AllocateConductorMap(Size size) {
  uint8_t* song = gCurrentSong;
  if (!song) return paramErr;
  // At least one record, so the end record always fits.
  if (size < kConductorRecordSize) size = kConductorRecordSize;
  Handle old = MapHandle(song);
  Handle h = NewHandleClearWithReserve(size);
  OSErr err = gLastMemError;
  // The old handle is kept when the undo ring holds it.
  if (old && !IsHandleInUndoRing(old) && IsValidHandle(old)) DisposeHandle(old);
  WriteU32BE(song + kSongConductorMap, h.id);
  SetMapLength(song, 0);
  // When the real-time threads were told the old map is current, they are given the new id in its
  // place.
  if (old.id != 0 && GetPublishedCurrentSongMap() == old.id) PublishCurrentSongMap(h.id);
  // A cleared block is not an end record, because the end tick is not 0, so one is written.
  if (h) WriteEndRecord(reinterpret_cast<uint8_t*>(*h));
  // The new map has no copy yet: it is published now, and an edit under way defers its
  // later changes in place of the old map's.
  bool replacesDeferred = gConductorEditDepth > 0 && old.id != 0 && old.id == gDeferredMap;
  if (replacesDeferred) gDeferredMap = 0;
  NoteConductorMapChanged();
  if (replacesDeferred) gDeferredMap = h.id;
  if (h) return noErr;
  // The allocator may leave no error code after a failed allocation; memFullErr is reported then.
  return err != noErr ? err : OSErr(memFullErr);
}

void ResetConductorMap() {
  if (!gCurrentSong) return;
  // 200 bytes are tried first, then one record, and the text is shown only when both fail.
  if (AllocateConductorMap(kConductorResetSize) != noErr &&
      AllocateConductorMap(kConductorRecordSize) != noErr)
    ReportAppErrorText(kConductorMapMemoryText);
  // At tick 1 this writes the state's meter into the header; a paramErr for 0 beats per bar is not
  // checked.
  StoreMeterAt(1);
}

void WriteConductorEndRecord(uint8_t* at) {
  WriteEndRecord(at);
  uint8_t* base = MapData(gCurrentSong);
  // The length is set only when at lies at or past the map's start.
  if (base && at >= base) SetMapLength(gCurrentSong, uint32_t(at - base));
  NoteConductorMapChanged();
}

uint8_t* FindConductorRecordAt(int32_t tick, uint8_t* from) {
  uint8_t* r = from;
  while (ConductorKind(r) != kConductorEnd && ConductorTick(r) < tick) r += kConductorRecordSize;
  return r;
}

OSErr SetConductorRecord(int32_t tick, uint8_t* record) {
  uint8_t* song = gCurrentSong;
  if (!song || !MapData(song)) return noErr;
  // The caller's buffer receives the flag and the tick too.
  record[kConductorFlagsOffset] |= gConductorRecordFlag;
  WriteI32BE(record + kConductorTickOffset, tick);
  uint8_t copy[kConductorRecordSize];
  // The copy keeps the stored bytes intact if record lies inside the map block, which the steps
  // below move or resize.
  std::memcpy(copy, record, sizeof copy);
  uint8_t kind = ConductorKind(copy);
  // An end-kind record would cut the map, and higher kinds are not records at all.
  if (kind == kConductorEnd || kind >= kConductorFirstInvalidKind) return paramErr;

  uint8_t* base = GetSongConductorMap(song);
  if (base == gEmptyConductorMap) return noErr;
  Handle h = MapHandle(song);
  uint32_t length = MapLength(song);
  Size size = GetHandleSize(h);
  // Room is needed for the new record plus the end record behind it. Example: length 80 in a
  // 100-byte block fits, while length 90 grows the block to 200 bytes.
  if (uint32_t(size) < length + 2 * kConductorRecordSize) {
    OSErr err = SetHandleSizeWithReserve(h, size + kConductorGrowBytes);
    if (err != noErr) {
      AlertInsufficientMemory(err);
      return err;
    }
    // Resizing may move the block, so base is read again.
    base = MapData(song);
  }
  // Records are mostly written in time order: past the last record there is nothing to
  // search.
  uint8_t* r = base + length;
  // When the last record lies before tick, r stays on the end record's slot and the record is
  // appended; an equal tick takes the search so that a record of the same kind can be replaced.
  if (length == 0 || ConductorTick(r - kConductorRecordSize) >= tick)
    r = FindConductorRecordAt(tick, base);
  for (uint8_t* q = r; ConductorKind(q) != kConductorEnd && ConductorTick(q) == tick;
       q += kConductorRecordSize) {
    if (ConductorKind(q) == kind) {
      std::memcpy(q, copy, sizeof copy);
      NoteConductorMapChanged();
      return noErr;
    }
  }
  uint8_t* end = base + length;
  // The new record goes in front of the records already at tick, and the end record is rewritten
  // one slot later.
  std::memmove(r + kConductorRecordSize, r, size_t(end - r));
  std::memcpy(r, copy, sizeof copy);
  WriteEndRecord(end + kConductorRecordSize);
  SetMapLength(song, length + kConductorRecordSize);
  NoteConductorMapChanged();
  return noErr;
}

void DeleteConductorRecord(uint8_t* record) {
  uint8_t* song = gCurrentSong;
  uint8_t* base = MapData(song);
  // Pointers before the map and the end record itself are ignored.
  if (!base || record < base || ConductorKind(record) == kConductorEnd) return;
  uint32_t length = MapLength(song);
  uint8_t* end = base + length;
  if (record >= end) return;
  // The records behind move down one slot, and a fresh end record closes the shortened map.
  std::memmove(record, record + kConductorRecordSize, size_t(end - record - kConductorRecordSize));
  WriteEndRecord(end - kConductorRecordSize);
  SetMapLength(song, length - kConductorRecordSize);
  NoteConductorMapChanged();
}

void DeleteConductorRecordsInRange(uint8_t kind) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  // This writes into the shared range, so callers see the lowered end afterwards.
  if (gConductorRange[1] == kConductorEndTick) gConductorRange[1] = kConductorEndTick - 1;
  uint8_t* base = GetConductorMap();
  if (base == gEmptyConductorMap) return;
  // One pass: the records kept in the range close up, then the records behind it follow
  // (deleting one by one would move the rest of the map once a record).
  uint8_t* r = FindConductorRecordAt(gConductorRange[0], base);
  uint8_t* kept = r;
  for (; ConductorKind(r) != kConductorEnd && ConductorTick(r) <= gConductorRange[1]; r += kConductorRecordSize) {
    if (ConductorKind(r) == kind) continue;
    if (kept != r) std::memmove(kept, r, kConductorRecordSize);
    kept += kConductorRecordSize;
  }
  // Nothing matched, so the map is left untouched and no change is noted.
  if (kept == r) return;
  uint8_t* end = base + MapLength(gCurrentSong);
  std::memmove(kept, r, size_t(end - r));
  // The new length is the old one minus the bytes dropped. Example: length 50 with two records
  // removed leaves length 30.
  uint32_t length = uint32_t(end - base) - uint32_t(r - kept);
  WriteEndRecord(base + length);
  SetMapLength(gCurrentSong, length);
  NoteConductorMapChanged();
}

void DeleteMeterChangesInRange() { DeleteConductorRecordsInRange(kConductorMeter); }
void DeleteKeySignaturesInRange() { DeleteConductorRecordsInRange(kConductorKey); }
void DeleteTempoChangesInRange() {
  // The audio idle hook runs before the tempo records go.
  CallAudioIdleHook();
  DeleteConductorRecordsInRange(kConductorTempo);
}

void SortConductorMap() {
  // Bubble sort whose bound shrinks to the last swap; the strict comparison never swaps equal
  // ticks. Example: 300, 100, 200 becomes 100, 200, 300 in the first pass, and the second pass
  // finds nothing to swap.
  uint8_t* base = GetConductorMap();
  int32_t count = CountConductorRecords(gCurrentSong);
  if (count < 2) return;
  uint8_t swap[kConductorRecordSize];
  int32_t last = count - 1;
  while (last > 0) {
    int32_t lastSwap = 0;
    for (int32_t j = 0; j < last; ++j) {
      uint8_t* a = base + j * kConductorRecordSize;
      uint8_t* b = a + kConductorRecordSize;
      if (ConductorTick(a) > ConductorTick(b)) {
        std::memcpy(swap, a, sizeof swap);
        std::memcpy(a, b, sizeof swap);
        std::memcpy(b, swap, sizeof swap);
        lastSwap = j;
      }
    }
    last = lastSwap;
  }
  // Noted even when nothing moved.
  NoteConductorMapChanged();
}

int32_t GetConductorEndTick() {
  int32_t count = CountConductorRecords(gCurrentSong);
  if (count == 0) return 0;
  uint8_t* last = GetConductorMap() + (count - 1) * kConductorRecordSize;
  // The tick after the last record, taken from the stated length.
  return ConductorTick(last) + 1;
}

void StoreConductorEndTick() {
  if (gCurrentSong) WriteU32BE(gCurrentSong + kSongConductorEnd, uint32_t(GetConductorEndTick()));
}

bool StoreConductorEndTickAtLeast(int32_t tick) {
  int32_t end = GetConductorEndTick();
  bool selection = HasTimeSelection();
  // The tick raises the end only while a time selection exists.
  if (selection && tick > end) end = tick;
  if (gCurrentSong) WriteU32BE(gCurrentSong + kSongConductorEnd, uint32_t(end));
  return selection;
}

bool HasTempoChanges() {
  if (!gCurrentSong) return false;
  uint16_t tempo = ReadU16BE(gCurrentSong + kSongTempo);
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (ConductorKind(r) == kConductorTempo && ConductorValue(r) != tempo) return true;
  return false;
}

// --- setting values ---------------------------------------------------------------------------

OSErr SetMeterAt(int32_t tick) {
  uint8_t* song = gCurrentSong;
  if (!song) return noErr;
  const ConductorState& s = gConductorState;
  // The header stores beats per bar and ticks per beat; ticks per bar is not stored there.
  if (tick <= 1) {
    song[kSongBeatsPerBar] = uint8_t(s.beatsPerBar);
    WriteU16BE(song + kSongTicksPerBeat, uint16_t(s.ticksPerBeat));
    NoteConductorMapChanged();
    return noErr;
  }
  uint8_t r[kConductorRecordSize];
  // Beats are masked to 7 bits so they never set the selected bit; ticks per bar is cut to 16 bits
  // and recovered by ApplyConductorRecord.
  MakeConductorRecord(r, kConductorMeter, uint8_t(s.beatsPerBar) & kConductorBeatsMask, tick,
                      uint16_t(s.ticksPerBeat), uint16_t(s.ticksPerBar));
  return SetConductorRecord(tick, r);
}

void DeriveTicksPerBeat() {
  if (gConductorState.beatsPerBar != 0)
    gConductorState.ticksPerBeat = gConductorState.ticksPerBar / gConductorState.beatsPerBar;
}

OSErr StoreMeterAt(int32_t tick) {
  if (gConductorState.beatsPerBar == 0) return paramErr;
  DeriveTicksPerBeat();
  return SetMeterAt(tick);
}

int32_t ClampTempo(int32_t tempo) {
  if (tempo < kMinTempo) return kMinTempo;
  if (tempo > kMaxTempo) return kMaxTempo;
  return tempo;
}

OSErr SetTempoAt(int32_t tempo, int32_t tick) {
  // The global state changes even when there is no song and at tick 1.
  gConductorState.tempo = uint32_t(tempo);
  gConductorState.scaledTempo = ScaleTempoValue(tempo, 0);
  uint8_t* song = gCurrentSong;
  if (!song) return noErr;
  if (tick <= 1) {
    WriteU16BE(song + kSongTempo, uint16_t(tempo));
    NoteConductorMapChanged();
    return noErr;
  }
  uint8_t r[kConductorRecordSize];
  MakeConductorRecord(r, kConductorTempo, 0, tick, uint16_t(tempo), 0);
  return SetConductorRecord(tick, r);
}

OSErr SetTempoIfChanged(int32_t tempo, int32_t tick) {
  // Compares against the running state, not the map's value at tick.
  if (gConductorState.tempo == uint32_t(tempo)) return noErr;
  return SetTempoAt(tempo, tick);
}

OSErr SetKeySignatureAt(int32_t tick) {
  uint8_t* song = gCurrentSong;
  if (!song) return noErr;
  if (tick <= 1) {
    song[kSongKey] = gConductorState.key;
    NoteConductorMapChanged();
    return noErr;
  }
  uint8_t r[kConductorRecordSize];
  // The key code goes in the high byte, so byte +6 holds it and +7 is 0, which is the byte
  // ApplyConductorRecord reads.
  MakeConductorRecord(r, kConductorKey, 0, tick, uint16_t(gConductorState.key << 8), 0);
  return SetConductorRecord(tick, r);
}

OSErr SetMasterVolumeAt(int32_t level, int32_t tick) {
  uint8_t r[kConductorRecordSize];
  // Master volume is always a record, even at tick 1.
  MakeConductorRecord(r, kConductorMasterVolume, 0, tick, uint16_t(level), 0);
  return SetConductorRecord(tick, r);
}

OSErr InsertConductorRecordAt(uint8_t* record, int32_t tick) {
  uint8_t copy[kConductorRecordSize];
  std::memcpy(copy, record, sizeof copy);
  // The record is applied to the global state first, and each setter rebuilds the record from that
  // state, so only the fields the setter takes survive.
  ApplyConductorRecord(copy, &gConductorState);
  switch (ConductorKind(copy)) {
    case kConductorMeter: {
      OSErr err = StoreMeterAt(tick);
      // After a meter is stored, the meter changes are snapped to bars.
      SnapMeterChangesToBars();
      return err;
    }
    case kConductorTempo:
      return SetTempoAt(int32_t(gConductorState.tempo), tick);
    case kConductorKey:
      return SetKeySignatureAt(tick);
    case kConductorMasterVolume:
      return SetMasterVolumeAt(gConductorState.masterVolume, tick);
    default:
      return noErr;
  }
}

// --- reading the state ----------------------------------------------------------------------

void ApplyConductorRecord(const uint8_t* record, ConductorState* state) {
  // End records and unknown kinds leave the state untouched.
  switch (ConductorKind(record)) {
    case kConductorMeter: {
      ConductorRecordView r(const_cast<uint8_t*>(record));
      state->beatsPerBar = r.BeatsPerBar();
      state->ticksPerBeat = r.TicksPerBeat();
      // A bar longer than 65535 ticks does not fit the stored u16: take the product when
      // the stored value is its low half.
      int32_t product = state->beatsPerBar * state->ticksPerBeat;
      state->ticksPerBar = r.TicksPerBar();
      // Example: 4 beats of 20000 ticks give 80000, whose low half is 14464; a stored 14464
      // therefore yields 80000.
      if (product > 0xFFFF && (product & 0xFFFF) == state->ticksPerBar) state->ticksPerBar = product;
      break;
    }
    case kConductorTempo:
      state->tempo = ConductorValue(record);
      state->scaledTempo = ScaleTempoValue(int32_t(state->tempo), 0);
      break;
    case kConductorKey:
      state->key = record[kConductorValueOffset];
      break;
    case kConductorMasterVolume:
      state->masterVolume = int16_t(ConductorValue(record));
      // Points into the map, so it is valid only until the map changes.
      state->masterVolumeRecord = record;
      break;
    default:
      break;
  }
}

void InitMeterFromSong(const uint8_t* song, ConductorState* state) {
  if (!song) return;
  int32_t beats = song[kSongBeatsPerBar];
  int32_t ticks = ReadU16BE(song + kSongTicksPerBeat);
  // Zeros become 1, so ticks per bar is at least 1; a null song leaves the state as it was.
  state->beatsPerBar = beats ? beats : 1;
  state->ticksPerBeat = ticks ? ticks : 1;
  state->ticksPerBar = state->beatsPerBar * state->ticksPerBeat;
}

uint8_t* GetConductorStateAt(int32_t tick) {
  return GetConductorStateAtInSong(tick, gCurrentSong, &gConductorState);
}

namespace {

// The header's meter, tempo and key in state.
void LoadHeaderState(const uint8_t* song, ConductorState* state) {
  InitMeterFromSong(song, state);
  if (song) {
    state->tempo = ReadU16BE(song + kSongTempo);
    state->scaledTempo = ScaleTempoValue(int32_t(state->tempo), 0);
    state->key = song[kSongKey];
  }
}

const uint8_t* ApplyChangesAt(const uint8_t* record, int32_t tick, ConductorState* state) {
  const uint8_t* r = record;
  // Meters and keys at tick are skipped, so they take effect only after tick.
  for (; ConductorKind(r) != kConductorEnd && ConductorTick(r) == tick; r += kConductorRecordSize) {
    uint8_t kind = ConductorKind(r);
    if (kind == kConductorTempo || kind == kConductorMasterVolume) ApplyConductorRecord(r, state);
  }
  return r;
}

// Applies the records from r on that lie before tick, then the tempo and master-volume
// records at tick; returns the first record at or after tick.
const uint8_t* WalkStateTo(const uint8_t* r, int32_t tick, ConductorState* state) {
  while (ConductorKind(r) != kConductorEnd && ConductorTick(r) < tick) {
    ApplyConductorRecord(r, state);
    r += kConductorRecordSize;
  }
  // The returned pointer stays at the first record at or after tick, in front of the changes just
  // applied.
  ApplyChangesAt(r, tick, state);
  return r;
}

}  // namespace

uint8_t* GetConductorStateAtInSong(int32_t tick, uint8_t* song, ConductorState* state) {
  // Header values come first, then the master entry's volume, then the records; masterVolumeRecord
  // stays null unless a master-volume record is applied.
  LoadHeaderState(song, state);
  state->masterVolumeRecord = nullptr;
  state->masterVolume = MasterEntryVolume();
  return const_cast<uint8_t*>(WalkStateTo(GetSongConductorMap(song), tick, state));
}

void ReadConductorStateAt(int32_t tick, const uint8_t* song, ConductorState* state) {
  HeldConductorMap map(song);
  LoadHeaderState(map.HeaderOr(song), state);
  // Master volume starts at 0 here instead of the master entry's volume.
  state->masterVolume = 0;
  WalkStateTo(map.Records(), tick, state);
  state->masterVolumeRecord = nullptr;  // the copy is not the map
}

uint8_t* ApplyChangesAtTick(uint8_t* record, int32_t tick, ConductorState* state) {
  return const_cast<uint8_t*>(ApplyChangesAt(record, tick, state));
}

uint8_t GetKeySignatureBefore(int32_t tick, uint8_t* song, ConductorState* state) {
  // Only keys strictly before tick count; a null song keeps the state's key and walks the empty
  // map.
  if (song) state->key = song[kSongKey];
  for (uint8_t* r = GetSongConductorMap(song);
       ConductorKind(r) != kConductorEnd && ConductorTick(r) < tick; r += kConductorRecordSize)
    if (ConductorKind(r) == kConductorKey) state->key = r[kConductorValueOffset];
  return state->key;
}

uint8_t* LoadSongTempo(uint8_t* song, ConductorState* state) {
  // Header tempo only; the map's start is returned so the caller can walk from the header value.
  if (song) {
    state->tempo = ReadU16BE(song + kSongTempo);
    state->scaledTempo = ScaleTempoValue(int32_t(state->tempo), 0);
  }
  return GetSongConductorMap(song);
}

uint8_t* LoadSongKey(uint8_t* song, ConductorState* state) {
  // Header key only; a null song leaves the key unchanged and returns the empty map.
  if (song) state->key = song[kSongKey];
  return GetSongConductorMap(song);
}

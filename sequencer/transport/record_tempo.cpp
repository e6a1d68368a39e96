/*
 * Turns the tempos that a followed clock measured during a record pass into tempo changes.
 * PrepareTempoTake readies and empties the shared gTempoRecordBuffer when the pass starts. At the
 * end, ApplyTempoTake copies the (tick, tempo) entries out of that buffer, empties it and reads
 * the tempo in force at the range start. WriteTempoTake then runs through
 * ChangeTracksForRecordPass and rewrites the tempo map between the range ends.
 */
#include "sequencer/transport/record_tempo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_merge.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"

namespace {

// A followed clock measures a tempo every 12 clocks (half a beat): this is over an hour at 120.
constexpr uint32_t kTempoTakeEntries = 8192;

// Holds a copy of the range and entries, so that WriteTempoTake reads refCon and never the buffer
// the input thread writes.
struct TempoTake {
  uint32_t from, to;
  int32_t startTempo;
  std::vector<std::pair<uint32_t, uint16_t>> entries;
};

OSErr WriteTempoTake(void* refCon) {
  const auto* take = static_cast<const TempoTake*>(refCon);
  // The conductor lock state is saved and restored around the edit of gConductorRange, which tells
  // DeleteTempoChangesInRange what to clear.
  ConductorLockState lock;
  SaveConductorLockState(&lock);
  gConductorRange[0] = int32_t(take->from);
  gConductorRange[1] = int32_t(take->to);
  DeleteTempoChangesInRange();
  OSErr err = SetTempoAt(take->startTempo, int32_t(take->from));
  int32_t last = take->startTempo;
  for (const auto& [tick, tempo] : take->entries) {
    // The first error ends the writing; the lock state is still restored.
    if (err != noErr) break;
    // last moves only on a written tempo, so measured 120, 120, 121 after a start of 120 writes
    // 121 alone.
    if (tempo == last || tempo < kTempoTableFirst || tempo > kTempoTableLast) continue;
    // A tick measured outside the range is moved to its nearer end.
    err = SetTempoAt(tempo, int32_t(std::clamp(tick, take->from, take->to)));
    last = tempo;
  }
  RestoreConductorLockState(&lock);
  return err;
}

}  // namespace

void PrepareTempoTake() {
  if (!(gMidiInputFlags & kInputRecordTempo)) return;
  TempoRecordBuffer& buffer = gTempoRecordBuffer;
  if (!buffer.entries) {
    if (SetTempoRecordCapacity(&buffer, kTempoTakeEntries) != noErr) return;
    HLock(buffer.entries);
  }
  // The release store lets the input thread see the buffer empty before the pass writes to it.
  buffer.count.store(0, std::memory_order_release);
}

OSErr ApplyTempoTake(uint32_t from, uint32_t to) {
  TempoRecordBuffer& buffer = gTempoRecordBuffer;
  const uint32_t recorded = buffer.count.load(std::memory_order_acquire);
  if (!(gMidiInputFlags & kInputRecordTempo) || !buffer.entries || recorded == 0 || !gCurrentSong) return noErr;
  // from is never below 1 and to never below from, so a from of 0 becomes 1.
  TempoTake take{std::max<uint32_t>(from, 1), 0, 0, {}};
  take.to = std::max(to, take.from);
  // More tempos may have been counted than the buffer holds; only the stored ones are read.
  const uint32_t count = std::min(recorded, buffer.capacity.load(std::memory_order_acquire));
  const uint8_t* at = reinterpret_cast<const uint8_t*>(*buffer.entries);
  for (uint32_t i = 0; i < count; ++i, at += kTempoRecordSize) take.entries.emplace_back(ReadU32BE(at), ReadU16BE(at + 4));
  // The buffer is emptied as soon as it is copied, whatever the write answers.
  buffer.count.store(0, std::memory_order_release);
  GetConductorStateAt(int32_t(take.from));
  take.startTempo = int32_t(gConductorState.tempo & 0xFFFF);
  OSErr err = ChangeTracksForRecordPass(WriteTempoTake, &take);
  // The end tick, markers and panel are refreshed even when the write failed.
  StoreConductorEndTick();
  RefreshMarkers(1);
  if (err == noErr) SetSongModified();
  InvalidateInfoPanel();  // the counter shows the tempo
  return err;
}

/*
 * Builds and reads the chained waveform overview blocks. While a block is computed, entries are
 * gathered in the append state's stage. Batches of 512 entries are copied into the handle, which
 * grows 8192 bytes at a time. Stretches without waveform become (255, n) runs. FinishOverviewBlock
 * flushes the stage, sets the count and trims the block. The lookups sum entry ticks from tick 1.
 * The drawing lookup resumes from a position cached in the block's header. The state's capacity
 * must match the block's real size for the growth to be correct.
 */
#include "media/overview/overview_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"

namespace {

uint8_t* BlockBytes(Handle block) { return reinterpret_cast<uint8_t*>(*block); }

// Writes the gathered entries into the block, growing it by 8192 bytes at a time until they
// fit; false when it cannot grow (the block is then disposed).
bool FlushStaged(OverviewAppendState* state) {
  // When nothing is staged there is nothing to write; the result only says whether the block still
  // exists.
  if (!state->block || state->staged == 0) return state->block != Handle();
  // count already includes the staged entries. For example, 4100 entries need 80 + 8200 = 8280
  // bytes, so a capacity of 8272 grows to 16464.
  int32_t needed = kOverviewHeaderBytes + state->count * 2;
  int32_t capacity = state->capacity;
  while (capacity < needed) capacity += kOverviewGrowBytes;
  if (capacity != state->capacity) {
    if (SetHandleSizeWithReserve(state->block, capacity) != noErr) {
      // After a failure the block is disposed and the staged entries are dropped, so every later
      // append finds no block and returns early.
      DisposeHandle(state->block);
      state->block = Handle();
      state->staged = 0;
      return false;
    }
    state->capacity = capacity;
  }
  // The staged entries are the last ones counted. With count 1024 and 512 staged, they go to entry
  // 512, at byte 80 + 1024.
  int32_t first = state->count - state->staged;
  std::memcpy(BlockBytes(state->block) + kOverviewHeaderBytes + first * 2, state->stage, size_t(state->staged) * 2);
  state->staged = 0;
  return true;
}

// Gathers one entry; a full batch goes to the block first.
inline bool PutEntry(OverviewAppendState* state, uint8_t first, uint8_t second) {
  if (state->staged == kOverviewStagedEntries && !FlushStaged(state)) return false;
  state->stage[2 * state->staged] = first;
  state->stage[2 * state->staged + 1] = second;
  ++state->staged;
  ++state->count;
  return true;
}

// Writes runs for all ticks but the last n kept (0 or 1), returns false when the block is gone.
bool PutRuns(OverviewAppendState* state, int32_t* ticks, int32_t keep) {
  // With keep 1, a single tick is left for the data entry. For 600 ticks this writes runs of 255,
  // 255 and 89, leaving 1 tick. Two ticks fail the test, so both become data entries. With keep 0,
  // everything becomes runs: 300 ticks give 255 and 45.
  while (*ticks > keep + 1 || (keep == 0 && *ticks > 0)) {
    int32_t run = std::min(*ticks - keep, kOverviewLongestRun);
    if (!PutEntry(state, kOverviewRunMark, uint8_t(run))) return false;
    *ticks -= run;
  }
  return true;
}

}  // namespace

int16_t OverviewBlockChannels(Handle block) { return block ? ReadI16BE(BlockBytes(block) + kOverviewChannelsAt) : 0; }

int32_t OverviewBlockCount(Handle block) { return block ? ReadI32BE(BlockBytes(block) + kOverviewCountAt) : 0; }

Handle OverviewBlockNext(Handle block) {
  // The link is stored as the handle's 32-bit id.
  return block ? Handle(ReadU32BE(BlockBytes(block) + kOverviewNextAt)) : Handle();
}

void SetOverviewBlockCount(Handle block, int32_t count) {
  uint8_t* p = BlockBytes(block);
  // Clearing the drawing cache makes the next drawing walk start again from tick 1.
  WriteI32BE(p + kOverviewCountAt, std::max(count, 0));
  WriteI32BE(p + kOverviewDrawTickAt, 0);
  WriteI32BE(p + kOverviewDrawIndexAt, 0);
}

void SetOverviewBlockNext(Handle block, Handle next) {
  uint8_t* p = BlockBytes(block);
  WriteU32BE(p + kOverviewNextAt, next.id);
  WriteU32BE(p + kOverviewNextPadAt, 0);
}

Handle OverviewBlockForChannel(Handle chain, int32_t channel) {
  Handle block = chain;
  // A channel past the end of the chain stops the walk at a null handle.
  for (int32_t i = 0; i < channel && block; ++i) block = OverviewBlockNext(block);
  return block;
}

int32_t CountOverviewBlocks(Handle chain) {
  int32_t n = 0;
  for (Handle b = chain; b; b = OverviewBlockNext(b)) ++n;
  return n;
}

Handle NewOverviewBlock(int16_t channels) {
  // The block comes zero-filled, so its count, both scan caches and the next link start at 0.
  Handle block = NewHandleClearWithReserve(kOverviewNewBlockBytes);
  if (block) WriteI16BE(BlockBytes(block) + kOverviewChannelsAt, channels);
  return block;
}

void DisposeOverviewBlocks(Handle first) {
  while (first) {
    // The link is read before disposing, because it is stored inside the block.
    Handle next = OverviewBlockNext(first);
    DisposeHandle(first);
    first = next;
  }
}

void AppendOverviewTicks(OverviewAppendState* state, int32_t ticks, int32_t low, int32_t high) {
  // lastTick moves forward even when there is no block, so tick positions stay in step.
  state->lastTick += ticks;
  if (!state->block || ticks <= 0) return;
  high = std::min(high, 255);
  // Clipping keeps first + second at most 255, so the entry stays a data entry. For example, low
  // -5 and high 300 give (0, 255).
  low = std::clamp(low, 0, high);
  if (!PutRuns(state, &ticks, 1)) return;
  while (ticks-- > 0) {
    if (!PutEntry(state, uint8_t(low), uint8_t(high - low))) return;
  }
}

void AppendOverviewDataEntries(OverviewAppendState* state, const uint8_t* entries, int32_t n) {
  state->lastTick += n;
  while (state->block && n > 0) {
    if (state->staged == kOverviewStagedEntries && !FlushStaged(state)) return;
    // The copy is limited to the stage's free room. With 500 staged and n = 40, 12 entries are
    // copied now and the stage is flushed on the next pass.
    int32_t m = std::min(n, kOverviewStagedEntries - state->staged);
    std::memcpy(state->stage + 2 * state->staged, entries, size_t(m) * 2);
    state->staged += m;
    state->count += m;
    entries += 2 * m;
    n -= m;
  }
}

void AppendOverviewSilence(OverviewAppendState* state, int32_t ticks) {
  state->lastTick += ticks;
  // With keep 0, every tick goes into a run and no data entry is written.
  if (state->block && ticks > 0) PutRuns(state, &ticks, 0);
}

bool FlushOverviewEntries(OverviewAppendState* state) { return FlushStaged(state); }

void FinishOverviewBlock(OverviewAppendState* state) {
  if (!FlushStaged(state)) return;
  SetOverviewBlockCount(state->block, state->count - 1);
  SetHandleSize(state->block, kOverviewHeaderBytes + state->count * 2);
  state->capacity = kOverviewHeaderBytes + state->count * 2;
}

int32_t FindOverviewEntry(Handle block, int32_t tick, int32_t* offset) {
  const uint8_t* p = BlockBytes(block);
  int32_t count = ReadI32BE(p + kOverviewCountAt);
  // The first entry begins at tick 1, and at is always the tick where entry i begins.
  int32_t at = 1;
  int32_t i = 0;
  // For example, take the entries data, (255, 10), data, and tick 5. The walk reaches at = 2 and
  // then at = 12, stops at entry 2, and returns 12 with offset 84.
  for (; i < count && at < tick; ++i) at += OverviewEntryTicks(p + kOverviewHeaderBytes + i * 2);
  *offset = kOverviewHeaderBytes + i * 2;
  return at;
}

int32_t FindOverviewEntryForDrawing(Handle block, int32_t tick, int32_t* offset) {
  uint8_t* p = BlockBytes(block);
  int32_t count = ReadI32BE(p + kOverviewCountAt);
  int32_t at = ReadI32BE(p + kOverviewDrawTickAt);
  int32_t i = ReadI32BE(p + kOverviewDrawIndexAt);
  // The cache is ignored when it is unset (0), lies beyond tick, or holds an index out of range.
  // Otherwise the walk resumes there, which makes drawing that moves forward quick.
  if (at < 1 || at > tick || i < 0 || i > count) at = 1, i = 0;
  for (; i < count && at < tick; ++i) at += OverviewEntryTicks(p + kOverviewHeaderBytes + i * 2);
  // The position reached is saved so that the next call can continue from it.
  WriteI32BE(p + kOverviewDrawTickAt, at);
  WriteI32BE(p + kOverviewDrawIndexAt, i);
  *offset = kOverviewHeaderBytes + i * 2;
  return at;
}

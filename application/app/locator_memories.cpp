#include "application/app/locator_memories.h"

#include <cstdint>

#include "editors/follow/play_cursor.h"
#include "platform/memory/byte_order.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_start_tasks.h"
#include "application/app/song_switch.h"
#include "song/events/play_range.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"

LocatorMemory gLocatorMemories[kLocatorMemoryCount] = {};

namespace {

TimePosition FromClock(const ClockPosition& p) { return TimePosition{p.tick, p.sample, p.rate}; }

TimePosition ReadPosition(const uint8_t* at) {
  return TimePosition{ReadU32BE(at), uint64_t(ReadU32BE(at + 4)), ReadF32BE(at + 8)};
}

void WritePosition(uint8_t* at, const TimePosition& p) {
  WriteU32BE(at, p.tick);
  WriteU32BE(at + 4, uint32_t(p.sample));
  WriteF32BE(at + 8, p.rate);
}

// A pair the clock can play as a range: its left tick from 1 and not past the right one,
// both within the song's tick range. A memory holds only such a pair.
bool IsPlayablePair(const LocatorMemory& m) {
  return m.left.tick >= 1 && m.left.tick <= m.right.tick && m.right.tick <= uint32_t(INT32_MAX);
}

void Store(int16_t n) {
  LocatorMemory stored{FromClock(gClockPlayRange[0]), FromClock(gClockPlayRange[1])};
  // Locators that were never set (left tick 0) or make no range are not stored: memory n
  // and the song keep what they hold, and no button lights for an empty memory.
  if (!IsPlayablePair(stored)) {
    gLocatorMatchMask &= uint8_t(~kLocatorStoreArmed);
    return;
  }
  gLocatorMatchMask = uint8_t((gLocatorMatchMask & ~kLocatorStoreArmed) | (1u << n));
  LocatorMemory& m = gLocatorMemories[n];
  m = stored;
  if (!gCurrentSong) return;
  uint8_t* pair = gCurrentSong + kSongLocators + kSongLocatorPairStride * n;
  WritePosition(pair, m.left);
  WritePosition(pair + kSongLocatorSize, m.right);
  // The song keeps its memories: storing one is a change of the song that a save keeps.
  SetSongModified();
}

void Recall(int16_t n) {
  const LocatorMemory& m = gLocatorMemories[n];
  if (m.left.tick == 0) {
    gLocatorMatchMask &= uint8_t(~(1u << n));
    return;
  }
  MarkEditorPanesDirty();
  SetTimeRange(m.left.tick, m.right.tick);
  LocateToPosition(0);
  CommitTimeSelection();
  int32_t tick = int32_t(gLocatePoint.tick);
  if (!IsTickVisible(tick)) ScrollToShowTick(tick);
  MarkEditorPanesDirty();
  InvalidateTrackWindow();
  InvalidateEditorAndLanes();
}

}  // namespace

void LoadLocatorMemoriesFromSong() {
  if (!gCurrentSong) return;
  for (int16_t n = 0; n < kLocatorMemoryCount; ++n) {
    const uint8_t* pair = gCurrentSong + kSongLocators + kSongLocatorPairStride * n;
    LocatorMemory m{ReadPosition(pair), ReadPosition(pair + kSongLocatorSize)};
    // A pair the song file holds that the clock cannot play is an empty memory (its bytes
    // stay in the song as they were).
    gLocatorMemories[n] = IsPlayablePair(m) ? m : LocatorMemory();
  }
}

void StoreOrRecallLocatorMemory(int16_t n, bool store) {
  if (n < 0 || n >= kLocatorMemoryCount) return;
  if (store) Store(n);
  else Recall(n);
  InvalidateLocatorButtons((store ? kLocatorStoreArmed : 0u) | (1u << n));
}

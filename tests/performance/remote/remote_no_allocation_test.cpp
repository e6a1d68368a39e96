// Matching on the MIDI input thread allocates nothing and takes no lock: whole messages go
// through the dispatcher (the remote control's matcher, rewrites, queued actions, learn mode,
// a busy list) on a thread that counts every allocation and every lock it makes.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/midi_input.h"
#include "tests/audio/engine/allocation_counter.h"
#include "tests/performance/remote/lock_counter.h"
#include "tests/performance/remote/remote_fixture.h"

namespace remote_test {
namespace {

using engine_test::CountedAllocations;
using engine_test::CountedThread;

class RemoteNoAllocation : public RemoteTest {};

TEST_F(RemoteNoAllocation, TheCountersSeeWhatTheyCount) {
  std::mutex mutex;
  std::thread([&] {
    CountedThread counted;
    CountedLocks locks;
    int* volatile probe = new int(1);
    delete probe;
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_EQ(CountedAllocations(), 1u);
    EXPECT_EQ(locks.Count(), 1u);
  }).join();
}

TEST_F(RemoteNoAllocation, MatchingAllocatesNothingAndTakesNoLock) {
  SetList(kRemoteGlobalList, {{0x80, 60, 0xFF, 0, 1},
                              {0xB0, 1, 0xFF, kRemotePassThrough, 17, 0x00017F00},
                              {0xB0, 1, 0xFF, 0, 23, 5},
                              {0x90, 61, 0xFF, 0, 20, 7},
                              {0xB0, 2, 0xFF, 0, 21, 0x102},
                              {0x90, 62, 0xFF, 0, 24, 70},
                              {0xB0, 3, 0xFF, 0, 66, 0, 0, 127, 0, 16},
                              {0xB0, 4, 0xFF, 0, 53}});
  SetList(kRemoteSongList, {{0xE0, 0xFF, 0xFF, 0, 19}, {kRemoteNoteBlock, 0xFF, 0xFF, 0, 2}});
  const uint8_t messages[][3] = {{0x90, 60, 0},  {0xB0, 1, 64}, {0x90, 61, 100}, {0xB0, 2, 9},
                                 {0x90, 62, 90}, {0xB0, 3, 5},  {0xB0, 4, 127},  {0xE0, 0, 64},
                                 {0x90, 70, 1},  {0xC0, 5, 0}};
  uint64_t before = GetMemoryInUse();
  std::thread([&] {
    CountedThread counted;
    CountedLocks locks;
    for (int round = 0; round < 3; ++round) {
      for (const auto& m : messages) MidiInputDispatch(m, (m[0] & 0xF0) == 0xC0 ? 2 : 3, nullptr, 10, 0);
      if (round == 1) ArmRemoteLearn(2, 0, 127, kRemoteSongList, 0);
      if (round == 2) LockRemoteLists(kRemoteLockRaise);  // as the main thread holding the lists
    }
    EXPECT_EQ(CountedAllocations(), 0u);
    EXPECT_EQ(locks.Count(), 0u);
    EXPECT_EQ(GetMemoryInUse(), counted.MemoryBefore());
  }).join();
  LockRemoteLists(kRemoteLockRelease);
  EXPECT_EQ(GetMemoryInUse(), before);
  EXPECT_GT(Drain().size(), 10u);  // actions and messages were queued
}

}  // namespace
}  // namespace remote_test

/*
 * Checks the handle allocator: zeroed allocation, growing and shrinking, trimming a shrunk block,
 * locking, the move-on-growth debug switch, catching disposed handles, state flags, the memory
 * budget, copying and Munger edits. Most of these calls report failure through MemError rather
 * than a return value, so each step is checked there right after the call. The budget and the move
 * switch are global settings. The fixture saves both in SetUp and puts them back in TearDown, so a
 * test that changes them affects no other test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory/memory.h"

namespace {

// Restores the budget and the move switch that a test changes.
class MemoryTest : public ::testing::Test {
 protected:
  // Taken before the test body runs, so TearDown can undo whatever budget or switch the test sets.
  void SetUp() override {
    budget_ = GetMemoryBudget();
    move_ = GetHandleMoveDebug();
  }
  void TearDown() override {
    SetMemoryBudget(budget_);
    SetHandleMoveDebug(move_);
  }
  uint64_t budget_ = 0;
  bool move_ = false;
};

TEST_F(MemoryTest, NewHandleClearIsZeroedAndSized) {
  Handle h = NewHandleClear(100);
  ASSERT_TRUE(h);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 100);
  // Every one of the 100 bytes must be zero, not only the first.
  for (int i = 0; i < 100; ++i) EXPECT_EQ((*h)[i], 0);
  DisposeHandle(h);
}

TEST_F(MemoryTest, GrowthKeepsContentsAndShrinkNeverFails) {
  Handle h = NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  // Growing from 4 to 10000 bytes may move the block; the first 4 bytes must come along.
  SetHandleSize(h, 10000);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
  // Shrinking to 2 keeps the leading 2 bytes and sets no error.
  SetHandleSize(h, 2);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 2);
  EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
  DisposeHandle(h);
}

// A shrunk handle keeps its room until trimmed; trimming gives the room back to the budget,
// keeps the bytes, and the handle grows again as before. Making pages ready changes no byte.
TEST_F(MemoryTest, TrimGivesRoomBackAndPreparedPagesKeepTheirBytes) {
  // 3 << 20 is 3145728 bytes.
  constexpr Size kBig = 3 << 20;  // a block with pages of its own
  Handle h = NewHandle(kBig);
  ASSERT_TRUE(h);
  // Every 997th byte gets i mod 251, a varying value, so a page that PrepareHandlePages zeroed or
  // shifted would show up below.
  for (Size i = 0; i < kBig; i += 997) (*h)[i] = char(i % 251);
  PrepareHandlePages(h, kBig);
  bool same = true;
  for (Size i = 0; i < kBig; i += 997) same = same && (*h)[i] == char(i % 251);
  EXPECT_TRUE(same);
  const uint64_t full = GetMemoryInUse();
  SetHandleSize(h, 5000);
  EXPECT_EQ(GetMemoryInUse(), full);  // a shrink alone keeps the room
  HLock(h);
  TrimHandle(h);
  EXPECT_EQ(GetMemoryInUse(), full);  // a locked block keeps it too
  HUnlock(h);
  TrimHandle(h);
  EXPECT_EQ(MemError(), noErr);
  // Trimming must give back all but at most 8192 of the 3145728 bytes, that is at least 3137536.
  EXPECT_LE(GetMemoryInUse() + uint64_t(kBig) - 8192, full);
  ASSERT_EQ(GetHandleSize(h), 5000);
  for (Size i = 0; i < 5000; i += 997) EXPECT_EQ((*h)[i], char(i % 251)) << i;
  SetHandleSize(h, 20000);
  EXPECT_EQ(MemError(), noErr);
  // Byte 4985 (5 × 997) was written before the shrink and must survive the trim and the regrowth
  // to 20000.
  EXPECT_EQ((*h)[4985], char(4985 % 251));
  DisposeHandle(h);
}

TEST_F(MemoryTest, LockedBlockNeverMovesAndRefusesGrowthPastCapacity) {
  SetHandleMoveDebug(true);
  Handle h = NewHandle(16);
  HLock(h);
  char* before = *h;
  SetHandleSize(h, 8);  // inside the block: fine
  EXPECT_EQ(MemError(), noErr);
  // A locked block cannot move, so growing it to 1 MiB, past its 16-byte block, fails with
  // memFullErr and the size stays 8.
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 8);
  MoveHHi(h);
  EXPECT_EQ(*h, before);
  HUnlock(h);
  DisposeHandle(h);
}

TEST_F(MemoryTest, DebugModeMovesUnlockedBlocksOnEveryGrowth) {
  SetHandleMoveDebug(true);
  Handle h = NewHandle(8);
  std::memcpy(*h, "12345678", 8);
  char* before = *h;
  SetHandleSize(h, 9);  // fits the capacity, still moves
  EXPECT_NE(*h, before);
  EXPECT_EQ(std::memcmp(*h, "12345678", 8), 0);
  before = *h;
  // In debug mode MoveHHi also moves an unlocked block.
  MoveHHi(h);
  EXPECT_NE(*h, before);
  DisposeHandle(h);
}

TEST_F(MemoryTest, DisposedAndUnknownHandlesAreCaught) {
  Handle h = NewHandle(8);
  DisposeHandle(h);
  EXPECT_FALSE(IsValidHandle(h));
  EXPECT_EQ(HandleData(h), nullptr);
  EXPECT_EQ(MemError(), memWZErr);
  EXPECT_EQ(GetHandleSize(h), 0);
  DisposeHandle(h);  // twice: reported, nothing freed
  EXPECT_EQ(MemError(), memWZErr);
  // A new handle in the reused slot does not revive the old id.
  Handle again = NewHandle(8);
  EXPECT_FALSE(IsValidHandle(h));
  EXPECT_TRUE(IsValidHandle(again));
  // An arbitrary handle value and a null handle both give no data; the null one sets nilHandleErr.
  EXPECT_EQ(HandleData(Handle(0x00FFFFF0u)), nullptr);
  EXPECT_EQ(HandleData(Handle()), nullptr);
  EXPECT_EQ(MemError(), nilHandleErr);
  DisposeHandle(again);
}

TEST_F(MemoryTest, StateRoundTrips) {
  Handle h = NewHandle(8);
  // The state is read before HLock and HPurge, so setting it back clears both.
  int8_t state = HGetState(h);
  HLock(h);
  HPurge(h);
  EXPECT_TRUE(IsHandleLocked(h));
  HSetState(h, state);
  EXPECT_EQ(HGetState(h), state);
  EXPECT_FALSE(IsHandleLocked(h));
  DisposeHandle(h);
}

TEST_F(MemoryTest, BudgetGovernsMaxBlockAndRefusals) {
  // The budget sits exactly 4096 above what is in use now, so the largest block and the free total
  // are both 4096.
  SetMemoryBudget(GetMemoryInUse() + 4096);
  EXPECT_EQ(MaxBlock(), 4096);
  EXPECT_EQ(FreeMem(), 4096);
  Handle big = NewHandle(8192);
  EXPECT_FALSE(big);
  EXPECT_EQ(MemError(), memFullErr);
  Handle h = NewHandle(1024);
  ASSERT_TRUE(h);
  // The 1024-byte handle is charged exactly its size: 4096 - 1024 leaves 3072.
  EXPECT_EQ(MaxBlock(), 4096 - 1024);
  SetHandleSize(h, 100000);
  EXPECT_EQ(MemError(), memFullErr);
  // A refused growth leaves the handle at its old size.
  EXPECT_EQ(GetHandleSize(h), 1024);
  DisposeHandle(h);
  EXPECT_EQ(MaxBlock(), 4096);
}

TEST_F(MemoryTest, HandToHandCopiesAndPtrSizes) {
  Handle h = NewHandle(5);
  std::memcpy(*h, "hello", 5);
  Handle copy = h;
  // HandToHand replaces copy with a new handle that holds the same bytes and leaves h unchanged.
  ASSERT_EQ(HandToHand(&copy), noErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(std::memcmp(*copy, "hello", 5), 0);
  Ptr p = NewPtrClear(33);
  EXPECT_EQ(GetPtrSize(p), 33);
  DisposePtr(p);
  DisposeHandle(copy);
  DisposeHandle(h);
}

TEST_F(MemoryTest, MungerInsertsAndDeletes) {
  Handle h = NewHandle(6);
  std::memcpy(*h, "abcdef", 6);
  // At offset 2, with no pattern to search for, the 2 bytes "cd" give way to 3 bytes, so 6 bytes
  // become 7.
  Munger(h, 2, nullptr, 2, "XYZ", 3);  // replace "cd" by "XYZ"
  ASSERT_EQ(GetHandleSize(h), 7);
  EXPECT_EQ(std::memcmp(*h, "abXYZef", 7), 0);
  // At offset 0, 3 bytes go and nothing replaces them, so "abXYZef" loses "abX".
  Munger(h, 0, nullptr, 3, "", 0);
  ASSERT_EQ(GetHandleSize(h), 4);
  EXPECT_EQ(std::memcmp(*h, "YZef", 4), 0);
  DisposeHandle(h);
}

TEST_F(MemoryTest, EmptiedHandleStaysValidWithNoBlock) {
  Handle h = NewHandle(10);
  // EmptyHandle frees the block but keeps the handle, so *h reads null until ReallocateHandle
  // gives it a new 20-byte block.
  EmptyHandle(h);
  EXPECT_TRUE(IsValidHandle(h));
  EXPECT_EQ(*h, nullptr);
  ReallocateHandle(h, 20);
  EXPECT_NE(*h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 20);
  DisposeHandle(h);
}

}  // namespace

#include "platform/threads/lock_free_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LockFreeRing, RunTimeCapacityFifoAcrossTheWrap) {
  std::vector<LockFreeCell<int>> cells(8);
  LockFreeRing<int> ring;
  EXPECT_FALSE(ring.Attach(cells.data(), 6));
  EXPECT_FALSE(ring.Attach(cells.data(), 1));
  ASSERT_TRUE(ring.Attach(cells.data(), 8));
  EXPECT_EQ(ring.Capacity(), 8u);
  int next = 0, expected = 0, value = -1;
  for (int round = 0; round < 5; ++round) {  // 40 values through 8 cells
    while (ring.TryPush(next)) ++next;
    EXPECT_EQ(ring.Count(), 8u);
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(ring.TryPop(&value));
      EXPECT_EQ(value, expected++);
    }
    EXPECT_FALSE(ring.TryPop(&value));
    EXPECT_EQ(ring.Count(), 0u);
  }
  LockFreeQueue<int, 4> fixed;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fixed.TryPush(i));
  EXPECT_FALSE(fixed.TryPush(4));
  ASSERT_TRUE(fixed.TryPop(&value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(fixed.TryPush(4));
}

// The waiting values are visited oldest first across the wrap, without being taken; a change
// made while visiting is what the pop then takes; an empty queue visits nothing.
TEST(LockFreeRing, WaitingValuesAreVisitedInOrderAndStayForThePop) {
  LockFreeQueue<int, 4> queue;
  std::vector<int> seen;
  queue.ForEachWaiting([&](int& v) { seen.push_back(v); });
  EXPECT_TRUE(seen.empty());
  int value = -1;
  for (int i = 0; i < 3; ++i) queue.TryPush(i);
  queue.TryPop(&value);
  queue.TryPop(&value);
  for (int i = 3; i < 6; ++i) queue.TryPush(i);  // 2, 3, 4, 5 wrap round the four cells
  queue.ForEachWaiting([&](int& v) {
    seen.push_back(v);
    v *= 10;
  });
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), seen);
  EXPECT_EQ(4u, queue.Count());
  for (int expected : {20, 30, 40, 50}) {
    ASSERT_TRUE(queue.TryPop(&value));
    EXPECT_EQ(expected, value);
  }
}

}  // namespace

// The stopped clock sleeps while nothing needs it: its timer stays unarmed, the song tick runs
// on from the clock as the idle fires counted it, and whatever gives it work wakes it.
#include "platform/timing/time_manager.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

constexpr uint64_t kMs = 1000000;

// Runs the manual clock for that long; the number of fires.
uint32_t RunFor(uint64_t nanos) { return FireTimeManagerTasksUntil(TimeManagerNowNanos() + nanos); }

TEST_F(ClockTest, TheStoppedClockSleepsAndItsTickRunsOnAtTheIdleRate) {
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerIdleProc, 100));
  EXPECT_EQ(1u, RunFor(10 * kMs)) << "one fire (one period after the install), then it sleeps";
  const uint32_t asleep = gTransportClock.songTick.load();
  EXPECT_GE(asleep, 101u);
  EXPECT_EQ(0u, RunFor(3600000 * kMs)) << "an hour without a fire";
  EXPECT_EQ(asleep + 360000u, gTransportClock.songTick.load()) << "one tick each 10 ms all the same";
  // A tick set while it sleeps runs on from there.
  gTransportClock.songTick = 500;
  EXPECT_EQ(500u, gTransportClock.songTick.load());
  RunFor(50 * kMs);
  EXPECT_EQ(505u, gTransportClock.songTick.load());
  // Removed, the tick stands where it ran to.
  RemoveClockTimer();
  RunFor(50 * kMs);
  EXPECT_EQ(505u, gTransportClock.songTick.load());
}

TEST_F(ClockTest, ANoteOffScheduledWhileTheClockSleepsIsSentOnTime) {
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerIdleProc, 1));
  RunFor(10 * kMs);
  EXPECT_EQ(0u, RunFor(1000 * kMs)) << "asleep";
  const uint32_t before = gTransportClock.songTick.load();
  const uint64_t scheduled = TimeManagerNowNanos();
  ASSERT_TRUE(ScheduleNoteOff(3, false, 0x90, 60, 0, 0, kRecorderProc, nullptr, nullptr));
  // Awake: fires at the tick rate until the note-off went, three fires on.
  const uint64_t period = uint64_t(gTransportClock.periodMicroseconds.load()) * 1000;
  EXPECT_GE(RunFor(10 * period), 3u);
  ASSERT_EQ(1u, gSent.size());
  EXPECT_EQ(0x80, gSent[0].status);
  EXPECT_EQ(60, gSent[0].data1);
  EXPECT_LE(gSent[0].nanos - scheduled, 3 * period + 1000) << "due three fires after it was asked for";
  EXPECT_GE(gTransportClock.songTick.load(), before) << "the tick never goes back";
  // Nothing left to do: asleep again.
  RunFor(10 * kMs);
  EXPECT_EQ(0u, RunFor(1000 * kMs));
}

TEST_F(ClockTest, PlayAfterALongSleepStartsWithItsFirstTickOnTime) {
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerIdleProc, 1));
  RunFor(10 * kMs);
  EXPECT_EQ(0u, RunFor(3600000 * kMs));
  TestTrack t;
  t.events = {{1, 0x90, 64, 100, 10}, {481, 0x90, 65, 100, 10}};
  Handle song = MakeSong({t}, {});
  Play(song, 500);
  ASSERT_EQ((std::vector<uint32_t>{64, 65}), NoteOnNotes());
  // 480 ticks at 120 beats a minute are half a second.
  uint64_t first = 0, second = 0;
  for (const SentMessage& m : gSent) {
    if (m.status == 0x90 && m.data1 == 64 && m.data2 > 0) first = m.nanos;
    if (m.status == 0x90 && m.data1 == 65 && m.data2 > 0) second = m.nanos;
  }
  EXPECT_LE(first - startNanos, 2 * uint64_t(gTransportClock.periodMicroseconds.load()) * 1000);
  EXPECT_NEAR(double(second - first), 500.0 * kMs, 1.0 * kMs);
}

}  // namespace

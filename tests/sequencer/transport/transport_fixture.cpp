/*
 * Test fixture helpers for the transport tests. SetUp runs the clock fixture's own setup first,
 * then clears the transport clock, idle-task stack, request bits and sync globals, and sends MIDI
 * clock through kRecorderProc on kClockPort. TearDown stops the transport before the base
 * teardown.
 */
#include "tests/sequencer/transport/transport_fixture.h"

#include "sequencer/transport/transport_requests.h"

#include "platform/timing/time_manager.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/transport/count_in.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_tempo.h"
#include "sequencer/transport/sync_source.h"

TestTrack Track(std::vector<TestEvent> events) {
  TestTrack t;
  t.events = std::move(events);
  return t;
}

void TransportTest::SetUp() {
  ClockTest::SetUp();
  // These overrides come after the base SetUp, so they win over whatever it set.
  TransportClock& c = gTransportClock;
  c.midiClockSend = kRecorderProc;
  c.midiClockOutput = kClockPort;
  c.clickCallback = nullptr;
  c.tickHook = nullptr;
  c.countInHold = 0;
  c.countInBarsLeft = 0;
  c.playBits = c.runBits = 0;
  c.stopAtTick = 0;
  c.songPositionPointer = 0;
  while (IdleTaskDepth() > 0) PopIdleTask();
  gIdleTaskError = 0;
  gTransportFlagWord = 0;
  KeepTransportRequestBits(0);
  gCycleMode = 0;
  gCycleRestarts = 0;
  gCountInBars = 0;
  gSongPositionAlign = 0;
  gSyncFlags = 0;
  gClockSyncSource = 0;
  gAudioClockMode = 0;
  gClockSecondSyncByte = 0;
  // Each test starts located at tick 1.
  SetLocatePoint(1);
  ResetMidiClockInput();
}

void TransportTest::TearDown() {
  // The stop comes before the song handle is dropped.
  StopTransport(false);
  gTransportSong = Handle();
  gTransportClock.midiClockSend = kNoDriverProc;
  ClockTest::TearDown();
}

void TransportTest::RunFor(uint64_t nanos) {
  // Fires in 50,000 ns slices, so RunFor(20'000'000) takes about 400 slices; the loop ends only as
  // the manual clock advances.
  uint64_t end = TimeManagerNowNanos() + nanos;
  while (TimeManagerNowNanos() < end) FireTimeManagerTasksUntil(TimeManagerNowNanos() + 50000);
}

// The result keeps the order of gSent.
std::vector<SentMessage> TransportTest::SentOn(uint8_t port) const {
  std::vector<SentMessage> out;
  for (const SentMessage& m : gSent)
    if (m.output == port) out.push_back(m);
  return out;
}

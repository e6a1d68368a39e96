/*
 * Shared state and small services that the clock task calls into. These are the keyboard poll
 * hook, note-off reports into a real-time processor's input ring, the first-error latch, the stop
 * request that swaps the timer to its idle procedure, and the host-time base for MIDI input
 * stamping.
 */
#include "sequencer/clock/clock_engine_services.h"

#include <atomic>

#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_position.h"

uint32_t gNoteInputFlags = 0;
int16_t gLatchedEngineError = 0;
uint32_t gProcessorNoteOffReports = 0;

KeyboardPollHooks gKeyboardPollHooks = {};

void PollKeyboardFromClock() {
  if (gKeyboardPollHooks.pollKeys) gKeyboardPollHooks.pollKeys();
}

void ReportNoteOffToProcessor(void* processor, uint32_t tick, uint8_t status, uint8_t note) {
  RingMessage message;
  message.tick = tick;
  // Masking with 0x8F turns a note-on status into the note-off of the same channel, e.g. 0x93
  // becomes 0x83.
  message.status = uint8_t(status & 0x8F);
  message.data1 = note;
  message.data2 = 64;
  if (QueueProcessorInput(static_cast<RealtimeProcessor*>(processor), message)) ++gProcessorNoteOffReports;
}

void LatchEngineError(int16_t error) {
  // Later errors are dropped while one is latched, but every call still halts the ticks.
  if (gLatchedEngineError == 0) gLatchedEngineError = error;
  HaltSequencerTicks();
}

void StopPlaybackFromClock() {
  gTransportClock.task.tmAddr = ClockTimerIdleProc;
  gTransportClock.installedProc.store(ClockTimerIdleProc);
  std::atomic_ref<uint32_t>(gTransportFlagWord).fetch_or(0x10);
}

void RecordHostTimeBase() {
  gTransportClock.hostTimeBase = ClockDueNanos();
  gTransportClock.hostTimeBaseTick = gTransportClock.songTick;
  gTransportClock.hostTimeValid = 1;
  PublishHostTimeBase(gTransportClock.hostTimeBaseTick, gTransportClock.hostTimeBase);
}


uint8_t gPlayingKey = 0;

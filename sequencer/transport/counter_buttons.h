// The info panel's transport buttons: stop, play, record, rewind to the song's start, and one
// bar forward or back. Main thread.
#pragma once

#include <atomic>
#include <cstdint>

enum : int16_t {
  kCounterButtonStop = 0,
  kCounterButtonPlay = 1,
  kCounterButtonRecord = 2,
  kCounterButtonRewind = 3,
  kCounterButtonForward = 4,
  kCounterButtonBack = 5,
  kCounterButtonCount = 6,
};

// The clock's button byte: bit n while button n is being acted on; bit 4 a held record
// button. The time-code receiver reads it from the MIDI thread.
constexpr uint8_t kClockButtonRecordHeld = 0x10;
extern std::atomic<uint8_t> gClockButtonByte;

// Runs button 0..5 (other numbers do nothing): the button's bit is set while it acts; with the
// clock timer off and another button already down the idle tasks run first. Stop ends
// varispeed, the audio-clock mode of time code without machine control and a held record
// button (time code running on starts nothing: the song stays stopped until the reference
// stops and starts again), and on the internal audio clock feeds a continue to the
// MIDI clock input keeping the received song position (a continue that asks for no play and
// leaves the run bit clear); record asks for a record pass
// (while the song plays the idle pass's follower punches in at the song position); forward winds bar by bar while held (plays fast while held when the counter's tempo
// mode is varispeed). Afterwards the start block and the byte clear.
void CounterButtonAction(int16_t button);
// Locates to tick (the editors follow when they are installed); a pass that plays goes on
// from there.
void LocateFromCounterButton(uint32_t tick);
// The start of the bar after (or before) the one holding tick: never past the song's end bar
// line, never before tick 1.
uint32_t NextBarForWind(uint32_t tick);
uint32_t PreviousBarForWind(uint32_t tick);

// The counter's mode indicators: cycle (the transport's cycle mode, flags bit 0), punch (a bit
// of the transport flags word), click (the metronome: the click settings' active flag; a
// click switched on while playing sounds from the next Play, switched off it stops at once)
// and step play (bit 0 of the clock's audition byte: step entry plays each step once the
// editors' audition tool is chosen; switched off, step play in force ends too).
enum : int16_t {
  kIndicatorCycle = 0,
  kIndicatorPunch = 1,
  kIndicatorClick = 2,
  kIndicatorStepPlay = 3,
  kCounterIndicatorCount = 4
};
constexpr uint32_t kTransportPunchArmed = 0x100;
bool IsCounterIndicatorOn(int16_t indicator);
void ToggleCounterIndicator(int16_t indicator);
void SetClickActive(bool on);

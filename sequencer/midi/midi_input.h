// MIDI input: the read procedure of the input port splits each packet into messages, stamps
// each with a song tick derived from its host time through the playing song's tempo map, and
// the dispatcher hands it to the real-time processors (which echo it to their thru output
// and queue it for the recorder), follows MIDI clock for tempo and collects
// system-exclusive data.
//
// The read procedure and the dispatch run on the MIDI input thread (midi_input.cpp); the
// host-time base that turns stamps into ticks is set from the main thread and the clock task
// (midi_input_time_base.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/coremidi/midi_packets.h"
#include "sequencer/midi/coremidi_driver.h"

// The MIDI input options word: bit 0x200 = tempo from played notes; bit 0x800 set when a
// tapped tempo was taken.
extern uint16_t gMidiInputOptions;
constexpr uint16_t kInputTapTempo = 0x0200;
constexpr uint16_t kInputTempoTapped = 0x0800;
// Tap mode of the tap tempo dialog, main thread: on, tempo from played notes is on and the
// previous tap is forgotten, so that the next note only starts a measurement; off, it is off.
void SetMidiTapMode(bool on);
// True once for each tempo the MIDI taps measured (bit 0x800 taken and cleared).
bool TakeMidiTempoTapped();
// The tempo the last two MIDI taps measured (tenths of a beat per minute), 0 before any.
int32_t GetMidiTappedTempo();
// The MIDI input flags, a 32-bit word. Bits 0-5 and 7 are the record classes
// (record_buffers.h); bit 6: tempo from a followed MIDI clock is recorded; bit 8:
// system-exclusive recording on; bits 10-15 the recorder's options and state
// (record_buffers.h); bit 15 also suspends note polling; bit 16 a spare input option the
// record filter dialog keeps (nothing reads it yet).
extern uint32_t gMidiInputFlags;
constexpr uint32_t kInputRecordTempo = 0x0040;
constexpr uint32_t kInputRecordSysEx = 0x0100;
constexpr uint32_t kInputPollSuspended = 0x8000;
constexpr uint32_t kInputSpareOption = 0x10000;
// Its value before the preferences give one: every class but tempo, system-exclusive data,
// the punch option (bit 10) and the spare option.
constexpr uint32_t kInputDefaultFlags = 0x105BF;
// The bits the record filter dialog edits (0-8, 10 and 16); the others are kept.
constexpr uint32_t kInputFilterBits = 0x105FF;
// The running state of a pass (bits 11-15): never saved with the preferences.
constexpr uint32_t kInputPassStateBits = 0xF800;

// A pre-filter answers non-zero for a message that goes on to the processors.
using MidiPreFilter = int32_t (*)(const uint8_t* bytes, int32_t count, uint32_t tick, uint64_t hostNanos);
int32_t IsNotRealTimeStatus(const uint8_t* bytes, int32_t count, uint32_t tick, uint64_t hostNanos);
// The sync input's pre-filter, chosen for the sync source on the main thread and read on the
// MIDI input thread; IsNotRealTimeStatus unless a sync source set one.
extern std::atomic<MidiPreFilter> gSyncPreFilter;
// Offered every channel message once, before the processors, as the current message of the
// first processor that serves its source (the remote control, installed by the performance
// tools; MIDI input thread: never blocks or allocates). Answers 0 when it consumed the
// message; otherwise the processor's current message (which it may have rewritten) goes on to
// every processor of the source.
struct RealtimeProcessor;
using RemoteMidiHandler = int32_t (*)(RealtimeProcessor* processor);
extern RemoteMidiHandler gRemoteMidiHandler;

// The read procedure of the input port.
void MidiReadProc(const MIDIPacketList* list, void* readRefCon, void* connRefCon);
// One message from a connection entry (null: no entry, taken as an ordinary input).
void MidiInputDispatch(const uint8_t* bytes, int32_t count, const MidiEndpointEntry* entry,
                       uint32_t tick, uint64_t hostNanos);

// The song tick of a host time: the current song tick without a host-time base or with
// host-time stamps off; a time before the base counts from the base. awaitsBase (when given)
// is set when host-time stamps are on and the clock has not set its base yet (also while no
// song plays yet): the tick answered is then only the current one.
uint32_t HostTimeToTick(uint64_t hostNanos, bool* awaitsBase = nullptr);
// Sets the base so that tick falls on host time hostNanos, plus offset milliseconds.
void SetHostTimeBaseAt(uint32_t tick, uint64_t hostNanos, int32_t offsetMilliseconds);
void ClearHostTimeBase();
// The transport stopped: the base no longer stamps input, as after ClearHostTimeBase, but a
// message taken in before it was set that the recorder still holds is placed by it as the
// pass ends (the next ClearHostTimeBase, at the next start, forgets it).
void RetireHostTimeBase();
// The transport stopped at host time hostNanos (0: it runs again): input stamped later was
// played after the stop, and its ring message carries kRingPlayedAfterStop in spare.
void SetInputStopTime(uint64_t hostNanos);
bool IsPlayedAfterStop(uint64_t hostNanos);
constexpr uint8_t kRingPlayedAfterStop = 0x01;
// A record pass started at host time hostNanos: input stamped earlier was played before it
// (a key held as Record is pressed, a message on its way meanwhile), and its ring message
// carries kRingPlayedBeforeStart in spare. A message without an arrival time (hostNanos 0: one
// the program made, stamped with its tick) is never earlier.
void SetInputStartTime(uint64_t hostNanos);
bool IsPlayedBeforeStart(uint64_t hostNanos);
constexpr uint8_t kRingPlayedBeforeStart = 0x04;
// A ring message stamped before the clock set its base carries kRingAwaitsBase in spare and
// its host time (microseconds, modulo 2^32) in spare2; its tick is the one current when it came
// in. PlaceAwaitingStamp (main thread) gives it the tick of its host time once the base is
// there: false while it still awaits it; true when the message is placed (or needed no
// placing).
constexpr uint8_t kRingAwaitsBase = 0x02;
struct RingMessage;
bool PlaceAwaitingStamp(RingMessage* message);
// The clock's record of the base: tick fell on hostNanos. Never allocates and never waits
// (the clock task calls it); the base is computed from it by the next HostTimeToTick.
void PublishHostTimeBase(uint32_t tick, uint64_t hostNanos);

// Tenths of a beat per minute from n MIDI clock intervals summing sumNanos (24 a quarter),
// clamped to 120..4500; 0 for no interval.
int32_t TempoFromMidiClock(uint64_t sumNanos, uint32_t n);
// The tempo of two taps intervalNanos apart (tenths of a beat per minute, at most 32767, not
// held to 120..4500: a tap outside the range is ignored); 0 when they are under 1 ms apart
// (a chord).
int32_t TempoFromTaps(uint64_t intervalNanos);
// Whether a tapped tempo is taken: within 120..4500, the tempos a song plays.
bool IsTapTempoInRange(int32_t tempo);

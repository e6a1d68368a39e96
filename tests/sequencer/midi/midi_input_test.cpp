// MIDI input from a virtual source: stamping by host time through the tempo map, thru to a
// virtual destination, the processors' rings, and the read procedure's splitting.
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "sequencer/midi/recording/sysex_record_buffer.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/playback_control.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "tests/sequencer/midi/midi_fixture.h"

namespace {

class MidiInputTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    processor = gMidiInputs;
    ASSERT_NE(processor, nullptr);
    gMidiPrefs |= kMidiPrefHostTimeStamps;
  }
  void TearDown() override {
    if (source) MIDIEndpointDispose(source);
    gTransportClock.playingSong = Handle();
    gMidiInputFlags = 0;
    MidiTest::TearDown();
  }
  // A virtual source chosen as input 1 and connected.
  void ConnectSource() {
    ASSERT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, CFSTR("Keyboard"), &source));
    DisconnectMidiSources();
    SetMidiInput(0, GetEndpointUniqueID(source));
    ASSERT_EQ(noErr, ConnectMidiSources());
  }
  void Send(uint64_t stamp, std::initializer_list<uint8_t> bytes) {
    alignas(8) Byte buffer[512];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    std::vector<uint8_t> data(bytes);
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), stamp, data.size(), data.data());
    ASSERT_EQ(noErr, MIDIReceived(source, list));
  }
  std::vector<RingMessage> Drain(size_t n) {
    std::vector<RingMessage> out;
    for (int32_t tries = 0; out.size() < n && tries < 1000; ++tries) {
      RingMessage m;
      while (PopMidiInputRing(processor, &m)) out.push_back(m);
      if (out.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
  }
  // A record pass whose clock plays but has not fired yet, so has set no base; 120 bpm: 960
  // ticks a second.
  void RecordBeforeTheFirstFire() {
    Handle song = MakeSong({TestTrack()}, {}, 1200);
    ASSERT_EQ(noErr, PreparePlayback(song, 0));
    ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
    ClearHostTimeBase();
    SetInputStopTime(0);
    gMidiInputFlags = kRecordNotes;
    ASSERT_EQ(noErr, PrepareRecordBuffer(processor, 1024));
    gRecordStartTick = 0;
    gRecordEndTick = 0xFFFFFFFF;
  }
  // A key (67 unless given) from an ordinary input, taken in by the MIDI thread's read
  // procedure.
  void PlayKey(uint64_t stamp, uint8_t status, uint8_t velocity, uint8_t key = 67) {
    MidiEndpointEntry keyboard{};
    keyboard.flags = kInputOrdinary;
    alignas(8) Byte buffer[64];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    const uint8_t bytes[] = {status, key, velocity};
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), stamp, sizeof bytes, bytes);
    MidiReadProc(list, nullptr, &keyboard);
  }
  void Pump() {
    for (int i = 0; i < 3; ++i) RecordPump(processor);
  }
  // Key 67 was recorded 0.2 s after tick 1 for 0.1 s.
  void ExpectTheNoteAtItsTime() {
    ASSERT_GT(processor->record.write, processor->record.start);
    const uint8_t* note = RecordBufferBytes(processor) + processor->record.start;
    EXPECT_EQ(note[kEventData1], 67);
    EXPECT_NEAR(double(SeqEventTime(note)), 1 + 0.2 * 960, 2.0);
    EXPECT_NEAR(double(GetNoteDuration(note)), 0.1 * 960, 2.0);
  }
  RealtimeProcessor* processor = nullptr;
  MIDIEndpointRef source = 0;
};

TEST_F(MidiInputTest, StampedFromHostTimeThroughTheTempoMapAndEchoedThru) {
  int32_t port = MakeDestination("Thru");
  ConnectSource();
  // 120 bpm to tick 961, then 60 bpm; 480 ticks a quarter.
  Handle song = MakeSong({TestTrack()}, {{961, 600}}, 1200);
  gTransportClock.playingSong = song;
  ClearConductorTimeIndex();
  ProcessorState* s = StateOf(processor);
  s->flags = kProcessorLive;
  s->send = kMidiPortDriverProc;
  s->port = uint8_t(port);
  s->outputChannel = 16;
  uint64_t base = HostTimeNanos();
  SetHostTimeBaseAt(1, base, 0);
  // 1.5 s after tick 1: 959 ticks at 120 bpm, then the rest at 60 bpm.
  uint64_t stamp = base + 1500000000ull;
  Send(stamp, {0x91, 60, 100, 62, 90});  // the second note uses running status
  std::vector<RingMessage> got = Drain(2);
  ASSERT_EQ(got.size(), 2u);
  double expected = 961 + (1.5 - 960.0 / 960.0) * 480.0;
  EXPECT_NEAR(double(got[0].tick), expected, 1.0);
  // The conductor map agrees: the stamped tick lies at 1.5 s after tick 1, within a tick.
  uint8_t* s0 = reinterpret_cast<uint8_t*>(*song);
  double seconds = (TickToSubframesExact(s0, got[0].tick) - TickToSubframesExact(s0, 1)) * gMicrosecondsPerSubframe / 1e6;
  EXPECT_NEAR(seconds, 1.5, 1.0 / 480.0 + 1e-6);
  EXPECT_EQ(got[0].status, 0x91);
  EXPECT_EQ(got[1].status, 0x91);
  EXPECT_EQ(got[1].data1, 62);
  EXPECT_EQ(got[1].tick, got[0].tick);
  EXPECT_EQ(got[0].sourceId, GetEndpointUniqueID(source));
  std::vector<Received> thru = WaitForReceived(2);
  ASSERT_EQ(thru.size(), 2u);
  EXPECT_EQ(thru[0].bytes, (std::vector<uint8_t>{0x91, 60, 100}));
  EXPECT_EQ(thru[1].bytes, (std::vector<uint8_t>{0x91, 62, 90}));
  EXPECT_EQ(CountHeldNotes(processor, true, 0, 0), 2);
}

bool IsConnectedInput(MIDIEndpointRef source) {
  for (const MidiEndpointEntry& in : gMidiDriver.inputs)
    if (in.uniqueId == GetEndpointUniqueID(source) && in.endpoint == source) return gMidiDriver.connected;
  return false;
}

// A keyboard plugged in while the program runs: the next set-up change makes it an input,
// connected, and what it plays arrives. A source that was there at the last look and that
// the user took out of the inputs stays out at a later change.
TEST_F(MidiInputTest, ASourceThatAppearsLaterBecomesAnInputAtTheSetUpChange) {
  for (int32_t n = 0; n < kMidiInputCount; ++n) SetMidiInput(n, 0);
  ASSERT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, CFSTR("Keyboard"), &source));
  MIDIDeliverPendingNotifications();
  ApplyMidiSetupChanges();
  ASSERT_TRUE(IsConnectedInput(source));
  Send(HostTimeNanos(), {0x90, 64, 100});
  std::vector<RingMessage> got = Drain(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data1, 64);
  EXPECT_EQ(got[0].sourceId, GetEndpointUniqueID(source));

  // Taken out by the user, it stays out when another source comes, which is taken.
  DisconnectMidiSources();
  for (int32_t n = 0; n < kMidiInputCount; ++n) SetMidiInput(n, 0);
  ConnectMidiSources();
  MIDIEndpointRef second = 0;
  ASSERT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, CFSTR("Pads"), &second));
  MIDIDeliverPendingNotifications();
  ApplyMidiSetupChanges();
  EXPECT_TRUE(IsConnectedInput(second));
  EXPECT_FALSE(IsConnectedInput(source));
  MIDIEndpointDispose(second);
}

TEST_F(MidiInputTest, ThePlayingClockSetsTheBaseAtItsFirstTickAndStopClearsIt) {
  ConnectSource();
  Handle song = MakeSong({TestTrack()}, {}, 1200);  // 120 bpm: 960 ticks a second
  uint64_t before = HostTimeNanos();
  Play(song, 10);
  uint64_t after = HostTimeNanos();
  // Tick 1 fell between before and after (however long a busy machine made that), and the
  // clock took it as the base; a note stamped 1 s after the base is at tick 961.
  ASSERT_EQ(gTransportClock.hostTimeBaseTick, 1u);
  uint64_t base = gTransportClock.hostTimeBase;
  EXPECT_GE(base, before);
  EXPECT_LE(base, after);
  Send(base + 1000000000ull, {0x90, 64, 100});
  std::vector<RingMessage> got = Drain(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(double(got[0].tick), 961.0, 1.0);
  // Stopped, input takes the song tick again.
  StopPlayback();
  uint32_t stoppedAt = gTransportClock.songTick;
  Send(HostTimeNanos() + 3000000000ull, {0x80, 64, 0});
  got = Drain(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tick, stoppedAt);
}

// Stopped, a note played before the stop that comes in late is still recorded; one played
// after the stop, still coming in while the pass ends, is not (it has no tick in the pass).
TEST_F(MidiInputTest, ANotePlayedAfterTheStopIsNotRecorded) {
  Handle song = MakeSong({TestTrack()}, {}, 1200);
  Play(song, 10);
  gMidiInputFlags = kRecordNotes;
  ASSERT_EQ(noErr, PrepareRecordBuffer(processor, 1024));
  gRecordStartTick = 0;
  gRecordEndTick = 0xFFFFFFFF;
  const uint64_t beforeStop = HostTimeNanos();
  StopPlayback();
  MidiEndpointEntry keyboard{};
  keyboard.flags = kInputOrdinary;
  auto play = [&](uint64_t stamp, uint8_t key) {
    alignas(8) Byte buffer[64];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    const uint8_t on[] = {0x90, key, 100};
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), stamp, sizeof on, on);
    MidiReadProc(list, nullptr, &keyboard);
  };
  play(beforeStop, 60);
  play(HostTimeNanos() + 1000000, 64);
  for (int i = 0; i < 4; ++i) RecordPump(processor);
  std::vector<int> recorded;
  const uint8_t* bytes = RecordBufferBytes(processor);
  for (uint32_t at = processor->record.start, n; at < processor->record.write; at += n) {
    if ((n = SeqEventLengthWithin(bytes + at, processor->record.write - at)) == 0) break;
    recorded.push_back(bytes[at + kOpenNoteKey]);  // each a note still held
  }
  EXPECT_EQ(recorded, std::vector<int>{60});
  PrepareRecordBuffer(processor, 0);
}

// A loaded machine: the clock's first fire, due at `due`, runs late, and the MIDI thread takes
// in a note played 0.2 s after it (and its note-off 0.1 s later) before that fire set the base,
// or even before the transport made the song the one that plays (the idle clock counting on
// meanwhile). The recorder still places the note at its time and length, once the base is
// there; before that it records nothing of it.
TEST_F(MidiInputTest, ANoteTakenInBeforeTheClockSetItsBaseIsRecordedAtItsTime) {
  for (bool songPlays : {true, false}) {
    SCOPED_TRACE(songPlays ? "the song plays" : "no song plays yet");
    RecordBeforeTheFirstFire();
    const uint64_t due = HostTimeNanos();
    const Handle song = gTransportClock.playingSong;
    if (!songPlays) gTransportClock.playingSong = Handle();
    gTransportClock.songTick = 360;  // where the clock stood when the MIDI thread got to it
    PlayKey(due + 200000000ull, 0x90, 100);
    PlayKey(due + 300000000ull, 0x80, 0);
    gTransportClock.playingSong = song;
    Pump();
    EXPECT_EQ(processor->record.write, processor->record.start) << "recorded before the base could place it";
    PublishHostTimeBase(1, due);  // the late fire: tick 1 fell on its deadline
    Pump();
    ExpectTheNoteAtItsTime();
    StopPlayback();
    PrepareRecordBuffer(processor, 0);
  }
}

// The stop comes while the note-on still waits for the base, whether the recorder holds it
// already or it is still in the ring, and after the clock set the base and its note-off was
// stamped by it: the end of the pass places the note by the base the stop took out of use.
TEST_F(MidiInputTest, ANoteStillWaitingForTheBaseAtTheStopKeepsItsTimeAndLength) {
  for (bool heldByTheRecorder : {true, false}) {
    SCOPED_TRACE(heldByTheRecorder ? "held by the recorder" : "in the ring");
    RecordBeforeTheFirstFire();
    const uint64_t due = HostTimeNanos();
    gTransportClock.songTick = 360;
    PlayKey(due + 200000000ull, 0x90, 100);
    if (heldByTheRecorder) Pump();
    PublishHostTimeBase(1, due);
    PlayKey(due + 300000000ull, 0x80, 0);
    StopPlayback();
    Pump();
    ExpectTheNoteAtItsTime();
    PrepareRecordBuffer(processor, 0);
  }
}

// The buffer emptied while the pass runs (all it held merged) keeps the note the recorder
// holds for the base; a new pass's buffer does not take one an earlier pass held.
TEST_F(MidiInputTest, ANoteHeldForTheBaseOutlivesTheBuffersEmptyingButNotANewPass) {
  RecordBeforeTheFirstFire();
  const uint64_t due = HostTimeNanos();
  PlayKey(due + 200000000ull, 0x90, 100);
  PlayKey(due + 300000000ull, 0x80, 0);
  Pump();
  ResetRecordBuffer(processor);
  PublishHostTimeBase(1, due);
  Pump();
  ExpectTheNoteAtItsTime();
  StopPlayback();

  RecordBeforeTheFirstFire();
  PlayKey(HostTimeNanos(), 0x90, 100);
  Pump();
  ASSERT_EQ(noErr, PrepareRecordBuffer(processor, 1024));
  PublishHostTimeBase(1, HostTimeNanos());
  Pump();
  EXPECT_EQ(processor->record.write, processor->record.start);
  StopPlayback();
  PrepareRecordBuffer(processor, 0);
}

// The pass has started but its clock has not reached the record range yet (not punched in),
// and the idle pass polls the first processor's ring for the last note played meanwhile. The
// ring is the recorder's: the poll takes neither the note-off that came after the note-on the
// recorder holds for the base, nor a note the recorder has not come to yet.
TEST_F(MidiInputTest, NotePollingTakesNothingFromTheRingOfAPassBeforeItPunchesIn) {
  for (bool heldForTheBase : {true, false}) {
    SCOPED_TRACE(heldForTheBase ? "the note-on held for the base" : "the note not taken yet");
    RecordBeforeTheFirstFire();
    gRecordStartTick = 1;  // the clock stands at 0: not in the range yet
    gRecordReachedTick = 0;
    const uint64_t due = HostTimeNanos();
    if (!heldForTheBase) PublishHostTimeBase(1, due);
    PlayKey(due + 200000000ull, 0x90, 100);
    if (heldForTheBase) Pump();
    ASSERT_FALSE(gMidiInputFlags & kInputPollSuspended);
    PlayKey(due + 300000000ull, 0x80, 0);
    uint8_t note = 0, velocity = 0;
    ReadLastInputNote(&note, &velocity);
    if (heldForTheBase) PublishHostTimeBase(1, due);
    Pump();
    ExpectTheNoteAtItsTime();
    StopPlayback();
    PrepareRecordBuffer(processor, 0);
  }
}

// A key pressed a moment before Record started the pass whose message the read procedure
// takes in only after (on its way meanwhile) is no part of the pass; the key played after the
// start is.
TEST_F(MidiInputTest, AKeyPlayedBeforeThePassStartedIsNotRecordedThoughItComesInAfter) {
  RecordBeforeTheFirstFire();
  const uint64_t due = HostTimeNanos();
  SetInputStartTime(due);
  PlayKey(due - 50000000ull, 0x90, 100, 50);
  PlayKey(due + 200000000ull, 0x90, 100);
  PlayKey(due + 250000000ull, 0x80, 0, 50);
  PlayKey(due + 300000000ull, 0x80, 0);
  PublishHostTimeBase(1, due);
  Pump();
  ExpectTheNoteAtItsTime();
  // The on-screen keyboard's notes come with their tick and no arrival time: played in the pass.
  EXPECT_FALSE(IsPlayedBeforeStart(0));
  SetInputStartTime(0);
  StopPlayback();
  PrepareRecordBuffer(processor, 0);
}

// While the recorder holds a note-on for the base the ring fills behind it (its note-off, 127
// further notes and a controller: the ring's 256 messages); a note-on more is refused, and
// says so. Once the base is there every message held back is recorded in order, each note
// with its length.
TEST_F(MidiInputTest, AFullRingBehindAMessageHeldForTheBaseLosesNothingItTook) {
  RecordBeforeTheFirstFire();
  ASSERT_EQ(noErr, PrepareRecordBuffer(processor, 8192));
  gMidiInputFlags |= kRecordControllers;
  TakeProcessorErrors(processor);
  const uint64_t due = HostTimeNanos();
  PlayKey(due + 200000000ull, 0x90, 100);
  Pump();
  PlayKey(due + 300000000ull, 0x80, 0);
  constexpr int kFurther = 127;
  for (int i = 0; i < kFurther; ++i) {
    const uint64_t on = due + 400000000ull + uint64_t(i) * 20000000ull;
    PlayKey(on, 0x90, 90, uint8_t(30 + i % 30));
    PlayKey(on + 10000000ull, 0x80, 0, uint8_t(30 + i % 30));
  }
  PlayKey(due + 3000000000ull, 0xB0, 64, 7);
  EXPECT_EQ(0, TakeProcessorErrors(processor) & kProcessorErrorRingFull) << "the ring took less than its size";
  PlayKey(due + 3100000000ull, 0x90, 90, 100);
  EXPECT_NE(0, TakeProcessorErrors(processor) & kProcessorErrorRingFull);
  PublishHostTimeBase(1, due);
  for (int i = 0; i < 8; ++i) RecordPump(processor);
  ExpectTheNoteAtItsTime();
  const uint8_t* bytes = RecordBufferBytes(processor);
  int notes = 0, controllers = 0;
  for (uint32_t at = processor->record.start, n; at < processor->record.write; at += n) {
    ASSERT_NE(0u, n = SeqEventLengthWithin(bytes + at, processor->record.write - at));
    const uint8_t* e = bytes + at;
    if (SeqEventKind(e) == kKindController) {
      ++controllers;
      continue;
    }
    ASSERT_EQ(kKindNote, SeqEventKind(e)) << "a note left open or a note-off alone at tick " << SeqEventTime(e);
    if (notes++ == 0) continue;  // key 67
    EXPECT_NEAR(double(SeqEventTime(e)), 1 + (0.4 + 0.02 * (notes - 2)) * 960, 2.0);
    EXPECT_NEAR(double(GetNoteDuration(e)), 0.01 * 960, 2.0);
  }
  EXPECT_EQ(1 + kFurther, notes);
  EXPECT_EQ(1, controllers);
  StopPlayback();
  PrepareRecordBuffer(processor, 0);
}

TEST_F(MidiInputTest, WithoutHostTimeStampsTheSongTickIsTaken) {
  ConnectSource();
  Handle song = MakeSong({TestTrack()}, {}, 1200);
  gTransportClock.playingSong = song;
  gTransportClock.songTick = 777;
  SetHostTimeBaseAt(1, HostTimeNanos(), 0);
  gMidiPrefs &= uint16_t(~kMidiPrefHostTimeStamps);
  Send(HostTimeNanos() + 5000000000ull, {0xB0, 7, 100});
  std::vector<RingMessage> got = Drain(1);
  gMidiPrefs |= kMidiPrefHostTimeStamps;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tick, 777u);
  // A time before the base counts from the song's start, never wraps to a huge tick.
  EXPECT_LE(HostTimeToTick(1), 2u);
}

TEST_F(MidiInputTest, TheAudioClockAndAWaitingRecordingDecideTheStamp) {
  Handle song = MakeSong({TestTrack()}, {}, 1200);
  gTransportClock.playingSong = song;
  gTransportClock.songTick = 500;
  SetHostTimeBaseAt(1, HostTimeNanos(), 0);
  uint64_t inTwoSeconds = HostTimeNanos() + 2000000000ull;
  gRecordStartTick = 321;
  struct Case {
    const char* name;
    uint8_t audioClock;
    uint8_t waiting;
    uint32_t expected;  // 0: the host time's own tick
  };
  const Case cases[] = {
      {"host time", 0, 0, 0},
      {"audio clock", 1, 0, 500},
      {"audio clock while a recording waits", 1, 1, 500},
      {"a recording waits for its first note", 0, 1, 321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gAudioClockMode = c.audioClock;
    gRecordWaitsForFirstNote = c.waiting;
    uint32_t tick = HostTimeToTick(inTwoSeconds);
    if (c.expected) {
      EXPECT_EQ(c.expected, tick);
    } else {
      EXPECT_NEAR(1921.0, double(tick), 30.0);
    }
  }
  gAudioClockMode = 0;
  gRecordWaitsForFirstNote = 0;
  gRecordStartTick = 0;
  gTransportClock.playingSong = Handle();
}

TEST_F(MidiInputTest, SplittingPackets) {
  gTransportClock.songTick = 5;
  gMidiInputFlags |= kInputRecordSysEx;
  // Note-on, a clock byte in the middle, note-off: the notes reach the ring, the clock does not.
  alignas(8) Byte buffer[1024];
  auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
  uint8_t notes[] = {0x90, 60, 100, 0xF8, 0x80, 60, 0};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof notes, notes);
  gMidiDriver.inputs[0].flags = kInputSync;  // a sync source only: nothing for the processors
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  gMidiDriver.inputs[0].flags = kInputOrdinary;
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  std::vector<RingMessage> got = Drain(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].status, 0x90);
  EXPECT_EQ(got[1].status, 0x80);
  EXPECT_EQ(got[1].tick, 5u);
  // Running status: data bytes after a channel message repeat its status, across a clock
  // byte and into the input's next packet.
  uint8_t running[] = {0x90, 60, 100, 62, 90, 0xF8, 64, 80};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof running, running);
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  uint8_t more[] = {65, 0};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof more, more);
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  got = Drain(4);
  ASSERT_EQ(got.size(), 4u);
  const uint8_t keys[] = {60, 62, 64, 65}, velocities[] = {100, 90, 80, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].status, 0x90) << i;
    EXPECT_EQ(got[i].data1, keys[i]) << i;
    EXPECT_EQ(got[i].data2, velocities[i]) << i;
  }
  // A block of 300 bytes arrives as chunks of 249 and 51 and is collected whole.
  std::vector<uint8_t> block(300, 0x11);
  block.front() = 0xF0;
  block.back() = 0xF7;
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, block.size(), block.data());
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  EXPECT_EQ(processor->sysexLength, 299u);
  EXPECT_EQ(processor->sysexComplete, 1);
  // An incomplete note-on is dropped.
  uint8_t cut[] = {0x90, 60};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof cut, cut);
  MidiReadProc(list, nullptr, &gMidiDriver.inputs[0]);
  RingMessage m;
  EXPECT_FALSE(PopMidiInputRing(processor, &m));
}

// Clock bytes 20 and 25 ms apart, taken in by the read procedure: every twelfth sets the
// requested tempo while the audio clock drives the song (and is recorded while tempo recording
// is on, at the song's tick when it was measured: a tempo that changes mid-pass gives two
// records at two ticks); without the audio clock nothing follows.
TEST_F(MidiInputTest, IncomingClockSetsTheTempoInAudioClockMode) {
  struct Row { uint64_t intervalNanos; int16_t tempo; uint32_t songTick; };
  const Row rows[] = {{25000000ull, 1000, 1921}, {20000000ull, 1250, 3841}};
  ASSERT_EQ(noErr, SetTempoRecordCapacity(&gTempoRecordBuffer, 8));
  gTempoRecordBuffer.count = 0;
  gTransportClock.syncRunning = 0;
  auto take = [](uint64_t stamp, uint8_t byte) {
    MidiEndpointEntry clockSender{};
    clockSender.flags = kInputOrdinary;
    alignas(8) Byte buffer[64];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), stamp, 1, &byte);
    MidiReadProc(list, nullptr, &clockSender);
  };
  auto feed = [&](uint64_t start, uint64_t interval, int32_t clocks) {
    take(start, 0xFA);
    for (int32_t i = 0; i < clocks; ++i) take(start + uint64_t(i) * interval, 0xF8);
  };
  const uint32_t tickBefore = gTransportClock.songTick;
  // The song's tick from before the measuring clocks came to after them (a stopped clock's
  // count runs on while it sleeps).
  std::vector<std::pair<uint32_t, uint32_t>> measuredAt;
  for (const Row& row : rows) {
    gAudioClockMode = 0;
    gTransportClock.requestedTempo = 1100;
    feed(1000000000ull, row.intervalNanos, 13);
    EXPECT_EQ(gTransportClock.requestedTempo, 1100) << row.tempo;
    gAudioClockMode = 1;
    gMidiInputFlags |= kInputRecordTempo;
    feed(2000000000ull, row.intervalNanos, 12);  // only eleven intervals
    EXPECT_EQ(gTransportClock.requestedTempo, 1100) << row.tempo;
    gTransportClock.songTick = row.songTick;
    feed(3000000000ull, row.intervalNanos, 13);
    measuredAt.emplace_back(row.songTick, gTransportClock.songTick.load());
    EXPECT_EQ(gTransportClock.requestedTempo, row.tempo);
  }
  gAudioClockMode = 0;
  gTransportClock.songTick = tickBefore;
  ASSERT_EQ(gTempoRecordBuffer.count.load(), 2u);
  const uint8_t* entries = reinterpret_cast<const uint8_t*>(*gTempoRecordBuffer.entries);
  for (size_t i = 0; i < 2; ++i) {
    const uint32_t tick = ReadU32BE(entries + 6 * i);
    EXPECT_GE(tick, measuredAt[i].first) << "record " << i;
    EXPECT_LE(tick, measuredAt[i].second) << "record " << i;
    EXPECT_EQ(ReadU16BE(entries + 6 * i + 4), rows[i].tempo) << "record " << i;
  }
  SetTempoRecordCapacity(&gTempoRecordBuffer, 0);
}

// In tap mode each note-on played after another is a tap: the tempo of the interval is
// reported once and requested; a pair too slow or too fast is reported out of range (the dialog
// ignores it) and leaves the requested tempo alone; a note-off is no tap.
TEST_F(MidiInputTest, TapsInTapModeRequestOnlyTempoInRange) {
  SetMidiTapMode(true);
  gTransportClock.requestedTempo = 1100;
  const uint8_t on[] = {0x90, 60, 100}, off[] = {0x90, 60, 0};
  struct Row {
    uint64_t intervalNanos;
    int32_t reported, requested;
  } const rows[] = {{500000000ull, 1200, 1200}, {6000000000ull, 100, 1200}, {100000000ull, 6000, 1200},
                    {750000000ull, 800, 800}};
  uint64_t at = 1000000000ull;
  MidiInputDispatch(on, 3, nullptr, 1, at);
  EXPECT_FALSE(TakeMidiTempoTapped()) << "the first tap only starts the run";
  for (const Row& row : rows) {
    MidiInputDispatch(off, 3, nullptr, 1, at + row.intervalNanos / 2);
    at += row.intervalNanos;
    MidiInputDispatch(on, 3, nullptr, 1, at);
    EXPECT_TRUE(TakeMidiTempoTapped()) << row.intervalNanos;
    EXPECT_EQ(row.reported, GetMidiTappedTempo()) << row.intervalNanos;
    EXPECT_EQ(row.requested, gTransportClock.requestedTempo) << row.intervalNanos;
  }
  SetMidiTapMode(false);
  gTransportClock.requestedTempo = int16_t(gTransportClock.tempo);
}

TEST(MidiTempo, ClocksAndTaps) {
  EXPECT_EQ(TempoFromMidiClock(12 * 25000000ull, 12), 1000);  // 25 ms clocks: 100 bpm
  EXPECT_EQ(TempoFromMidiClock(0, 12), 0);
  EXPECT_EQ(TempoFromMidiClock(12, 12), 4500);                 // clamped
  EXPECT_EQ(TempoFromTaps(500000000ull), 1200);
  EXPECT_EQ(TempoFromTaps(0), 0);                               // a chord
  EXPECT_EQ(TempoFromTaps(2000000ull), 32767);                 // too fast: left out of range
  EXPECT_EQ(TempoFromTaps(60000000000ull), 10);                // too slow: left out of range
}

}  // namespace

namespace {

// The sync input hands each packet to the time-code receiver first: quarter frames stop
// there, the rest of the packet reaches the processors, and a full frame is still collected
// as system-exclusive data; a block completed while the processor records goes to its record
// buffer.
TEST_F(MidiInputTest, SyncPacketsGoWholeToTheTimeCodeReceiver) {
  MidiEndpointEntry sync{};
  sync.flags = kInputSync | kInputOrdinary;
  gSyncPreFilter.store(ReceiveMtcMessage);
  ResetMtcReceiver();
  gMidiInputFlags = kInputRecordSysEx | kRecordNotes;
  ASSERT_EQ(noErr, PrepareRecordBuffer(processor, 1024));
  gRecordStartTick = 0;
  gRecordEndTick = 0xFFFFFFFF;
  alignas(8) Byte buffer[512];
  auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
  const uint8_t mixed[] = {0xF1, 0x05, 0xF1, 0x12, 0x90, 60, 100};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof mixed, mixed);
  MidiReadProc(list, nullptr, &sync);
  std::vector<RingMessage> got = Drain(1);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(0x90, got[0].status);
  EXPECT_EQ(60, got[0].data1);
  const uint8_t fullFrame[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7};
  MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, sizeof fullFrame, fullFrame);
  uint32_t count = 0;
  uint8_t completed = processor->sysexComplete;
  ReceivedTimeCode tc;
  TakeReceivedTimeCode(&count, &tc);
  MidiReadProc(list, nullptr, &sync);
  ASSERT_TRUE(TakeReceivedTimeCode(&count, &tc));
  EXPECT_EQ(2, tc.record.minutes);
  EXPECT_EQ(completed + 1, processor->sysexComplete);
  EXPECT_EQ(1, TakeQueuedSysExBlocks(processor));
  const uint8_t* e = RecordBufferBytes(processor);
  EXPECT_EQ(sizeof fullFrame - 1, GetDataEventLength(e));
  EXPECT_EQ(0, std::memcmp(e + kDataEventData, fullFrame + 1, sizeof fullFrame - 1));
  EXPECT_TRUE(Drain(1).empty());
  PrepareRecordBuffer(processor, 0);
  gSyncPreFilter.store(IsNotRealTimeStatus);
  ResetMtcReceiver();
  gAudioClockMode = 0;
}

// A pass with system-exclusive recording hands the input a buffer of the configured size, so
// a block longer than the input's own 4 KB is collected whole; the stop takes it back and
// empties it. Without bit 8 nothing is handed over.
TEST_F(MidiInputTest, ARecordPassHandsTheInputASysExBufferOfTheConfiguredSize) {
  const uint32_t savedBytes = gSysExRecordBytes;
  gSysExRecordBytes = 8192;
  gMidiInputFlags = kRecordNotes;
  EXPECT_EQ(noErr, ControlSysExRecordBuffer(kSysExPassStart));
  EXPECT_EQ(nullptr, processor->sysexRecordBuffer.load());
  gMidiInputFlags = kInputRecordSysEx | kRecordNotes;
  ASSERT_EQ(noErr, ControlSysExRecordBuffer(kSysExPassStart));
  ASSERT_NE(nullptr, processor->sysexRecordBuffer.load());
  EXPECT_EQ(8192u, processor->sysexRecordCapacity.load());
  EXPECT_EQ(8192, GetHandleSize(gSysExRecordBlock));
  std::vector<uint8_t> block(6000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i % 127);
  block.front() = 0xF0;
  block.back() = 0xF7;
  uint8_t completed = processor->sysexComplete;
  for (size_t at = 0; at < block.size(); at += 200)
    MidiInputDispatch(block.data() + at, int32_t(std::min<size_t>(200, block.size() - at)), nullptr, 1, 0);
  EXPECT_EQ(completed + 1, processor->sysexComplete);
  EXPECT_EQ(0, processor->errorFlags.load() & kProcessorErrorSysExFull);
  EXPECT_EQ(0, std::memcmp(processor->sysexRecordBuffer.load(), block.data() + 1, block.size() - 1));
  EXPECT_EQ(noErr, ControlSysExRecordBuffer(kSysExPassStop));
  EXPECT_EQ(nullptr, processor->sysexRecordBuffer.load());
  EXPECT_EQ(0, GetHandleSize(gSysExRecordBlock));
  gSysExRecordBytes = savedBytes;
}

}  // namespace

// MIDI step input from a virtual source: the notes played enter the current track at the
// insertion point with the note value's length, the insertion point advances once when the
// whole chord is released (however the messages are batched into reads), and the last step
// can be taken back.
#include "editors/follow/step_input.h"

#include "editors/editor_key_routes.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "song/conductor/conductor_map.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/sequencer/midi/midi_fixture.h"

namespace {

int32_t gStepTicks = 480;

struct EnteredNote {
  uint32_t tick;
  uint8_t pitch;
  uint16_t duration;
  bool operator==(const EnteredNote&) const = default;
};
void PrintTo(const EnteredNote& n, std::ostream* os) { *os << "{" << n.tick << " " << int(n.pitch) << " " << n.duration << "}"; }

class StepInputTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    ResetSongDatabase();
    SelectTrackNumber(1);
    if (!HasValidCurrentTrack()) {
      ASSERT_EQ(noErr, AddTrackEntry(kTrackEntrySize));
    }
    ASSERT_EQ(noErr, EnsureTrackEventList());
    ASSERT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, CFSTR("Keys"), &source_));
    DisconnectMidiSources();
    SetMidiInput(0, GetEndpointUniqueID(source_));
    ASSERT_EQ(noErr, ConnectMidiSources());
    ResetStepInput();
    gStepCounter = 0;
    gCurrentViewMode = 0;  // the note view a program starts in, where the note value keys count
    // Only the note value is the test's own; the swing and lengths follow it.
    gStepInputHooks = StepInputHooks();
    gStepInputHooks.noteValueTicks = [] { return gStepTicks; };
  }
  void TearDown() override {
    gStepInputHooks = StepInputHooks();
    if (source_) MIDIEndpointDispose(source_);
    MidiTest::TearDown();
  }
  void Send(std::initializer_list<uint8_t> bytes) { Send(std::vector<uint8_t>(bytes)); }
  void Send(const std::vector<uint8_t>& data) {
    alignas(8) Byte buffer[256];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, data.size(), data.data());
    ASSERT_EQ(noErr, MIDIReceived(source_, list));
  }
  // Polls as the idle pass does until n notes were entered (at most two seconds).
  int32_t PollFor(int32_t n) {
    int32_t entered = 0;
    for (int i = 0; i < 1000 && entered < n; ++i) {
      entered += PollStepInput();
      if (entered < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return entered;
  }
  // Waits (at most two seconds) until n messages wait in the processors' rings, unread.
  static bool WaitForWaiting(size_t n) {
    static size_t waiting;
    for (int i = 0; i < 1000; ++i) {
      waiting = 0;
      for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next) PeekMidiInputRing(p, [](RingMessage&) { ++waiting; });
      if (waiting >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Polls until the insertion point reaches tick (at most two seconds).
  void PollUntilAt(uint32_t tick) {
    for (int i = 0; i < 1000 && gTimeSelection.start.tick != tick; ++i) {
      PollStepInput();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<EnteredNote> Notes() {
    std::vector<EnteredNote> out;
    Handle list = GetCurrentTrackEventList();
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(list));
    Size size = GetHandleSize(list);
    for (Size at = 0; at + kLongEventSize <= size && SeqEventTime(e + at) != 0;) {
      uint32_t n = SeqEventLengthWithin(e + at, uint32_t(size - at));
      if (n == 0) break;
      if (SeqEventKind(e + at) == kKindNote) out.push_back({SeqEventTime(e + at), e[at + kEventData1], GetNoteDuration(e + at)});
      at += n;
    }
    return out;
  }
  MIDIEndpointRef source_ = 0;
};

TEST_F(StepInputTest, NotesEnterAtTheInsertionPointWhichAdvancesByTheNoteValue) {
  // Quarter, eighth and sixteenth triplet in 4/4 at 480; a dotted quarter as in 6/8; an odd
  // value.
  const int32_t values[] = {480, 240, 80, 720, 97};
  uint32_t at = 1;
  std::vector<EnteredNote> expected;
  gTimeSelection.start.tick = gTimeSelection.end.tick = at;
  uint8_t pitch = 60;
  for (int32_t value : values) {
    gStepTicks = value;
    Send({0x90, pitch, 100});
    ASSERT_EQ(1, PollFor(1)) << value;
    EXPECT_EQ(at, gTimeSelection.start.tick) << "the insertion point waits for the release";
    Send({0x80, pitch, 0});
    PollUntilAt(at + uint32_t(value));
    EXPECT_EQ(at + uint32_t(value), gTimeSelection.start.tick) << value;
    expected.push_back({at, pitch, uint16_t(value)});
    at += uint32_t(value);
    ++pitch;
  }
  EXPECT_EQ(expected, Notes());
  EXPECT_EQ(uint16_t(std::size(values)), gStepCounter);
}

// With the editors' own note value: eighths at 480 swung 66 move the odd steps 77 ticks late,
// and each note lasts its swung step at the tool bar's length percentage.
TEST_F(StepInputTest, StepsFollowTheSwingAndNotesTheLengthPercentage) {
  InstallEditorKeyRoutes();
  gTicksPerQuarter = 480;
  ApplyTimebase();
  SetTimeSignature(4, 4);
  ASSERT_EQ(noErr, SetMeterAt(1));
  ResetNoteValues();
  NoteValueKey(3);
  gGridOriginTick = 0;
  SetSwingPercent(66);
  gNoteLengthPercent = 50;
  gTimeSelection.start.tick = gTimeSelection.end.tick = 1;
  const uint32_t next[] = {318, 481, 798};
  uint8_t pitch = 60;
  for (uint32_t at : next) {
    Send({0x90, pitch, 100, 0x80, pitch, 0});
    PollUntilAt(at);
    EXPECT_EQ(at, gTimeSelection.start.tick);
    ++pitch;
  }
  EXPECT_EQ((std::vector<EnteredNote>{{1, 60, 158}, {318, 61, 81}, {481, 62, 158}}), Notes());
  SetSwingPercent(50);
  gNoteLengthPercent = kDefaultNoteLengthPercent;
}

TEST_F(StepInputTest, AChordAdvancesOnceWhenItsLastKeyIsReleasedAndIsTakenBackWhole) {
  gStepTicks = 480;
  gTimeSelection.start.tick = gTimeSelection.end.tick = 961;
  Send({0x90, 60, 100});
  ASSERT_EQ(1, PollFor(1));
  Send({0x90, 64, 90, 0x90, 67, 80});
  ASSERT_EQ(2, PollFor(2));
  Send({0x80, 60, 0, 0x80, 64, 0});
  for (int i = 0; i < 20; ++i) PollStepInput();
  EXPECT_EQ(961u, gTimeSelection.start.tick) << "one key of the chord is still held";
  Send({0x90, 67, 0});  // a note-on of velocity 0 releases too
  PollUntilAt(1441);
  EXPECT_EQ(1441u, gTimeSelection.start.tick);
  EXPECT_EQ((std::vector<EnteredNote>{{961, 60, 480}, {961, 64, 480}, {961, 67, 480}}), Notes());

  // The next step, then the take-back removes exactly that step.
  Send({0x90, 72, 100, 0x80, 72, 0});
  PollUntilAt(1921);
  ASSERT_EQ(4u, Notes().size());
  UndoLastStep();
  EXPECT_EQ((std::vector<EnteredNote>{{961, 60, 480}, {961, 64, 480}, {961, 67, 480}}), Notes());
  EXPECT_EQ(1441u, gTimeSelection.start.tick) << "the insertion point returns to the step taken back";
  EXPECT_EQ(0, gStepCounter);
}

// However the input batches a player's messages into the idle pass's reads, a note pressed
// after every key was let go is the next step, and keys pressed while another is down are one
// chord. Each read's messages all wait in the ring before it is polled.
TEST_F(StepInputTest, EveryReleaseOfAllKeysIsAStepHoweverTheMessagesAreBatched) {
  using Read = std::vector<uint8_t>;
  struct Case {
    const char* what;
    std::vector<Read> reads;
    std::vector<EnteredNote> notes;  // ticks from the case's first step
    uint16_t steps;
  };
  gStepTicks = 240;
  const Case cases[] = {
      {"a chord and the next note in one read",
       {{0x90, 60, 100, 0x90, 64, 100, 0x80, 60, 0, 0x80, 64, 0, 0x90, 67, 100, 0x80, 67, 0}},
       {{0, 60, 240}, {0, 64, 240}, {240, 67, 240}}, 2},
      {"the chord's release and the next press in one read",
       {{0x90, 60, 100, 0x90, 64, 100}, {0x80, 64, 0, 0x80, 60, 0, 0x90, 67, 100}, {0x80, 67, 0}},
       {{0, 60, 240}, {0, 64, 240}, {240, 67, 240}}, 2},
      {"three notes released by velocity 0 in one read",
       {{0x90, 60, 100, 0x90, 60, 0, 0x90, 62, 100, 0x90, 62, 0, 0x90, 64, 100, 0x90, 64, 0}},
       {{0, 60, 240}, {240, 62, 240}, {480, 64, 240}}, 3},
      {"overlapping keys in one read are one chord",
       {{0x90, 60, 100, 0x90, 62, 100, 0x80, 60, 0, 0x80, 62, 0}},
       {{0, 60, 240}, {0, 62, 240}}, 1},
      {"a key pressed while one of the chord is still held joins it",
       {{0x90, 60, 100, 0x90, 62, 100, 0x80, 60, 0}, {0x90, 64, 90, 0x80, 64, 0, 0x80, 62, 0}},
       {{0, 60, 240}, {0, 62, 240}, {0, 64, 240}}, 1},
  };
  uint32_t at = 1;
  gTimeSelection.start.tick = gTimeSelection.end.tick = at;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t stepsBefore = gStepCounter;
    for (const Read& read : c.reads) {
      Send(read);
      ASSERT_TRUE(WaitForWaiting(read.size() / 3));
      PollStepInput();
    }
    PollStepInput();  // the last release is seen by the next pass
    std::vector<EnteredNote> entered;
    for (EnteredNote n : Notes())
      if (n.tick >= at) entered.push_back({n.tick - at, n.pitch, n.duration});
    std::sort(entered.begin(), entered.end(),
              [](const EnteredNote& a, const EnteredNote& b) { return a.tick < b.tick || (a.tick == b.tick && a.pitch < b.pitch); });
    EXPECT_EQ(c.notes, entered);
    EXPECT_EQ(c.steps, gStepCounter - stepsBefore);
    EXPECT_EQ(at + 240u * c.steps, gTimeSelection.start.tick);
    at = gTimeSelection.start.tick;
  }
}

// Step play: with the clock's audition bit 1 a step sounds the current track's notes that
// start from its tick up to a note value later (an odd value, as at 97 ticks a quarter) and
// moves the clock's song tick on by the note value; without the bit, or while another holds
// the clock's lock, nothing sounds and the clock stays. The step always moves the insertion
// point on and clears the event selection.
TEST_F(StepInputTest, StepPlaySoundsTheStepsNotesAndMovesTheClockOnUnderItsLock) {
  gStepTicks = 73;
  gStepInputHooks.playNotesInRange = AuditionNotesInRange;
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kRecorderProc);
  gCurrentTrack[kTrackMidiOutput] = 2;
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  const uint32_t step = 301;
  // Before the step (still sounding there), at its tick, inside it, and at its end.
  const std::vector<std::pair<uint32_t, uint8_t>> notes = {{250, 50}, {step, 60}, {step + 72, 61}, {step + 73, 62}};
  ASSERT_EQ(noErr, BeginTrackEdit());
  for (auto [tick, pitch] : notes) {
    FillLongEvent(gEventTemplate, tick, kKindNote, pitch, 100, 200);
    ASSERT_EQ(noErr, InsertTemplateEvent(tick));
  }
  EndTrackEdit();
  struct Case {
    const char* what;
    uint8_t byte;
    bool lockHeld;
    std::vector<uint8_t> heard;
  };
  const Case cases[] = {
      {"step play in force", kAuditionOn | kAuditionThrough, false, {60, 61}},
      {"the switch alone", kAuditionOn, false, {}},
      {"the lock held by a clock fire", kAuditionThrough, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gTransportClock.auditionByte = c.byte;
    SelectNotesWhere([](const uint8_t*) { return true; });
    FillLongEvent(gEventTemplate, step, kKindNote, 60, 100, 73);
    gSent.clear();
    const uint32_t clockBefore = gTransportClock.songTick;
    if (c.lockHeld) gTransportClock.lock.store(kClockOwnerHolder);
    StepInputAdvance();
    if (c.lockHeld) gTransportClock.lock.store(0);
    std::vector<uint8_t> heard;
    for (const SentMessage& m : gSent)
      if (m.status == 0x90 && m.data2 > 0 && m.output == 2) heard.push_back(m.data1);
    EXPECT_EQ(c.heard, heard);
    EXPECT_EQ(c.heard.empty() ? clockBefore : clockBefore + 73, uint32_t(gTransportClock.songTick));
    EXPECT_EQ(step + 73, gTimeSelection.start.tick);
    bool selected = false;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(GetCurrentTrackEventList()));
    for (; SeqEventTime(e) != 0; e += GetSeqEventLength(e)) selected |= (e[kEventFlags] & kEventSelected) != 0;
    EXPECT_FALSE(selected) << "the event selection is cleared";
    FlushEveryPendingNoteOff();
  }
  gTransportClock.auditionByte = 0;
}

TEST_F(StepInputTest, TakeBackStillWorksAfterMoreThan256Steps) {
  gStepTicks = 10;
  gTimeSelection.start.tick = gTimeSelection.end.tick = 1;
  gStepCounter = 300;  // as after 300 steps
  Send({0x90, 50, 100, 0x80, 50, 0});
  PollUntilAt(11);
  ASSERT_EQ(1u, Notes().size());
  UndoLastStep();
  EXPECT_TRUE(Notes().empty());
}

TEST_F(StepInputTest, AReleaseOfAKeyHeldBeforeStepInputDoesNotStallIt) {
  gStepTicks = 480;
  gTimeSelection.start.tick = gTimeSelection.end.tick = 1;
  Send({0x80, 40, 0});  // its note-on came before the reset
  Send({0x90, 60, 100, 0x80, 60, 0});
  PollUntilAt(481);
  EXPECT_EQ(481u, gTimeSelection.start.tick);
}

}  // namespace

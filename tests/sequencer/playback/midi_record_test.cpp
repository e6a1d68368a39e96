// MIDI recording end to end: a JACK client of the test plays notes at known frames into the
// sequencer's MIDI input while the transport records; the notes land in the armed track at
// the ticks the song's conductor map gives for their times (6/8 with a tempo change), punch
// in and out bound what is kept, every pass of a cycle becomes a take, and a Stop in the
// middle of a pass keeps what it recorded. Skipped when no JACK server runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "sequencer/transport/count_in.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/record_takes.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_idle.h"
#include "base/error_report.h"
#include "base/error_report_hooks.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/events/seq_event.h"
#include "song/undo/undo_ring.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/sequence_references/track_event_replacement.h"
#include "song/model/utility_track_access.h"
#include "tests/platform/coremidi/midi_test_support.h"
#include "tests/sequencer/playback/jack_capture.h"
#include "tests/sequencer/playback/jack_player.h"

namespace {

using Clock = std::chrono::steady_clock;

// The record filter: notes, pressures, controllers, programs and bends.
constexpr uint16_t kRecordEveryClass = 0x00BF;

// A note played: its key and the server times (microseconds) of its frames.
struct Played {
  uint8_t key;
  uint64_t onFrame, offFrame;
};

struct RecordedNote {
  uint32_t tick;
  uint8_t key;
  uint32_t duration;
};

class MidiRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!capture.Open("reccap-")) GTEST_SKIP() << "no JACK server runs (tools/services start starts one)";
    ASSERT_TRUE(player.Open("recplay-"));
    port = StartSequencerMidiOnJack(capture.Name());
    ASSERT_GE(port, 0) << "the capture port did not appear in the port table";
    MIDIEndpointRef source = 0;
    ASSERT_TRUE(WaitUntil(10, [&] { return (source = midi_test::FindSource(player.SourceName())) != 0; }));
    SetMidiInput(0, GetEndpointUniqueID(source));
    DisconnectMidiSources();
    ASSERT_EQ(noErr, ConnectMidiSources());
    ASSERT_TRUE(WaitUntil(3, [&] { return player.Connected(SequencerJackClientName()); }));
    ASSERT_TRUE(player.ConnectTo(capture.Name() + ":in"));
    if (!gMidiInputs) CreateDefaultInputProcessor();
    gMidiPrefs |= kMidiPrefHostTimeStamps;
    savedInputFlags = gMidiInputFlags;
    gMidiInputFlags |= kRecordEveryClass;
    gRecordOptions = 0;
    SetCycleMode(false);
    ClearTransportFlagBits(kTransportPunchArmed);
    alerts = 0;
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return int16_t(++alerts); };
    // The program makes its undo ring at start-up: a pass's undo step opened under a tight
    // budget then fails as an edit does, not as a ring that cannot be made at all.
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
  }
  void TearDown() override {
    StopTransport(false);
    gTakeWindowHooks.isOpen = nullptr;
    gErrorReportHooks.showCautionAlert = nullptr;
    gRecordBufferBytes = kDefaultRecordBufferBytes;
    gRecordCountInBars = 0;
    SetCycleMode(false);
    ClearTransportFlagBits(kTransportPunchArmed);
    gRecordOptions = 0;
    gMidiInputFlags = savedInputFlags;
    StopSequencerMidi();
    SetMidiInput(0, 0);
    gTransportSong = Handle();
    player.Close();
    capture.Close();
  }
  // Six eighths a bar (1440 ticks at 480 a quarter); 120 beats a minute, 150 from bar 3.
  Handle MakeSong(const std::vector<SmfNote>& earlier = {}) {
    std::vector<std::vector<SmfNote>> tracks{earlier};
    tracks[0].push_back({14400, 0, 30, 1, 10});
    Handle song = OpenSmfAsSong(MakeSmf(480, {{0, 500000}, {2880, 400000}}, tracks, {6, 8}), port);
    if (song) gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
    armed = song ? gCurrentTrack[kTrackNumber] : 0;
    return song;
  }
  // Runs the idle pass (and so the record pass) for seconds.
  static void Idle(double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      SequencerIdleTaskService();
      RunIdleTask(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool SendNote(uint8_t status, uint8_t key, uint8_t velocity, uint64_t* frame) {
    if (!WaitUntil(2, [&] { return player.Send(status, key, velocity); })) return false;
    if (!WaitUntil(2, [&] { return player.Idle(); })) return false;
    *frame = player.LastSentMicros();
    sent.push_back({player.LastSentFrame(), status, key});
    return true;
  }
  // Plays key for held seconds, then idles for rest seconds.
  bool PlayNote(uint8_t key, double held, double rest, std::vector<Played>* played) {
    Played p{key, 0, 0};
    if (!SendNote(0x90, key, 100, &p.onFrame)) return false;
    Idle(held);
    if (!SendNote(0x80, key, 0, &p.offFrame)) return false;
    Idle(rest);
    played->push_back(p);
    return true;
  }
  // The notes of the track with number n of the current song.
  static std::vector<RecordedNote> NotesOf(uint8_t n) {
    std::vector<RecordedNote> notes;
    int32_t index = 0;
    if (!FindTrackWithNumber(n, &index)) return notes;
    std::vector<uint8_t> records = CopyListRecords(Handle(ReadU32BE(GetTrackEntryAt(index) + kTrackEventList)));
    for (size_t at = 0; uint32_t len = RecordLengthAt(records, at); at += len) {
      const uint8_t* e = &records[at];
      if (SeqEventKind(e) == kKindNote && e[kEventData2] != 0 && e[kEventData1] != 30)
        notes.push_back({SeqEventTime(e), e[kEventData1], GetNoteDuration(e)});
    }
    return notes;
  }
  // Microseconds of tick in the song's conductor map.
  static double Micros(uint32_t tick) {
    return TickToSubframesExact(gCurrentSong, tick) * gMicrosecondsPerSubframe;
  }
  // Records over a cycle of one bar of 6/8 (1.5 s a pass) from tick 1.
  static void StartCycleRecording() {
    SetCycleStart(1);
    SetCycleStop(1441);
    SetCycleMode(true);
    SetLocatePoint(1);
    RecordCommand();
  }
  // The controller events of the track with number n of the current song.
  static int32_t CountControllers(uint8_t n) {
    int32_t index = 0, count = 0;
    if (!FindTrackWithNumber(n, &index)) return 0;
    std::vector<uint8_t> records = CopyListRecords(Handle(ReadU32BE(GetTrackEntryAt(index) + kTrackEventList)));
    for (size_t at = 0; uint32_t len = RecordLengthAt(records, at); at += len)
      count += SeqEventKind(&records[at]) == kKindController ? 1 : 0;
    return count;
  }
  static std::vector<uint8_t> KeysOf(uint8_t n) {
    std::vector<uint8_t> keys;
    for (const RecordedNote& note : NotesOf(n)) keys.push_back(note.key);
    return keys;
  }
  // Plays a case's passes, four times at most; attempt answers what went wrong, or nothing.
  // The keyboard's messages reach the capture client as well, which the server runs after the
  // sequencer's layer: a message the capture never heard went with a cycle the server dropped,
  // and the sequencer never had it. A pass that went wrong so, one whose timing (Timing) the
  // server's clock spoiled, and one the test could not play in time (Pacing) are played
  // again; any other pass that went wrong fails at once.
  template <typename Attempt>
  void Attempts(Attempt attempt) {
    constexpr int32_t kAttempts = 4;
    for (int32_t n = 1; n <= kAttempts; ++n) {
      const int32_t stalls = capture.Stalls();
      capture.MarkClock();
      sent.clear();
      pacing = timing = false;
      const std::string problem = attempt();
      StopTransport(false);
      if (problem.empty()) return;
      const bool clockDisturbed = capture.Stalls() != stalls || capture.ClockOffMicros() > kClockOffMicros ||
                                  capture.ClockWanderMicros() > jack_test::ClockWander::kDisturbedMicros;
      const char* why = pacing                        ? "the test could not play in time"
                        : ServerDroppedASentMessage() ? "the server dropped a message the keyboard sent"
                        : timing && clockDisturbed    ? "the server's clock was disturbed"
                                                      : nullptr;
      if (why == nullptr) {
        ADD_FAILURE() << problem;
        return;
      }
      std::printf("attempt %d: %s, and %s\n", n, why, problem.c_str());
    }
    GTEST_SKIP() << "the server or the machine spoiled every attempt (machine overloaded)";
  }
  // Marks a problem as the test's own lateness when the test took longer than within seconds
  // since it began what it was to play in time; sooner, the program is at fault.
  // `until`: when what was to be played in time was played, where that was before the check.
  std::string Pacing(Clock::time_point since, double within, const std::string& problem,
                     Clock::time_point until = Clock::now()) {
    const double took = std::chrono::duration<double>(until - since).count();
    pacing = took > within;
    return problem + " (the test played for " + std::to_string(took) + " s)";
  }
  // Marks a problem as one of timing.
  std::string Timing(const std::string& problem) {
    timing = true;
    return problem;
  }
  // True when the capture did not hear a message the keyboard sent in this attempt in the
  // cycle it went out in.
  bool ServerDroppedASentMessage() const {
    std::vector<CapturedMidi> heard = capture.Events();
    for (const Sent& s : sent) {
      auto same = [&](const CapturedMidi& e) {
        return e.frame == s.frame && e.size >= 2 && e.bytes[0] == s.status && e.bytes[1] == s.key;
      };
      if (std::none_of(heard.begin(), heard.end(), same)) return true;
    }
    return false;
  }
  // Idles until the pass's cycle has restarted n times since restartsBefore; false when it did
  // not within the bound.
  static bool WaitForRestarts(uint32_t restartsBefore, uint32_t n) {
    return WaitUntil(4, [&] {
      Idle(0.005);
      return gCycleRestarts - restartsBefore >= n;
    });
  }
  // When the running pass of a cycle from tick 1 began, on the host clock, by how far its
  // clock has gone: a test thread held up sees a restart late.
  static Clock::time_point PassBegan() {
    const double into = std::max(0.0, Micros(gTransportClock.songTick.load()) - Micros(1));
    return Clock::now() - std::chrono::microseconds(int64_t(into));
  }
  static std::string KeysText(const std::vector<uint8_t>& keys) {
    std::string text = "{";
    for (uint8_t key : keys) text += (text.size() > 1 ? " " : "") + std::to_string(key);
    return text + "}";
  }
  // What is wrong when the track with number n holds other keys than want, or nothing.
  static std::string KeysDiffer(const char* what, uint8_t n, const std::vector<uint8_t>& want) {
    std::vector<uint8_t> keys = KeysOf(n);
    if (keys == want) return {};
    std::string at;
    for (const RecordedNote& note : NotesOf(n)) at += " " + std::to_string(note.tick);
    return std::string(what) + " holds the keys " + KeysText(keys) + " (at ticks" + at + "), not " + KeysText(want);
  }
  // A stamp off the host clock by this much or a cycle run this late spoils a pass.
  static constexpr double kClockOffMicros = 20000;
  static constexpr uint32_t kDefaultRecordBufferBytes = 1u << 20;
  static inline int32_t alerts = 0;
  // A message the keyboard sent: the frame it went out at, its status and key.
  struct Sent {
    uint64_t frame;
    uint8_t status, key;
  };
  std::vector<Sent> sent;
  bool pacing = false, timing = false;
  JackCapture capture;
  JackPlayer player;
  int32_t port = -1;
  uint8_t armed = 0;
  uint32_t savedInputFlags = 0;
};

// Every note lies where the map puts its time, measured from the first note: the notes cross
// the tempo change of bar 3, so a tick rate held from the start would miss by far more.
TEST_F(MidiRecord, NotesLandAtTheTicksOfTheConductorMap) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    SetLocatePoint(1);
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    Idle(0.3);
    std::vector<Played> played;
    std::vector<uint8_t> keys;
    for (uint8_t key = 60; key < 70; ++key) {
      if (!PlayNote(key, 0.17, 0.33, &played)) return "the keyboard did not play";
      keys.push_back(key);
    }
    StopTransport(false);
    if (IsRecordPassRunning()) return "the pass ran on after the stop";
    if (std::string problem = KeysDiffer("the track", armed, keys); !problem.empty()) return problem;
    std::vector<RecordedNote> notes = NotesOf(armed);
    const double anchor = Micros(notes[0].tick);
    double worst = 0;
    bool crossed = false;
    for (size_t i = 0; i < notes.size(); ++i) {
      double on = anchor + double(played[i].onFrame - played[0].onFrame);
      double off = anchor + double(played[i].offFrame - played[0].onFrame);
      worst = std::max({worst, std::fabs(on - Micros(notes[i].tick)),
                        std::fabs(off - Micros(notes[i].tick + notes[i].duration))});
      crossed = crossed || Micros(notes[i].tick) > Micros(2880);
    }
    if (!crossed) return "the notes did not reach the tempo change";
    // The first note's tick and each other's are rounded to the nearest tick: together at
    // most one tick at the slower tempo, 120 a quarter.
    constexpr double kTickMicros = 500000.0 / 480;
    if (worst > kTickMicros)
      return Timing("a note lies " + std::to_string(worst) + " us from its time in the conductor map");
    return {};
  });
}

// With punch armed only the notes between the punch-in and punch-out points are kept.
TEST_F(MidiRecord, PunchKeepsOnlyTheRange) {
  ASSERT_TRUE(MakeSong());
  SetCycleStart(1441);  // bar 2 of 6/8: 1.5 s
  SetCycleStop(2881);   // bar 3: 3.0 s
  SetTransportFlagBits(kTransportPunchArmed);
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  std::vector<Played> played;
  // One note about every half second over 4 s.
  for (uint8_t key = 60; key < 68; ++key) ASSERT_TRUE(PlayNote(key, 0.1, 0.4, &played));
  StopTransport(false);
  std::vector<RecordedNote> notes = NotesOf(armed);
  ASSERT_FALSE(notes.empty()) << "nothing was punched in";
  EXPECT_LT(notes.size(), played.size()) << "notes outside the punch range were kept";
  for (const RecordedNote& n : notes) {
    EXPECT_GE(n.tick, 1441u);
    EXPECT_LT(n.tick, 2881u);
  }
}

// The punch dialog's points, when it says a pass takes them, rule over the cycle's; with
// "punch in only" the pass records on from the punch-in point.
TEST_F(MidiRecord, ThePunchDialogsPointsRuleOverTheCycles) {
  for (bool inOnly : {false, true}) {
    SCOPED_TRACE(inOnly ? "in only" : "in and out");
    ASSERT_TRUE(MakeSong());
    SetCycleStart(2881);  // points the pass must not take
    SetCycleStop(4321);
    gPunchInTick = 1441;
    gPunchOutTick = 2881;
    gPunchEnabled = kPunchEnable | kPunchUsePoints;
    gPunchOptions = inOnly ? kPunchInOnly : 0;
    SetTransportFlagBits(kTransportPunchArmed);
    SetLocatePoint(1);
    RecordCommand();
    ASSERT_TRUE(IsRecordPassRunning());
    std::vector<Played> played;
    for (uint8_t key = 60; key < 68; ++key) ASSERT_TRUE(PlayNote(key, 0.1, 0.4, &played));
    StopTransport(false);
    gPunchEnabled = 0;
    gPunchOptions = 0;
    std::vector<RecordedNote> notes = NotesOf(armed);
    ASSERT_FALSE(notes.empty()) << "nothing was punched in";
    bool pastOut = false;
    for (const RecordedNote& n : notes) {
      EXPECT_GE(n.tick, 1441u);
      if (!inOnly) { EXPECT_LT(n.tick, 2881u); }
      pastOut = pastOut || n.tick >= 2881;
    }
    EXPECT_EQ(inOnly, pastOut) << "punched out or not as the dialog said";
  }
}

// In cycle recording every pass becomes a take of its own holding that pass's notes; the
// pass a Stop breaks off is kept as the last take.
TEST_F(MidiRecord, EveryCyclePassIsATakeAndStopKeepsTheLast) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    StartCycleRecording();
    if (!IsRecordPassRunning()) return "the pass did not start";
    const uint32_t restartsBefore = gCycleRestarts;
    std::vector<Played> played;
    // Two notes a pass in passes 1 and 2, one early in pass 3, then Stop in the middle of pass 3.
    for (uint32_t pass = 0; pass < 3; ++pass) {
      if (pass > 0 && !WaitForRestarts(restartsBefore, pass)) return "the cycle did not restart";
      const Clock::time_point passStart = PassBegan();
      Idle(0.2);
      const uint8_t key = uint8_t(60 + 2 * pass);
      if (!PlayNote(key, 0.1, pass < 2 ? 0.3 : 0.2, &played)) return "the keyboard did not play";
      if (pass < 2 && !PlayNote(uint8_t(key + 1), 0.1, 0.1, &played)) return "the keyboard did not play";
      if (gCycleRestarts - restartsBefore != pass)
        return Pacing(passStart, 1.4,
                      "pass " + std::to_string(pass + 1) + " saw " + std::to_string(gCycleRestarts - restartsBefore) +
                          " restarts at tick " + std::to_string(gTransportClock.songTick.load()));
    }
    StopTransport(false);

    if (gTakeList.count != 3) return std::to_string(gTakeList.count) + " takes where 3 were expected";
    const std::vector<std::vector<uint8_t>> want{{60, 61}, {62, 63}, {64}};
    for (int32_t i = 0; i < 3; ++i) {
      const std::string take = "take " + std::to_string(i);
      if (std::string problem = KeysDiffer(take.c_str(), gTakeList.tracks[i], want[size_t(i)]); !problem.empty())
        return problem;
      for (const RecordedNote& n : NotesOf(gTakeList.tracks[i]))
        if (n.tick >= 1441) return take + " has a note past the cycle";
    }
    if (!NotesOf(armed).empty()) return "the armed track itself did not stay as it was";
    // The earlier takes are muted, the newest plays.
    gTakeList.index = 0;
    if (!IsCurrentTakeMuted()) return "the first take is not muted";
    gTakeList.index = 2;
    if (IsCurrentTakeMuted()) return "the newest take is muted";
    return {};
  });
}

// With the take window showing, a pass is in its take while it runs: the take appears with the
// pass's first note and grows with each further note before the cycle restarts; a note played
// in the next pass makes the next take, and the end of the passes duplicates nothing.
TEST_F(MidiRecord, WithTheTakeWindowShowingAPassIsMergedIntoItsTakeAsItRuns) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    gTakeWindowHooks.isOpen = [] { return true; };
    StartCycleRecording();
    if (!IsRecordPassRunning()) return "the pass did not start";
    const uint32_t restartsBefore = gCycleRestarts;
    // Idles until take i holds the keys just played, and answers what is wrong when it did not
    // while the cycle had restarted i times. The test is late (not the program) when it played
    // the note too near the pass's end (1.5 s from passStart) for an idle step to merge it.
    auto mergedInPass = [&](int32_t i, const std::vector<uint8_t>& keys, Clock::time_point passStart,
                            const std::string& problem) -> std::string {
      const Clock::time_point noteAt = Clock::now();
      bool inPass = false;
      WaitUntil(1, [&] {
        Idle(0.005);
        if (gTakeList.count > i && KeysOf(gTakeList.tracks[i]) == keys) {
          inPass = gCycleRestarts - restartsBefore == uint32_t(i);
          return true;
        }
        return gCycleRestarts - restartsBefore > uint32_t(i);
      });
      return inPass ? std::string() : Pacing(passStart, 1.2, problem, noteAt);
    };
    std::vector<Played> played;
    Clock::time_point passStart = PassBegan();
    Idle(0.1);
    if (!PlayNote(60, 0.1, 0, &played)) return "the keyboard did not play";
    if (std::string problem = mergedInPass(0, {60}, passStart, "the running pass has no take holding its note");
        !problem.empty())
      return problem;
    if (!PlayNote(61, 0.1, 0, &played)) return "the keyboard did not play";
    if (std::string problem =
            mergedInPass(0, {60, 61}, passStart, "the running pass's take did not grow with its second note");
        !problem.empty())
      return problem;
    if (gTakeList.count != 1) return "a second take came in the first pass";
    if (!WaitForRestarts(restartsBefore, 1)) return "the cycle did not restart";
    passStart = PassBegan();
    Idle(0.1);
    if (!PlayNote(62, 0.1, 0, &played)) return "the keyboard did not play";
    if (std::string problem = mergedInPass(1, {62}, passStart, "the second pass has no take holding its note");
        !problem.empty())
      return problem;
    StopTransport(false);
    if (gTakeList.count != 2) return std::to_string(gTakeList.count) + " takes after the stop where 2 were expected";
    if (std::string problem = KeysDiffer("take 0", gTakeList.tracks[0], {60, 61}); !problem.empty()) return problem;
    if (std::string problem = KeysDiffer("take 1", gTakeList.tracks[1], {62}); !problem.empty()) return problem;
    if (!NotesOf(armed).empty()) return "the armed track itself did not stay as it was";
    return {};
  });
}

// A Stop while a key is still down keeps the note, ended at the stop.
TEST_F(MidiRecord, StopWithAKeyDownKeepsTheNote) {
  ASSERT_TRUE(MakeSong());
  SetLocatePoint(1);
  RecordCommand();
  Idle(0.2);
  uint64_t frame = 0;
  ASSERT_TRUE(SendNote(0x90, 72, 90, &frame));
  Idle(0.3);
  uint32_t before = gTransportClock.songTick.load();
  StopTransport(false);
  std::vector<RecordedNote> notes = NotesOf(armed);
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(72, notes[0].key);
  EXPECT_GE(notes[0].tick + notes[0].duration, before) << "the held note ends at the stop";
  ASSERT_TRUE(SendNote(0x80, 72, 0, &frame));
  // The pass had no punch-out point: the stop punched out, so the track sounds again.
  int32_t index = 0;
  ASSERT_TRUE(FindTrackWithNumber(armed, &index));
  EXPECT_TRUE(GetTrackEntryAt(index)[kTrackFlags] & 0x04) << "the recorded track was left silent";
}

// A note played while the transport stands (the idle clock has counted on meanwhile) is no
// part of the pass Record starts after it; the note played in the pass is.
TEST_F(MidiRecord, ANotePlayedBeforeRecordIsNoPartOfThePass) {
  ASSERT_TRUE(MakeSong());
  SetLocatePoint(1);
  gTransportClock.songTick = 500;
  std::vector<Played> played;
  ASSERT_TRUE(PlayNote(50, 0.05, 0.1, &played));
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  Idle(0.2);
  ASSERT_TRUE(PlayNote(62, 0.1, 0.2, &played));
  StopTransport(false);
  EXPECT_EQ((std::vector<uint8_t>{62}), KeysOf(armed));
}

// A replacing pass started at bar 3 clears what it passed over, never what lies before the
// place it started from.
TEST_F(MidiRecord, AReplacingPassKeepsWhatLiesBeforeItsStart) {
  Attempts([&]() -> std::string {
    if (!MakeSong({{100, 0, 40, 90, 60}, {3000, 0, 41, 90, 60}})) return "the song was not made";
    gRecordOptions = kRecordOptionReplace;
    SetLocatePoint(2881);  // bar 3; note 41 lies just after it
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    std::vector<Played> played;
    if (!PlayNote(62, 0.1, 0.3, &played)) return "the keyboard did not play";
    StopTransport(false);
    return KeysDiffer("the track", armed, {40, 62});
  });
}

// Cycle replace: a pass in which nothing is played (here the one a Stop breaks off) leaves
// the notes of the pass before it in the track.
TEST_F(MidiRecord, AnEmptyCycleReplacePassClearsNothing) {
  Attempts([&]() -> std::string {
    if (!MakeSong({{100, 0, 40, 90, 60}})) return "the song was not made";
    gRecordOptions = kRecordOptionCycleReplace;
    StartCycleRecording();
    if (!IsRecordPassRunning()) return "the pass did not start";
    const uint32_t restartsBefore = gCycleRestarts;
    std::vector<Played> played;
    const Clock::time_point passStart = PassBegan();
    Idle(0.2);
    if (!PlayNote(60, 0.1, 0.1, &played)) return "the keyboard did not play";
    if (gCycleRestarts != restartsBefore)
      return Pacing(passStart, 1.4, "the first pass ended before its note was played");
    if (!WaitForRestarts(restartsBefore, 1)) return "the cycle did not restart";
    Idle(0.3);
    StopTransport(false);
    return KeysDiffer("the track (the played pass replaced the cycle and stays)", armed, {60});
  });
}

// A record buffer that fills loses what comes after: the notes that fitted are kept and the
// user is told once at the end of the pass.
TEST_F(MidiRecord, AFullRecordBufferIsReportedOnceAndKeepsWhatFitted) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    gRecordBufferBytes = 3 * 14;  // a held note and two more
    alerts = 0;
    SetLocatePoint(1);
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    Idle(0.2);
    uint64_t frame = 0;
    // Held through the pass: nothing is merged early.
    if (!SendNote(0x90, 50, 90, &frame)) return "the keyboard did not play";
    Idle(0.1);
    std::vector<Played> played;
    for (uint8_t key = 60; key < 64; ++key)
      if (!PlayNote(key, 0.05, 0.1, &played)) return "the keyboard did not play";
    if (!SendNote(0x80, 50, 0, &frame)) return "the keyboard did not play";
    Idle(0.1);
    if (alerts != 0) return "an alert was shown while the pass ran";
    StopTransport(false);
    if (alerts != 1) return "the full buffer was reported " + std::to_string(alerts) + " times, not once";
    return KeysDiffer("the track", armed, {50, 60, 61});
  });
}

// Input that came in while the main thread was held up past what the input ring holds (a
// burst of controllers behind a played note) loses messages, the note's end among them: the
// pass keeps what it had (the note ends at the stop) and the stop tells the user once that
// part of the recording was left out, as a full record buffer does.
TEST_F(MidiRecord, InputTheRingHadNoRoomForIsReportedAtTheStop) {
  ASSERT_TRUE(MakeSong());
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  Idle(0.2);
  ASSERT_TRUE(gMidiInputs);
  const uint32_t tick = gTransportClock.songTick.load() + 1;
  // What the MIDI thread queues while no idle pass takes it: the note, a burst, its end.
  ASSERT_TRUE(QueueProcessorInput(gMidiInputs, RingMessage{tick, 0x90, 64, 100}));
  int32_t queued = 1;
  for (int32_t i = 0; i < kProcessorRingSize + 20; ++i)
    queued += QueueProcessorInput(gMidiInputs, RingMessage{tick + 1, 0xB0, 2, uint8_t(i & 0x7F)}) ? 1 : 0;
  EXPECT_FALSE(QueueProcessorInput(gMidiInputs, RingMessage{tick + 2, 0x80, 64, 0})) << "the ring took it all";
  EXPECT_GE(queued, kProcessorRingSize - 1) << "the ring took less than it holds";
  Idle(0.2);
  EXPECT_EQ(0, alerts) << "an alert was shown while the pass ran";
  StopTransport(false);
  EXPECT_EQ(1, alerts) << "the lost input was not reported once";
  EXPECT_EQ((std::vector<uint8_t>{64}), KeysOf(armed));
  EXPECT_EQ(queued - 1, CountControllers(armed)) << "what the ring took was not all recorded";
}

// A pass whose last merge finds no memory loses nothing: the user is told, the notes wait in
// the record buffer, a new pass refuses to record over them, and once memory is there again
// they go into the track, each once.
TEST_F(MidiRecord, APassWhoseLastMergeFailsKeepsItsNotesForTheNextMerge) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    gRecordOptions |= kRecordOptionNoSnapshot;  // the merge's own failure, not the undo step's
    alerts = 0;
    SetLocatePoint(1);
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    Idle(0.2);
    uint64_t frame = 0;
    // Held to the stop: nothing is merged before it.
    if (!SendNote(0x90, 50, 90, &frame)) return "the keyboard did not play";
    Idle(0.1);
    std::vector<Played> played;
    for (uint8_t key = 60; key < 63; ++key)
      if (!PlayNote(key, 0.05, 0.1, &played)) return "the keyboard did not play";
    const uint64_t budget = GetMemoryBudget();
    SetMemoryBudget(GetMemoryInUse() + 256);
    StopTransport(false);
    const int32_t shown = alerts;
    const bool kept = KeysOf(armed).empty();
    RecordCommand();
    const bool refused = !IsRecordPassRunning();
    SetMemoryBudget(budget);
    StopTransport(false);
    // The kept notes go in with the idle passes from now on, whatever went wrong above.
    const bool merged = WaitUntil(5, [&] {
      Idle(0.01);
      return !KeysOf(armed).empty();
    });
    if (shown != 1) return "the failed merge was reported " + std::to_string(shown) + " times, not once";
    if (!kept) return "notes went into the track though the merge failed";
    if (!refused) return "a new pass would record over the kept notes";
    if (!merged) return "the kept notes never went into the track";
    if (std::string problem = KeysDiffer("the track", armed, {50, 60, 61, 62}); !problem.empty()) return problem;
    Idle(0.05);
    if (KeysOf(armed).size() != 4) return "the kept notes went into the track more than once";
    return {};
  });
}

// A pass that cannot start lets go of the record buffers it took.
TEST_F(MidiRecord, ACancelledPassFreesItsRecordBuffers) {
  ASSERT_TRUE(MakeSong());
  SetLocatePoint(1);
  gTransportClock.flags.fetch_or(kClockFlagHalted);  // Play refuses to start
  RecordCommand();
  gTransportClock.flags.fetch_and(~kClockFlagHalted);
  gInsufficientMemoryShown = 0;
  EXPECT_FALSE(IsRecordPassRunning());
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    EXPECT_FALSE(p->record.events) << "a record buffer was left allocated";
}

// With a record count-in the recorder waits it out: a note early in the count-in is not
// recorded, one after it is.
TEST_F(MidiRecord, TheRecordCountInIsWaitedOut) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    gRecordCountInBars = 1;  // one bar of 6/8 at 120: 1.5 s
    SetLocatePoint(1);
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    if (!gRecordWaitsForCountIn.load()) return "the pass does not wait for its count-in";
    std::vector<Played> played;
    const Clock::time_point countInStart = Clock::now();
    if (!PlayNote(55, 0.1, 0.1, &played)) return "the keyboard did not play";
    if (!IsCountingIn()) return Pacing(countInStart, 1.4, "the count-in was over before its note ended");
    if (!WaitUntil(4, [&] {
          Idle(0.005);
          return !IsCountingIn();
        }))
      return "the count-in never ended";
    Idle(0.1);
    if (!PlayNote(57, 0.1, 0.2, &played)) return "the keyboard did not play";
    StopTransport(false);
    if (gRecordWaitsForCountIn.load()) return "the recorder still waits for the count-in";
    return KeysDiffer("the track", armed, {57});
  });
}

// A pass that waits for its first note does not play until the note comes: a controller moved
// before it is dropped, the note lands on the locate point (no count-in is played, though one
// is set) and the notes after it follow from there. The later note's tick comes from its
// stamp, which the server's frame clock gives.
TEST_F(MidiRecord, AWaitingPassStartsPlayingAtItsFirstNote) {
  Attempts([&]() -> std::string {
    if (!MakeSong()) return "the song was not made";
    gRecordOptions = kRecordOptionWaitForNote;
    gRecordCountInBars = 1;
    SetLocatePoint(1441);  // bar 2 of 6/8
    RecordCommand();
    if (!IsRecordPassRunning()) return "the pass did not start";
    if (!WaitUntil(2, [&] { return player.Send(0xB0, 7, 99); }) || !WaitUntil(2, [&] { return player.Idle(); }))
      return "the keyboard did not play";
    Idle(0.3);
    if (IsClockTaskPlaying()) return "the pass played before a note came";
    std::vector<Played> played;
    if (!PlayNote(60, 0.1, 0.4, &played)) return "the keyboard did not play";
    if (!IsClockTaskPlaying()) return "the clock is not playing after the first note";
    if (IsCountingIn()) return "a count-in was played";
    if (!PlayNote(62, 0.1, 0.1, &played)) return "the keyboard did not play";
    StopTransport(false);
    std::vector<RecordedNote> notes = NotesOf(armed);
    if (std::string problem = KeysDiffer("the track", armed, {60, 62}); !problem.empty()) return problem;
    if (notes[0].tick != 1441) return "the first note lies at tick " + std::to_string(notes[0].tick) + ", not 1441";
    // Half a second at 120 a quarter is 480 ticks; the clock starts within an idle pass.
    uint32_t after = 1441 + uint32_t((played[1].onFrame - played[0].onFrame) * 480 / 500000);
    if (std::fabs(double(after) - double(notes[1].tick)) > 40.0)
      return Timing("the second note lies at tick " + std::to_string(notes[1].tick) + ", not near " +
                    std::to_string(after));
    if (CountControllers(armed) != 0) return "what came before the first note was recorded";
    return {};
  });
}

// A Stop before the first note ends the wait: nothing is recorded and the transport is stopped.
TEST_F(MidiRecord, AStopBeforeTheFirstNoteRecordsNothing) {
  ASSERT_TRUE(MakeSong());
  gRecordOptions = kRecordOptionWaitForNote;
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(WaitUntil(2, [&] { return player.Send(0xB0, 7, 99); }));
  Idle(0.1);
  StopTransport(false);
  EXPECT_FALSE(IsRecordPassRunning());
  EXPECT_EQ(0, gTransportRunning);
  EXPECT_FALSE(gRecordWaitsForFirstNote.load());
  EXPECT_EQ(0, CountControllers(armed));
  // The next note plays nothing and starts nothing.
  std::vector<Played> played;
  ASSERT_TRUE(PlayNote(60, 0.05, 0.1, &played));
  EXPECT_FALSE(IsClockTaskPlaying());
}

}  // namespace

// Following a MIDI clock as a user meets it: another JACK client (a drum machine, say) chosen
// as the sync input in Options > MIDI Set-up…, "MIDI clock" chosen in the info panel's sync
// pop-up, "Tempo from MIDI clock" checked in Options > Record Filter…, Record, and the other
// client plays Start and clocks at 100, then 140 beats a minute, then Stop: the song saved
// under a typed name holds the tempos the clock ran at in its tempo map. With "Internal (audio
// clock)" in place of "MIDI clock" the clock's arrival times measure the tempos, and the map
// holds them where the song was when each was measured.
//
// A sender's start starting the song: with "MIDI clock" chosen, the other client's Start and
// clocks play the song on a JACK synth of the test's and its Stop stops it; with "MIDI time
// code", the quarter frames of a recorder that starts play it, the counter's Stop stops it and
// it stays stopped while the time code runs on, and the recorder stopping and starting again
// plays it again.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/jack_clock_source.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Options > MIDI Set-up… and its Sync Input button, where a first start draws them; the
// button's menu opens below it, one source a row.
constexpr int kMidiSetupY = 67;
constexpr int kBevelX = 275, kSyncInputY = 196, kFirstItemDy = 22, kItemHeight = 17;
// Options > Record Filter… and its box "Tempo from MIDI clock".
constexpr int kRecordFilterY = 36, kTempoBoxX = 423, kTempoBoxY = 206;
// The info panel's Record button.
constexpr int kPanelRecordX = 215;

bool OpenOptionsItem(UserSession& session, int y) {
  if (!session.WaitUntilSettled()) return false;
  const std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, y);
  return session.WaitUntilDialogUp(before) && session.WaitUntilSettled();
}

// The source's port chosen in the MIDI set-up's Sync Input menu, then OK; "" or what failed.
std::string ChooseSyncInput(UserSession& session, const std::string& port) {
  const std::vector<std::string> sources = MidiSources();
  const auto at = std::find(sources.begin(), sources.end(), port);
  if (at == sources.end()) return "the server has no port " + port;
  if (!OpenOptionsItem(session, kMidiSetupY)) return "no MIDI set-up dialog\n" + session.Errors();
  const int item = int(at - sources.begin()) + 1;
  const std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kBevelX, kSyncInputY, kBevelX, kSyncInputY + kFirstItemDy + (item - 1) * kItemHeight);
  if (!session.WaitUntilSettled() || session.ChangedPixels(before) == 0) return "the sync input was not chosen";
  session.Key("Return");
  return session.WaitUntilSettled() ? "" : "the screen did not settle after the set-up";
}

// The rows of the sync label's pop-up: "MIDI clock", "MIDI time code" and "Internal (audio
// clock)".
constexpr int kMidiClockRow = 4, kTimeCodeRow = 3, kAudioClockRow = 2;

using Tempos = std::vector<std::pair<long, int>>;

// The tempo changes of the saved song (tick, tenths of a beat a minute) between two ticks.
Tempos MeasuredTempos(const program_test::SavedConductor& conductor, long from, long to) {
  Tempos found;
  for (const program_test::SavedConductorRecord& r : conductor.records)
    if (r.kind == 2 && r.tick >= from && r.tick < to) found.emplace_back(r.tick, r.value);
  return found;
}

int Median(const Tempos& tempos) {
  std::vector<int> values;
  for (const auto& t : tempos) values.push_back(t.second);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// True when every tempo lies within 10% of the clock's.
bool Within(const Tempos& tempos, int clock) {
  return std::all_of(tempos.begin(), tempos.end(), [&](const auto& t) { return std::abs(t.second - clock) * 10 <= clock; });
}

std::string Listed(const Tempos& tempos) {
  std::string text;
  for (const auto& [tick, tempo] : tempos) text += std::to_string(tick) + ": " + std::to_string(tempo) + "\n";
  return text;
}

// The clock's client opened and a display for the program started; "" or why the case cannot
// run here.
std::string OpenClockAndDisplay(JackClockSource& clock, UserSession& session) {
  if (!clock.Open("clocksrc-")) return "no JACK server runs";
  std::string why;
  return session.StartDisplay(&why) ? "" : why;
}

// A first start on a song of 48 quarter notes at 120 a minute (longer than the clock runs),
// the clock's port as its sync input, the sync source of the pop-up's row (MIDI clock unless
// told) and tempo recording on; Record, the plan of the clock, Stop, and the song saved under
// a typed name. "" or what failed; the saved song's path in *saved.
std::string RecordTheClock(JackClockSource& clock, UserSession& session, const std::vector<JackClockSource::Stretch>& plan,
                           std::string* saved, int sourceRow = kMidiClockRow) {
  const std::string song =
      program_test::WriteQuarterNotes(session.home().File("quarters.mid"), std::vector<int>(48, 60), std::vector<int>(48, 100));
  if (!session.StartProgram({song}) || !session.WaitUntilWindowsShown() || !WaitUntilTitledAfter(session, song))
    return "the song did not open\n" + session.Errors();
  std::string failed = ChooseSyncInput(session, clock.PortName());
  if (failed.empty()) failed = ChooseSyncSourceRow(session, sourceRow);
  if (!failed.empty()) return failed;
  if (!OpenOptionsItem(session, kRecordFilterY)) return "no record filter dialog\n" + session.Errors();
  session.x().Click(kTempoBoxX, kTempoBoxY);
  if (!session.WaitUntilSettled()) return "the record filter did not settle";
  session.Key("Return");
  if (!session.WaitUntilSettled()) return "the screen did not settle after the record filter";
  PressPanelButton(session, kPanelRecordX);
  if (!session.WaitUntilSettled()) return "the screen did not settle after Record";
  clock.Run(plan);
  if (!WaitUntil([&] { return clock.Done(); }, 60)) return "the clock did not run its plan";
  PressPanelButton(session, kPanelStopX);
  if (!session.WaitUntilSettled()) return "the screen did not settle after Stop";
  *saved = session.SaveAs("followed");
  return saved->empty() ? "the song was not saved\n" + session.Errors() : "";
}

// The clock runs 8 quarters at 100, then 8 at 140 a minute. The map holds tempos measured in
// each stretch (after its first quarter): their median within 3% of the clock's, and each
// within 10%. A server that overran while the clock ran (its clocks then come late and close
// together) is told apart: the case is made again with a fresh start, three times at most,
// and when the server overran every time only the medians are judged. Record again after the
// clock's Stop ended the pass, and the clock at 120: the new pass's tempos are the map's.
TEST(FollowedClock, ARecordPassPutsTheClocksTempoIntoTheSongsTempoMap) {
  for (int attempt = 1;; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    JackClockSource clock;
    UserSession session;
    if (const std::string skip = OpenClockAndDisplay(clock, session); !skip.empty()) GTEST_SKIP() << skip;
    std::string saved;
    ASSERT_EQ("", RecordTheClock(clock, session, {{100, 8}, {140, 8}}, &saved));
    const bool overran = clock.OverrunsWhileRunning() > 0 || clock.LateCycles() > 0;
    const program_test::SavedConductor conductor = program_test::DocumentConductor(saved);
    ASSERT_GT(conductor.ticksPerBeat, 0);
    // The clock's first clock is the song's first tick; the tempo changes at quarter 8.
    const long quarter = conductor.ticksPerBeat;
    const Tempos slow = MeasuredTempos(conductor, 1 + quarter, 1 + 8 * quarter);
    const Tempos fast = MeasuredTempos(conductor, 1 + 9 * quarter, 1 + 16 * quarter);
    ASSERT_FALSE(slow.empty()) << "no tempo recorded while the clock ran at 100\n" << session.Errors();
    ASSERT_FALSE(fast.empty()) << "no tempo recorded while the clock ran at 140\n" << session.Errors();
    EXPECT_NEAR(1000, Median(slow), 30) << Listed(slow);
    EXPECT_NEAR(1400, Median(fast), 42) << Listed(fast);
    const bool within = Within(slow, 1000) && Within(fast, 1400);
    if (within || !overran || attempt == 3) {
      EXPECT_TRUE(within || overran) << "a tempo lies more than 10% off the clock's:\n" << Listed(slow) << Listed(fast);
      if (!within) std::cout << "the server overran every time: the tempos judged by their medians\n";
      // Record again once the clock's Stop ended the pass: a new pass keeps the clock's 120.
      PressPanelButton(session, kPanelRecordX);
      ASSERT_TRUE(session.WaitUntilSettled());
      clock.Run({{120, 8}});
      ASSERT_TRUE(WaitUntil([&] { return clock.Done(); }, 60)) << "the clock did not run its plan";
      PressPanelButton(session, kPanelStopX);
      ASSERT_TRUE(session.WaitUntilSettled());
      const std::string again = session.SaveAs("followed-again");
      ASSERT_FALSE(again.empty()) << "the song was not saved again\n" << session.Errors();
      const Tempos second = MeasuredTempos(program_test::DocumentConductor(again), 1 + quarter, 1 + 8 * quarter);
      ASSERT_FALSE(second.empty()) << "no tempo recorded by the second pass";
      EXPECT_NEAR(1200, Median(second), 36) << "the second Record made no pass\n" << Listed(second);
      break;
    }
    std::cout << "the server overran while the clock ran (" << clock.OverrunsWhileRunning() << " overruns, "
              << clock.LateCycles() << " late cycles) and a tempo lies more than 10% off: made again\n";
  }
}

// On "Internal (audio clock)" the song runs by the audio output and the clock's arrival times
// measure its tempo: Record, the clock at 100 then 140 a minute, Stop. The saved map holds
// tempos of both stretches, each at the tick the song had when it was measured: every tempo
// near 100 lies before every tempo near 140. (Measured at one tick, the map would hold a
// single tempo there.) The song is not started by the clock here, so the stretches are told
// by their values (within 10%), not by where they fall; how closely the arrival times measure
// is not judged (the server's time of a frame can drift for a while after a late cycle). A
// server that overran while the clock ran (a late clock can make a fast group measure slow)
// is told apart from a fault: the case is skipped then.
TEST(FollowedClock, OnTheAudioClockTheMeasuredTemposLandWhereTheSongWas) {
  JackClockSource clock;
  UserSession session;
  if (const std::string skip = OpenClockAndDisplay(clock, session); !skip.empty()) GTEST_SKIP() << skip;
  std::string saved;
  ASSERT_EQ("", RecordTheClock(clock, session, {{100, 8}, {140, 8}}, &saved, kAudioClockRow));
  const bool overran = clock.OverrunsWhileRunning() > 0 || clock.LateCycles() > 0;
  const Tempos all = MeasuredTempos(program_test::DocumentConductor(saved), 0, LONG_MAX);
  Tempos slow, fast;
  for (const auto& tempo : all) {
    if (Within({tempo}, 1000)) slow.push_back(tempo);
    if (Within({tempo}, 1400)) fast.push_back(tempo);
  }
  ASSERT_FALSE(slow.empty()) << "no tempo near 100 in the map:\n" << Listed(all) << session.Errors();
  ASSERT_FALSE(fast.empty()) << "no tempo near 140 in the map:\n" << Listed(all) << session.Errors();
  const bool inOrder = slow.back().first < fast.front().first;
  if (!inOrder && overran) GTEST_SKIP() << "the server overran while the clock ran; the tempos:\n" << Listed(all);
  EXPECT_TRUE(inOrder) << "the tempos are not where the song was:\n" << Listed(all);
}

// A song of 64 quarter notes at 120 a minute, pitches 48 up, playing on the synth's port;
// the sender's port as the sync input and the sync source of the pop-up's row. "" or what
// failed.
std::string OpenSongFollowing(UserSession& session, const program_test::MidiCapture& synth, const JackClockSource& sender,
                              int sourceRow) {
  std::vector<int> pitches;
  for (int p = 48; p < 112; ++p) pitches.push_back(p);
  const std::string document = session.home().File("followed.msd");
  std::string failed = MakeDocumentOnMidiOut1(document, pitches);
  if (!failed.empty()) return failed;
  if (!session.StartProgram({document})) return "the program did not start\n" + session.Errors();
  if (!(failed = ChooseOutputForMissing(session, synth.Name())).empty()) return failed;
  if (!WaitUntil([&] { return synth.FedByProcess(session.pid()); })) return "the program does not feed the synth";
  if (!(failed = ChooseSyncInput(session, sender.PortName())).empty()) return failed;
  return ChooseSyncSourceRow(session, sourceRow);
}

// The notes the synth heard from an index on: pitch and when (the server's microseconds).
std::vector<std::pair<int, uint64_t>> NotesFrom(const program_test::MidiCapture& synth, size_t from) {
  std::vector<std::pair<int, uint64_t>> notes;
  const std::vector<program_test::CapturedEvent> events = synth.Events();
  for (size_t i = from; i < events.size(); ++i)
    if (events[i].size == 3 && (events[i].bytes[0] & 0xF0) == 0x90 && events[i].bytes[2] > 0)
      notes.emplace_back(events[i].bytes[1], events[i].usecs);
  return notes;
}

std::string Listed(const std::vector<std::pair<int, uint64_t>>& notes) {
  std::string text;
  for (const auto& [pitch, at] : notes) text += std::to_string(pitch) + " at " + std::to_string(at / 1000) + " ms\n";
  return text;
}

// The notes heard after a moment (the server's microseconds), later than a margin for what
// was on its way then.
size_t NotesAfter(const std::vector<std::pair<int, uint64_t>>& notes, uint64_t moment) {
  constexpr uint64_t kOnItsWay = 250000;
  return size_t(std::count_if(notes.begin(), notes.end(), [&](const auto& n) { return n.second > moment + kOnItsWay; }));
}

// The synth's server runs the cycles of that many seconds (a bound of the server's time, not
// the test's).
bool ServerRuns(program_test::MidiCapture& synth, double seconds) {
  const int cycles = int(seconds * synth.SampleRate() / synth.BufferSize()) + 1;
  return synth.WaitForCycles(cycles, seconds * 10 + 10);
}

// "MIDI clock": the sender's Start and 8 quarters of clocks at 120 a minute play the song from
// its first note, in order; its Stop stops it (nothing heard for two seconds after it). The
// song, 64 quarters long, would play on without the Stop. A server that overran while the
// clock ran is told apart (a note of a lost cycle is missing): the order is judged then.
TEST(FollowedClock, ASendersStartPlaysTheSongAndItsStopStopsIt) {
  JackClockSource clock;
  program_test::MidiCapture synth;
  UserSession session;
  if (const std::string skip = OpenClockAndDisplay(clock, session); !skip.empty()) GTEST_SKIP() << skip;
  if (!synth.Open("clockstartcap-")) GTEST_SKIP() << "no JACK server runs";
  ASSERT_EQ("", OpenSongFollowing(session, synth, clock, kMidiClockRow));
  const size_t from = synth.Events().size();
  clock.Run({{120, 8}});
  ASSERT_TRUE(WaitUntil([&] { return clock.Done(); }, 60)) << "the clock did not run its plan";
  const uint64_t stoppedAt = jack_get_time();
  ASSERT_TRUE(ServerRuns(synth, 2.0)) << "the server did not run two seconds";
  const std::vector<std::pair<int, uint64_t>> notes = NotesFrom(synth, from);
  ASSERT_GE(notes.size(), 4u) << "the sender's Start did not play the song\n" << Listed(notes) << session.Errors();
  if (clock.OverrunsWhileRunning() == 0) {
    EXPECT_EQ(48, notes.front().first) << "not from the song's start\n" << Listed(notes);
  }
  for (size_t i = 1; i < notes.size(); ++i)
    EXPECT_LT(notes[i - 1].first, notes[i].first) << "the song's notes out of order\n" << Listed(notes);
  EXPECT_EQ(0u, NotesAfter(notes, stoppedAt)) << "the sender's Stop did not stop the song\n" << Listed(notes);
}

// "MIDI time code": a recorder's quarter frames from 00:00:00:00 play the song; the counter's
// Stop while they run stops it, and for the rest of the recorder's run (at least two seconds
// of it) nothing is heard. The recorder stops, is silent for a second and a half (longer
// than the drop-out time, 1 s), and starts again at 10 s: the song plays again from where
// the recorder is (at 10 s the 21st quarter, pitch 68, is due: the song starts there or a
// little later, within a second of it, as the start takes its time), and follows the
// recorder for the 14 s it runs, longer than the pass's deadline (10 s), to its last second.
TEST(FollowedClock, TimeCodeStartsTheSongTheCountersStopHoldsItUntilTheRecorderStartsAgain) {
  JackClockSource recorder;
  program_test::MidiCapture synth;
  UserSession session;
  if (const std::string skip = OpenClockAndDisplay(recorder, session); !skip.empty()) GTEST_SKIP() << skip;
  if (!synth.Open("tcstartcap-")) GTEST_SKIP() << "no JACK server runs";
  ASSERT_EQ("", OpenSongFollowing(session, synth, recorder, kTimeCodeRow));
  size_t from = synth.Events().size();
  recorder.RunTimeCode(0, 10 * 30);
  ASSERT_TRUE(WaitUntil([&] { return NotesFrom(synth, from).size() >= 3; }, 30))
      << "the recorder's time code did not start the song\n" << Listed(NotesFrom(synth, from)) << session.Errors();
  PressPanelButton(session, kPanelStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const uint64_t stoppedAt = jack_get_time();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Done(); }, 60)) << "the recorder did not run its time code";
  const uint64_t recorderStopped = jack_get_time();
  if (recorderStopped < stoppedAt + 2000000)
    GTEST_SKIP() << "the recorder ran less than two seconds past the Stop: the server ran slow";
  EXPECT_EQ(0u, NotesAfter(NotesFrom(synth, from), stoppedAt))
      << "the song played again while the time code ran on after Stop\n" << Listed(NotesFrom(synth, from));

  ASSERT_TRUE(ServerRuns(synth, 1.5)) << "the server did not run a second and a half";
  from = synth.Events().size();
  recorder.RunTimeCode(10 * 30, 14 * 30);
  ASSERT_TRUE(WaitUntil([&] { return NotesFrom(synth, from).size() >= 2; }, 30))
      << "the recorder starting again did not start the song\n" << session.Errors();
  const int first = NotesFrom(synth, from).front().first;
  EXPECT_TRUE(first >= 68 && first <= 70) << "the song did not start where the recorder is\n" << Listed(NotesFrom(synth, from));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Done(); }, 90)) << "the recorder did not run its time code again";
  const uint64_t ended = jack_get_time();
  const std::vector<std::pair<int, uint64_t>> followed = NotesFrom(synth, from);
  EXPECT_GT(followed.back().second + 1500000, ended)
      << "the song stopped more than 1.5 s before the recorder did\n" << Listed(followed);
  PressPanelButton(session, kPanelStopX);
}

}  // namespace
}  // namespace acceptance

// The record options as a user meets them: Options > Record Filter… and Options > Record Pass
// Options…, where a first start draws the menu and the dialogs, kept in the preferences and
// shown again after a restart, Cancel changing nothing; and the punch dialog, opened by a
// contextual click (the right-hand button) on the info panel's Punch indicator, whose points a record
// pass keeps to: notes played on a JACK keyboard of the test's own before the punch-in point
// and after the punch-out point are not in the song saved under a typed name.
#include <gtest/gtest.h>


#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/performer_timing.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The Options menu's first two items.
constexpr int kRecordFilterY = 36, kRecordPassY = 57;
// The record filter's Notes box; the record pass dialog's Replace radio.
constexpr int kNotesBoxX = 263, kNotesBoxY = 184, kReplaceX = 263, kReplaceY = 164;
// The info panel's button row: Record, Stop and the Punch indicator.
constexpr int kButtonRow = 591;
constexpr int kStopX = 155, kRecordX = 215, kPunchX = 388;
// The punch dialog's box "Record between these points".
constexpr int kUsePointsX = 263, kUsePointsY = 231;
// The Setup record ('BMID' 128): the record-pass options (byte 1, bit 0 replace) and the play
// count-in (byte 6).
constexpr size_t kPassOptionsByte = 1, kCountInByte = 6;

// The record filter dialog where a first start places it (the windows behind it differ after
// a restart, as the layout kept from the last run places them).
std::vector<uint32_t> FilterDialog(UserSession& session) { return session.x().Grab(240, 118, 580, 440); }

bool OpenOptionsItem(UserSession& session, int y) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, y);
  return session.WaitUntilDialogUp(before);
}

bool KeyAndSettle(UserSession& session, const std::string& key) {
  session.Key(key);
  return session.WaitUntilSettled();
}

// Plays `count` keys from `firstKey` up on the keyboard, a note every 0.3 s held for half of
// it, each at its own time on the clock; the moment each key was struck, in seconds from the
// first.
std::map<int, double> PlayKeys(program_test::MidiKeyboard& keyboard, int firstKey, int count) {
  std::vector<int> keys;
  for (int k = 0; k < count; ++k) keys.push_back(firstKey + k);
  const std::vector<double> struck = PlayKeysAt(keys, 0.3, 0.15, [&](int key, bool down) {
    keyboard.Send(down ? 0x90 : 0x80, uint8_t(key), down ? 100 : 0);
  });
  std::map<int, double> sentAt;
  for (size_t k = 0; k < keys.size(); ++k) sentAt[keys[k]] = struck[k];
  return sentAt;
}

void Quit(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

int SavedSetupByte(UserSession& session, size_t at) {
  const std::string setup = PreferencesResource(session.home().path(), FourCC("BMID"), 128);
  return setup.size() > at ? uint8_t(setup[at]) : -1;
}

TEST(RecordOptions, FilterAndPassSettingsAreKeptAfterARestart) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));

  // The filter: Notes switched off and confirmed; the dialog shows it again; a change
  // cancelled is not kept.
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY)) << "no record filter dialog\n" << session.Errors();
  const std::vector<uint32_t> asFirstShown = FilterDialog(session);
  session.x().Click(kNotesBoxX, kNotesBoxY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> withoutNotes = FilterDialog(session);
  ASSERT_GT(Differing(asFirstShown, withoutNotes), 20u) << "the Notes box did not change";
  ASSERT_TRUE(KeyAndSettle(session, "Return"));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY));
  EXPECT_EQ(0u, Differing(withoutNotes, FilterDialog(session))) << "the filter was not kept";
  session.x().Click(kNotesBoxX, kNotesBoxY);
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));

  // The record pass: two bars of count-in (the field has the focus) and Replace confirmed; three
  // bars cancelled.
  ASSERT_TRUE(OpenOptionsItem(session, kRecordPassY)) << "no record pass dialog\n" << session.Errors();
  session.Type("2");
  session.x().Click(kReplaceX, kReplaceY);
  ASSERT_TRUE(KeyAndSettle(session, "Return"));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordPassY));
  session.Type("3");
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, SavedSetupByte(session, kCountInByte)) << "the count-in is not in the preferences' Setup record";
  EXPECT_EQ(1, SavedSetupByte(session, kPassOptionsByte) & 0x07) << "Replace is not in the Setup record";

  // After a restart both dialogs show what was kept, and quitting again keeps it (the program
  // read it back: it writes the record from the settings in force).
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY));
  EXPECT_EQ(0u, Differing(withoutNotes, FilterDialog(session))) << "the filter was not kept after a restart";
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, SavedSetupByte(session, kCountInByte)) << "the count-in was not read back at the restart";
  EXPECT_EQ(1, SavedSetupByte(session, kPassOptionsByte) & 0x07) << "Replace was not read back at the restart";
}

// A click on the panel's button row; button 3 (the right-hand one) is the contextual click.
void Press(UserSession& session, int x, int button = 1) { session.x().Drag(x, kButtonRow, x, kButtonRow, {}, 0, button); }

// Punch in at bar 2, out at bar 3, recording between these points: of notes played all
// through the first four bars only those of bar 2 are recorded.
TEST(Punch, ARecordPassKeepsToThePunchPoints) {
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("punchkeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  ASSERT_TRUE(session.WaitUntilSettled());

  std::vector<uint32_t> before = session.Screen();
  Press(session, kPunchX, 3);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no punch dialog\n" << session.Errors();
  // The punch-in bar has the focus: bar 2, beat 1, tick 0; Tab on to the punch-out bar: 3.
  for (const char* text : {"2", "\t", "1", "\t", "0", "\t", "3", "\t", "1", "\t", "0"}) {
    if (std::string(text) == "\t") session.Key("Tab");
    else session.Type(text);
  }
  session.x().Click(kUsePointsX, kUsePointsY);
  ASSERT_TRUE(KeyAndSettle(session, "Return"));

  // Notes every 0.3 s for 9 s: the new song's bars last 2.2 s (4/4 at 110 a minute).
  Press(session, kRecordX);
  const int32_t stallsAtRecord = keyboard.Stalls();
  const std::map<int, double> sentAt = PlayKeys(keyboard, 40, 30);
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("s", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Type("punched");
  session.Key("Return");
  std::string saved;
  ASSERT_TRUE(WaitUntil([&] { return !(saved = FindBelow(session.home().path(), "punched.msd")).empty(); }))
      << "no document was saved\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const bool overran = keyboard.Stalls() != stallsAtRecord;
  const long ticksPerBar = 4 * 384;  // a new song: 4/4 at 384 ticks a quarter
  std::map<int, long> tickOfKey;
  std::string found;  // tick:key of each, for a failure's message
  for (const program_test::NoteKey& n : program_test::DocumentNotes(saved)) {
    EXPECT_GE(std::get<0>(n), ticksPerBar + 1) << "a note before the punch-in point";
    EXPECT_LT(std::get<0>(n), 2 * ticksPerBar + 1) << "a note after the punch-out point";
    tickOfKey[std::get<1>(n)] = std::get<0>(n);
    found += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n));
  }
  // A bar holds about seven of the notes.
  ASSERT_GE(tickOfKey.size(), 4u) << session.Errors();
  // Judged by when they were sent: the first note recorded places the punch-in point on the
  // keyboard's clock, and the notes sent between it and the punch-out point a bar (2.18 s)
  // later are the ones recorded, each where it was played, but those sent close to a point
  // (a cycle's jitter) or lost to a cycle the loaded server overran.
  const double ticksPerSecond = 110.0 / 60.0 * 384.0, slack = overran ? 0.1 : 0.04;
  const auto [firstKey, firstTick] = *tickOfKey.begin();
  const double punchIn = sentAt.at(firstKey) - double(firstTick - (ticksPerBar + 1)) / ticksPerSecond;
  const double punchOut = punchIn + double(ticksPerBar) / ticksPerSecond;
  for (const auto& [key, at] : sentAt) {
    const auto recorded = tickOfKey.find(key);
    if (recorded == tickOfKey.end()) {
      if (!overran && at > punchIn + slack && at < punchOut - slack)
        ADD_FAILURE() << "key " << key << ", sent " << at - punchIn << " s after the punch-in point, was not recorded;"
                      << " recorded:" << found;
      continue;
    }
    EXPECT_GT(at, punchIn - slack) << "key " << key << " sent before the punch-in point; recorded:" << found;
    EXPECT_LT(at, punchOut + slack) << "key " << key << " sent after the punch-out point; recorded:" << found;
    const double expected = double(firstTick) + (at - sentAt.at(firstKey)) * ticksPerSecond;
    EXPECT_NEAR(expected, double(recorded->second), slack * ticksPerSecond)
        << "key " << key << " not where it was played; recorded:" << found;
  }
}

// The record pass dialog's "Cycle recording" box.
constexpr int kCycleBoxX = 263, kCycleBoxY = 344;
// The main editor's bar ruler where a first start places it (eight ticks a pixel, bar 1 from
// x 33): a press on bar 1's label and a release in bar 2 select bars 1 and 2 whole.
constexpr int kRulerY = 296, kBarOneX = 35, kInBarTwoX = 321;
constexpr int kEditorTitleBarX = 620, kEditorTitleBarY = 217;

// Cycle recording chosen in the record pass dialog, bars 1 and 2 dragged as the time selection
// in the ruler, Record: the song loops over them while notes are played every 0.3 s for 15 s
// (more than three passes of 4.4 s), Stop. Saved, every note lies in the selection, and each
// follows the one played before it by 0.3 s of the song's time, taken round the selection
// where a pass began again: the song went back to the selection's start at its end, each time.
TEST(CycleRecord, ThePassLoopsOverTheSelectionAndEachNoteLiesWhereItWasPlayed) {
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("cyclekeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  ASSERT_TRUE(OpenOptionsItem(session, kRecordPassY)) << "no record pass dialog\n" << session.Errors();
  session.x().Click(kCycleBoxX, kCycleBoxY);
  ASSERT_TRUE(KeyAndSettle(session, "Return"));
  session.x().Click(kEditorTitleBarX, kEditorTitleBarY);  // the editor comes to the front
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kBarOneX, kRulerY, kInBarTwoX, kRulerY);
  ASSERT_TRUE(session.WaitUntilSettled());

  const int32_t stallsAtRecord = keyboard.Stalls();
  Press(session, kRecordX);
  // Each note at its own time on the clock, as a player keeps time: the time it was really
  // sent is what it is judged by.
  const std::map<int, double> sentAt = PlayKeys(keyboard, 40, 50);
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const bool overran = keyboard.Stalls() != stallsAtRecord;
  const std::string saved = session.SaveAs("cycled");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  WaitUntil([&] { return (notes = program_test::DocumentNotes(saved)).size() >= 12; });
  // By the order played (the keys rise); tick:key of each, for a failure's message.
  std::map<int, long> tickOfKey;
  std::string found;
  for (const program_test::NoteKey& n : notes) {
    tickOfKey[std::get<1>(n)] = std::get<0>(n);
    found += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n));
  }
  ASSERT_GE(tickOfKey.size(), 12u) << "recorded:" << found << "\n" << session.Errors();
  const long passTicks = 2 * 4 * 384;  // a new song: 4/4 at 384 ticks a quarter, 110 a minute
  const double ticksPerSecond = 110.0 / 60.0 * 384.0;
  const double slack = (overran ? 0.1 : 0.04) * ticksPerSecond;
  int wraps = 0;
  for (auto it = tickOfKey.begin(); it != tickOfKey.end(); ++it) {
    EXPECT_GE(it->second, 1) << "recorded:" << found;
    EXPECT_LT(it->second, passTicks + 1) << "a note past the selection; recorded:" << found;
    auto next = std::next(it);
    if (next == tickOfKey.end()) break;
    // Keys missed between the two (played before the song moved) are steps too.
    const double expected = (sentAt.at(next->first) - sentAt.at(it->first)) * ticksPerSecond;
    double gap = std::fmod(double(next->second - it->second) + 100.0 * passTicks, double(passTicks));
    if (next->second < it->second) ++wraps;
    if (!overran || std::fabs(gap - expected) < 3 * slack) {
      EXPECT_NEAR(expected, gap, slack) << "key " << next->first << " after key " << it->first << "; recorded:" << found;
    }
  }
  EXPECT_GE(wraps, 2) << "the song went back to the selection's start so often; recorded:" << found;
}

}  // namespace
}  // namespace acceptance

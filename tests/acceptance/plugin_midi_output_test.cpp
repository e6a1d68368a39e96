// A plug-in's MIDI output recorded as a user meets it (user_session.h): a MIDI file of two
// tracks named on the command line, the first playing notes, the second empty; the tests' own
// instrument that sends MIDI (tests/plugins/library/fixtures: each note it is given below key
// 72 it sends back an octave higher, at the same frame) dragged from the plug-in chooser onto
// the first track; in the mixer (Window > Mixer) its row's contextual menu's "Use MIDI Output"; the
// second track armed by its R and the info panel's Record pressed: the song saved under a
// typed name holds, beside the first track's notes, the plug-in's notes, each an octave above
// one of them and at its tick, for every note the first track played in the pass (a track that
// is not recorded keeps playing into its instrument while the pass records). Before the menu
// item is chosen the plug-in's notes go nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/performance_windows.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/song/smf/smf_bytes.h"

namespace acceptance {
namespace {

const std::string kMidiOutPlugin = ZARIN_TEST_FIXTURE_PLUGINS "/fixture_midi_out.so";
// Where a first start places what the test clicks (the program's resources place them so).
constexpr int kFirstRowY = kChooserFirstRow + kChooserRowHeight / 2;
constexpr int kTrackRowX = 4 + 60, kTrackRowY = 46 + 31 + 8;  // the track window's first row
constexpr int kTrackRowHeight = 14;                            // and each row's height
constexpr int kRecordArmX = 4 + 25;                            // a row's R (record arm) cell
constexpr int kTrackTitleX = 300, kTrackTitleY = 33;           // the track window's title bar
constexpr int kMixerLeft = 100, kMixerTop = 400;               // the mixer's content
constexpr int kMixerRowNameX = 200, kMixerRowNameY = 43;       // the first row's name
constexpr int kMenuFirstItemBelow = 12, kMenuItemHeight = 21;  // a contextual menu's items
constexpr int kUseMidiOutputItem = 5;
// The info panel's button row and its Stop and Record buttons.
constexpr int kButtonRow = 591, kStopX = 155, kRecordX = 215;

// A format-1 file at 480 ticks a quarter: its first chunk the tempo track (empty: 120 a quarter),
// then a first track of `count` notes of the keys given in turn, each `length` ticks long and
// `step` ticks after the one before, and a second track that is empty.
std::string TwoTrackSong(const std::vector<int>& keys, int count, int length, int step) {
  Bytes notes;
  for (int i = 0; i < count; ++i) {
    const uint8_t key = uint8_t(keys[size_t(i) % keys.size()]);
    Append(&notes, Vlq(uint32_t(i == 0 ? 0 : step - length)));
    Append(&notes, {0x90, key, 100});
    Append(&notes, Vlq(uint32_t(length)));
    Append(&notes, {0x80, key, 0x40});
  }
  Append(&notes, Vlq(0));
  Append(&notes, EndOfTrack());
  const Bytes empty = Track({{0, EndOfTrack()}});
  const Bytes file = File({Header(1, 3, 480), empty, Chunk("MTrk", notes), empty});
  return std::string(file.begin(), file.end());
}

void Press(UserSession& session, int x) { session.x().Drag(x, kButtonRow, x, kButtonRow); }

// Record from the start for a while, Stop, and the song saved under the name: the notes of key
// 72 and above it holds (tick, key), and every note's ticks by key.
struct Recorded {
  std::vector<std::pair<long, int>> octaveAbove;
  std::map<int, std::vector<long>> ticksOfKey;
  std::string found;
};
Recorded RecordAndSave(UserSession& session, const std::string& name) {
  Recorded r;
  std::vector<uint32_t> shown = InfoPanelCounter(session);
  Press(session, kRecordX);
  EXPECT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
  // Three seconds of the song moving (a dozen of the first track's notes at 120): the counter
  // is watched moving on until then, within a bound.
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (seconds() < 3.0 && seconds() < kStepWait) WaitUntilCounterMoves(session, InfoPanelCounter(session));
  Press(session, kStopX);
  EXPECT_TRUE(session.WaitUntilSettled());
  const std::string saved = session.SaveAs(name);
  EXPECT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  WaitUntil([&] { return !(notes = program_test::DocumentNotes(saved)).empty(); });
  for (const program_test::NoteKey& n : notes) {
    long tick = std::get<0>(n);
    int key = std::get<1>(n);
    r.ticksOfKey[key].push_back(tick);
    if (key >= 72) r.octaveAbove.emplace_back(tick, key);
    r.found += " " + std::to_string(tick) + ":" + std::to_string(key);
  }
  return r;
}

// The plug-in, the chooser's only row, dragged onto the first track: the track plays through it.
void PutPluginOnFirstTrack(UserSession& session) {
  ASSERT_TRUE(OpenPluginChooser(session)) << "the plug-in chooser did not open\n" << session.Errors();
  session.x().Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kTrackRowX, kTrackRowY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
}

// The second track armed alone (a song opens with the first one armed): the track window
// brought to the front by its title bar (a click on a window behind only activates it), then
// the second row's R.
void ArmSecondTrack(UserSession& session) {
  session.x().Click(kTrackTitleX, kTrackTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kRecordArmX, kTrackRowY + kTrackRowHeight);
  ASSERT_TRUE(session.WaitUntilSettled());
}

// The mixer shows the first track's rack: its row's contextual menu, "Use MIDI Output".
void UseFirstTracksMidiOutput(UserSession& session) {
  program_test::XServer& x = session.x();
  x.Click(kTrackRowX, kTrackRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  const int h = kMixerLeft + kMixerRowNameX, v = kMixerTop + kMixerRowNameY;
  const std::string failed =
      ChooseContextualItem(session, h, v, kMenuFirstItemBelow + (kUseMidiOutputItem - 1) * kMenuItemHeight);
  ASSERT_EQ("", failed) << "the row's menu: " << session.Errors();
}

// The song of the MIDI file on the capture's client, the plug-in on its first track with its
// MIDI output used, the second track armed and View > MIDI Thru on: what the plug-in sends is
// played through to the client.
void SetUpPluginThru(UserSession& session, const program_test::MidiCapture& capture, const std::string& midiFile) {
  const std::string document = midiFile.substr(0, midiFile.size() - 4) + ".msd";
  ASSERT_EQ("", WriteDocumentOnMidiOut1(document, midiFile));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name())) << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  PutPluginOnFirstTrack(session);
  if (::testing::Test::HasFatalFailure()) return;
  UseFirstTracksMidiOutput(session);
  if (::testing::Test::HasFatalFailure()) return;
  ArmSecondTrack(session);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(ShowKeyboardWithThru(session)) << "the thru did not go on\n" << session.Errors();
}

TEST(PluginMidiOutput, APluginsNotesAreRecordedOnceItsOutputIsUsed) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.UsePlugins({kMidiOutPlugin})) << kMidiOutPlugin << " was not built";
  // 32 sixteenth notes a sixteenth apart, below key 72 (four bars).
  std::string song = session.home().File("two.mid");
  ASSERT_TRUE(zarin_test::WriteWholeFile(song, TwoTrackSong({60, 62, 64, 65, 67, 69, 71, 64}, 32, 120, 240)));
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  PutPluginOnFirstTrack(session);
  if (HasFatalFailure()) return;

  // Recorded before the output is used, the plug-in's notes go nowhere.
  ArmSecondTrack(session);
  if (HasFatalFailure()) return;
  Recorded before = RecordAndSave(session, "unused");
  if (HasFatalFailure()) return;
  ASSERT_FALSE(before.ticksOfKey.empty()) << "nothing saved\n" << session.Errors();
  EXPECT_TRUE(before.octaveAbove.empty()) << "notes recorded from an output nobody chose:" << before.found;

  UseFirstTracksMidiOutput(session);
  if (HasFatalFailure()) return;

  // The second track (still the armed one) recorded again: the plug-in's notes, each an octave
  // above a note of the first track at its tick (nothing a second octave up: what it sends does
  // not come back). The first track, not recorded, plays into the plug-in the whole pass: every
  // one of its notes up to the last the plug-in sent back has its octave, not only the first.
  Recorded after = RecordAndSave(session, "used");
  if (HasFatalFailure()) return;
  ASSERT_GE(after.octaveAbove.size(), 8u) << "the plug-in's notes were not recorded; saved (tick:key)" << after.found
                                          << "\n" << session.Errors();
  const long lastSent = std::max_element(after.octaveAbove.begin(), after.octaveAbove.end())->first;
  for (const auto& [key, ticks] : after.ticksOfKey) {
    if (key >= 72) continue;
    const std::vector<long>& sent = after.ticksOfKey[key + 12];
    for (long tick : ticks) {
      if (tick > lastSent) continue;
      const bool heard = std::any_of(sent.begin(), sent.end(), [&](long t) { return std::abs(t - tick) <= 30; });
      EXPECT_TRUE(heard) << "key " << key << " at " << tick << " did not reach the plug-in; saved (tick:key)" << after.found;
    }
  }
  for (const auto& [tick, key] : after.octaveAbove) {
    ASSERT_LT(key, 84) << "a note two octaves up; saved (tick:key)" << after.found;
    const std::vector<long>& played = after.ticksOfKey[key - 12];
    const bool matched = std::any_of(played.begin(), played.end(), [&](long t) { return std::abs(t - tick) <= 30; });
    EXPECT_TRUE(matched) << "key " << key << " at " << tick << " is an octave above no note at its tick; saved (tick:key)"
                         << after.found;
  }
  session.Key("q", {"Control_L"});
}

// A note the plug-in sends with a length (the fixture sends each key below 48 it is given back an
// octave up as a note 0.3 s long, and no note-off) sounds that long: the song on a JACK MIDI
// client of the test's (missing_outputs.h), the plug-in on the first track, its MIDI output
// used, the second track armed and View > MIDI Thru on, Play: the client hears each of the
// plug-in's notes for its length, not ended as it begins.
TEST(PluginMidiOutput, APluginsNoteWithALengthSoundsThatLongThroughTheThru) {
  program_test::MidiCapture capture;
  if (!capture.Open("plugout-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.UsePlugins({kMidiOutPlugin})) << kMidiOutPlugin << " was not built";
  constexpr int kLowKey = 40, kSent = kLowKey + 12;
  constexpr double kLength = 0.3;  // the fixture's note length
  // Sixteen eighth notes (0.25 s) a half note apart: the plug-in's notes outlast the song's.
  const std::string midiFile = session.home().File("low.mid");
  ASSERT_TRUE(zarin_test::WriteWholeFile(midiFile, TwoTrackSong({kLowKey}, 16, 240, 960)));
  SetUpPluginThru(session, capture, midiFile);
  if (HasFatalFailure()) return;

  const int32_t stalls = capture.Stalls();
  session.Key("space");
  auto sentNotes = [&] {
    std::vector<std::pair<double, double>> notes;  // each note's start and end, server seconds
    double on = -1;
    for (const HeardNote& n : HeardNotes(capture)) {
      if (n.pitch != kSent) continue;
      if (n.on) on = n.seconds;
      else if (on >= 0) notes.emplace_back(on, n.seconds), on = -1;
    }
    return notes;
  };
  ASSERT_TRUE(WaitUntil([&] { return sentNotes().size() >= 4; }))
      << "the plug-in's notes were not heard: " << Describe(HeardNotes(capture)) << "\n" << session.Errors();
  session.Key("space");
  // A cycle the loaded server overran may move one note's end: one such note is allowed then.
  const int allowed = capture.Stalls() != stalls ? 1 : 0;
  int wrong = 0;
  std::string lengths;
  for (const auto& [on, off] : sentNotes()) {
    lengths += " " + std::to_string(off - on);
    wrong += std::abs(off - on - kLength) > 0.08;
  }
  EXPECT_LE(wrong, allowed) << "notes not 0.3 s long; heard lengths:" << lengths;
  session.Key("q", {"Control_L"});
}

// Stop ends a plug-in's long note at once: set up as above, with the song's notes below key 36
// (the fixture sends each back as a note 20 s long; eighth notes a half note apart, each key
// once in the first twelve), Play until the client hears the plug-in's first note begin, then
// Stop: its end is heard at the Stop, not 20 s after its beginning.
TEST(PluginMidiOutput, StopEndsAPluginsLongNoteAtOnce) {
  program_test::MidiCapture capture;
  if (!capture.Open("plugstop-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.UsePlugins({kMidiOutPlugin})) << kMidiOutPlugin << " was not built";
  constexpr int kLowKey = 24, kSent = kLowKey + 12;
  constexpr double kLength = 20.0;  // the fixture's long note
  std::vector<int> keys;
  for (int key = kLowKey; key < 36; ++key) keys.push_back(key);
  const std::string midiFile = session.home().File("long.mid");
  ASSERT_TRUE(zarin_test::WriteWholeFile(midiFile, TwoTrackSong(keys, 16, 240, 960)));
  SetUpPluginThru(session, capture, midiFile);
  if (HasFatalFailure()) return;

  auto sent = [&](bool on) {
    for (const HeardNote& n : HeardNotes(capture))
      if (n.pitch == kSent && n.on == on) return n.seconds;
    return -1.0;
  };
  session.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return sent(true) >= 0; }))
      << "the plug-in's note was not heard: " << Describe(HeardNotes(capture)) << "\n" << session.Errors();
  session.Key("space");
  // Stop comes a step after the note began; the note's own end is 20 s after it.
  ASSERT_TRUE(WaitUntil([&] { return sent(false) >= 0; }, kLength / 2))
      << "the note did not end at Stop: " << Describe(HeardNotes(capture)) << "\n" << session.Errors();
  EXPECT_LT(sent(false) - sent(true), kLength / 2) << Describe(HeardNotes(capture));
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance

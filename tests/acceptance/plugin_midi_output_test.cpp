// A plug-in's MIDI output recorded as a user meets it (user_session.h): a MIDI file of two
// tracks named on the command line, the first playing notes, the second empty; the tests' own
// instrument that sends MIDI (tests/plugins/library/fixtures: each note it is given below key
// 72 it sends back an octave higher, at the same frame) dragged from the plug-in chooser onto
// the first track; in the mixer (Control-7) its row's contextual menu's "Use MIDI Output"; the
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
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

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
constexpr size_t kMenuPixels = 2000;  // a contextual menu opening or closing
// The info panel's button row and its Stop and Record buttons.
constexpr int kButtonRow = 591, kStopX = 155, kRecordX = 215;

// A format-1 file at 480 ticks a quarter: its first chunk the tempo track (empty: 120 a quarter),
// then a first track of 32 sixteenth notes an eighth apart, below key 72 (four bars), and a
// second track that is empty.
std::string TwoTrackSong() {
  auto bytes = [](std::initializer_list<int> list) { std::string s; for (int b : list) s += char(b); return s; };
  auto chunk = [&](const std::string& body) {
    size_t n = body.size();
    return "MTrk" + bytes({int(n >> 24) & 0xFF, int(n >> 16) & 0xFF, int(n >> 8) & 0xFF, int(n) & 0xFF}) + body;
  };
  const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 64};
  std::string notes;
  for (int i = 0; i < 32; ++i) {
    int key = pitches[i % 8];
    // A sixteenth each, a sixteenth apart.
    notes += bytes({i == 0 ? 0x00 : 0x78, 0x90, key, 100, 0x78, 0x80, key, 0x40});
  }
  notes += bytes({0x00, 0xFF, 0x2F, 0x00});
  std::string empty = bytes({0x00, 0xFF, 0x2F, 0x00});
  return "MThd" + bytes({0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0}) + chunk(empty) + chunk(notes) + chunk(empty);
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

TEST(PluginMidiOutput, APluginsNotesAreRecordedOnceItsOutputIsUsed) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.UsePlugins({kMidiOutPlugin})) << kMidiOutPlugin << " was not built";
  std::string song = session.home().File("two.mid");
  ASSERT_TRUE(zarin_test::WriteWholeFile(song, TwoTrackSong()));
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  program_test::XServer& x = session.x();

  // The plug-in, the chooser's only row, onto the first track: the track plays through it.
  ASSERT_TRUE(OpenPluginChooser(session)) << "the plug-in chooser did not open\n" << session.Errors();
  x.Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kTrackRowX, kTrackRowY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();

  // The second track armed alone (the song opened with the first one armed): the track window
  // brought to the front by its title bar (a click on a window behind only activates it), then
  // the second row's R. Recorded before the output is used, the plug-in's notes go nowhere.
  x.Click(kTrackTitleX, kTrackTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  x.Click(kRecordArmX, kTrackRowY + kTrackRowHeight);
  ASSERT_TRUE(session.WaitUntilSettled());
  Recorded before = RecordAndSave(session, "unused");
  if (HasFatalFailure()) return;
  ASSERT_FALSE(before.ticksOfKey.empty()) << "nothing saved\n" << session.Errors();
  EXPECT_TRUE(before.octaveAbove.empty()) << "notes recorded from an output nobody chose:" << before.found;

  // The mixer shows the first track's rack: its row's contextual menu, "Use MIDI Output".
  x.Click(kTrackRowX, kTrackRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("7", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  const int h = kMixerLeft + kMixerRowNameX, v = kMixerTop + kMixerRowNameY;
  std::vector<uint32_t> shown = session.Screen();
  ASSERT_TRUE(x.PopUpDrag(h, v, h, v, kStepWait, kMenuPixels / 2, 3) &&
              WaitUntil([&] { return session.ChangedPixels(shown) > kMenuPixels; }) && session.WaitUntilSettled())
      << "the row's menu did not open\n" << session.Errors();
  const Box menu = ChangedBox(shown, session.Screen(), x.windowWidth());
  ASSERT_GT(menu.right, menu.left);
  const int itemY = std::min(v, menu.top) + kMenuFirstItemBelow + (kUseMidiOutputItem - 1) * kMenuItemHeight;
  shown = session.Screen();
  x.Drag(h + 20, itemY, h + 20, itemY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(shown) > kMenuPixels; }) && session.WaitUntilSettled())
      << "the row's menu did not close\n" << session.Errors();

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

}  // namespace
}  // namespace acceptance

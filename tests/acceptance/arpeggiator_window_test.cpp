// The arpeggiator as a user switches it on: a song (4/4 at 120, or 6/8 at 90 quarters a minute)
// whose track plays to a JACK MIDI client of the test's own, View > MIDI Thru and Window >
// On-screen Keyboard where a first start draws the menus, the window's Arpeggiator box
// clicked and Clear Pattern chosen from the panel's pop-up (sixteen eighth-note steps going up
// through the held keys). A chord held on a JACK keyboard of the test's own then comes out of
// the track's port one key a step, lowest first and round again, an eighth of the song's
// tempo apart, each note ended before the next begins; the chord released, the notes stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/performance_windows.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/test_support.h"

namespace acceptance {
namespace {

// The panel's pop-up item "Clear Pattern" (13) where the long menu shows, moved up to fit the
// screen.
constexpr int kClearItemX = kArpPopupX + 20, kClearItemY = 443;

struct ArpCase {
  const char* name;
  int numerator, denominatorPower;
  int quarterMicros;
  double eighthSeconds;
};

// A format-0 file at 480 a quarter: the meter, the tempo and one low note.
std::string WriteSong(const std::string& path, const ArpCase& c) {
  auto u8 = [](int v) { return char(uint8_t(v)); };
  std::string track;
  track += std::string{0, u8(0xFF), 0x58, 4, u8(c.numerator), u8(c.denominatorPower), 24, 8};
  track += std::string{0, u8(0xFF), 0x51, 3, u8(c.quarterMicros >> 16), u8(c.quarterMicros >> 8), u8(c.quarterMicros)};
  track += std::string{0, u8(0x90), 36, 100, u8(0x83), 0x60, u8(0x80), 36, 0};
  track += std::string{0, u8(0xFF), 0x2F, 0};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, u8(0xE0)} + "MTrk" +
                     std::string{0, 0, 0, u8(track.size())} + track;
  zarin_test::WriteWholeFile(path, file);
  return path;
}

class Arpeggiator : public ::testing::TestWithParam<ArpCase> {};

TEST_P(Arpeggiator, AHeldChordComesOutAsThePatternInTheSongsTempo) {
  const ArpCase& c = GetParam();
  program_test::MidiCapture capture;
  program_test::MidiKeyboard keyboard;
  if (!capture.Open("arpcap-") || !keyboard.Open("arpkeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("arp.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1FromFile(document, WriteSong(session.home().File("arp.mid"), c)));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedBy("Zarin") && keyboard.Feeds("Zarin"); }))
      << "the program is not connected to the test's clients";
  keyboard.KeepOnly("Zarin");
  ASSERT_TRUE(ShowKeyboardWithThru(session)) << "no keyboard window\n" << session.Errors();
  session.x().Click(kArpBoxX, kArpBoxY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kArpPopupX, kArpPopupY, kClearItemX, kClearItemY);
  ASSERT_TRUE(session.WaitUntilSettled());

  const std::vector<int> chord = {60, 64, 67};
  const size_t from = HeardNotes(capture).size();
  for (int key : chord) keyboard.Send(0x90, uint8_t(key), 100);
  std::vector<HeardNote> heard;
  auto ons = [&] {
    std::vector<HeardNote> out;
    for (size_t i = from; i < heard.size(); ++i)
      if (heard[i].on) out.push_back(heard[i]);
    return out;
  };
  EXPECT_TRUE(WaitUntil([&] {
    heard = HeardNotes(capture);
    return ons().size() >= 10;
  })) << "the held chord was not arpeggiated\n" << Describe(heard) << session.Errors();
  for (int key : chord) keyboard.Send(0x80, uint8_t(key), 0);
  std::vector<HeardNote> played = ons();
  SCOPED_TRACE(Describe(std::vector<HeardNote>(heard.begin() + long(from), heard.end())));
  ASSERT_GE(played.size(), 10u);
  // Up through the held keys, one a step, and round again.
  for (size_t i = 1; i < played.size(); ++i) {
    auto at = std::find(chord.begin(), chord.end(), played[i - 1].pitch);
    ASSERT_NE(at, chord.end()) << "only the held keys: " << played[i - 1].pitch;
    int next = chord[size_t((at - chord.begin() + 1) % long(chord.size()))];
    EXPECT_EQ(next, played[i].pitch) << i;
  }
  // An eighth apart in the song's tempo (the first step may come at once, the chord between
  // two steps).
  std::vector<double> gaps;
  for (size_t i = 2; i < played.size(); ++i) gaps.push_back(played[i].seconds - played[i - 1].seconds);
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[sorted.size() / 2], c.eighthSeconds, 0.02 * c.eighthSeconds) << "the median step";
  for (double gap : gaps) EXPECT_NEAR(gap, c.eighthSeconds, 0.25 * c.eighthSeconds);
  // Each note ends before the next begins.
  for (size_t i = from, sounding = 0; i < heard.size(); ++i) {
    sounding += heard[i].on ? 1 : size_t(-1);
    EXPECT_LE(sounding, 1u) << "two arpeggio notes at once at " << i - from;
  }
  // Released: the arpeggio stops.
  ASSERT_TRUE(capture.WaitForCycles(8, kStepWait));
  usleep(useconds_t(4 * c.eighthSeconds * 1e6));
  size_t after = HeardNotes(capture).size();
  usleep(useconds_t(4 * c.eighthSeconds * 1e6));
  EXPECT_EQ(after, HeardNotes(capture).size()) << "notes went on after the chord was released";
  session.Key("q", {"Control_L"});
}

INSTANTIATE_TEST_SUITE_P(Meters, Arpeggiator,
                         ::testing::Values(ArpCase{"FourFour", 4, 2, 500000, 0.25},
                                           ArpCase{"SixEight", 6, 3, 666667, 1.0 / 3}),
                         [](const ::testing::TestParamInfo<ArpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acceptance

// Generating patterns as a user does it (user_session.h): a MIDI file of the test's own named
// on the command line, Select All, Window > Vezaze Zodaruzi where a first start draws the menu,
// the "Grid Only" style preset and Generate clicked in the window, a slot clicked (its pattern
// shown in the track) and Keep; the song saved under a typed name holds the pattern instead of
// the file's notes, and opened again and saved again it still holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The Window menu and its "Vezaze Zodaruzi" item where a first start draws them.
constexpr int kWindowMenuX = 452, kWindowItemX = 505, kZodaruziItemY = 317;
// The window's content where a first start places it (nib "RE", frame 520 90), and its buttons
// and slots in it.
constexpr int kContentX = 520, kContentY = 90;
constexpr int kGenerateX = kContentX + 52, kGenerateY = kContentY + 20;
constexpr int kKeepX = kContentX + 211, kKeepY = kContentY + 20;
constexpr int kGridOnlyX = kContentX + 412, kGridOnlyY = kContentY + 122;
constexpr int kSlot3X = kContentX + 177, kSlot3Y = kContentY + 71;
constexpr int kOptionsX = kContentX + 502, kOptionsY = kContentY + 20;
// The options dialog (nib "REopt", frame 260 160): the compound value's pop-up and the symbol
// views beside the two note-value pop-ups (28 x 26 each).
constexpr int kOptionsContentX = 260, kOptionsContentY = 160;
constexpr int kCompoundPopUpX = kOptionsContentX + 250, kCompoundPopUpY = kOptionsContentY + 52;
constexpr int kSymbolX = kOptionsContentX + 372, kMaskSymbolY = kOptionsContentY + 11;
constexpr int kCompoundSymbolY = kOptionsContentY + 39;
constexpr int kSymbolWidth = 28, kSymbolHeight = 26;

class GeneratePatterns : public ::testing::Test {
 protected:
  // The program on document (none for ""); false with skip_ set when there is no display.
  bool Open(UserSession& session, const std::string& document) {
    if (!session.StartDisplay(&skip_)) return false;
    skip_.clear();
    const std::vector<std::string> args = document.empty() ? std::vector<std::string>{} : std::vector<std::string>{document};
    return session.StartProgram(args) && session.WaitUntilWindowsShown();
  }
  void Click(UserSession& session, int x, int y) {
    session.x().Click(x, y);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  // Select All (the whole song is the time selection), Window > Vezaze Zodaruzi, the "Grid
  // Only" style preset, Generate, slot 3 shown in the track and Keep.
  void KeepAGridOnlyPattern(UserSession& session) {
    session.Key("a", {"Control_L"});
    ASSERT_TRUE(session.WaitUntilSettled());
    session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kZodaruziItemY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    Click(session, kGridOnlyX, kGridOnlyY);
    Click(session, kGenerateX, kGenerateY);
    Click(session, kSlot3X, kSlot3Y);
    Click(session, kKeepX, kKeepY);
  }
  // The pixels inside a symbol view's frame.
  static std::vector<uint32_t> Symbol(UserSession& session, int top) {
    return session.x().Grab(kSymbolX + 1, top + 1, kSymbolX + kSymbolWidth - 1, top + kSymbolHeight - 1);
  }
  static size_t Ink(const std::vector<uint32_t>& pixels) {
    size_t n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
  std::string skip_;
};

TEST_F(GeneratePatterns, APatternChosenAndKeptIsWhatTheSavedSongHolds) {
  UserSession session;
  const std::string song = session.home().File("chords.mid");
  std::vector<int> pitches, velocities;
  for (int i = 0; i < 16; ++i) {
    pitches.push_back(60 + (i * 5) % 12);
    velocities.push_back(70 + i);
  }
  program_test::WriteQuarterNotes(song, pitches, velocities);
  if (!Open(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  const std::multiset<program_test::NoteKey> own = [&] {
    const std::string path = session.SaveAs("before");
    return program_test::DocumentNotes(path);
  }();
  ASSERT_EQ(16u, own.size()) << session.Errors();
  ASSERT_NO_FATAL_FAILURE(KeepAGridOnlyPattern(session));
  const std::string path = session.SaveAs("pattern");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> pattern;
  ASSERT_TRUE(WaitUntil([&] { return !(pattern = program_test::DocumentNotes(path)).empty(); })) << session.Errors();
  EXPECT_NE(own, pattern) << "the track holds the pattern of the slot, not the file's notes";
  std::set<int> ownPitches, patternPitches;
  for (const auto& n : own) ownPitches.insert(std::get<1>(n));
  for (const auto& n : pattern) patternPitches.insert(std::get<1>(n));
  EXPECT_TRUE(std::includes(ownPitches.begin(), ownPitches.end(), patternPitches.begin(), patternPitches.end()))
      << "the rhythm plays the track's own pitches";
  session.Key("q", {"Control_L"});

  // Opened again and saved again: the kept pattern is the song's.
  UserSession again;
  ASSERT_TRUE(Open(again, path)) << again.Errors();
  const std::string copy = again.SaveAs("pattern-again");
  ASSERT_FALSE(copy.empty()) << again.Errors();
  std::multiset<program_test::NoteKey> reread;
  ASSERT_TRUE(WaitUntil([&] { return !(reread = program_test::DocumentNotes(copy)).empty(); })) << again.Errors();
  EXPECT_EQ(pattern, reread);
}

// The kept pattern is what the user hears: with the program's audio output listened to on the
// JACK server, a pattern generated, chosen and kept as above, then Space from the song's
// start: the onsets heard are those of the saved pattern's first notes (the file's tempo is
// the default 120, half a second a quarter), not those of the file's even quarters. The
// pattern's accents draw velocities as low as the 40s, which the synth sounds near -50 dBFS,
// under the onset floor a recording with noise needs: the server's recording is digital
// silence between notes, so the onsets are read with a floor an eighth of that.
TEST_F(GeneratePatterns, TheKeptPatternIsWhatSpacePlays) {
  constexpr size_t kHeardNotes = 6, kMayMiss = 1;
  constexpr double kTolerance = 0.05;
  constexpr float kSoftNoteFloor = kOnsetFloor / 8;
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  const std::string song = session.home().File("heard.mid");
  std::vector<int> pitches, velocities;
  for (int i = 0; i < 16; ++i) {
    pitches.push_back(60 + (i * 7) % 12);
    velocities.push_back(90);
  }
  program_test::WriteQuarterNotes(song, pitches, velocities);
  if (!Open(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  const std::multiset<program_test::NoteKey> own = program_test::DocumentNotes(session.SaveAs("own"));
  ASSERT_EQ(16u, own.size()) << session.Errors();
  const double ticksPerQuarter = std::get<0>(*std::next(own.begin())) - std::get<0>(*own.begin());
  ASSERT_NO_FATAL_FAILURE(KeepAGridOnlyPattern(session));
  const std::string path = session.SaveAs("kept");
  std::multiset<program_test::NoteKey> pattern;
  ASSERT_TRUE(WaitUntil([&] { return !(pattern = program_test::DocumentNotes(path)).empty(); })) << session.Errors();
  std::vector<double> starts;  // each start once, in seconds
  for (const auto& n : pattern) {
    double at = std::get<0>(n) / ticksPerQuarter * 0.5;
    if (starts.empty() || at - starts.back() > 0.001) starts.push_back(at);
  }
  // The pattern is drawn at random: a sparse one gives fewer notes to hear, but a few.
  ASSERT_GE(starts.size(), 3u) << "the pattern has a few notes to hear";
  const size_t heardNotes = std::min(kHeardNotes, starts.size());
  EXPECT_FALSE(HasSound(recorder.Frames())) << "sound before Space";

  const size_t atPlay = recorder.FrameCount();
  const int overrunsAtPlay = recorder.Overruns();
  session.Key("space");
  const double rate = recorder.SampleRate();
  const size_t span = size_t((starts[heardNotes - 1] - starts[0] + 0.5) * rate);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); })) << "nothing heard\n" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() >= atPlay + span + size_t(rate); }));
  std::vector<float> frames = recorder.Frames();
  std::string why;
  const std::vector<double> onsets =
      FindOnsets(std::vector<float>(frames.begin() + long(atPlay), frames.end()), rate, kSoftNoteFloor);
  const bool matched = OnsetsMatchNotes(onsets, starts, heardNotes, kMayMiss, kTolerance, &why);
  if (!matched) {
    std::ostringstream heard;
    heard << "\nthe pattern's starts (s):";
    for (double s : starts) heard << ' ' << s;
    heard << "\nthe onsets heard (s):";
    for (double o : onsets) heard << ' ' << o;
    why += heard.str();
  }
  // A server that overran dropped cycles and swung its clock: the onsets of that stretch are
  // off whatever the program did.
  if (!matched && recorder.Overruns() != overrunsAtPlay) GTEST_SKIP() << "the JACK server overran while playing: " << why;
  EXPECT_TRUE(matched) << why;
  session.Key("space");
  session.Key("q", {"Control_L"});
}

// A song whose notes were cut leaves Generate nothing to vary: it writes a progression of
// chord markers over the selection, voices it into the track and varies that; a slot kept is
// what the saved song holds.
TEST_F(GeneratePatterns, GenerateOnAnEmptySelectionWritesChordsAndVariesThem) {
  UserSession session;
  const std::string song = session.home().File("cut.mid");
  std::vector<int> pitches(16, 60), velocities(16, 90);
  program_test::WriteQuarterNotes(song, pitches, velocities);
  if (!Open(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  session.Key("a", {"Control_L"});  // Select All: the whole song is the time selection
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("x", {"Control_L"});  // Cut: the selection keeps no note
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string cut = session.SaveAs("cut");
  ASSERT_FALSE(cut.empty()) << session.Errors();
  ASSERT_TRUE(program_test::DocumentNotes(cut).empty()) << session.Errors();
  session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kZodaruziItemY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  Click(session, kGenerateX, kGenerateY);
  Click(session, kSlot3X, kSlot3Y);
  Click(session, kKeepX, kKeepY);
  const std::string path = session.SaveAs("seeded");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  ASSERT_TRUE(WaitUntil([&] { return !(notes = program_test::DocumentNotes(path)).empty(); })) << session.Errors();
  session.Key("q", {"Control_L"});
}

// The options show each note value by its symbol beside its pop-up: a symbol is drawn in both
// views; another compound value chosen in its pop-up changes its symbol at once, and after OK
// the dialog opened again shows the value chosen.
TEST_F(GeneratePatterns, TheOptionsShowTheNoteValuesAsSymbols) {
  UserSession session;
  if (!Open(session, "")) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kZodaruziItemY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  auto openOptions = [&] {
    std::vector<uint32_t> before = session.Screen();
    session.x().Click(kOptionsX, kOptionsY);
    return session.WaitUntilDialogUp(before);
  };
  ASSERT_TRUE(openOptions()) << "no options dialog\n" << session.Errors();
  const std::vector<uint32_t> mask = Symbol(session, kMaskSymbolY), first = Symbol(session, kCompoundSymbolY);
  EXPECT_GT(Ink(mask), 10u) << "a symbol of the note values a run draws";
  EXPECT_GT(Ink(first), 10u) << "a symbol of the compound value";
  // Two rows further down the pop-up: a shorter value, another symbol.
  ASSERT_TRUE(session.x().PopUpDrag(kCompoundPopUpX, kCompoundPopUpY, kCompoundPopUpX, kCompoundPopUpY + 40))
      << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> chosen = Symbol(session, kCompoundSymbolY);
  EXPECT_NE(first, chosen) << "the symbol follows the value chosen";
  EXPECT_GT(Ink(chosen), 10u);
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(openOptions()) << "no options dialog the second time\n" << session.Errors();
  EXPECT_EQ(chosen, Symbol(session, kCompoundSymbolY)) << "the value chosen was kept";
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance

// Tap tempo as a user meets it: the program started without a document (its new song),
// Options > Performance Tools… chosen with the mouse where a first start draws the menu, a key tapped at a known
// interval, OK by Return. The song saved afterwards plays at the tempo of the last interval
// (600,000,000 / the interval in microseconds, in tenths of a beat per minute); Cancel puts
// back the tempo shown when the dialog opened. Notes from a JACK keyboard of the test's own are
// taps too; a pair too far apart (below 12.0 beats a minute) is ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/tempo_scaling.h"
#include "song/documents/document_open.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "tests/acceptance/performer_timing.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Options > Performance Tools… (item 9) where a first start draws the menu.
constexpr int kPerformanceToolsY = 178;

// The tempo the saved document plays at: its tempo at the start scaled by its tempo factor.
int32_t SavedTempo(const std::string& path) {
  FSSpec location;
  PathToSpec(path, &location);
  if (OpenSongFile(&location, 0, false) != noErr) return -1;
  int32_t tempo = ScaleTempoValue(ReadU16BE(gCurrentSong + kSongTempo), ReadU16BE(gCurrentSong + kSongTempoFactor));
  CloseSongDocument();
  ResetSongDatabase();
  return tempo;
}

class TapTempo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(session.StartProgram({}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  }
  bool OpenDialog() {
    if (!session.WaitUntilSettled()) return false;
    std::vector<uint32_t> before = session.Screen();
    session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kPerformanceToolsY);
    return session.WaitUntilDialogUp(before);
  }
  // The key tapped `taps` times, `seconds` apart; the moments it was tapped.
  std::vector<double> Tap(int taps, double seconds) {
    return TapAt(std::vector<double>(size_t(taps), seconds), [&](size_t) { session.Key("t"); });
  }
  // The tempo of the interval from tap n - 1 to tap n, in tenths of a beat a minute.
  static int32_t TempoBetween(const std::vector<double>& made, size_t n) {
    return int32_t(std::lround(600.0 / (made[n] - made[n - 1])));
  }
  // The tempo the taps leave: their last interval's, a pair too far apart ignored (-1: none).
  static int32_t KeptTempo(const std::vector<double>& made) {
    int32_t kept = -1;
    for (size_t n = 1; n < made.size(); ++n)
      if (TempoBetween(made, n) >= 120) kept = TempoBetween(made, n);
    return kept;
  }
  int32_t SaveAndRead(const std::string& name) {
    if (!session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) return -1;
    std::string path;
    WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); });
    if (path.empty()) return -1;
    int32_t tempo = -1;
    WaitUntil([&] { return (tempo = SavedTempo(path)) > 0; });
    return tempo;
  }
  UserSession session;
};

TEST_F(TapTempo, TheLastIntervalTappedIsTheTempoOKKeeps) {
  const int32_t before = SaveAndRead("before");
  ASSERT_GT(before, 0);
  // A second apart: 60.0 beats a minute. The machine may stretch or shorten an interval a
  // little (the program times the keys as they reach it): a few per cent are allowed.
  ASSERT_TRUE(OpenDialog()) << "no dialog\n" << session.Errors();
  const std::vector<double> made = Tap(4, 1.0);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const int32_t tapped = SaveAndRead("tapped");
  EXPECT_NEAR(TempoBetween(made, 3), tapped, 30) << session.Errors();

  // Taps, then Cancel: the tempo is the one shown at the opening.
  ASSERT_TRUE(OpenDialog()) << "no dialog\n" << session.Errors();
  Tap(3, 0.4);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_NEAR(tapped, SaveAndRead("cancelled"), 2);
}

// Notes played 0.75 s apart tap 80.0 beats a minute; a last note 6 s after them (10.0 beats a
// minute, too slow) changes nothing, and OK keeps the last interval's tempo (80.0 when each note
// went out on time).
class MidiTapTempo : public TapTempo {
 protected:
  // The keyboard is there before the program starts, as a player's is.
  void SetUp() override {
    if (!keyboard.Open("tapkeys-")) GTEST_SKIP() << "no JACK server runs";
    TapTempo::SetUp();
  }
  program_test::MidiKeyboard keyboard;
};

TEST_F(MidiTapTempo, NotesPlayedOnTheMidiInputTapTheTempo) {
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program does not read the keyboard";
  ASSERT_TRUE(OpenDialog()) << "no dialog\n" << session.Errors();
  const int32_t stalls = keyboard.Stalls();
  // A tap is a note's start; each note is let go at once.
  const std::vector<double> made = TapAt({0, 0.75, 0.75, 0.75, 6.0}, [&](size_t) {
    keyboard.Send(0x90, 60, 100);
    keyboard.Send(0x80, 60, 0);
  });
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  // A tap is timed by when its note reached the input, as a keyboard's notes are: a loaded
  // server may take a note up tens of milliseconds after the test played it, so the tempo to
  // expect is that of the notes as they went out (every other message is a note's start). The
  // program stamps each with its cycle's time, so little more than a cycle's error is allowed;
  // the too slow tap would have given 100 or 120.
  const std::vector<double> sent = keyboard.SentAt();
  ASSERT_EQ(sent.size(), 2 * made.size());
  std::vector<double> starts;
  for (size_t i = 0; i < sent.size(); i += 2) starts.push_back(sent[i]);
  const int32_t saved = SaveAndRead("midi");
  // A cycle the loaded server overran may lose a tap: the tempo is then that of the taps
  // without it (the second 0.75 s tap lost: 40.0 beats a minute).
  bool tapLost = false;
  for (size_t lost = 0; std::abs(TempoBetween(starts, 3) - saved) > 10 && keyboard.Stalls() != stalls && lost < starts.size();
       ++lost) {
    std::vector<double> came = starts;
    came.erase(came.begin() + long(lost));
    tapLost = tapLost || std::abs(KeptTempo(came) - saved) <= 10;
  }
  if (tapLost) {
    std::cout << "a tap taken for lost: the server overran " << keyboard.Stalls() - stalls << " times\n";
  } else {
    EXPECT_NEAR(TempoBetween(starts, 3), saved, 10) << "played " << TempoBetween(made, 3) << "\n" << session.Errors();
  }
}

}  // namespace
}  // namespace acceptance

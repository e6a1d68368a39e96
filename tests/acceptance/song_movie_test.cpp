// A movie named on the command line becomes the song's movie: its sound is taken into the song
// as an AIFF file beside it, the reference movie made for the open is gone again, and the
// video window shows the movie's frames: the first one at the song's start, the frame of a
// bar wound to, later ones while the song plays, the one where it stopped stays shown (also
// after View > Video Window hid and showed the window), and the first one again after going
// to the start; cycle play loops the movie in the cycle, and a wind while playing takes the
// movie along. Each frame of the test's movie
// carries its own number in bands (one marker band, then its bits), read back from the screen.
// Movies also cross the desktop's clipboard: another program's movie pasted over a time
// selection lasts the selection, and a copied range of the song's movie is on the desktop's
// clipboard once the user went to another program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/acceptance/desktop_clipboard.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/numbered_movie.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace acceptance {
namespace {

using program_test::FirstMovieFrameOf;
using program_test::kMovieFramesPerSecond;
using program_test::kRampSamplesPerStep;

// The movie (tests/shell/program/numbered_movie.h) lasts kSeconds.
constexpr double kSeconds = 8;
constexpr int kFramesPerSecond = kMovieFramesPerSecond;
// Where the program places the video window's content on a first start, and the info panel's
// buttons that go to the song's start and wind on a bar.
constexpr int kWindowLeft = 420, kWindowTop = 80;
constexpr int kToStartX = 116, kWindX = 196, kButtonsY = 591;
constexpr int kSecondBarFrame = 4 * kFramesPerSecond;
// The View menu and its Video Window item where a first start draws them.
constexpr int kViewMenuX = 264, kVideoWindowItemX = 302, kVideoWindowItemY = 94;
// The Edit menu's title and its Selection Range item.
constexpr int kEditX = 129, kEditItemX = 196, kSelectionRangeY = 428;

class SongMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
    movie_ = session_.home().File("scene.mkv");
    if (!program_test::MakeNumberedMovie(movie_, kSeconds)) GTEST_SKIP() << "ffmpeg cannot make the test's movie here";
  }
  int Frame() { return program_test::ShownMovieFrame(session_.Screen(), session_.x().windowWidth(), kWindowLeft, kWindowTop); }
  // Edit > Selection Range, the keys typed into its fields (a tab between them), OK.
  void SetSelection(const std::vector<std::string>& keys) {
    ASSERT_TRUE(session_.WaitUntilSettled());
    std::vector<uint32_t> before = session_.Screen();
    session_.x().Drag(kEditX, kMenuBarY, kEditItemX, kSelectionRangeY);
    ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no selection range dialog\n" << session_.Errors();
    for (const std::string& key : keys) {
      if (key == "\t") session_.Key("Tab");
      else session_.Type(key);
    }
    before = session_.Screen();
    session_.Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return session_.ChangedPixels(before) > 500; }) && session_.WaitUntilSettled());
  }
  // The movie's first frame shown, its sound taken in beside it, no reference movie left.
  void ExpectMovieAttached(const char* what) {
    ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << what << ": the first frame is not shown: " << Frame()
                                                         << "\n" << session_.Errors();
    EXPECT_TRUE(std::filesystem::exists(session_.home().File("scene.AIF"))) << what << ": its sound was not taken in";
    EXPECT_FALSE(std::filesystem::exists(session_.home().File("scene.Mov"))) << what << ": the reference movie stayed";
  }
  // Wound on a bar (4 s at the new song's 60 beats a minute) while stopped: that bar's frame.
  void ExpectWindShowsTheNextBar() {
    session_.x().Click(kWindX, kButtonsY);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Frame() - kSecondBarFrame) <= 1; }))
        << "the located bar is not shown: " << Frame() << "\n" << session_.Errors();
  }
  UserSession session_;
  std::string movie_;
};

TEST_F(SongMovie, ItsFramesFollowTheSongAndItsSoundBecomesATrack) {
  ASSERT_TRUE(session_.StartProgram({movie_}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ExpectMovieAttached("the opened movie");
  if (HasFatalFailure()) return;
  ExpectWindShowsTheNextBar();
  if (HasFatalFailure()) return;

  // Played from there, the frames follow the song; stopped, the last one stays.
  session_.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return Frame() >= kSecondBarFrame + kFramesPerSecond; }))
      << "the frames do not follow the playing song: " << Frame() << "\n" << session_.Errors();
  session_.Key("space");
  ASSERT_TRUE(session_.WaitUntilSettled());
  const int stopped = Frame();
  EXPECT_GE(stopped, kSecondBarFrame + kFramesPerSecond);
  EXPECT_LT(stopped, int(kSeconds * kFramesPerSecond));
  ASSERT_TRUE(session_.WaitUntilSettled());
  EXPECT_EQ(Frame(), stopped) << "the movie went on after Stop";

  // View > Video Window hides the window, and shows it again with the same frame.
  for (bool shown : {false, true}) {
    session_.x().Click(kViewMenuX, kMenuBarY);
    session_.x().Click(kVideoWindowItemX, kVideoWindowItemY);
    ASSERT_TRUE(WaitUntil([&] { return shown ? Frame() == stopped : Frame() < 0; }))
        << (shown ? "shown again: " : "hidden: ") << Frame();
  }

  // Located to the start, the window shows the first frame again.
  session_.x().Click(kToStartX, kButtonsY);
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the located start is not shown: " << Frame();
}

// Cycle play (the C key over the selection from 1 s to 3 s, bar 1's second to fourth beat at
// the new song's 60 beats a minute) loops the movie in the cycle: the frames stay between the
// cycle's and come round from its end to its start; stopped, the movie stops, and going to the
// start shows the first frame. Wound on a bar while the song plays (which stops it there), the
// movie goes with it: the second bar's frame follows without the ones between.
TEST_F(SongMovie, ItsFramesLoopTheCycleAndGoWithALocateWhilePlaying) {
  ASSERT_TRUE(session_.StartProgram({movie_}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the first frame is not shown: " << Frame();
  SetSelection({"1", "\t", "2", "\t", "0", "\t", "1", "\t", "4", "\t", "0"});
  if (HasFatalFailure()) return;
  const int first = kFramesPerSecond, last = 3 * kFramesPerSecond;
  session_.Key("c");
  int highest = -1, lowestAfter = last + 1;
  std::vector<int> seen;
  const bool cameRound = WaitUntil([&] {
    const int f = Frame();
    if (f < 0 || f >= int(kSeconds * kFramesPerSecond)) return false;  // no frame of the movie's
    seen.push_back(f);
    if (f > highest) highest = f, lowestAfter = last + 1;
    if (highest >= last - kFramesPerSecond / 2 && f < lowestAfter) lowestAfter = f;
    return lowestAfter <= first + kFramesPerSecond / 2;
  });
  std::string shown;
  for (int f : seen) shown += std::to_string(f) + " ";
  EXPECT_TRUE(cameRound) << "the frames never came round the cycle: " << shown << "\n" << session_.Errors();
  for (int f : seen) {
    if (f == 0) continue;  // the shown start, before Play moved the movie
    EXPECT_GE(f, first - 1) << "a frame before the cycle: " << shown;
    EXPECT_LE(f, last + 1) << "a frame after the cycle: " << shown;
  }
  session_.Key("space");
  ASSERT_TRUE(session_.WaitUntilSettled());
  const int stopped = Frame();
  EXPECT_GE(stopped, first - 1);
  EXPECT_LE(stopped, last + 1);

  // From the start, played, then wound on a bar while it plays.
  session_.x().Click(kToStartX, kButtonsY);
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the located start is not shown: " << Frame();
  session_.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return Frame() > 0; })) << "the movie does not play: " << Frame();
  const int pressed = Frame();
  session_.x().Click(kWindX, kButtonsY);
  seen.clear();
  ASSERT_TRUE(WaitUntil([&] {
    const int f = Frame();
    if (f >= 0) seen.push_back(f);
    return f >= kSecondBarFrame;
  })) << "the wound bar is not shown: " << Frame() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  // Played on from where the wind was pressed, the frames between would have been shown.
  const int gapStart = pressed + 2 * kFramesPerSecond, gapEnd = kSecondBarFrame - kFramesPerSecond / 2;
  for (int f : seen) EXPECT_FALSE(f >= gapStart && f <= gapEnd) << "frame " << f << " shown after the wind at " << pressed;
  EXPECT_GE(Frame(), kSecondBarFrame);
}

// Saved and opened again in a new start, the song brings its movie back: the video window
// shows the movie's frames in step with the song, its sound stays the song's track alone.
TEST_F(SongMovie, TheSavedSongOpensItsMovieAgain) {
  ASSERT_TRUE(session_.StartProgram({movie_}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the first frame is not shown: " << Frame();
  const std::string saved = session_.SaveAs("scored");
  ASSERT_FALSE(saved.empty()) << session_.Errors();
  session_.program().Terminate();

  ASSERT_TRUE(session_.StartProgram({saved}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the reopened song shows no movie: " << Frame() << "\n"
                                                       << session_.Errors();
  ExpectWindShowsTheNextBar();
  if (HasFatalFailure()) return;
  session_.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return Frame() >= kSecondBarFrame + kFramesPerSecond; }))
      << "the frames do not follow the playing song: " << Frame() << "\n" << session_.Errors();
  session_.Key("space");
  ASSERT_TRUE(session_.WaitUntilSettled());
  EXPECT_TRUE(std::filesystem::exists(movie_)) << "the user's movie was deleted";
  std::string sounds;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session_.home().path()))
    if (entry.path().extension() == ".AIF" && entry.path().filename().string()[0] != '.') sounds += entry.path().string() + " ";
  EXPECT_EQ(session_.home().File("scene.AIF") + " ", sounds) << "the sound was taken in again";
}

// A movie copied in a file manager (its address on the desktop's clipboard) and pasted into a
// new song with Control-V: its sound is taken in beside it, and the video window shows its
// frames in step with the song. Text on the clipboard that names no movie pastes nothing of it.
TEST_F(SongMovie, AMovieOnTheDesktopsClipboardIsPastedIntoTheSong) {
  ASSERT_TRUE(session_.StartProgram({}));
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  const std::string text = session_.home().File("notes.txt");
  for (const std::string& named : {text, movie_}) {
    if (named == text) {
      ASSERT_EQ(0, std::system(("echo words > '" + text + "'").c_str()));
    }
    DesktopClipboard clipboard;
    std::string why;
    ASSERT_TRUE(clipboard.Hold(session_.x().name(), "file://" + named + "\r\n", &why)) << why;
    session_.Key("v", {"Control_L"});
    ASSERT_TRUE(WaitUntil([&] { return clipboard.handedOut() > 0; })) << "the paste never read the clipboard";
    ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
    if (named == text) {
      EXPECT_EQ(Frame(), -1) << "a text file was pasted as a movie";
    }
  }
  ExpectMovieAttached("the pasted movie");
  if (HasFatalFailure()) return;
  ExpectWindShowsTheNextBar();
}

// A damaged movie pasted over the song's movie is refused with an alert that says why, and
// the song keeps its movie: the video window still shows its frames in step with the song.
TEST_F(SongMovie, ADamagedMoviePastedKeepsTheSongsMovie) {
  ASSERT_TRUE(session_.StartProgram({movie_}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the first frame is not shown: " << Frame();
  const std::string damaged = session_.home().File("damaged.mkv");
  ASSERT_TRUE(zarin_test::WriteWholeFile(damaged, "\x1a\x45\xdf\xa3 the first four bytes of a movie only"));
  DesktopClipboard clipboard;
  std::string why;
  ASSERT_TRUE(clipboard.Hold(session_.x().name(), "file://" + damaged + "\r\n", &why)) << why;
  const std::vector<uint32_t> before = session_.Screen();
  session_.Key("v", {"Control_L"});
  ASSERT_TRUE(WaitUntil([&] { return clipboard.handedOut() > 0; })) << "the paste never read the clipboard";
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "the refusal was not told\n" << session_.Errors();
  session_.Key("Return");
  ASSERT_TRUE(session_.WaitUntilSettled());
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the song lost its movie: " << Frame() << "\n"
                                                       << session_.Errors();
  ExpectWindShowsTheNextBar();
}

// Another program copied the movie itself (a movie file's bytes as "video/x-matroska"), and
// the user pastes it into a new song over a selection 96000 samples long: the folder chooser
// asks where new media go, a new movie file lasting the selection is made there from the
// pasted movie (every picture of it, squeezed), and its sound, squeezed too, is taken in.
TEST_F(SongMovie, AMovieAnotherProgramCopiedIsPastedScaledToTheSelection) {
  ASSERT_TRUE(session_.StartProgram({}));
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  // Through the fields to the selection's length in samples.
  SetSelection({"\t", "\t", "\t", "\t", "\t", "\t", "\t", "\t", "\t", "\t", "\t", "96000"});
  if (HasFatalFailure()) return;
  const std::string folder = session_.home().File("media");
  std::filesystem::create_directories(folder);
  DesktopClipboard clipboard;
  std::string why;
  ASSERT_TRUE(clipboard.HoldData(session_.x().name(), "video/x-matroska", zarin_test::ReadWholeFile(movie_), &why)) << why;
  std::vector<uint32_t> before = session_.Screen();
  session_.Key("v", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no folder chooser\n" << session_.Errors();
  session_.Type(folder);
  session_.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return clipboard.handedOut() > 0; })) << "the paste never read the movie";
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the pasted movie is not shown: " << Frame() << "\n"
                                                       << session_.Errors();

  std::string made, sound;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string()[0] == '.') continue;  // the files' sidecars
    EXPECT_EQ(entry.path().stem(), "Untitled") << "a new file of an unsaved song is named as its window";
    if (entry.path().extension() == ".Mov") made = entry.path().string();
    if (entry.path().extension() == ".AIF") sound = entry.path().string();
  }
  ASSERT_FALSE(made.empty()) << "no movie file was made in the chosen folder";
  ASSERT_FALSE(sound.empty()) << "the pasted movie's sound was not taken in";
  // 96000 samples at the selection's rate (the device's 48000, or 44100) of the movie's 48000.
  const std::vector<int16_t> samples = zarin_test::DecodedSound(made);
  const size_t at48 = 96000, at44 = 104490;
  EXPECT_TRUE(samples.size() == at48 || samples.size() == at44) << samples.size() << " samples";
  EXPECT_EQ(samples.size(), zarin_test::DecodedSound(sound).size()) << "the sound taken in is not the movie's";
  // Squeezed: the ramp climbs kSeconds / (its length) times as fast.
  const double squeeze = kSeconds * 48000 / double(samples.size());
  ASSERT_GT(samples.size(), 48000u);
  EXPECT_NEAR(48000 * squeeze / kRampSamplesPerStep, samples[48000], 4) << "the sound is not squeezed";
  EXPECT_EQ(0, FirstMovieFrameOf(made));
  EXPECT_FALSE(std::filesystem::exists(movie_ + ".Mov"));
}

// A range of the song's movie copied (the second to the fourth beat of the first bar, 1 s to
// 3 s at the song's 60 beats a minute) goes to the desktop's clipboard as a movie of those two
// seconds when another program takes the keyboard: its first picture is the one at 1 s, its
// sound the movie's from there.
TEST_F(SongMovie, ACopiedRangeOfTheSongsMovieIsOnTheDesktopsClipboardInAnotherProgram) {
  ASSERT_TRUE(session_.StartProgram({movie_}));
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  ASSERT_TRUE(WaitUntil([&] { return Frame() == 0; })) << "the first frame is not shown: " << Frame();
  SetSelection({"1", "\t", "2", "\t", "0", "\t", "1", "\t", "4", "\t", "0"});
  if (HasFatalFailure()) return;
  session_.Key("c", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();

  auto other = std::make_unique<FocusThief>();
  std::string why;
  ASSERT_TRUE(other->Take(session_.x().name(), &why)) << why;
  std::string copied;
  ASSERT_TRUE(WaitUntil([&] { return ReadDesktopClipboard(session_.x().name(), "video/quicktime", &copied, 5, &why); }))
      << why << "\n" << session_.Errors();
  const std::string part = session_.home().File("part.mov");
  ASSERT_TRUE(zarin_test::WriteWholeFile(part, copied));
  const std::vector<int16_t> samples = zarin_test::DecodedSound(part);
  EXPECT_EQ(2u * 48000u, samples.size());
  ASSERT_FALSE(samples.empty());
  EXPECT_NEAR(48000.0 / kRampSamplesPerStep, samples[0], 1) << "the sound does not start at 1 s";
  EXPECT_EQ(kFramesPerSecond, FirstMovieFrameOf(part));

  // Back in the program, its clipboard is still its own: Paste pastes the copy, not the movie
  // the program itself put on the desktop's clipboard.
  ASSERT_TRUE(std::filesystem::remove(part));
  other.reset();
  ASSERT_TRUE(session_.x().FindProgramWindow()) << session_.Errors();
  session_.Key("v", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session_.home().path()))
    EXPECT_NE(".Mov", entry.path().extension()) << "the program pasted its own movie as another program's: " << entry.path();
}

}  // namespace
}  // namespace acceptance

// A movie named on the command line becomes the song's movie: its sound is taken into the song
// as an AIFF file beside it, the reference movie made for the open is gone again, and the
// video window shows the movie's frames: the first one at the song's start, the frame of a
// bar wound to, later ones while the song plays, the one where it stopped stays shown (also
// after View > Video Window hid and showed the window), and the first one again after going
// to the start. Each frame of the test's movie
// carries its own number in bands (one marker band, then its bits), read back from the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>

#include "tests/acceptance/desktop_clipboard.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/program_session.h"

namespace acceptance {
namespace {

// The movie: 160 x 120 pictures at 25 frames a second, ten bands across; band 0 is always
// white, band k + 1 is white when bit k of the frame's number is set. Its sound is a slow ramp.
constexpr int kWidth = 160, kHeight = 120, kBands = 10, kFramesPerSecond = 25;
constexpr double kSeconds = 8;
// Where the program places the video window's content on a first start, and the info panel's
// buttons that go to the song's start and wind on a bar.
constexpr int kWindowLeft = 420, kWindowTop = 80;
constexpr int kToStartX = 116, kWindX = 196, kButtonsY = 591;
constexpr int kSecondBarFrame = 4 * kFramesPerSecond;
// The View menu and its Video Window item where a first start draws them.
constexpr int kViewMenuX = 264, kMenuBarY = 9, kVideoWindowItemX = 302, kVideoWindowItemY = 94;

bool MakeMovie(const std::string& path) {
  const std::string video = "color=c=black:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=" +
                            std::to_string(kFramesPerSecond) + ":d=" + std::to_string(kSeconds) +
                            ",format=yuv444p,geq=lum='if(lt(X*" + std::to_string(kBands) + "/W\\,1)\\,235\\,if(mod(floor(N/pow(2\\,floor(X*" +
                            std::to_string(kBands) + "/W)-1))\\,2)\\,235\\,16))':cb=128:cr=128";
  const std::string sound = "aevalsrc='n/1048576':s=48000:d=" + std::to_string(kSeconds);
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + video + "\" -f lavfi -i \"" + sound +
                              "\" -c:v ffv1 -c:a pcm_s16le \"" + path + "\"";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

bool IsWhite(uint32_t pixel) {
  uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r + g + b > 3 * 128;
}

// The number of the frame the video window shows; -1 when its marker band is not there.
int ShownFrame(const std::vector<uint32_t>& screen, int screenWidth) {
  const int y = kWindowTop + kHeight / 2;
  auto band = [&](int k) {
    size_t at = size_t(y) * size_t(screenWidth) + size_t(kWindowLeft + (2 * k + 1) * kWidth / (2 * kBands));
    return at < screen.size() && IsWhite(screen[at]);
  };
  if (!band(0)) return -1;
  int number = 0;
  for (int k = 1; k < kBands; ++k)
    if (band(k)) number |= 1 << (k - 1);
  return number;
}

class SongMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
    movie_ = session_.home().File("scene.mkv");
    if (!MakeMovie(movie_)) GTEST_SKIP() << "ffmpeg cannot make the test's movie here";
  }
  int Frame() { return ShownFrame(session_.Screen(), session_.x().windowWidth()); }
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

}  // namespace
}  // namespace acceptance

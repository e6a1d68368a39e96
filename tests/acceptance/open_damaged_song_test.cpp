// File > Open of a damaged song: the open dialog goes, the error alert comes, and while the
// alert is up the windows the dialog covered are drawn again (the alert's loop serves their
// updates), not left blank until the alert is answered; so are the windows the program moves
// and sizes onto a smaller screen while the alert is up. The alert is moved by its title bar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // Debian's planetblupi-music-midi

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kMenuBarHeight = 22;  // its title of the menu chosen changes: left out
constexpr int kShortestRun = 8;     // fewer differing pixels in a row are a window's edge

// The rectangle of what a window put over (or took from) the screen: the runs of differing
// pixels between two screens of the width, leaving out the menu bar, the edges of windows going
// inactive and the rows in which most of the width differs (their title bars).
Box ChangedPlace(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  Box box;
  box.left = width;
  if (a.size() != b.size() || width <= 0) return box;
  const int height = int(a.size() / size_t(width));
  for (int y = kMenuBarHeight; y < height; ++y) {
    int left = width, right = -1, count = 0;
    for (int x = 0; x < width;) {
      int run = 0;
      auto differs = [&](int at) { return a[size_t(y) * size_t(width) + size_t(at)] != b[size_t(y) * size_t(width) + size_t(at)]; };
      while (x + run < width && differs(x + run)) ++run;
      if (run >= kShortestRun) {
        left = std::min(left, x);
        right = x + run - 1;
      }
      count += run;
      x += run + 1;
    }
    if (right < 0 || count * 10 > width * 8) continue;
    if (box.right < 0) box.top = y;
    box.bottom = y;
    box.left = std::min(box.left, left);
    box.right = std::max(box.right, right);
  }
  return box;
}

// Pixels inside box where two screens of the width are the same.
size_t SameInside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, const Box& box) {
  size_t n = 0;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) {
      size_t at = size_t(y) * size_t(width) + size_t(x);
      if (at < a.size() && at < b.size() && a[at] == b[at]) ++n;
    }
  return n;
}

size_t Area(const Box& box) { return size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1); }

// The program started with a MIDI file, a damaged copy of the song it saved (cut in the middle
// of its tracks' events) named in File > Open: the screen before the dialog and the dialog's
// place in *before and *dialogBox; false (the reason in *why) when the dialog did not come.
bool OpenDamagedCopy(UserSession& session, std::vector<uint32_t>* before, Box* dialogBox, std::string* why) {
  if (!session.StartProgram({kSong}) || !session.WaitUntilWindowsShown()) return *why = "no program", false;
  const std::string whole = session.SaveAs("whole");
  std::string bytes;
  if (whole.empty() || !WaitUntil([&] { return (bytes = ReadAll(whole)).size() > 4000; }))
    return *why = "the song was not saved", false;
  const std::string damaged = session.home().File("damaged.msd");
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);
  if (!session.WaitUntilSettled()) return *why = "the program did not settle", false;
  *before = session.Screen();
  session.Key("o", {"Control_L"});
  if (!session.WaitUntilDialogUp(*before)) return *why = "no open dialog", false;
  const std::vector<uint32_t> dialog = session.Screen();
  *dialogBox = ChangedPlace(*before, dialog, session.x().windowWidth());
  if (dialogBox->left > dialogBox->right) return *why = "the dialog was not found", false;
  session.Type(damaged);
  session.Key("Return");
  if (!session.WaitUntilDialogUp(dialog)) return *why = "the dialog did not go", false;
  return true;
}

// Each case starts with the alert up over the damaged copy, the program settled.
class OpenDamagedSong : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
    ASSERT_TRUE(OpenDamagedCopy(session, &before, &dialogBox, &why)) << why << "\n" << session.Errors();
    ASSERT_TRUE(session.WaitUntilSettled());
  }

  UserSession session;
  std::string why;
  std::vector<uint32_t> before;  // the screen before the open dialog
  Box dialogBox;                 // where the open dialog stood
};

TEST_F(OpenDamagedSong, TheWindowsBehindTheDialogAreDrawnWhileTheAlertIsUp) {
  const int width = session.x().windowWidth();
  const std::vector<uint32_t> alert = session.Screen();

  // Answered, the alert leaves the windows as they were before the dialog.
  session.Key("Return");
  std::vector<uint32_t> after;
  ASSERT_TRUE(WaitUntil([&] {
    after = session.Screen();
    return SameInside(after, before, width, dialogBox) * 10 > Area(dialogBox) * 9;
  })) << "the windows were not drawn again after the alert\n" << session.Errors();
  const Box alertBox = ChangedPlace(after, alert, width);
  ASSERT_LE(alertBox.left, alertBox.right) << "no alert was up";
  // The alert is smaller than the open dialog: while it is up, most of the dialog's place shows
  // the windows as they are drawn after it (undrawn, the place is blank but for the alert).
  const size_t shown = SameInside(alert, after, width, dialogBox);
  EXPECT_GT(shown * 2, Area(dialogBox)) << shown << " of " << Area(dialogBox) << " pixels where the dialog stood ("
                                        << dialogBox.left << "," << dialogBox.top << ")-(" << dialogBox.right << ","
                                        << dialogBox.bottom << ") were drawn while the alert (" << alertBox.left << ","
                                        << alertBox.top << ")-(" << alertBox.right << "," << alertBox.bottom
                                        << ") was up\n" << session.Errors();
  session.Key("q", {"Control_L"});
}

// The program's window made smaller while the alert is up: the windows are moved onto the
// smaller screen and drawn there at once, the alert over them, not left blank until it is
// answered.
TEST_F(OpenDamagedSong, TheWindowsBehindTheAlertAreDrawnWhenTheScreenChangesUnderIt) {
  const int width = session.x().windowWidth() - 200, height = session.x().windowHeight() - 100;
  session.x().ResizeProgramWindow(width, height);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> alert = session.x().Grab(0, 0, width, height);

  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> after = session.x().Grab(0, 0, width, height);
  const Box alertBox = ChangedPlace(after, alert, width);
  ASSERT_LE(alertBox.left, alertBox.right) << "no alert was up";
  const Box screen{0, 0, width - 1, height - 1};
  const size_t drawn = SameInside(alert, after, width, screen) - SameInside(alert, after, width, alertBox);
  const size_t around = Area(screen) - Area(alertBox);
  // Left undrawn, the windows are blank but for their frames; drawn, they differ from the
  // screen after the answer only where a window shows itself active again.
  EXPECT_GT(drawn * 10, around * 9) << drawn << " of " << around << " pixels around the alert (" << alertBox.left
                                      << "," << alertBox.top << ")-(" << alertBox.right << "," << alertBox.bottom
                                      << ") showed the windows while it was up\n" << session.Errors();
  session.Key("q", {"Control_L"});
}

// The alert is dragged by its title bar off the place it was put, as the program's other
// alerts are: it stands at the new place, moved by the drag, and the windows are drawn where it
// stood.
TEST_F(OpenDamagedSong, TheAlertIsMovedByItsTitleBar) {
  const int width = session.x().windowWidth();
  const std::vector<uint32_t> alert = session.Screen();
  const Box put = ChangedPlace(before, alert, width);
  ASSERT_LE(put.left, put.right) << "no alert was up";
  ASSERT_GT(put.bottom - put.top, 40) << "no alert was up";

  constexpr int kRight = 160, kDown = 120;
  const int fromX = (put.left + put.right) / 2, fromY = put.top + 8;
  session.x().Drag(fromX, fromY, fromX + kRight, fromY + kDown);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> moved = session.Screen();
  session.Key("Return");
  std::vector<uint32_t> after;
  ASSERT_TRUE(WaitUntil([&] {
    after = session.Screen();
    return SameInside(after, before, width, dialogBox) * 10 > Area(dialogBox) * 9;
  })) << "the alert was not answered\n" << session.Errors();
  const Box was = ChangedPlace(after, alert, width), now = ChangedPlace(after, moved, width);
  ASSERT_LE(now.left, now.right) << "no alert after the drag";
  EXPECT_NEAR(was.left + kRight, now.left, 4) << "the alert stands at (" << now.left << "," << now.top << "), put at ("
                                              << was.left << "," << was.top << ")";
  EXPECT_NEAR(was.top + kDown, now.top, 4) << "the alert stands at (" << now.left << "," << now.top << "), put at ("
                                           << was.left << "," << was.top << ")";
  EXPECT_NEAR(was.right - was.left, now.right - now.left, 4);
  // Where the alert stood and no longer stands, the windows behind it are drawn.
  const Box uncovered{was.left, was.top, was.right, std::min(was.bottom, now.top - 1)};
  ASSERT_LE(uncovered.top, uncovered.bottom);
  EXPECT_GT(SameInside(moved, after, width, uncovered) * 10, Area(uncovered) * 9)
      << "the windows were not drawn where the alert stood\n" << session.Errors();
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance

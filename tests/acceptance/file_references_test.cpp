// The song's file references as a user meets them: three AIFF files named on the command line
// become three audio tracks; Tools > Song File References… (where a first start draws the
// menu) lists them, each with the padlock of the user's own files, a click on the second row
// selects it (drawn on the highlight, its name showing) and Show Folder hands the folder
// that holds that file, and no other, to the desktop's opener (an xdg-open of the user's own
// on PATH that notes what it was asked to open). With the second file moved to another folder,
// Relink… and the moved copy's path typed into the open dialog, OK: the song saved then names
// the moved copy and no longer the old place. A saved song opened after its file moved away
// plays nothing of it until the reference is relinked to the moved copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Tools (menu 440) item 12 where a first start draws the menu.
constexpr int kFileReferencesY = 180;
// DLOG 552 (500 x 380) with its left edge centred across the 1240-pixel-wide screen and its
// top where its resource places it; the list's second row and the Show Folder button.
constexpr int kDialogLeft = (1240 - 500) / 2, kDialogTop = 60;
constexpr int kSecondRowX = kDialogLeft + 120, kSecondRowY = kDialogTop + 32 + 1 + 16 + 8;
constexpr int kShowFolderX = kDialogLeft + 167, kShowFolderY = kDialogTop + 358;
constexpr int kRelinkX = kDialogLeft + 59, kOkX = kDialogLeft + 448, kButtonsY = kDialogTop + 358;

// The list's rows (16 pixels high below its frame's top line) and, in a row, the padlock that
// marks the user's own files (not those the program made) before the name.
constexpr int kListLeft = kDialogLeft + 14, kListRight = kDialogLeft + 470, kFirstRowTop = kDialogTop + 33;
constexpr int kRowHeight = 16, kMarkLeft = kListLeft + 3, kMarkRight = kMarkLeft + 9;

// The pixels of the list's row (from 0) between two x's of the screen.
std::vector<uint32_t> RowPixels(const std::vector<uint32_t>& screen, int width, int row, int left, int right) {
  std::vector<uint32_t> out;
  for (int y = kFirstRowTop + row * kRowHeight; y < kFirstRowTop + (row + 1) * kRowHeight; ++y)
    for (int x = left; x < right; ++x)
      if (size_t(y) * size_t(width) + size_t(x) < screen.size()) out.push_back(screen[size_t(y) * size_t(width) + size_t(x)]);
  return out;
}

// The colour most of the pixels have, and how many have another.
uint32_t Dominant(const std::vector<uint32_t>& pixels) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : pixels) ++counts[p];
  uint32_t best = 0;
  size_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  return best;
}
size_t Others(const std::vector<uint32_t>& pixels) {
  const uint32_t dominant = Dominant(pixels);
  return size_t(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return p != dominant; }));
}

// Three AIFF files, each in a folder of its own below home: their paths.
std::vector<std::string> MakeFiles(const std::string& home) {
  std::vector<std::string> files;
  for (const char* name : {"one", "two", "three"}) {
    const std::string folder = home + "/" + name;
    EXPECT_EQ(0, mkdir(folder.c_str(), 0755));
    files.push_back(folder + "/" + name + ".aif");
    EXPECT_EQ(0, std::system(("sox -n -r 44100 -c 1 -b 16 '" + files.back() + "' synth 0.5 sine 440").c_str()));
  }
  return files;
}

// Opens the dialog from the Tools menu; false when it did not come.
bool OpenFileReferences(UserSession& session) {
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kToolsX, kMenuBarY, kToolsItemX, kFileReferencesY);
  return session.WaitUntilDialogUp(before);
}

std::string ReadText(const std::string& path) {
  std::string text = zarin_test::ReadWholeFile(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(FileReferences, ShowFolderOpensTheFolderOfTheSelectedFile) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string home = session.home().path();
  const std::vector<std::string> files = MakeFiles(home);
  const std::string bin = home + "/bin", noted = home + "/opened.txt";
  ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
  ASSERT_TRUE(zarin_test::WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + noted + "'\n"));
  ASSERT_EQ(0, chmod((bin + "/xdg-open").c_str(), 0755));
  const char* path = std::getenv("PATH");
  ASSERT_TRUE(session.StartProgram(files, {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  ASSERT_TRUE(OpenFileReferences(session)) << "no file references dialog\n" << session.Errors();
  session.x().Click(kSecondRowX, kSecondRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  // The selected row lies on the highlight with its name in a colour of its own; the others
  // show their names on the list's background; every row, a file of the user's, has its padlock.
  const std::vector<uint32_t> screen = session.Screen();
  const int width = session.x().windowWidth();
  const uint32_t plain = Dominant(RowPixels(screen, width, 0, kListLeft + 1, kListRight - 1));
  for (int row = 0; row < 3; ++row) {
    const std::vector<uint32_t> whole = RowPixels(screen, width, row, kListLeft + 1, kListRight - 1);
    EXPECT_EQ(row == 1, Dominant(whole) != plain) << "row " << row << ": highlighted when it is not selected or not when it is";
    EXPECT_GT(Others(whole), 60u) << "row " << row << ": its name does not show";
    EXPECT_GT(Others(RowPixels(screen, width, row, kMarkLeft, kMarkRight)), 10u) << "row " << row << ": no padlock";
  }
  session.x().Click(kShowFolderX, kShowFolderY);
  ASSERT_TRUE(WaitUntil([&] { return !ReadText(noted).empty(); })) << "nothing opened\n" << session.Errors();
  EXPECT_EQ(home + "/two", ReadText(noted));
}

TEST(FileReferences, ARelinkToAMovedCopyIsWhatTheSavedSongNames) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string home = session.home().path();
  const std::vector<std::string> files = MakeFiles(home);
  ASSERT_TRUE(session.StartProgram(files));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  const std::string moved = home + "/moved";
  ASSERT_EQ(0, mkdir(moved.c_str(), 0755));
  ASSERT_EQ(0, rename(files[1].c_str(), (moved + "/two.aif").c_str()));
  ASSERT_TRUE(OpenFileReferences(session)) << "no file references dialog\n" << session.Errors();
  session.x().Click(kSecondRowX, kSecondRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kRelinkX, kButtonsY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no open dialog\n" << session.Errors();
  session.Type(moved + "/two.aif");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kOkX, kButtonsY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string saved = session.SaveAs("relinked");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  const std::string bytes = zarin_test::ReadWholeFile(saved);
  EXPECT_NE(std::string::npos, bytes.find(moved + "/two.aif")) << session.Errors();
  EXPECT_EQ(std::string::npos, bytes.find(home + "/two/two.aif"));
  EXPECT_NE(std::string::npos, bytes.find(files[0]));
}

// Relinks the selected row of the open dialog to path and ends the dialog with OK.
void RelinkSelectedRow(UserSession& session, const std::string& path) {
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kRelinkX, kButtonsY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no open dialog\n" << session.Errors();
  session.Type(path);
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kOkX, kButtonsY);
  ASSERT_TRUE(session.WaitUntilSettled());
}

// A song saved with its audio file is opened again after the file moved to another folder:
// the user keeps the reference at the missing-file question (Escape), and Space plays nothing
// of the track. Relinked in Song File References… to the moved copy, the track plays its
// sound again.
TEST(FileReferences, ATrackWhoseFileMovedPlaysAgainOnceRelinked) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string home = session.home().path(), tone = home + "/tone.aif";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 20 sine 440 vol 0.5").c_str()));
  ASSERT_TRUE(session.StartProgram({tone}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  const std::string saved = session.SaveAs("moving");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  session.program().Terminate();

  const std::string moved = home + "/moved";
  ASSERT_EQ(0, mkdir(moved.c_str(), 0755));
  ASSERT_EQ(0, rename(tone.c_str(), (moved + "/tone.aif").c_str()));
  ASSERT_TRUE(session.StartProgram({saved}));
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Escape");  // the missing file's reference is kept
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();

  // Played for a second and stopped: silence from the missing file.
  size_t atPlay = recorder.FrameCount();
  session.Key("space");
  const size_t second = size_t(recorder.SampleRate());
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() >= atPlay + second; }));
  session.Key("space");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_FALSE(HasSound(recorder.Frames(), 0.01f, atPlay)) << "the missing file was heard";

  ASSERT_TRUE(OpenFileReferences(session)) << "no file references dialog\n" << session.Errors();
  RelinkSelectedRow(session, moved + "/tone.aif");
  if (HasFatalFailure()) return;
  atPlay = recorder.FrameCount();
  session.Key("space");
  EXPECT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); }))
      << "the relinked track is not heard\n" << session.Errors();
  session.Key("space");
}

// Relink… while the song plays: the open dialog comes, the song stops for the change (its
// track's file is the one that changes) and the song saved then names the new file.
TEST(FileReferences, ARelinkWhileTheSongPlaysStopsItAndTakes) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string home = session.home().path(), tone = home + "/tone.aif", other = home + "/other";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 30 sine 440 vol 0.5").c_str()));
  ASSERT_EQ(0, mkdir(other.c_str(), 0755));
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 1 -b 16 '" + other + "/tone.aif' synth 30 sine 660 vol 0.5").c_str()));
  ASSERT_TRUE(session.StartProgram({tone}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  const size_t atPlay = recorder.FrameCount();
  session.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); })) << "the song does not play\n"
                                                                                      << session.Errors();
  ASSERT_TRUE(OpenFileReferences(session)) << "no file references dialog\n" << session.Errors();
  RelinkSelectedRow(session, other + "/tone.aif");  // the first row is selected as the dialog opens
  if (HasFatalFailure()) return;
  const size_t atStop = recorder.FrameCount(), second = size_t(recorder.SampleRate());
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() >= atStop + second; }));
  EXPECT_FALSE(HasSound(recorder.Frames(), 0.01f, atStop)) << "the song went on playing";
  const std::string saved = session.SaveAs("relinked while playing");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  const std::string bytes = zarin_test::ReadWholeFile(saved);
  EXPECT_NE(std::string::npos, bytes.find(other + "/tone.aif")) << session.Errors();
  EXPECT_EQ(std::string::npos, bytes.find(tone));
}

}  // namespace
}  // namespace acceptance

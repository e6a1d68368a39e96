// The track list's cells as a user meets them (user_session.h): a MIDI file named on the
// command line, its tracks' rows clicked where a first start places the track window (at the
// top left of the screen): the mute, solo and record switches, the track contextual menu's
// Rename with a new name typed (Tab and Shift-Tab going on to the next and previous rows), the
// column menu showing the channel column and the channel pop-up choosing the built-in synth;
// the song saved under a typed name holds each change.
// A row chosen by its number cell goes with Edit > Delete Tracks and comes back with Undo.
// A row's length cell clicked, its field left open, then File > Import Audio File: every row
// keeps its length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "song/model/song_layout.h"
#include "tests/acceptance/user_session.h"
#include "tests/test_support.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi
// Four tracks of 33, 33, 33 and 26 bars (Debian's openttd-openmsx), and a short stereo WAV at
// 22,050 Hz (Debian's freedink-data).
const std::string kStaffSong = "/usr/share/games/openttd/baseset/openmsx/ttsong_iii_imuh3.mid";
const std::string kWave = "/usr/share/games/dink/dink/Sound/high2.wav";

// The track window's content as a first start places it on the 1280 x 800 screen, its rows of
// 16 pixels below the 31 of the header, and the cells of a row (x in the window).
constexpr int kContentLeft = 4, kContentTop = 46;
constexpr int kListTop = 31, kRowHeight = 16;
constexpr int kLengthX = 80;  // the length cell, right of the solo box
constexpr int kNumberX = 8, kRecordLeft = 19, kRecordX = 24, kMuteX = 36, kSoloX = 48, kNameX = 120, kChannelX = 380;
// The song field's frame (its top left corner) and the column box of the header.
constexpr int kSongFieldX = 14, kSongFieldY = 3;
constexpr int kColumnBoxX = 9, kColumnBoxY = 25, kColumnBoxBottom = 31;
// A menu opened at a point: its first item's middle below it, and the items' height; the
// rows of a pop-up the program draws itself.
constexpr int kFirstItem = 14, kMenuItemHeight = 21, kPopUpRowHeight = 16;
// The Edit menu's title in the menu bar and its Delete Tracks item.
constexpr int kEditTitleX = 129, kDeleteTracksX = 196, kDeleteTracksY = 189;
constexpr size_t kEditMenuPixels = 2000;

int ScreenX(int x) { return kContentLeft + x; }
int ScreenY(int y) { return kContentTop + y; }
int RowY(int row) { return kContentTop + kListTop + row * kRowHeight + kRowHeight / 2; }

// The track window drawn where a first start places it (the song field's frame at the top of
// its header, on the list's background) with the song's first row (the record box's left line
// beside the gap left of it), then the screen settled.
bool TrackWindowShown(UserSession& session) {
  return WaitUntil([&] {
           std::vector<uint32_t> corner = session.x().Grab(ScreenX(kSongFieldX), ScreenY(kSongFieldY) - 2,
                                                           ScreenX(kSongFieldX) + 1, ScreenY(kSongFieldY) + 1);
           std::vector<uint32_t> box = session.x().Grab(ScreenX(kRecordLeft) - 1, RowY(0), ScreenX(kRecordLeft) + 1,
                                                        RowY(0) + 1);
           return corner.size() == 3 && corner[2] != corner[0] && corner[0] == corner[1] && box.size() == 2 &&
                  box[0] != box[1] && box[0] == corner[0];
         }) &&
         session.WaitUntilSettled();
}

class TrackListCells : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
    ASSERT_TRUE(session.StartProgram({kSong}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(TrackWindowShown(session)) << session.Errors();
  }
  // A click that changes the screen, then the screen settled.
  void ClickAndSettle(int x, int y) {
    session.x().Click(x, y);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  UserSession session;
};

TEST_F(TrackListCells, ClicksOnARowsCellsAreWhatTheSavedSongHolds) {
  ClickAndSettle(ScreenX(kMuteX), RowY(2));
  ClickAndSettle(ScreenX(kSoloX), RowY(1));
  ClickAndSettle(ScreenX(kRecordX), RowY(3));
  // The track contextual menu opens at the pointer and stays open after a quick click; its
  // fourth item renames the track in place.
  session.x().Drag(ScreenX(kNameX), RowY(4), ScreenX(kNameX), RowY(4), {}, 0, 3);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ClickAndSettle(ScreenX(kNameX) + 40, RowY(4) + kFirstItem + 3 * kMenuItemHeight);
  session.Type("Lead");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  // The column menu of the header's box shows the channel column (its fourth item).
  ClickAndSettle(ScreenX(kColumnBoxX), ScreenY(kColumnBoxY));
  ClickAndSettle(ScreenX(kColumnBoxX) + 20, ScreenY(kColumnBoxBottom) + kFirstItem + 3 * kMenuItemHeight);
  // The channel pop-up opens with its first item under the pointer: None, a line, then the
  // MIDI destinations, the built-in synth first.
  ASSERT_TRUE(session.x().PopUpDrag(ScreenX(kChannelX), RowY(0), ScreenX(kChannelX), RowY(0) + 2 * kPopUpRowHeight)) << "the pop-up was not drawn";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "cells")) << session.Errors();

  std::vector<program_test::SavedTrack> tracks;
  ASSERT_TRUE(WaitUntil([&] {
    const std::string path = FindBelow(session.home().path(), "cells.msd");
    return !path.empty() && (tracks = program_test::DocumentTracks(path)).size() >= 5;
  })) << session.Errors();
  auto has = [&](int t, int bits) { return (tracks[t].flags & bits) == bits; };
  for (int t = 0; t < int(tracks.size()); ++t) {
    EXPECT_EQ(t == 2, has(t, kTrackFlagMute)) << "only the third track is muted: " << t;
    EXPECT_EQ(t == 1, has(t, kTrackFlagSolo)) << "only the second track is soloed: " << t;
    EXPECT_EQ(t == 3, (tracks[t].modeFlags & kTrackModeArmed) != 0) << "only the fourth track is armed: " << t;
  }
  EXPECT_EQ("Lead", tracks[4].name) << "the row renamed";
  EXPECT_EQ("Melody-1", tracks[0].name);
  EXPECT_NE(0u, tracks[0].endpointId) << "the first track plays to the synth chosen";
  EXPECT_EQ(0u, tracks[0].endpointName.find("Zarin GM")) << tracks[0].endpointName;
}

std::vector<std::string> TrackNames(const std::string& path) {
  std::vector<std::string> names;
  for (const program_test::SavedTrack& t : program_test::DocumentTracks(path)) names.push_back(t.name);
  return names;
}

TEST_F(TrackListCells, DeleteTracksTakesTheSelectedRowAndUndoGivesItBack) {
  const std::vector<std::string> before = TrackNames(session.SaveAs("before"));
  ASSERT_GE(before.size(), 3u) << session.Errors();
  ClickAndSettle(ScreenX(kNumberX), RowY(1));
  const std::vector<uint32_t> shown = session.Screen();
  session.x().Click(kEditTitleX, kMenuBarY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(shown) > kEditMenuPixels; })) << "no Edit menu";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ClickAndSettle(kDeleteTracksX, kDeleteTracksY);

  std::vector<std::string> expected = before;
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(expected, TrackNames(session.SaveAs("deleted"))) << "the second row's track goes, the others stay";
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_EQ(before, TrackNames(session.SaveAs("restored"))) << "Undo gives the track back in its place";
}

// Renaming in place goes on with Shift-Tab to the previous row's name (from the first row
// round to the last) and with Tab to the next one (from the last round to the first); each
// name kept is one undo step.
TEST_F(TrackListCells, TabAndShiftTabRenameTheNextAndPreviousRowsEachAsItsOwnStep) {
  const std::vector<std::string> before = TrackNames(session.SaveAs("before"));
  ASSERT_EQ(8u, before.size()) << session.Errors();
  session.x().Drag(ScreenX(kNameX), RowY(0), ScreenX(kNameX), RowY(0), {}, 0, 3);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ClickAndSettle(ScreenX(kNameX) + 40, RowY(0) + kFirstItem + 3 * kMenuItemHeight);
  session.Type("First");
  session.Key("Tab", {"Shift_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  session.Type("Last");
  session.Key("Tab");
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  session.Type("Top");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();

  std::vector<std::string> expected = before;
  expected[0] = "Top";
  expected[7] = "Last";
  EXPECT_EQ(expected, TrackNames(session.SaveAs("renamed"))) << "Shift-Tab wraps to the last row, Tab back to the first";
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  expected[0] = "First";
  EXPECT_EQ(expected, TrackNames(session.SaveAs("undone"))) << "Undo takes back the last name alone";
}

// The last row's length cell clicked leaves its field open; the import's File menu ends it
// after the editor has drawn its pane's track (the first row's) as the current one: the first
// row's track keeps its 33 bars instead of taking the field's 26, and the field, left as it
// was, changes no row.
TEST(TrackListLengthCell, AnImportWhileTheLengthFieldIsOpenLeavesEveryRowsLength) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kStaffSong.c_str(), R_OK) != 0) GTEST_SKIP() << kStaffSong << " is not installed";
  const std::string copy = session.home().File("high2.wav");
  if (!zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave))) GTEST_SKIP() << kWave << " is not installed";
  ASSERT_TRUE(session.StartProgram({kStaffSong}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(TrackWindowShown(session)) << session.Errors();
  const std::vector<program_test::SavedTrack> before = program_test::DocumentTracks(session.SaveAs("before"));
  ASSERT_EQ(4u, before.size()) << session.Errors();
  ASSERT_NE(before[0].tickLength, before[3].tickLength) << "the first and the last row differ in length";

  session.x().Click(ScreenX(kLengthX), RowY(3));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ASSERT_EQ(ImportAudioFileWithMenu(session, copy), "") << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return !FindBelow(session.home().path(), "high2.AIF").empty(); }))
      << "the import wrote no AIFF file\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();

  const std::vector<program_test::SavedTrack> after = program_test::DocumentTracks(session.SaveAs("after"));
  ASSERT_EQ(5u, after.size()) << "the import's track below the four\n" << session.Errors();
  for (size_t t = 0; t < before.size(); ++t)
    EXPECT_EQ(before[t].tickLength, after[t].tickLength) << "row " << t + 1 << " (" << after[t].name << ")";
  EXPECT_EQ("high2", after[4].name);
}

}  // namespace
}  // namespace acceptance

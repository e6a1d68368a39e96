// Scale time as a user reaches it: a real MIDI file opened from the command line, Select All,
// Transform > Scale Time… chosen with the mouse where a first start draws the menu, the ratio
// typed into the dialog's first field and Return. The song saved before and after holds every
// note's time and length scaled from the selection's start by the ratio (old : new length,
// the dialog's first reading), the lengths held at 65535; with the dialog's first option (the
// time kept in seconds) the scaled selection ends at the sample where the old one ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/files/file_locations.h"
#include "song/conductor/sample_position.h"
#include "song/documents/document_open.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "platform/memory/byte_order.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // Debian's planetblupi-music-midi
// Transform > Scale Time…: the menu's title and its last item where a first start draws them.
constexpr int kTransformX = 195, kTransformMenuY = 10, kScaleTimeX = 258, kScaleTimeY = 317;
constexpr float kRate = 48000.0f;

// The sample position at kRate of a tick of the saved document, by its own tempo map; and its
// end tick.
struct SavedTime {
  int64_t position = -1;
  long endTick = 0;
};
SavedTime DocumentTime(const std::string& path, long tick) {
  SavedTime t;
  FSSpec location;
  PathToSpec(path, &location);
  if (OpenSongFile(&location, 0, false) != noErr) return t;
  t.endTick = long(ReadU32BE(gCurrentSong + kSongEndTick));
  t.position = TickToSamplePosition(int32_t(tick < 0 ? t.endTick : tick), kRate);
  CloseSongDocument();
  ResetSongDatabase();
  return t;
}

class ScaleTimeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
    ASSERT_TRUE(session.StartProgram({kSong}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntilTitledAfter(session, kSong)) << session.x().WindowTitle();
  }
  std::string Saved(const std::string& name) {
    std::string path;
    EXPECT_TRUE(WaitUntil([&] {
      path = FindBelow(session.home().path(), name + ".msd");
      return !path.empty() && !program_test::DocumentNotes(path).empty();
    })) << name << " was not saved\n"
        << session.Errors();
    return path;
  }
  // Select All, then the dialog from its menu with the ratio's first term typed, and Return.
  void ScaleAllBy(const std::string& typed) {
    session.Key("a", {"Control_L"});
    ASSERT_TRUE(session.WaitUntilSettled());
    std::vector<uint32_t> before = session.Screen();
    session.x().Drag(kTransformX, kTransformMenuY, kScaleTimeX, kScaleTimeY);
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no dialog\n" << session.Errors();
    session.Type(typed);
    session.Key("Return");
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  UserSession session;
};

TEST_F(ScaleTimeDialog, TheTypedRatioScalesEveryNoteOfTheSavedSongAndKeepsTheSeconds) {
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "before"));
  const std::string beforePath = Saved("before");
  ASSERT_FALSE(beforePath.empty());
  const std::multiset<program_test::NoteKey> notes = program_test::DocumentNotes(beforePath);
  const SavedTime old = DocumentTime(beforePath, -1);
  ASSERT_GT(old.endTick, 1);

  // 4 : 2 as old length : new length (the second field keeps its 2): half as long.
  // 1 : 2: twice as long.
  struct Case {
    std::string typed, name;
    long num, den;
  };
  for (const Case& c : {Case{"4", "half", 1, 2}, Case{"1", "double", 2, 1}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ScaleAllBy(c.typed));
    ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, c.name));
    const std::string path = Saved(c.name);
    ASSERT_FALSE(path.empty());
    std::multiset<program_test::NoteKey> expected;
    for (auto [tick, pitch, velocity, duration] : notes) {
      // Select All selects from tick 1 to the song's end.
      if (tick < old.endTick) {
        tick = 1 + (tick - 1) * c.num / c.den;
        duration = int(std::clamp<long>(long(duration) * c.num / c.den, 1, 65535));
      }
      expected.insert({tick, pitch, velocity, duration});
    }
    EXPECT_EQ(expected, program_test::DocumentNotes(path));
    long newEnd = 1 + (old.endTick - 1) * c.num / c.den;
    EXPECT_LE(std::llabs(DocumentTime(path, newEnd).position - old.position), 1)
        << "the selection's end moved in time";
    session.Key("z", {"Control_L"});  // Undo: the song as it was for the next ratio
    ASSERT_TRUE(session.WaitUntilSettled());
  }
}

}  // namespace
}  // namespace acceptance

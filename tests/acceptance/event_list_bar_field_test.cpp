// The event list's bar field as a user meets it: a real MIDI file (Debian's openttd-openmsx)
// named on the command line, every event chosen with Control-A, Window > Event List where a first
// start places it, a bar typed into the bar field and Return. The field stays open on that bar,
// so the Backspaces typed next are the field's and the song keeps every event; Control-Z typed
// while the field is open still reaches Edit > Undo. Each state is saved under a typed name and
// read back with the song reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/games/openttd/baseset/openmsx/ttsong_iii_imuh3.mid";  // openttd-openmsx

// The Window menu's Event List item, and the event list's bar field, where a first start draws
// them.
constexpr int kWindowItemX = 505, kEventListY = 182;
constexpr int kBarFieldX = 798, kBarFieldY = 113;

class EventListBarField : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSong)) GTEST_SKIP() << kSong << " is not installed";
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(session.StartProgram({kSong})) << session.Errors();
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntilTitledAfter(session, kSong)) << session.Errors();
    session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kEventListY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    Keys({"Control_L"}, "a");
  }
  void Keys(const std::vector<std::string>& modifiers, const std::string& key, int times = 1) {
    for (int k = 0; k < times; ++k) session.Key(key, modifiers);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  void TypeIntoBarField(const std::string& bar) {
    session.x().Click(kBarFieldX, kBarFieldY);
    session.Type(bar);
  }
  std::multiset<program_test::NoteKey> Saved(const std::string& name) {
    const std::string path = session.SaveAs(name);
    EXPECT_FALSE(path.empty()) << "no song saved as " << name << "\n" << session.Errors();
    return path.empty() ? std::multiset<program_test::NoteKey>{} : program_test::DocumentNotes(path);
  }
  UserSession session;
};

TEST_F(EventListBarField, BackspacesAfterReturnAreTheFieldsAndControlZStillUndoes) {
  const std::multiset<program_test::NoteKey> before = Saved("selected");
  ASSERT_GT(before.size(), 100u) << "the song holds not the file's notes";

  TypeIntoBarField("12");
  Keys({}, "Return");
  Keys({}, "BackSpace", 3);
  EXPECT_EQ(before, Saved("backspaced")) << "the Backspaces after Return in the bar field changed the song";

  // Cut in the list takes its track's selected events; Control-Z typed into the open field
  // gives them back.
  Keys({"Control_L"}, "x");
  const std::multiset<program_test::NoteKey> cut = Saved("cut");
  ASSERT_LT(cut.size(), before.size()) << "Cut took no note out";
  TypeIntoBarField("2");
  Keys({"Control_L"}, "z");
  EXPECT_EQ(before, Saved("undone")) << "Control-Z typed while the bar field was open did not undo the cut";
}

}  // namespace
}  // namespace acceptance

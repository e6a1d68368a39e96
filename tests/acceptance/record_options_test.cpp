// The record options as a user meets them: Options > Record Filter… and Options > Record Pass
// Options…, where a first start draws the menu and the dialogs, kept in the preferences and
// shown again after a restart, Cancel changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// The Options menu's first two items.
constexpr int kRecordFilterY = 36, kRecordPassY = 57;
// The record filter's Notes box; the record pass dialog's Replace radio.
constexpr int kNotesBoxX = 263, kNotesBoxY = 184, kReplaceX = 263, kReplaceY = 164;
// The Setup record ('BMID' 128): the record-pass options (byte 1, bit 0 replace) and the play
// count-in (byte 6).
constexpr size_t kPassOptionsByte = 1, kCountInByte = 6;

// The record filter dialog where a first start places it (the windows behind it differ after
// a restart, as the layout kept from the last run places them).
std::vector<uint32_t> FilterDialog(UserSession& session) { return session.x().Grab(240, 118, 580, 440); }

bool OpenOptionsItem(UserSession& session, int y) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, y);
  return session.WaitUntilDialogUp(before);
}

bool KeyAndSettle(UserSession& session, const std::string& key) {
  session.Key(key);
  return session.WaitUntilSettled();
}

void Quit(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

int SavedSetupByte(UserSession& session, size_t at) {
  const std::string setup = PreferencesResource(session.home().path(), FourCC("BMID"), 128);
  return setup.size() > at ? uint8_t(setup[at]) : -1;
}

TEST(RecordOptions, FilterAndPassSettingsAreKeptAfterARestart) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));

  // The filter: Notes switched off and confirmed; the dialog shows it again; a change
  // cancelled is not kept.
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY)) << "no record filter dialog\n" << session.Errors();
  const std::vector<uint32_t> asFirstShown = FilterDialog(session);
  session.x().Click(kNotesBoxX, kNotesBoxY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> withoutNotes = FilterDialog(session);
  ASSERT_GT(Differing(asFirstShown, withoutNotes), 20u) << "the Notes box did not change";
  ASSERT_TRUE(KeyAndSettle(session, "Return"));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY));
  EXPECT_EQ(0u, Differing(withoutNotes, FilterDialog(session))) << "the filter was not kept";
  session.x().Click(kNotesBoxX, kNotesBoxY);
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));

  // The record pass: two bars of count-in (the field has the focus) and Replace confirmed; three
  // bars cancelled.
  ASSERT_TRUE(OpenOptionsItem(session, kRecordPassY)) << "no record pass dialog\n" << session.Errors();
  session.Type("2");
  session.x().Click(kReplaceX, kReplaceY);
  ASSERT_TRUE(KeyAndSettle(session, "Return"));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordPassY));
  session.Type("3");
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, SavedSetupByte(session, kCountInByte)) << "the count-in is not in the preferences' Setup record";
  EXPECT_EQ(1, SavedSetupByte(session, kPassOptionsByte) & 0x07) << "Replace is not in the Setup record";

  // After a restart both dialogs show what was kept, and quitting again keeps it (the program
  // read it back: it writes the record from the settings in force).
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenOptionsItem(session, kRecordFilterY));
  EXPECT_EQ(0u, Differing(withoutNotes, FilterDialog(session))) << "the filter was not kept after a restart";
  ASSERT_TRUE(KeyAndSettle(session, "Escape"));
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, SavedSetupByte(session, kCountInByte)) << "the count-in was not read back at the restart";
  EXPECT_EQ(1, SavedSetupByte(session, kPassOptionsByte) & 0x07) << "Replace was not read back at the restart";
}

}  // namespace
}  // namespace acceptance

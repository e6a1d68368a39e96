// The chase settings as a user meets them: Options > Chase Settings…, where a first start
// draws the menu, with the focus in its first number (the range). A range typed above 16 bits
// and confirmed with Return is refused with an alert, the dialog staying open; the range typed
// then is what the preferences keep when the program quits; a second run, which takes it from them, keeps it again; Cancel changes
// nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "song/prefs/startup_settings.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// The Options menu's eighth item (its rows 21 pixels high, separators 9).
constexpr int kChaseSettingsY = 159;

bool OpenChaseSettings(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kChaseSettingsY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// The chase range the preferences keep (the data fork: the settings' head, then the record);
// -1 when there is no file or it is short.
long KeptChaseRange(UserSession& session) {
  const std::string path = FindBelow(session.home().path(), "Zarin 7 Preferences");
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.empty() || d.size() < 4 + size_t(kSettingsRecordSize)) return -1;
  PrefsSettings s;
  std::copy(d.begin() + 4, d.begin() + 4 + kSettingsRecordSize, s.record);
  return long(GetSetting(&s, kSetChaseRange));
}

void Quit(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

TEST(ChaseSettings, ARangeOutOfBoundsIsRefusedAndTheNextOneKeptAfterARestart) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenChaseSettings(session)) << "no chase settings dialog\n" << session.Errors();
  session.Key("a", {"Control_L"});
  session.Type("70000");  // above 16 bits
  std::vector<uint32_t> before = session.Screen();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no alert for a range above 16 bits\n" << session.Errors();
  session.Key("Return");  // the alert answered: the dialog stays, the range's text selected
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Type("40000");
  session.Key("Return");
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(40000, KeptChaseRange(session)) << "the range typed after the refused one was not kept";

  // Started again: Cancel after typing changes nothing, and the quit keeps what the start read.
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenChaseSettings(session)) << "no chase settings dialog after the restart\n" << session.Errors();
  session.Key("a", {"Control_L"});
  session.Type("33");
  session.Key("Escape");
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(40000, KeptChaseRange(session)) << "Cancel changed the range, or the restart lost it";
}

}  // namespace
}  // namespace acceptance

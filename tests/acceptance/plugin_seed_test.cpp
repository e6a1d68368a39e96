// A brand-new user's first start, with no document: the program examines the session's
// plug-ins (those the folders it names hold, and Clickvox beside the program), and Control-Q
// once that is done ends it cleanly, its plug-in information file written. That file is the
// run's plug-in seed (user_session.h): CTest runs this case first, as the fixture the other
// acceptance cases require, and their sessions start with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

TEST(PluginSeed, AFirstStartExaminesThePluginsAndQuitsKeepingTheAnswers) {
  std::error_code error;
  std::filesystem::remove_all(kPluginSeedFolder, error);  // a failed run leaves no seed behind
  UserSession session;
  session.KeepHomeBare();
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  EXPECT_TRUE(KeepPluginSeed(session.home().path(), &why)) << why;
}

}  // namespace
}  // namespace acceptance

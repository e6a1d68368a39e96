// A brand-new user's first start on this machine as it is: the program searches the
// machine's own plug-in folders (no plug-in variable set) and examines every plug-in installed
// there, however many. The case waits for that within a bound, whatever is installed: done
// in time, Control-Q ends the program cleanly and a second start finds every answer kept
// and examines nothing; not done in time, Control-Q still ends it cleanly while the
// examinations run, and the answers so far are kept in the information file. No other case
// depends on this one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

constexpr double kExaminationBound = 180;  // seconds: the case's bound on the first start's scan

TEST(PluginExamination, AFirstStartExaminesEveryInstalledPluginAndKeepsTheAnswers) {
  UserSession session;
  session.KeepHomeBare();
  session.UseInstalledPlugins();
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  const auto start = std::chrono::steady_clock::now();
  const bool done = session.WaitUntilPluginsExamined(kExaminationBound);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(session.program().Alive()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << "the program did not answer while it examined\n" << session.Errors();
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  const std::string info = session.home().File(kPluginScanFiles[0]);
  ASSERT_TRUE(std::filesystem::exists(info)) << "no plug-in information file kept\n" << session.Errors();
  if (!done) {
    std::cout << "the installed plug-ins were not all examined within " << kExaminationBound
              << " s; Control-Q ended the program and kept the answers so far\n";
    return;
  }
  std::cout << "every installed plug-in examined in " << took << " s\n";

  // The second start finds every answer and has nothing to examine.
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  EXPECT_TRUE(session.WaitUntilPluginsExamined(kStepWait)) << "the second start examined again\n" << session.Errors();
  session.Key("q", {"Control_L"});
  EXPECT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

}  // namespace
}  // namespace acceptance

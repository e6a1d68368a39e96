#include "tests/plugins/library/plugin_library_fixture.h"

#include "base/error_report_hooks.h"
#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/recent_plugins.h"
#include "base/preferences_file.h"
#include "tests/plugins/library/plugin_test_folders.h"

void PluginLibraryTest::SetUp() {
  // Alerts go to the console as this program starts, whatever dialog toolkit an earlier case
  // installed: its alert would wait for a click nobody makes.
  gErrorReportHooks = ErrorReportHooks();
  UsePluginTestFolders(home_, prefs_, homeEnv_, vstEnv_);
  // No LV2 plug-in but those a case names: a test of the same program that wants the installed
  // ones may have named the system's folder for the whole process as it started, and the
  // examination of every plug-in the machine has would then decide this case's time and result.
  lv2Env_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", home_.File("no-lv2"));
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &appResources_));
  StopPluginExaminations();
  ResetPluginTable();
  ResetRecentPlugins();
}

void PluginLibraryTest::TearDown() {
  StopPluginExaminations();
  ResetPluginTable();
  ResetRecentPlugins();
  if (appResources_ != -1) CloseResFile(appResources_);
  RegisterStandardFolder(kPreferencesFolderType, "");
  ForgetPluginInfoFileSpec();
  ForgetPrefsFileSpec();
  lv2Env_.reset();
}

void PluginLibraryTest::ScanFolder(const std::string& folder) {
  FoundPlugin found;
  found.cache = Handle();
  int32_t first = CountPlugins();
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, folder, nullptr));
  ExamineNewPlugins(first);
  ASSERT_TRUE(WaitForPluginExaminations(120000));
}

void PluginLibraryTest::ListFixturePlugin(const std::string& kind, const std::string& fileName) {
  std::string bytes;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin(kind), &bytes, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File(fileName), bytes));
  FoundPlugin found;
  found.cache = Handle();
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, plugins_.path(), nullptr));
}

int32_t PluginLibraryTest::FindEntry(const std::string& name) {
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (EntryName(PluginInfoAt(i)) == name) return i;
  return -1;
}

std::string PluginLibraryTest::EntryName(const PluginInfo* entry) {
  return std::string(reinterpret_cast<const char*>(entry->name + 1), entry->name[0]);
}

std::string PluginLibraryTest::FixturePlugin(const std::string& kind) {
  return std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/fixture_" + kind + ".so";
}

std::string PluginLibraryTest::InfoFilePath() const {
  return prefs_.File("RuvokTechHostPluginInfo");
}

void PluginLibraryTest::ExpectFailedAndRefused(int32_t index, OSErr failure, const char* message) {
  ASSERT_GE(index, 0);
  PluginInfo* entry = PluginInfoAt(index);
  EXPECT_EQ(failure, entry->failure);
  EXPECT_NE(std::string::npos, std::string(entry->message).find(message)) << entry->message;
  EXPECT_EQ(0, entry->entryFlags & kPluginEntryUsable);
  uint32_t head = 0;
  EXPECT_EQ(kPluginOpenFailed, LoadPlugin(index, 44100.0, 0, &head, kLoadSilent | kLoadNoInsert));
  EXPECT_EQ(0u, head);
  EXPECT_EQ(0u, PluginInfoAt(index)->openCount);
}

// Plug-in tests in folders of their own: HOME and the Preferences folder in the test's
// temporary folders, no VST folder but those a test names with VST_PATH (the system's are left
// out once it is set), no LV2 plug-in but those a test names with LV2_PATH (an empty folder
// until then), and nothing remembered of an earlier test's information file or preferences
// file.
#pragma once

#include <memory>

#include "platform/files/folders.h"
#include "plugins/library/plugin_info_file.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "tests/test_support.h"

inline void UsePluginTestFolders(const zarin_test::TempFolder& home, const zarin_test::TempFolder& prefs,
                                 std::unique_ptr<zarin_test::ScopedEnv>& homeEnv,
                                 std::unique_ptr<zarin_test::ScopedEnv>& vstEnv) {
  homeEnv = std::make_unique<zarin_test::ScopedEnv>("HOME", home.path());
  vstEnv = std::make_unique<zarin_test::ScopedEnv>("VST_PATH", "");
  if (std::getenv("LV2_PATH") == nullptr) setenv("LV2_PATH", (home.path() + "/no-lv2").c_str(), 1);
  RegisterStandardFolder(kPreferencesFolderType, prefs.path());
  ForgetPluginInfoFileSpec();
  ForgetPrefsFileSpec();
  // The preferences file an earlier test opened belongs to that test's folder: closed, so
  // that the next use opens this test's own.
  if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
  gPrefsResFile = -1;
}

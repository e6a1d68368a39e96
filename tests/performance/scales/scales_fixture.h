// The world of the scale and chord tests: the program's own resource file as the application
// file, a preferences file of the test's own in a Preferences folder of its own, and both
// scale records listed as at start-up (the factory presets copied on this first listing).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/mac_types.h"
#include "tests/test_support.h"

namespace scales_test {

// The preferences side, for fixtures that open the application file themselves: a
// Preferences folder of its own, no preferences file open yet, and the scale records listed
// with appFile as the application file.
class PresetFiles {
 public:
  void Open(SInt16 appFile);
  void Close();

 private:
  zarin_test::TempFolder folder_;
};

class ScalesWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lists both records again, as a second start does.
  void Restart();
  // Adds a preset block under name and id to the preferences file (on disk).
  void AddPrefsPreset(OSType type, int16_t id, const std::string& name, const uint8_t* block);
  int32_t CountPrefs(OSType type);

  PresetFiles files_;
};

// A Pascal string of s (kept until the next call).
ConstStr255Param P(const std::string& s);
std::string Text(ConstStr255Param p);

}  // namespace scales_test

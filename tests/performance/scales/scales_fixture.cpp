/*
 * Sets up and tears down the global scale state that each scale test runs against.
 * ScalesWorld::SetUp clears the resource chain, opens the application's resource file and passes
 * it to PresetFiles::Open. Open points the Preferences folder at the fixture's temporary folder,
 * resets both scale records and their flags, and lists them. TearDown undoes this through
 * PresetFiles::Close. P and Text convert between std::string and Pascal strings.
 */
#include "tests/performance/scales/scales_fixture.h"

#include <algorithm>
#include <cstring>

#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "performance/scales/chord_naming.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/files/folders.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "song/conductor/conductor_map.h"

namespace scales_test {

namespace {
// The single buffer that every call of P fills and returns.
Str255 gText;
}

ConstStr255Param P(const std::string& s) {
  // The length byte is capped at 255, so a 300-character string keeps only its first 255
  // characters.
  gText[0] = uint8_t(std::min<size_t>(s.size(), 255));
  std::memcpy(gText + 1, s.data(), gText[0]);
  return gText;
}

std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void PresetFiles::Open(SInt16 appFile) {
  if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
  gPrefsResFile = -1;
  RegisterStandardFolder(kPreferencesFolderType, folder_.path());
  ForgetPrefsFileSpec();
  gAppResFile = appFile;
  UseResFile(appFile);
  gScale = Scale();
  gChordScale = Scale();
  gScalePtr = &gScale;
  gConductorState.key = 0;
  gEditPrefFlags = 0;
  gScalePrefFlags = 0;
  // The records are listed last, after the key and both flag words are zeroed, so the listing
  // never sees values left by an earlier case.
  InitScaleRecords();
}

void PresetFiles::Close() {
  gScalePtr = &gScale;
  if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
  gPrefsResFile = -1;
  // The menus are disposed before the records are reset, because the reset drops their handles.
  if (gScale.presetMenu) DisposeMenu(gScale.presetMenu);
  if (gChordScale.presetMenu) DisposeMenu(gChordScale.presetMenu);
  gScale = Scale();
  gChordScale = Scale();
  gChordTable.clear();
  ForgetPrefsFileSpec();
}

void ScalesWorld::SetUp() {
  CloseAllResFiles();
  gPrefsResFile = -1;
  SInt16 app = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &app));
  ASSERT_NE(-1, app);
  files_.Open(app);
}

void ScalesWorld::TearDown() {
  files_.Close();
  CloseAllResFiles();
  gAppResFile = -1;
}

void ScalesWorld::Restart() {
  if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
  gPrefsResFile = -1;
  InitScaleRecords();
}

void ScalesWorld::AddPrefsPreset(OSType type, int16_t id, const std::string& name, const uint8_t* block) {
  SInt16 previous = CurResFile();
  ASSERT_EQ(noErr, UsePrefsResFile());
  Handle h = NewHandle(kPresetBlockSize);
  std::memcpy(*h, block, kPresetBlockSize);
  AddResource(h, type, id, P(name));
  ASSERT_EQ(noErr, ResError());
  WriteResource(h);
  UseResFile(previous);
}

int32_t ScalesWorld::CountPrefs(OSType type) {
  SInt16 previous = CurResFile();
  UsePrefsResFile();
  int32_t n = Count1Resources(type);
  UseResFile(previous);
  return n;
}

}  // namespace scales_test

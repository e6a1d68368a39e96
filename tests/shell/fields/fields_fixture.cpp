/*
 * Builds the shared state every fields test runs against: a headless 1024x768 screen chosen
 * through environment variables before any test starts, the application's resource file opened on
 * its own, the pop-up port window, a visible document window made the current port, and the
 * scripted input pump started with an empty script. TearDown undoes this in roughly reverse order
 * and closes any progress dialog and its stored error, so no case leaks them into the next. Global
 * turns window_-local points into the global points that mouse events need, and ScreenPixel reads
 * drawn colours back from the screen port.
 */
#include "tests/shell/fields/fields_fixture.h"


#include <cstdlib>

#include "sequencer/midi/coremidi_driver.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/screen.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "base/app_state.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/shell/utility/program_res_files.h"

namespace fields_test {

namespace {

// Runs during static initialisation, so the variables are set before any test's SetUp calls
// InitWindows; setenv's last argument 1 overwrites a value already in the environment.
const bool kHeadlessScreen = [] {
  setenv("ZARIN_HEADLESS", "1", 1);
  setenv("ZARIN_SCREEN", "1024x768", 1);
  return true;
}();

}  // namespace

void FieldsTest::SetUp() {
  InitWindows();
  // Events left by window setup are flushed and host input reset, then the mouse is parked at a
  // known point and that move flushed too, so no stale position or event reaches a case.
  FlushEventQueue(GetMainEventQueue());
  ResetHostInputState();
  PostHostMouseEvent(kEventMouseMoved, Point{400, 400}, 0, 0);
  FlushEventQueue(GetMainEventQueue());
  StartInputScript();
  RunScript({});
  // Only the application's resources are open, as at start, whatever files an earlier case
  // opened or closed (a case that closes every file takes the application's with them).
  zarin_test::CloseProgramResFiles();
  // -1 marks "no file" until OpenAppResourceFile writes the real reference number; if the open
  // fails, the ASSERT ends SetUp before gAppResFile is changed.
  SInt16 refNum = -1;
  ASSERT_EQ(OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &refNum), noErr);
  gAppResFile = refNum;
  gAppState[0] = 0x8;
  gAppState[1] = 0;
  gAppState[4] = 0;
  CreateAppWindow(&gPopUpPortWindow, 300, &gPopUpPortRecord, kPopUpPortKind, 0, 2);
  ASSERT_NE(gPopUpPortWindow, nullptr);
  // Rect fields are top, left, bottom, right, so this is a 400-wide, 300-tall window whose
  // top-left corner is at global (100, 100).
  Rect bounds{100, 100, 400, 500};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
  ShowWindow(window_);
  // window_ becomes the current port, so drawing and LocalToGlobal in the cases use it unless they
  // switch.
  SetPortWindowPort(window_);
  ResetValueField();
  gPopUpChoice = -1;
  // Only the kPrefStandardPopUps bit is cleared; every other preference bit is kept.
  gMidiPrefs &= uint16_t(~kPrefStandardPopUps);
}

void FieldsTest::TearDown() {
  // The leftover script is dropped first, so no further steps are fed while dialogs and windows
  // are disposed.
  RunScript({});
  // A progress dialog that a case left up is closed, and its stored error is taken, so the next
  // case starts with noErr.
  if (IsProgressDialogUp()) CloseProgressDialog();
  TakeProgressError();
  ClearEditorPanes();
  ResetValueField();
  DisposeAllAppWindows();
  if (window_) DisposeWindow(window_);
  window_ = nullptr;
  StopInputScript();
  FlushEventQueue(GetMainEventQueue());
  ResetHostInputState();
}

// Saves and restores the caller's port around the conversion. With window_ at global (100, 100)
// and its origin unmoved, local {10, 20} becomes {110, 120}.
Point FieldsTest::Global(Point local) const {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window_);
  LocalToGlobal(&local);
  if (saved) SetPort(saved);
  return local;
}

}  // namespace fields_test

namespace fields_test {
// Finds the row as the vertical offset from the pixel map's top times rowBytesFull, then indexes
// 32-bit pixels by the horizontal offset from its left, and masks off the top byte. The point must
// lie inside the screen bounds, and the map must hold 32 bits per pixel.
UInt32 ScreenPixel(int h, int v) {
  PixMapHandle pm = GetPortPixMap(GetScreenPort());
  const PixMap& map = **pm;
  const auto* row = reinterpret_cast<const UInt32*>(map.baseAddr + size_t(v - map.bounds.top) * map.rowBytesFull);
  return row[h - map.bounds.left] & 0xFFFFFF;
}
}  // namespace fields_test

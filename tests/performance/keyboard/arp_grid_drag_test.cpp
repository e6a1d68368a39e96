// A step's value dragged in the arpeggiator's grid while the program lags behind the user: the
// press on the cell, the release on the pop-up's drag item, the pointer's move and the click
// that keeps the value all come in before the grid handles the press. The pop-up opens where
// the cell was pressed and the drag counts from where the item was chosen, so the value is the
// one the user's hand made.
#include <gtest/gtest.h>

#include <algorithm>

#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_value_drag.h"
#include "performance/keyboard/keyboard_window.h"
#include "platform/controls/controls.h"
#include "platform/events/host_input.h"
#include "platform/resources/resource_files.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "tests/platform/controls/ui_test_support.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/app_windows.h"

namespace {

class ArpGridDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    // The window drawn pop-ups show in, as the program makes it at its start.
    CreateAppWindow(&gPopUpPortWindow, 300, &gPopUpPortRecord, kPopUpPortKind, 0, 2);
    ASSERT_NE(nullptr, gPopUpPortWindow);
    gMidiPrefs &= uint16_t(~kPrefStandardPopUps);
    ASSERT_EQ(noErr, CreateKeyboardWindow());
    ShowArpPanel(true);
    HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, kArpClearPattern);
    MoveWindow(KeyboardWindow(), 20, 40, true);
    ShowWindow(KeyboardWindow());
    SetPortWindowPort(KeyboardWindow());
  }
  void TearDown() override {
    ShowArpPanel(false);
    if (KeyboardWindow()) DisposeWindow(KeyboardWindow());
    gKeyboardWindowRecord = AppWindow();
    DisposeAllAppWindows();
    if (resources_ != -1) CloseResFile(resources_);
    ui_test::ResetInput();
  }
  SInt16 resources_ = -1;
};

// The velocity and the interval rows: the cell pressed, the pop-up's drag item chosen, the
// pointer moved up and clicked, all queued at once; the step gets its value raised by one unit
// for every two pixels of the move.
TEST_F(ArpGridDrag, TheValueFollowsTheMoveThatCameInBeforeTheDragBegan) {
  ControlRef grid = nullptr;
  ASSERT_EQ(noErr, FindDialogView(KeyboardWindow(), kArpGrid, &grid));
  Rect bounds{};
  GetControlBounds(grid, &bounds);
  const int16_t rowHeight = int16_t((bounds.bottom - bounds.top) / 4);
  constexpr int32_t kStep = 2;
  // A cleared pattern's step plays the velocity as played (0) and the held key (middle C up
  // from the chord's key as a drag counts it).
  struct Case {
    int32_t row, pixelsUp, value;
  } const cases[] = {{1, 100, 50}, {0, 20, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const int32_t field = c.row == 0 ? kArpStepTranspose : kArpStepVelocity;
    const Point local{int16_t(bounds.top + c.row * rowHeight + rowHeight / 2),
                      int16_t(bounds.left + kArpGridLeft + kStep * kArpGridColumnWidth + kArpGridColumnWidth / 2)};
    const Point pressed = ui_test::Global(KeyboardWindow(), local);
    // The pop-up let go where it opened (its current item, no change): where its items lie.
    PostHostMouseEvent(kEventMouseUp, pressed, 1, 0);
    TrackControl(grid, local, nullptr);
    ui_test::ResetInput();
    const Rect shown = gPopUp.window;
    ASSERT_TRUE(PtInRect(pressed, &shown)) << "the pop-up did not open at the press";
    // The drag item's cell.
    uint8_t* pattern = CurrentArpPattern();
    const int32_t size = ArpGridScaleSize(pattern), after = ArpGridValueItems(c.row, size) + ArpGridDialogItems(c.row);
    int32_t drag = after;
    while (!IsArpGridDragItem(c.row, drag - after)) ++drag;
    const int32_t rows = int32_t(gPopUp.rowsPerColumn);
    const Point released{int16_t(shown.top + gPopUp.margin + drag % rows * gPopUp.lineHeight + gPopUp.lineHeight / 2),
                         int16_t(shown.left + gPopUp.margin + drag / rows * gPopUp.columnWidth + 5)};
    const Point clicked{int16_t(released.v - c.pixelsUp), released.h};

    PostHostMouseEvent(kEventMouseUp, released, 1, 0);
    PostHostMouseEvent(kEventMouseMoved, clicked, 0, 0);
    PostHostMouseEvent(kEventMouseDown, clicked, 1, 0);
    PostHostMouseEvent(kEventMouseUp, clicked, 1, 0);
    TrackControl(grid, local, nullptr);
    EXPECT_EQ(shown.top, gPopUp.window.top) << "the pop-up opened elsewhere";
    EXPECT_EQ(shown.left, gPopUp.window.left) << "the pop-up opened elsewhere";
    EXPECT_EQ(c.value, ArpStepField(ArpStep(CurrentArpPattern(), kStep), field));
    ui_test::ResetInput();
  }
}

}  // namespace

// The instrument window's row of controls as drawn in our fonts: the send selector shows its
// longest item whole, even in the narrowest window, the check boxes their titles, and no
// control lies over another.
#include <gtest/gtest.h>

#include <string>

#include "mixer/instrument_window/window_options.h"
#include "platform/controls/control_internal.h"
#include "platform/controls/control_parts.h"
#include "platform/menus/menus.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/test_support.h"

namespace {

using namespace ui_test;

class InstrumentWindowControls : public UiTest {};

std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST_F(InstrumentWindowControls, TheSendSelectorAndTheCheckBoxesShowTheirWholeTexts) {
  ScopedResources resources(zarin_test::ReadWholeFile(ZARIN_MENUS_SOURCE));
  WindowRef window = NewTestWindow(Rect{100, 0, 500, 1000});
  ControlRef run[4] = {};
  MakeInstrumentWindowControls(window, run);
  ASSERT_TRUE(run[0] && run[1] && run[2]);
  MenuRef menu = GetControlPopupMenuHandle(run[0]);
  ASSERT_TRUE(menu);
  Rect button = PopupButtonRect(run[0]);
  int room = button.right - button.left - 8 - 20;  // the text's inset and the arrow
  for (MenuItemIndex k = 1; k <= CountMenuItems(menu); ++k) {
    Str255 item;
    GetMenuItemText(menu, k, item);
    EXPECT_LE(ControlTextWidth(run[0], Text(item), item[0]), room) << "\"" << Text(item) << "\" is cut";
  }
  for (int k : {1, 2}) {
    Str255 title;
    GetControlTitle(run[k], title);
    Rect r = CheckTitleRect(run[k]);
    EXPECT_LE(ControlTextWidth(run[k], Text(title), title[0]), r.right - r.left) << "\"" << Text(title) << "\" is cut";
  }
  AppWindow narrowest;
  narrowest.kind = kInstrumentWindowKindId;
  Rect limits, send;
  GetWindowSizeLimits(&narrowest, &limits);
  GetControlBounds(run[0], &send);
  EXPECT_LE(send.right, limits.left) << "the send selector shows whole in the narrowest window";
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      Rect ra, rb, common;
      GetControlBounds(run[a], &ra);
      GetControlBounds(run[b], &rb);
      EXPECT_FALSE(SectRect(&ra, &rb, &common)) << "controls " << a << " and " << b << " overlap";
    }
}

}  // namespace

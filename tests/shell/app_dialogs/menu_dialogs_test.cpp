// The menu items that open the shell's dialogs reach them, with the program's own menus and
// resources; each dialog is answered with Cancel.
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "application/app/app_entry.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "application/menus/dialog_menu_commands.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_state.h"
#include "application/menus/notepad_menu.h"
#include "base/app_state.h"
#include "song/model/song_context.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/font_panel.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/list_font.h"
#include "toolkit/windows/menu_ids.h"
#include "toolkit/windows/window_appearance.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

constexpr int16_t kCancel = 2;
constexpr int16_t kOptionsNudgeItem = 14;
std::string gSeenTitle;

// Once a dialog is up: note its title and click its Cancel button.
void CancelFrontDialog(EventLoopTimerRef, void*) {
  if (!gSeenTitle.empty() || !ui_test::PostedInputHandled()) return;
  WindowRef front = FrontNonFloatingWindow();
  if (!front || !IsWindowVisible(front)) return;
  ControlRef cancel = nullptr;
  if (gCurrentNibDialog && gCurrentNibDialog->window == front) {
    if (FindDialogView(front, kCancel, &cancel) != noErr) return;
  } else if (DialogRef dialog = GetDialogFromWindow(front); dialog && dialog == gCurrentDialog) {
    if (GetDialogItemAsControl(dialog, kCancel, &cancel) != noErr) return;
  } else {
    return;
  }
  Str255 title;
  GetWTitle(front, title);
  gSeenTitle = ui_test::FromPString(title);
  ui_test::PostClick(ui_test::Global(front, ui_test::ControlCenter(cancel)));
}

struct MenuDialogCase {
  const char* name;
  int16_t menu;
  int16_t item;
  const char* title;
};

TEST_F(AppTest, MenuItemsOpenTheirDialogs) {
  StartUpApplication(40);
  MenuCommand command = 0;
  GetMenuItemCommandID(GetMenuHandle(kAppMenuId), kAppPreferencesItem, &command);
  EXPECT_EQ(command, kHICommandPreferences);  // the command path reaches the same dialog
  UpdateMenuState();
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kOptionsMenuId), kOptionsNudgeItem)) << "the nudge dialog is built";
  const MenuDialogCase cases[] = {
      {"chase options", kOptionsMenuId, kOptionsChaseItem, "Chase Options"},
      {"nudge", kOptionsMenuId, kOptionsNudgeItem, "Nudge"},
      {"tempo", kTransformMenuId, kTransformTempoItem, "Tempo"},
      {"time and key signature", kTransformMenuId, kTransformSignatureItem, "Time and Key Signature"},
      {"preferences", kAppMenuId, kAppPreferencesItem, "Preferences"},
  };
  for (const MenuDialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    gSeenTitle.clear();
    EventLoopTimerRef driver = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.01, 0.01, CancelFrontDialog, nullptr, &driver);
    ui_test::ModalGuard guard;
    EXPECT_EQ(noErr, DispatchMenuCommand(c.menu, c.item));
    RemoveEventLoopTimer(driver);
    EXPECT_EQ(gSeenTitle, c.title);
    EXPECT_EQ(0u, gDialogBusy);
  }
  QuitApplication(0);
}

// The item of the menu whose submenu is id; 0 when none.
int16_t FindSubmenuItem(MenuRef menu, MenuID id) {
  for (int16_t item = 1; item <= int16_t(CountMenuItems(menu)); ++item) {
    MenuID sub = 0;
    GetMenuItemHierarchicalID(menu, MenuItemIndex(item), &sub);
    if (sub == id) return item;
  }
  return 0;
}

// An item of the View menu opens the window appearance menu, which names the shipped styles;
// choosing one applies it.
TEST_F(AppTest, ViewMenuReachesTheWindowAppearanceStyles) {
  StartUpApplication(40);
  MenuRef view = GetMenuHandle(kViewMenuId);
  ASSERT_NE(view, nullptr);
  EXPECT_NE(0, FindSubmenuItem(view, 73)) << "an item of the View menu opens the style menu";
  MenuRef styles = GetMenuHandle(73);
  ASSERT_NE(styles, nullptr);
  int16_t slate = 0;
  for (int16_t item = 1; item <= int16_t(CountMenuItems(styles)); ++item) {
    Str255 text;
    GetMenuItemText(styles, MenuItemIndex(item), text);
    if (ui_test::FromPString(text) == "Slate") slate = item;
  }
  ASSERT_NE(slate, 0) << "the style menu lists the shipped styles";
  EXPECT_EQ(noErr, DispatchMenuCommand(73, slate));
  EXPECT_EQ(gCurrentStyleId, 139);
  QuitApplication(0);
}

// Format > Show Fonts shows the font panel; clicks on a family and a size in it make them the
// list font, a size above 16 points is held to 16, and the panel marks what was chosen.
int16_t gCourierRow = -1;

void ClickPanelRow(int16_t column, int16_t row) {
  WindowRef panel = FPFontPanelWindow();
  Point local{int16_t(2 + row * kFontPanelRowHeight + kFontPanelRowHeight / 2),
              int16_t(column == 0 ? 20 : kFontPanelSizeColumn + 20)};
  ui_test::PostClick(ui_test::Global(panel, local));
}

TEST_F(AppTest, FontPanelChoosesTheListFont) {
  StartUpApplication(40);
  MenuRef view = GetMenuHandle(kViewMenuId);
  EXPECT_NE(0, FindSubmenuItem(view, kJustificationMenuId)) << "an item of the View menu opens the format menu";
  EXPECT_EQ(noErr, DispatchMenuCommand(kJustificationMenuId, kShowFontsItem));
  ASSERT_TRUE(FPIsFontPanelVisible());
  for (int16_t n = 1; n <= CountFontFamilies(); ++n)
    if (GetIndFontFamily(n) == 22) gCourierRow = int16_t(n - 1);
  ASSERT_GE(gCourierRow, 0) << "Courier is offered";

  After(0.05, [] { ClickPanelRow(0, gCourierRow); });
  After(0.1, [] { ClickPanelRow(1, 5); });  // 14 points
  After(0.2, [] { gQuitFlag = 1; });
  ASSERT_TRUE(RunUntilQuit());
  gQuitFlag = 0;
  EXPECT_EQ(22, gDefaultFontId);
  EXPECT_EQ(14, gDefaultFontSize);
  EXPECT_EQ("Courier", ui_test::FromPString(gListFontName));

  // A selection of 24 points from elsewhere is held to 16.
  EventRef event = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassFont, kEventFontSelection, 0, kEventAttributeNone, &event));
  SInt16 family = 20, size = 24;
  SetEventParameter(event, kEventParamFMFontFamily, typeSInt16, sizeof family, &family);
  SetEventParameter(event, kEventParamFMFontSize, typeSInt16, sizeof size, &size);
  SendEventToEventTarget(event, GetApplicationEventTarget());
  ReleaseEvent(event);
  EXPECT_EQ(20, gDefaultFontId);
  EXPECT_EQ(16, gDefaultFontSize);

  EXPECT_EQ(noErr, DispatchMenuCommand(kJustificationMenuId, kShowFontsItem));
  EXPECT_FALSE(FPIsFontPanelVisible()) << "Show Fonts again hides the panel";

  // File > New puts the panel away; Show Fonts brings it back.
  EXPECT_EQ(noErr, DispatchMenuCommand(kJustificationMenuId, kShowFontsItem));
  ASSERT_TRUE(FPIsFontPanelVisible());
  gSongModified = 0;
  EXPECT_EQ(noErr, HandleFileMenu(kFileNewItem));
  EXPECT_FALSE(FPIsFontPanelVisible()) << "File > New hides the font panel";
  EXPECT_EQ(noErr, DispatchMenuCommand(kJustificationMenuId, kShowFontsItem));
  EXPECT_TRUE(FPIsFontPanelVisible()) << "and Show Fonts shows it again";
  QuitApplication(0);
}

}  // namespace
}  // namespace app_test

// The track menus a pane header opens: a contextual click whose menu choice is the rename
// item runs the track's pop-up over the lane field, where a chosen instrument becomes the
// track's; the output field runs the same pop-up; the tempo view opens no menu.
#include <gtest/gtest.h>

#include "editors/panes/pane_headers.h"
#include "editors/tracklist/track_menus.h"
#include "editors/views/pane_header_clicks.h"
#include "editors/views/view_modes.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "shell/dialogs/drawn_popups.h"
#include "shell/drawing/row_metrics.h"
#include "shell/windows/app_windows.h"
#include "shell/windows/editor_panes.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "tests/shell/fields/fields_fixture.h"

namespace fields_test {
namespace {

class PaneHeaderMenus : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    gStandardLineHeight = 12;
    CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor", Rect{60, 20, 660, 820});
    ResetSongDatabase();
    ASSERT_EQ(noErr, CreateSongTracks(3, 1));
    RebuildTrackNumberMap();
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindPlugin));
    ASSERT_EQ(noErr, CreateEditorPane(200, false, 1));
    SelectEditorPane(0);
    gCurrentPaneSlot = 0;
    SetPortWindowPort(gMainEditorRecord.window);
  }
  void TearDown() override {
    ClearEditorPanes();
    DisposeInstrumentTable();
    DisposeAllAppWindows();
    FieldsTest::TearDown();
  }
  static Point Centre(const Rect& r) { return At((r.top + r.bottom) / 2, (r.left + r.right) / 2); }
  static Point ToGlobal(Point p) {
    LocalToGlobal(&p);
    return p;
  }
  // A control-click at a local point of the editor; the menus it opens are fed `steps`.
  static void ContextClick(Point local, std::vector<Step> steps) {
    PressAt(ToGlobal(local));
    RunScript(std::move(steps));
    EventRecord event{};
    event.what = mouseDown;
    event.where = ToGlobal(local);
    event.modifiers = controlKey;
    HandlePaneHeaderClick(local, &event);
  }
  // The centre of item `item` of menu 195 opened at a global point.
  static Point MenuItemCentre(Point at, MenuItemIndex item) {
    TrackContextMenus m;
    EXPECT_TRUE(BuildTrackContextMenus(0, &m));
    Rect r{};
    GetMenuItemBoundsAt(m.menu, at, item, &r);
    DisposeTrackContextMenus(&m);
    return Centre(r);
  }
  // The line height of the drawn pop-up.
  static int PopUpLine() {
    BeginPopUpMenu();
    AddPopUpItem(reinterpret_cast<const unsigned char*>("\001x"));
    int line = gPopUp.lineHeight;
    SetPortWindowPort(gMainEditorRecord.window);
    return line;
  }
  AppWindow* slot_ = nullptr;
};

TEST_F(PaneHeaderMenus, RenameFromTheContextMenuRunsTheTracksPopUpOverTheLaneField) {
  Rect strip{};
  ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
  Rect title = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderTitleColumn);
  Point click = Centre(title);
  Point rename = MenuItemCentre(ToGlobal(click), kTrackItemRename);
  // The pop-up opens at the lane field's corner with its first item (the track's own output)
  // there; instrument 1 is item 2, two lines lower.
  Point corner = ToGlobal(At(title.top + 1, title.left + 1));
  int line = PopUpLine();
  Point second = At(corner.v + 2 * line + line / 2, corner.h + 5);
  ContextClick(click, {Move(rename), Up(rename), Down(corner), Move(second), Up(second)});
  SelectTrackNumber(1);
  EXPECT_TRUE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  EXPECT_EQ(1, GetTrackInstrument(gCurrentTrack, 0));
}

TEST_F(PaneHeaderMenus, TheOutputFieldRunsTheTracksPopUpThere) {
  Rect strip{};
  ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
  Rect field = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderOutputColumn);
  Point corner = ToGlobal(At(field.top + 1, field.left + 1));
  int line = PopUpLine();
  Point third = At(corner.v + 3 * line + line / 2, corner.h + 5);
  PressAt(ToGlobal(Centre(field)));
  RunScript({Move(third), Up(third)});
  EventRecord event{};
  event.what = mouseDown;
  event.where = ToGlobal(Centre(field));
  HandlePaneHeaderClick(Centre(field), &event);
  SelectTrackNumber(1);
  EXPECT_EQ(2, GetTrackInstrument(gCurrentTrack, 0));
}

// The same steps as above find no menu to choose from.
TEST_F(PaneHeaderMenus, TheTempoViewOpensNoTrackMenu) {
  gEditorPanes[0].viewMode = kSpecialViewMode;
  SelectEditorPane(0);
  Rect strip{};
  ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
  Rect title = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderTitleColumn);
  Point click = Centre(title);
  Point rename = MenuItemCentre(ToGlobal(click), kTrackItemRename);
  Point corner = ToGlobal(At(title.top + 1, title.left + 1));
  int line = PopUpLine();
  Point second = At(corner.v + 2 * line + line / 2, corner.h + 5);
  ContextClick(click, {Move(rename), Up(rename), Down(corner), Move(second), Up(second)});
  SelectTrackNumber(1);
  EXPECT_FALSE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
}

}  // namespace
}  // namespace fields_test

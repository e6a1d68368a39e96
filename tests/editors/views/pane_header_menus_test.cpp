// The track menus a pane header opens: a contextual click whose menu choice is the rename
// item runs the track's pop-up over the lane field, where a chosen instrument becomes the
// track's; the output field runs the same pop-up; the tempo view opens no menu; the length
// field of a bus's row drags the song's length; the lane field's row choices give the pane
// the kind, slot and mode of the row chosen.
#include <gtest/gtest.h>

#include <functional>

#include "editors/lanes/lane_controllers.h"
#include "editors/lanes/lane_scale.h"
#include "editors/panes/pane_headers.h"
#include "editors/timeline/lane_values.h"
#include "editors/tracklist/track_menus.h"
#include "editors/views/pane_header_clicks.h"
#include "editors/views/pane_row_popup.h"
#include "editors/views/view_modes.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/geometry.h"
#include "platform/menus/menus.h"
#include "plugins/library/insert_menu.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/dialogs/value_fields.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/track_length.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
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
  AppWindow* slot_ = nullptr;
};

// The rename item of the first pane's contextual menu, then, in the pop-up that opens at the
// lane field's corner with its first item (the track's own output) there, instrument 1, two
// lines lower.
void ChooseRenameThenInstrumentOne() {
  Rect strip{};
  ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
  Rect title = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderTitleColumn);
  Point click = At((title.top + title.bottom) / 2, (title.left + title.right) / 2);
  Point at = click;
  LocalToGlobal(&at);
  TrackContextMenus m;
  ASSERT_TRUE(BuildTrackContextMenus(0, &m));
  Rect item{};
  GetMenuItemBoundsAt(m.menu, at, kTrackItemRename, &item);
  DisposeTrackContextMenus(&m);
  Point rename = At((item.top + item.bottom) / 2, (item.left + item.right) / 2);
  Point corner = At(title.top + 1, title.left + 1);
  LocalToGlobal(&corner);
  BeginPopUpMenu();
  AddPopUpItem(reinterpret_cast<const unsigned char*>("\001x"));
  int line = gPopUp.lineHeight;
  SetPortWindowPort(gMainEditorRecord.window);
  Point second = At(corner.v + 2 * line + line / 2, corner.h + 5);
  PressAt(at);
  RunScript({Move(rename), Up(rename), Down(corner), Move(second), Up(second)});
  EventRecord event{};
  event.what = mouseDown;
  event.where = at;
  event.modifiers = controlKey;
  HandlePaneHeaderClick(click, &event);
  SelectTrackNumber(1);
}

TEST_F(PaneHeaderMenus, RenameFromTheContextMenuRunsTheTracksPopUpOverTheLaneField) {
  ChooseRenameThenInstrumentOne();
  EXPECT_TRUE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  EXPECT_EQ(1, GetTrackInstrument(gCurrentTrack, 0));
}

// The same steps find no menu to choose from.
TEST_F(PaneHeaderMenus, TheTempoViewOpensNoTrackMenu) {
  gEditorPanes[0].viewMode = kSpecialViewMode;
  SelectEditorPane(0);
  ChooseRenameThenInstrumentOne();
  EXPECT_FALSE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
}

TEST_F(PaneHeaderMenus, TheOutputFieldRunsTheTracksPopUpThere) {
  Rect strip{};
  ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
  Rect field = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderOutputColumn);
  Point click = At((field.top + field.bottom) / 2, (field.left + field.right) / 2);
  Point at = click, corner = At(field.top + 1, field.left + 1);
  LocalToGlobal(&at);
  LocalToGlobal(&corner);
  BeginPopUpMenu();
  int line = gPopUp.lineHeight;
  SetPortWindowPort(gMainEditorRecord.window);
  Point third = At(corner.v + 3 * line + line / 2, corner.h + 5);
  PressAt(at);
  RunScript({Move(third), Up(third)});
  EventRecord event{};
  event.what = mouseDown;
  event.where = at;
  HandlePaneHeaderClick(click, &event);
  SelectTrackNumber(1);
  EXPECT_EQ(2, GetTrackInstrument(gCurrentTrack, 0));
}

// On a row of its own (here the first entry after the instruments) the length field is the
// song's: dragged far down, it stops at the bar that holds the last marker, a marker on a bar
// line holding the bar that begins there.
TEST_F(PaneHeaderMenus, TheSongLengthCannotBeDraggedBelowTheLastMarker) {
  gEditorPanes[0].kind = int8_t(kPaneKindPluginBase + 1);
  SelectEditorPane(0);
  struct Case { int32_t markerTick; uint32_t bars; };
  const Case cases[] = {{BarToTick(8), 9}, {BarToTick(8) - 1, 8}, {BarToTick(3) + 7, 4}};
  for (const Case& c : cases) {
    for (int32_t n = CountMarkers() - 1; n >= 0; --n) DeleteMarker(GetMarkerAt(n));
    ASSERT_EQ(noErr, AddMarker(reinterpret_cast<const unsigned char*>("\003End"), uint32_t(c.markerTick), 0, 0, 0));
    SongHeaderView(gCurrentSong).SetBars(20);
    SetSongEndTick(uint32_t(BarToTick(20)));
    Rect strip{};
    ASSERT_TRUE(GetPaneHeaderRectOf(0, &strip));
    Rect field = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderLengthColumn);
    Point click = At((field.top + field.bottom) / 2, (field.left + field.right) / 2);
    Point at = click;
    LocalToGlobal(&at);
    std::vector<Step> script;
    for (int k = 1; k <= 16; ++k) {  // each step down wants a move of its own
      script.push_back(Move(At(at.v + 6 * k, at.h)));
      script.push_back(Hold(2));
    }
    script.push_back(Up(At(at.v + 6 * 16, at.h)));
    PressAt(at);
    RunScript(std::move(script));
    EventRecord event{};
    event.what = mouseDown;
    event.where = at;
    HandlePaneHeaderClick(click, &event);
    CommitValueFieldEdit();
    EXPECT_EQ(c.bars, SongHeaderView(gCurrentSong).Bars()) << c.markerTick;
  }
}

// With two aux busses the choices are the track, the tempo and master volume lanes, both
// busses and the master; each gives the pane its kind, the slot of its entry (the master's
// comes after the busses) and a mode that row has; back on the track the mode it remembers.
TEST_F(PaneHeaderMenus, EachRowChoiceShowsItsRow) {
  ASSERT_EQ(noErr, SetAuxBusCount(2, kDeviceKindPlugin, 0, false));
  int32_t choices[16];
  int16_t count = GetPaneRowChoices(choices, 16);
  const int32_t listed[] = {kTrackRowChoice, kTempoRowChoice, kMasterVolumeRowChoice, 5, 6, 7};
  ASSERT_EQ(int16_t(std::size(listed)), count);
  for (int16_t k = 0; k < count; ++k) EXPECT_EQ(listed[k], choices[k]) << k;
  SelectEditorPane(0);
  gCurrentTrack[kTrackViewMode] = 4;  // the velocity lane
  struct Case { int32_t choice; int8_t kind; int16_t slot, mode; };
  const Case cases[] = {
      {kTempoRowChoice, 1, 0, kTempoViewMode},  {kTrackRowChoice, 0, 0, 4},
      {kMasterVolumeRowChoice, 2, 3, kMasterViewMode}, {5, 6, 1, kPluginParameterViewMode},
      {6, 7, 2, kPluginParameterViewMode},       {7, 8, 3, kMasterViewMode},
      {kTrackRowChoice, 0, 0, 4},
  };
  for (const Case& c : cases) {
    ApplyPaneRowChoice(c.choice);
    EXPECT_EQ(c.kind, gEditorPanes[0].kind) << c.choice;
    EXPECT_EQ(c.slot, gCurrentPaneSlot) << c.choice;
    EXPECT_EQ(c.mode, gCurrentViewMode) << c.choice;
  }
}

// The lane chosen on an entry's row is kept in the entry's record: the row shows it again
// after other rows were shown, an entry never chosen for shows its first lane, and each entry
// keeps its own (a parameter-lane special entry, negative, among them).
TEST_F(PaneHeaderMenus, AnEntrysRowShowsTheLaneLastChosenForIt) {
  ASSERT_EQ(noErr, SetAuxBusCount(2, kDeviceKindPlugin, 0, false));
  SelectEditorPane(0);
  WriteU16BE(gCurrentTrack + kTrackLaneController, 7);
  ApplyPaneRowChoice(5);  // the first bus
  ApplyLaneTitleChoice(3, GetCurrentLaneKind());
  ApplyPaneRowChoice(7);  // the master
  ApplyLaneTitleChoice(-2, GetCurrentLaneKind());
  struct Case { int32_t choice; int32_t lane; };
  const Case cases[] = {{kTrackRowChoice, 7}, {6, 0}, {5, 3}, {7, -2}, {kTrackRowChoice, 7}, {5, 3}};
  for (const Case& c : cases) {
    ApplyPaneRowChoice(c.choice);
    EXPECT_EQ(c.lane, gLaneController) << c.choice;
    EXPECT_EQ(c.lane, gEditorPanes[0].lane) << c.choice;
  }
  EXPECT_EQ(3, InstrumentView(GetInstrumentRecord(gInstrumentCount)).LaneChoice());
  EXPECT_EQ(0, InstrumentView(GetInstrumentRecord(gInstrumentCount + 1)).LaneChoice());
  EXPECT_EQ(-2, InstrumentView(GetMasterEntry()).LaneChoice());
}

// The pane table and a track's remembered mode are saved with the song: a row or view mode
// chosen in a pane header that changes the pane is a change a save keeps (Quit asks to save
// it); a choice of what the pane already shows changes nothing. The mode is chosen in the
// pop-up as a user does: released k lines below the current mode, which opens under the
// pointer.
TEST_F(PaneHeaderMenus, ChoicesThatChangeThePaneMarkTheSong) {
  SelectEditorPane(0);
  gCurrentTrack[kTrackViewMode] = 0;
  auto row = [](int32_t choice) { return [choice] { ApplyPaneRowChoice(choice); }; };
  auto mode = [](int lines) {
    return [lines] {
      Rect field = GetPaneHeaderModeField();
      ASSERT_FALSE(EmptyRect(&field));
      Point corner = At(field.top, field.left);
      LocalToGlobal(&corner);
      BeginPopUpMenu();
      AddPopUpItem(reinterpret_cast<const unsigned char*>("\001x"));
      const int line = gPopUp.lineHeight;
      SetPortWindowPort(gMainEditorRecord.window);
      Point release = At(corner.v + lines * line + line / 2, corner.h + 5);
      PressAt(corner);
      RunScript({Move(release), Up(release)});
      RunViewModePopUp();
      SetPortWindowPort(gMainEditorRecord.window);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    int16_t wantMode;
    bool marks;
  };
  // The MIDI track's modes in menu order: 0, 1, 16, 2, 3, 4, 5, 6, 7.
  const Case cases[] = {
      {"the velocity lane", mode(5), 4, true},
      {"the velocity lane again", mode(0), 4, false},
      {"the notes", mode(-5), 0, true},
      {"the tempo lane", row(kTempoRowChoice), kTempoViewMode, true},
      {"back on the track", row(kTrackRowChoice), 0, true},
      {"the track again", row(kTrackRowChoice), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSongModified = 0;
    c.act();
    EXPECT_EQ(c.wantMode, gCurrentViewMode);
    EXPECT_EQ(c.marks, gSongModified != 0);
  }
}

// A track pane without plug-ins says so in its header's plug-in column, in words of its own:
// not one of the texts the insert menu shares the string list with (its commands, its
// grouping choices), which would read as a setting of the track.
TEST_F(PaneHeaderMenus, APaneWithoutPlugInsSaysSoInItsOwnWords) {
  Str255 shown;
  GetTrackChainColumnText(150, shown);
  const std::string text(reinterpret_cast<const char*>(shown + 1), shown[0]);
  ASSERT_FALSE(text.empty());
  MenuRef menu = BuildInsertMenu(Handle(), 0, kPluginClassAll);
  ASSERT_NE(nullptr, menu);
  MenuRef grouping = nullptr;
  GetMenuItemHierarchicalMenu(menu, kInsertItemGrouping, &grouping);
  ASSERT_NE(nullptr, grouping);
  for (MenuRef m : {menu, grouping})
    for (MenuItemIndex item = 1; item <= CountMenuItems(m); ++item) {
      Str255 label{};
      GetMenuItemText(m, item, label);
      EXPECT_NE(text, std::string(reinterpret_cast<const char*>(label + 1), label[0])) << "item " << item;
    }
  DisposeInsertMenu(menu);
}

}  // namespace
}  // namespace fields_test

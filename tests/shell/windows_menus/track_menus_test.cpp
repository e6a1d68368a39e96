// The masks of the track commands and transform menus, which tracks qualify for the audio
// menus, the loop window's count, the plug-in editor windows' Window-menu items, the row
// font's derived heights and the bar header icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/engine_options.h"
#include "toolkit/windows/list_font.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/track_row_font.h"
#include "application/menus/track_menu_state.h"
#include "application/menus/window_menu_items.h"
#include "song/model/song_layout.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/files_errors/resource_fixture.h"

namespace {

using windows_test::PStr;

// Bit i of the mask stands for item i + 1. So 0b00100100 sets bits 2 and 5, items 3 and 6, and in
// 0b01110111 bit 3 (item 4) and bit 7 (item 8) are off, as that row's comment says.
TEST(TrackMenuMasks, TrackCommandsFollowTheCountsOverTheSelection) {
  struct Case {
    TrackMenuCounts counts;
    uint32_t mask;
  };
  // Items: 1 silence, 2 unsilence, 4/5 the audio pair, 7 link, 8 group.
  const Case cases[] = {
      {{0, 0, 0, 0, false, false}, 0b00100100},  // nothing selected: only the separators' bits
      {{1, 0, 0, 0, false, false}, 0b00101101},  // one plain track: silence, no group, no link
      {{3, 3, 1, 1, false, false}, 0b11111110},  // all silent: no silence; some audio
      {{3, 1, 3, 0, false, false}, 0b01110111},  // all with audio: item 4 off; no group yet
      {{3, 1, 1, 2, true, false}, 0b00111111},   // grouping not possible: 7 and 8 off
  };
  // The failure message names only the selected count, which is enough to tell the rows apart.
  for (const Case& c : cases) EXPECT_EQ(c.mask, ComputeTrackCommandsMask(c.counts)) << c.counts.selected;
}

// Three rows share 0x3000, the bits the comment calls tempo and signature. The last row, with a
// second field of 2 like the rows above it and all three flags false, expects every bit set.
TEST(TrackMenuMasks, TransformItemsDependOnTheFrontWindowAndTheTracks) {
  struct Case {
    TransformMenuInputs in;
    uint32_t mask;
  };
  const Case cases[] = {
      {{true, 5, true, false}, 0x3044},   // the marker list wins
      {{false, 0, false, false}, 0x3000}, // no track: tempo and signature only
      {{false, 2, true, true}, 0x3000},   // the caller's flag
      {{false, 2, true, false}, 0x3084},  // a qualifying (audio) track
      {{false, 2, false, false}, 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mask, ComputeTransformMenuMask(c.in));
}

// Traced from the table: with output flag 0x08, the second region list decides. A present second
// list then qualifies even with no song mode, and an empty one fails even while recording. Without
// 0x08, the first list qualifies only in step-input or record mode. The silent flag fails a track
// whatever else holds.
TEST(TrackMenuMasks, ATrackQualifiesBySongModeAndItsRegionLists) {
  struct Case {
    uint8_t flags, outputFlags;
    uint32_t regions, regions2;
    uint8_t songMode;
    bool qualifies;
  };
  const Case cases[] = {
      {0, 0x08, 0, 7, 0, true},              // second list on and present
      {0, 0x08, 0, 0, 0, false},             // switched on but missing
      {0, 0, 5, 0, kSongModeStepInput, true},
      {0, 0, 5, 0, 0, false},                // audio but no step input or recording
      {0, 0, 5, 0, kSongModeRecord, true},
      {0, 0x08, 5, 0, kSongModeRecord, false},  // recording into the empty second list
      {kTrackFlagSilent, 0x08, 5, 7, kSongModeRecord, false},
  };
  for (const Case& c : cases) {
    // The entry is a zero-filled buffer of the full entry size, so every field not written below
    // reads as zero; the region lists are stored big-endian.
    std::vector<uint8_t> entry(kTrackEntrySize, 0);
    entry[kTrackFlags] = c.flags;
    entry[kTrackOutputFlags] = c.outputFlags;
    WriteU32BE(&entry[kTrackRegionList], c.regions);
    WriteU32BE(&entry[kTrackRegionList2], c.regions2);
    EXPECT_EQ(c.qualifies, TrackQualifiesForMenus(entry.data(), c.songMode))
        << int(c.flags) << "/" << int(c.outputFlags) << "/" << c.regions << "/" << c.regions2 << "/" << int(c.songMode);
  }
  // A null entry never qualifies.
  EXPECT_FALSE(TrackQualifiesForMenus(nullptr, kSongModeRecord));
}

TEST(LoopWindowCount, TheRepeatsLeftNeverGoBelowZero) {
  struct Case { int32_t target, played, shown; };
  // Trace: 5 − 2 gives 3, and 2 − 5 floors at 0. The last two rows sit at the int32 limits:
  // INT32_MAX − (−2) would overflow and is expected to stay INT32_MAX, and INT32_MIN gives 0.
  for (const Case& c : {Case{5, 2, 3}, Case{2, 5, 0}, Case{0, 0, 0}, Case{INT32_MAX, -2, INT32_MAX}, Case{INT32_MIN, 0, 0}}) {
    gLoopRepeatTarget = c.target;
    gLoopPassesPlayed = c.played;
    EXPECT_EQ(c.shown, GetLoopWindowNumber()) << c.target << " " << c.played;
  }
  // The loop counters are shared globals, cleared here for later tests.
  gLoopRepeatTarget = gLoopPassesPlayed = 0;
}

// Menu item text is a Pascal string with its length in the first byte, so the characters start at
// text + 1.
std::string ItemText(MenuRef menu, int16_t item) {
  Str255 text;
  GetMenuItemText(menu, MenuItemIndex(item), text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// EXPECT rather than ASSERT lets the test go on past a failed creation; the title is passed as a
// Pascal string built by PStr.
WindowRef MakeWindow(const char* title) {
  WindowRef window = nullptr;
  Rect bounds{100, 100, 200, 300};
  EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window));
  SetWTitle(window, PStr(title));
  return window;
}

// Editor windows left registered by earlier tests are forgotten first, so this list starts empty.
TEST(PluginEditorWindows, TheyAreNumberedFromItem20AndDropOutWhenDisposed) {
  while (WindowRef left = GetPluginEditorWindow(0)) ForgetPluginEditorWindow(left);
  // Eighteen plain items stand for the fixed part of the menu. With a separator at 19, the editor
  // windows begin at item 20, as the counts below show: 18 + 1 + 2 = 21.
  MenuRef menu = NewMenu(435, PStr("Window"));
  for (int i = 0; i < 18; ++i) AppendMenu(menu, PStr("w"));
  WindowRef a = MakeWindow("Reverb"), b = MakeWindow("Delay"), other = MakeWindow("Other");
  EXPECT_EQ(0, RegisterPluginEditorWindow(a));
  EXPECT_EQ(1, RegisterPluginEditorWindow(b));
  // Registering a listed window again returns its existing index instead of adding it.
  EXPECT_EQ(1, RegisterPluginEditorWindow(b)) << "a window is listed once";
  EXPECT_EQ(-1, RegisterPluginEditorWindow(nullptr));
  // A window that was never registered has a negative index.
  EXPECT_LT(GetPluginEditorWindowIndex(other), 0);

  BuildPluginWindowsMenu(menu, 18);
  ASSERT_EQ(21, CountMenuItems(menu));
  EXPECT_EQ("Reverb", ItemText(menu, 20));
  EXPECT_EQ("Delay", ItemText(menu, 21));

  // b is hidden and a is brought to the front, so choosing item 21 must both show b and raise it.
  HideWindow(b);
  SelectWindow(a);
  EXPECT_EQ(noErr, ChoosePluginWindowItem(21));
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_EQ(b, FrontNonFloatingWindow());
  // Items past the last editor window and below the first one are ignored and still return noErr.
  EXPECT_EQ(noErr, ChoosePluginWindowItem(22)) << "an item without a window does nothing";
  EXPECT_EQ(noErr, ChoosePluginWindowItem(4));

  // The list notices the disposed window the next time it is read: b moves up to index 0, and the
  // rebuilt menu has only one editor item.
  DisposeWindow(a);  // its plug-in went away without telling the list
  EXPECT_EQ(0, GetPluginEditorWindowIndex(b));
  BuildPluginWindowsMenu(menu, 18);
  ASSERT_EQ(20, CountMenuItems(menu));
  EXPECT_EQ("Delay", ItemText(menu, 20));
  ForgetPluginEditorWindow(b);
  BuildPluginWindowsMenu(menu, 18);
  EXPECT_EQ(18, CountMenuItems(menu)) << "no editor windows: no separator either";
  DisposeWindow(b);
  DisposeWindow(other);
  DisposeMenu(menu);
}

// UseResFile makes the fixture's file current, so AddResource puts the named 4-byte resource
// there.
class NamedResources : public ResourceFixture {
 protected:
  void AddNamed(int16_t id, const char* name) {
    UseResFile(refNum_);
    Handle h = NewHandle(4);
    AddResource(h, FourCC("MSTL"), id, PStr(name));
    ASSERT_EQ(noErr, ResError());
  }
};

// Only item 1 is checked. "Slate" names resource 131, which is in use. "Graphite" exists but is
// not in use, "Slate Blue" only starts with a listed name, id 999 has no resource, and the stale
// check on item 4 is cleared.
TEST_F(NamedResources, OnlyTheItemsNamingAListedResourceAreChecked) {
  AddNamed(130, "Graphite");
  AddNamed(131, "Slate");
  MenuRef menu = NewMenu(31000, PStr("Styles"));
  for (const char* text : {"Slate", "Graphite", "Slate Blue", "Missing"}) AppendMenuItemTextLiteral(menu, PStr(text));
  CheckMenuItem(menu, 4, true);  // a stale check goes
  const int16_t inUse[] = {131, 999};
  MarkMenuItemsForOpenWindows(menu, FourCC("MSTL"), inUse, 2);
  std::vector<bool> checked;
  for (int16_t item = 1; item <= 4; ++item) {
    int16_t mark = 0;
    GetItemMark(menu, MenuItemIndex(item), &mark);
    checked.push_back(mark != 0);
  }
  EXPECT_EQ((std::vector<bool>{true, false, false, false}), checked);
  DisposeMenu(menu);
}

// The saved members are initialized when the fixture is built, before any test body changes the
// globals. TearDown puts them back, recomputes the font info from them, and releases any icon a
// test loaded.
class RowFont : public ResourceFixture {
 protected:
  void TearDown() override {
    ReleaseBarHeaderIcon();
    gDefaultFontSize = savedSize_;
    gDefaultFontId = savedFont_;
    gTrackRowHeight = savedRow_;
    gStandardLineHeight = savedLine_;
    gPaneTopMargin = savedMargin_;
    UpdateDefaultFontInfo();
    ResourceFixture::TearDown();
  }
  // The line height of the default font at a given size is ascent plus descent plus leading.
  static int16_t LineAt(int16_t size) {
    FontInfo info{};
    GetFontInfoFor(gDefaultFontId, size, 0, &info);
    return int16_t(info.ascent + info.descent + info.leading);
  }
  int16_t savedSize_ = gDefaultFontSize, savedLine_ = gStandardLineHeight, savedMargin_ = gPaneTopMargin;
  int16_t savedFont_ = gDefaultFontId, savedRow_ = gTrackRowHeight;
};

// The list font: font 0 is font 1 at 9 points; a size of 0 or less gives 9, above 16 gives 16;
// the track rows are never lower than a list line.
TEST_F(RowFont, TheListFontKeepsItsSizeWithinOneToSixteenAndTheRowsFollow) {
  struct Case {
    int16_t id, size, wantId, wantSize;
  } cases[] = {{0, 12, 1, 9}, {4, 0, 4, 9}, {4, -3, 4, 9}, {4, 17, 4, 16},
               {4, 200, 4, 16}, {4, 16, 4, 16}, {1, 12, 1, 12}};
  for (const Case& c : cases) {
    // The row height is reset to 11 before each call, so each case checks afresh that the rows are
    // raised to at least a list line.
    gTrackRowHeight = 11;
    SetListFont(c.id, c.size, false);
    EXPECT_EQ(c.wantId, gDefaultFontId) << c.id << " " << c.size;
    EXPECT_EQ(c.wantSize, gDefaultFontSize) << c.id << " " << c.size;
    EXPECT_GE(gTrackRowHeight, gStandardLineHeight) << c.id << " " << c.size;
  }
  // By name: an empty name is font 1; a long name is kept to 63 characters.
  SetListFontByName(PStr(""), 10, false);
  EXPECT_EQ(1, gDefaultFontId);
  EXPECT_EQ(10, gDefaultFontSize);
  // Seventy characters is longer than kMaxListFontName allows, so the stored name's length byte is
  // expected to equal that maximum.
  const std::string longName(70, 'x');
  SetListFontByName(PStr(longName.c_str()), 10, false);
  EXPECT_EQ(kMaxListFontName, gListFontName[0]);
  EXPECT_EQ(1, gDefaultFontId) << "no family of that name";
}

// From 72 points, SetTrackRowFont(3) steps down to the largest size whose line fits
// kMaxRowLineHeight. The derived heights are linear in that line: a 12-pixel line would give 15,
// 37, 57, 55, and the ruler height + 31.
TEST_F(RowFont, TheFontStepsIntoTheRowRangeAndTheHeightsFollow) {
  gDefaultFontSize = 72;
  int16_t line = SetTrackRowFont(3);
  EXPECT_LE(line, kMaxRowLineHeight);
  EXPECT_GT(LineAt(int16_t(gDefaultFontSize + 1)), kMaxRowLineHeight) << "the largest size that fits";
  EXPECT_EQ(line, LineAt(gDefaultFontSize));
  EXPECT_EQ(line + 3, gStandardLineHeight);
  EXPECT_EQ(2 * line + 13, gMarkerListHeaderHeight);
  EXPECT_EQ(3 * line + 21, gRemoteHeaderHeight);
  EXPECT_EQ(3 * line + 19, gEventListHeaderHeight);
  EXPECT_EQ(gPaneRulerHeight + 2 * line + 7, gPaneTopMargin);

  // From size 1, the size steps up until the line lies within both row limits.
  gDefaultFontSize = 1;
  line = SetTrackRowFont(0);
  EXPECT_GE(line, kMinRowLineHeight);
  EXPECT_LE(line, kMaxRowLineHeight);
  gDefaultFontSize = 12;
  int16_t before = LineAt(12);
  // Font metrics depend on the fonts at hand, so the "stays as it is" check runs only when 12
  // points already fits.
  if (before >= kMinRowLineHeight && before <= kMaxRowLineHeight) {
    SetTrackRowFont(0);
    EXPECT_EQ(12, gDefaultFontSize) << "a size that fits stays";
  }
}

// Two icons of 5 and 6 bytes are added, so the handle size tells which one was loaded.
TEST_F(RowFont, TheBarHeaderIconFollowsTheRowHeight) {
  AddBytes(FourCC("icns"), kSmallBarHeaderIcon, "small");
  AddBytes(FourCC("icns"), kLargeBarHeaderIcon, "large!");
  struct Case { int16_t rowHeight, id, variant; };
  // Traced: row heights up to 14 use id 3115, and 15 and above use 3118. Heights 5 and 11 give
  // variant 0, 14 gives 3, 15 gives 4 and 40 gives 8; the 5-byte handle goes with 3115 and the
  // 6-byte one with 3118.
  for (const Case& c : {Case{11, 3115, 0}, Case{14, 3115, 3}, Case{15, 3118, 4}, Case{40, 3118, 8}, Case{5, 3115, 0}}) {
    SetBarHeaderIcon(c.rowHeight);
    EXPECT_EQ(c.id, gBarHeaderIcon.id) << c.rowHeight;
    EXPECT_EQ(c.variant, gBarHeaderIcon.variant) << c.rowHeight;
    EXPECT_EQ(kBarHeaderIconType, gBarHeaderIcon.type);
    ASSERT_TRUE(gBarHeaderIcon.family) << c.rowHeight;
    EXPECT_EQ(c.id == 3115 ? 5 : 6, GetHandleSize(gBarHeaderIcon.family));
  }
  // The small icon's resource is removed, so a row height of 12, which needs it, must fail to load
  // it.
  Handle kept = gBarHeaderIcon.family;
  RemoveResource(GetResource(FourCC("icns"), kSmallBarHeaderIcon));
  SetBarHeaderIcon(12);
  EXPECT_FALSE(gBarHeaderIcon.family) << "a missing icon leaves the slot empty";
  EXPECT_FALSE(IsValidHandle(kept)) << "the previous icon is released";
}

}  // namespace

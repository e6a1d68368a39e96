// The jukebox window made from the program's resources (no display needed): its list texts
// (durations, the number column, dates), sorting by a column header and reversing by the
// number header, type-ahead within 75 ticks and a new text after a pause, the delete key, the
// search field hiding what does not match and keeping the rows' order, a click beside the
// items taking the keys back from it, the column widths fitted to the contents (the
// number column, the bit rate, the narrowest window), the time display's list total, which
// edited tags each kind of file takes, and settings files read into the window: a shuffled
// list comes back shuffled, a damaged file changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jukebox/jukebox_clicks.h"
#include "jukebox/jukebox_drags.h"
#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_settings.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_hooks.h"
#include "song/documents/document_hooks.h"
#include "song/documents/open_dispatch.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_settings_file.h"
#include "platform/menus/menus.h"
#include "platform/controls/controls.h"
#include "base/bmid_resources.h"
#include "base/preferences_file.h"
#include "base/error_report_hooks.h"
#include "platform/dialogs/param_text.h"
#include "base/resource_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/sidecars.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/context_help.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resources.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/list_font.h"
#include "tests/test_support.h"

namespace {

struct Fields {
  std::string title;
  int seconds = 0;
  std::string artist = "";
  uint32_t bitRate = 0;
  int year = 0;
};

void SetText(unsigned char* field, const std::string& text) {
  field[0] = uint8_t(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

class JukeboxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    savedPrefs_ = gDrawPrefs;
    gDrawPrefs = 0;
    DisposeJukeboxList();
    gJukebox = JukeboxState();
    gJukeboxSortColumn = 0;
    std::copy(kDefaultJukeboxColumnWidths, kDefaultJukeboxColumnWidths + 12, gJukeboxColumnWidths);
    home_ = std::make_unique<zarin_test::ScopedEnv>("HOME", folder_.path());
    ASSERT_EQ(noErr, CreateJukeboxWindow());
    InstallJukeboxHandlers(Handle());
    ASSERT_TRUE(JukeboxDialog());
  }
  void TearDown() override {
    DisposeJukeboxList();
    if (gJukeboxRecord.dialog) DisposeDialog(gJukeboxRecord.dialog);
    gJukeboxRecord = AppWindow();
    gJukeboxWindowHooks = JukeboxWindowHooks();
    gDrawPrefs = savedPrefs_;
    if (resources_ != -1) CloseResFile(resources_);
  }
  int32_t Add(const Fields& f) {
    int32_t entry = GrowJukeboxList();
    EXPECT_GE(entry, 0);
    JukeboxEntryView e(reinterpret_cast<uint8_t*>(*gJukeboxList) + entry * kJukeboxEntryBytes);
    SetText(e.Title(), f.title);
    SetText(e.Artist(), f.artist);
    StoreJukeboxDuration(e, f.seconds);
    e.SetBitRate(f.bitRate);
    e.SetYear(f.year);
    e.SetFormat(FourCC("AIFF"));
    InsertJukeboxRow(entry, -1);
    return entry;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> v;
    for (int32_t r = 0; r < gJukeboxRowCount; ++r) v.push_back(Text(JukeboxEntryAt(GetJukeboxRowEntry(r)).Title()));
    return v;
  }
  std::string Cell(int32_t row, int32_t column) {
    Str255 text;
    GetJukeboxCellText(row, column, text);
    return Text(text);
  }
  std::vector<std::string> Marked() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < gJukeboxEntryCount; ++i)
      if (JukeboxEntryAt(i).Flags() & kJukeboxMarked) v.push_back(Text(JukeboxEntryAt(i).Title()));
    return v;
  }
  void Type(const std::string& keys, uint32_t* when, uint32_t step) {
    for (char c : keys) {
      IdleJukebox(uint8_t(c), 0, *when);
      *when += step;
    }
  }
  SInt16 resources_ = -1;
  uint16_t savedPrefs_ = 0;
  zarin_test::TempFolder folder_;
  std::unique_ptr<zarin_test::ScopedEnv> home_;
};

TEST_F(JukeboxWindow, TheListShowsItsEntriesColumnByColumn) {
  Add({"Song", 185, "Band", 192, 1999});
  Add({"Silence", 0});
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(0, 1), "Song");
  EXPECT_EQ(Cell(0, 2), "Band");
  EXPECT_EQ(Cell(0, 3), "3:05");
  EXPECT_EQ(Cell(1, 3), "") << "a duration of 0:00 shows nothing";
  EXPECT_EQ(Cell(0, 7), "1999");
  EXPECT_EQ(Cell(1, 7), "");
  EXPECT_EQ(Cell(0, 9), "192K");
  EXPECT_EQ(Cell(1, 9), "");
  EXPECT_EQ(Cell(0, 10), "AIFF");
  Str255 date;
  FormatJukeboxDate(2082844800u + 86400u * 365u, date);  // 1971-01-01 in seconds since 1904
  EXPECT_EQ(Text(date), "1971-01-01");
  DrawJukeboxList();  // draws without a display
}

TEST_F(JukeboxWindow, AHeaderSortsByItsColumnAndAgainTheOtherWay) {
  for (const char* t : {"b", "c", "a"}) Add({t, 10});
  SetJukeboxCurrentRow(0);  // "b"
  HandleJukeboxDialogItem(nullptr, kJukeboxFirstHeaderItem + 1, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(gJukeboxCurrentRow, 1) << "the current entry stays current";
  HandleJukeboxDialogItem(nullptr, kJukeboxFirstHeaderItem + 1, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c", "b", "a"}));
  HandleJukeboxDialogItem(nullptr, kJukeboxFirstHeaderItem, 0);  // the number header reverses
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(JukeboxWindow, TypeAheadMarksTheFirstMatchAndAPauseStartsANewText) {
  for (const char* t : {"Blue", "Abba", "Abc", "absent"}) Add({t, 10});
  HandleJukeboxDialogItem(nullptr, kJukeboxFirstHeaderItem + 1, 0);  // sorted by title
  uint32_t when = 1000;
  Type("ab", &when, 10);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Abba"})) << "the first in list order, either case";
  EXPECT_EQ(Text(JukeboxEntryAt(GetJukeboxRowEntry(gJukeboxCurrentRow)).Title()), "Abba");
  Type("c", &when, 10);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Abc"}));
  when += 76;  // a pause longer than 75 ticks
  Type("b", &when, 10);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Blue"}));
  Type("zz", &when, 10);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Blue"})) << "no match changes nothing";
}

TEST_F(JukeboxWindow, TheDeleteKeyRemovesTheMarkedRows) {
  for (const char* t : {"a", "b", "c"}) Add({t, 10});
  JukeboxEntryAt(1).SetFlags(kJukeboxMarked);
  IdleJukebox(8, 0, 5000);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
  HandleJukeboxDialogItem(nullptr, kJukeboxMarkAllItem, 0);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(JukeboxWindow, TheSearchFieldShowsOnlyWhatHoldsEveryWord) {
  Add({"Red Light", 10, "Band One"});
  Add({"Blue Light", 10, "Band Two"});
  Add({"Red Sky", 10, "Other"});
  SetJukeboxItemText(kJukeboxSearchItem, reinterpret_cast<const unsigned char*>("\x0E" "light  band tw"));
  HandleJukeboxDialogItem(nullptr, kJukeboxSearchItem, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Blue Light"}));
  EXPECT_EQ(gJukeboxEntryCount, 3) << "hidden, not removed";
  HandleJukeboxDialogItem(nullptr, kJukeboxClearSearchItem, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Red Light", "Blue Light", "Red Sky"}));
}

// The rows keep the order the user gave them through a search: reversed by the number
// header, narrowed by a word, then shown whole again, they are still reversed.
TEST_F(JukeboxWindow, ASearchKeepsTheOrderOfTheRows) {
  for (const char* t : {"red a", "blue b", "red c", "blue d"}) Add({t, 10});
  HandleJukeboxDialogItem(nullptr, kJukeboxFirstHeaderItem, 0);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"blue d", "red c", "blue b", "red a"}));
  SetJukeboxItemText(kJukeboxSearchItem, reinterpret_cast<const unsigned char*>("\x03" "red"));
  HandleJukeboxDialogItem(nullptr, kJukeboxSearchItem, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"red c", "red a"}));
  HandleJukeboxDialogItem(nullptr, kJukeboxClearSearchItem, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"blue d", "red c", "blue b", "red a"}));
  EXPECT_EQ(gJukeboxRowCount, 4);
}

// Tab (or the clear button) gives the search field the keys; a click beside every item takes
// them back for the list and clears the marks of the jukebox in front.
TEST_F(JukeboxWindow, AClickBesideTheItemsTakesTheKeysFromTheSearchAndClearsTheMarks) {
  for (const char* t : {"a", "b"}) Add({t, 10});
  DialogRef d = JukeboxDialog();
  ShowWindow(GetDialogWindow(d));
  SelectWindow(GetDialogWindow(d));
  IdleJukebox(9, 0, 100);  // Tab
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), kJukeboxSearchItem);
  JukeboxEntryAt(1).SetFlags(kJukeboxMarked);
  const Rect list = JukeboxItemRect(kJukeboxListItem);
  const Point beside{int16_t(list.bottom + 6), int16_t(list.left + 100)};  // under the list's edge
  ASSERT_EQ(FindDialogItem(d, beside), -1) << "no item there";
  EventRecord click{};
  click.what = mouseDown;
  click.when = 200;
  ClickJukeboxFocus(&click, beside);
  EXPECT_NE(GetDialogKeyboardFocusItem(d), kJukeboxSearchItem);
  EXPECT_EQ(Marked(), std::vector<std::string>{});
  HandleJukeboxDialogItem(nullptr, kJukeboxClearSearchItem, 0);
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), kJukeboxSearchItem);
}

TEST_F(JukeboxWindow, FittedColumnsFollowTheContents) {
  gDrawPrefs |= 0x4000;
  gJukeboxColumnWidths[9] = 40;  // the bit-rate column shown
  for (int i = 0; i < 9; ++i) Add({"t" + std::to_string(i), 10, "", 100});
  AutosizeJukeboxColumns(0);
  SetJukeboxDialogPort();
  ApplyJukeboxListFont();
  int16_t digit = 0;
  for (char d = '0'; d <= '8'; ++d) digit = std::max<int16_t>(digit, CharWidth(d));
  EXPECT_EQ(gJukeboxColumnWidths[0], 3 * digit + 14) << "nine entries: three digits at least";
  int16_t rate = StringWidth(reinterpret_cast<const unsigned char*>("\x04" "888K"));
  EXPECT_GE(gJukeboxColumnWidths[9], rate + 8) << "never narrower than the text of 888";
  for (int i = 9; i < 1000; ++i) Add({"u", 10});
  AutosizeJukeboxColumns(0);
  SetJukeboxDialogPort();
  ApplyJukeboxListFont();
  EXPECT_EQ(gJukeboxColumnWidths[0], 4 * digit + 14);
  Rect bounds;
  GetWindowPortBounds(GetDialogWindow(JukeboxDialog()), &bounds);
  EXPECT_GE(bounds.right - bounds.left, 480);
}

// A change of the program's list font reaches the jukebox's list, which measures its rows
// again in it, unless the jukebox has a font of its own; the font panel reads what it draws in.
TEST_F(JukeboxWindow, TheListFollowsTheListFontUnlessItHasItsOwn) {
  const int16_t savedFont = gDefaultFontId, savedSize = gDefaultFontSize;
  for (int i = 0; i < 3; ++i) Add({"t" + std::to_string(i), 10});
  struct Case {
    JukeboxListFont own;
    int16_t listSize;
    int16_t wantFont, wantSize, wantFace;
  } const cases[] = {
      {{0, 0, 0}, 14, 1, 14, 0},  // none of its own: the list font
      {{0, 0, 0}, 9, 1, 9, 0},
      {{0, 0, 2}, 16, 1, 16, 2},  // its own face only: the list font's family and size
      {{1, 11, 1}, 16, 1, 11, 1},  // its own: kept
  };
  for (const Case& c : cases) {
    gJukeboxListFont = c.own;
    const FontInfo before = gJukeboxLineMetrics;
    SetListFont(1, c.listSize, false);
    int16_t font = 0, size = 0, face = 0;
    ASSERT_TRUE(GetJukeboxListFont(&font, &size, &face));
    EXPECT_EQ(c.wantFont, font) << c.listSize;
    EXPECT_EQ(c.wantSize, size) << c.listSize;
    EXPECT_EQ(c.wantFace, face) << c.listSize;
    SetJukeboxDialogPort();
    TextFont(font);
    TextSize(size);
    TextFace(StyleParameter(face));
    FontInfo drawn;
    GetFontInfo(&drawn);
    if (c.own.font == 0) EXPECT_EQ(drawn.ascent, gJukeboxLineMetrics.ascent) << "rows measured again, " << c.listSize;
    else EXPECT_EQ(before.ascent, gJukeboxLineMetrics.ascent) << "its own font's rows kept";
  }
  gJukeboxListFont = JukeboxListFont();
  SetListFont(savedFont, savedSize, false);
}

TEST_F(JukeboxWindow, TheTimeDisplayShowsTheListTotalWithHours) {
  Add({"a", 3600});
  Add({"b", 3600 + 300});
  gJukebox.timeMode = 2;
  Str255 text;
  GetJukeboxTimeText(-1, text);
  EXPECT_EQ(Text(text), "02:05:00");
  HandleJukeboxDialogItem(nullptr, kJukeboxTimeItem, 0);
  EXPECT_EQ(gJukebox.timeMode, 3);
  HandleJukeboxDialogItem(nullptr, kJukeboxTimeItem, 0);
  EXPECT_EQ(gJukebox.timeMode, 0);
}

// The time left counts down as the entry plays: the display, which sets its text only when
// the value it is given changes, takes every second the text shows, down to the last.
TEST_F(JukeboxWindow, TheTimeLeftShowsEverySecondItCountsDown) {
  Add({"a", 12});
  gJukeboxCurrentRow = 0;
  gJukebox.timeMode = 3;
  gJukebox.player[0].sampleRate = 1000.0f;
  std::vector<std::string> shown;
  int32_t lastValue = -1;
  for (uint64_t ms = 0; ms <= 12000; ms += 100) {
    gJukebox.resumeFrame = ms;
    Str255 text;
    int32_t value = GetJukeboxTimeText(-1, text);
    if (value != lastValue) shown.push_back(Text(text));
    else EXPECT_EQ(Text(text), shown.back()) << "at " << ms << " ms the display keeps an old text";
    lastValue = value;
  }
  // 12 s and the half second each entry counts for: 13 down to 1.
  ASSERT_EQ(shown.size(), 13u);
  EXPECT_EQ(shown.front(), "00:00:13");
  EXPECT_EQ(shown.back(), "00:00:01");
}

TEST_F(JukeboxWindow, EditedTagsGoWhereTheFileKeepsThem) {
  struct Case {
    uint8_t kind;
    OSType format;
    JukeboxTagWrite expected;
  } cases[] = {
      {kJukeboxKindMovie, FourCC("MPG3"), kJukeboxWriteID3},
      {kJukeboxKindMovie, FourCC("mp3 "), kJukeboxWriteID3},
      {kJukeboxKindMovie, 0x6D730055u, kJukeboxWriteID3},  // 'ms' 0x0055, the MP3 sound format
      {kJukeboxKindMovie, FourCC("mp4a"), kJukeboxWriteMovieTitle},
      {kJukeboxKindMovie, FourCC("MP4A"), kJukeboxWriteMovieTitle},  // never an ID3 tag in an MPEG-4 file
      {kJukeboxKindMovie, FourCC("WAVE"), kJukeboxWriteMovieTitle},
      {kJukeboxKindDirect, FourCC("AIFF"), kJukeboxWriteNone},
      {kJukeboxKindOgg, FourCC("OggV"), kJukeboxWriteNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    EXPECT_EQ(JukeboxTagWriteFor(k.kind, k.format), k.expected);
  }
}

TEST_F(JukeboxWindow, AShuffledListComesBackShuffledAndADamagedFileChangesNothing) {
  for (const char* t : {"a", "b", "c", "d"}) Add({t, 10});
  HandleJukeboxDialogItem(nullptr, kJukeboxShuffleItem, 0);
  ASSERT_EQ(GetJukeboxItemValue(kJukeboxShuffleItem), 1);
  std::vector<std::string> shuffled = Rows();
  FSSpec file;
  PathToSpec(folder_.File("list"), &file);  // a file to be made
  ASSERT_EQ(WriteJukeboxSettings(&file), noErr);
  HandleJukeboxDialogItem(nullptr, kJukeboxShuffleItem, 0);  // off: list order again
  ASSERT_EQ(GetJukeboxItemValue(kJukeboxShuffleItem), 0);
  ClearJukeboxList();
  ASSERT_EQ(ReadJukeboxSettings(&file, true), noErr);
  EXPECT_EQ(GetJukeboxItemValue(kJukeboxShuffleItem), 1);
  EXPECT_EQ(gJukeboxSortColumn, 0);
  EXPECT_EQ(Rows(), shuffled);
  // The same file cut short is refused: the list stays as it is.
  std::ifstream in(folder_.File("list"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder_.File("cut"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
  FSSpec cut;
  ASSERT_EQ(PathToSpec(folder_.File("cut"), &cut), noErr);
  EXPECT_NE(ReadJukeboxSettings(&cut, true), noErr);
  EXPECT_EQ(Rows(), shuffled);
  EXPECT_EQ(Text(gJukeboxSettingsSpec.name), "list");
}

// A list that cannot be read is reported naming the file and saying why in words, and changes
// nothing: damaged blocks, a version the reader does not know (newer, or damaged) and a file
// gone alike.
TEST_F(JukeboxWindow, AListThatCannotBeReadIsReportedByNameAndChangesNothing) {
  for (const char* t : {"a", "b"}) Add({t, 10});
  std::vector<std::string> rows = Rows();
  FSSpec file;
  PathToSpec(folder_.File("list"), &file);  // a file to be made
  ASSERT_EQ(WriteJukeboxSettings(&file), noErr);
  std::ifstream in(folder_.File("list"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 700u);
  auto withVersion = [&bytes](uint32_t v) {
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) b[size_t(i)] = char(v >> (24 - 8 * i));
    return b;
  };
  const std::string kDamaged = "The jukebox file is damaged: its sizes and counts do not fit the file.";
  const std::string kNewer = "made by a newer version of Zarin, or it is damaged.";
  struct Case {
    const char* file;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"cut short", bytes.substr(0, bytes.size() - 3), kDamaged},
      {"record only half", bytes.substr(0, 300), kDamaged},
      {"version 7", withVersion(7), kNewer},
      {"version damaged", withVersion(0x01000006), kNewer},
      {"version 2", withVersion(2), kNewer},
  };
  ErrorReportHooks savedHooks = gErrorReportHooks;
  gErrorReportHooks = ErrorReportHooks();  // the alert's text is read back, not shown
  const unsigned char kNone[] = "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(folder_.File(c.file), std::ios::binary) << c.bytes;
    FSSpec damaged;
    ASSERT_EQ(PathToSpec(folder_.File(c.file), &damaged), noErr);
    ParamText(kNone, kNone, kNone, kNone);
    EXPECT_NE(ReadJukeboxSettings(&damaged, true), noErr);
    std::string said = Text(GetParamText(0));
    EXPECT_EQ(said.find("\"" + std::string(c.file) + "\" could not be read. "), 0u) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_EQ(Rows(), rows);
  }
  FSSpec gone;
  PathToSpec(folder_.File("gone"), &gone);
  ParamText(kNone, kNone, kNone, kNone);
  EXPECT_NE(ReadJukeboxSettings(&gone, true), noErr);
  EXPECT_EQ(Text(GetParamText(0)), "\"gone\" could not be read. The file could not be found. (-43)");
  gErrorReportHooks = savedHooks;
}

// The preset pop-up's texts from the first preset (item 7) on.
std::vector<std::string> PresetItemTexts() {
  MenuRef menu = GetControlPopupMenuHandle(JukeboxItemControl(kJukeboxPresetItem));
  std::vector<std::string> texts;
  for (int32_t i = 7; menu && i <= CountMenuItems(menu); ++i) {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(i), text);
    texts.push_back(Text(text));
  }
  return texts;
}

std::string ChosenPresetText() {
  Str255 text;
  GetJukeboxPopupText(kJukeboxPresetItem, text);
  return Text(text);
}

// Presets as the user keeps them: Save As asks for a name and writes a preset file into the
// presets folder, which the pop-up then lists (in name order) and shows chosen; choosing a
// preset brings its list back and shows it chosen; Save writes the chosen preset again
// without asking, unless a list opened from elsewhere came in since, when it asks for a name;
// a cancelled name dialog writes nothing and changes nothing.
TEST_F(JukeboxWindow, PresetsAreSavedUnderANameAndChosenAgainFromThePopUp) {
  gJukeboxSettingsSpec = FSSpec();
  gJukeboxSaveAsPending = false;
  const std::string presets = PreferencesSubfolderPath("Jukebox Presets");
  ASSERT_FALSE(presets.empty());
  // The name dialogs' answers, in the order they come up below.
  zarin_test::ScopedEnv answers("ZARIN_NAV_REPLY", presets + "/Morning;" + presets + "/Evening;-;" + presets + "/Night");
  auto choose = [](int32_t item) { HandleJukeboxDialogItem(nullptr, kJukeboxPresetItem, item); };
  for (const char* t : {"a", "b", "c"}) Add({t, 10});
  choose(2);  // Save As: "Morning"
  FInfo info{};
  FSSpec morning;
  ASSERT_EQ(noErr, PathToSpec(presets + "/Morning", &morning));
  ASSERT_EQ(noErr, FSpGetFInfo(&morning, &info)) << "no preset file was written";
  EXPECT_EQ(kJukeboxPresetType, info.fdType);
  EXPECT_EQ(PresetItemTexts(), (std::vector<std::string>{"Morning"}));
  EXPECT_EQ("Morning", ChosenPresetText());
  Add({"d", 10});
  choose(2);  // Save As: "Evening", listed before "Morning"
  EXPECT_EQ(PresetItemTexts(), (std::vector<std::string>{"Evening", "Morning"}));
  EXPECT_EQ("Evening", ChosenPresetText());
  EXPECT_EQ(GetJukeboxItemValue(kJukeboxPresetItem), 7);

  ClearJukeboxList();
  Add({"x", 10});
  const struct {
    int32_t item;
    std::vector<std::string> rows;
    const char* name;
  } kChoices[] = {{8, {"a", "b", "c"}, "Morning"}, {7, {"a", "b", "c", "d"}, "Evening"}, {8, {"a", "b", "c"}, "Morning"}};
  for (const auto& c : kChoices) {
    SCOPED_TRACE(c.item);
    choose(c.item);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(c.name, Text(gJukeboxSettingsSpec.name));
    EXPECT_EQ(c.name, ChosenPresetText());
    EXPECT_EQ(GetJukeboxItemValue(kJukeboxPresetItem), c.item);
  }

  // Save: into "Morning", no name asked (the next answer, a cancel, is still there after it).
  Add({"e", 10});
  choose(1);
  ClearJukeboxList();
  choose(8);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c", "e"})) << "Save did not write the chosen preset";
  // Save As cancelled: nothing written, the chosen preset and the pop-up as they were.
  const std::string before = zarin_test::ReadWholeFile(presets + "/Morning");
  Add({"f", 10});
  choose(2);
  EXPECT_EQ("Morning", Text(gJukeboxSettingsSpec.name));
  EXPECT_EQ(before, zarin_test::ReadWholeFile(presets + "/Morning"));
  EXPECT_EQ(PresetItemTexts(), (std::vector<std::string>{"Evening", "Morning"}));
  // A list from elsewhere came in: Save asks for a name ("Night") and leaves "Morning" alone.
  gJukeboxSaveAsPending = true;
  choose(1);
  EXPECT_EQ("Night", Text(gJukeboxSettingsSpec.name));
  EXPECT_FALSE(gJukeboxSaveAsPending);
  EXPECT_EQ(before, zarin_test::ReadWholeFile(presets + "/Morning"));
  EXPECT_EQ(PresetItemTexts(), (std::vector<std::string>{"Evening", "Morning", "Night"}));
  EXPECT_EQ("Night", ChosenPresetText());
}

// A play list opened from the Finder goes through the open dispatcher to the jukebox: the
// list it holds replaces the window's; one that cannot be read changes nothing and has been
// reported by the jukebox already, so the dispatcher stays silent.
TEST_F(JukeboxWindow, APlayListOpenedAsADocumentBecomesTheList) {
  for (const char* t : {"x", "y", "z"}) Add({t, 10});
  FSSpec file, cut;
  PathToSpec(folder_.File("songs.list"), &file);  // a file to be made
  ASSERT_EQ(WriteJukeboxSettings(&file), noErr);
  std::ifstream in(folder_.File("songs.list"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder_.File("cut.list"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
  ASSERT_EQ(PathToSpec(folder_.File("cut.list"), &cut), noErr);
  ClearJukeboxList();
  Add({"other", 5});
  InstallJukeboxWindowRoutes();
  EXPECT_EQ(OpenJukeboxPlayList(&file), noErr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Text(gJukeboxSettingsSpec.name), "songs.list");
  EXPECT_EQ(OpenJukeboxPlayList(&cut), kSilentOpenResult);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Text(gJukeboxSettingsSpec.name), "songs.list");
  gDocumentHooks = DocumentHooks();
}

TEST_F(JukeboxWindow, MarkedRowsDraggedWithinTheListMoveTogetherToTheDropRow) {
  for (const char* t : {"a", "b", "c", "d", "e"}) Add({t, 10});
  JukeboxEntryAt(0).SetFlags(kJukeboxMarked);
  JukeboxEntryAt(2).SetFlags(kJukeboxMarked);
  SetJukeboxDialogPort();
  Rect list = GetJukeboxListRect();
  Point at{int16_t(list.top + 4 * GetJukeboxRowHeight() + 1), int16_t(list.left + 5)};  // over row 4 ("e")
  LocalToGlobal(&at);
  SetJukeboxDropRow(at, 0);
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  EXPECT_EQ(ReceiveJukeboxDrop(drag, true), noErr);
  DisposeDrag(drag);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "d", "a", "c", "e"}));
  // Without a drop row a drop is refused.
  ASSERT_EQ(NewDrag(&drag), noErr);
  EXPECT_EQ(ReceiveJukeboxDrop(drag, true), -1857);
  DisposeDrag(drag);
}

TEST_F(JukeboxWindow, FilesDroppedFromOutsideGoInAtTheDropRowInTheirOrder) {
  Add({"first", 10});
  Add({"last", 10});
  for (const char* name : {"one", "two"}) {
    std::string path = folder_.File(std::string(name) + ".aif");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 2.5 sine 440 2>/dev/null").c_str()), 0);
  }
  SetJukeboxDialogPort();
  Rect list = GetJukeboxListRect();
  Point at{int16_t(list.top + GetJukeboxRowHeight() + 1), int16_t(list.left + 5)};  // over row 1 ("last")
  LocalToGlobal(&at);
  SetJukeboxDropRow(at, 0);
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), noErr);
  int item = 0;
  for (const char* name : {"one", "two"}) {
    HFSFlavor file;
    ASSERT_EQ(PathToSpec(folder_.File(std::string(name) + ".aif"), &file.fileSpec), noErr);
    file.fileType = FourCC("AIFF");
    ASSERT_EQ(AddDragItemFlavor(drag, DragItemRef(++item), kDragFlavorTypeHFS, &file, sizeof file, 0), noErr);
  }
  // While the files go in, the list is busy: a click in it is ignored, another drop refused,
  // and the preset pop-up, whose choices would replace the list, inactive.
  static DragRef sDrag;
  static std::vector<std::string> sDuringDrop;
  sDrag = drag;
  sDuringDrop.clear();
  gJukeboxWindowHooks.showTotalSeconds = [](uint32_t) {
    ControlRef presets = JukeboxItemControl(kJukeboxPresetItem);
    sDuringDrop.push_back(std::string(IsJukeboxListBusy() ? "busy" : "free") +
                          (presets && IsControlActive(presets) ? " active" : " inactive") +
                          (ReceiveJukeboxDrop(sDrag, false) == -1857 ? " refused" : " taken"));
  };
  EXPECT_EQ(ReceiveJukeboxDrop(drag, false), noErr);
  DisposeDrag(drag);
  EXPECT_EQ(sDuringDrop, (std::vector<std::string>{"busy inactive refused", "busy inactive refused"}));
  EXPECT_FALSE(IsJukeboxListBusy());
  ASSERT_TRUE(JukeboxItemControl(kJukeboxPresetItem));
  EXPECT_TRUE(IsControlActive(JukeboxItemControl(kJukeboxPresetItem)));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"first", "one.aif", "two.aif", "last"}));
  EXPECT_EQ(Cell(1, 3), "0:02") << "two and a half seconds, truncated";
}

TEST_F(JukeboxWindow, ItsButtonsAndTimeDisplayHaveHelpTags) {
  auto center = [](int16_t item) {
    Rect r = JukeboxItemRect(item);
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  };
  SetJukeboxDialogPort();
  HMHelpContentRec tag{};
  EXPECT_TRUE(ShowJukeboxHelpTag(center(kJukeboxPlayItem), &tag));
  // Pair n of list 191 is its strings 2n + 1 and 2n + 2: the play button's is pair 9.
  EXPECT_EQ(tag.content[0].u.tagStringRes.hmmResID, 191);
  EXPECT_EQ(tag.content[0].u.tagStringRes.hmmIndex, 19);
  gJukebox.timeMode = 2;
  EXPECT_TRUE(ShowJukeboxHelpTag(center(kJukeboxTimeItem), &tag));
  EXPECT_EQ(tag.content[0].u.tagStringRes.hmmIndex, 5) << "the list total's pair, 2";
  EXPECT_FALSE(ShowJukeboxHelpTag(center(kJukeboxListItem), &tag)) << "the list has none";
}

// Every pixel of the list's rows, row by row.
std::vector<uint32_t> ListPixels() {
  SetJukeboxDialogPort();
  Rect list = GetJukeboxListRect();
  std::vector<uint32_t> pixels;
  for (int16_t v = list.top; v < list.bottom; ++v)
    for (int16_t h = list.left; h < list.right; ++h) {
      RGBColor c;
      GetCPixel(h, v, &c);
      pixels.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8));
    }
  return pixels;
}

TEST_F(JukeboxWindow, TheScrollBarsArrowsAndPagesMoveTheListAsARedrawWouldShowIt) {
  for (int i = 0; i < 60; ++i) Add({"Song " + std::to_string(i), 60 + i});
  gJukeboxCurrentRow = 2;  // its play marker scrolls along with it
  ShowWindow(GetDialogWindow(JukeboxDialog()));  // a shown window keeps its pixels
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  ASSERT_TRUE(bar);
  ASSERT_EQ(GetControlAction(bar), JukeboxScrollAction) << "the bar's arrows act through the list's action";
  DrawJukeboxList();
  const int32_t visible = GetJukeboxVisibleRows();
  struct Step {
    ControlPartCode part;
    int32_t value;
  } steps[] = {
      {kControlDownButtonPart, 1},  {kControlDownButtonPart, 2}, {kControlUpButtonPart, 1},
      {kControlPageDownPart, 1 + visible}, {kControlUpButtonPart, visible}, {kControlPageUpPart, 0},
      {kControlUpButtonPart, 0},  // already at the top: nothing moves
  };
  for (const Step& step : steps) {
    const std::vector<uint32_t> before = ListPixels();
    JukeboxScrollAction(bar, step.part);
    EXPECT_EQ(GetControl32BitValue(bar), step.value);
    const std::vector<uint32_t> scrolled = ListPixels();
    DrawJukeboxList();
    EXPECT_EQ(scrolled, ListPixels()) << "part " << step.part << " to " << step.value;
    if (step.value != 0 || step.part != kControlUpButtonPart) { EXPECT_NE(before, scrolled) << "the list moved"; }
  }
}

TEST_F(JukeboxWindow, DraggingThePositionSliderShowsTheTimeThere) {
  Add({"Long", 200});
  gJukeboxCurrentRow = 0;
  ControlRef slider = JukeboxItemControl(kJukeboxPositionItem);
  ASSERT_TRUE(slider);
  ASSERT_EQ(GetControlAction(slider), HandleJukeboxSliderEvent);
  struct Case {
    int32_t percent;
    const char* shown;
  } cases[] = {{50, "1:40"}, {0, "0:00"}, {100, "3:20"}, {33, "1:06"}};
  for (const Case& c : cases) {
    SetControl32BitValue(slider, c.percent);
    HandleJukeboxSliderEvent(slider, kControlIndicatorPart);
    Str255 text;
    GetJukeboxItemText(kJukeboxTimeItem, text);
    EXPECT_EQ(Text(text), c.shown) << c.percent << "%";
  }
}

TEST_F(JukeboxWindow, MarkedFilesGoToTheTrashAndOnesThatCannotStayListed) {
  zarin_test::ScopedEnv data("XDG_DATA_HOME", folder_.File("data"));
  for (const char* name : {"kept", "trashed", "gone"}) {
    ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File(std::string(name) + ".aif"), name));
    int32_t entry = Add({name, 10});
    FSSpec file;
    ASSERT_EQ(PathToSpec(folder_.File(std::string(name) + ".aif"), &file), noErr);
    JukeboxEntryAt(entry).SetSpec(&file);
    if (std::string(name) != "kept") JukeboxEntryAt(entry).SetFlags(kJukeboxMarked);
  }
  ASSERT_EQ(0, unlink(folder_.File("gone.aif").c_str()));
  EXPECT_EQ(TrashMarkedJukeboxFiles(gJukeboxEntryCount), fnfErr);
  EXPECT_EQ(zarin_test::ReadWholeFile(folder_.File("data/Trash/files/trashed.aif")), "trashed");
  EXPECT_EQ(access(folder_.File("trashed.aif").c_str(), F_OK), -1);
  EXPECT_EQ(Marked(), std::vector<std::string>{"trashed"}) << "the file that could not go stays unmarked";
  HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"kept", "gone"}));
}

TEST_F(JukeboxWindow, ADragHeldJustBelowOrAboveTheListScrollsIt) {
  for (int i = 0; i < 60; ++i) Add({"Song " + std::to_string(i), 60});
  UpdateJukeboxScrollBar(-1, gJukeboxRowCount);
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  ASSERT_TRUE(bar);
  SetJukeboxDialogPort();
  const Rect list = GetJukeboxListRect();
  auto global = [&](int16_t v) {
    Point p{v, int16_t(list.left + 40)};
    LocalToGlobal(&p);
    return p;
  };
  struct Case {
    int16_t v;
    int32_t value;
  } cases[] = {
      {int16_t(list.bottom + 10), 1}, {int16_t(list.bottom + 10), 2},  // held below: one row each report
      {int16_t(list.bottom + 30), 2},                                 // too far below
      {int16_t(list.bottom + 2), 2},                                  // too near
      {int16_t(list.top - 10), 1},  {int16_t(list.top - 10), 0}, {int16_t(list.top - 10), 0},  // up to the top
      {int16_t(list.top + 20), 0},                                    // inside the list
      // The band's edges: 3 and 18 pixels off the list scroll, 2 and 19 do not.
      {int16_t(list.bottom + 3), 1}, {int16_t(list.bottom + 18), 2}, {int16_t(list.bottom + 19), 2},
      {int16_t(list.top - 19), 2},   {int16_t(list.top - 2), 2},     {int16_t(list.top - 3), 1},
      {int16_t(list.top - 18), 0},
  };
  for (const Case& c : cases) {
    SetJukeboxDropRow(global(c.v), 0);
    ScrollJukeboxStep();
    EXPECT_EQ(GetControl32BitValue(bar), c.value) << "at " << c.v;
  }
  SetJukeboxDropRow(Point{0, 0}, -2);
}

TEST_F(JukeboxWindow, TheCursorShowsWhereAColumnCanBeResized) {
  SetJukeboxDialogPort();
  const Rect list = JukeboxItemRect(kJukeboxListItem);
  const int16_t divider = JukeboxColumnLeft(1), header = int16_t(list.top + 5), row = int16_t(list.top + 40);
  struct Case {
    Point where;
    uint16_t modifiers;
    int16_t cursor;
  } cases[] = {
      {{header, int16_t(divider - 3)}, 0, kThemeResizeLeftRightCursor},
      {{header, int16_t(divider + 10)}, 0, kThemeArrowCursor},
      {{row, int16_t(divider - 3)}, 0, kThemeArrowCursor},  // below the header band
      {{row, int16_t(divider + 10)}, controlKey, kThemeContextualMenuArrowCursor},
      {{int16_t(list.bottom + 20), int16_t(divider + 10)}, controlKey, kThemeArrowCursor},  // outside the list
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetJukeboxHeaderCursor(c.where, c.modifiers), c.cursor) << c.where.v << "," << c.where.h;
}

std::string gOpenedHelp;

TEST_F(JukeboxWindow, ItsHelpButtonOpensTheJukeboxTopic) {
  SetHelpOpenProc([](const char* target) -> OSStatus {
    gOpenedHelp = target;
    return noErr;
  });
  gOpenedHelp.clear();
  HandleJukeboxDialogItem(nullptr, kJukeboxHelpItem, 0);
  SetHelpOpenProc(nullptr);
  EXPECT_EQ(gOpenedHelp, HelpPageAddress(567));
}

bool TakeBytes(const uint8_t* bytes, int32_t size, void* record) {
  static_cast<std::string*>(record)->assign(reinterpret_cast<const char*>(bytes), size_t(size));
  return true;
}

// The folder opened as the list is kept in the preferences; with the open-last option the
// jukebox opens it again as its list when it is set up and shown at the next start.
TEST_F(JukeboxWindow, TheFolderOpenedAsTheListComesBackAtTheNextStart) {
  const std::string music = folder_.File("Music");
  ASSERT_EQ(0, mkdir(music.c_str(), 0755));
  for (const char* name : {"one", "two"})
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 1 -b 16 '" + music + "/" + name + ".aif' synth 1 sine 440 2>/dev/null").c_str()), 0);
  FSSpec prefsFile, folder;
  PathToSpec(folder_.File("Preferences"), &prefsFile);
  FSpCreateResFile(&prefsFile, kAppCreator, kPrefsFileType, -1);
  const int16_t savedPrefsFile = gPrefsResFile;
  gPrefsResFile = FSpOpenResFile(&prefsFile, fsRdWrPerm);
  ASSERT_NE(-1, gPrefsResFile);
  ASSERT_EQ(PathToSpec(music, &folder), noErr);
  EXPECT_EQ(RememberJukeboxFolder(&folder), noErr);
  std::string kept;
  EXPECT_TRUE(ReadSettingsResource(160, TakeBytes, &kept));
  CloseResFile(gPrefsResFile);
  gPrefsResFile = savedPrefsFile;
  ASSERT_FALSE(kept.empty());

  // The next start: a fresh window set up with the kept alias and the option on.
  DisposeDialog(gJukeboxRecord.dialog);
  gJukeboxRecord = AppWindow();
  DisposeJukeboxList();
  gDrawPrefs = 0x1000;
  ASSERT_EQ(CreateJukeboxWindow(), noErr);
  Handle alias = NewHandle(Size(kept.size()));
  std::memcpy(*alias, kept.data(), kept.size());
  InstallJukeboxHandlers(alias);
  ShowJukeboxWindow(true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.aif", "two.aif"}));
}

}  // namespace

// The jukebox's list: counts and rows through the play order, adds at a row, removes around
// the current row, marks, the sort by every column (both directions), shuffle, reverse, and
// the repair of an order read back damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/random_numbers.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "platform/memory/memory.h"

namespace {

// Values AddEntry stores for one entry; the fields follow the aggregate order title, seconds,
// year, created, size, format, artist, album, so a test names only the leading ones it needs and
// the rest stay zero or empty.
struct Fields {
  std::string title;
  int seconds = 0;
  int year = 0;
  uint32_t created = 0;
  uint32_t size = 0;
  OSType format = 0;
  std::string artist = "";
  std::string album = "";
};

// Writes a length-prefixed string: byte 0 holds the length and the characters follow, so the text
// has to fit the field and stay under 256 bytes.
void SetText(unsigned char* field, const std::string& text) {
  field[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), field + 1);
}

// Reads a length-prefixed string back, taking its length from byte 0.
std::string Text(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field) + 1, field[0]); }

// Adds an entry as the file code does: grow, fill, take into the rows.
int32_t AddEntry(const Fields& f, int32_t insertRow = -1) {
  // GrowJukeboxList returns the new entry's index; its bytes lie at index times kJukeboxEntryBytes
  // inside the list's block.
  int32_t entry = GrowJukeboxList();
  EXPECT_GE(entry, 0);
  JukeboxEntryView view(*gJukeboxList + entry * kJukeboxEntryBytes);
  FSSpec spec;
  spec.vRefNum = -1;
  spec.parID = 2;
  // The file name is the title plus ".ogg", so FindJukeboxEntryBySpec can tell entries with
  // different titles apart.
  SetText(spec.name, f.title + ".ogg");
  view.SetSpec(&spec);
  SetText(view.Title(), f.title);
  SetText(view.Artist(), f.artist);
  SetText(view.Album(), f.album);
  StoreJukeboxDuration(view, f.seconds);
  view.SetYear(f.year);
  // Created and modified get the same value, so sorting by either column yields the same order.
  view.SetCreated(f.created);
  view.SetModified(f.created);
  view.SetSize(f.size);
  // Bit rate is size / 10 (size 40 gives 4), so the size and bit-rate sorts agree.
  view.SetBitRate(f.size / 10);
  view.SetFormat(f.format);
  // A row of -1 appends after the shown rows; a row at or before the current row pushes the
  // current row down by one.
  InsertJukeboxRow(entry, insertRow);
  return entry;
}

// Walks only rows 0 to gJukeboxRowCount - 1 through the play order, so hidden entries kept behind
// the shown rows are left out.
std::vector<std::string> RowTitles() {
  std::vector<std::string> titles;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row) titles.push_back(Text(JukeboxEntryAt(GetJukeboxRowEntry(row)).Title()));
  return titles;
}

// Read by the sortDescending hook that SetUp installs, so a test can flip the sort direction
// without a window.
bool gDescending = false;

class JukeboxList : public ::testing::Test {
 protected:
  void SetUp() override {
    // Disposing first gives every test an empty list; the hooks are reset to their defaults before
    // the direction hook goes in.
    DisposeJukeboxList();
    gJukeboxSortColumn = 0;
    gDescending = false;
    gJukeboxWindowHooks = JukeboxWindowHooks();
    gJukeboxWindowHooks.sortDescending = [] { return gDescending; };
  }
  void TearDown() override {
    DisposeJukeboxList();
    gJukeboxWindowHooks = JukeboxWindowHooks();
  }
  // Five entries whose keys disagree column by column.
  void AddFive() {
    // Each column ranks these five differently: titles mix upper and lower case, echo's year is 0,
    // and created and size follow neither the title nor the list order.
    AddEntry({"delta", 200, 1999, 500, 40, FourCC("OggV"), "b", "z"});
    AddEntry({"Alpha", 61, 2004, 100, 10, FourCC("MPG3"), "c", "y"});
    AddEntry({"charlie", 30, 1985, 300, 50, FourCC("AIFF"), "a", "x"});
    AddEntry({"Bravo", 300, 2010, 200, 20, FourCC("CAF "), "e", "w"});
    AddEntry({"echo", 90, 0, 400, 30, FourCC("WAVE"), "d", "v"});
  }
};

TEST_F(JukeboxList, AnEmptyListHasNoRowsNoDurationAndFindsNothing) {
  EXPECT_EQ(gJukeboxEntryCount, 0);
  EXPECT_EQ(gJukeboxRowCount, 0);
  EXPECT_EQ(GetJukeboxEntrySeconds(), 0u);
  EXPECT_EQ(GetJukeboxListSeconds(), 0u);
  FSSpec spec;
  spec.name[0] = 1;
  spec.name[1] = 'x';
  EXPECT_EQ(FindJukeboxEntryBySpec(&spec), -1);
  EXPECT_EQ(FirstMarkedJukeboxEntry(), -1);
  EXPECT_EQ(GetJukeboxTargetRow(), -1);
}

// Durations are stored as whole minutes and seconds: 59.99 becomes 0:59 and 125.5 becomes 2:05,
// while 300 minutes clamps to 255:59, the largest the minute field keeps.
TEST_F(JukeboxList, DurationsAreTruncatedAndLongOnesKeptAtTheLargestValue) {
  struct Case {
    double seconds;
    int minutes, rest;
  } cases[] = {{61, 1, 1}, {59.99, 0, 59}, {125.5, 2, 5}, {300 * 60, 255, 59}, {255 * 60 + 59.9, 255, 59}};
  for (const Case& c : cases) {
    uint8_t bytes[kJukeboxEntryBytes] = {0};
    JukeboxEntryView view(bytes);
    StoreJukeboxDuration(view, c.seconds);
    EXPECT_EQ(view.Minutes(), c.minutes) << c.seconds;
    EXPECT_EQ(view.Seconds(), c.rest) << c.seconds;
  }
  uint8_t bytes[kJukeboxEntryBytes] = {0};
  JukeboxEntryView view(bytes);
  view.SetMinutesSeconds(3, 4);
  // A zero or negative duration leaves the stored value alone, so 3:04 still reads 184 seconds.
  StoreJukeboxDuration(view, 0);
  StoreJukeboxDuration(view, -5);
  EXPECT_EQ(view.DurationSeconds(), 184u);
}

TEST_F(JukeboxList, TheEntryBytesLieAtTheirStoredOffsets) {
  uint8_t bytes[kJukeboxEntryBytes] = {0};
  JukeboxEntryView view(bytes);
  FSSpec spec;
  spec.vRefNum = -2;
  spec.parID = 0x01020304;
  SetText(spec.name, "A");
  view.SetSpec(&spec);
  view.SetYear(1999);
  view.SetFormat(FourCC("MPG3"));
  // Only the bits of this value are checked, to show the alias field is written high byte first.
  view.SetAlias(Handle(0x0A0B0C0D));
  // vRefNum -2 is stored high byte first as FF FE, and parID fills bytes 2 to 5 the same way.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[5], 4);
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(bytes[7], 'A');
  // Year 1999 is 0x07CF, high byte first at offset 268.
  EXPECT_EQ(bytes[268], 0x07);
  EXPECT_EQ(bytes[269], 0xCF);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 286), 4), "MPG3");
  EXPECT_EQ(bytes[290], 0x0A);
  EXPECT_EQ(bytes[293], 0x0D);
}

TEST_F(JukeboxList, AddsAppendOrInsertAtARowAndMoveTheCurrentRowDown) {
  AddEntry({"a", 10});
  AddEntry({"b", 20});
  AddEntry({"c", 30});
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c"}));
  SetJukeboxCurrentRow(1);  // "b"
  // Inserting at row 1 while row 1 is current moves "b" to row 2, and the current row follows it.
  AddEntry({"x", 5}, 1);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "x", "b", "c"}));
  EXPECT_EQ(gJukeboxCurrentRow, 2);
  AddEntry({"y", 5}, 3);  // after the current row: it stays
  EXPECT_EQ(gJukeboxCurrentRow, 2);
  EXPECT_EQ(Text(JukeboxEntryAt(GetJukeboxRowEntry(gJukeboxCurrentRow)).Title()), "b");
  // The current entry is "b" at 20 s; the list totals 10 + 5 + 20 + 5 + 30 = 70 s.
  EXPECT_EQ(GetJukeboxEntrySeconds(), 20u);
  EXPECT_EQ(GetJukeboxListSeconds(), 70u);
  EXPECT_EQ(gJukeboxEntryCount, 5);
  EXPECT_EQ(gJukeboxRowCount, 5);
}

TEST_F(JukeboxList, RemovingAboveThePlayingRowMovesItUpAndPlaybackGoesOn) {
  static int closed = 0;
  closed = 0;
  // Counts closePlayers calls, which happen only when the entry being played is removed.
  gJukeboxWindowHooks.closePlayers = [] { ++closed; };
  for (const char* t : {"a", "b", "c", "d"}) AddEntry({t, 10});
  SetJukeboxCurrentRow(2);  // "c"
  // Removing a row above the current one shifts the current row from 2 to 1 without closing the
  // players.
  RemoveJukeboxEntry(0, true);
  EXPECT_EQ(gJukeboxCurrentRow, 1);
  EXPECT_EQ(Text(JukeboxEntryAt(GetJukeboxRowEntry(1)).Title()), "c");
  EXPECT_EQ(closed, 0);
  RemoveJukeboxEntry(FindJukeboxEntryBySpec(&gJukebox.lastSpec), true);  // nothing listed: ignored
  EXPECT_EQ(gJukeboxEntryCount, 3);
  RemoveJukeboxEntry(GetJukeboxRowEntry(1), true);  // the current one
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "d"}));
  // Every later index moved down: the order names entries 0 and 1.
  EXPECT_EQ(GetJukeboxRowEntry(0), 0);
  EXPECT_EQ(GetJukeboxRowEntry(1), 1);
  // An index past the end is ignored and the count stays 2.
  RemoveJukeboxEntry(7, true);
  EXPECT_EQ(gJukeboxEntryCount, 2);
}

TEST_F(JukeboxList, MarkedEntriesGoTogetherAndARangeMarksFromTheFirstMarkedRow) {
  for (const char* t : {"a", "b", "c", "d", "e", "f"}) AddEntry({t, 10});
  // Marks entries and then clears every mark, so the next check shows that clearing worked.
  SetJukeboxEntryFlags(true, kJukeboxMarked, true);
  ClearJukeboxMarks();
  EXPECT_EQ(FirstMarkedJukeboxEntry(), -1);
  MarkJukeboxRange(2);  // none marked: only row 2
  EXPECT_EQ(FirstMarkedJukeboxEntry(), 2);
  // With row 2 marked, marking row 4 marks rows 2 through 4; marking row 0 next reaches back to
  // row 2, leaving rows 0 to 4 marked.
  MarkJukeboxRange(4);  // rows 2..4
  MarkJukeboxRange(0);  // rows 0..2
  SetJukeboxCurrentRow(5);
  // With marks present the target row is the first marked row, not the current one.
  EXPECT_EQ(GetJukeboxTargetRow(), 0);
  RemoveMarkedJukeboxEntries();
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"f"}));
  // Removing rows 0 to 4 leaves "f" with no marks, so the target row falls back to the current
  // row.
  EXPECT_EQ(GetJukeboxTargetRow(), gJukeboxCurrentRow);
}

TEST_F(JukeboxList, HiddenEntriesStayBehindTheShownRowsThroughAddsAndRemoves) {
  for (const char* t : {"a", "b", "c"}) AddEntry({t, 10});
  JukeboxEntryAt(1).SetFlags(kJukeboxHidden | kJukeboxMarked);
  // Building the order puts the hidden entry behind the shown ones and clears its mark; the test
  // sets the row count itself.
  ASSERT_EQ(BuildJukeboxOrder(), noErr);
  gJukeboxRowCount = CountShownJukeboxEntries();
  EXPECT_EQ(gJukeboxRowCount, 2);
  EXPECT_EQ(JukeboxEntryAt(1).Flags() & kJukeboxMarked, 0);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "c"}));
  AddEntry({"d", 10});  // appended after the shown rows, not after the hidden one
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "c", "d"}));
  // Only the three shown rows count, 3 × 10 s; hidden "b" adds nothing.
  EXPECT_EQ(GetJukeboxListSeconds(), 30u);
  // Removing a hidden entry leaves the shown row count unchanged.
  RemoveJukeboxEntry(1, false);  // the hidden one: the rows stay
  EXPECT_EQ(gJukeboxRowCount, 3);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "c", "d"}));
}

// In the ascending pass, year, created and modified put the largest value first (2010 down to 0,
// 500 down to 100), while the other columns put the smallest first; titles compare without regard
// to case.
TEST_F(JukeboxList, SortsByEveryColumnInBothDirections) {
  AddFive();
  struct Case {
    int32_t column;
    std::vector<std::string> titles;
  } cases[] = {
      {kJukeboxSortNone, {"delta", "Alpha", "charlie", "Bravo", "echo"}},
      {kJukeboxSortTitle, {"Alpha", "Bravo", "charlie", "delta", "echo"}},
      {kJukeboxSortArtist, {"charlie", "delta", "Alpha", "echo", "Bravo"}},
      {kJukeboxSortDuration, {"charlie", "Alpha", "echo", "delta", "Bravo"}},
      {kJukeboxSortAlbum, {"echo", "Bravo", "charlie", "Alpha", "delta"}},
      {kJukeboxSortCreated, {"delta", "echo", "charlie", "Bravo", "Alpha"}},
      {kJukeboxSortModified, {"delta", "echo", "charlie", "Bravo", "Alpha"}},
      {kJukeboxSortYear, {"Bravo", "Alpha", "delta", "charlie", "echo"}},
      {kJukeboxSortSize, {"Alpha", "Bravo", "echo", "delta", "charlie"}},
      {kJukeboxSortBitRate, {"Alpha", "Bravo", "echo", "delta", "charlie"}},
      {kJukeboxSortFormat, {"AIFF", "CAF ", "MPG3", "OggV", "WAVE"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.titles;
    if (c.column == kJukeboxSortFormat) expected = {"charlie", "Bravo", "Alpha", "delta", "echo"};
    for (bool descending : {false, true}) {
      gDescending = descending;
      gJukeboxSortColumn = c.column;
      ReorderJukeboxList();
      std::vector<std::string> want = expected;
      // An exact reverse is expected because all five keys differ in every column.
      if (descending) std::reverse(want.begin(), want.end());
      EXPECT_EQ(RowTitles(), want) << "column " << c.column << (descending ? " descending" : "");
    }
  }
}

// "same", "same" and "Same" are equal titles, so entries 0, 2 and 3 keep their list order around
// "other".
TEST_F(JukeboxList, EqualKeysKeepListOrderAndTheCurrentEntryStaysCurrent) {
  AddEntry({"same", 10, 0, 0, 0, 0, "x"});
  AddEntry({"other", 10, 0, 0, 0, 0, "a"});
  AddEntry({"same", 10, 0, 0, 0, 0, "b"});
  AddEntry({"Same", 10, 0, 0, 0, 0, "c"});
  SetJukeboxCurrentRow(2);  // entry 2
  gJukeboxSortColumn = kJukeboxSortTitle;
  ReorderJukeboxList();
  EXPECT_EQ(GetJukeboxRowEntry(0), 1);
  EXPECT_EQ(GetJukeboxRowEntry(1), 0);
  EXPECT_EQ(GetJukeboxRowEntry(2), 2);
  EXPECT_EQ(GetJukeboxRowEntry(3), 3);
  EXPECT_EQ(GetJukeboxRowEntry(gJukeboxCurrentRow), 2);
  // Reversing flips the rows and the saved order together, and the current row follows entry 2.
  ReverseJukeboxOrder();
  EXPECT_EQ(GetJukeboxRowEntry(gJukeboxCurrentRow), 2);
  EXPECT_EQ(GetJukeboxRowEntry(0), 3);
  EXPECT_EQ(JukeboxOrderAt(gJukeboxSavedOrder, 0), 3);
}

TEST_F(JukeboxList, ShuffleKeepsEveryEntryOnceAndTheWindowsShuffleSortsNoColumn) {
  for (int i = 0; i < 12; ++i) AddEntry({std::string("t").append(std::to_string(i)), 10 + i});
  static bool shuffle = true;
  // The shuffle hook makes ReorderJukeboxList shuffle instead of sort and reset the sort column to
  // none.
  gJukeboxWindowHooks.shuffleOn = [] { return shuffle; };
  gJukeboxSortColumn = kJukeboxSortDuration;
  bool moved = false;
  for (int pass = 0; pass < 3; ++pass) {
    ReorderJukeboxList();
    EXPECT_EQ(gJukeboxSortColumn, kJukeboxSortNone);
    std::set<int32_t> seen;
    for (int32_t row = 0; row < gJukeboxRowCount; ++row) {
      seen.insert(GetJukeboxRowEntry(row));
      moved |= GetJukeboxRowEntry(row) != row;
      // After each shuffle the saved order matches the rows.
      EXPECT_EQ(JukeboxOrderAt(gJukeboxSavedOrder, row), GetJukeboxRowEntry(row));
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 11);
  }
  // Each pass yields a permutation of 0 to 11; over three passes at least one entry is expected
  // off its own index.
  EXPECT_TRUE(moved);
}

TEST_F(JukeboxList, ARepairGivesEveryEntryOnePlaceAfterAnOrderWasReadBackDamaged) {
  for (const char* t : {"a", "b", "c", "d", "e"}) AddEntry({t, 10});
  // RepairJukeboxOrder returns 1 for an order that is already a sound permutation and 0 after
  // changing one.
  EXPECT_EQ(RepairJukeboxOrder(), 1);
  struct Case {
    std::vector<int16_t> stored;
  } cases[] = {{{0, 1, 1, 3, 4}}, {{0, 0, 0, 0, 0}}, {{4, 3, 99, -7, 0}}, {{2, 2, 4, 4, 1}}};
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.stored.size(); ++i) SetJukeboxOrderAt(gJukeboxOrder, int32_t(i), c.stored[i]);
    EXPECT_EQ(RepairJukeboxOrder(), 0);
    std::set<int32_t> seen;
    for (int32_t row = 0; row < gJukeboxRowCount; ++row) seen.insert(GetJukeboxRowEntry(row));
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(RepairJukeboxOrder(), 1);
  }
  // A sound value keeps its place: the first "1" stays at row 1, the duplicate gives way to 2.
  std::vector<int16_t> stored = {0, 1, 1, 3, 4};
  for (size_t i = 0; i < stored.size(); ++i) SetJukeboxOrderAt(gJukeboxOrder, int32_t(i), stored[i]);
  RepairJukeboxOrder();
  EXPECT_EQ(GetJukeboxRowEntry(1), 1);
  EXPECT_EQ(GetJukeboxRowEntry(2), 2);
  // An order of the wrong length is built anew.
  SetHandleSize(gJukeboxOrder, 4);
  EXPECT_EQ(RepairJukeboxOrder(), 0);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// The order made again from the saved one keeps the saved order of the shown entries, the
// hidden ones behind them; without a sound saved order nothing changes.
TEST_F(JukeboxList, TheSavedOrderComesBackWithTheHiddenEntriesBehind) {
  for (const char* t : {"a", "b", "c", "d"}) AddEntry({t, 10});
  // Reversing also stores the reversed order as the saved order, d c b a.
  ReverseJukeboxOrder();  // saved: d c b a
  JukeboxEntryAt(2).SetFlags(kJukeboxHidden);
  gJukeboxRowCount = CountShownJukeboxEntries();
  // With "c" hidden the saved order's shown entries stay in order, d b a, and RestoreJukeboxOrder
  // returns 0.
  EXPECT_EQ(RestoreJukeboxOrder(gJukeboxRowCount), 0);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"d", "b", "a"}));
  EXPECT_EQ(GetJukeboxRowEntry(3), 2) << "the hidden entry follows the shown rows";
  JukeboxEntryAt(2).SetFlags(0);
  gJukeboxRowCount = CountShownJukeboxEntries();
  EXPECT_EQ(RestoreJukeboxOrder(gJukeboxRowCount), 0);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"d", "c", "b", "a"}));
  // A saved order that names an entry twice, or has the wrong length, or none: 1, unchanged.
  SetJukeboxOrderAt(gJukeboxSavedOrder, 1, 3);
  EXPECT_EQ(RestoreJukeboxOrder(gJukeboxRowCount), 1);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"d", "c", "b", "a"}));
  // Six bytes hold three slots for four entries.
  SetHandleSize(gJukeboxSavedOrder, 6);
  EXPECT_EQ(RestoreJukeboxOrder(gJukeboxRowCount), 1);
  DisposeHandle(gJukeboxSavedOrder);
  gJukeboxSavedOrder = Handle();
  EXPECT_EQ(RestoreJukeboxOrder(gJukeboxRowCount), 1);
  EXPECT_EQ(RowTitles(), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(JukeboxList, SelectingAFileMakesItsRowCurrentOrTheDefaultRow) {
  for (const char* t : {"a", "b", "c"}) AddEntry({t, 10});
  FSSpec spec;
  JukeboxEntryAt(2).GetSpec(&spec);
  gJukeboxSortColumn = kJukeboxSortTitle;
  gDescending = true;
  // Row 0 holds "c" only if the list is ordered by title, descending, when the spec is looked up,
  // so both settings go in before the call.
  SelectJukeboxEntryRow(0, true, false, &spec);
  EXPECT_EQ(gJukeboxCurrentRow, 0);  // "c" sorts first descending
  FSSpec missing = spec;
  // Changing the first letter of "c.ogg" to 'z' leaves no entry with that name, so the row passed
  // in becomes current.
  missing.name[1] = 'z';
  SelectJukeboxEntryRow(1, false, false, &missing);
  EXPECT_EQ(gJukeboxCurrentRow, 1);
  EXPECT_EQ(FindJukeboxEntryBySpec(&spec), 2);
}

}  // namespace

// The plug-in chooser's lists: sorting by each column and back, the search, type-select, the
// settings kept in the preferences file, and the order following a table that grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_table.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

// One row of the fixture table; Add copies each field into a PluginInfo, and instrument adds
// kPluginEntryInstrument to the usable flag.
struct Plugin {
  const char* name;
  uint8_t kind;
  uint32_t category;
  uint32_t version;
  // Zero shows as an empty Loads cell: acme has 0 and its cell reads "".
  uint32_t loads;
  // Zero shows as an empty First Seen cell: Plain has 0.0 and its cell reads "", while 7.0e8 shows
  // a date.
  double firstSeen;
  bool instrument;
};

// Makers, versions, loads and dates in no column's order; one name without a maker, one whose
// product holds " - ", one whose category comes from its name.
const Plugin kPlugins[] = {
    {"Zeta: Warm Pad", kPluginKindVstBundle, 2, 0x150, 3, 7.0e8, true},            // 1.5
    {"acme: Delay - Tape", kPluginKindVstBundle, 9, 0x200, 0, 6.0e8, false},       // 2.0
    {"Plain", kPluginKindAuEffect, 4, 0x10203, 12, 0.0, false},                    // "12.0.3"
    {"Mid: Twin Delays", kPluginKindAuMusic, 0, 0x101, 1, 8.0e8, true},            // 1.0.1
};

class ChooserOrder : public PluginLibraryTest {
 protected:
  // The settings and the search are reset before the entries are added, so the rows start in table
  // order with no sort column; RebuildChooserOrder then builds the order over the four entries.
  void SetUp() override {
    PluginLibraryTest::SetUp();
    gChooserSettings = ChooserSettings();
    FilterPluginChooser("");
    for (const Plugin& p : kPlugins) Add(p);
    RebuildChooserOrder(0);
  }
  // gChooserSettings and the search text are globals that outlive the fixture, so they are reset
  // here or the next case would start sorted or filtered.
  void TearDown() override {
    gChooserSettings = ChooserSettings();
    FilterPluginChooser("");
    PluginLibraryTest::TearDown();
  }
  static void Add(const Plugin& p) {
    PluginInfo info;
    // The name is a Pascal string, a length byte followed by the characters, so a fixture name
    // must be at most 255 bytes.
    info.name[0] = uint8_t(std::strlen(p.name));
    std::memcpy(info.name + 1, p.name, info.name[0]);
    info.kind = p.kind;
    info.category = p.category;
    info.version = p.version;
    info.loadCount = p.loads;
    info.firstSeen = p.firstSeen;
    info.entryFlags = uint8_t(kPluginEntryUsable | (p.instrument ? kPluginEntryInstrument : 0));
    AppendPluginInfo(info);
  }
  // The rows' names in display order.
  static std::vector<std::string> Rows() {
    std::vector<std::string> names;
    // Each display row maps to a table index through ChooserRowIndex, so this shows the order
    // after sorting and filtering, not the table's order.
    for (int32_t row = 0; row < CountChooserRows(); ++row) names.push_back(EntryName(PluginInfoAt(ChooserRowIndex(row))));
    return names;
  }
};

TEST_F(ChooserOrder, EachColumnSortsAndTheSameColumnAgainTurnsTheOrderRound) {
  EXPECT_EQ((std::vector<std::string>{"Zeta: Warm Pad", "acme: Delay - Tape", "Plain", "Mid: Twin Delays"}), Rows())
      << "never sorted: the table's order";
  struct Case {
    int32_t column;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // Makers any case; no maker sorts first.
      {kChooserColumnVendor, {"Plain", "acme: Delay - Tape", "Mid: Twin Delays", "Zeta: Warm Pad"}},
      {kChooserColumnProduct, {"acme: Delay - Tape", "Plain", "Mid: Twin Delays", "Zeta: Warm Pad"}},
      // Larger first: 2.0 before 1.5.
      {kChooserColumnVersion, {"Plain", "acme: Delay - Tape", "Zeta: Warm Pad", "Mid: Twin Delays"}},
      {kChooserColumnFirstSeen, {"Mid: Twin Delays", "Zeta: Warm Pad", "acme: Delay - Tape", "Plain"}},
      {kChooserColumnLoads, {"Plain", "Zeta: Warm Pad", "Mid: Twin Delays", "acme: Delay - Tape"}},
  };
  for (const Case& c : cases) {
    SortPluginChooser(c.column);
    EXPECT_EQ(c.rows, Rows()) << "column " << c.column;
    EXPECT_EQ(c.column, gChooserSettings.sortColumn);
    // A second sort on the same column keeps sortColumn and flips the direction, which gives
    // exactly the reversed rows.
    SortPluginChooser(c.column);
    std::vector<std::string> reversed(c.rows.rbegin(), c.rows.rend());
    EXPECT_EQ(reversed, Rows()) << "column " << c.column << " again";
  }
}

// Entry 0 already has category 2, so all four tie on category and keep the product order from the
// sort before.
TEST_F(ChooserOrder, TiesFollowTheColumnSortedBefore) {
  PluginInfoAt(1)->category = 2;  // the delay is a synth now, like the pad
  PluginInfoAt(2)->category = 2;
  PluginInfoAt(3)->category = 2;
  SortPluginChooser(kChooserColumnProduct);
  SortPluginChooser(kChooserColumnCategory);
  EXPECT_EQ((std::vector<std::string>{"acme: Delay - Tape", "Plain", "Mid: Twin Delays", "Zeta: Warm Pad"}), Rows());
}

TEST_F(ChooserOrder, TheSearchKeepsRowsWhoseCategoryMakerPlugInOrKindHoldsTheText) {
  SortPluginChooser(kChooserColumnProduct);
  struct Case {
    const char* text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"synth", {"Zeta: Warm Pad"}},  // its category
      {"ACME", {"acme: Delay - Tape"}},
      {"lv2", {"Plain", "Mid: Twin Delays"}},  // the kind texts of components
      {"delay", {"acme: Delay - Tape", "Mid: Twin Delays"}},  // a product, a category
      {"- tape", {"acme: Delay - Tape"}},
      {"nothing like it", {}},
      {"", {"acme: Delay - Tape", "Plain", "Mid: Twin Delays", "Zeta: Warm Pad"}},
  };
  for (const Case& c : cases) {
    FilterPluginChooser(c.text);
    EXPECT_EQ(c.rows, Rows()) << c.text;
  }
  // Product is already the sort column from the top of this case, so sorting it again reverses the
  // two filtered rows: Mid before acme.
  FilterPluginChooser("delay");
  SortPluginChooser(kChooserColumnProduct);
  EXPECT_EQ((std::vector<std::string>{"Mid: Twin Delays", "acme: Delay - Tape"}), Rows()) << "sorting keeps the search";
}

TEST_F(ChooserOrder, TypeSelectMatchesTheBeginningInTheSortColumn) {
  SortPluginChooser(kChooserColumnVendor);
  // Sorted by maker, "mi" matches "Mid" at the beginning of the maker text; "twin" only appears in
  // the product, so nothing matches.
  EXPECT_EQ(ChooserRowOf(3), TypeSelectRow("mi"));
  EXPECT_EQ(-1, TypeSelectRow("twin")) << "the maker's text, not the product's";
  SortPluginChooser(kChooserColumnVersion);
  // Under any column but maker, the product text is matched, and case is ignored: "TWIN" finds
  // "Twin Delays".
  EXPECT_EQ(ChooserRowOf(3), TypeSelectRow("TWIN")) << "other columns: the product";
}

TEST_F(ChooserOrder, APlugInAddedLaterJoinsAtItsSortedPlace) {
  SortPluginChooser(kChooserColumnProduct);
  FilterPluginChooser("pad");
  // The entry is added while the search is "pad" and the sort is by product, so it appears at once
  // among the matches, ahead of "Warm Pad".
  Add({"Other: Another Pad", kPluginKindVstBundle, 2, 0x100, 0, 0.0, true});
  EXPECT_EQ((std::vector<std::string>{"Other: Another Pad", "Zeta: Warm Pad"}), Rows());
  FilterPluginChooser("");
  EXPECT_EQ(5, CountChooserRows());
  // With the search cleared, index 4 sorts first because "Another Pad" comes before "Delay -
  // Tape".
  EXPECT_EQ(0, ChooserRowOf(4));
}

TEST_F(ChooserOrder, CategoriesComeFromNamesAndCellsShowTheEntry) {
  // Entry 3 was added with category 0; the name holding "Delays" gives it category 9, the same as
  // acme.
  EXPECT_EQ(9u, PluginInfoAt(3)->category) << "the name holds \"Delays\"";
  Str255 text;
  struct Case {
    int32_t index, column;
    const char* text;
  };
  const Case cases[] = {
      {1, kChooserColumnVendor, "acme"},   {1, kChooserColumnProduct, "Delay - Tape"},
      {0, kChooserColumnKind, "VST"},      {3, kChooserColumnKind, "LV2 instrument"},
      {1, kChooserColumnVersion, "2.0"},   {2, kChooserColumnVersion, "12.0.3"},
      {3, kChooserColumnVersion, "1.0.1"}, {1, kChooserColumnLoads, ""},
      {2, kChooserColumnLoads, "12"},      {2, kChooserColumnFirstSeen, ""},
      {0, kChooserColumnCategory, "Synths"},
  };
  for (const Case& c : cases) {
    GetChooserCellText(c.index, c.column, text);
    EXPECT_EQ(c.text, std::string(reinterpret_cast<const char*>(text + 1), text[0])) << c.index << "/" << c.column;
  }
  GetChooserCellText(0, kChooserColumnFirstSeen, text);
  EXPECT_GT(text[0], 0) << "a first-seen time shows as a date";
}

TEST_F(ChooserOrder, TheSettingsAreKeptInThePreferencesFile) {
  // Any open preferences file is closed and its spec forgotten, so the save and the load below
  // both use the file opened here for writing.
  if (gPrefsResFile != -1) CloseResFileUseApp(gPrefsResFile);
  gPrefsResFile = -1;
  ForgetPrefsFileSpec();
  ASSERT_EQ(noErr, OpenPrefsResFile(fsRdWrPerm));
  // Loads and then Version twice leaves Version as the sort column, descending, with Loads as the
  // previous column.
  SortPluginChooser(kChooserColumnLoads);
  SortPluginChooser(kChooserColumnVersion);
  SortPluginChooser(kChooserColumnVersion);
  // On load, 2 is raised to kMinChooserColumnWidth, while 333 is kept.
  gChooserSettings.widths[2] = 2;  // narrower than a column may be
  gChooserSettings.widths[6] = 333;
  gChooserSettings.viewMode = kGroupByVendor;
  ASSERT_EQ(noErr, SaveChooserSettings());
  gChooserSettings = ChooserSettings();
  LoadChooserSettings(true);
  EXPECT_TRUE(gChooserSettings.loaded);
  EXPECT_EQ(kChooserColumnVersion, gChooserSettings.sortColumn);
  EXPECT_TRUE(gChooserSettings.descending);
  EXPECT_EQ(kChooserColumnLoads, gChooserSettings.previousColumn);
  EXPECT_EQ(kGroupByVendor, gChooserSettings.viewMode);
  EXPECT_EQ(kMinChooserColumnWidth, gChooserSettings.widths[2]);
  EXPECT_EQ(333, gChooserSettings.widths[6]);
  RebuildChooserOrder(0);
  // This is the second-click Version order from the first case, so the rebuild applies both the
  // kept column and the kept direction.
  EXPECT_EQ((std::vector<std::string>{"Mid: Twin Delays", "Zeta: Warm Pad", "acme: Delay - Tape", "Plain"}), Rows())
      << "a rebuild sorts by the kept column and direction";

  // Images that do not fit read as the defaults; a view mode out of range as 1.
  uint8_t image[kChooserSettingsBytes];
  WriteChooserSettingsImage(gChooserSettings, image);
  // The value 9 at offset 9 makes the view mode out of range, and it is read back as
  // kGroupByCategory.
  image[9] = 9;
  EXPECT_EQ(kGroupByCategory, ReadChooserSettingsImage(image, kChooserSettingsBytes).viewMode);
  // A length of 12 does not fit, so the read gives the defaults: not loaded and sort column -1.
  EXPECT_FALSE(ReadChooserSettingsImage(image, 12).loaded);
  EXPECT_EQ(-1, ReadChooserSettingsImage(image, 12).sortColumn);
  // The handle is closed and reset to -1 so that later cases do not write to this preferences
  // file.
  CloseResFileUseApp(gPrefsResFile);
  gPrefsResFile = -1;
}

}  // namespace

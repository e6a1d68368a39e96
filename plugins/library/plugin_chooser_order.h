// The plug-in chooser's lists, apart from its window: the order in which the table of plug-ins
// is shown (sorted by one of the seven columns), the rows a search leaves, the text of each
// cell, and the chooser settings kept in the preferences file. Main thread only.
//
// The settings are 'BMID' 137 "Chooser", 38 big-endian bytes: +0 u32 loaded (1 once read),
// +4 u32 sort column + 1024 (0: never sorted, the table's own order), +8 u8 descending,
// +9 u8 grouping of the plug-in menus (1 by category, 2 by maker, 3 and 4 flat; others read
// as 1), +10 seven i16 column widths (never below 5), +24 i16 first row shown, +26 u32 the
// column sorted before + 1024, +30 eight bytes kept as 0.
//
// The order follows the table: rows of plug-ins added since it was built (the background
// examination adds them) join it at their sorted place the next time it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "plugins/library/plugin_table.h"

constexpr int32_t kChooserColumns = 7;
constexpr int16_t kChooserSettingsResId = 137;
constexpr int32_t kChooserSettingsBytes = 38;
constexpr int16_t kMinChooserColumnWidth = 5;
constexpr int16_t kDefaultChooserWidths[kChooserColumns] = {120, 120, 100, 100, 70, 100, 70};
enum : int32_t {
  kChooserColumnVendor = 0, kChooserColumnProduct, kChooserColumnKind, kChooserColumnCategory,
  kChooserColumnVersion, kChooserColumnFirstSeen, kChooserColumnLoads,
};
// The plug-in menus' grouping (the chooser's view mode).
enum : uint8_t { kGroupByCategory = 1, kGroupByVendor = 2, kGroupFlat = 3 };

struct ChooserSettings {
  bool loaded = false;
  int32_t sortColumn = -1;      // -1: never sorted
  bool descending = false;
  uint8_t viewMode = kGroupByCategory;
  int16_t widths[kChooserColumns] = {120, 120, 100, 100, 70, 100, 70};
  int16_t scroll = 0;
  int32_t previousColumn = -1;
};
extern ChooserSettings gChooserSettings;

// The settings' image and back (a short or unknown image reads as the defaults, its widths
// raised to 5).
void WriteChooserSettingsImage(const ChooserSettings& settings, uint8_t image[kChooserSettingsBytes]);
ChooserSettings ReadChooserSettingsImage(const uint8_t* image, int32_t length);
// Reads 'BMID' 137 from the preferences file (once, or always with force).
void LoadChooserSettings(bool force);
OSErr SaveChooserSettings();

// The text of a cell: 0 vendor, 1 product, 2 kind, 3 category, 4 version, 5 first seen (the
// locale's short date), 6 load count (empty for 0).
void GetChooserCellText(int32_t index, int32_t column, Str255 text);
// The names the plug-in menus give the table's plug-ins, by table index (Pascal strings as
// shown): each one's shown name, followed by a space and its kind text in parentheses when a
// plug-in of another kind shows the same product part (any case, the maker aside), as one
// package's LV2 and VST of a plug-in do, so that the user can tell which one an item holds. Plug-ins whose
// examination did not answer well are in no menu and share no name; " V1" of a version-1
// component and the items' "..." are the menus' own.
std::vector<std::string> PluginMenuNames();
// The version as the chooser shows it: major (when not 0), minor '.' revision, and '.' and
// the last part when not 0.
void FormatPluginVersion(uint32_t version, Str255 text);
// Gives the entries of category 0 the first category whose name (upper-cased) their name
// contains; true when any changed.
bool AssignCategoriesFromNames();

// Column comparison: vendor and product parts (case-insensitive), kind (same code equal, else
// the kind texts), category (same number equal, else names), version, first seen and loads
// with larger values first; negated when descending.
int32_t ComparePluginsForSort(int32_t column, int32_t a, int32_t b);
// Sorts by a column: the same column again turns the direction round; the column is kept in
// the settings. The search is applied again.
void SortPluginChooser(int32_t column);
// Sorts again by the kept column and direction (after a plug-in's category or load count
// changed).
void ResortPluginChooser();
// Drops the order and the search and builds them again from the table, sorted by the kept
// column (mode 1: the settings read the first time, 2: always, 0: never).
void RebuildChooserOrder(int32_t mode);

// The whole order (the menus' order, whatever the search): its length and its n-th index.
int32_t CountChooserOrder();
int32_t ChooserOrderAt(int32_t n);
// The rows shown: the search's matches while one is active, else every plug-in in order.
int32_t CountChooserRows();
// The table index of a row, -1 outside.
int32_t ChooserRowIndex(int32_t row);
// The row of a table index, -1 when it is not shown.
int32_t ChooserRowOf(int32_t index);
// Keeps the rows whose category, product, vendor or kind text contains the text (any case);
// an empty text ends the search.
void FilterPluginChooser(const std::string& text);
// The first row whose text in the sort column (the category when sorting by category, the
// vendor when by vendor, else the product) begins with the text (any case); -1 for none.
int32_t TypeSelectRow(const std::string& text);

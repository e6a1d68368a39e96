/*
 * Keeps the chooser's display order as a vector of table indexes, with a second vector for a
 * search's matches, and stores its settings as a fixed big-endian image in the preferences file.
 * The sort column, direction and previous column in gChooserSettings drive each sort, and
 * ComparePluginsForSort breaks ties with the previous column. Each public reader first calls
 * FollowTable, so plug-ins added to the table since the last read are appended and sorted in
 * before anything is returned. The filter is copied from the sorted order, so every path that
 * sorts runs ApplyFilter afterwards to keep the two vectors in step.
 */
#include "plugins/library/plugin_chooser_order.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_name_split.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"

ChooserSettings gChooserSettings;

namespace {

constexpr int16_t kKindList = 184;       // item kind + 1 names the kind
constexpr int16_t kCategoryList = 211;   // item category + 2 names the category
// Storing column + 1024 leaves 0 free to mean "never sorted": column 3 is kept as 1027, and -1 is
// kept as 0.
constexpr uint32_t kColumnBase = 1024;   // a column is kept as column + 1024
// firstSeen counts seconds from 2001; adding this offset turns it into a time_t counted from 1970.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
const unsigned char kSettingsName[] = "\007Chooser";

// The indexes are int16_t, so FollowTable caps the order at 32767 entries.
std::vector<int16_t> gChooserOrder;    // table indexes in display order
std::vector<int16_t> gChooserFilter;   // the rows a search leaves (only while one is active)
bool gFilterActive = false;
std::string gSearchText;

// The Pascal string's first byte is its length, and the characters follow it.
std::string Upper(ConstStr255Param text) {
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An instrument of kind 0 shows as kind 4, one of kind 14 as kind 15.
int16_t ShownKindItem(const PluginInfo* entry) {
  int16_t kind = entry->kind;
  if (entry->entryFlags & kPluginEntryInstrument) {
    if (kind == kPluginKindVstResource) kind = 4;
    if (kind == kPluginKindVstOld1) kind = kPluginKindVstOld2;
  }
  // Adding 1 makes the kind a one-based item number in string list 184.
  return int16_t(kind + 1);
}

void NameParts(int32_t index, Str255 vendor, Str255 product) {
  vendor[0] = product[0] = 0;
  PluginInfo* entry = PluginInfoAt(index);
  if (!entry) return;
  PluginShownParts(entry, vendor, product);  // searched and sorted as shown
}

// Both texts are upper-cased and compared as byte strings, so the order follows character codes
// rather than the locale.
int32_t CompareTexts(ConstStr255Param a, ConstStr255Param b) {
  std::string x = Upper(a), y = Upper(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Larger first.
int32_t CompareLarger(double a, double b) { return a > b ? -1 : (a < b ? 1 : 0); }

// A missing entry compares equal, so the stable sort leaves it where it was.
int32_t CompareColumn(int32_t column, int32_t a, int32_t b) {
  const PluginInfo* x = PluginInfoAt(a);
  const PluginInfo* y = PluginInfoAt(b);
  if (!x || !y) return 0;
  Str255 s, t;
  switch (column) {
    case kChooserColumnVendor:
    case kChooserColumnProduct: {
      Str255 vs, vt;
      NameParts(a, vs, s);
      NameParts(b, vt, t);
      return column == kChooserColumnVendor ? CompareTexts(vs, vt) : CompareTexts(s, t);
    }
    case kChooserColumnKind:
      // Equal kind codes are settled without fetching texts; two different codes with the same
      // text still compare as 0.
      if (x->kind == y->kind) return 0;
      GetChooserCellText(a, column, s);
      GetChooserCellText(b, column, t);
      return CompareTexts(s, t);
    case kChooserColumnCategory:
      if (x->category == y->category) return 0;
      GetCategoryName(x->category, s);
      GetCategoryName(y->category, t);
      return CompareTexts(s, t);
    // Larger-first means an ascending sort puts the newest version, the latest first-seen date and
    // the most loads at the top.
    case kChooserColumnVersion: return CompareLarger(x->version, y->version);
    case kChooserColumnFirstSeen: return CompareLarger(x->firstSeen, y->firstSeen);
    case kChooserColumnLoads: return CompareLarger(x->loadCount, y->loadCount);
    default: return 0;
  }
}

// wanted must already be upper-case; the search stops at the first column whose text contains it.
bool Matches(int32_t index, const std::string& wanted) {
  for (int32_t column : {kChooserColumnCategory, kChooserColumnProduct, kChooserColumnVendor, kChooserColumnKind}) {
    Str255 text;
    GetChooserCellText(index, column, text);
    if (Upper(text).find(wanted) != std::string::npos) return true;
  }
  return false;
}

void SortOrder() {
  // With no sort column, the table's own order is kept.
  if (gChooserSettings.sortColumn < 0) return;
  int32_t column = gChooserSettings.sortColumn;
  // Because the sort is stable, rows that compare equal on both the sort column and the previous
  // column keep their order from before.
  std::stable_sort(gChooserOrder.begin(), gChooserOrder.end(),
                   [column](int16_t a, int16_t b) { return ComparePluginsForSort(column, a, b) < 0; });
}

void ApplyFilter() {
  // The filter walks gChooserOrder, so matches keep the sorted order; it has to be rebuilt after
  // every sort.
  gChooserFilter.clear();
  gFilterActive = !gSearchText.empty();
  if (!gFilterActive) return;
  std::string wanted = Upper(gSearchText);
  for (int16_t index : gChooserOrder)
    if (Matches(index, wanted)) gChooserFilter.push_back(index);
}

// Plug-ins the table gained since the order was built join it at their sorted place.
void FollowTable() {
  int32_t count = std::min<int32_t>(CountPlugins(), 32767);
  if (int32_t(gChooserOrder.size()) == count) return;
  // If the table shrank, the old indexes may point past its end, so the order starts over from
  // index 0.
  if (int32_t(gChooserOrder.size()) > count) gChooserOrder.clear();
  // Only new indexes are appended: an order of 10 with a table of 12 gains 10 and 11, and the full
  // sort then moves them into place.
  for (int32_t i = int32_t(gChooserOrder.size()); i < count; ++i) gChooserOrder.push_back(int16_t(i));
  SortOrder();
  ApplyFilter();
}

const std::vector<int16_t>& Rows() {
  FollowTable();
  // The reference stays valid only until the next call that rebuilds the vectors.
  return gFilterActive ? gChooserFilter : gChooserOrder;
}

uint32_t EncodeColumn(int32_t column) { return column < 0 ? 0 : uint32_t(column) + kColumnBase; }

int32_t DecodeColumn(uint32_t value) {
  // Anything outside 1024 to 1030 decodes as -1 ("never sorted"); a stored 0 therefore decodes as
  // -1.
  return value >= kColumnBase && value < kColumnBase + kChooserColumns ? int32_t(value - kColumnBase) : -1;
}

}  // namespace

void WriteChooserSettingsImage(const ChooserSettings& settings, uint8_t image[kChooserSettingsBytes]) {
  // The memset leaves the eight trailing bytes from offset 30 at zero.
  std::memset(image, 0, kChooserSettingsBytes);
  // Writing 1 here makes a later read set loaded to true.
  WriteU32BE(image, 1);
  WriteU32BE(image + 4, EncodeColumn(settings.sortColumn));
  image[8] = settings.descending ? 1 : 0;
  image[9] = settings.viewMode;
  for (int32_t c = 0; c < kChooserColumns; ++c) WriteU16BE(image + 10 + 2 * c, uint16_t(settings.widths[c]));
  WriteU16BE(image + 24, uint16_t(settings.scroll));
  WriteU32BE(image + 26, EncodeColumn(settings.previousColumn));
}

ChooserSettings ReadChooserSettingsImage(const uint8_t* image, int32_t length) {
  ChooserSettings settings;
  // Only 30 bytes are required, so an image without the reserved tail still reads; anything
  // shorter gives the defaults with loaded still false.
  if (!image || length < kChooserSettingsBytes - 8) return settings;
  settings.loaded = ReadU32BE(image) != 0;
  settings.sortColumn = DecodeColumn(ReadU32BE(image + 4));
  settings.descending = image[8] != 0;
  // A view mode of 0 or above 4 falls back to grouping by category.
  settings.viewMode = image[9] >= 1 && image[9] <= 4 ? image[9] : uint8_t(kGroupByCategory);
  for (int32_t c = 0; c < kChooserColumns; ++c)
    settings.widths[c] = std::max<int16_t>(kMinChooserColumnWidth, int16_t(ReadU16BE(image + 10 + 2 * c)));
  settings.scroll = std::max<int16_t>(0, int16_t(ReadU16BE(image + 24)));
  settings.previousColumn = DecodeColumn(ReadU32BE(image + 26));
  return settings;
}

void LoadChooserSettings(bool force) {
  // loaded is set even when the preferences file or the resource is missing, so a failed read is
  // not retried unless force is set.
  if (gChooserSettings.loaded && !force) return;
  ChooserSettings settings;
  if (UsePrefsResFile() == noErr) {
    if (Handle h = Get1Resource(kSettingsResType, kChooserSettingsResId)) {
      HLock(h);
      settings = ReadChooserSettingsImage(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)));
      HUnlock(h);
    }
    // Switches back to the application's resource file after reading from the preferences file.
    UseAppResFile();
  }
  settings.loaded = true;
  gChooserSettings = settings;
}

OSErr SaveChooserSettings() {
  // The handle is cleared so the image's unused bytes are zero.
  Handle h = NewHandleClear(kChooserSettingsBytes);
  if (!h) return memFullErr;
  WriteChooserSettingsImage(gChooserSettings, reinterpret_cast<uint8_t*>(*h));
  OSErr err = WriteBMIDResource(&h, kChooserSettingsResId, kSettingsName, true);
  DisposeHandle(h);
  UseAppResFile();
  return err;
}

// Returns one name per table index; a name changes only when its product key is shared by plug-ins
// of different shown kinds.
std::vector<std::string> PluginMenuNames() {
  const int32_t count = CountPlugins();
  std::vector<std::string> names(size_t(std::max(count, 0)));
  std::vector<std::string> keys(names.size());
  for (int32_t i = 0; i < count; ++i) {
    PluginInfo* entry = PluginInfoAt(i);
    Str255 shown, product;
    PluginShownName(entry, shown);
    names[size_t(i)].assign(reinterpret_cast<const char*>(shown + 1), shown[0]);
    // The product part: one package's LV2 may name its maker where its VST does not.
    GetChooserCellText(i, kChooserColumnProduct, product);
    // Failed entries and empty products get an empty key, so they are never grouped and keep their
    // plain name.
    if (entry->failure == noErr && product[0] != 0) keys[size_t(i)] = Upper(product);
  }
  // Indexes of listed plug-ins by name, so that each name's plug-ins lie side by side.
  std::vector<int32_t> byName;
  for (int32_t i = 0; i < count; ++i)
    if (!keys[size_t(i)].empty()) byName.push_back(i);
  std::stable_sort(byName.begin(), byName.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
  // Each pass covers one run of equal keys, from "from" up to "to" minus 1.
  for (size_t from = 0, to = 0; from < byName.size(); from = to) {
    to = from + 1;
    bool kinds = false;
    const int16_t kind = ShownKindItem(PluginInfoAt(byName[from]));
    for (; to < byName.size() && keys[size_t(byName[to])] == keys[size_t(byName[from])]; ++to)
      kinds |= ShownKindItem(PluginInfoAt(byName[to])) != kind;
    if (!kinds) continue;
    for (size_t n = from; n < to; ++n) {
      Str255 kindText;
      GetChooserCellText(byName[n], kChooserColumnKind, kindText);
      std::string& name = names[size_t(byName[n])];
      name += " (" + std::string(reinterpret_cast<const char*>(kindText + 1), kindText[0]) + ")";
      // The cut keeps the name within Pascal-string length.
      if (name.size() > 255) name.resize(255);
    }
  }
  return names;
}

// Worked examples: 0x0234 gives "2.3.4" and 0x0230 gives "2.3".
void FormatPluginVersion(uint32_t v, Str255 out) {
  char text[32];
  int length = 0;
  if ((v >> 16) & 0xff) length = std::snprintf(text, sizeof text, "%u", (v >> 16) & 0xff);
  length += std::snprintf(text + length, sizeof text - size_t(length), "%u.%u", (v >> 8) & 0xf, (v >> 4) & 0xf);
  if (v & 0xf) std::snprintf(text + length, sizeof text - size_t(length), ".%u", v & 0xf);
  TextToPascal(text, out, 255);
}

void GetChooserCellText(int32_t index, int32_t column, Str255 text) {
  text[0] = 0;
  PluginInfo* entry = PluginInfoAt(index);
  if (!entry) return;
  Str255 other;
  char buffer[64];
  switch (column) {
    case kChooserColumnVendor: PluginShownParts(entry, text, other); break;
    case kChooserColumnProduct: PluginShownParts(entry, other, text); break;
    case kChooserColumnKind: GetIndString(text, kKindList, ShownKindItem(entry)); break;
    case kChooserColumnCategory: GetCategoryName(entry->category, text); break;
    case kChooserColumnVersion:
      if (entry->version != 0) FormatPluginVersion(entry->version, text);
      break;
    case kChooserColumnFirstSeen: {
      // A firstSeen of 0 means no date was recorded, so the cell stays empty.
      if (entry->firstSeen == 0.0) break;
      std::time_t when = std::time_t(entry->firstSeen + kSecondsFrom1970To2001);
      std::tm local{};
      // strftime returns 0 when the date does not fit the buffer, and the cell then stays empty.
      if (localtime_r(&when, &local) && std::strftime(buffer, sizeof buffer, "%x", &local) > 0)
        TextToPascal(buffer, text, 255);
      break;
    }
    case kChooserColumnLoads:
      if (entry->loadCount != 0) {
        std::snprintf(buffer, sizeof buffer, "%u", entry->loadCount);
        TextToPascal(buffer, text, 255);
      }
      break;
    default: break;
  }
}

bool AssignCategoriesFromNames() {
  std::vector<std::string> names;
  // Item n + 2 of list 211 names category n, so names[k] belongs to category k + 1; the loop stops
  // at the first empty item.
  for (uint32_t n = 1;; ++n) {
    Str255 name;
    GetIndString(name, kCategoryList, int16_t(n + 2));
    if (name[0] == 0) break;
    names.push_back(Upper(name));
  }
  bool changed = false;
  for (int32_t i = 0, count = CountPlugins(); i < count; ++i) {
    PluginInfo* entry = PluginInfoAt(i);
    // Only uncategorised entries are given a category, and the first category name in list order
    // that matches wins.
    if (entry->category != 0) continue;
    std::string name = Upper(entry->name);
    for (size_t n = 0; n < names.size(); ++n) {
      // Category names that are empty or begin with '(' never match; for example, "PLATE REVERB"
      // containing names[4] "REVERB" gets category 5.
      if (names[n].empty() || names[n][0] == '(' || name.find(names[n]) == std::string::npos) continue;
      entry->category = uint32_t(n + 1);
      changed = true;
      break;
    }
  }
  return changed;
}

int32_t ComparePluginsForSort(int32_t column, int32_t a, int32_t b) {
  int32_t result = CompareColumn(column, a, b);
  int32_t previous = gChooserSettings.previousColumn;
  // The previous column breaks ties only when it differs from the current one.
  if (result == 0 && previous >= 0 && previous != column) result = CompareColumn(previous, a, b);
  // Negating the whole result means the tie-break also turns round when sorting descending.
  return gChooserSettings.descending ? -result : result;
}

void SortPluginChooser(int32_t column) {
  // A column outside 0 to 6 leaves everything unchanged.
  if (column < 0 || column >= kChooserColumns) return;
  FollowTable();
  if (gChooserSettings.sortColumn == column) {
    gChooserSettings.descending = !gChooserSettings.descending;
  } else {
    // The column being left becomes the tie-break, but only if one was set.
    if (gChooserSettings.sortColumn >= 0) gChooserSettings.previousColumn = gChooserSettings.sortColumn;
    gChooserSettings.sortColumn = column;
    gChooserSettings.descending = false;
  }
  SortOrder();
  ApplyFilter();
}

void ResortPluginChooser() {
  FollowTable();
  SortOrder();
  ApplyFilter();
}

void RebuildChooserOrder(int32_t mode) {
  // Clearing the order makes FollowTable rebuild it from index 0.
  gChooserOrder.clear();
  gChooserFilter.clear();
  gFilterActive = false;
  if (mode == 1 || mode == 2) LoadChooserSettings(mode == 2);
  // Names are turned into categories before the sort, so a sort by category sees them.
  AssignCategoriesFromNames();
  FollowTable();
}

int32_t CountChooserOrder() {
  FollowTable();
  return int32_t(gChooserOrder.size());
}

int32_t ChooserOrderAt(int32_t n) {
  FollowTable();
  // Returns -1 for any n outside the order.
  return n >= 0 && n < int32_t(gChooserOrder.size()) ? gChooserOrder[size_t(n)] : -1;
}

int32_t CountChooserRows() { return int32_t(Rows().size()); }

int32_t ChooserRowIndex(int32_t row) {
  const auto& rows = Rows();
  return row >= 0 && row < int32_t(rows.size()) ? rows[size_t(row)] : -1;
}

// A linear search that returns -1 when the index is filtered out or not in the table.
int32_t ChooserRowOf(int32_t index) {
  const auto& rows = Rows();
  auto at = std::find(rows.begin(), rows.end(), int16_t(index));
  return at == rows.end() ? -1 : int32_t(at - rows.begin());
}

void FilterPluginChooser(const std::string& text) {
  // FollowTable may already run ApplyFilter if the table grew; the second call rebuilds the same
  // result.
  gSearchText = text;
  FollowTable();
  ApplyFilter();
}

int32_t TypeSelectRow(const std::string& text) {
  if (text.empty()) return -1;
  std::string wanted = Upper(text);
  // Vendor and category sorts search their own column; every other sort searches the product.
  int32_t column = gChooserSettings.sortColumn == kChooserColumnCategory ? kChooserColumnCategory
                   : gChooserSettings.sortColumn == kChooserColumnVendor ? kChooserColumnVendor
                                                                          : kChooserColumnProduct;
  const auto& rows = Rows();
  for (size_t row = 0; row < rows.size(); ++row) {
    Str255 cell;
    GetChooserCellText(rows[row], column, cell);
    // This is a prefix match: a cell shorter than the typed text never matches.
    if (Upper(cell).compare(0, wanted.size(), wanted) == 0) return int32_t(row);
  }
  return -1;
}

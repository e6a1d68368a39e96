// The jukebox's settings file: a file written reads back field by field (the list, every
// entry's alias, the play order, the record's words), files of the older versions 3, 4 and 5
// load with their fields in place (296-byte entries widened, colours only from version 5, the
// old list and order flags), and a damaged file is refused whole: nothing is handed back, so
// the jukebox keeps what it had. An order that does not name every entry once is dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_settings_file.h"
#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "tests/test_support.h"

namespace {

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

void SetText(unsigned char* field, const std::string& text) {
  field[0] = uint8_t(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void PutU32(std::vector<uint8_t>* b, uint32_t v) {
  uint8_t x[4];
  WriteU32BE(x, v);
  b->insert(b->end(), x, x + 4);
}

// One stored entry of entryBytes bytes: title, seconds, year and flags at their offsets.
std::vector<uint8_t> StoredEntry(int32_t entryBytes, const std::string& title, uint8_t flags, int32_t year) {
  std::vector<uint8_t> e(size_t(entryBytes), 0);
  e[kJukeboxFlagsAt] = flags;
  e[kJukeboxMinutesAt] = 3;
  e[kJukeboxSecondsAt] = 5;
  SetText(e.data() + kJukeboxTitleAt, title);
  WriteU32BE(e.data() + kJukeboxYearAt, uint32_t(year));
  WriteU32BE(e.data() + kJukeboxFormatAt, FourCC("AIFF"));
  if (entryBytes > kJukeboxOldEntryBytes) WriteU32BE(e.data() + kJukeboxSpareAt, 0);
  return e;
}

// A file of an older version (3, 4 or 5) as those versions wrote it: the 640-byte record with
// the list and order flags at 8 and 16, then the 296-byte entries and the order.
std::vector<uint8_t> OlderFile(int32_t version, const std::vector<std::vector<uint8_t>>& entries,
                               const std::vector<int16_t>& order) {
  std::vector<uint8_t> b(kJukeboxOldRecordBytes, 0);
  WriteU32BE(b.data(), uint32_t(version));
  WriteU32BE(b.data() + 8, entries.empty() ? 0 : 1);
  WriteU32BE(b.data() + 16, order.empty() ? 0 : 1);
  WriteU32BE(b.data() + 12, 4);    // sort column
  WriteU32BE(b.data() + 20, 1);    // current row
  WriteU32BE(b.data() + 24, 31);   // column 0's width
  WriteU16BE(b.data() + 88, 0x4941);
  WriteU32BE(b.data() + 92, 0x112233);  // the first colour (only version 5 has colours)
  WriteU32BE(b.data() + 120, uint32_t(entries.size()));
  SetText(b.data() + 124, "bl");
  SetText(b.data() + 380, "Geneva");
  WriteU16BE(b.data() + 636, 11);
  if (!entries.empty()) {
    PutU32(&b, uint32_t(entries.size() * entries[0].size()));
    for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  }
  if (!order.empty()) {
    PutU32(&b, uint32_t(order.size() * 2));
    for (int16_t v : order) {
      b.push_back(uint8_t(uint16_t(v) >> 8));
      b.push_back(uint8_t(v));
    }
  }
  return b;
}

class JukeboxSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { DisposeJukeboxList(); }
  void TearDown() override {
    DisposeJukeboxSettingsContent(&content_);
    DisposeJukeboxList();
  }
  // A file's specification (of a file that need not exist yet).
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    OSErr err = PathToSpec(folder_.File(name), &spec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return spec;
  }
  OSErr Read(const std::vector<uint8_t>& bytes) {
    WriteBytes(folder_.File("settings"), bytes);
    FSSpec spec = Spec("settings");
    DisposeJukeboxSettingsContent(&content_);
    return ReadJukeboxSettingsFile(&spec, &content_);
  }
  JukeboxEntryView Entry(int32_t i) { return JukeboxEntryView(reinterpret_cast<uint8_t*>(*content_.list) + i * kJukeboxEntryBytes); }
  std::vector<int16_t> Order() {
    std::vector<int16_t> v;
    for (Size i = 0; content_.order && i < GetHandleSize(content_.order) / 2; ++i)
      v.push_back(ReadI16BE(reinterpret_cast<const uint8_t*>(*content_.order) + 2 * i));
    return v;
  }
  // Entries in the jukebox's list, each with an alias of a file of its own.
  void MakeList(const std::vector<std::string>& titles) {
    for (const std::string& t : titles) {
      WriteBytes(folder_.File(t + ".aif"), {1, 2, 3});
      FSSpec file = Spec(t + ".aif");
      int32_t entry = GrowJukeboxList();
      ASSERT_GE(entry, 0);
      JukeboxEntryView e(reinterpret_cast<uint8_t*>(*gJukeboxList) + entry * kJukeboxEntryBytes);  // not counted yet
      e.SetSpec(&file);
      SetText(e.Title(), t);
      e.SetYear(1990 + entry);
      AliasHandle alias;
      ASSERT_EQ(NewAliasMinimal(&file, &alias), noErr);
      e.SetAlias(alias);
      InsertJukeboxRow(entry, -1);
    }
  }

  zarin_test::TempFolder folder_;
  JukeboxSettingsContent content_;
};

TEST_F(JukeboxSettingsFile, AFileWrittenReadsBackFieldByField) {
  MakeList({"alpha", "beta", "gamma"});
  // A play order other than the list's, and the last entry hidden behind the shown ones.
  SetJukeboxOrderAt(gJukeboxOrder, 0, 1);
  SetJukeboxOrderAt(gJukeboxOrder, 1, 0);
  JukeboxEntryAt(2).SetFlags(kJukeboxHidden);
  gJukeboxRowCount = 2;
  JukeboxSettingsRecord r;
  r.sortColumn = -1;
  r.currentRow = 1;
  for (int i = 0; i < 12; ++i) r.columnWidths[i] = 10 * i + 3;
  r.displayFlags = 0xC1E5;
  r.colors[0] = 0x010203;
  r.colors[3] = 0xFFEEDD;
  r.rowCount = 2;
  SetText(r.searchText, "be ta");
  SetText(r.fontName, "Liberation Sans");
  r.fontSize = 13;
  r.fontStyle = 2;
  r.listPresent = r.orderPresent = true;
  FSSpec file = Spec("written");
  ASSERT_EQ(WriteJukeboxSettingsFile(&file, r), noErr);

  ASSERT_EQ(ReadJukeboxSettingsFile(&file, &content_), noErr);
  const JukeboxSettingsRecord& got = content_.record;
  EXPECT_EQ(got.version, 6);
  EXPECT_EQ(got.sortColumn, -1);
  EXPECT_EQ(got.currentRow, 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got.columnWidths[i], 10 * i + 3);
  EXPECT_EQ(got.displayFlags, 0xC1E5);
  EXPECT_EQ(got.colors[0], 0x010203u);
  EXPECT_EQ(got.colors[3], 0xFFEEDDu);
  EXPECT_EQ(got.rowCount, 2);
  EXPECT_EQ(Text(got.searchText), "be ta");
  EXPECT_EQ(Text(got.fontName), "Liberation Sans");
  EXPECT_EQ(got.fontSize, 13);
  EXPECT_EQ(got.fontStyle, 2);
  ASSERT_EQ(content_.entryCount, 3);
  EXPECT_EQ(Order(), (std::vector<int16_t>{1, 0, 2}));
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(Entry(i).Title()), Text(JukeboxEntryAt(i).Title()));
    EXPECT_EQ(Entry(i).Year(), 1990 + i);
    EXPECT_EQ(Entry(i).Flags(), JukeboxEntryAt(i).Flags());
    // The alias read is a handle of its own that finds the entry's file again.
    ASSERT_TRUE(Entry(i).Alias());
    EXPECT_NE(Entry(i).Alias().id, JukeboxEntryAt(i).Alias().id);
    FSSpec target;
    Boolean changed = false;
    ASSERT_EQ(ResolveAlias(nullptr, Entry(i).Alias(), &target, &changed), noErr);
    EXPECT_EQ(Text(target.name), Text(JukeboxEntryAt(i).Title()) + ".aif");
  }
  // The file never holds a handle's value: the alias word says only that an alias follows.
  std::ifstream in(folder_.File("written"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), size_t(kJukeboxSettingsRecordBytes + 4 + kJukeboxEntryBytes));
  EXPECT_EQ(ReadU32BE(bytes.data() + kJukeboxSettingsRecordBytes + 4 + kJukeboxAliasAt), 1u);
  EXPECT_EQ(ReadU32BE(bytes.data() + 640), 1u);
  EXPECT_EQ(ReadU32BE(bytes.data() + 648), 1u);
}

TEST_F(JukeboxSettingsFile, EachOlderVersionLoadsWithItsFieldsInPlace) {
  std::vector<std::vector<uint8_t>> entries = {StoredEntry(kJukeboxOldEntryBytes, "one", 0, 1971),
                                               StoredEntry(kJukeboxOldEntryBytes, "two", kJukeboxMarked, 1972)};
  struct Case {
    int32_t version;
    bool listTaken;
    uint32_t firstColour;
  } cases[] = {{5, true, 0x112233}, {4, true, 0}, {3, false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    ASSERT_EQ(Read(OlderFile(k.version, entries, {1, 0})), noErr);
    EXPECT_EQ(content_.record.version, k.version);
    EXPECT_EQ(content_.record.colors[0], k.firstColour);
    if (!k.listTaken) {
      EXPECT_FALSE(content_.list);
      EXPECT_EQ(Text(content_.record.fontName), "");
      continue;
    }
    EXPECT_EQ(content_.record.sortColumn, 4);
    EXPECT_EQ(content_.record.currentRow, 1);
    EXPECT_EQ(content_.record.columnWidths[0], 31);
    EXPECT_EQ(content_.record.displayFlags, 0x4941);
    EXPECT_EQ(Text(content_.record.searchText), "bl");
    EXPECT_EQ(Text(content_.record.fontName), "Geneva");
    EXPECT_EQ(content_.record.fontSize, 11);
    ASSERT_EQ(content_.entryCount, 2);
    // Each 296-byte entry keeps its fields; the two new bytes are 0.
    EXPECT_EQ(Text(Entry(0).Title()), "one");
    EXPECT_EQ(Text(Entry(1).Title()), "two");
    EXPECT_EQ(Entry(1).Year(), 1972);
    EXPECT_EQ(Entry(1).Flags(), kJukeboxMarked);
    EXPECT_EQ(Entry(1).DurationSeconds(), 185u);
    EXPECT_EQ(Entry(1).Format(), FourCC("AIFF"));
    EXPECT_EQ(ReadU16BE(reinterpret_cast<const uint8_t*>(*content_.list) + kJukeboxEntryBytes + 296), 0);
    EXPECT_EQ(Order(), (std::vector<int16_t>{1, 0}));
  }
}

TEST_F(JukeboxSettingsFile, APresenceWordOfZeroGivesWayToTheWordAfterIt) {
  std::vector<uint8_t> b(kJukeboxSettingsRecordBytes, 0);
  WriteU32BE(b.data(), 6);
  WriteU32BE(b.data() + 644, 0x1234);  // the list presence word's second word
  std::vector<uint8_t> e = StoredEntry(kJukeboxEntryBytes, "late", 0, 0);
  PutU32(&b, uint32_t(e.size()));
  b.insert(b.end(), e.begin(), e.end());
  ASSERT_EQ(Read(b), noErr);
  ASSERT_EQ(content_.entryCount, 1);
  EXPECT_EQ(Text(Entry(0).Title()), "late");
  EXPECT_FALSE(content_.order);
}

TEST_F(JukeboxSettingsFile, ADamagedFileIsRefusedWholeAndHandsBackNothing) {
  auto v6 = [](const std::vector<std::vector<uint8_t>>& blocks, bool order) {
    std::vector<uint8_t> b(kJukeboxSettingsRecordBytes, 0);
    WriteU32BE(b.data(), 6);
    WriteU32BE(b.data() + 640, 1);
    WriteU32BE(b.data() + 648, order ? 1 : 0);
    for (const auto& block : blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
  };
  std::vector<uint8_t> entry = StoredEntry(kJukeboxEntryBytes, "x", 0, 0);
  std::vector<uint8_t> sized;
  PutU32(&sized, uint32_t(entry.size()));
  sized.insert(sized.end(), entry.begin(), entry.end());
  std::vector<uint8_t> withAlias = sized;
  WriteU32BE(withAlias.data() + 4 + kJukeboxAliasAt, 0xDEADBEEF);  // an alias follows...
  std::vector<uint8_t> aliasPastEnd;
  PutU32(&aliasPastEnd, 5000);  // ...whose count runs past the file
  std::vector<uint8_t> countPastEnd;
  PutU32(&countPastEnd, 0x7FFFFFF0);
  std::vector<uint8_t> notWhole;
  PutU32(&notWhole, uint32_t(entry.size() - 2));
  notWhole.insert(notWhole.end(), entry.begin(), entry.end() - 2);
  std::vector<uint8_t> version7(kJukeboxSettingsRecordBytes, 0);
  WriteU32BE(version7.data(), 7);
  std::vector<uint8_t> version2(kJukeboxSettingsRecordBytes, 0);
  WriteU32BE(version2.data(), 2);
  std::vector<uint8_t> shortRecord(600, 0);
  WriteU32BE(shortRecord.data(), 6);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSErr expected;
  } cases[] = {
      {"a list count past the end", v6({countPastEnd}, false), kJukeboxSettingsDamaged},
      {"a list of part of an entry", v6({notWhole}, false), kJukeboxSettingsDamaged},
      {"an alias past the end", v6({withAlias, aliasPastEnd}, false), kJukeboxSettingsDamaged},
      {"an order announced and missing", v6({sized}, true), kJukeboxSettingsDamaged},
      {"a record cut short", shortRecord, kJukeboxSettingsDamaged},
      {"version 7", version7, paramErr},
      {"version 2", version2, paramErr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(Read(k.bytes), k.expected);
    EXPECT_FALSE(content_.list);
    EXPECT_FALSE(content_.order);
    EXPECT_EQ(content_.entryCount, 0);
  }
}

TEST_F(JukeboxSettingsFile, AnOrderThatDoesNotNameEveryEntryOnceIsDropped) {
  std::vector<std::vector<uint8_t>> three = {StoredEntry(kJukeboxOldEntryBytes, "a", 0, 0),
                                             StoredEntry(kJukeboxOldEntryBytes, "b", kJukeboxHidden, 0),
                                             StoredEntry(kJukeboxOldEntryBytes, "c", 0, 0)};
  struct Case {
    const char* what;
    std::vector<int16_t> order;
    bool kept;
  } cases[] = {
      {"sound", {2, 0, 1}, true},
      {"an entry twice", {0, 0, 1}, false},
      {"an index past the list", {0, 2, 7}, false},
      {"a negative index", {0, -1, 1}, false},
      {"too short", {0, 2}, false},
      {"a hidden entry among the shown", {0, 1, 2}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(Read(OlderFile(5, three, k.order)), noErr);
    EXPECT_EQ(content_.entryCount, 3);
    EXPECT_EQ(Order(), k.kept ? k.order : std::vector<int16_t>());
  }
}

}  // namespace

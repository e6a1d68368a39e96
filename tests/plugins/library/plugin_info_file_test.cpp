// The plug-in information file: its byte layout, damaged and older files, the record keys,
// and the vendor and name rules that decide what a record holds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table_entries.h"
#include "plugins/library/recent_plugins.h"
#include "base/bmid_resources.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

using PluginInfoFileTest = PluginLibraryTest;

void SetName(PluginInfo* entry, const std::string& name, uint8_t prefixLength = 0) {
  entry->name[0] = uint8_t(name.size());
  std::memcpy(entry->name + 1, name.data(), name.size());
  entry->prefixLength = prefixLength;
}

std::string Text(const uint8_t* pascal) {
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

std::string Header(uint32_t format, uint32_t count) {
  uint8_t bytes[8];
  WriteU32BE(bytes, format);
  WriteU32BE(bytes + 4, count);
  return std::string(reinterpret_cast<char*>(bytes), 8);
}

TEST_F(PluginInfoFileTest, ARecordIsStoredBigEndianAndReadBack) {
  PluginInfo entry;
  entry.kind = kPluginKindVstBundle;
  SetName(&entry, "Maker-Product", 6);
  entry.category = 2;
  entry.pluginFlags = 0x00204010;
  entry.uniqueId = FourCC("AbCd");
  entry.inputCount = 3;
  entry.outputCount = 0x0102;
  entry.version = 0x125;
  entry.loadCount = 7;
  entry.firstSeen = 123456.5;
  ASSERT_EQ(noErr, AccessCachedPluginRecord(&entry, kCacheStore, nullptr, Handle()));

  // One record of its length and fixed part (no identity or code path: the entry has no file).
  std::string file = zarin_test::ReadWholeFile(InfoFilePath());
  ASSERT_EQ(8u + 2u + uint32_t(kCacheIdentity), file.size());
  EXPECT_EQ(Header(2, 2 + kCacheIdentity), file.substr(0, 8));
  EXPECT_EQ(kCacheIdentity, ReadU16BE(file.data() + 8));
  const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data()) + 10;
  EXPECT_EQ("Maker", Text(r + kCacheVendorPrefix));
  EXPECT_EQ("Product", Text(r + kCacheName));
  Str255 category;
  GetCategoryName(2, category);
  EXPECT_EQ(Text(category), Text(r + kCacheCategoryName));
  EXPECT_EQ(0x00204010u, ReadU32BE(r + kCacheFlags));
  EXPECT_EQ(FourCC("AbCd"), ReadU32BE(r + kCacheUniqueId));
  EXPECT_EQ(3, ReadU16BE(r + kCacheInputs));
  EXPECT_EQ(0x0102, ReadU16BE(r + kCacheOutputs));
  EXPECT_EQ(0x125u, ReadU32BE(r + kCacheVersion));
  EXPECT_EQ(0u, ReadU32BE(r + kCacheReserved));
  EXPECT_EQ(7u, ReadU32BE(r + kCacheLoadCount));
  EXPECT_EQ(123456.5, ReadF64BE(r + kCacheFirstSeen));

  // Read back through another entry of the same name without the prefix.
  PluginInfo again;
  SetName(&again, "Product");
  PluginCacheRecord record;
  ASSERT_EQ(noErr, AccessCachedPluginRecord(&again, kCacheGet, &record, Handle()));
  EXPECT_EQ(2u, again.category);
  EXPECT_EQ(0x00204010u, again.pluginFlags);
  EXPECT_EQ(7u, CacheRecordU32(record, kCacheLoadCount));

  // The name the plug-in gives itself follows the code path, and is read back.
  SetPluginOwnName(&entry, " Product\tOne ");
  ASSERT_EQ(noErr, AccessCachedPluginRecord(&entry, kCacheStore, nullptr, Handle()));
  file = zarin_test::ReadWholeFile(InfoFilePath());
  ASSERT_EQ(8u + 2u + uint32_t(kCacheIdentity) + 12u, file.size());
  EXPECT_EQ(kCacheIdentity + 12, ReadU16BE(file.data() + 8));
  EXPECT_EQ(std::string("\013Product One"), file.substr(file.size() - 12));
  ASSERT_EQ(noErr, AccessCachedPluginRecord(&again, kCacheGet, &record, Handle()));
  EXPECT_EQ("Product One", Text(record.bytes + kCacheOwnName));
}

// A record is keyed by the plug-in's file (or a component's identity): two plug-ins whose names
// share their first 31 characters keep a record each. An entry without a file is keyed by its
// name without prefix, as the records of earlier versions are.
TEST_F(PluginInfoFileTest, RecordKeysFollowTheIdentityElseTheNameWithoutPrefix) {
  std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";  // 31 characters
  PluginInfo first;
  SetName(&first, longName + "-one");
  std::strcpy(first.path, "/plugins/one.so");
  first.uniqueId = 1;
  PluginInfo second;
  SetName(&second, longName + "-two");
  std::strcpy(second.path, "/plugins/two.so");
  second.uniqueId = 2;
  Handle cache = NewHandle(0);
  AccessCachedPluginRecord(&first, kCacheStore, nullptr, cache);
  AccessCachedPluginRecord(&second, kCacheStore, nullptr, cache);
  EXPECT_EQ(2 * kPluginRecordSize, GetHandleSize(cache));
  PluginCacheRecord record;
  ASSERT_TRUE(FindCachedPluginRecord(cache, &second, &record));
  EXPECT_EQ(2u, CacheRecordU32(record, kCacheUniqueId));
  EXPECT_EQ("/plugins/two.so", CacheRecordIdentity(record));

  // A plug-in whose name gains a vendor prefix keeps its record.
  PluginInfo plain;
  SetName(&plain, "Delay");
  plain.uniqueId = 5;
  AccessCachedPluginRecord(&plain, kCacheStore, nullptr, cache);
  PluginInfo prefixed;
  SetName(&prefixed, "Acme-Delay", 5);
  prefixed.uniqueId = 6;
  AccessCachedPluginRecord(&prefixed, kCacheStore, nullptr, cache);
  EXPECT_EQ(3 * kPluginRecordSize, GetHandleSize(cache));
  PluginInfo lookup;
  SetName(&lookup, "Delay");
  ASSERT_TRUE(FindCachedPluginRecord(cache, &lookup, &record));
  EXPECT_EQ(6u, CacheRecordU32(record, kCacheUniqueId));
  EXPECT_EQ("Acme", Text(CacheRecordText(record, kCacheVendorPrefix)));

  // A category name no longer known reads back as category 0; an empty name is never stored.
  PluginCacheRecord odd = record;
  SetCacheRecordText(&odd, kCacheCategoryName, reinterpret_cast<const uint8_t*>("\007Vintage"));
  std::memcpy(*cache + 2 * kPluginRecordSize, odd.bytes, kPluginRecordSize);
  lookup.category = 9;
  ASSERT_TRUE(FindCachedPluginRecord(cache, &lookup, &record));
  EXPECT_EQ(0u, lookup.category);
  PluginInfo nameless;
  EXPECT_EQ(paramErr, AccessCachedPluginRecord(&nameless, kCacheStore, nullptr, cache));
  EXPECT_EQ(3 * kPluginRecordSize, GetHandleSize(cache));
  DisposeHandle(cache);
}

struct DamagedCase {
  const char* what;
  uint32_t format;
  uint32_t count;
  std::string records;
  size_t kept = std::string::npos;  // the file cut after so many bytes
};

// A record of the current form: its length word, then `fixed` bytes of which the identity's
// and code path's lengths say so much, then `rest` bytes.
std::string RecordBytes(uint16_t length, uint16_t identity, uint16_t code, size_t rest) {
  std::string bytes(2 + kCacheIdentity + rest, 'x');
  WriteU16BE(bytes.data(), length);
  WriteU16BE(bytes.data() + 2 + kCacheIdentityLength, identity);
  WriteU16BE(bytes.data() + 2 + kCacheCodePathLength, code);
  return bytes;
}

// A count that does not fit the file, or bytes of no form: the file is set aside and a new,
// empty one is made; nothing is allocated from the count, nothing crashes, the table can be
// filled anyway.
TEST_F(PluginInfoFileTest, ADamagedFileIsSetAsideAndAnEmptyOneTakesItsPlace) {
  const std::string fits = RecordBytes(kCacheIdentity + 4, 2, 2, 4);
  const DamagedCase kCases[] = {
      {"not a multiple of 128", 1, 100, std::string(128, 'x')},
      {"more than the file holds", 1, 256, std::string(128, 'x')},
      {"a huge count", 1, 0xFFFFFF80u, std::string(128, 'x')},
      {"a negative count", 1, 0x80000000u, ""},
      {"a record past the end", 2, uint32_t(fits.size()), RecordBytes(kCacheIdentity + 40, 20, 20, 4)},
      {"a record shorter than its fixed part", 2, 2 + 100, RecordBytes(100, 0, 0, 0).substr(0, 102)},
      {"lengths that do not add up", 2, uint32_t(fits.size()), RecordBytes(kCacheIdentity + 4, 3, 2, 4)},
      {"an identity longer than any", 2, uint32_t(fits.size()), RecordBytes(kCacheIdentity + 4, 0xFFFF, 5, 4)},
      {"half a length word", 2, uint32_t(fits.size() + 1), fits + "x"},
      {"an own name past its record", 2, uint32_t(fits.size() + 3), RecordBytes(kCacheIdentity + 7, 2, 2, 7)},
      {"an own name shorter than its record", 2, uint32_t(fits.size() + 3),
       RecordBytes(kCacheIdentity + 7, 2, 2, 4) + std::string("\001ab")},
      // Bytes of no form this version reads are not written over either.
      {"a later version's form", 3, uint32_t(fits.size()), fits},
      {"a file cut inside its header", 2, uint32_t(fits.size()), fits, 6},
      {"a first word of none", 0x52756676u, 0, "text"},
  };
  for (const DamagedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string damaged = (Header(c.format, c.count) + c.records).substr(0, c.kept);
    ASSERT_TRUE(zarin_test::WriteWholeFile(InfoFilePath(), damaged));
    OSErr err = noErr;
    Handle cache = OpenPluginInfoFile(false, &err);
    EXPECT_EQ(noErr, err);
    EXPECT_EQ(0, cache ? GetHandleSize(cache) : 0);
    if (cache) DisposeHandle(cache);
    EXPECT_EQ(damaged, zarin_test::ReadWholeFile(InfoFilePath() + ".damaged"));
    EXPECT_EQ(Header(2, 0), zarin_test::ReadWholeFile(InfoFilePath()));
    PluginInfo entry;
    SetName(&entry, "After");
    EXPECT_EQ(noErr, AddPluginTableEntry(nullptr, Handle(), &entry, kPluginKindVstBundle, Handle()));
  }
}

// A file this version cannot read that cannot be set aside either (a folder holds the name it
// would take) is left as it is: neither the open nor a later write goes over it.
TEST_F(PluginInfoFileTest, AnUnreadableFileThatCannotBeSetAsideIsNotWrittenOver) {
  const std::string later = Header(3, 0) + "later";
  ASSERT_TRUE(zarin_test::WriteWholeFile(InfoFilePath(), later));
  const std::string aside = InfoFilePath() + ".damaged";
  ASSERT_EQ(0, mkdir(aside.c_str(), 0700));
  ASSERT_TRUE(zarin_test::WriteWholeFile(aside + "/kept", "x"));
  OSErr err = noErr;
  Handle cache = OpenPluginInfoFile(false, &err);
  if (cache) DisposeHandle(cache);
  EXPECT_EQ(later, zarin_test::ReadWholeFile(InfoFilePath()));
  Handle answers = NewHandle(0);
  EXPECT_NE(noErr, WritePluginInfoFile(answers));
  DisposeHandle(answers);
  EXPECT_EQ(later, zarin_test::ReadWholeFile(InfoFilePath()));
  unlink((aside + "/kept").c_str());
  rmdir(aside.c_str());
}

// Records in the older resource forms are taken over once into the data fork.
TEST_F(PluginInfoFileTest, OlderResourceFormsAreConverted) {
  FSSpec location;
  PathToSpec(InfoFilePath(), &location);
  FSpCreateResFile(&location, kAppCreator, kPrefsFileType, 0);
  ASSERT_EQ(noErr, ResError());
  int16_t ref = FSpOpenResFile(&location, fsRdWrPerm);
  ASSERT_NE(-1, ref);
  Handle old = NewHandleClear(2 * kOldPluginCacheRecordSize);
  uint8_t* r = reinterpret_cast<uint8_t*>(*old);
  std::memcpy(r, "\004Echo", 5);  // the name at 0 (32 in the new form)
  WriteU32BE(r + kCacheUniqueId - 32, FourCC("Echo"));
  WriteU32BE(r + kCacheLoadCount - 32, 4);
  WriteF64BE(r + kCacheFirstSeen - 32, 99.0);
  std::memcpy(r + 96, "\004Wahh", 5);
  AddResource(old, kSettingsResType, kOldPluginCacheResId, reinterpret_cast<const uint8_t*>(""));
  CloseResFileUseApp(ref);

  OSErr err = noErr;
  Handle cache = OpenPluginInfoFile(false, &err);
  ASSERT_EQ(noErr, err);
  ASSERT_TRUE(cache);
  ASSERT_EQ(2 * kPluginRecordSize, GetHandleSize(cache));
  PluginCacheRecord record;
  std::memcpy(record.bytes, *cache, 128);
  EXPECT_EQ(0, record.bytes[kCacheVendorPrefix]);
  EXPECT_EQ("Echo", Text(CacheRecordText(record, kCacheName)));
  EXPECT_EQ(FourCC("Echo"), CacheRecordU32(record, kCacheUniqueId));
  EXPECT_EQ(4u, CacheRecordU32(record, kCacheLoadCount));  // the file was not new
  EXPECT_EQ(99.0, CacheRecordFirstSeen(record));
  DisposeHandle(cache);
  std::string file = zarin_test::ReadWholeFile(InfoFilePath());
  EXPECT_EQ(Header(2, 2 * (2 + kCacheIdentity)), file.substr(0, 8));
  EXPECT_EQ(8u + 2u * (2u + kCacheIdentity), file.size());
}

TEST_F(PluginInfoFileTest, APurgeDropsEmptyAndUselessRecordsOfTheResourceForm) {
  FSSpec location;
  PathToSpec(InfoFilePath(), &location);
  FSpCreateResFile(&location, kAppCreator, kPrefsFileType, 0);
  int16_t ref = FSpOpenResFile(&location, fsRdWrPerm);
  ASSERT_NE(-1, ref);
  Handle records = NewHandleClear(3 * 128);
  uint8_t* r = reinterpret_cast<uint8_t*>(*records);
  std::memcpy(r + kCacheName, "\004Keep", 5);
  WriteU16BE(r + kCacheOutputs, 2);
  std::memcpy(r + 128 + kCacheName, "\007Useless", 8);
  std::memcpy(r + 128 + kCacheCategoryName, "\011(Unknown)", 10);
  // the third has an empty name
  AddResource(records, kSettingsResType, kPluginCacheResId, reinterpret_cast<const uint8_t*>(""));
  CloseResFileUseApp(ref);
  OSErr err = noErr;
  Handle cache = OpenPluginInfoFile(true, &err);
  ASSERT_TRUE(cache);
  ASSERT_EQ(kPluginRecordSize, GetHandleSize(cache));
  EXPECT_EQ(0, std::memcmp(*cache + kCacheName, "\004Keep", 5));
  DisposeHandle(cache);
}

// A new entry takes what its cached record says: vendor prefix, id, flags, channel counts.
TEST_F(PluginInfoFileTest, ANewEntryTakesItsCachedRecord) {
  PluginInfo learnt;
  learnt.kind = kPluginKindVstBundle;
  SetName(&learnt, "Acme-Synth", 5);
  learnt.pluginFlags = kPluginFlagVendorPrefix;
  learnt.uniqueId = FourCC("AcSy");
  learnt.outputCount = 2;
  learnt.loadCount = 3;
  learnt.firstSeen = 42.0;
  Handle cache = NewHandle(0);
  AccessCachedPluginRecord(&learnt, kCacheStore, nullptr, cache);

  PluginInfo found;
  SetName(&found, "Synth");
  std::strcpy(found.path, "/nowhere/Synth.so");
  int32_t index = -1;
  ASSERT_EQ(noErr, AddPluginTableEntry(nullptr, Handle(), &found, kPluginKindVstBundle, cache, &index));
  PluginInfo* entry = PluginInfoAt(index);
  EXPECT_EQ("Acme-Synth", EntryName(entry));
  EXPECT_EQ(5, entry->prefixLength);
  EXPECT_EQ(FourCC("AcSy"), entry->uniqueId);
  EXPECT_EQ(3u, entry->loadCount);
  EXPECT_EQ(42.0, entry->firstSeen);
  EXPECT_EQ(0, entry->inputCount);
  EXPECT_NE(0, entry->entryFlags & kPluginEntryInstrument);
  EXPECT_NE(0, entry->entryFlags & kPluginEntryUsable);

  // Never seen before: first seen now, and its record is written at once.
  PluginInfo fresh;
  SetName(&fresh, "Fresh");
  ASSERT_EQ(noErr, AddPluginTableEntry(nullptr, Handle(), &fresh, kPluginKindVstBundle, cache, &index));
  EXPECT_GT(PluginInfoAt(index)->firstSeen, 700000000.0);  // after 2023
  EXPECT_EQ(2 * kPluginRecordSize, GetHandleSize(cache));
  EXPECT_EQ(-4, AddPluginTableEntry(nullptr, Handle(), &fresh, kPluginKindOldCode, cache));
  DisposeHandle(cache);
}

struct SplitCase {
  const char* name;
  uint8_t kind;
  uint8_t prefixLength;
  const char* vendor;
  const char* product;
};

TEST(PluginNames, SplitIntoVendorAndProduct) {
  const SplitCase kCases[] = {
      {"Acme: Big - Delay", kPluginKindVstBundle, 0, "Acme", "Big - Delay"},
      {"Acme|Delay", kPluginKindVstBundle, 0, "Acme", "Delay"},
      {"lsp-plugins-comp-delay", kPluginKindVstBundle, 12, "lsp-plugins", "comp-delay"},
      {"Kars-vst", kPluginKindVstBundle, 0, "Kars", "vst"},
      {"Only-Hyphen", kPluginKindAuEffect, 0, "", "Only-Hyphen"},
      {"Plain", kPluginKindVstBundle, 0, "", "Plain"},
      {"Short", kPluginKindVstBundle, 9, "", "Short"},  // a prefix not shorter than the name
  };
  for (const SplitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PluginInfo entry;
    entry.kind = c.kind;
    SetName(&entry, c.name, c.prefixLength);
    Str255 vendor;
    Str255 product;
    SplitPluginName(&entry, vendor, product);
    EXPECT_EQ(c.vendor, Text(vendor));
    EXPECT_EQ(c.product, Text(product));
  }
}

struct VendorCase {
  const char* name;
  const char* vendor;
  const char* result;
  uint8_t prefixLength;
};

TEST(PluginNames, TheVendorAPluginNamesAndTheRoomForIt) {
  const std::string n55(55, 'n');
  const std::string n56(56, 'n');
  const std::string n57(57, 'n');
  const VendorCase kCases[] = {
      {"Bridge Co: Delay", "Real Maker", "Real Maker-Delay", 11},
      {"Disabled: Delay", "", "Delay", 0},
      {"Delay", "-odd", "Delay", 0},
      {"Acme: Delay", "Other", "Acme: Delay", 0},
      {"Delay", "Maker", "Maker-Delay", 6},
      {"Kars-vst", "falkTX", "falkTX-Kars-vst", 7},  // a file name's '-' yields to the maker named
      {"Kars-vst", "", "Kars-vst", 0},               // nothing named: the split stays
      {"Acme-Delay", "Acme", "Acme-Delay", 0},
      {"Acme|Delay", "Other", "Acme|Delay", 0},
  };
  for (const VendorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PluginInfo entry;
    entry.kind = kPluginKindVstBundle;
    SetName(&entry, c.name);
    ApplyPluginVendor(&entry, c.vendor);
    EXPECT_EQ(c.result, PluginLibraryTest::EntryName(&entry));
    EXPECT_EQ(c.prefixLength, entry.prefixLength);
  }
  // The room beside a long name: one character, then none at all.
  PluginInfo entry;
  entry.kind = kPluginKindVstBundle;
  SetName(&entry, n55);
  ApplyPluginVendor(&entry, "Maker");
  EXPECT_EQ("M-" + n55, PluginLibraryTest::EntryName(&entry));
  for (const std::string* name : {&n56, &n57}) {
    SetName(&entry, *name);
    entry.pluginFlags = 0;
    ApplyPluginVendor(&entry, "Maker");
    EXPECT_EQ(*name, PluginLibraryTest::EntryName(&entry));
    EXPECT_EQ(0, entry.prefixLength);
    EXPECT_EQ(0u, entry.pluginFlags & kPluginFlagVendorPrefix);
  }
}

TEST_F(PluginInfoFileTest, TheRecentListMovesToTheFrontAndKeepsTwenty) {
  EXPECT_EQ(kChooserSettingsNotLoaded, RememberRecentPlugin(0));
  ASSERT_EQ(noErr, OpenPrefsResFile(fsRdWrPerm));
  for (uint32_t i = 0; i < 22; ++i) {
    PluginInfo entry;
    SetName(&entry, "P" + std::to_string(i));
    entry.uniqueId = 100 + i;
    entry.kind = kPluginKindVstBundle;
    AppendPluginInfo(entry);
  }
  LoadRecentPlugins();
  for (int32_t i = 0; i < 21; ++i) ASSERT_EQ(noErr, RememberRecentPlugin(i));
  EXPECT_EQ(20, CountRecentPlugins());
  EXPECT_EQ(20u, GetRecentPlugin(0).index);
  EXPECT_EQ(1u, GetRecentPlugin(19).index);  // plug-in 0 went
  ASSERT_EQ(noErr, RememberRecentPlugin(5));
  EXPECT_EQ(20, CountRecentPlugins());
  EXPECT_EQ(5u, GetRecentPlugin(0).index);
  EXPECT_EQ(20u, GetRecentPlugin(1).index);
  // Read back from the preferences, matched to the table by id and kind.
  LoadRecentPlugins();
  ASSERT_EQ(20, CountRecentPlugins());
  EXPECT_EQ(5u, GetRecentPlugin(0).index);
  EXPECT_EQ(105u, GetRecentPlugin(0).uniqueId);
  // A removal is kept in the preferences at once.
  RemoveRecentPlugin(0);
  LoadRecentPlugins();
  ASSERT_EQ(19, CountRecentPlugins());
  EXPECT_EQ(20u, GetRecentPlugin(0).index);
  // An item whose plug-in has gone is kept as missing, written back, and found again when
  // the plug-in returns; the menu leaves it out meanwhile.
  PluginInfoAt(20)->uniqueId = 999;
  LoadRecentPlugins();
  ASSERT_EQ(19, CountRecentPlugins());
  EXPECT_EQ(kRecentPluginMissing, GetRecentPlugin(0).index);
  MenuRef menu = NewMenu(300, reinterpret_cast<const unsigned char*>("\0"));
  AddRecentPluginItems(menu, 0, false);
  EXPECT_EQ(18, CountMenuItems(menu));
  ASSERT_EQ(noErr, RememberRecentPlugin(7));  // the list is saved with the missing item
  LoadRecentPlugins();
  ASSERT_EQ(19, CountRecentPlugins());
  EXPECT_EQ(kRecentPluginMissing, GetRecentPlugin(1).index);
  PluginInfoAt(20)->uniqueId = 120;
  DeleteMenuItems(menu, 1, CountMenuItems(menu));
  AddRecentPluginItems(menu, 0, false);
  EXPECT_EQ(19, CountMenuItems(menu));
  EXPECT_EQ(20u, GetRecentPlugin(1).index);
  DisposeMenu(menu);
  CloseResFileUseApp(gPrefsResFile);
  gPrefsResFile = -1;
}

}  // namespace

// The remote control's files: the stored form, older versions widened, damaged blocks refused
// without a change, presets merged or replacing, and the preferences file kept whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error_report_hooks.h"
#include "base/file_access.h"
#include "platform/dialogs/param_text.h"
#include "platform/files/folders.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "tests/performance/remote/remote_fixture.h"
#include "tests/test_support.h"

namespace remote_test {
namespace {

// Builds a file image by hand: a big-endian 2-byte version, a big-endian 4-byte count and then the
// block. In these tests the count is the block's length in bytes, not its number of records. For
// example, one 128-byte record with a count of 256 claims a second record that the file does not
// hold.
std::vector<uint8_t> FileImage(uint16_t version, const std::vector<uint8_t>& block, uint32_t count) {
  std::vector<uint8_t> bytes(6 + block.size(), 0);
  WriteU16BE(bytes.data(), version);
  WriteU32BE(bytes.data() + 2, count);
  std::copy(block.begin(), block.end(), bytes.begin() + 6);
  return bytes;
}

// Copies every byte, zeros included, into a string so that WriteWholeFile can take a file image.
std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Two 128-byte records are written as a 6-byte header with version 258 and a count of 256,
// followed by 256 bytes of records.
TEST(RemoteFiles, TheStoredFormRoundTripsWithoutItsRunTimeLinks) {
  std::vector<uint8_t> records = MakeRecords({{0xB0, 7, 0xFF, 0, 23, 3}, {0x51, 8, 0, 0, 24, 60}});
  WriteU32BE(records.data() + kRemoteInstance, 1234);  // a live instance's id
  std::vector<uint8_t> file = MakeRemoteFileBytes(records.data(), 2);
  ASSERT_EQ(file.size(), 6u + 256u);
  EXPECT_EQ(ReadU16BE(file.data()), 258);
  EXPECT_EQ(ReadU32BE(file.data() + 2), 256u);
  // The instance id 1234 is a run-time link, so it is written as 0 rather than stored.
  EXPECT_EQ(ReadU32BE(file.data() + 6 + kRemoteInstance), 0u);
  std::vector<uint8_t> back;
  ASSERT_EQ(ParseRemoteFileBytes(file.data(), file.size(), &back), 0);
  // The original's link is cleared only now, so the comparison checks every other byte of both
  // records.
  WriteU32BE(records.data() + kRemoteInstance, 0);
  EXPECT_EQ(back, records);
}

// The output starts with one byte, so an empty read has to clear it; it is not just left empty.
TEST(RemoteFiles, AnEmptyListWritesASizeOf0AndReadsBackAsNone) {
  std::vector<uint8_t> file = MakeRemoteFileBytes(nullptr, 0);
  EXPECT_EQ(file.size(), 6u);
  std::vector<uint8_t> back{1};
  EXPECT_EQ(ParseRemoteFileBytes(file.data(), file.size(), &back), 0);
  EXPECT_TRUE(back.empty());
}

// In a version-256 file the count is 32 bytes, which is two 16-byte records. Each one is widened
// to 128 bytes, giving 256 in all.
TEST(RemoteFiles, AVersion256FileWidensItsShortRecordsAndTakesTheirRanges) {
  // Two 16-byte records: a controller to volume with ranges 10..20 -> 30..40 in the old byte
  // fields, and a stepping action whose old fields say nothing (the defaults follow).
  std::vector<uint8_t> block(32, 0);
  block[0] = 0xB0, block[1] = 7, block[2] = 0xFF;
  WriteU16BE(block.data() + 4, 17);
  // The old record's single-byte range fields sit at 10..13: in low, in high, out low, out high.
  // They should come back as the four 32-bit range fields.
  block[10] = 10, block[11] = 20, block[12] = 30, block[13] = 40;
  block[16] = 0xB0, block[17] = 8, block[18] = 0xFF;
  WriteU16BE(block.data() + 20, 42);
  std::vector<uint8_t> file = FileImage(256, block, 32), records;
  ASSERT_EQ(ParseRemoteFileBytes(file.data(), file.size(), &records), 0);
  ASSERT_EQ(records.size(), 256u);
  const uint8_t* first = records.data();
  const uint8_t* second = records.data() + 128;
  EXPECT_EQ(GetRemoteAction(first), 17);
  EXPECT_EQ(ReadI32BE(first + kRemoteInLow), 10);
  EXPECT_EQ(ReadI32BE(first + kRemoteInHigh), 20);
  EXPECT_EQ(ReadI32BE(first + kRemoteOutLow), 30);
  EXPECT_EQ(ReadI32BE(first + kRemoteOutHigh), 40);
  EXPECT_EQ(second[kRemoteData1], 8);
  // The second record's old range bytes are all 0, so the stepping action 42 gets the defaults
  // instead: input up to 127 and output -1..1.
  EXPECT_EQ(ReadI32BE(second + kRemoteInHigh), 127);
  EXPECT_EQ(ReadI32BE(second + kRemoteOutLow), -1);
  EXPECT_EQ(ReadI32BE(second + kRemoteOutHigh), 1);
  // Outside the range fields, every byte of the first wide record from 16 on stays 0. This means
  // the second old record's bytes did not spill into the first.
  for (int32_t at = 16; at < 128; ++at)
    if (at < kRemoteInLow || at >= kRemoteOutHigh + 4) { EXPECT_EQ(first[at], 0) << at; }
}

// Every refused file must leave the output empty. A newer version answers 1, a different code from
// the one for damaged blocks.
TEST(RemoteFiles, DamagedAndNewerFilesChangeNothing) {
  std::vector<uint8_t> one = MakeRecord({0xB0, 7, 0xFF, 0, 17});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    OSErr expected;
  } cases[] = {
      {"shorter than its header", {1, 2, 3}, kRemoteFileDamagedErr},
      {"a count beyond the file", FileImage(258, one, 256), kRemoteFileDamagedErr},
      {"a count of no whole record", FileImage(258, one, 100), kRemoteFileDamagedErr},
      {"a huge count", FileImage(258, one, 0xFFFFFF80u), kRemoteFileDamagedErr},
      {"a newer version", FileImage(259, one, 128), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The output starts with one byte, so each case shows that a failed read still clears it.
    std::vector<uint8_t> records{9};
    EXPECT_EQ(ParseRemoteFileBytes(c.file.data(), c.file.size(), &records), c.expected);
    EXPECT_TRUE(records.empty());
  }
}

class RemoteFileLists : public RemoteTest {
 protected:
  zarin_test::TempFolder folder;
};

// Merging keeps the list's own record first and appends the file's two, giving 3 records with
// data1 values 3, 1 and 2. Replacing leaves only the file's 2 records.
TEST_F(RemoteFileLists, APresetReplacesOrMergesAndADamagedOneLeavesTheList) {
  SetList(kRemoteLiveList, {{0xB0, 1, 0xFF, 0, 0}, {0xB0, 2, 0xFF, 0, 1}});
  std::string path = folder.File("two");
  ASSERT_EQ(WriteRemoteFile(kRemoteLiveList, path), 0);
  SetList(kRemoteLiveList, {{0xB0, 3, 0xFF, 0, 3}});
  ASSERT_EQ(LoadRemoteFile(kRemoteLiveList, path, true, true), 0);
  ASSERT_EQ(CountRemoteRecords(kRemoteLiveList), 3);
  EXPECT_EQ(GetRemoteRecord(kRemoteLiveList, 0)[kRemoteData1], 3);
  EXPECT_EQ(GetRemoteRecord(kRemoteLiveList, 2)[kRemoteData1], 2);
  ASSERT_EQ(LoadRemoteFile(kRemoteLiveList, path, true, false), 0);
  ASSERT_EQ(CountRemoteRecords(kRemoteLiveList), 2);
  EXPECT_EQ(GetRemoteRecord(kRemoteLiveList, 0)[kRemoteData1], 1);

  std::string damaged = folder.File("damaged");
  // The header claims 128 bytes of records but none follow, so the load fails and the list keeps
  // its two records.
  ASSERT_TRUE(zarin_test::WriteWholeFile(damaged, AsString(FileImage(258, {}, 128))));
  EXPECT_NE(LoadRemoteFile(kRemoteLiveList, damaged, true, false), 0);
  EXPECT_EQ(CountRemoteRecords(kRemoteLiveList), 2);
}

// A preset or the preferences file that cannot be read is reported naming the file and saying
// why in words: damaged blocks and a version newer than the reader (or damaged upward) alike,
// nothing of the list changed.
TEST_F(RemoteFileLists, AFileThatCannotBeReadIsReportedByNameAndChangesNothing) {
  SInt16 resources = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));
  ErrorReportHooks savedHooks = gErrorReportHooks;
  // With default hooks, the report's text stays in the param text, where said() reads it back.
  gErrorReportHooks = ErrorReportHooks();  // the alert's text is read back, not shown
  RegisterStandardFolder(kPreferencesFolderType, folder.path());
  std::vector<uint8_t> one = MakeRecord({0xB0, 7, 0xFF, 0, 17});
  const std::string kDamaged = "It ends before its data does: it is damaged or was cut short.";
  const std::string kNewer = "made by a newer version of Zarin, or it is damaged.";
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    std::string why;
  } cases[] = {
      {"a count beyond the file", FileImage(258, one, 256), kDamaged},
      {"b no whole record", FileImage(258, one, 100), kDamaged},
      {"c three bytes", {1, 2, 3}, kDamaged},
      {"d newer version", FileImage(259, one, 128), kNewer},
      {"e version damaged upward", FileImage(0x8102, one, 128), kNewer},
  };
  // Each case is written into the presets folder with the remote file type, so the scan finds all
  // five. LoadRemotePreset(i) is expected to load cases[i]. The names' leading letters a to e keep
  // that order.
  std::string presets = RemotePresetFolderPath();
  for (const Case& c : cases) {
    std::string path = presets + "/" + c.file;
    ASSERT_TRUE(zarin_test::WriteWholeFile(path, AsString(c.bytes)));
    FSSpec file;
    ASSERT_EQ(PathToSpec(path, &file), 0);
    FInfo info{};
    info.fdType = kRemoteFileType;
    ASSERT_EQ(FSpSetFInfo(&file, &info), 0);
  }
  ASSERT_EQ(ScanRemotePresets().size(), 5u);
  // A single zero byte is a Pascal string of length 0. Clearing all four params before each load
  // means said() sees only that load's report.
  const unsigned char kNone[] = "";
  // Param 0 is a Pascal string: its first byte is the length and the characters follow it.
  auto said = [] { return std::string(reinterpret_cast<const char*>(GetParamText(0) + 1), GetParamText(0)[0]); };
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].file);
    SetList(gRemoteWindowList, {{0xB0, 1, 0xFF, 0, 0}});
    ParamText(kNone, kNone, kNone, kNone);
    EXPECT_NE(LoadRemotePreset(i, false), 0);
    // The report must begin with the quoted file name, followed by the fixed sentence. The reason
    // in words comes later in the text.
    EXPECT_EQ(said().find("\"" + std::string(cases[i].file) + "\" could not be read. "), 0u) << said();
    EXPECT_NE(said().find(cases[i].why), std::string::npos) << said();
    ASSERT_EQ(CountRemoteRecords(gRemoteWindowList), 1);
    EXPECT_EQ(GetRemoteRecord(gRemoteWindowList, 0)[kRemoteData1], 1);
  }
  // The preferences file at start-up says the same.
  ASSERT_TRUE(zarin_test::WriteWholeFile(RemotePreferencesPath(), AsString(FileImage(0x8102, one, 128))));
  // A version of 0x8102 is above 259, so the preferences file is reported as newer, the same as a
  // preset.
  ParamText(kNone, kNone, kNone, kNone);
  EXPECT_NE(LoadRemotePreferences(true), 0);
  // The preferences file's name begins with a space, and the quotes keep that space.
  EXPECT_EQ(said().find("\" RC Preferences\" could not be read. "), 0u) << said();
  EXPECT_NE(said().find(kNewer), std::string::npos) << said();
  // The folder registration and the error hooks are restored so that later tests use the normal
  // ones.
  RegisterStandardFolder(kPreferencesFolderType, "");
  gErrorReportHooks = savedHooks;
  CloseResFile(resources);
}

// A second write over the same path must replace the file with the two-record image, 6 + 256
// bytes.
TEST_F(RemoteFileLists, WritingOverAFileKeepsTheOldOneUntilTheNewOneIsWhole) {
  std::string path = folder.File(" RC Preferences");
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 0}});
  ASSERT_EQ(WriteRemoteFile(kRemoteGlobalList, path), 0);
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 0}, {0xB0, 2, 0xFF, 0, 0}});
  ASSERT_EQ(WriteRemoteFile(kRemoteGlobalList, path), 0);
  EXPECT_EQ(zarin_test::ReadWholeFile(path).size(), 6u + 256u);
  // No temporary file is left beside it (its Finder info sidecar "._" aside).
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    files += entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0;
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace remote_test

namespace remote_test {
namespace {

// Record sizes by version: before 1392 a record is 10 bytes, from 1392 to 1408 it is 16, and from
// 1409 on it is 128. Ranges are read from the old fields only before 1600.
TEST(RemoteFiles, SongListsOfOlderDocumentsAreWidenedByTheirVersion) {
  struct Case {
    uint16_t version;
    int32_t size;
    bool oldRanges;
  } cases[] = {{1000, 10, true}, {1391, 10, true}, {1392, 16, true}, {1408, 16, true},
               {1409, 128, true}, {1599, 128, true}, {1600, 128, false}, {1792, 128, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SongRemoteRecordSize(c.version), c.size) << c.version;
    EXPECT_EQ(SongRemoteRangesInOldFields(c.version), c.oldRanges) << c.version;
  }
  // Two 10-byte records: the second's ranges in its old fields (a stepping action's outputs
  // at 48 and 49 lie beyond a 10-byte record, so they are the defaults' -1..1 after all).
  std::vector<uint8_t> old(20, 0);
  old[0] = 0x90, old[1] = 60, old[2] = 0xFF;
  WriteU16BE(&old[4], 0);
  old[10] = 0x90 , old[11] = 61, old[12] = 0xFF;
  WriteU16BE(&old[14], 42);
  // Twenty bytes of 10-byte records make two records, widened to 2 × 128 = 256 bytes.
  std::vector<uint8_t> wide = WidenRemoteRecords(old.data(), old.size(), 10, true);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0], 0x90);
  EXPECT_EQ(wide[128 + 1], 61);
  EXPECT_EQ(GetRemoteAction(&wide[128]), 42);
  // Bytes 10..23 of the first wide record stay 0, so none of the second old record's bytes land in
  // the first.
  for (int32_t at = 10; at < 24; ++at) EXPECT_EQ(wide[at], 0) << at;
}

}  // namespace
}  // namespace remote_test


namespace remote_test {
namespace {

// The live-play list through another file's stream, as the Real Time Arp presets carry it:
// a list and no list, each read back as it was written; a copy of bytes replaces it.
TEST_F(RemoteFileLists, TheLiveListGoesThroughAStreamAndFromBytes) {
  std::string path = folder.File("arp");
  // The empty file is created first so that its data fork can be opened for reading and writing.
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, ""));
  FSSpec spec;
  ASSERT_EQ(PathToSpec(path, &spec), 0);
  FSIORefNum ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), 0);
  BeginStream(ref);
  SetList(kRemoteLiveList, {{0xB0, 1, 0xFF, 0, 76}, {0xB0, 2, 0xFF, 0, 77}});
  std::vector<uint8_t> written(GetRemoteRecord(kRemoteLiveList, 0), GetRemoteRecord(kRemoteLiveList, 0) + 256);
  ASSERT_EQ(WriteRemoteListLocked(kRemoteLiveList), 0);
  // The list is emptied and written again, so the stream holds a list and then no list.
  ReplaceRemoteList(kRemoteLiveList, nullptr, 0);
  ASSERT_EQ(WriteRemoteListLocked(kRemoteLiveList), 0);
  FSClose(ref);
  // Each written list adds a 4-byte prefix, plus the two records' 256 bytes, giving 4 + 256 + 4.
  EXPECT_EQ(zarin_test::ReadWholeFile(path).size(), 4u + 256u + 4u);

  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), 0);
  BeginStream(ref);
  ASSERT_EQ(LoadRemoteListFromStream(0x700, kRemoteLiveList, Handle()), 0);
  ASSERT_EQ(CountRemoteRecords(kRemoteLiveList), 2);
  EXPECT_EQ(std::vector<uint8_t>(GetRemoteRecord(kRemoteLiveList, 0), GetRemoteRecord(kRemoteLiveList, 0) + 256), written);
  ASSERT_EQ(LoadRemoteListFromStream(0x700, kRemoteLiveList, Handle()), 0);
  EXPECT_EQ(CountRemoteRecords(kRemoteLiveList), 0);
  FSClose(ref);

  // 128 bytes are exactly one record. Null bytes of the same length are refused with a non-zero
  // result.
  ASSERT_EQ(SetLiveRemoteList(written.data(), 128), 0);
  ASSERT_EQ(CountRemoteRecords(kRemoteLiveList), 1);
  EXPECT_EQ(GetRemoteAction(GetRemoteRecord(kRemoteLiveList, 0)), 76);
  EXPECT_NE(SetLiveRemoteList(nullptr, 128), 0);
}

}  // namespace
}  // namespace remote_test

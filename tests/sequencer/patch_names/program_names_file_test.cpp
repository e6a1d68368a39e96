// The program-names file: the assignments come back as written, and a damaged file is
// refused (the assignments stay) and set aside at start-up.
#include "sequencer/midi/program_names_file.h"

#include <string>

#include "base/preferences_file.h"
#include "patch_names_fixture.h"
#include "platform/files/folders.h"
#include "sequencer/midi/instrument_definitions.h"
#include "tests/test_support.h"

namespace {

using namespace patch_names_test;

class ProgramNamesFileTest : public PatchNamesTest {
 protected:
  void SetUp() override {
    PatchNamesTest::SetUp();
    RegisterStandardFolder(kPreferencesFolderType, folder_.path());
    ForgetPrefsFileSpec();
    std::string text = ".Patch Names\n[Bank A]\n0=Ramp 0\n1=Ramp 1\n[Bank B]\n5=Five\n.Controller Names\n[C]\n7=Level\n"
                       ".Instrument Definitions\n[Dev]\nControl=C\nPatch[129]=Bank A\nMIDIS[F07E7FF7]=Bank B\n";
    ASSERT_EQ(noErr, ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), port_));
  }
  void TearDown() override {
    ForgetPrefsFileSpec();
    PatchNamesTest::TearDown();
  }
  std::string Path() const { return folder_.File("ZarinProgramNames"); }
  zarin_test::TempFolder folder_;
};

TEST_F(ProgramNamesFileTest, TheAssignmentsComeBackAsTheyWereWritten) {
  EXPECT_EQ(fnfErr, ReadProgramNamesFile());
  ASSERT_EQ(noErr, WriteProgramNamesFile());
  std::string before = TableSnapshot();
  auto lists = ListsOf(port_);
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  ASSERT_EQ(noErr, ReadProgramNamesFile());
  EXPECT_EQ(before, TableSnapshot());
  EXPECT_EQ(lists, ListsOf(port_));
  std::string bytes = zarin_test::ReadWholeFile(Path());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(std::string("\x03\xA4", 2), bytes.substr(0, 2));  // version 932
}

TEST_F(ProgramNamesFileTest, ADamagedFileIsRefusedAndSetAsideAtStartUp) {
  ASSERT_EQ(noErr, WriteProgramNamesFile());
  const std::string good = zarin_test::ReadWholeFile(Path());
  std::string before = TableSnapshot();
  // The first record's patch names are the first block after the table: its u32 size, then
  // u16 count and the names.
  size_t tableSize = ReadU32BE(reinterpret_cast<const uint8_t*>(good.data()) + 2);
  size_t names = 2 + 4 + tableSize;
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in the table", good.substr(0, 40)},
      {"cut in a list", good.substr(0, names + 20)},
      {"a table size beyond the file", with(2, "\x7F\xFF\xFF\xF0")},
      {"a table of part of a record", with(2, std::string("\0\0\0\x7F", 4))},
      {"more names than the list holds", with(names + 4, "\x7F\xFF")},
      {"a name longer than the list", with(names + 6, "\xFF")},
      {"a list name longer than its field", with(2 + 4 + kAsgName, "\x60")},
      {"a bank label longer than its field", with(2 + 4 + kAsgBankLabel, "\x06")},
      {"a newer version", with(0, "\x7F\x00")},
      {"an older version", with(0, std::string("\x01\x00", 2))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(zarin_test::WriteWholeFile(Path(), c.bytes));
    EXPECT_NE(noErr, ReadProgramNamesFile()) << c.what;
    EXPECT_EQ(before, TableSnapshot()) << c.what;
  }
  LoadProgramNames();
  EXPECT_EQ(before, TableSnapshot());
  EXPECT_FALSE(zarin_test::ReadWholeFile(folder_.File("ZarinProgramNames.damaged")).empty());
  EXPECT_EQ(fnfErr, ReadProgramNamesFile());
}

}  // namespace

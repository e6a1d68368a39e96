// The program-names file: the assignments come back as written, and a damaged file is
// refused (the assignments stay) and set aside at start-up.
#include "sequencer/midi/program_names_file.h"

#include <cstring>
#include <map>
#include <string>

#include "base/preferences_file.h"
#include "patch_names_fixture.h"
#include "platform/files/folders.h"
#include "sequencer/midi/instrument_definitions.h"
#include "song/instruments/plugin_hooks.h"
#include "tests/test_support.h"

namespace {

using namespace patch_names_test;

// Each test starts with a fresh preferences folder and a table for port_ filled from
// instrument-definition text. That text gives two patch lists, a controller list and a device that
// uses them, so a write has several records and blocks to save.
class ProgramNamesFileTest : public PatchNamesTest {
 protected:
  void SetUp() override {
    PatchNamesTest::SetUp();
    // Registering folder_ as the preferences folder is what places the program-names file at
    // Path().
    RegisterStandardFolder(kPreferencesFolderType, folder_.path());
    ForgetPrefsFileSpec();
    std::string text = ".Patch Names\n[Bank A]\n0=Ramp 0\n1=Ramp 1\n[Bank B]\n5=Five\n.Controller Names\n[C]\n7=Level\n"
                       ".Instrument Definitions\n[Dev]\nControl=C\nPatch[129]=Bank A\nMIDIS[F07E7FF7]=Bank B\n";
    ASSERT_EQ(noErr, ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), port_));
  }
  void TearDown() override {
    // The binding hook is global; clearing it keeps FakeBinding from answering in later tests.
    gInstrumentPluginHooks.deviceBinding = nullptr;
    ForgetPrefsFileSpec();
    PatchNamesTest::TearDown();
  }
  std::string Path() const { return folder_.File("ZarinProgramNames"); }
  zarin_test::TempFolder folder_;
};

TEST_F(ProgramNamesFileTest, TheAssignmentsComeBackAsTheyWereWritten) {
  // Nothing has been written to the new folder yet, so the read reports the file missing.
  EXPECT_EQ(fnfErr, ReadProgramNamesFile());
  ASSERT_EQ(noErr, WriteProgramNamesFile());
  std::string before = TableSnapshot();
  auto lists = ListsOf(port_);
  // Emptying the table first shows that the read rebuilds every record and block from the file
  // alone.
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
  // This is the offset of that block's u32 size; at +4 is its u16 count and at +6 the length byte
  // of its first name.
  size_t names = 2 + 4 + tableSize;
  // Overwrites bytes in a copy of the good file, so each case damages one field and leaves the
  // rest intact.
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
  // Every damaged file must fail to read and must leave the table exactly as the good write left
  // it.
  for (const Case& c : cases) {
    ASSERT_TRUE(zarin_test::WriteWholeFile(Path(), c.bytes));
    EXPECT_NE(noErr, ReadProgramNamesFile()) << c.what;
    EXPECT_EQ(before, TableSnapshot()) << c.what;
  }
  // The last case, the older version, is still on disk when start-up loading runs.
  LoadProgramNames();
  EXPECT_EQ(before, TableSnapshot());
  // Start-up loading moves the refused file aside, bytes intact, so the next read finds no file.
  EXPECT_FALSE(zarin_test::ReadWholeFile(folder_.File("ZarinProgramNames.damaged")).empty());
  EXPECT_EQ(fnfErr, ReadProgramNamesFile());
}

// The instances playing plug-in devices now: device id -> instance id.
std::map<uint32_t, uint32_t> gPlaying;
constexpr uint32_t kRampUniqueId = 0x52616D70;

// Answers the binding hook from gPlaying. A device found there yields its instance and
// kRampUniqueId; any other device yields false and leaves the outputs untouched.
bool FakeBinding(uint32_t id, uint32_t* instance, uint32_t* uniqueId) {
  auto it = gPlaying.find(id);
  if (it == gPlaying.end()) return false;
  *instance = it->second;
  *uniqueId = kRampUniqueId;
  return true;
}

// A list of one name made for an output, of a list kind.
int32_t AddList(const AssignmentOutput& output, const char* name, uint8_t listKind) {
  Str255 text;
  text[0] = uint8_t(std::strlen(name));
  std::memcpy(text + 1, name, text[0]);
  int32_t n = AddInstrumentAssignment(output, 0xFFFF, text);
  Handle names = NewPatchNameList();
  SetPatchName(names, 0, text);
  SetAssignmentHandle(n, kAssignmentPatchNames, names);
  // The list kind decides whether reading rebinds the list to an instance: kPluginInstanceListKind
  // lists are rebound and kListPatches lists are not, as the test below shows.
  AssignmentRecord(n)[kAsgListKind] = listKind;
  return n;
}

uint32_t OutputIdOf(int32_t n) { return ReadU32BE(AssignmentRecord(n) + kAssignmentOutputId); }

// A list a plug-in instance made for itself names that instance by an id that means nothing
// in another run: read back, it names the instance playing its device now, or none.
TEST_F(ProgramNamesFileTest, AnInstancesOwnListsNameTheInstancePlayingTheirDeviceWhenRead) {
  gInstrumentPluginHooks.deviceBinding = FakeBinding;
  // In the run that writes the file, instance 40 plays device 5 and instance 41 plays device 6.
  const AssignmentOutput on5{kAsgKindPlugin, 5, 40, 0}, on6{kAsgKindPlugin, 6, 41, 0};
  int32_t own5 = AddList(on5, "Own 5", kPluginInstanceListKind);
  int32_t own6 = AddList(on6, "Own 6", kPluginInstanceListKind);
  // A list tied to the plug-in's unique id rather than owned by one instance.
  int32_t byPlugin = AddList({kAsgKindPlugin, 5, 40, kRampUniqueId}, "Any Ramp", kListPatches);
  // port_'s lists must come through the plug-in rebinding unchanged.
  const auto portLists = ListsOf(port_);
  ASSERT_EQ(noErr, WriteProgramNamesFile());
  DisposeAssignmentTableBlock(&gInstrumentAssignments);

  // In the new run only device 5 plays, now as instance 9.
  gPlaying = {{5, 9}};
  ASSERT_EQ(noErr, ReadProgramNamesFile());
  EXPECT_EQ(9u, OutputIdOf(own5));
  // The binding supplies the unique id as well.
  EXPECT_EQ(kRampUniqueId, ReadU32BE(AssignmentRecord(own5) + kAsgPluginUniqueId));
  EXPECT_EQ(1u, ListsOf({kAsgKindPlugin, 5, 9, 0}).count("Own 5")) << "the instance playing device 5 finds it";
  EXPECT_EQ(0u, ListsOf(on5).count("Own 5")) << "the id of the earlier run no longer finds it";
  EXPECT_EQ(0u, OutputIdOf(own6)) << "no instance plays device 6";
  EXPECT_EQ(0u, ListsOf(on6).count("Own 6"));
  EXPECT_EQ(40u, OutputIdOf(byPlugin)) << "a list for any instance of a plug-in is not an instance's own";
  EXPECT_EQ(portLists, ListsOf(port_));

  // One device bound again leaves the others as they are.
  gPlaying = {{5, 12}, {6, 13}};
  // Rebinding device 6 touches only its one own list, so the count is 1.
  EXPECT_EQ(1, RefreshPluginAssignments(6, kPluginInstanceListKind));
  EXPECT_EQ(13u, OutputIdOf(own6));
  EXPECT_EQ(9u, OutputIdOf(own5));
  // With device 0 both own lists are rebound, so own5 moves from instance 9 to 12 and the count is
  // 2.
  EXPECT_EQ(2, RefreshPluginAssignments(0, kPluginInstanceListKind));
  EXPECT_EQ(12u, OutputIdOf(own5));
}

}  // namespace

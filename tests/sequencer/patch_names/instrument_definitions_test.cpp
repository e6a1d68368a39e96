// Instrument definition files: reading, "BasedOn", the line rules, bank methods, damaged
// files, and writing that reads back the same.
#include "sequencer/midi/instrument_definitions.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <map>
#include <string>

#include "base/busy_cursor.h"
#include "base/progress_hooks.h"
#include "base/resource_files.h"
#include "patch_names_fixture.h"
#include "platform/files/file_locations.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/instrument_routing.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song/events/seq_event.h"
#include "tests/test_support.h"

namespace {

using namespace patch_names_test;

// Event bytes: an 8-byte short event at tick 1 per (status, data 1, data 2).
std::string Events(std::initializer_list<std::array<uint8_t, 3>> events, bool end = true) {
  std::string out;
  for (const auto& e : events) out += std::string("\0\0\0\1\0", 5) + char(e[0]) + char(e[1]) + char(e[2]);
  if (end) out += std::string(kEndRecordSize, '\0');
  return out;
}

class InstrumentDefinitionsTest : public PatchNamesTest {
 protected:
  OSErr Read(const std::string& text) {
    return ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), port_);
  }
};

// A device with two banks, controller names, a bank chosen by a system-exclusive message,
// comments, an ignored section and lines that are not keys.
const char kDevice[] =
    "; made by hand\r\n"
    ".Patch Names\r\n"
    "stray line before any list\n"
    "[Ramp Presets]\n"
    "0=Piano One\n"
    "1=Bright Piano\n"
    "12=Glass & Steel\n"
    "127=Last One\n"
    "[Ramp User]\n"
    "0=User Pad\n"
    "64=User Lead\n"
    "[Ramp Special]\n"
    "5=Special Five\n"
    ".Controller Names\n"
    "[Ramp Controls]\n"
    "1=Mod Wheel\n"
    "74=Brightness\n"
    ".RPN Names\n"
    "[Ignored]\n"
    "0=Pitch Bend Range\n"
    ".Instrument Definitions\n"
    "Patch[0]=Ramp Presets\n"  // before any definition: ignored
    "[Ramp 2000]\n"
    "; a comment\n"
    "  Control=Ramp Controls\n"
    "Patch[133]=Ramp Presets\n"
    "BankSelMethod=0\n"
    "Patch[8192]=Ramp User\n"
    "MIDIS[F0431001F7B00105]=Ramp Special\n";

TEST_F(InstrumentDefinitionsTest, ADeviceFileGivesItsListsBanksAndControllerNames) {
  ASSERT_EQ(noErr, Read(kDevice));
  auto lists = ListsOf(port_);
  ASSERT_EQ(3u, lists.size());
  const ListView& presets = lists["Ramp Presets"];
  EXPECT_EQ((std::map<int32_t, std::string>{{0, "Piano One"}, {1, "Bright Piano"}, {12, "Glass & Steel"}, {127, "Last One"}}),
            presets.names);
  EXPECT_EQ(kListPatches, presets.kind);
  EXPECT_EQ("Ramp ", presets.bankLabel);
  // Bank 133: controller 0 = 1, controller 32 = 5, then the end record.
  EXPECT_EQ(Events({{0xB0, 0, 1}, {0xB0, 32, 5}}), presets.bankMessages);
  EXPECT_EQ((std::map<int32_t, std::string>{{1, "Mod Wheel"}, {74, "Brightness"}}), presets.controllers);
  EXPECT_EQ(char(0x40), presets.namedControllers[0]);  // controller 1
  EXPECT_EQ(char(0x20), presets.namedControllers[9]);  // controller 74
  EXPECT_EQ(Events({{0xB0, 0, 64}, {0xB0, 32, 0}}), lists["Ramp User"].bankMessages);
  // The system-exclusive message is a data event, the control change a message after it.
  const std::string& special = lists["Ramp Special"].bankMessages;
  ASSERT_GT(special.size(), 30u);
  EXPECT_EQ(char(kKindVariable), special[kEventStatus]);
  EXPECT_NE(std::string::npos, special.find(std::string("\x43\x10\x01\xF7", 4)));
  EXPECT_NE(std::string::npos, special.find(Events({{0xB0, 1, 5}})));
  EXPECT_EQ(lists.end(), lists.find("Ignored"));
  EXPECT_EQ(lists.end(), lists.find("Ramp Controls"));  // controller lists go once used
}

TEST_F(InstrumentDefinitionsTest, BasedOnChainsFillOnlyTheEmptyEntriesInAnyOrder) {
  // Top names Middle, which names Base; Top comes first, so one pass in file order would
  // leave Base's entries out of Top. Loop and Self name a cycle and themselves.
  std::string text = ".Patch Names\n[Top]\nBasedOn=Middle\n";
  for (int n = 0; n <= 9; ++n) text += std::to_string(n) + "=Top " + std::to_string(n) + "\n";
  text += "[Middle]\nBasedOn=Base\n10=Middle 10\n[Base]\n";
  for (int n = 0; n <= 127; ++n) text += std::to_string(n) + "=Base " + std::to_string(n) + "\n";
  text += "[Loop A]\nBasedOn=Loop B\n1=A\n[Loop B]\nBasedOn=Loop A\n2=B\n[Self]\nBasedOn=Self\n3=S\n";
  ASSERT_EQ(noErr, Read(text));
  auto lists = ListsOf(port_);
  const auto& top = lists["Top"].names;
  ASSERT_EQ(128u, top.size());
  for (int n = 0; n <= 9; ++n) EXPECT_EQ("Top " + std::to_string(n), top.at(n));
  EXPECT_EQ("Middle 10", top.at(10));
  for (int n = 11; n <= 127; ++n) EXPECT_EQ("Base " + std::to_string(n), top.at(n));
  EXPECT_EQ("Base 0", lists["Middle"].names.at(0));
  EXPECT_EQ((std::map<int32_t, std::string>{{1, "A"}, {2, "B"}}), lists["Loop A"].names);
  EXPECT_EQ((std::map<int32_t, std::string>{{1, "A"}, {2, "B"}}), lists["Loop B"].names);
  EXPECT_EQ((std::map<int32_t, std::string>{{3, "S"}}), lists["Self"].names);
}

TEST_F(InstrumentDefinitionsTest, LineEndsLongLinesAndSpacesFollowTheLineRules) {
  std::string longName(300, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::map<int32_t, std::string> names;
  } cases[] = {
      {"LF", ".Patch Names\n[L]\n1=One\n2=Two\n", {{1, "One"}, {2, "Two"}}},
      {"CR", ".Patch Names\r[L]\r1=One\r2=Two\r", {{1, "One"}, {2, "Two"}}},
      {"CR LF", ".Patch Names\r\n[L]\r\n1=One\r\n2=Two\r\n", {{1, "One"}, {2, "Two"}}},
      {"mixed, no end", ".Patch Names\r\n[L]\n1=One\r2=Two", {{1, "One"}, {2, "Two"}}},
      {"trailing spaces", ".Patch Names   \n[L]  \n1=One   \n", {{1, "One"}}},
      // A line is cut at 255 characters and the rest is dropped, not read as a line of its own.
      {"overlong", ".Patch Names\n[L]\n5=" + longName + "\n6=After\n",
       {{5, longName.substr(0, 253)}, {6, "After"}}},
      {"overlong hides a key", ".Patch Names\n[L]\n5=" + std::string(253, 'y') + "\r" "7=Kept\n8=" + std::string(260, 'z') + "9=Lost\n",
       {{5, std::string(253, 'y')}, {7, "Kept"}, {8, std::string(253, 'z')}}},
      {"numbers above 127", ".Patch Names\n[L]\n128=No\n1000=No\n127=Yes\n", {{127, "Yes"}}},
      {"no equals sign", ".Patch Names\n[L]\n4 Four\n4=Four\n", {{4, "Four"}}},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(noErr, Read(c.text)) << c.what;
    auto lists = ListsOf(port_);
    ASSERT_EQ(1u, lists.count("L")) << c.what;
    EXPECT_EQ(c.names, lists["L"].names) << c.what;
  }
}

TEST_F(InstrumentDefinitionsTest, ALongListNameKeeps29CharactersAndTwoLettersOfItsSum) {
  std::string name = "Forty Characters Of Patch List Name Here";
  ASSERT_EQ(40u, name.size());
  uint16_t sum = 0;
  for (char c : name) sum = uint16_t(sum + uint8_t(c));
  std::string expected = name.substr(0, 29) + char('A' + (sum & 31)) + char('A' + ((sum >> 5) & 31));
  // The cut name is also what "Patch" lines and "BasedOn" name.
  ASSERT_EQ(noErr, Read(".Patch Names\n[" + name + "]\n1=One\n[Other]\nBasedOn=" + name +
                        "\n.Instrument Definitions\n[D]\nPatch[3]=" + name + "\n"));
  auto lists = ListsOf(port_);
  ASSERT_EQ(1u, lists.count(expected));
  EXPECT_EQ(31u, expected.size());
  EXPECT_EQ("One", lists["Other"].names.at(1));
  EXPECT_FALSE(lists[expected].bankMessages.empty());
}

TEST_F(InstrumentDefinitionsTest, BankMethodsGiveTheirMessagesAndAStarBankChangesNothing) {
  struct Case {
    int method;
    std::string bank;
    std::string messages;  // empty: none
  } cases[] = {
      {0, "300", Events({{0xB0, 0, 2}, {0xB0, 32, 44}})},
      {1, "300", Events({{0xB0, 0, 44}})},
      {2, "300", Events({{0xB0, 32, 2}})},
      {2, "44", Events({{0xB0, 32, 44}})},
      {3, "5", Events({{0xC0, 105, 0}})},
      {3, "90", Events({{0xC0, 127, 0}})},
      {0, "*", ""},
      {0, "12x", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(noErr, Read(".Patch Names\n[L]\n0=Zero\n.Instrument Definitions\n[D]\nBankSelMethod=" +
                          std::to_string(c.method) + "\nPatch[" + c.bank + "]=L\n"));
    std::string got = ListsOf(port_)["L"].bankMessages;
    if (c.messages.empty()) {
      EXPECT_EQ("", got) << c.method << " " << c.bank;
    } else {
      EXPECT_EQ(c.messages, got) << c.method << " " << c.bank;
    }
  }
}

TEST_F(InstrumentDefinitionsTest, ADamagedFileIsRefusedAndChangesNothing) {
  ASSERT_EQ(noErr, Read(kDevice));
  std::string before = TableSnapshot();
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"binary bytes", std::string(".Patch Names\n[Ramp Presets]\n0=Gone\0\x01\x02\n1=Also\n", 45)},
      {"a song file", std::string("MThd\0\0\0\6\0\1\0\2\1\xE0", 14)},
      {"text without sections", "[Ramp Presets]\n0=Gone\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kNotDefinitionFileErr, Read(c.text)) << c.what;
    EXPECT_EQ(before, TableSnapshot()) << c.what;
  }
}

// An empty file or one of a single byte, read from the disk, is refused and changes nothing
// (an empty file's bytes are no buffer at all).
TEST_F(InstrumentDefinitionsTest, AnEmptyOrOneByteFileIsRefusedAndChangesNothing) {
  ASSERT_EQ(noErr, Read(kDevice));
  std::string before = TableSnapshot();
  zarin_test::TempFolder folder;
  for (const std::string& bytes : {std::string(), std::string("."), std::string(1, '\n')}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(zarin_test::WriteWholeFile(folder.File("Device.ins"), bytes));
    FSSpec fileSpec;
    ASSERT_EQ(noErr, PathToSpec(folder.File("Device.ins"), &fileSpec));
    EXPECT_EQ(kNotDefinitionFileErr, ReadInstrumentDefinitions(&fileSpec, port_));
    EXPECT_EQ(before, TableSnapshot());
  }
}

// What the reading asked of the progress dialog; setValue answers Cancel from the
// gCancelAtValue-th value on (0: never).
struct ProgressSeen {
  int16_t message = 0;
  int32_t total = -1;
  std::vector<int32_t> values;
  int opens = 0, closes = 0;
};
ProgressSeen gSeen;
size_t gCancelAtValue = 0;

// A device of 8 full lists of 128 patches: about a thousand lines.
std::string LargeDevice() {
  std::string text = ".Patch Names\n";
  for (int list = 0; list < 8; ++list) {
    text += "[Large Bank " + std::to_string(list) + "]\n";
    for (int n = 0; n < 128; ++n) text += std::to_string(n) + "=Patch " + std::to_string(list * 128 + n) + "\n";
  }
  return text + ".Instrument Definitions\n[Large 8]\nPatch[0]=Large Bank 0\n";
}

// A large file shows the progress dialog over its bytes, the bar moving forward, and closes it
// at the end; Cancel in it ends the reading with no error and the assignments as they were.
TEST_F(InstrumentDefinitionsTest, ALargeFileShowsItsProgressAndCancelChangesNothing) {
  ASSERT_EQ(noErr, Read(kDevice));
  const std::string before = TableSnapshot();
  const std::string large = LargeDevice();
  ProgressHooks saved = gProgressHooks;
  gProgressHooks = {};
  gProgressHooks.open = [](int16_t message, int32_t total) -> int16_t {
    gSeen.message = message;
    gSeen.total = total;
    ++gSeen.opens;
    return noErr;
  };
  gProgressHooks.setValue = [](int32_t done) -> int16_t {
    gSeen.values.push_back(done);
    return gCancelAtValue && gSeen.values.size() >= gCancelAtValue ? kProgressCancelledErr : 0;
  };
  gProgressHooks.close = [] { ++gSeen.closes; };
  for (size_t cancelAt : {size_t(0), size_t(1), size_t(5)}) {
    SCOPED_TRACE(cancelAt);
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    ASSERT_EQ(noErr, Read(kDevice));
    gSeen = ProgressSeen();
    gCancelAtValue = cancelAt;
    EXPECT_EQ(noErr, Read(large));
    EXPECT_EQ(kProgressReadingInstrumentTable, gSeen.message);
    EXPECT_EQ(int32_t(large.size()), gSeen.total);
    EXPECT_EQ(1, gSeen.opens);
    EXPECT_EQ(1, gSeen.closes);
    ASSERT_FALSE(gSeen.values.empty());
    EXPECT_TRUE(std::is_sorted(gSeen.values.begin(), gSeen.values.end()));
    EXPECT_GT(gSeen.values.front(), 0);
    EXPECT_LE(gSeen.values.back(), int32_t(large.size()));
    if (cancelAt) {
      EXPECT_EQ(cancelAt, gSeen.values.size()) << "the reading stops at the cancel";
      EXPECT_EQ(before, TableSnapshot());
    } else {
      EXPECT_GT(gSeen.values.back(), int32_t(large.size()) * 9 / 10) << "the bar goes to the end";
      auto lists = ListsOf(port_);
      ASSERT_TRUE(lists.count("Large Bank 7"));
      EXPECT_EQ("Patch 1023", lists["Large Bank 7"].names[127]);
    }
  }
  gProgressHooks = saved;
}

TEST_F(InstrumentDefinitionsTest, AWrittenFileReadsBackAsTheSameAssignments) {
  ASSERT_EQ(noErr, Read(kDevice));
  AssignmentOutput other{kAsgKindPortTable, 4, 0x5522, 0};
  ASSERT_EQ(noErr, ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(".Patch Names\n[Elsewhere]\n1=X\n"),
                                                29, other));
  auto before = ListsOf(port_);
  zarin_test::TempFolder folder;
  FSSpec fileSpec;
  ASSERT_EQ(fnfErr, PathToSpec(folder.File("Ramp 2000.ins"), &fileSpec));  // not there yet
  const unsigned char kOutputName[] = "\011Ramp 2000";
  ASSERT_EQ(noErr, WriteInstrumentDefinitions(&fileSpec, port_, kOutputName));
  std::string written = zarin_test::ReadWholeFile(folder.File("Ramp 2000.ins"));
  EXPECT_EQ(std::string::npos, written.find("Elsewhere"));  // another output's list stays out
  EXPECT_NE(std::string::npos, written.find("[Ramp 2000]\n"));

  SetUp();
  SetCursorResource(kArrowCursorId);
  ASSERT_EQ(noErr, ReadInstrumentDefinitions(&fileSpec, port_));
  EXPECT_GE(GetCursorResourceId(), kBusyCursorFirstId) << "the read turns the busy cursor";
  EXPECT_LT(GetCursorResourceId(), kBusyCursorFirstId + kBusyCursorFrames);
  RestoreArrowCursor();
  auto after = ListsOf(port_);
  EXPECT_EQ(before, after);
  // Written again, the text is the same.
  EXPECT_EQ(written, WriteInstrumentDefinitionText(port_, kOutputName));
}

// A "Note Names" list becomes a drum set of the preferences file for the output the file was
// read for: standard drum names by their numbers, the others as the set's own names; writing
// the output's definitions puts them back, and the written file reads back the same set.
class InstrumentNoteNamesTest : public InstrumentDefinitionsTest {
 protected:
  void SetUp() override {
    InstrumentDefinitionsTest::SetUp();
    savedApp_ = gAppResFile;
    savedPrefs_ = gPrefsResFile;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &gAppResFile));
    FSSpec file;
    PathToSpec(folder_.File("Preferences"), &file);
    FSpCreateResFile(&file, FourCC("ZARN"), FourCC("pref"), -1);
    gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_NE(-1, gPrefsResFile);
    // The device-set table the start-up gives a new preferences file.
    Handle table = NewHandle(0);
    AddResource(table, kDeviceSetResType, kDeviceSetResId, reinterpret_cast<const unsigned char*>(""));
    WriteResource(table);
  }
  void TearDown() override {
    if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
    CloseResFile(gAppResFile);
    gAppResFile = savedApp_;
    gPrefsResFile = savedPrefs_;
    InstrumentDefinitionsTest::TearDown();
  }
  // The note names of the set stored under the name, by note.
  std::map<int, std::pair<int, std::string>> SetNotes(const unsigned char* name) {
    UseResFile(gPrefsResFile);
    Handle set = Get1NamedResource(kDrumSetResType, name);
    std::map<int, std::pair<int, std::string>> notes;
    if (!set) return notes;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(set));
    Handle standard = GetResource(FourCC("DRUM"), 128);
    for (int note = 0; note < 128; ++note) {
      uint8_t number = bytes[6 + note];
      if (!number) continue;
      Str255 text;
      if (number < kFirstCustomDrumName) GetStandardDrumName(standard, number, text);
      else NthCustomDrumName(bytes + kDrumSetHeaderBytes, bytes + GetHandleSize(set), uint8_t(number - 128), text);
      notes[note] = {number, std::string(reinterpret_cast<const char*>(text + 1), text[0])};
    }
    return notes;
  }
  int16_t savedApp_ = -1, savedPrefs_ = -1;
  zarin_test::TempFolder folder_;
};

TEST_F(InstrumentNoteNamesTest, ANoteListBecomesTheOutputsDrumSetAndIsWrittenBack) {
  const char kDrums[] =
      ".Note Names\n"
      "[Ramp Drums]\n"
      "35=Acoustic Bass Drum\n"
      "36=Thump\n"
      "127=Last Hit\n"
      ".Instrument Definitions\n"
      "[Ramp 2000]\n";
  ASSERT_EQ(noErr, Read(kDrums));
  EXPECT_TRUE(ListsOf(port_).empty()) << "the note list is not kept as a patch list";
  const unsigned char kSetName[] = "\012Ramp Drums";
  auto notes = SetNotes(kSetName);
  ASSERT_EQ(3u, notes.size());
  EXPECT_EQ(1, notes[35].first) << "a standard name keeps its number";
  EXPECT_EQ((std::pair<int, std::string>{128, "Thump"}), notes[36]);
  EXPECT_EQ((std::pair<int, std::string>{129, "Last Hit"}), notes[127]);
  // The set belongs to the output the file was read for.
  uint32_t key = 0, uniqueId = 0;
  GetOutputIdentity(port_.kind, port_.port, &key, &uniqueId);
  UseResFile(gPrefsResFile);
  DeviceSetEntry entry = FindDeviceSetEntry(0, key, uniqueId);
  Handle set = Get1NamedResource(kDrumSetResType, kSetName);
  ASSERT_NE(nullptr, set);
  int16_t id = 0;
  Str255 name;
  GetDrumSetName(set, name, &id);
  EXPECT_EQ(id, entry.setId);

  const unsigned char kOutputName[] = "\011Ramp 2000";
  std::string written = WriteInstrumentDefinitionText(port_, kOutputName);
  EXPECT_NE(std::string::npos, written.find(".Note Names\n[Ramp Drums]\n35=Acoustic Bass Drum\n36=Thump\n127=Last Hit\n\n"))
      << written;
  // Read again (the set replaced under its name), the same notes.
  ASSERT_EQ(noErr, Read(written));
  EXPECT_EQ(notes, SetNotes(kSetName));
  UseResFile(gPrefsResFile);
  EXPECT_EQ(1, Count1Resources(kDrumSetResType));
}

// A file whose second note list cannot be stored (the preferences file may not grow past its
// size: the write fails) keeps no drum set: the first list's set goes again and the set it
// replaced comes back with its device; the assignment table is as it was. Checked in the file,
// closed and opened again.
TEST_F(InstrumentNoteNamesTest, AFileWhoseLastDrumSetFailsKeepsNoneOfItsSets) {
  ASSERT_EQ(noErr, Read(".Note Names\n[Ramp Drums]\n36=Old Kick\n"));
  const unsigned char kDrums[] = "\012Ramp Drums", kBig[] = "\007Big Kit";
  const auto before = SetNotes(kDrums);
  ASSERT_EQ(1u, before.size());
  std::string big = ".Note Names\n[Ramp Drums]\n35=Acoustic Bass Drum\n[Big Kit]\n";
  for (int note = 0; note < 100; ++note) big += std::to_string(note) + "=Custom Sound Number " + std::to_string(note) + "\n";
  const std::string table = TableSnapshot();
  const std::string prefsPath = folder_.File("Preferences");
  uintmax_t size = zarin_test::ReadWholeFile(prefsPath).size();

  // The first set fits under the limit, the second (2 KB of names) does not.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = rlim_t(size + 600);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  OSErr err = Read(big);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(noErr, err);
  EXPECT_EQ(table, TableSnapshot());

  // What the file holds once written without the limit.
  UseResFile(gPrefsResFile);
  UpdateResFile(gPrefsResFile);
  CloseResFile(gPrefsResFile);
  FSSpec file;
  PathToSpec(prefsPath, &file);
  gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
  ASSERT_NE(-1, gPrefsResFile);
  EXPECT_EQ(before, SetNotes(kDrums)) << "the replaced set is back";
  EXPECT_TRUE(SetNotes(kBig).empty());
  UseResFile(gPrefsResFile);
  EXPECT_EQ(1, Count1Resources(kDrumSetResType));
  Handle set = Get1NamedResource(kDrumSetResType, kDrums);
  ASSERT_NE(nullptr, set);
  int16_t id = 0;
  Str255 name;
  GetDrumSetName(set, name, &id);
  uint32_t key = 0, uniqueId = 0;
  GetOutputIdentity(port_.kind, port_.port, &key, &uniqueId);
  EXPECT_EQ(id, FindDeviceSetEntry(0, key, uniqueId).setId) << "with its device";
}

}  // namespace

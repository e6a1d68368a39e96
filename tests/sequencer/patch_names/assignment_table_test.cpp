// Matching assignments to outputs and channels, list ids, and the bank an instrument entry is
// in choosing its list.
#include "sequencer/midi/assignment_table.h"

#include <tuple>

#include "patch_names_fixture.h"
#include "sequencer/midi/assignment_sends.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/song_layout.h"

namespace {

using namespace patch_names_test;

class AssignmentTableTest : public PatchNamesTest {
 protected:
  int32_t Add(const AssignmentOutput& output, uint16_t mask, const char* name, int32_t bank = -1,
              uint16_t listId = 0) {
    Str255 text;
    text[0] = uint8_t(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    int32_t n = AddInstrumentAssignment(output, mask, text, listId);
    EXPECT_GE(n, 0);
    SetAssignmentHandle(n, kAssignmentPatchNames, NewPatchNameList());
    if (bank >= 0) SetAssignmentHandle(n, kAssignmentBankMessages, NewBankMessages(bank, 0));
    return n;
  }
  void TearDown() override {
    gMatchAssignmentsByPortId = false;
    PatchNamesTest::TearDown();
  }
};

TEST_F(AssignmentTableTest, ChannelsPortsAndPluginsFindTheirOwnAssignments) {
  AssignmentOutput other{kAsgKindPortTable, 4, 0x5522, 0};
  int32_t one = Add(port_, 0x0001, "Channel One", -1, 700);
  int32_t two = Add(port_, 0x0002, "Channel Two", -1, 700);  // the same list id asked for
  int32_t elsewhere = Add(other, 0xFFFF, "Other Port", -1, 900);
  uint16_t idTwo = ReadU16BE(AssignmentRecord(two) + kAsgListId);
  EXPECT_EQ(700, ReadU16BE(AssignmentRecord(one) + kAsgListId));
  EXPECT_NE(700, idTwo) << "list ids stay unique";
  EXPECT_EQ(one, FindInstrumentAssignment(port_, 0, 700));
  EXPECT_EQ(-1, FindInstrumentAssignment(port_, 1, 700)) << "channel 2 is not in the first mask";
  EXPECT_EQ(two, FindInstrumentAssignment(port_, 1, idTwo));
  EXPECT_EQ(-1, FindInstrumentAssignment(port_, 0, 900)) << "another port's list";
  EXPECT_EQ(elsewhere, FindInstrumentAssignment(other, 15, 900));

  // The port moved to another number: only with matching by port id is it found again.
  AssignmentOutput moved{kAsgKindPortTable, 7, 0x4411, 0};
  EXPECT_EQ(-1, FindInstrumentAssignment(moved, 0, 700));
  gMatchAssignmentsByPortId = true;
  EXPECT_EQ(one, FindInstrumentAssignment(moved, 0, 700));
  gMatchAssignmentsByPortId = false;

  // Plug-in instruments: a per-instance list matches its instance; another matches every
  // instance of the plug-in by its unique ID.
  AssignmentOutput instanceA{kAsgKindPlugin, 1, 0xA1, 0x5A5A}, instanceB{kAsgKindPlugin, 2, 0xB2, 0x5A5A};
  int32_t shared = Add(instanceA, 0xFFFF, "Any Instance", -1, 300);
  int32_t own = Add(instanceA, 0xFFFF, "Instance A", -1, 301);
  AssignmentRecord(own)[kAsgListKind] = kListPluginInstance;
  EXPECT_EQ(shared, FindInstrumentAssignment(instanceB, 3, 300));
  EXPECT_EQ(own, FindInstrumentAssignment(instanceA, 3, 301));
  EXPECT_EQ(-1, FindInstrumentAssignment(instanceB, 3, 301));

  // Cyclic search from an entry: the next of the output and channel, the start itself last.
  EXPECT_EQ(one, FindNextAssignment(port_, 0, one));
  EXPECT_EQ(two, FindNextAssignment(port_, 1, elsewhere));

  // A freed entry is taken again before the table grows.
  int32_t slots = CountAssignmentSlots();
  DisposeInstrumentAssignment(one);
  EXPECT_EQ(one, Add(port_, 0x0001, "Again"));
  EXPECT_EQ(slots, CountAssignmentSlots());
}

TEST_F(AssignmentTableTest, AnInstrumentEntryTakesTheListOfTheBankItsOutputIsIn) {
  ASSERT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindMidiPort));
  uint8_t* r = GetInstrumentRecord(0);
  r[kInstPorts] = port_.port;
  WriteU16BE(r + kInstPortValues, uint16_t(port_.outputId));
  r[kInstChannels] = 2;
  EXPECT_EQ(-1, FindInstrumentEntryAssignment(0));
  int32_t low = Add(port_, 0xFFFF, "Bank 0", 0);
  int32_t high = Add(port_, 0xFFFF, "Bank 133", 133);
  Add(port_, 0x0001, "Channel 1 Only", 140);
  struct Case {
    uint32_t bank;
    int32_t entry;
  } cases[] = {{0, low}, {133, high}, {140, low}, {77, low}};  // 140: not on channel 3
  for (const Case& c : cases) {
    WriteU32BE(GetInstrumentRecord(0) + kInstBank, c.bank);
    EXPECT_EQ(c.entry, FindInstrumentEntryAssignment(0)) << c.bank;
  }
  Str255 name;
  EXPECT_FALSE(GetTrackPatchName(nullptr, 0, name));
  DisposeInstrumentTable();
}

// A track that plays its own output finds the list of its own channel (byte 70), whatever
// channel the instrument entry its instrument word names plays on.
TEST_F(AssignmentTableTest, ATrackOnItsOwnOutputTakesTheListOfItsOwnChannel) {
  ASSERT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindMidiPort));
  GetInstrumentRecord(0)[kInstChannels] = 0;
  int32_t first = Add(port_, 0x0001, "Channel 1", 0);
  int32_t fourth = Add(port_, 0x0008, "Channel 4", 0);
  int32_t everyOther = Add(port_, 0x5550, "Channels 5 7 9 11 13 15", 0);
  uint8_t track[kTrackEntrySize] = {};
  track[kTrackType] = kDeviceKindMidiPort;
  track[kTrackMidiOutput] = port_.port;
  struct Case {
    uint8_t channelByte;  // the high nibble is not the channel's
    int32_t entry;
  } cases[] = {{0, first}, {3, fourth}, {0x13, fourth}, {4, everyOther}, {14, everyOther}, {1, -1}};
  for (const Case& c : cases) {
    track[kTrackSetting70] = c.channelByte;
    EXPECT_EQ(c.entry, FindTrackInstrumentAssignment(track)) << int(c.channelByte);
  }
  DisposeInstrumentTable();
}

}  // namespace

namespace {

// Counting an output's lists on a channel and all lists, and an entry taking an output as its
// own (the port it moved to, by number and id).
TEST_F(AssignmentTableTest, ListsAreCountedByOutputAndChannelAndFollowTheOutputTheyAreGiven) {
  AssignmentOutput other{kAsgKindPortTable, 4, 0x5522, 0};
  Add(port_, 0x0001, "One");
  Add(port_, 0x0003, "One And Two");
  int32_t freed = Add(port_, 0x0002, "Freed");
  int32_t elsewhere = Add(other, 0x8000, "Sixteen");
  DisposeInstrumentAssignment(freed);
  struct Case {
    AssignmentOutput output;
    int32_t channel, count;
  } cases[] = {{port_, -1, 2}, {port_, 0, 2}, {port_, 1, 1}, {port_, 2, 0}, {other, 15, 1}, {other, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.count, CountAssignmentsForOutput(c.output, c.channel)) << int(c.output.port) << " " << c.channel;
  EXPECT_EQ(3, CountNamedAssignments()) << "a freed entry is no list";

  AssignmentOutput moved{kAsgKindPortTable, 9, 0x7777, 0};
  SetAssignmentOutput(elsewhere, moved);
  EXPECT_EQ(0, CountAssignmentsForOutput(other, -1));
  EXPECT_EQ(1, CountAssignmentsForOutput(moved, 15));
  EXPECT_EQ(0x7777u, ReadU32BE(AssignmentRecord(elsewhere) + kAssignmentOutputId));
}

// After the port table is built or the assignments read: a port's record stays with the
// device its port id names, one without an id takes its port's, old kinds are normalised, and
// nothing else moves.
TEST_F(AssignmentTableTest, PortRecordsFollowTheirDeviceWhenThePortsOrTheAssignmentsChange) {
  const uint16_t ids[3] = {0x1111, 0x2222, 0x3333};
  Handle table = NewHandleClear(3 * kPortEntrySize);
  for (int32_t i = 0; i < 3; ++i) WriteU16BE(reinterpret_cast<uint8_t*>(*table) + i * kPortEntrySize, ids[i]);
  Handle keptTable = gPortTable;
  uint8_t keptCount = gPortCount;
  gPortTable = table;
  gPortCount = 3;
  int32_t moved = Add({kAsgKindPortTable, 0, 0x3333, 0}, 0xFFFF, "Moved", -1, 10);
  int32_t noId = Add({kAsgKindPortTable, 1, 0, 0}, 0xFFFF, "No Id", -1, 11);
  int32_t gone = Add({kAsgKindPortTable, 1, 0x7777, 0}, 0xFFFF, "Gone", -1, 12);
  int32_t oldKind = Add({8, 5, 0, 0}, 0xFFFF, "Old Kind", -1, 13);
  int32_t plugin = Add({kAsgKindPlugin, 4, 9, 0x5A5A}, 0xFFFF, "Plug-in", -1, 14);
  int32_t unused = Add({8, 5, 0, 0}, 0xFFFF, "Unused", -1, 15);
  DisposeInstrumentAssignment(unused);
  AssignmentRecord(unused)[kAsgKind] = 8;
  auto pair = [](int32_t n) {
    const uint8_t* r = AssignmentRecord(n);
    return std::make_tuple(int(r[kAsgKind]), int(r[kAsgPort]), ReadU32BE(r + kAssignmentOutputId));
  };
  const auto pluginBefore = pair(plugin);

  RefreshAssignmentDriverKinds();
  EXPECT_EQ(std::make_tuple(18, 2, 0x3333u), pair(moved)) << "its device is at port 2 now";
  EXPECT_EQ(std::make_tuple(18, 1, 0x2222u), pair(noId));
  EXPECT_EQ(std::make_tuple(18, 1, 0x7777u), pair(gone)) << "an id the table does not hold keeps its port";
  EXPECT_EQ(std::make_tuple(1, 0, 0u), pair(oldKind)) << "kind 8 is kind 1, which names no port";
  EXPECT_EQ(pluginBefore, pair(plugin));
  EXPECT_EQ(8, AssignmentRecord(unused)[kAsgKind]) << "a free record is left alone";
  EXPECT_EQ(moved, FindInstrumentAssignment({kAsgKindPortTable, 2, 0x3333, 0}, 0, 10));

  gPortTable = keptTable;
  gPortCount = keptCount;
  DisposeHandle(table);
}

}  // namespace

namespace {

// A list made elsewhere becomes an assignment of every channel: its bank-select messages and
// bank label from the bank number, or the label from the name when there is no bank.
TEST_F(AssignmentTableTest, AListMadeElsewhereTakesItsBankAndLabel) {
  const AssignmentOutput plugin{kAsgKindPlugin, 5, 0x31, 0x7777};
  struct Case {
    const char* name;
    int32_t bank;
    const char* label;
  } cases[] = {{"Lead Bank", 3, "3"}, {"Wide Bank", 300, "300"}, {"Programs of the synth", -1, "Progr"}};
  for (const Case& c : cases) {
    Str255 name;
    name[0] = uint8_t(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    Handle list = NewPatchNameList();
    const uint8_t first[] = {4, 'B', 'e', 'l', 'l'};
    ASSERT_EQ(noErr, SetPatchName(list, 0, first));
    int32_t n = AddAssignmentForNames(list, c.bank, name, kListPluginInstance, plugin);
    ASSERT_GE(n, 0) << c.name;
    ListView v = ListsOf(plugin)[c.name];
    EXPECT_EQ(c.label, v.bankLabel) << c.name;
    EXPECT_EQ(kListPluginInstance, v.kind);
    EXPECT_EQ("Bell", v.names[0]);
    EXPECT_EQ(c.bank, ReadBankNumber(AssignmentHandle(n, kAssignmentBankMessages))) << c.name;
    for (int32_t channel : {0, 9, 15}) EXPECT_GE(FindNextAssignment(plugin, channel, n), 0);
  }
  EXPECT_EQ(-1, AddAssignmentForNames(Handle(), 0, (const uint8_t*)"\x01X", kListPluginInstance, plugin));
}

// A track playing a plug-in instrument finds the lists the instance playing its device made
// for itself, and not those another instance made.
uint32_t gPlayingInstance = 0;

TEST_F(AssignmentTableTest, ATrackOnAPluginInstrumentFindsTheListsOfTheInstancePlayingIt) {
  InstrumentPluginHooks saved = gInstrumentPluginHooks;
  gInstrumentPluginHooks.deviceBinding = [](uint32_t device, uint32_t* instance, uint32_t* unique) {
    if (device != 5 || !gPlayingInstance) return false;
    *instance = gPlayingInstance;
    *unique = 0x7777;
    return true;
  };
  const AssignmentOutput mine{kAsgKindPlugin, 5, 0x31, 0x7777}, other{kAsgKindPlugin, 6, 0x32, 0x7777};
  int32_t ownList = Add(mine, 0xFFFF, "Mine");
  AssignmentRecord(ownList)[kAsgListKind] = kListPluginInstance;
  int32_t otherList = Add(other, 0xFFFF, "Other");
  AssignmentRecord(otherList)[kAsgListKind] = kListPluginInstance;
  uint8_t track[kTrackEntrySize] = {};
  track[kTrackType] = kAsgKindPlugin;
  track[kTrackMidiOutput] = 5;
  struct Case {
    uint32_t playing;
    int32_t entry;
  } cases[] = {{0x31, ownList}, {0x32, otherList}, {0, -1}};
  for (const Case& c : cases) {
    gPlayingInstance = c.playing;
    EXPECT_EQ(c.entry, FindTrackInstrumentAssignment(track)) << c.playing;
  }
  gInstrumentPluginHooks = saved;
}

}  // namespace

// The remap table's rules: a missing port is proposed the present port of the nearest name
// (nothing when no name is near), a full table takes no more pairs, and only pairs in the
// table are rewritten.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/output_remap.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/prefs/preferences_assignments.h"
#include "tests/song/instruments/instrument_fixture.h"

namespace {

class OutputRemapTable : public instrument_test::InstrumentTableTest {
 protected:
  void SetUp() override {
    InstrumentTableTest::SetUp();
    saved_ = gPortTable;
    savedCount_ = gPortCount;
    gPortTable = NewHandleClear(8 * kPortEntrySize);
    gPortCount = 0;
    AddPort("Synth A", true);
    AddPort("Drum Box", true);
    AddPort("[Synth B]", false);
    ClearRemapTable();
  }
  void TearDown() override {
    DisposeHandle(gPortTable);
    gPortTable = saved_;
    gPortCount = savedCount_;
    ClearRemapTable();
    SetCurrentSong(Handle());
    InstrumentTableTest::TearDown();
  }
  static void AddPort(const std::string& name, bool present) {
    uint8_t* e = reinterpret_cast<uint8_t*>(*gPortTable) + gPortCount * kPortEntrySize;
    WriteU16BE(e, uint16_t(gPortCount + 1));
    WriteU16BE(e + 2, present ? 0xFFFE : kPortStateAbsentValue);
    e[kPortEntryName] = uint8_t(name.size());
    std::memcpy(e + kPortEntryName + 1, name.data(), name.size());
    ++gPortCount;
  }
  static void P(const std::string& s, Str255 out) {
    out[0] = uint8_t(s.size());
    std::memcpy(out + 1, s.data(), s.size());
  }
  Handle saved_;
  uint8_t savedCount_ = 0;
};

TEST_F(OutputRemapTable, AMissingPortIsProposedThePresentPortOfTheNearestName) {
  struct Case {
    const char* missing;
    bool found;
    uint8_t port;
  } cases[] = {{"[Synth A]", true, 0}, {"[Drum Box 2]", true, 1}, {"[Piano]", false, 0}};
  for (const Case& c : cases) {
    Str255 name;
    P(c.missing, name);
    uint8_t kind = 0, port = 0;
    EXPECT_EQ(c.found, FindSimilarPort(name, &kind, &port)) << c.missing;
    if (c.found) { EXPECT_EQ(c.port, port) << c.missing; }
  }
  Str255 name;
  EXPECT_TRUE(IsOutputMissing(kDeviceKindMidiPort, 2, name)) << "the absent port is present";
  EXPECT_FALSE(IsOutputMissing(kDeviceKindMidiPort, 0, name));
  EXPECT_FALSE(IsOutputMissing(kDeviceKindMidiPort, 40, name)) << "a port the table does not list is not missing";
}

TEST_F(OutputRemapTable, EightEntriesAtMostAndOnlyTheirPairsAreRewritten) {
  Str255 none = {0};
  for (uint8_t p = 0; p < 10; ++p) AddPortRemap(kDeviceKindMidiPort, uint8_t(100 + p), none);
  AddPortRemap(kDeviceKindMidiPort, 100, none);
  EXPECT_EQ(kMaxRemapEntries, gRemapCount);
  gRemapTable[0].newKind = kDeviceKindMidiPort;
  gRemapTable[0].newPort = 1;
  uint8_t kind = kDeviceKindMidiPort, port = 100;
  EXPECT_TRUE(RemapOutput(&kind, &port));
  EXPECT_EQ(1, port);
  port = 109;  // beyond the eighth entry: kept as stored
  EXPECT_FALSE(RemapOutput(&kind, &port));
  EXPECT_EQ(109, port);
}

// A track that plays an instrument of the table is left to the instrument: the test for
// missing outputs skips its own pair, and so does the collection, which lists no more than
// the test found.
TEST_F(OutputRemapTable, ATrackThatPlaysAnInstrumentIsNotCollected) {
  OpenSongs({MakeSongBlock({{{0}, true, {}}, {{0}, false, {}}})});
  SetCurrentSong(songs_[0]);
  uint8_t* first = gCurrentSong + kSongHeaderSize;
  uint8_t* second = first + ReadU16BE(first);
  first[kTrackType] = kDeviceKindMidiPort;
  first[kTrackMidiOutput] = 2;  // [Synth B], absent
  second[kTrackType] = kDeviceKindMidiPort;
  second[kTrackMidiOutput] = 0;
  EXPECT_FALSE(AnyOutputMissing());
  EXPECT_EQ(0, CollectMissingOutputs());
  first[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
  EXPECT_TRUE(AnyOutputMissing());
  EXPECT_EQ(1, CollectMissingOutputs());
  EXPECT_EQ(2, gRemapTable[0].port);
}

// An instrument whose output is missing plays through its replacement once remapped: the part
// takes the send procedure of the new kind and, on a MIDI port, that port's id (so that it
// keeps its port when the table is built again), whatever kind it came from.
TEST_F(OutputRemapTable, ARemappedInstrumentSendsThroughItsNewOutput) {
  struct Case {
    uint8_t kind, port;        // the missing output
    uint8_t newKind, newPort;  // the replacement chosen
    uint16_t id;               // the new port's id
  } cases[] = {
      {0, 0, kDeviceKindMidiPort, 1, 2},                    // a serial port nothing serves, to Drum Box
      {kDeviceKindMidiPort, 2, kDeviceKindMidiPort, 0, 1},  // [Synth B], to Synth A
      {1, 0, kNoOutputKind, 0, 0},
  };
  MakeTable(3);
  for (int32_t i = 0; i < 3; ++i) SetOutput(i, cases[i].kind, cases[i].port, 0);
  ASSERT_EQ(3, CollectMissingOutputs());
  for (int32_t i = 0; i < 3; ++i) {
    gRemapTable[i].newKind = cases[i].newKind;
    gRemapTable[i].newPort = cases[i].newPort;
  }
  ApplyOutputRemapping(false);
  for (int32_t i = 0; i < 3; ++i) {
    const uint8_t* r = GetInstrumentRecord(i);
    EXPECT_EQ(cases[i].newKind, r[kInstDeviceKinds]) << i;
    EXPECT_EQ(cases[i].newPort, r[kInstPorts]) << i;
    EXPECT_EQ(GetDriverProcForKind(cases[i].newKind), ReadU32BE(r + kInstDriverProcs)) << i;
    EXPECT_EQ(cases[i].id, ReadU16BE(r + kInstPortValues)) << i;
  }
}

// A plug-in instrument's output is its device's number, which the plug-in layer gives afresh
// (the device that had number 5 as its second id is number 7 now): the missing pair is
// proposed the new number, and remapping moves the pair there. A number no device had stays.
TEST_F(OutputRemapTable, APluginInstrumentsOutputTakesItsDevicesNewNumber) {
  const InstrumentPluginHooks saved = gInstrumentPluginHooks;
  static const uint32_t kDevice = 7;
  gInstrumentPluginHooks.findDeviceBySecondId = [](uint32_t secondId) -> const void* {
    return secondId == 5 ? &kDevice : nullptr;
  };
  gInstrumentPluginHooks.getDeviceId = [](const void* device) { return uint8_t(*static_cast<const uint32_t*>(device)); };
  Str255 name = {0};
  AddPortRemap(20, 5, name);
  AddPortRemap(20, 9, name);
  ASSERT_EQ(2, gRemapCount);
  EXPECT_EQ(20, gRemapTable[0].newKind);
  EXPECT_EQ(7, gRemapTable[0].newPort);
  uint8_t kind = 20, port = 5;
  EXPECT_TRUE(RemapOutput(&kind, &port));
  EXPECT_EQ(7, port);
  port = 9;
  EXPECT_FALSE(RemapOutput(&kind, &port)) << "no device had number 9";
  EXPECT_EQ(9, port);
  gInstrumentPluginHooks = saved;
}

// The instrument assignments of a missing MIDI port are collected and moved with the port's
// replacement, taking the new port's id (so they keep matching by id); a free record and a
// record of a present port are left alone.
TEST_F(OutputRemapTable, AssignmentsOfAMissingPortMoveToItsReplacement) {
  Handle saved = gInstrumentAssignments;
  gInstrumentAssignments = NewHandleClear(3 * kAssignmentSize);
  Handle names = NewHandleClear(2);
  auto record = [](int32_t i) { return reinterpret_cast<uint8_t*>(*gInstrumentAssignments) + i * kAssignmentSize; };
  const uint8_t ports[3] = {2, 2, 1};
  for (int32_t i = 0; i < 3; ++i) {
    record(i)[kAssignmentKind] = kDeviceKindMidiPort;
    record(i)[kAssignmentPort] = ports[i];
    WriteU32BE(record(i) + kAssignmentOutputId, 3);
    if (i != 1) WriteU32BE(record(i) + kAssignmentPatchNames, names.id);  // record 1 is free
  }
  EXPECT_EQ(1, CollectMissingOutputs());
  ASSERT_EQ(2, gRemapTable[0].port);
  EXPECT_EQ(0, gRemapTable[0].newPort) << "[Synth B] is nearest to Synth A";
  ApplyOutputRemapping(false);
  EXPECT_EQ(0, record(0)[kAssignmentPort]);
  EXPECT_EQ(1u, ReadU32BE(record(0) + kAssignmentOutputId)) << "the id of Synth A";
  EXPECT_EQ(2, record(1)[kAssignmentPort]) << "a free record";
  EXPECT_EQ(1, record(2)[kAssignmentPort]);
  EXPECT_EQ(3u, ReadU32BE(record(2) + kAssignmentOutputId));
  DisposeHandle(gInstrumentAssignments);
  DisposeHandle(names);
  gInstrumentAssignments = saved;
}

}  // namespace

namespace {

TEST_F(OutputRemapTable, PortsAreFoundByTheBeginningOfTheirNameAndByTheirId) {
  struct Case {
    const char* name;
    int32_t length;
    bool found;
    uint16_t id;
  } cases[] = {
      {"Synth A", 7, true, 1},   {"Synth", 5, true, 1},     {"Drum Box", 8, true, 2},
      {"Synth B", 7, false, 0},  // absent: its name is bracketed
      {"[Synth B]", 9, true, 3}, {"Drum Box 2", 10, false, 0}, {"Piano", 5, false, 0},
      {"Synth Z", 6, true, 1},   // only the first six characters count
  };
  for (const Case& c : cases) {
    Str255 name;
    P(c.name, name);
    uint16_t id = 99;
    EXPECT_EQ(c.found, FindPortByName(name, &id, c.length)) << c.name;
    EXPECT_EQ(c.id, id) << c.name;
    if (c.found) { EXPECT_EQ(int32_t(c.id - 1), FindPortIndex(id)) << c.name; }
  }
  EXPECT_EQ(0, FindPortIndex(77)) << "an id no entry has";
}

TEST_F(OutputRemapTable, APortsChannelIsTheLowestOfItsMask) {
  struct Case {
    int32_t port;
    uint16_t mask;
    uint8_t channel;
  } cases[] = {{0, 0xFFFF, 0}, {1, 0x0200, 9}, {2, 0x8000, 15}, {0, 0x0000, kDefaultPortChannel}, {1, 0x0006, 1}};
  for (const Case& c : cases) {
    WriteU16BE(*gPortTable + c.port * kPortEntrySize + kPortEntryChannelMask, c.mask);
    EXPECT_EQ(c.channel, GetPortMaskChannel(c.port)) << c.port << " " << c.mask;
  }
  EXPECT_EQ(kDefaultPortChannel, GetPortMaskChannel(7)) << "past the table";
  EXPECT_EQ(kDefaultPortChannel, GetPortMaskChannel(-1));
  Handle table = gPortTable;
  gPortTable = Handle();
  EXPECT_EQ(kDefaultPortChannel, GetPortMaskChannel(1)) << "no table";
  gPortTable = table;
}

// A device plugged in again under another unique ID is listed at another place under its
// old name: the missing port is proposed that place, even where another present port's name
// has the same letters.
TEST_F(OutputRemapTable, AMissingPortIsProposedThePresentPortOfItsOwnName) {
  AddPort("syeK", true);
  AddPort("[Keys]", false);
  AddPort("Keys", true);
  struct Case {
    const char* name;
    uint8_t kind, port;
  } cases[] = {{"[Keys]", kDeviceKindMidiPort, 5}, {"Keys", kDeviceKindMidiPort, 5}, {"[Synth B]", kDeviceKindMidiPort, 0}};
  for (const Case& c : cases) {
    ClearRemapTable();
    Str255 name;
    P(c.name, name);
    AddPortRemap(kDeviceKindMidiPort, 4, name);
    ASSERT_EQ(1, gRemapCount);
    EXPECT_EQ(c.kind, gRemapTable[0].newKind) << c.name;
    EXPECT_EQ(c.port, gRemapTable[0].newPort) << c.name;
  }
}

}  // namespace

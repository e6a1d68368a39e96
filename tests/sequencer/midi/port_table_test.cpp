// The MIDI port table against the system's MIDI set-up: entries per connected device, ids kept
// across a device unplugged and plugged back in, ids of colliding devices, and the set-up
// dialog's choices of inputs and sync outputs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/quickdraw_random.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_port_layout.h"
#include "sequencer/midi/midi_setup_choices.h"
#include "platform/files/file_types.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "tests/sequencer/midi/midi_fixture.h"

namespace {

void IgnoreInput(const MIDIPacketList*, void*, void*) {}

const uint8_t* Entry(int32_t i) { return reinterpret_cast<const uint8_t*>(*gPortTable) + i * kPortEntrySize; }

std::string NameOf(int32_t i) {
  const uint8_t* n = Entry(i) + kPortName;
  return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
}

// The index of the entry whose destination (or device, when device is set) has that id.
int32_t IndexOf(uint32_t id, bool device = false) {
  for (int32_t i = 0; i < gPortCount; ++i)
    if (ReadU32BE(Entry(i) + (device ? kPortDeviceId : kPortUniqueId)) == id) return i;
  return -1;
}

class PortTableTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    FreshTable();
  }
  void TearDown() override {
    for (MIDIEndpointRef e : made) MIDIEndpointDispose(e);
    FreshTable();
    MidiTest::TearDown();
  }
  static void FreshTable() {
    if (gPortTable) DisposeHandle(gPortTable);
    gPortTable = nullptr;
    gPortCount = 0;
  }
  MIDIEndpointRef Make(bool source, const char* name, uint32_t uniqueId = 0) {
    CFStringRef text = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    MIDIEndpointRef e = 0;
    if (source) EXPECT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, text, &e));
    else EXPECT_EQ(noErr, MIDIDestinationCreate(gMidiDriver.client, text, IgnoreInput, nullptr, &e));
    CFRelease(text);
    if (uniqueId) { EXPECT_EQ(noErr, MIDIObjectSetIntegerProperty(e, kMIDIPropertyUniqueID, SInt32(uniqueId))); }
    made.push_back(e);
    return e;
  }
  void Dispose(MIDIEndpointRef e) {
    MIDIEndpointDispose(e);
    made.erase(std::remove(made.begin(), made.end(), e), made.end());
  }
  std::vector<MIDIEndpointRef> made;
};

// A destination with three external devices gives one entry per device with the device's
// channels and name; a device that receives nothing adds none, and a destination whose devices
// give no channels stands for itself with all of them.
TEST_F(PortTableTest, ADestinationWithThreeDevicesGivesThreeEntries) {
  struct Device { const char* name; uint16_t mask; } devices[] = {
      {"Drum Box", 0x0200}, {"Strings", 0x0003}, {"Bass", 0x00F0}, {"Silent", 0}};
  std::vector<uint8_t> ids;
  std::vector<uint32_t> deviceIds;
  for (const Device& d : devices) {
    MIDIEndpointRef e = Make(true, d.name);
    if (d.mask) { ASSERT_EQ(noErr, MIDIObjectSetIntegerProperty(e, kMIDIPropertyReceiveChannels, d.mask)); }
    deviceIds.push_back(GetEndpointUniqueID(e));
    for (int k = 0; k < 4; ++k) ids.push_back(uint8_t(deviceIds.back() >> (24 - 8 * k)));
  }
  MIDIEndpointRef hub = Make(false, "Hub");
  CFDataRef data = CFDataCreate(nullptr, ids.data(), CFIndex(ids.size()));
  ASSERT_EQ(noErr, MIDIObjectSetDataProperty(hub, kMIDIPropertyConnectionUniqueID, data));
  CFRelease(data);
  MIDIEndpointRef plain = Make(false, "Plain Synth");
  BuildPortTable(false);
  for (int32_t k = 0; k < 3; ++k) {
    int32_t i = IndexOf(deviceIds[size_t(k)], true);
    ASSERT_GE(i, 0) << devices[k].name;
    EXPECT_EQ(ReadU16BE(Entry(i) + kPortChannelMask), devices[k].mask);
    EXPECT_EQ(ReadU32BE(Entry(i) + kPortUniqueId), GetEndpointUniqueID(hub));
    EXPECT_EQ(ReadU32BE(Entry(i) + kPortEndpoint), uint32_t(hub));
    EXPECT_EQ(NameOf(i), devices[k].name);
  }
  EXPECT_LT(IndexOf(deviceIds[3], true), 0) << "a device that receives no channel";
  int32_t p = IndexOf(GetEndpointUniqueID(plain));
  ASSERT_GE(p, 0);
  EXPECT_EQ(ReadU16BE(Entry(p) + kPortChannelMask), 0xFFFF);
  EXPECT_EQ(ReadU32BE(Entry(p) + kPortDeviceId), 0u);
}

// Unplugged, a device keeps its entry with its name in brackets, also while another device is
// plugged in; plugged back in, it has its id and place again.
TEST_F(PortTableTest, AnUnpluggedDeviceKeepsItsIdAndPlace) {
  MIDIEndpointRef a = Make(false, "Keys A");
  Make(false, "Keys B");
  BuildPortTable(false);
  const uint32_t uid = GetEndpointUniqueID(a);
  const int32_t place = IndexOf(uid);
  ASSERT_GE(place, 0);
  const uint16_t id = ReadU16BE(Entry(place) + kPortId);
  const int32_t present = CountPresentPorts();
  Dispose(a);
  BuildPortTable(true);
  EXPECT_EQ(IndexOf(uid), place);
  EXPECT_EQ(NameOf(place), "[Keys A]");
  EXPECT_EQ(ReadU16BE(Entry(place) + kPortState), kPortStateAbsent);
  EXPECT_EQ(ReadU32BE(Entry(place) + kPortEndpoint), 0u);
  EXPECT_EQ(CountPresentPorts(), present - 1);
  Make(false, "Keys C");
  BuildPortTable(true);
  EXPECT_EQ(IndexOf(uid), place) << "a new device takes a slot of its own";
  MIDIEndpointRef back = Make(false, "Keys A", uid);
  BuildPortTable(true);
  EXPECT_EQ(IndexOf(uid), place);
  EXPECT_EQ(ReadU16BE(Entry(place) + kPortId), id);
  EXPECT_EQ(NameOf(place), "Keys A");
  EXPECT_EQ(ReadU32BE(Entry(place) + kPortEndpoint), uint32_t(back));
  EXPECT_EQ(ReadU16BE(Entry(place) + kPortState), kPortStateFound);
}

// Devices whose ids share their low 16 bits get different port ids, drawn from the random
// generator, whose sequence goes on after the build as if nothing had drawn from it.
TEST_F(PortTableTest, CollidingDevicesGetDifferentIdsAndTheRandomSequenceStays) {
  Make(false, "Low One", 0x00010005);
  Make(false, "Low Two", 0x00020005);
  Make(false, "Small", 0x1234);
  SetQDGlobalsRandomSeed(4242);
  BuildPortTable(false);
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 4242);
  const int32_t one = IndexOf(0x00010005), two = IndexOf(0x00020005), small = IndexOf(0x1234);
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  EXPECT_NE(ReadU16BE(Entry(one) + kPortId), ReadU16BE(Entry(two) + kPortId));
  EXPECT_EQ(ReadU16BE(Entry(small) + kPortId), 0x1234) << "an id that fits is the device's own";
  for (int32_t i = 0; i < gPortCount; ++i) EXPECT_NE(ReadU16BE(Entry(i) + kPortId), 0) << i;
}

// Inputs: a chosen source is removed, another fills the first free input; with all eight in
// use the absent ones make room, and without any the eighth is replaced. Sync outputs the
// same with the fourth.
TEST_F(PortTableTest, SetUpChoicesToggleInputsAndSyncOutputs) {
  MidiSetupCopy before;
  CopyMidiSetup(&before);
  for (MidiEndpointEntry& e : gMidiDriver.inputs) e = {};
  std::vector<uint32_t> sources;
  for (int k = 0; k < 10; ++k) sources.push_back(GetEndpointUniqueID(Make(true, ("Source " + std::to_string(k)).c_str())));
  for (int k = 0; k < 8; ++k) ToggleMidiInputSource(sources[size_t(k)]);
  EXPECT_EQ(gMidiDriver.inputs[7].uniqueId, sources[7]);
  EXPECT_EQ(gMidiDriver.names[3][0], 8);  // "Source 3"
  ToggleMidiInputSource(sources[8]);
  EXPECT_EQ(gMidiDriver.inputs[7].uniqueId, sources[8]) << "none absent: the eighth is replaced";
  ToggleMidiInputSource(sources[2]);
  EXPECT_EQ(gMidiDriver.inputs[2].uniqueId, 0u);
  EXPECT_EQ(gMidiDriver.names[2][0], 0);
  ToggleMidiInputSource(sources[9]);
  EXPECT_EQ(gMidiDriver.inputs[2].uniqueId, sources[9]);
  gMidiDriver.inputs[5].uniqueId = 0x7E7E7E7E;  // a source that is gone
  ToggleMidiInputSource(sources[2]);
  EXPECT_EQ(gMidiDriver.inputs[5].uniqueId, sources[2]) << "an absent input made room";
  EXPECT_TRUE(IsMidiInputSource(sources[2]));

  for (MidiEndpointEntry& e : gMidiDriver.syncOutputs) e = {};
  std::vector<uint32_t> dests;
  for (int k = 0; k < 5; ++k) dests.push_back(GetEndpointUniqueID(Make(false, ("Clock " + std::to_string(k)).c_str())));
  for (uint32_t d : dests) ToggleMidiSyncOutput(d);
  EXPECT_EQ(gMidiDriver.syncOutputs[3].uniqueId, dests[4]);
  EXPECT_NE(gMidiDriver.syncOutputs[3].endpoint, 0u);
  ToggleMidiSyncOutput(dests[1]);
  EXPECT_FALSE(IsMidiSyncOutput(dests[1]));
  ChooseMidiSyncInput(sources[0]);
  EXPECT_EQ(gMidiDriver.syncInput.uniqueId, sources[0]);
  ChooseMidiSyncInput(sources[0]);
  EXPECT_EQ(gMidiDriver.syncInput.uniqueId, 0u);
  RestoreMidiSetup(before);
}

}  // namespace

namespace {

// The first present port skips an unplugged device's entry; without any present port there
// is none.
TEST_F(PortTableTest, TheFirstPresentPortIsTheFirstEntryWithADestination) {
  MIDIEndpointRef a = Make(false, "First Keys");
  MIDIEndpointRef b = Make(false, "Second Keys");
  BuildPortTable(false);
  const int32_t first = IndexOf(GetEndpointUniqueID(a)), second = IndexOf(GetEndpointUniqueID(b));
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  Dispose(a);
  BuildPortTable(true);
  // Other destinations of the machine listed before it are taken away too.
  for (int32_t i = 0; i < second; ++i) WriteU32BE(const_cast<uint8_t*>(Entry(i)) + kPortEndpoint, 0);
  EXPECT_EQ(0u, ReadU32BE(Entry(first) + kPortEndpoint));
  uint8_t kind = 0, port = 0;
  ASSERT_EQ(noErr, FindFirstPresentPort(&kind, &port));
  EXPECT_EQ(kDeviceKindMidiPort, kind);
  EXPECT_EQ(second, int32_t(port)) << "the absent entry is skipped";
  for (int32_t i = 0; i < gPortCount; ++i) WriteU32BE(const_cast<uint8_t*>(Entry(i)) + kPortEndpoint, 0);
  kind = port = 77;
  EXPECT_EQ(fnfErr, FindFirstPresentPort(&kind, &port));
  EXPECT_EQ(77, kind) << "nothing is set";
}

// A name's id is 13 times the sum of its characters; asked to be unique it steps past the
// unique IDs of the chosen inputs, one after another.
TEST_F(PortTableTest, NameIdsAreThirteenTimesTheCharacterSumAndAvoidTheInputs) {
  MidiSetupCopy before;
  CopyMidiSetup(&before);
  for (MidiEndpointEntry& e : gMidiDriver.inputs) e = {};
  const uint32_t ab = 13 * ('A' + 'B');
  gMidiDriver.inputs[2].uniqueId = ab;
  gMidiDriver.inputs[6].uniqueId = ab + 1;
  struct Case {
    const char* name;
    bool unique;
    uint32_t id;
  } cases[] = {{"", false, 0}, {"", true, 0}, {"AB", false, ab}, {"AB", true, ab + 2}, {"BA", true, ab + 2},
               {"Synth 1", false, 13u * ('S' + 'y' + 'n' + 't' + 'h' + ' ' + '1')}};
  for (const Case& c : cases) {
    Str255 name;
    name[0] = uint8_t(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    EXPECT_EQ(c.id, NameHashId(name, c.unique)) << c.name << " " << c.unique;
  }
  RestoreMidiSetup(before);
}

}  // namespace

// The click device (254) and the metronome's own track: the rebuild and an opened document
// make it live from the click track's rack, a change of the click's settings drops the click
// track's plug-in, the reset clears the clipboard's device references, and a bus that bypasses
// itself follows the tracks that play it on every rebuild.
#include <gtest/gtest.h>

#include <cstring>

#include "application/app/program_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/click_track.h"
#include "song/documents/document_file.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/plugins/devices/device_fixture.h"

namespace device_test {
namespace {

class ClickDeviceTest : public DeviceTableTest {
 protected:
  void SetUp() override {
    // No click track, as the program starts: a plug-in an earlier Play left in it is closed
    // with it (before the handles are counted), not forgotten open.
    InstallProgramHooks();
    DisposeClickTrackMedia();
    DeviceTableTest::SetUp();
    // The click track and its settings are cleared after the fixture's SetUp, so every test starts
    // from an all-zero click track and default click settings, whatever an earlier test left.
    std::memset(gClickTrack, 0, sizeof gClickTrack);
    gClickSettings = ClickSettings();
  }
  void TearDown() override {
    // The click track's rack goes before the fixture's TearDown, which skips racks whose handles
    // are no longer valid and then frees the instance records it made.
    DropClickTrack();
    gClickSettings = ClickSettings();
    DeviceTableTest::TearDown();
  }
  // The click track goes without its plug-in (the fixture frees the instance records).
  static void DropClickTrack() {
    // Only a click track that names a rack has anything to let go of; without one, only the
    // track's bytes are cleared.
    if (Handle rack = GetClickTrackRack()) {
      // The chain cell is zeroed before the rack is disposed, so disposing the rack does not reach
      // the instance record that the fixture frees later.
      WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(rack)) + kRackChainCell, 0);
      DisposeHandle(rack);
    }
    std::memset(gClickTrack, 0, sizeof gClickTrack);
  }
  // The rack made here goes through AttachedRack, so the fixture does not dispose it as a loose
  // rack; DropClickTrack disposes it instead.
  Handle GiveClickTrackRack() {
    InitClickTrack();
    Handle rack = AttachedRack("Clickvox");
    // The rack's handle id goes big-endian into the click track's insert-rack field, the field
    // that the rebuild and GetClickTrackRack read.
    WriteU32BE(gClickTrack + kTrackInsertRack, rack.id);
    return rack;
  }
};

// Track 1's rack asks for id byte 0, so it gets the lowest free id, 1. The click rack becomes
// device 254, which belongs to no song, is live rather than pending, and holds the rack's head
// instance; its chain lookup gives back the click track itself.
TEST_F(ClickDeviceTest, TheRebuildRegistersTheClickTrackAsDevice254OfNoSong) {
  MakeSong(0, 2);
  GiveTrackRack(1, "Kars", 0);
  Handle rack = GiveClickTrackRack();
  RebuildDeviceTable();
  EXPECT_EQ("1:Kars 254:Clickvox", TableText());
  PluginDeviceView click = Device(kClickPluginDeviceId);
  EXPECT_EQ(kNoDeviceSong, click.SongId());
  EXPECT_FALSE(click.IsPending());
  EXPECT_EQ(RackHead(rack), GetDeviceInstanceId(click.p));
  EXPECT_EQ(kClickPluginDeviceId, GetClickTrackDevice());
  uint8_t* track = nullptr;
  EXPECT_EQ(rack, GetDevicePluginChain(click.p, &track));
  EXPECT_EQ(gClickTrack, track);
  // Without a click track rack nothing is made up.
  DropClickTrack();
  RebuildDeviceTable();
  EXPECT_EQ("1:Kars", TableText());
}

TEST_F(ClickDeviceTest, AnOpenedDocumentsClickDeviceIsLiveOnlyWithTheClickTrack) {
  // clickRecord puts a pending record 254 named Old in the document's table, and clickRack gives
  // the click track a rack. The expected table shows a pending record in brackets, so only a
  // document click without a click track stays pending.
  struct Case {
    const char* what;
    bool clickRecord;
    bool clickRack;
    const char* table;
  } cases[] = {
      {"the document's click and the click track", true, true, "3:Kars 254:Clickvox"},
      {"the document's click without a click track", true, false, "3:Kars 254:[Old]"},
      {"no click in the document, a click track", false, true, "3:Kars 254:Clickvox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDeviceTable();
    DropClickTrack();
    if (c.clickRack) GiveClickTrackRack();
    // The block holds the Kars record and, when the case asks, the click record after it, each
    // kPluginDeviceSize bytes. It is cleared so that the fields the test does not set read as
    // zero.
    int32_t count = c.clickRecord ? 2 : 1;
    Handle block = NewHandleClear(Size(count) * kPluginDeviceSize);
    uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(block));
    // These are length-prefixed names: the first byte is the character count, 4 for Kars and 3 for
    // Old.
    const uint8_t kars[] = "\x04Kars";
    const uint8_t old[] = "\x03Old";
    PluginDeviceView first{p};
    first.SetName(kars);
    first.SetId(3);
    first.SetKind(kPluginDeviceKind);
    first.SetBusIndex(-1);
    if (c.clickRecord) {
      PluginDeviceView click{p + kPluginDeviceSize};
      click.SetName(old);
      click.SetId(kClickPluginDeviceId);
      click.SetKind(kPluginDeviceKind);
      click.SetBusIndex(-1);
      click.SetFlags(kDevicePending);
    }
    // The table is loaded from the document slot as a file of the first version with 80-byte
    // devices, the layout these records are written in.
    SetDocumentSlot(kDeviceTableSlot, block);
    LoadDeviceTable(kFirstVersionWith80ByteDevices);
    EXPECT_EQ(c.table, TableText());
    // With a click track, device 254 must hold a real instance from the click track's rack, not
    // just a name.
    if (c.clickRack) { EXPECT_NE(0u, GetDeviceInstanceId(Device(kClickPluginDeviceId).p)); }
  }
}

TEST_F(ClickDeviceTest, AChangedClickDropsTheClickTracksPluginUnlessItStillMatches) {
  struct Case {
    const char* what;
    uint8_t kind;
    uint8_t device;
    int32_t flag;
    bool kept;
  } cases[] = {
      {"the settings still match", kDeviceKindPlugin, 254, 1, true},
      {"the click plays a MIDI port now", kDeviceKindMidiPort, 254, 1, false},
      {"the click plays another device", kDeviceKindPlugin, 12, 1, false},
      {"without the flag nothing is dropped", kDeviceKindMidiPort, 254, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropClickTrack();
    GiveClickTrackRack();
    // The rebuild runs first, so device 254 exists live before the settings change.
    RebuildDeviceTable();
    gClickSettings.deviceKind = c.kind;
    gClickSettings.deviceId = c.device;
    RebuildForClickChange(c.flag);
    EXPECT_EQ(c.kept, bool(GetClickTrackRack()));
    // The rack and device 254 go together: either both stay or both are gone.
    EXPECT_EQ(c.kept, FindPluginDeviceById(kClickPluginDeviceId, 0) != nullptr);
  }
}

// The clipboard holds an instruments record whose rack table has a plug-in entry on port 7 and a
// MIDI-port entry on port 3. After the reset, only the plug-in entry's port and device reference
// are zeroed.
TEST_F(ClickDeviceTest, TheResetTakesTheClipboardsInstrumentsOffTheOldDevices) {
  Handle table = NewHandleClear(2 * kInstrumentSize);
  InstrumentView plugin(reinterpret_cast<uint8_t*>(HandleData(table)));
  plugin.SetDeviceKind(0, kDeviceKindPlugin);
  plugin.SetPort(0, 7);
  WriteU32BE(plugin.bytes() + kInstPluginDevice, 0x1234);
  InstrumentView port(reinterpret_cast<uint8_t*>(HandleData(table)) + kInstrumentSize);
  port.SetDeviceKind(0, kDeviceKindMidiPort);
  port.SetPort(0, 3);
  Handle record = NewHandleClear(kClipboardRecordSize);
  reinterpret_cast<uint8_t*>(HandleData(record))[kClipboardKind] = kClipboardKindInstruments;
  WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(record)) + kClipboardRackTable, table.id);
  // The clipboard is swapped in only for the reset and restored before the checks. The test
  // disposes the record and table itself at the end.
  Handle saved = gClipboard;
  gClipboard = record;
  ResetDeviceTable();
  gClipboard = saved;
  plugin = InstrumentView(reinterpret_cast<uint8_t*>(HandleData(table)));
  port = InstrumentView(reinterpret_cast<uint8_t*>(HandleData(table)) + kInstrumentSize);
  EXPECT_EQ(0, plugin.Port(0));
  EXPECT_EQ(0u, ReadU32BE(plugin.bytes() + kInstPluginDevice));
  EXPECT_EQ(3, port.Port(0)) << "a MIDI port is no plug-in device";
  DisposeHandle(record);
  DisposeHandle(table);
}

// The auto-bypass takes effect without anybody forcing it again: every rebuild (and Play)
// lets the bus follow the tracks that play it.
TEST_F(ClickDeviceTest, ABusThatBypassesItselfFollowsItsTracksOnEveryRebuild) {
  // One instrument entry, then one audio aux bus, so entry 1 is bus 0. That is why its rack is
  // found through FindDeviceByBusIndex(0).
  ASSERT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindMidiPort));
  ASSERT_EQ(noErr, SetAuxBusCount(1, kDeviceKindAudio, 0, false));
  MakeSong(0, 2);
  GiveInstrumentRack(1, "Verb", 4);
  RebuildDeviceTable();
  uint32_t verb = GetDeviceInstanceId(FindDeviceByBusIndex(0));
  ASSERT_TRUE(GetPluginInstance(verb));
  EXPECT_EQ(0, GetPluginInstance(verb)->bypass) << "no auto-bypass bit yet";
  // Setting the auto-bypass bit on the bus's entry, with no track playing it, is enough for the
  // next rebuild to bypass its instance.
  GetInstrumentRecord(1)[kInstFlags] |= 0x20;
  RebuildDeviceTable();
  // The instance id is looked up again after the rebuild rather than reused from before.
  verb = GetDeviceInstanceId(FindDeviceByBusIndex(0));
  EXPECT_EQ(1, GetPluginInstance(verb)->bypass);
  // Track 1 now plays plug-in device 4, the id byte the bus's rack was given, so recomputing the
  // bypass takes the bus out of bypass.
  SetCurrentTrackIndex(1);
  gCurrentTrack[kTrackType] = kDeviceKindPlugin;
  gCurrentTrack[kTrackMidiOutput] = 4;
  UpdateAllBusBypass();
  EXPECT_EQ(0, GetPluginInstance(verb)->bypass);
}

}  // namespace
}  // namespace device_test

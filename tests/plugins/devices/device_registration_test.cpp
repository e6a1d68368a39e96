// Registering devices: the ids given, where records go, what a record holds for a track and
// for an instrument entry, the click device, names, and a full memory.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "plugins/plugin_engine_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/documents/document_file.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/plugins/devices/device_fixture.h"

namespace device_test {
namespace {

using RegistrationTest = DeviceTableTest;

// Wanted ids of -1, 0 and 255 all mean no wish, so the lowest free id is given: for present {1}
// and 255, that is 2.
TEST_F(RegistrationTest, IdsAreTheWantedOneWhenFreeElseTheLowestFree) {
  struct Case {
    const char* what;
    std::vector<int32_t> present;
    int32_t wanted;
    uint32_t given;
  } cases[] = {
      {"a gap between 1 and 3", {1, 3}, -1, 2},
      {"a taken wanted id", {1, 2, 5}, 5, 3},
      {"a free wanted id", {1, 2}, 7, 7},
      {"an empty table", {}, -1, 1},
      {"a wanted id of 0 means none", {1}, 0, 2},
      {"a byte id past the click", {1}, 255, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDeviceTable();
    // Each present id must come back as exactly the id asked for.
    for (int32_t id : c.present) ASSERT_EQ(uint32_t(id), uint32_t(Register(MakeRack("Piano"), id)));
    EXPECT_EQ(c.given, uint32_t(Register(MakeRack("Piano"), c.wanted)));
    EXPECT_EQ(int32_t(c.present.size()) + 1, gPluginDeviceCount);
    // The global count and the records in the table handle must agree after every registration.
    EXPECT_EQ(gPluginDeviceCount, CountDeviceRecords(GetPluginDeviceTable()));
  }
}

TEST_F(RegistrationTest, ARecordWithoutAWantedIdTakesThePlaceOfTheFirstRecordWithoutAnId) {
  Register(MakeRack("A"), 4);
  Register(MakeRack("B"), 6);
  PluginDeviceView{GetPluginDeviceRecord(1)}.SetId(0);  // a record that lost its id
  // The table [4,6] becomes [4,0] once record 1 loses its id. C takes the lowest free id, 1, and
  // takes that record's place, so the id-less record moves after it, giving 4, 1, 0.
  EXPECT_EQ(1u, uint32_t(Register(MakeRack("C"), -1)));
  EXPECT_EQ((std::vector<uint32_t>{4, 1, 0}), TableIds());
  EXPECT_EQ(2u, uint32_t(Register(MakeRack("D"), 4)));  // 4 is taken: lowest free
}

// Once its links are cleared, the click device is pending. Registering a new click rack with
// wanted 254 reuses that record: the count stays 2, and the record now holds the new rack's head
// instance.
TEST_F(RegistrationTest, ThePendingClickRecordIsUsedAgain) {
  Handle click = MakeRack("Clickvox");
  Register(MakeRack("Piano"), -1);
  ASSERT_EQ(int32_t(kClickPluginDeviceId), Register(click, int32_t(kClickPluginDeviceId)));
  ClearDeviceLinksTo(RackHead(click));
  ASSERT_TRUE(Device(kClickPluginDeviceId).IsPending());

  Handle again = MakeRack("Clickvox");
  EXPECT_EQ(int32_t(kClickPluginDeviceId), Register(again, int32_t(kClickPluginDeviceId)));
  EXPECT_EQ(2, gPluginDeviceCount);
  PluginDeviceView click254{FindPluginDeviceById(kClickPluginDeviceId, kDevicePending)};
  ASSERT_TRUE(click254.p);
  EXPECT_EQ(RackHead(again), GetDeviceInstanceId(click254.p));

  // A live click device is not taken over: the second rack gets an ordinary id.
  EXPECT_EQ(2, Register(MakeRack("Clickvox"), int32_t(kClickPluginDeviceId)));
}

TEST_F(RegistrationTest, ANullRackIsRefusedAndTheTableStays) {
  Register(MakeRack("Piano"), -1);
  Handle before = GetPluginDeviceTable();
  int32_t id = -1;
  // A null rack gives paramErr, leaves the id at -1, and keeps the same table handle and count.
  EXPECT_EQ(paramErr, RegisterPluginDevice(Handle(), &id, -1));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(before, GetPluginDeviceTable());
  EXPECT_EQ(1, gPluginDeviceCount);
}

TEST_F(RegistrationTest, AFullMemoryLeavesTheOldTableAndCount) {
  Register(MakeRack("Piano"), -1);
  Register(MakeRack("Organ"), -1);
  std::string before(reinterpret_cast<const char*>(GetPluginDeviceRecord(0)), 2 * kPluginDeviceSize);
  Handle rack = MakeRack("Bass");
  uint64_t budget = GetMemoryBudget();
  // A budget 100 bytes above current use leaves no room for the grown table. The budget is
  // restored before any check, so a failing check cannot leave it low.
  SetMemoryBudget(GetMemoryInUse() + 100);
  int32_t id = -1;
  OSErr err = RegisterPluginDevice(rack, &id, -1);
  SetMemoryBudget(budget);
  EXPECT_EQ(memFullErr, err);
  EXPECT_EQ(2, gPluginDeviceCount);
  EXPECT_EQ(before, std::string(reinterpret_cast<const char*>(GetPluginDeviceRecord(0)), 2 * kPluginDeviceSize));
  // The same rack registers normally once memory is back, taking the next id, 3.
  EXPECT_EQ(3u, uint32_t(Register(rack, -1)));
}

TEST_F(RegistrationTest, AllOrdinaryIdsTakenIsRefusedRatherThanGivingTheClickId) {
  // Every ordinary id from 1 to kMaxPluginDeviceId is taken by chainless racks. The next
  // registration is then refused with memFullErr instead of falling through to 254.
  for (int32_t id = 1; id <= int32_t(kMaxPluginDeviceId); ++id) Register(MakeRack(""), id);
  int32_t id = -1;
  EXPECT_EQ(memFullErr, RegisterPluginDevice(MakeRack(""), &id, -1));
  EXPECT_EQ(int32_t(kMaxPluginDeviceId), gPluginDeviceCount);
  EXPECT_EQ(nullptr, FindPluginDeviceById(kClickPluginDeviceId, 0));
}

// There are two songs, and the current track is index 2 of the current song. The record keeps that
// song's id, the track's index and number, no child, no instrument, no bus and one reference.
TEST_F(RegistrationTest, ATrackDeviceRecordsItsSongAndTrack) {
  MakeSong(0, 3);
  MakeSong(1, 4);
  SetCurrentTrackIndex(2);
  Handle rack = MakeRack("Kars");
  int32_t id = Register(rack, -1);
  PluginDeviceView d{FindPluginDeviceById(uint32_t(id), 0)};
  ASSERT_TRUE(d.p);
  EXPECT_EQ(kPluginDeviceKind, d.Kind());
  EXPECT_EQ(SongHeaderView(gCurrentSong).Id(), d.SongId());
  EXPECT_EQ(2, d.TrackIndex());
  EXPECT_EQ(gCurrentTrack[kTrackNumber], d.TrackNumber());
  EXPECT_EQ(-1, d.ChildIndex());
  EXPECT_EQ(0, d.InstrumentNumber());
  EXPECT_LT(d.BusIndex(), 0);
  EXPECT_EQ(1, d.RefCount());
  EXPECT_TRUE(d.IsTrackDevice());
  EXPECT_EQ(uint8_t(id), reinterpret_cast<uint8_t*>(HandleData(rack))[36]) << "the rack's id byte";
  EXPECT_EQ(0, std::memcmp(d.p + kDeviceLinks, std::string(16, '\0').data(), 16)) << "no link in the block";
}

// A rack the engine renders already (its channel has a MIDI state): the new device reaches
// that state at once, as the MIDI delivery and the live input need.
TEST_F(RegistrationTest, ARackTheEngineRendersLinksItsChannelsMidiState) {
  // Channel 7's render state carries a MIDI state, and the rack names channel 7. Registration
  // finds the state through the channel and stamps it with the new device id.
  InstallPluginEngineHooks();
  MakeSong(0, 1);
  Handle rack = MakeRack("Kars");
  EngineChannel* channel = nullptr;
  ASSERT_EQ(0, ClaimEngineChannel(&channel));
  channel->id = 7;
  ChannelRenderState chain;
  PluginMidiState state;
  chain.midiState = &state;
  channel->renderState = &chain;
  SetRackEngineChannelId(rack, 7);
  int32_t id = Register(rack, -1);
  EXPECT_EQ(&state, GetDeviceMidiState(FindPluginDeviceById(uint32_t(id), 0)));
  EXPECT_EQ(uint32_t(id), state.ownerId);
  int32_t other = Register(MakeRack("Organ"), -1);  // a rack no channel renders
  EXPECT_EQ(nullptr, GetDeviceMidiState(FindPluginDeviceById(uint32_t(other), 0)));
  // The render state is detached and the device states are cleared before the channels are
  // released, so nothing keeps pointing at these stack objects.
  channel->renderState = nullptr;
  ClearDeviceMidiStates();
  ReleaseEngineChannels();
}

// Play binds each track that plays the channel's instrument through the table to the channel
// (a missing rack made at the channel's rate); a track on another instrument, or one whose
// instrument word is not used, stays unbound.
TEST_F(RegistrationTest, PlayBindsTheTracksOfTheChannelsInstrumentToTheChannel) {
  InstallPluginEngineHooks();
  ASSERT_EQ(noErr, CreateInstrumentTable(4, kDeviceKindMidiPort));
  MakeSong(0, 3);
  struct Track {
    uint8_t flags;
    uint16_t instrument;
    bool bound;
  } tracks[] = {{kTrackFlagPlaysInstrument, 2, true}, {kTrackFlagPlaysInstrument, 1, false}, {0, 2, false}};
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    entry[kTrackFlags] = uint8_t((entry[kTrackFlags] & ~kTrackFlagPlaysInstrument) | tracks[i].flags);
    // The instrument number sits in the upper byte of the big-endian word, so instrument 2 is
    // written as 0x0200.
    WriteU16BE(entry + kTrackInstruments, uint16_t(tracks[i].instrument << 8));
  }
  EngineChannel channel;
  channel.id = 41;
  channel.instrumentIndex = 2;
  channel.sampleRate = 48000.0f;
  BindTrackRackToChannel(GetSongHandleAt(0), &channel);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Handle rack(ReadU32BE(GetTrackEntryAt(i) + kTrackInsertRack));
    // A track that is not bound keeps a zero insert rack. A bound one gets a rack that carries the
    // channel's id and sample rate.
    EXPECT_EQ(tracks[i].bound, bool(rack));
    if (!tracks[i].bound) continue;
    EXPECT_EQ(41u, GetRackEngineChannelId(rack));
    EXPECT_EQ(48000.0f, GetRackSampleRate(rack));
  }
}

TEST_F(RegistrationTest, InstrumentAndBusDevicesRecordTheirEntry) {
  ASSERT_EQ(noErr, CreateInstrumentTable(4, kDeviceKindMidiPort));
  ASSERT_EQ(noErr, SetAuxBusCount(2, kDeviceKindAudio, 0, false));
  struct Case {
    int32_t index;
    int32_t bus;
  } cases[] = {{1, 1 - 4}, {4, 0}, {5, 1}, {GetMasterIndex(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int32_t id = Register(MakeRack("Kars"), -1, c.index);
    PluginDeviceView d{FindPluginDeviceById(uint32_t(id), 0)};
    ASSERT_TRUE(d.p);
    EXPECT_EQ(c.bus, d.BusIndex());
    EXPECT_EQ(c.index + 1, d.InstrumentNumber());
    EXPECT_FALSE(d.IsTrackDevice());
    EXPECT_EQ(uint8_t(id), InstrumentView(GetInstrumentRecord(c.index)).Port(0)) << "the entry's device-id byte";
  }
  // Ids are given in registration order, 1 to 4, so bus 1, registered third, is device 3.
  EXPECT_EQ(FindPluginDeviceById(3, 0), FindDeviceByBusIndex(1));
}

TEST_F(RegistrationTest, NamesComeFromTheInstrumentAndAreMadeUnique) {
  struct Case {
    std::string plugin;
    std::string name;
  } cases[] = {
      {"Kars", "Kars"},        {"Kars", "Kars-2"},   {"Kars", "Kars-3"},     {"Synth-9", "Synth-9"},
      {"Synth-9", "Synth-10"}, {"", "--"},           {"", "---2"},
      {"ThirtyOneCharactersLongNameXYZW", "ThirtyOneCharactersLongNameXYZW"},
      {"ThirtyOneCharactersLongNameXYZW", "ThirtyOneCharactersLongNameXY-2"},  // shortened for -2
      {"ThirtyOneCharactersLongNameXYZW", "ThirtyOneCharactersLongNameXY-3"},
      {"ThirtyCharactersLongNameABCDEF", "ThirtyCharactersLongNameABCDEF"},
      {"ThirtyCharactersLongNameABCDEF", "ThirtyCharactersLongNameABCDE-2"},
  };
  for (const Case& c : cases) {
    int32_t id = Register(MakeRack(c.plugin), -1);
    PluginDeviceView d{FindPluginDeviceById(uint32_t(id), 0)};
    EXPECT_EQ(c.name, std::string(reinterpret_cast<const char*>(d.Name() + 1), d.Name()[0])) << c.plugin;
  }
  // An effect-only chain has no instrument.
  int32_t id = Register(MakeRack("Bitcrush", true), -1);
  // With no instrument in the chain, the name falls back to the dash form.
  EXPECT_EQ('-', Device(uint32_t(id)).Name()[1]);
}

}  // namespace
}  // namespace device_test

// A track that plays a plug-in instrument from its own rack (Kars, with lsp's compensation
// delay as an insert behind it, the parameters of both on a ramp), copied in one song and
// pasted into another: the pasted track plays a device of its own in the song it landed in,
// opened from the copied rack state, and the source keeps its device and plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste.h"
#include "editing/edit_context.h"
#include "platform/memory/byte_order.h"
#include "plugins/devices/plugin_devices.h"
#include "song/documents/document_open.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/undo/undo_exchange.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace {

using namespace rack_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";

// The parameters of each plug-in of a chain, in chain order.
std::vector<std::vector<float>> ChainParameters(Handle rack) {
  std::vector<std::vector<float>> chain;
  uint32_t head = GetRackChainHead(rack);
  for (int32_t n = 0; n < CountChainPlugins(head); ++n) chain.push_back(Parameters(GetChainPlugin(head, n)));
  return chain;
}

bool SameChain(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameBits(a[i], b[i])) return false;
  return true;
}

class PasteDeviceTest : public RackStatePluginTest {
 protected:
  const char* Effect() const override { return kSynth; }
  void SetUp() override {
    if (!std::filesystem::exists(kEffect)) GTEST_SKIP() << kEffect << " is not installed";
    // The effect is found with the synthesiser when the fixture looks through the folder.
    if (std::filesystem::exists(kSynth))
      std::filesystem::copy_file(kEffect, plugins_.File(std::filesystem::path(kEffect).filename()));
    RackStatePluginTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (std::filesystem::path(PluginInfoAt(i)->path).filename() == std::filesystem::path(kEffect).filename())
        effect_ = i;
    ASSERT_GE(effect_, 0);
  }
  void TearDown() override {
    ClipboardCommand(true, true);
    RackStatePluginTest::TearDown();
  }

  // Track 0 of song A (slot 0) plays Kars from its rack, the delay behind it; both take
  // parameters along a ramp. With ownChannel the track routes its channel through an
  // instrument of the table that plays the device, else it plays the device directly.
  void MakeSourceTrack(bool ownChannel) {
    MakeSong(0, 2);
    ASSERT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindMidiPort));
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
    ASSERT_EQ(noErr, err);
    uint32_t head = 0;
    ASSERT_EQ(noErr, LoadPlugin(index_, kRate, -1, &head, kLoadSilent));
    ASSERT_EQ(noErr, LoadPlugin(effect_, kRate, -1, &head, kLoadSilent));
    SetRackChainHead(rack, head);
    ASSERT_EQ(2, CountChainPlugins(head));
    for (int32_t n = 0; n < 2; ++n) {
      PluginInstance* p = GetChainPlugin(head, n);
      ASSERT_GT(p->parameterCount, 1u);
      for (uint32_t i = 0; i < p->parameterCount; ++i)
        SetPluginParameterChecked(p, int32_t(i), float(i + 1 + n) / float(p->parameterCount + 3), kSetParameterNormal);
    }
    SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
    gCurrentTrack[kTrackType] = kDeviceKindPlugin;
    RebuildDeviceTable();
    SetCurrentTrackIndex(0);
    sourceId_ = gCurrentTrack[kTrackMidiOutput];
    ASSERT_NE(0, sourceId_) << "the source track plays a device of its own";
    if (ownChannel) {
      uint8_t* instrument = GetInstrumentRecord(0);
      instrument[kInstDeviceKinds] = kDeviceKindPlugin;
      instrument[kInstPorts] = sourceId_;
      gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
      gCurrentTrack[kTrackChannelCount] = 1;
      WriteU16BE(gCurrentTrack + kTrackInstruments, 0x0000);
    }
    FillTrack(0, 6, 3);
    sourceRack_ = rack;
    sourceHead_ = head;
    sourceChain_ = ChainParameters(rack);
  }

  // Song A's track 0 copied over ticks 1..1000 in the track window.
  void CopySourceTrack() {
    SelectSongIndex(0);
    SelectOnlyTrack(0);
    gEditContextKind = kContextTrackWindow;
    SetTimeRange(1, 1000);
    CopyToClipboard(0, 2);
    ASSERT_NE(nullptr, GetClipboardRecord());
  }

  // A's clipboard pasted as a user's paste into track 0 of a new two-track song at `slot`.
  void PasteIntoNewSong(int32_t slot, uint32_t at) {
    MakeSong(slot, 2);
    SelectOnlyTrack(0);
    gEditContextKind = kContextTrackWindow;
    SetTimeRange(at, at);
    ASSERT_EQ(noErr, PasteFromClipboard(0, 0, 4, nullptr));
    SelectSongIndex(slot);
    SetCurrentTrackIndex(0);
  }

  // The device track 0 of the current song plays: directly, or through its instrument.
  uint8_t PlayedDevice() {
    if (!(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) return gCurrentTrack[kTrackMidiOutput];
    const uint8_t* instrument = GetInstrumentRecord(ReadU16BE(gCurrentTrack + kTrackInstruments) >> 8);
    return instrument && instrument[kInstDeviceKinds] == kDeviceKindPlugin ? instrument[kInstPorts] : 0;
  }

  int32_t effect_ = -1;
  uint8_t sourceId_ = 0;
  Handle sourceRack_;
  uint32_t sourceHead_ = 0;
  std::vector<std::vector<float>> sourceChain_;
};

// Pasted at the start (the track replaced whole) and later in the track (pasted into), playing
// its device directly or through an instrument of the table: song B's track plays a device
// registered in song B whose instance heads B's own chain, a copy of A's with the same
// parameters; A's device, chain and track stay as they were.
TEST_F(PasteDeviceTest, APastedInstrumentTrackPlaysADeviceOfItsOwnWithTheCopiedRack) {
  const struct {
    const char* name;
    bool ownChannel;
    uint32_t at;
  } cases[] = {
      {"direct, replaced whole", false, 1},
      {"direct, pasted into", false, 480},
      {"own channel, pasted into", true, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSourceTrack(c.ownChannel);
    CopySourceTrack();
    // The live plug-ins change after the copy; the paste brings them as copied.
    SetPluginParameterChecked(GetChainPlugin(sourceHead_, 0), 0, 0.99f, kSetParameterNormal);
    PasteIntoNewSong(1, c.at);
    uint16_t songB = SongHeaderView(gCurrentSong).Id();
    Handle rack(ReadU32BE(gCurrentTrack + kTrackInsertRack));
    ASSERT_NE(sourceRack_, rack);
    EXPECT_TRUE(GetRackFlags(rack) & kRackFlagInstrument);
    EXPECT_EQ(kDeviceKindPlugin, GetTrackOutputDeviceKind());
    uint8_t id = PlayedDevice();
    EXPECT_NE(0, id);
    EXPECT_NE(sourceId_, id) << "the pasted track plays the source's device";
    PluginDeviceView device{FindPluginDeviceById(id, 0)};
    ASSERT_NE(nullptr, device.p);
    EXPECT_EQ(songB, device.SongId());
    EXPECT_EQ(0, device.TrackNumber());
    uint32_t head = GetRackChainHead(rack);
    ASSERT_NE(0u, head);
    EXPECT_NE(sourceHead_, head);
    EXPECT_EQ(GetPluginInstance(head), GetDeviceInstance(id));
    EXPECT_TRUE(SameChain(sourceChain_, ChainParameters(rack))) << "the rack as it was copied";

    SelectSongIndex(0);
    SetCurrentTrackIndex(0);
    EXPECT_EQ(sourceId_, PlayedDevice());
    EXPECT_EQ(sourceHead_, GetRackChainHead(sourceRack_));
    EXPECT_EQ(GetPluginInstance(sourceHead_), GetDeviceInstance(sourceId_));
    // The next case starts from an empty document, as the fixture's did.
    ClipboardCommand(true, true);
    CloseSongDocument();
    DisposeInstrumentTable();
    RebuildInstrumentState();
    ResetSongDatabase();
  }
}

// Undo takes the pasted rack and the track's routing away, and Redo gives the track its
// device back with the copied plug-ins.
TEST_F(PasteDeviceTest, UndoAndRedoOfThePasteTakeTheDeviceAwayAndBack) {
  MakeSourceTrack(false);
  CopySourceTrack();
  PasteIntoNewSong(1, 480);
  uint8_t id = PlayedDevice();
  ASSERT_NE(sourceId_, id);
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSongIndex(1);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(0u, GetRackChainHead(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack))));
  EXPECT_NE(kDeviceKindPlugin, GetTrackOutputDeviceKind());
  ASSERT_EQ(noErr, RedoEdit());
  SelectSongIndex(1);
  SetCurrentTrackIndex(0);
  Handle rack(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  uint32_t head = GetRackChainHead(rack);
  ASSERT_NE(0u, head);
  EXPECT_EQ(GetPluginInstance(head), GetDeviceInstance(PlayedDevice()));
  EXPECT_TRUE(SameChain(sourceChain_, ChainParameters(rack)));
  SelectSongIndex(0);
  EXPECT_EQ(GetPluginInstance(sourceHead_), GetDeviceInstance(sourceId_));
}

// Two pastes of one clipboard give two devices: the clipboard is not changed by the first.
TEST_F(PasteDeviceTest, EachPasteOfTheClipboardGetsADeviceOfItsOwn) {
  MakeSourceTrack(false);
  CopySourceTrack();
  PasteIntoNewSong(1, 480);
  uint8_t first = PlayedDevice();
  PasteIntoNewSong(2, 480);
  uint8_t second = PlayedDevice();
  EXPECT_NE(sourceId_, first);
  EXPECT_NE(sourceId_, second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(SameChain(sourceChain_, ChainParameters(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)))));
}

}  // namespace

// The insert-rack states the Edit menu keeps, with an installed VST effect (lsp's compensation
// delay) whose parameters lie on a ramp: Undo and Redo of Delete tracks give a bus back as it
// was before the deletion bypassed it, and the clipboard's rack table keeps an instrument's
// plug-in as it was copied, which an instrument paste opens afresh.
#include <gtest/gtest.h>

#include <vector>

#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste.h"
#include "editing/track_commands.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_loading.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_rack_states.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace {

using namespace rack_test;

class RackStateEditTest : public RackStatePluginTest {
 protected:
  void TearDown() override {
    ClipboardCommand(true, true);
    RackStatePluginTest::TearDown();
  }
  // A two-track song, two instruments and one bus.
  void MakeSongAndTable() {
    MakeSong(0, 2);
    ASSERT_EQ(noErr, CreateInstrumentTable(2, kDeviceKindMidiPort));
    ASSERT_EQ(noErr, SetAuxBusCount(1, kDeviceKindAudio, 0, false));
  }
  // The entry's rack gets the effect, its parameters along a ramp that starts at `from`.
  PluginInstance* GiveEntryEffect(int32_t entry, float from) {
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(GetInstrumentRecord(entry) + kInstInsertRack, kRate, true, &err);
    EXPECT_EQ(noErr, err);
    uint32_t head = GetRackChainHead(rack);
    EXPECT_EQ(noErr, LoadPlugin(index_, kRate, -1, &head, kLoadSilent));
    SetRackChainHead(rack, head);
    PluginInstance* p = RackPlugin(rack);
    for (uint32_t i = 0; p && i < p->parameterCount; ++i)
      SetPluginParameterChecked(p, int32_t(i), from + float(i + 1) / float(p->parameterCount + 4), kSetParameterNormal);
    return p;
  }
  PluginInstance* EntryPlugin(int32_t entry) {
    return RackPlugin(InstrumentView(GetInstrumentRecord(entry)).InsertRack());
  }
};

// Track 1 plays the bus as a plug-in device; the bus bypasses its effect while no track plays
// it. Deleting the track bypasses it; Undo gives the bus back running with its parameters, and
// an instrument's rack the deletion did not touch keeps its very plug-in; Redo bypasses the
// bus again.
TEST_F(RackStateEditTest, UndoOfDeleteTracksGivesTheBusBackAsItWas) {
  MakeSongAndTable();
  int32_t busEntry = gInstrumentCount;
  PluginInstance* bus = GiveEntryEffect(busEntry, 0.0f);
  PluginInstance* instrument = GiveEntryEffect(0, 0.1f);
  ASSERT_TRUE(bus && instrument);
  Handle busRack = InstrumentView(GetInstrumentRecord(busEntry)).InsertRack();
  SetRackFlags(busRack, uint8_t(GetRackFlags(busRack) | kRackFlagInstrument));
  RebuildDeviceTable();
  uint8_t device = InstrumentView(GetInstrumentRecord(busEntry)).Port(0);
  ASSERT_NE(0, device) << "the bus is registered as a device";
  SetCurrentTrackIndex(1);
  gCurrentTrack[kTrackType] = kDeviceKindPlugin;
  gCurrentTrack[kTrackMidiOutput] = device;
  ASSERT_EQ(0, UpdateBusBypassForTracks(0, 1)) << "a track plays the bus";
  std::vector<float> set = Parameters(EntryPlugin(busEntry));
  SelectOnlyTrack(1);
  DeleteSelectedTracks();
  ASSERT_FALSE(SelectTrackWithNumber(1));
  ASSERT_EQ(1, GetBypassState(EntryPlugin(busEntry))) << "no track plays the bus any more";
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(noErr, UndoLastEdit());
    ASSERT_TRUE(SelectTrackWithNumber(1));
    PluginInstance* back = EntryPlugin(busEntry);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, GetBypassState(back));
    EXPECT_TRUE(SameBits(set, Parameters(back)));
    EXPECT_EQ(instrument, EntryPlugin(0)) << "a rack whose state did not change is left alone";
    ASSERT_EQ(noErr, RedoEdit());
    EXPECT_FALSE(SelectTrackWithNumber(1));
    ASSERT_NE(nullptr, EntryPlugin(busEntry));
    EXPECT_EQ(1, GetBypassState(EntryPlugin(busEntry)));
    EXPECT_TRUE(SameBits(set, Parameters(EntryPlugin(busEntry))));
  }
}

// Two saved states of one rack are the same while only the editor window moved, and differ
// once a parameter changed.
TEST_F(RackStateEditTest, RackStatesCompareBySoundNotByWindow) {
  MakeSongAndTable();
  PluginInstance* p = GiveEntryEffect(0, 0.0f);
  ASSERT_NE(nullptr, p);
  Handle rack = InstrumentView(GetInstrumentRecord(0)).InsertRack();
  Handle before = SaveInsertRackState(rack);
  p->editorPosition = Point{40, 80};
  p->editorSize = Point{200, 300};
  Handle moved = SaveInsertRackState(rack);
  SetPluginParameterChecked(p, 1, 0.95f, kSetParameterNormal);
  Handle changed = SaveInsertRackState(rack);
  EXPECT_TRUE(IsSameRackState(before, moved));
  EXPECT_FALSE(IsSameRackState(before, changed));
  EXPECT_FALSE(IsSameRackState(before, Handle()));
  DisposeInsertRackState(&before);
  DisposeInsertRackState(&moved);
  DisposeInsertRackState(&changed);
}

// The instrument window's copy keeps the instrument's plug-in as it was: a later change of the
// live plug-in does not reach the clipboard, and the paste opens a plug-in of its own with
// the copied parameters.
TEST_F(RackStateEditTest, TheClipboardKeepsAnInstrumentsRackAsCopied) {
  MakeSongAndTable();
  PluginInstance* live = GiveEntryEffect(0, 0.0f);
  ASSERT_NE(nullptr, live);
  std::vector<float> copied = Parameters(live);
  GetInstrumentRecord(0)[kInstFlags] |= kInstFlagSelected;
  gEditContextKind = kContextInstruments;
  CopyToClipboard(0, 2);
  ASSERT_NE(Handle(), GetClipboardInstrumentTable());
  EventClipboardView clip(GetClipboardRecord());
  EXPECT_EQ(1, clip.RackMask()[0] & 1) << "entry 0's rack was kept";
  GetInstrumentRecord(0)[kInstFlags] &= uint8_t(~kInstFlagSelected);
  SetPluginParameterChecked(live, 1, 0.95f, kSetParameterNormal);
  int32_t count = gInstrumentCount;
  gInstrumentInsertionPoint = count;
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, 4, nullptr));
  ASSERT_EQ(count + 1, gInstrumentCount);
  PluginInstance* pasted = EntryPlugin(count);
  ASSERT_NE(nullptr, pasted);
  EXPECT_NE(live, pasted);
  EXPECT_TRUE(SameBits(copied, Parameters(pasted)));
  EXPECT_FALSE(SameBits(copied, Parameters(EntryPlugin(0))));
}

}  // namespace

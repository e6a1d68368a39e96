// The mixer window on a song: the selection and the racks it names, and clicks on the rows
// of a rack of plug-ins (made in the test), drawn into an offscreen port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "application/menus/edit_menu_state.h"
#include "toolkit/windows/app_windows.h"
#include "editing/context_delete_hooks.h"
#include "editing/edit_commands.h"
#include "plugins/host/plugin_instance.h"
#include "mixer/destinations/destination_items.h"
#include "mixer/instrument_window/instrument_window_hooks.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/mixer_drawing.h"
#include "mixer/window/mixer_header.h"
#include "mixer/window/mixer_help_tags.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "mixer/window/mixer_selection.h"
#include "platform/events/host_input.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/windows.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/library/plugin_loading.h"
#include "base/error_report_hooks.h"
#include "plugins/library/plugin_table.h"
#include "platform/dialogs/param_text.h"
#include "base/event_records.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "editing/edit_context.h"
#include "song/model/track_selection.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/plugins/instances/fake_effect.h"
#include "tests/sequencer/transport/playing_engine_probe.h"
#include "tests/song/documents/document_fixture.h"

namespace {

uint8_t* TrackCell(int32_t t) {
  SetCurrentTrackIndex(t);
  return gCurrentTrack + kTrackInsertRack;
}

class MixerRackTest : public doc_test::DocumentTest {
 protected:
  // The name line measures its text on a click: the first measuring keeps the font's metrics
  // for the rest of the run, before the tests count their handles.
  static void SetUpTestSuite() {
    static const unsigned char kSample[] = "\001x";
    TextFace(bold);
    StringWidth(kSample);
    TextFace(normal);
    StringWidth(kSample);
  }
  void SetUp() override {
    // The plug-in table and the undo steps a program starts without: the cases let go of
    // both, so what earlier cases left goes before the handles are counted.
    ResetPluginTable();
    ResetUndoHistory();
    DocumentTest::SetUp();
    MakeSong(0, 3);
    ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
    ASSERT_EQ(noErr, SetAuxBusCount(2, 19, 0, false));
    for (int32_t t = 0; t < 3; ++t) {
      OSErr err;
      ASSERT_NE(Handle(), EnsureInsertRack(TrackCell(t), 44100.0f, false, &err));
    }
    for (int32_t i = 0; i < gInstrumentCount + gAuxBusCount + 1; ++i) {
      OSErr err;
      ASSERT_NE(Handle(), EnsureInsertRack(GetInstrumentRecord(i) + kInstInsertRack, 44100.0f, false, &err));
    }
    SetCurrentTrackIndex(0);
    gMixerExpanded = 0;
  }
  void TearDown() override {
    ReleaseChainPlugins(head_);
    ResetPluginTable();
    DisposeInstrumentTable();
    DocumentTest::TearDown();
  }
  static Handle RackIn(const uint8_t* cell) { return cell ? Handle(ReadU32BE(cell)) : Handle(); }

  // Track 1's rack gets plug-ins of `parameters` parameters each, the selection shows it.
  void FillTrackRack(std::initializer_list<VstInt32> parameters) {
    ResetPluginTable();
    int32_t index = AppendVstInfo(0x10, 0);
    for (VstInt32 p : parameters) {
      fakes_.emplace_back(2, 2, VstInt32(0x100 + fakes_.size()));
      fakes_.back().effect.numParams = p;
      ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head_, index, 0, PluginInfoAt(index), kOpenQuietly,
                                       &fakes_.back().effect, 44100.0));
    }
    SetRackChainHead(RackIn(TrackCell(1)), head_);
    SetCurrentTrackIndex(0);
    StoreMixerSelection(kMixerSelectsTrack, 1);
  }
  void ClickAt(Point p, uint16_t modifiers = 0) {
    gLastEvent.modifiers = modifiers;
    gLastMousePoint = p;
    HandleMixerClick(1);
    gLastEvent.modifiers = 0;
  }
  static Point Centre(const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }
  // The plug-ins of the rows the mixer shows, in order.
  static std::vector<PluginInstance*> ShownPlugins() {
    MixerRows rows;
    CollectMixerRows(&rows);
    return std::vector<PluginInstance*>(rows.plugins, rows.plugins + rows.count);
  }
  int16_t RowTop(int32_t row) {
    MixerRows rows;
    CollectMixerRows(&rows);
    return MixerRowTopOf(rows, row);
  }

  std::deque<FakeEffect> fakes_;
  uint32_t head_ = 0;
};

// At most 24 plug-in units at once: every plug-in of the tracks' and the aux busses' racks
// counts one and an initialised instrument 3 more; a rack whose inserts are off counts none.
// At the limit loading is refused and the alert names it.
TEST_F(MixerRackTest, TwentyFourPluginUnitsAreTheLimit) {
  int32_t effect = AppendVstInfo(0x10, 0);
  int32_t instrument = AppendVstInfo(0x10, 0);
  uint32_t heads[3] = {};
  auto add = [&](uint32_t* head, int32_t index) {
    fakes_.emplace_back(2, 2, VstInt32(0x100 + fakes_.size()));
    ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, head, index, 0, PluginInfoAt(index), kOpenQuietly,
                                     &fakes_.back().effect, 44100.0));
  };
  Handle trackRack = RackIn(TrackCell(2)), busRack = RackIn(GetInstrumentRecord(gInstrumentCount) + kInstInsertRack);
  for (int32_t k = 0; k < 12; ++k) add(&heads[0], effect);
  SetRackChainHead(trackRack, heads[0]);
  for (int32_t k = 0; k < 8; ++k) add(&heads[1], effect);
  SetRackChainHead(busRack, heads[1]);
  add(&heads[2], instrument);
  PluginInfoAt(instrument)->entryFlags |= kPluginEntryInstrument;  // the open read a plain effect
  SetRackChainHead(RackIn(TrackCell(0)), heads[2]);
  SetCurrentTrackIndex(1);
  ErrorReportHooks shown = gErrorReportHooks;
  gErrorReportHooks = ErrorReportHooks();  // the alert's text is read back, not shown
  const unsigned char kNoText[] = "";
  ParamText(kNoText, kNoText, kNoText, kNoText);

  struct Step {
    const char* what;
    std::function<void()> change;
    int32_t units;
  } steps[] = {
      {"21 plug-ins", [] {}, 21},
      {"the instrument initialised", [&] { GetPluginInstance(heads[2])->stateFlags |= kPluginStateInitialised; }, 24},
      {"the bus's inserts off", [&] { SetRackFlags(busRack, GetRackFlags(busRack) | kRackFlagInsertsOff); }, 16},
      {"seven more on the track", [&] { for (int32_t k = 0; k < 7; ++k) add(&heads[0], effect); }, 23},
      {"and the 24th", [&] { add(&heads[0], effect); }, 24},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(step.units, CountPluginUnitsInUse()) << step.what;
    OSErr err = CheckPluginLimit();
    ConstStringPtr alert = GetParamText(0);
    std::string text(reinterpret_cast<const char*>(alert + 1), alert[0]);
    if (step.units < kPluginUnitLimit) {
      EXPECT_EQ(noErr, err) << step.what;
      EXPECT_EQ("", text) << step.what;
    } else {
      EXPECT_EQ(paramErr, err) << step.what;
      EXPECT_NE(std::string::npos, text.find("Only 24 plug-ins (6 instruments)")) << step.what << ": " << text;
    }
    ParamText(kNoText, kNoText, kNoText, kNoText);
  }
  gErrorReportHooks = shown;
  EXPECT_EQ(1, GetCurrentTrackIndex()) << "the count leaves the current track";
  for (uint32_t& head : heads) ReleaseChainPlugins(head);
  SetRackChainHead(trackRack, 0);
  SetRackChainHead(busRack, 0);
  SetRackChainHead(RackIn(TrackCell(0)), 0);
}

TEST_F(MixerRackTest, ASongWithoutASelectionShowsItsCurrentTrack) {
  SetCurrentTrackIndex(2);
  ASSERT_EQ(0, ReadU16BE(gCurrentSong + kSongSelectionKind));
  EXPECT_EQ(kMixerSelectsTrack, GetMixerSelectionKind());
  EXPECT_EQ(gCurrentTrack[kTrackNumber], GetMixerSelectionItem());
  EXPECT_EQ(kMixerSelectsTrack, ReadU16BE(gCurrentSong + kSongSelectionKind)) << "stored";
  EXPECT_EQ(RackIn(gCurrentTrack + kTrackInsertRack), GetMixerSelectedRack());
}

TEST_F(MixerRackTest, TheSelectionNamesItsChannelsRack) {
  uint8_t trackNumber = TrackCell(2)[kTrackNumber - kTrackInsertRack];
  Handle trackRack = RackIn(TrackCell(2));
  SetCurrentTrackIndex(0);
  struct Case {
    int32_t kind, item;
    Handle rack;
  } cases[] = {
      {kMixerSelectsTrack, trackNumber, trackRack},
      {kMixerSelectsTrackToo, trackNumber, trackRack},
      {kMixerSelectsAuxBus, 1, RackIn(GetInstrumentRecord(gInstrumentCount) + kInstInsertRack)},
      {kMixerSelectsAuxBus, 3, RackIn(GetMasterEntry() + kInstInsertRack)},  // the master
      {kMixerSelectsAuxBus, 4, Handle()},
      {kMixerSelectsInstrument, 1, RackIn(GetInstrumentRecord(1) + kInstInsertRack)},
      {kMixerSelectsInstrument, 2, Handle()},  // past the instruments
      {5, 0, Handle()},
  };
  for (const Case& c : cases) {
    StoreMixerSelection(c.kind, c.item);
    EXPECT_EQ(c.rack, GetMixerSelectedRack()) << c.kind << "/" << c.item;
    EXPECT_EQ(0, GetCurrentTrackIndex()) << "the current track is kept";
  }
  GetInstrumentRecord(gInstrumentCount + 1)[kInstDeviceKinds] = 0;
  StoreMixerSelection(kMixerSelectsAuxBus, 2);
  EXPECT_EQ(Handle(), GetMixerSelectedRack()) << "a bus without a device has no rack";
}

TEST_F(MixerRackTest, SendLabelsNameTheBusByItsOwnLabel) {
  std::memcpy(GetInstrumentRecord(gInstrumentCount) + kInstName, "\x05" "Drums", 6);
  GetInstrumentRecord(gInstrumentCount + 1)[kInstName] = 0;
  auto label = [](int32_t target, bool* italic) {
    Str255 text;
    *italic = GetSendTargetLabel(target, text);
    return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
  };
  auto pascal = [](ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); };
  bool italic = true;
  EXPECT_EQ("Drums", label(1, &italic));
  EXPECT_FALSE(italic);
  EXPECT_EQ(pascal(GetInstrumentDefaultName(1)), label(2, &italic));
  EXPECT_FALSE(italic);
  EXPECT_EQ(pascal(GetInstrumentDefaultName(gAuxBusCount)), label(3, &italic));
  EXPECT_TRUE(italic);
  label(0, &italic);  // the device output
  EXPECT_FALSE(italic);
}

TEST_F(MixerRackTest, AOneBusMonoTrackShowsItsOutputNameAndAStereoChainItsBusses) {
  StoreMixerSelection(kMixerSelectsTrack, TrackCell(1)[kTrackNumber - kTrackInsertRack]);
  SetCurrentTrackIndex(0);
  MixerRows rows;
  CollectMixerRows(&rows);
  EXPECT_EQ(kMixerLabelsTrackOutput, GetMixerLabels(rows).what) << "a rack without plug-ins";
  EXPECT_EQ(0, GetCurrentTrackIndex());
  TrackCell(1)[kTrackOutputKind - kTrackInsertRack] = kInstrumentTrackOutputKind;
  SetCurrentTrackIndex(0);
  CollectMixerRows(&rows);
  EXPECT_EQ(kMixerLabelsNone, GetMixerLabels(rows).what) << "an instrument track names no output of its own";
  TrackCell(1)[kTrackOutputKind - kTrackInsertRack] = 0;
  FillTrackRack({2});
  CollectMixerRows(&rows);
  MixerLabels labels = GetMixerLabels(rows);
  EXPECT_EQ(kMixerLabelsBusses, labels.what) << "two output channels";
  EXPECT_EQ(1, labels.count);
}

TEST_F(MixerRackTest, APlugInWithProgramsGetsAProgramLine) {
  FillTrackRack({3, 3});
  GetChainPlugin(head_, 0)->programCount = 0;
  GetChainPlugin(head_, 1)->programCount = 4;  // a VST: no state flags of its own
  ASSERT_EQ(0, GetPluginStateFlags(GetChainPlugin(head_, 1)));
  MixerRows rows;
  CollectMixerRows(&rows);
  EXPECT_FALSE(RowHasProgramLine(rows.shapes[0]));
  EXPECT_TRUE(RowHasProgramLine(rows.shapes[1]));
  EXPECT_EQ(rows.heights[0] + 12, rows.heights[1]);
}

// Clear with the mixer in front is an undo step of its kind, though the mixer's track is not
// among the selected tracks: Undo gives the track its plug-ins back in their places (the
// removed one the same open instance, as it was set), Redo takes it out again.
TEST_F(MixerRackTest, EditClearRemovesTheSelectedPlugInsAndUndoBringsThemBack) {
  InstallMixerWindow();
  ASSERT_NE(nullptr, gContextDeleteHooks.deleteWindow14Selection);
  FillTrackRack({3, 3, 3});
  std::vector<PluginInstance*> all = {GetChainPlugin(head_, 0), GetChainPlugin(head_, 1), GetChainPlugin(head_, 2)};
  SetPluginMixerFlags(all[1], kMixerFlagSelected);
  ClearTrackSelectionMask();  // track 0 selected alone, not the mixer's track 1
  SelectTrackSlot(0);
  gContextDeleteHooks.deleteWindow14Selection(kUndoKindClear);
  gContextDeleteHooks.deleteWindow14Selection = nullptr;
  EXPECT_EQ((std::vector<PluginInstance*>{all[0], all[2]}), ShownPlugins());
  ASSERT_TRUE(CanUndo()) << "Undo stays disabled after a removal";
  EXPECT_EQ(kUndoKindClear, GetCurrentUndoKind());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(all, ShownPlugins()) << "Undo did not bring the plug-in back in its place";
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ((std::vector<PluginInstance*>{all[0], all[2]}), ShownPlugins());
  ASSERT_EQ(noErr, UndoLastEdit());
  MixerRows rows;
  CollectMixerRows(&rows);
  head_ = rows.head;
  SetRackChainHead(RackIn(TrackCell(1)), 0);  // the case lets go of the chain itself
  ResetUndoHistory();  // the step's copies
}

// A go-to of an insert shows its channel in the mixer with that insert selected alone; a
// slot of -1 or past the rack's rows leaves the plug-ins' selection as it was.
TEST_F(MixerRackTest, AGoToOfAnInsertSelectsItAloneInItsRack) {
  FillTrackRack({3, 3, 3});
  StoreMixerSelection(kMixerSelectsTrack, 2);
  InstallInstrumentWindow();
  auto selected = [&] {
    std::string out;
    for (int32_t i = 0; i < 3; ++i) out += (GetPluginMixerFlags(GetChainPlugin(head_, i)) & kMixerFlagSelected) ? '1' : '0';
    return out;
  };
  SetPluginMixerFlags(GetChainPlugin(head_, 0), kMixerFlagSelected);
  Handle items = AppendDestinationItem(Handle(), nullptr, kDestTrackInsert, 1, nullptr, 2);
  items = AppendDestinationItem(items, nullptr, kDestTrackInsert, 1, nullptr, -1);
  items = AppendDestinationItem(items, nullptr, kDestTrackInsert, 1, nullptr, 3);
  ASSERT_EQ(3, CountDestinationItems(items));
  GoToDestinationItem(items, 1);
  EXPECT_EQ(kMixerSelectsTrack, GetMixerSelectionKind());
  EXPECT_EQ(1, GetMixerSelectionItem());
  EXPECT_EQ("001", selected());
  GoToDestinationItem(items, 2);
  EXPECT_EQ("001", selected());
  GoToDestinationItem(items, 3);
  EXPECT_EQ("001", selected());
  DisposeHandle(items);
  gDestinationRoutes = DestinationRoutes();
}

TEST_F(MixerRackTest, ChannelChoicesAndSetMixerSelection) {
  SetMixerSelection(1, 7);
  EXPECT_EQ(kMixerSelectsAuxBus, GetMixerSelectionKind());
  EXPECT_EQ(2, GetMixerSelectionItem());
  EXPECT_TRUE(MixerSelectsMaster() == false);
  SetMixerSelection(gAuxBusCount, 7);
  EXPECT_TRUE(MixerSelectsMaster());
  SetMixerSelection(gAuxBusCount + 1, 7);
  EXPECT_EQ(kMixerSelectsTrack, GetMixerSelectionKind());
  EXPECT_EQ(7, GetMixerSelectionItem());
  EXPECT_TRUE(ApplyMixerChannelChoice(-2255, 0));
  EXPECT_EQ(kMixerSelectsInstrument, GetMixerSelectionKind());
  EXPECT_EQ(1, GetMixerSelectionItem());
  EXPECT_FALSE(ApplyMixerChannelChoice(-1500, 0));
  EXPECT_EQ(kMixerSelectsInstrument, GetMixerSelectionKind());
  EXPECT_TRUE(ApplyMixerChannelChoice(5, 0));
  EXPECT_EQ(kMixerSelectsAuxBus, GetMixerSelectionKind());
  EXPECT_EQ(1, GetMixerSelectionItem());
  EXPECT_FALSE(ApplyMixerChannelChoice(5, 0)) << "the same bus again";
}

TEST_F(MixerRackTest, ALockedRackShowsNoRows) {
  FillTrackRack({3, 3});
  MixerRows rows;
  CollectMixerRows(&rows);
  EXPECT_EQ(2, rows.count);
  Handle rack = RackIn(TrackCell(1));
  SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInsertsOff));
  CollectMixerRows(&rows);
  EXPECT_TRUE(rows.locked);
  EXPECT_EQ(0, rows.count);
  // A click where the first row was does nothing to its plug-in.
  ClickAt(Centre(MixerBypassRect(false, MixerHeaderHeight(false))));
  EXPECT_EQ(0, GetBypassState(GetChainPlugin(head_, 0)));
}

TEST_F(MixerRackTest, TheBypassIconBypassesItsRowsPlugInOnly) {
  FillTrackRack({3, 13, 0});
  for (int32_t row = 0; row < 3; ++row) {
    ClickAt(Centre(MixerBypassRect(false, RowTop(row))));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(i == row ? 1 : 0, GetBypassState(GetChainPlugin(head_, i))) << row << " " << i;
    ClickAt(Centre(MixerBypassRect(false, RowTop(row))));
    EXPECT_EQ(0, GetBypassState(GetChainPlugin(head_, row)));
  }
}

// The song keeps each plug-in's parameter values and bypass: a knob turned or a bypass
// clicked is a change of the song (Close asks to save it). The page of knobs shown is not kept.
float gKnobValues[16];
float GetKnobValue(AEffect*, VstInt32 index) { return gKnobValues[index & 15]; }
void SetKnobValue(AEffect*, VstInt32 index, float value) { gKnobValues[index & 15] = value; }

TEST_F(MixerRackTest, KnobAndBypassClicksMarkTheSongAndPagingDoesNot) {
  FillTrackRack({13});
  fakes_.back().effect.getParameter = GetKnobValue;
  fakes_.back().effect.setParameter = SetKnobValue;
  std::fill(std::begin(gKnobValues), std::end(gKnobValues), 0.9f);
  PluginInstance* plugin = GetChainPlugin(head_, 0);
  auto knob = [&] {
    MixerRows rows;
    CollectMixerRows(&rows);
    return MixerKnobRect(rows.shapes[0], false, RowTop(0), 1);
  };
  struct Case {
    const char* what;
    Point where;
    bool marks;
  };
  const Rect k = knob();
  const Case kCases[] = {
      {"knob turned", Point{int16_t((k.top + k.bottom) / 2), int16_t(k.left + 1)}, true},
      {"bypass", Centre(MixerBypassRect(false, RowTop(0))), true},
      {"bypass again", Centre(MixerBypassRect(false, RowTop(0))), true},
      {"next page of knobs", Centre(MixerPageArrowRect(false, RowTop(0), true)), false},
  };
  for (const Case& c : kCases) {
    const int32_t page = GetFirstVisibleParameter(plugin);
    const int32_t bypass = GetBypassState(plugin);
    const float value = gKnobValues[1];
    gSongModified = 0;
    ClickAt(c.where);
    EXPECT_EQ(c.marks, gSongModified != 0) << c.what;
    EXPECT_TRUE(page != GetFirstVisibleParameter(plugin) || bypass != GetBypassState(plugin) || value != gKnobValues[1])
        << c.what << ": the click changed nothing";
  }
  EXPECT_NEAR(gKnobValues[1], 1.0f / 6.0f, 0.02f) << "left of the centre is 45 of the knob's 270 degrees";
}

TEST_F(MixerRackTest, NameClicksSelectPlugInsAndAClickElsewhereDeselects) {
  FillTrackRack({3, 3, 3});
  auto selected = [&] {
    std::vector<int> out;
    for (int32_t i = 0; i < 3; ++i) out.push_back((GetPluginMixerFlags(GetChainPlugin(head_, i)) & kMixerFlagSelected) ? 1 : 0);
    return out;
  };
  ClickAt(Centre(MixerNameRect(false, RowTop(0))));
  EXPECT_EQ((std::vector<int>{1, 0, 0}), selected());
  ClickAt(Centre(MixerNameRect(false, RowTop(2))), shiftKey);
  EXPECT_EQ((std::vector<int>{1, 0, 1}), selected());
  ClickAt(Centre(MixerNameRect(false, RowTop(1))));
  EXPECT_EQ((std::vector<int>{0, 1, 0}), selected());
  ClickAt(Centre(MixerNameRect(false, RowTop(1))), cmdKey);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), selected());
  ClickAt(Centre(MixerNameRect(false, RowTop(0))));
  ClickAt(Point{int16_t(RowTop(3) + 20), 300});  // below the rows
  EXPECT_EQ((std::vector<int>{0, 0, 0}), selected());
}

// The input bullets and the output count of a name line belong to the channel-count pop-up
// (which a VST plug-in does not offer): a click there selects nothing; the name between selects.
TEST_F(MixerRackTest, TheChannelCountsOfTheNameLineAreNoSelectionClick) {
  FillTrackRack({3});
  PluginInstance* p = GetChainPlugin(head_, 0);
  static const uint8_t kName[] = "\006Echoes";
  std::memcpy(p->name, kName, sizeof kName);
  Rect inputs{}, outputs{};
  MixerRowChannelRects(p, false, RowTop(0), &inputs, &outputs);
  ASSERT_LT(inputs.left, inputs.right);
  ASSERT_LT(inputs.right, outputs.left) << "the name lies between";
  ClickAt(Centre(inputs));
  ClickAt(Centre(outputs));
  EXPECT_FALSE(GetPluginMixerFlags(p) & kMixerFlagSelected);
  ClickAt(Point{Centre(inputs).v, int16_t((inputs.right + outputs.left) / 2)});
  EXPECT_TRUE(GetPluginMixerFlags(p) & kMixerFlagSelected);
}

// A plug-in's channel layout changed from its row while the song plays (an Option-click on the
// row cycles its inputs, a click on an output label its busses): the engine, stopped for the
// change, is prepared again where the song is and started, or the song falls silent.
TEST_F(MixerRackTest, ALayoutChangedWhilePlayingHasTheEnginePreparedAgain) {
  FillTrackRack({0});
  PluginInstance* p = GetChainPlugin(head_, 0);
  SetPluginIOConfig(p, 0, 2);  // two output busses: each label toggles its bus
  PlayingEngineProbe probe(479);
  ASSERT_TRUE(probe.Playing());
  MixerRows rows;
  CollectMixerRows(&rows);
  const Rect name = MixerNameRect(false, RowTop(0));
  struct Case {
    const char* what;
    Point at;
    uint16_t modifiers;
  } cases[] = {
      {"the inputs cycled", Point{int16_t(name.bottom + 2), int16_t((name.left + name.right) / 2)}, optionKey},
      {"an output label toggled", Centre(MixerChannelLabelRect(false, 0)), 0},
  };
  ASSERT_TRUE(GetMixerLabels(rows).channelLabels) << "the stereo chain shows its channel labels";
  for (const Case& c : cases) {
    PlayingEngineProbe::Forget();
    const uint32_t edits = gSongEditCount;
    const uint8_t inputs = p->inputChannels;
    ClickAt(c.at, c.modifiers);
    ASSERT_NE(edits, gSongEditCount) << c.what << ": the click changed nothing (inputs " << int(inputs) << " to "
                                     << int(p->inputChannels) << ")";
    EXPECT_EQ(std::vector<uint32_t>{480}, PlayingEngineProbe::Prepared()) << c.what << ": prepared again at the playing tick";
    EXPECT_EQ(1, PlayingEngineProbe::Started()) << c.what;
  }
}

// The bypass box clicked while the song plays: the engine lets go of the chain while the
// plug-in is suspended or resumed (never inside its render) and is prepared again where the
// song is and started, each way.
TEST_F(MixerRackTest, ABypassToggledWhilePlayingHasTheEnginePreparedAgain) {
  FillTrackRack({0});
  PluginInstance* p = GetChainPlugin(head_, 0);
  PlayingEngineProbe probe(479);
  ASSERT_TRUE(probe.Playing());
  for (uint8_t wanted : {1, 0}) {
    PlayingEngineProbe::Forget();
    ClickAt(Centre(MixerBypassRect(false, RowTop(0))));
    EXPECT_EQ(wanted, GetBypassState(p));
    EXPECT_EQ(std::vector<uint32_t>{480}, PlayingEngineProbe::Prepared()) << "bypass " << int(wanted);
    EXPECT_EQ(1, PlayingEngineProbe::Started()) << "bypass " << int(wanted);
  }
}

// A bus whose plug-ins follow its tracks (bypassed while none plays it) takes a click on a
// bypass box as the user's own choice: the bus leaves the automatic bypass before the engine is
// prepared again at the playing tick, and that preparation (which sets an automatic bus's
// plug-ins) leaves the clicked state as it is.
TEST_F(MixerRackTest, ABypassClickedOnAnAutomaticBusWhilePlayingStaysAsClicked) {
  ResetPluginTable();
  int32_t index = AppendVstInfo(0x10, 0);
  fakes_.emplace_back(2, 2, VstInt32(0x100));
  ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head_, index, 0, PluginInfoAt(index), kOpenQuietly,
                                   &fakes_.back().effect, 44100.0));
  uint8_t* bus = GetInstrumentRecord(gInstrumentCount + 0);
  SetRackChainHead(RackIn(bus + kInstInsertRack), head_);
  StoreMixerSelection(kMixerSelectsAuxBus, 1);
  PluginInstance* p = GetChainPlugin(head_, 0);
  PlayingEngineProbe probe(479);
  ASSERT_TRUE(probe.Playing());
  gTransportAudioHooks.prepareAudioForPlay = [](uint32_t tick) -> OSErr {
    PlayingEngineProbe::Prepared().push_back(tick);
    UpdateAllBusBypass();  // as the engine's preparation does
    return noErr;
  };
  for (uint8_t wanted : {1, 0, 1}) {
    bus[kInstFlags] |= kInstFlagAutoBypass;  // as after the bus's tracks changed
    PlayingEngineProbe::Forget();
    ClickAt(Centre(MixerBypassRect(false, RowTop(0))));
    EXPECT_EQ(std::vector<uint32_t>{480}, PlayingEngineProbe::Prepared()) << "bypass " << int(wanted);
    EXPECT_EQ(wanted, GetBypassState(p)) << "the preparation took the click back";
    EXPECT_EQ(0, bus[kInstFlags] & kInstFlagAutoBypass) << "the bus is no longer automatic";
  }
}

// A plug-in inserted from the mixer's channel while the song plays: the engine, stopped while
// the rack takes it, is prepared again where the song is, also when the plug-in does not open.
TEST_F(MixerRackTest, AnInsertWhilePlayingHasTheEnginePreparedAgain) {
  FillTrackRack({0});
  PlayingEngineProbe probe(0);
  ASSERT_TRUE(probe.Playing());
  InsertPluginInMixerChannel(0);  // the table's entry names no file: nothing opens
  EXPECT_EQ(std::vector<uint32_t>{1}, PlayingEngineProbe::Prepared()) << "prepared again at the playing tick";
  EXPECT_EQ(1, PlayingEngineProbe::Started());
}

TEST_F(MixerRackTest, TurningTheLinkOnSetsTheMiddleFaderFromTheOutputFader) {
  FillTrackRack({3});
  PluginInstance* first = GetChainPlugin(head_, 0);
  SetPluginGains(first, 1.0f / 65536.0f, 16384.0f, 7, 0);
  ClickAt(Centre(RackLinkSwitchRect(false)));
  float in = 0, out = 0;
  uint16_t middle = 0;
  GetPluginGains(first, &in, &out, &middle);
  EXPECT_TRUE(GetPluginMixerFlags(first) & kMixerFlagLink);
  EXPECT_EQ(128, middle);
  EXPECT_EQ(16384.0f, out);
  ClickAt(Centre(RackLinkSwitchRect(false)));
  EXPECT_FALSE(GetPluginMixerFlags(first) & kMixerFlagLink);
}

// An offscreen port of the window's width, made once before the tests count their handles
// (an offscreen keeps a few blocks of its own after it is disposed).
// The screen's blocks are made with a first window before the handles are counted, and go
// after the count.
class MixerEditorButtonTest : public MixerRackTest {
 protected:
  void SetUp() override {
    Rect bounds{40, 40, 80, 80};
    DisposeWindow(NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\0"), false, 0, nullptr, true, 0));
    MixerRackTest::SetUp();
  }
  void TearDown() override {
    MixerRackTest::TearDown();
    ShutdownScreen();
  }
  // A press and release on the point: the button is tracked until the release inside it.
  void PressAt(Point p) {
    Point global = p;
    LocalToGlobal(&global);
    PostHostMouseEvent(kEventMouseUp, global, 1, 0);
    ClickAt(p);
  }
};

// With the mixer in front the Edit menu offers Select All while the shown strip has a chain,
// and Clear (its selected plug-ins) while the chain holds one; never Cut, even over a time
// selection.
TEST_F(MixerEditorButtonTest, TheEditMenuOffersSelectAllAndClearForTheShownChain) {
  constexpr uint32_t kSelectAllAndClear = 0x400080, kCutItemBit = 0x8;
  AppWindow mixer;
  CreatePlaceholderAppWindow(GetWindowSlot(kMixerKind), &mixer, kMixerKind, "Mixer", Rect{80, 40, 300, 400});
  ShowWindow(GetAppWindowRef(&mixer));
  SelectWindow(GetAppWindowRef(&mixer));
  StoreMixerSelection(kMixerSelectsTrack, 1);
  EXPECT_EQ(0u, ComputeEditMenuMask(GatherEditMenuInputs()) & kSelectAllAndClear) << "an empty strip";
  FillTrackRack({3});
  EXPECT_EQ(kSelectAllAndClear, ComputeEditMenuMask(GatherEditMenuInputs()) & kSelectAllAndClear);
  SetTimeRange(1, 961);
  EXPECT_EQ(0u, ComputeEditMenuMask(GatherEditMenuInputs()) & kCutItemBit) << "Cut offered over a time selection";
  DisposeAllAppWindows();
}

// Edit's Clear with the mixer in front takes the selected plug-ins out of the strip shown as
// one step "Clear" that Undo takes back whole (the plug-ins in their places) and Redo takes
// again: a track's rack (its track alone the step's scope) and an aux bus's (the instrument
// table kept) alike.
TEST_F(MixerEditorButtonTest, ClearOfAnyStripsRackIsOneStepUndoTakesBack) {
  AppWindow mixer;
  CreatePlaceholderAppWindow(GetWindowSlot(kMixerKind), &mixer, kMixerKind, "Mixer", Rect{80, 40, 300, 400});
  ShowWindow(GetAppWindowRef(&mixer));
  SelectWindow(GetAppWindowRef(&mixer));
  InstallMixerWindow();
  constexpr int16_t kClearItem = 8;
  struct Case {
    const char* strip;
    bool bus;
  } cases[] = {{"a track's rack", false}, {"an aux bus's rack", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strip);
    FillTrackRack({3, 3, 3});
    if (c.bus) {
      SetRackChainHead(RackIn(TrackCell(1)), 0);
      SetRackChainHead(RackIn(GetInstrumentRecord(gInstrumentCount + 0) + kInstInsertRack), head_);
      StoreMixerSelection(kMixerSelectsAuxBus, 1);
    }
    SetCurrentTrackIndex(0);
    const std::vector<PluginInstance*> all = {GetChainPlugin(head_, 0), GetChainPlugin(head_, 1), GetChainPlugin(head_, 2)};
    SetPluginMixerFlags(all[1], kMixerFlagSelected);
    ResetUndoHistory();
    DoEditMenuItem(kClearItem);
    EXPECT_EQ((std::vector<PluginInstance*>{all[0], all[2]}), ShownPlugins()) << "the selected plug-in stayed";
    ASSERT_TRUE(CanUndo());
    EXPECT_EQ(kUndoKindClear, GetCurrentUndoKind());
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(all, ShownPlugins()) << "Undo did not bring the plug-in back in its place";
    ASSERT_EQ(noErr, RedoEdit());
    EXPECT_EQ((std::vector<PluginInstance*>{all[0], all[2]}), ShownPlugins()) << "Redo";
    ASSERT_EQ(noErr, UndoLastEdit());
    MixerRows rows;
    CollectMixerRows(&rows);
    head_ = rows.head;
    SetRackChainHead(rows.rack, 0);  // the case lets go of the chain itself
    ResetUndoHistory();
    ReleaseChainPlugins(head_);
    head_ = 0;
  }
  gContextDeleteHooks.deleteWindow14Selection = nullptr;
  DisposeAllAppWindows();
}

// The editor button opens the row's plug-in in an editor window of its own; a plug-in whose
// editor reports no size gets the default 800 x 600, and the window goes with the plug-in.
TEST_F(MixerEditorButtonTest, TheEditorButtonOpensTheRowsPluginInItsWindow) {
  FillTrackRack({3, 0});
  PluginInstance* sized = GetChainPlugin(head_, 1);
  sized->stateFlags |= kPluginStateHasEditor;
  PressAt(Centre(MixerEditorButtonRect(false, RowTop(1))));
  uint32_t record = FindPluginWindowOfInstance(sized->id);
  ASSERT_NE(0u, record);
  WindowRef window = GetPluginWindowRecord(record)->window;
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(0u, FindPluginWindowOfInstance(GetChainPlugin(head_, 0)->id)) << "only the clicked row's";
  Rect port{};
  GetWindowPortBounds(window, &port);
  EXPECT_EQ(800, port.right - port.left);
  EXPECT_EQ(600, port.bottom - port.top);
  EXPECT_EQ(1, GetPluginWindowRecord(record)->defaultSize);
  ReleaseChainPlugins(head_);
  head_ = 0;
  EXPECT_FALSE(IsValidWindowPtr(window));
  EXPECT_EQ(0, CountPluginEditorWindows());
}

class MixerDrawingTest : public MixerRackTest {
 protected:
  static void SetUpTestSuite() {
    Rect bounds{0, 0, 400, kMixerWidth};
    NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
  }
  static void TearDownTestSuite() {
    if (world_) DisposeGWorld(world_);
    world_ = nullptr;
  }
  void SetUp() override {
    MixerRackTest::SetUp();
    ASSERT_NE(nullptr, world_);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
    Rect bounds{0, 0, 400, kMixerWidth};
    ClipRect(&bounds);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    // The texts the drawing loaded stay loaded, as in the program: let them go.
    for (int16_t id : {129, 139, 151, 154})
      if (Handle texts = GetResource(FourCC("STR#"), id)) ReleaseResource(texts);
    MixerRackTest::TearDown();
  }
  void Draw() {
    Rect bounds{0, 0, 400, kMixerWidth};
    BackColor(whiteColor);
    ForeColor(blackColor);
    EraseRect(&bounds);
    DrawMixerRack(false);
  }
  int InkInBypass(int32_t row) {
    Rect box = MixerBypassRect(gMixerExpanded != 0, RowTop(row));
    InsetRect(&box, 3, 3);
    int dark = 0;
    for (int16_t v = box.top; v < box.bottom; ++v)
      for (int16_t h = box.left; h < box.right; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        dark += (PixelFromRGB(c) & 0xFFFFFF) != 0xFFFFFF;
      }
    return dark;
  }
  static GWorldPtr world_;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};
GWorldPtr MixerDrawingTest::world_ = nullptr;

TEST_F(MixerDrawingTest, TheDrawnRackShowsWhichPlugInIsBypassed) {
  FillTrackRack({3, 13});
  for (uint8_t expanded : {0, 1}) {
    gMixerExpanded = expanded;
    Draw();
    EXPECT_EQ(0, InkInBypass(0)) << int(expanded);
    EXPECT_EQ(0, InkInBypass(1)) << int(expanded);
    ClickAt(Centre(MixerBypassRect(expanded, RowTop(1))));
    Draw();
    EXPECT_EQ(0, InkInBypass(0)) << int(expanded);
    EXPECT_GT(InkInBypass(1), 0) << int(expanded);
    ClickAt(Centre(MixerBypassRect(expanded, RowTop(1))));
  }
  gMixerExpanded = 0;
}

TEST_F(MixerDrawingTest, AnExpandedRowWithoutParametersShowsItsColour) {
  FillTrackRack({3});
  PluginInstance* plugin = GetChainPlugin(head_, 0);
  plugin->stateFlags |= kPluginStateBankFSSpec;
  gMixerExpanded = 1;
  auto colourAt = [&] {
    Draw();
    RGBColor c;
    GetCPixel(int16_t(MixerRowsLeft(true) + 250), int16_t(RowTop(0) + 70), &c);
    return c;
  };
  plugin->colourIndex = 3;  // green
  RGBColor green = colourAt();
  EXPECT_GT(green.green, green.red + 0x1000);
  plugin->colourIndex = 4;  // red
  RGBColor red = colourAt();
  EXPECT_GT(red.red, red.green + 0x1000);
  gMixerExpanded = 0;
}

// Help tags: the part under the mouse, found as the clicks find it, picks its pair of the
// mixer's strings; a knob's tag is its parameter's name.
TEST_F(MixerDrawingTest, HelpTagsNameThePartUnderTheMouse) {
  FillTrackRack({3, 13, 0});
  struct Case {
    const char* what;
    Point where;
    int16_t item;  // -1: no tag
  };
  const Case kCases[] = {
      {"header name", Centre(MixerHeaderNameRect(false)), 0},
      {"power switch", Centre(RackPowerSwitchRect()), 1},
      {"link", Centre(RackLinkSwitchRect(false)), 4},
      {"second fader", Centre(RackFaderColumn(false, 1)), 6},
      {"bypass of the second row", Centre(MixerBypassRect(false, RowTop(1))), 12},
      {"name of the third row", Centre(MixerNameRect(false, RowTop(2))), 18},
      {"below the rows", Point{int16_t(RowTop(3) + 20), 300}, -1},
  };
  for (const Case& c : kCases) {
    HMHelpContentRec tag{};
    bool filled = GetMixerHelpTag(c.where, &tag);
    ASSERT_EQ(filled, c.item >= 0) << c.what;
    if (!filled) continue;
    EXPECT_EQ(tag.content[0].contentType, kHMStringResContent) << c.what;
    EXPECT_EQ(tag.content[0].u.tagStringRes.hmmResID, kMixerHelpStrings) << c.what;
    EXPECT_EQ(tag.content[0].u.tagStringRes.hmmIndex, 2 * c.item + 1) << c.what;
    EXPECT_EQ(tag.content[1].u.tagStringRes.hmmIndex, 2 * c.item + 2) << c.what;
  }
  MixerRows rows;
  CollectMixerRows(&rows);
  Rect knob = MixerKnobRect(rows.shapes[1], false, RowTop(1), 1);
  char name[64] = {};
  GetParameterName(rows.plugins[1], rows.shapes[1].firstVisible + 1, name, int32_t(sizeof name));
  HMHelpContentRec tag{};
  ASSERT_EQ(GetMixerHelpTag(Centre(knob), &tag), name[0] != 0);
  if (name[0]) {
    EXPECT_EQ(tag.content[0].contentType, kHMPascalStrContent);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.content[0].u.tagString + 1), tag.content[0].u.tagString[0]),
              std::string(name));
  }
}

}  // namespace

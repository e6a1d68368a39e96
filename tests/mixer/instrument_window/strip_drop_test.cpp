// Plug-ins dragged from the chooser onto the instrument window's strips: a strip that plays
// through a plug-in takes an instrument as its first plug-in, an aux bus takes effects one after
// another (its rack made on the way), and every other drop is refused with nothing changed; the
// chooser's New Instrument: the first free plug-in slot, else a new instrument with a name of its
// own that plays through a device of its own, and none left behind when the plug-in does not
// load; a track's insert menu does the same for a plug-in that asks for it, the track playing
// the instrument unless it has audio and the plug-in takes audio in; an instrument that goes
// into the track's own rack is played by the track through the rack's device. Each target of a placing
// names its rack (made on the way) and the rack's owner. A multi-output instrument gets an
// instrument of its device for each output after its first, which that output is routed to;
// a plug-in put in place of a rack's first keeps the rack's routing, and the instruments of a
// multi-output instrument's further outputs follow it when it is replaced, removed, placed
// again and moved to another strip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/strip_menus.h"
#include "mixer/menus/plugin_moves.h"
#include "mixer/window/plugin_chooser.h"
#include "mixer/window/mixer_selection.h"
#include "mixer/window/plugin_placing.h"
#include "platform/text/pascal_strings.h"
#include "platform/drag/drag_manager.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/plugin_hooks.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "plugins/library/insert_menu.h"
#include "song/model/audio_region.h"
#include "plugins/library/plugin_table.h"
#include "audio/engine/automation_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/instruments/instrument_record.h"
#include "tests/mixer/instrument_window/strip_fixture.h"
#include "tests/plugins/instances/component_entry.h"
#include "tests/sequencer/transport/playing_engine_probe.h"

namespace {

// A drag as the chooser makes it for table entry index (another process's when foreign).
DragRef ChooserDrag(int32_t index, bool foreign = false) {
  DragRef drag = nullptr;
  NewDrag(&drag);
  uint8_t flavor[kChooserDragBytes];
  WriteU32BE(flavor, 0);
  WriteU32BE(flavor + 4, 13);
  WriteU32BE(flavor + 8, uint32_t(index));
  WriteU32BE(flavor + 12, uint32_t(getpid()) + (foreign ? 1 : 0));
  AddDragItemFlavor(drag, 1, kChooserDragFlavor, flavor, kChooserDragBytes, 0);
  return drag;
}

Handle RackOf(int32_t strip) { return InstrumentView(GetInstrumentRecord(strip)).InsertRack(); }

// The table indexes of the strip's plug-ins, in chain order.
std::vector<int32_t> PluginsOf(int32_t strip) {
  std::vector<int32_t> indexes;
  Handle rack = RackOf(strip);
  uint32_t head = rack ? GetRackChainHead(rack) : 0;
  for (int32_t i = 0; i < CountChainPlugins(head); ++i) indexes.push_back(int32_t(GetChainPlugin(head, i)->tableIndex));
  return indexes;
}

class StripDrop : public strip_test::StripTest {
 protected:
  void SetUp() override {
    InstallPluginPlacing();  // as the program does at start-up
    ResetPluginTable();
    AppendPluginInfo(PluginInfo());
    delay_ = instances_test::AppendComponentEntry(instances_test::kDelayName, kPluginKindAuEffect, FourCC("tstp"));
    sampler_ = instances_test::AppendComponentEntry(instances_test::kSamplerName, kPluginKindAuMusic, FourCC("tsmp"));
    if (sampler_ >= 0) PluginInfoAt(sampler_)->entryFlags |= kPluginEntryInstrument;
    PluginInfo synth;  // an instrument without audio inputs, no effect for a bus (never loaded)
    synth.uniqueId = FourCC("tsyn");
    synth.kind = kPluginKindAuMusic;
    synth.entryFlags = kPluginEntryUsable | kPluginEntryInstrument;
    synth_ = AppendPluginInfo(synth);
    MakeWindow(3, 2, 600);
    GetInstrumentRecord(1)[kInstDeviceKinds] = kDeviceKindPlugin;
  }
  void TearDown() override {
    for (int32_t strip = 0; strip <= GetMasterIndex(); ++strip) {
      Handle rack = RackOf(strip);
      if (!rack) continue;
      ReleaseChainPlugins(GetRackChainHead(rack));
      SetRackChainHead(rack, 0);
    }
    StripTest::TearDown();
    ResetPluginTable();
  }
  int16_t Middle(int32_t strip) { return int16_t(GetStripLeft(strip) + gInstrumentStripWidth / 2); }
  // A song of two tracks, the second one current.
  static void MakeSongOfTwoTracks() {
  ResetSongDatabase();
  AssignUniqueSongId();
  gCurrentSongIndex = 0;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(2, 1));
  RebuildTrackNumberMap();
  SetCurrentTrackIndex(1);
  }
  int32_t delay_ = -1, sampler_ = -1, synth_ = -1;
};

TEST_F(StripDrop, EachStripTakesThePluginsOfItsClassAndRefusesTheRest) {
  if (delay_ < 0 || sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  const int32_t bus = gInstrumentCount;
  struct Step {
    const char* what;
    int32_t strip;  // -1: the label column
    int32_t index;
    bool foreign;
    OSErr err;
    std::vector<int32_t> plugins;  // the strip's plug-ins after the drop
  } steps[] = {
      {"a MIDI strip", 0, delay_, false, dragNotAcceptedErr, {}},
      {"an effect on a plug-in strip", 1, delay_, false, dragNotAcceptedErr, {}},
      {"an instrument on a plug-in strip", 1, sampler_, false, noErr, {sampler_}},
      {"an instrument without inputs on an aux bus", bus, synth_, false, dragNotAcceptedErr, {}},
      {"an effect on an aux bus", bus, delay_, false, noErr, {delay_}},
      {"a second effect on the aux bus", bus, delay_, false, noErr, {delay_, delay_}},
      {"another run's drag", bus, delay_, true, dragNotAcceptedErr, {delay_, delay_}},
      {"the label column", -1, delay_, false, dragNotAcceptedErr, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    gCurrentInstrument = 2;
    DragRef drag = ChooserDrag(s.index, s.foreign);
    EXPECT_EQ(s.err, DropChooserPluginOnStrip(drag, s.strip < 0 ? int16_t(2) : Middle(s.strip)));
    DisposeDrag(drag);
    if (s.strip >= 0) { EXPECT_EQ(s.plugins, PluginsOf(s.strip)); }
    EXPECT_EQ(s.err == noErr ? s.strip : 2, gCurrentInstrument) << "the strip that took the plug-in is the current one";
    if (s.err != noErr && s.plugins.empty() && s.strip >= 0) { EXPECT_FALSE(RackOf(s.strip)) << "no rack is made for a refusal"; }
  }
}

std::string NameOf(int32_t strip) {
  StringPtr name = InstrumentView(GetInstrumentRecord(strip)).Name();
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void Rename(int32_t strip, const char* name) {
  Str255 text;
  CopyCStringToPascal(name, text);
  CopyPString(text, InstrumentView(GetInstrumentRecord(strip)).Name(), kInstrumentNameMax);
}

TEST_F(StripDrop, NamesOfNewInstrumentsAreTheirOwn) {
  Rename(0, "Piano-1");
  Rename(1, "Sampler");
  Rename(2, "Sampler-2");
  struct Case {
    const char* name;
    bool made;
    const char* result;
  } cases[] = {
      {"Piano-1", true, "Piano-2"},
      {"Sampler", true, "Sampler-3"},  // -2 is taken too
      {"Organ", true, "Organ"},
      {"sampler-2", true, "sampler-3"},  // names are compared without regard to case
  };
  for (const Case& c : cases) {
    Str255 name;
    CopyCStringToPascal(c.name, name);
    EXPECT_EQ(c.made, MakeUniqueInstrumentName(name)) << c.name;
    EXPECT_EQ(c.result, std::string(reinterpret_cast<const char*>(name + 1), name[0])) << c.name;
  }
  Rename(0, "Synthesizer-9999");  // 16 characters: one more digit would not fit
  Str255 full;
  CopyCStringToPascal("Synthesizer-9999", full);
  EXPECT_FALSE(MakeUniqueInstrumentName(full));
  EXPECT_EQ("Synthesizer-9999", std::string(reinterpret_cast<const char*>(full + 1), full[0]));
}

TEST_F(StripDrop, NewInstrumentTakesTheFreeSlotThenMakesOne) {
  if (sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  EXPECT_EQ(1, FindFreeInstrumentSlot()) << "the plug-in strip without a plug-in";
  EXPECT_TRUE(CanPlaceAsInstrument());
  int32_t strip = -1;
  ASSERT_EQ(noErr, PlacePluginAsInstrument(sampler_, &strip));
  EXPECT_EQ(1, strip);
  EXPECT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(1));
  EXPECT_EQ(-1, FindFreeInstrumentSlot());

  const int32_t instruments = gInstrumentCount, busses = gAuxBusCount;
  ASSERT_EQ(noErr, PlacePluginAsInstrument(sampler_, &strip));
  EXPECT_EQ(instruments, strip) << "a new instrument after the others";
  EXPECT_EQ(instruments + 1, gInstrumentCount);
  EXPECT_EQ(busses, gAuxBusCount) << "the aux busses stay";
  EXPECT_EQ(kDeviceKindPlugin, GetInstrumentRecord(strip)[kInstDeviceKinds]);
  EXPECT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(strip));
  for (int32_t placed : {1, strip}) {
    const uint8_t port = GetInstrumentRecord(placed)[kInstPorts];
    EXPECT_NE(0, port) << "instrument " << placed << " plays through a device of its own";
    EXPECT_NE(GetInstrumentRecord(1)[kInstPorts] == port, placed == strip) << "each its own device";
    EXPECT_TRUE(FindPluginDeviceById(port, 0)) << placed;
  }
  EXPECT_NE(NameOf(1), NameOf(strip)) << "the second sampler's name is its own";

  // A plug-in that does not load leaves no instrument behind.
  PluginInfo gone;
  gone.uniqueId = FourCC("tgon");
  gone.kind = kPluginKindVstBundle;
  gone.entryFlags = kPluginEntryUsable | kPluginEntryInstrument;
  std::strcpy(gone.path, "/nonexistent/zarin-gone.so");
  std::strcpy(gone.codePath, "/nonexistent/zarin-gone.so");
  int32_t unloadable = AppendPluginInfo(gone);
  strip = -1;
  EXPECT_NE(noErr, PlacePluginAsInstrument(unloadable, &strip));
  EXPECT_EQ(-1, strip);
  EXPECT_EQ(instruments + 1, gInstrumentCount);
  EXPECT_EQ(busses, gAuxBusCount);
  EXPECT_EQ(paramErr, PlacePluginAsInstrument(CountPlugins(), &strip)) << "no such plug-in";
}

// However an instrument plug-in reaches a plug-in instrument's strip (a drop from the chooser,
// the strip's plug-in menu, the current instrument's placing), the strip then plays through a
// device of its own that holds that plug-in, as a New Instrument does.
TEST_F(StripDrop, AnInstrumentPlacedOnAStripPlaysThroughItsDevice) {
  if (sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  enum Way { kDrop, kMenu, kCurrent };
  for (Way way : {kDrop, kMenu, kCurrent}) {
    SCOPED_TRACE(way == kDrop ? "a drop" : way == kMenu ? "the strip's plug-in menu" : "the current instrument");
    if (Handle rack = RackOf(1)) {  // the strip starts without its rack
      ReleaseChainPlugins(GetRackChainHead(rack));
      SetRackChainHead(rack, 0);
      DisposeRack(rack);
      WriteU32BE(GetInstrumentRecord(1) + kInstInsertRack, 0);
    }
    RebuildPluginDeviceTable();
    if (way == kDrop) {
      DragRef drag = ChooserDrag(sampler_);
      EXPECT_EQ(noErr, DropChooserPluginOnStrip(drag, Middle(1)));
      DisposeDrag(drag);
    } else if (way == kMenu) {
      OSErr err = noErr;
      Handle rack = GetTargetRack(kTargetInstrument, 1, nullptr, nullptr, &err);
      ASSERT_TRUE(rack);
      EXPECT_EQ(noErr, LoadPluginIntoRack(rack, 0, sampler_));
    } else {
      gCurrentInstrument = 1;
      EXPECT_EQ(noErr, PlacePluginInTarget(kPlaceInCurrentInstrument, sampler_, false));
    }
    ASSERT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(1));
    const uint8_t port = GetInstrumentRecord(1)[kInstPorts];
    EXPECT_NE(0, port) << "the strip plays through a device of its own";
    PluginInstance* plugin = GetDeviceInstance(port);
    ASSERT_TRUE(plugin) << "no device " << int(port) << " holds a plug-in";
    EXPECT_EQ(uint32_t(sampler_), plugin->tableIndex);
  }
}

// A plug-in dropped on a strip or placed in the current instrument while the song plays: the
// engine, stopped while the rack takes it, is prepared again where the song is and started.
TEST_F(StripDrop, APluginPlacedWhilePlayingHasTheEnginePreparedAgain) {
  if (sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  PlayingEngineProbe probe(959);
  ASSERT_TRUE(probe.Playing());
  for (bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "a drop" : "the current instrument");
    if (Handle rack = RackOf(1)) {
      ReleaseChainPlugins(GetRackChainHead(rack));
      SetRackChainHead(rack, 0);
    }
    PlayingEngineProbe::Forget();
    if (drop) {
      DragRef drag = ChooserDrag(sampler_);
      EXPECT_EQ(noErr, DropChooserPluginOnStrip(drag, Middle(1)));
      DisposeDrag(drag);
    } else {
      gCurrentInstrument = 1;
      EXPECT_EQ(noErr, PlacePluginInTarget(kPlaceInCurrentInstrument, sampler_, false));
    }
    ASSERT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(1));
    EXPECT_EQ(std::vector<uint32_t>{960}, PlayingEngineProbe::Prepared()) << "prepared again at the playing tick";
    EXPECT_EQ(1, PlayingEngineProbe::Started());
  }
}

// The sampler with twelve direct outputs (26 output channels): placed as an instrument, its
// outputs are laid out as 13 stereo buses and buses 2 to 13 each get an instrument that plays
// the sampler's device on the bus's number as its channel, named after the device and the
// output, to which the bus is routed; loading an effect behind it makes no more of them, and

// A synthesiser placed on a strip (Debian package mda-lv2's, whose presets name its programs)
// gives the strip's instrument its patch list: the first name is its first preset's.
TEST_F(StripDrop, ASynthesiserPlacedOnAStripNamesTheInstrumentsPatches) {
  const int32_t dx10 = instances_test::AppendComponentEntry("David Robillard: MDA DX10", kPluginKindAuMusic, FourCC("tdx1"));
  if (dx10 < 0) GTEST_SKIP() << "MDA DX10 (Debian package mda-lv2) is not installed";
  PluginInfoAt(dx10)->entryFlags |= kPluginEntryInstrument;
  InstrumentPluginHooks saved = gInstrumentPluginHooks;
  InstallPluginDeviceHooks();  // a track's output finds the instance playing its device
  OSErr err = noErr;
  Handle rack = GetTargetRack(kTargetInstrument, 1, nullptr, nullptr, &err);
  ASSERT_TRUE(rack);
  ASSERT_EQ(noErr, LoadPluginIntoRack(rack, 0, dx10));
  const int32_t entry = FindInstrumentEntryAssignment(1);
  Str255 first;
  EXPECT_TRUE(entry >= 0 && GetPatchName(AssignmentHandle(entry, kAssignmentPatchNames), 0, first) && first[0] > 0)
      << "the instrument has no patch names";
  ReleaseChainPlugins(GetRackChainHead(rack));
  SetRackChainHead(rack, 0);
  EXPECT_EQ(-1, FindInstrumentEntryAssignment(1)) << "the names go with the plug-in";
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  gInstrumentPluginHooks = saved;
}

// none of them is taken as a free slot for the next instrument.
TEST_F(StripDrop, AMultiOutputInstrumentGetsAnInstrumentForEachFurtherOutput) {
  const int32_t multi = instances_test::AppendComponentEntry("LSP LV2: LSP Multi-Sampler x12 DirectOut",
                                                            kPluginKindAuMusic, FourCC("tmsd"));
  if (multi < 0 || delay_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  PluginInfoAt(multi)->entryFlags |= kPluginEntryInstrument;
  CopyCStringToPascal("Multi Sampler", PluginInfoAt(multi)->name);
  const int32_t before = gInstrumentCount;
  int32_t strip = -1;
  ASSERT_EQ(noErr, PlacePluginAsInstrument(multi, &strip));
  ASSERT_EQ(1, strip);
  Handle rack = RackOf(strip);
  PluginInstance* sampler = GetChainPlugin(GetRackChainHead(rack), 0);
  ASSERT_TRUE(sampler);
  ASSERT_EQ(26u, sampler->outputChannels);
  EXPECT_EQ(13, sampler->outputCount);
  EXPECT_EQ(0x1FFFu, sampler->stereoOutputs);
  const uint8_t device = GetInstrumentRecord(strip)[kInstPorts];
  ASSERT_NE(0, device);
  ASSERT_EQ(before + 12, gInstrumentCount);
  std::set<std::string> names;
  for (int32_t bus = 1; bus < 13; ++bus) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    uint8_t busDevice = 0, second = 0, pair = 0;
    ASSERT_EQ(noErr, GetPluginOutputBusInfo(sampler, bus, &busDevice, &second, &pair));
    const int32_t instrument = int32_t(second) - 1;
    ASSERT_GE(instrument, before);
    ASSERT_LT(instrument, gInstrumentCount);
    InstrumentView v(GetInstrumentRecord(instrument));
    EXPECT_EQ(kDeviceKindPlugin, v.DeviceKind(0));
    EXPECT_EQ(device, v.Port(0));
    EXPECT_EQ(bus, v.Channel(0));
    const std::string name = NameOf(instrument);
    EXPECT_EQ(std::string(" ").append(std::to_string(bus + 1)), name.substr(name.size() - std::to_string(bus + 1).size() - 1));
    names.insert(name);
  }
  EXPECT_EQ(12u, names.size()) << "each its own name";
  uint8_t busDevice = 0, second = 0, pair = 0;
  ASSERT_EQ(noErr, GetPluginOutputBusInfo(sampler, 0, &busDevice, &second, &pair));
  EXPECT_EQ(0, second) << "the first output plays through the strip itself";

  EXPECT_EQ(noErr, LoadPluginIntoRack(rack, 1, delay_));
  EXPECT_EQ(before + 12, gInstrumentCount) << "the outputs keep their instruments";
  EXPECT_EQ(-1, FindFreeInstrumentSlot()) << "an output's instrument is no free slot";
}

// The plug-in item of table index `index` in the insert menu or its category submenus.
bool FindPluginItem(MenuRef menu, int32_t index, MenuRef* in, int16_t* item) {
  bool main = GetMenuID(menu) == kInsertMenuId;
  for (MenuItemIndex i = main ? kInsertFirstPluginItem : 1, n = CountMenuItems(menu); i <= n; ++i) {
    MenuRef sub = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, i, &sub) == noErr && sub) {
      if (FindPluginItem(sub, index, in, item)) return true;
      continue;
    }
    URefCon ref = 0;
    if (GetMenuItemRefCon(menu, i, &ref) == noErr && int32_t(ref) == index) {
      *in = menu;
      *item = int16_t(i);
      return true;
    }
  }
  return false;
}

TEST_F(StripDrop, TrackInsertMenuGivesAnInstrumentOfItsOwnWhenThePluginAsks) {
  if (delay_ < 0 || sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  InstallPluginPlacing();
  ASSERT_NO_FATAL_FAILURE(MakeSongOfTwoTracks());
  struct Case {
    const char* what;
    int32_t plugin;
    bool flag;       // plug-in flag 0x04
    bool trackSlot;  // the menu of the current track's slot
    bool audio;      // the track has audio regions
    bool ownInstrument;
    bool trackPlaysIt;
  } cases[] = {
      {"the flag from a track's menu", sampler_, true, true, false, true, true},
      {"no flag from a track's menu", sampler_, false, true, false, false, false},
      {"the flag from a strip's menu", sampler_, true, false, false, false, false},
      {"a plug-in with inputs for a track without audio", delay_, true, true, false, true, true},
      {"a plug-in with inputs for a track with audio", delay_, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCurrentTrackIndex(0);
    gCurrentTrack[kTrackViewMode] = 5;
    gCurrentTrack[kTrackType] = 0;
    gCurrentTrack[kTrackMidiOutput] = 3;
    gCurrentTrack[kTrackFlags] = uint8_t(gCurrentTrack[kTrackFlags] & ~kTrackFlagPlaysInstrument);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 48000.0f, false, &err);
    ASSERT_TRUE(rack);
    ReleaseChainPlugins(GetRackChainHead(rack));
    SetRackChainHead(rack, 0);
    SetRackFlags(rack, uint8_t(GetRackFlags(rack) & ~kRackFlagInstrument));  // no instrument's rack yet
    Handle regions = c.audio ? NewHandleClear(kRegionSize) : Handle();
    if (regions) {
      uint8_t* region = RegionRecord(regions, 0);
      WriteU16BE(region + kRegionFileIdAt, 7);
      InitRegionLength(region, 4, 1000, true);
    }
    SetTrackAudioRegionList(rack, regions);
    PluginInfo* entry = PluginInfoAt(c.plugin);
    entry->pluginFlags = c.flag ? entry->pluginFlags | kPluginFlagNewInstrument : entry->pluginFlags & ~kPluginFlagNewInstrument;
    const int32_t instruments = gInstrumentCount;
    const int32_t free = FindFreeInstrumentSlot();

    MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
    ASSERT_TRUE(menu);
    MenuRef in = nullptr;
    int16_t item = 0;
    ASSERT_TRUE(FindPluginItem(menu, c.plugin, &in, &item));
    EXPECT_EQ(noErr, HandleInsertMenuChoice(in, rack, 0, item, c.trackSlot));
    DisposeInsertMenu(menu);

    int32_t placed = free >= 0 ? free : instruments;
    if (c.ownInstrument) {
      EXPECT_EQ(0, CountChainPlugins(GetRackChainHead(rack))) << "the track's rack stays empty";
      EXPECT_EQ(std::vector<int32_t>{c.plugin}, PluginsOf(placed));
      const uint8_t* r = GetInstrumentRecord(placed);
      EXPECT_TRUE(FindPluginDeviceById(r[kInstPorts], 0)) << "the instrument's device was registered";
    }
    if (c.trackPlaysIt) {
      const uint8_t* r = GetInstrumentRecord(placed);
      EXPECT_EQ(kDeviceKindPlugin, gCurrentTrack[kTrackType]) << "the track plays the plug-in's device";
      EXPECT_EQ(r[kInstPorts], gCurrentTrack[kTrackMidiOutput]);
      EXPECT_NE(0, gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
      EXPECT_EQ(placed, ReadU16BE(gCurrentTrack + kTrackInstruments) >> 8);
    } else if (c.ownInstrument) {
      EXPECT_EQ(3, gCurrentTrack[kTrackMidiOutput]) << "the track's output stays";
      EXPECT_EQ(0, gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
    } else {
      // The instrument went into the track's own rack: the track plays it through the rack's
      // device, no instrument of the table.
      EXPECT_EQ(kDeviceKindPlugin, gCurrentTrack[kTrackType]) << "the track plays its rack's device";
      PluginInstance* plugin = GetDeviceInstance(gCurrentTrack[kTrackMidiOutput]);
      ASSERT_TRUE(plugin) << "no device " << int(gCurrentTrack[kTrackMidiOutput]) << " holds a plug-in";
      EXPECT_EQ(uint32_t(c.plugin), plugin->tableIndex);
      EXPECT_EQ(0, gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
    }
    if (!c.ownInstrument) {
      EXPECT_EQ(1, CountChainPlugins(GetRackChainHead(rack))) << "the plug-in is the track's own";
      EXPECT_EQ(instruments, gInstrumentCount) << "no instrument made";
      EXPECT_EQ(free, FindFreeInstrumentSlot());
    }
    EXPECT_EQ(5, gCurrentTrack[kTrackViewMode]) << "the view mode stays";
    SetTrackAudioRegionList(rack, Handle());
    if (regions) DisposeHandle(regions);
    ReleaseChainPlugins(GetRackChainHead(rack));
    SetRackChainHead(rack, 0);
  }
  ResetSongDatabase();
}

// Placing by mode: a new track plays a new instrument of
// the plug-in; what cannot be placed changes nothing.
TEST_F(StripDrop, PlacingInANewTrackMakesTheTrackAndItsInstrument) {
  if (sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  ASSERT_NO_FATAL_FAILURE(MakeSongOfTwoTracks());
  const uint8_t formerNumber = gCurrentTrack[kTrackNumber];

  struct Refused {
    const char* what;
    int32_t mode, index;
  } refused[] = {
      {"an index beyond the table", kPlaceInNewTrack, CountPlugins()},
      {"a negative index", kPlaceInNewTrack, -1},
      {"an unknown mode", 3, sampler_},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(paramErr, PlacePluginInTarget(r.mode, r.index, false)) << r.what;
    EXPECT_EQ(2, GetSongTrackCount()) << r.what;
  }

  const int32_t free = FindFreeInstrumentSlot();
  const int32_t placed = free >= 0 ? free : gInstrumentCount;
  ASSERT_EQ(noErr, PlacePluginInTarget(kPlaceInNewTrack, sampler_, false));
  ASSERT_EQ(3, GetSongTrackCount());
  ASSERT_TRUE(HasValidCurrentTrack());
  EXPECT_NE(formerNumber, gCurrentTrack[kTrackNumber]) << "the new track is the current one";
  for (int32_t t = 0; t < 2; ++t)
    EXPECT_NE(GetTrackEntryAt(t)[kTrackNumber], gCurrentTrack[kTrackNumber]) << "a number of its own";
  const StringPtr name = PluginInfoAt(sampler_)->name;
  EXPECT_EQ(0, std::memcmp(gCurrentTrack + kTrackName, name + 1, std::min<size_t>(name[0], kTrackNameLength)))
      << "named after the plug-in";
  EXPECT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(placed));
  EXPECT_EQ(placed, gCurrentInstrument);
  const uint8_t* r = GetInstrumentRecord(placed);
  EXPECT_EQ(r[kInstPorts], gCurrentTrack[kTrackMidiOutput]) << "the track plays the plug-in's device";
  EXPECT_NE(0, gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  EXPECT_EQ(placed, ReadU16BE(gCurrentTrack + kTrackInstruments) >> 8);
  ResetSongDatabase();
}

// A plug-in put in place of a rack's first (the strip's insert menu on an aux bus, a chooser drop
// on an instrument strip) keeps the routing the rack had: the first output still plays where it
// played, the replaced plug-in's parameter points go with it, and an instrument strip keeps its
// device, which now holds the new plug-in.
TEST_F(StripDrop, APluginPutInPlaceOfARacksFirstKeepsItsRouting) {
  const int32_t stereoDelay = instances_test::AppendComponentEntry("LSP LV2: LSP Delay Compensator Stereo",
                                                                  kPluginKindAuEffect, FourCC("tsds"));
  const int32_t multi = instances_test::AppendComponentEntry("LSP LV2: LSP Multi-Sampler x12 Stereo",
                                                            kPluginKindAuMusic, FourCC("tmss"));
  if (delay_ < 0 || sampler_ < 0 || stereoDelay < 0 || multi < 0) GTEST_SKIP() << "the LSP components are not installed";
  PluginInfoAt(multi)->entryFlags |= kPluginEntryInstrument;
  const int32_t bus = gInstrumentCount + 1;
  ASSERT_EQ(noErr, PlacePluginInStrip(delay_, bus, 0));
  ASSERT_EQ(noErr, PlacePluginInStrip(sampler_, 1, 0));
  const uint8_t device = GetInstrumentRecord(1)[kInstPorts];
  ASSERT_NE(0, device);
  enum Way { kMenu, kDrop };
  struct Case {
    const char* what;
    int32_t strip;
    int32_t replacement;
    Way way;
  } cases[] = {
      {"an aux bus's effect replaced from its insert menu", bus, stereoDelay, kMenu},
      {"an instrument strip's instrument replaced by a drop from the chooser", 1, multi, kDrop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle rack = RackOf(c.strip);
    ASSERT_TRUE(rack);
    uint32_t head = GetRackChainHead(rack);
    uint8_t device0 = 0, second0 = 0, pair0 = 0;
    ASSERT_EQ(noErr, GetPluginOutputBusInfo(GetChainPlugin(head, 0), 0, &device0, &second0, &pair0));
    ASSERT_EQ(noErr, SetChainBusBytes(0, head, 3, device0, 77));  // played on pair 3, second byte 77
    Handle list = Handle();
    int32_t at = -1;
    ASSERT_EQ(noErr, AddAutomationRecord(&list, &at, 10, 100, 64, kAutomationParameter));
    AutomationView{reinterpret_cast<uint8_t*>(*list) + at - kAutomationRecordSize}.SetPluginIndex(0);
    SetRackAutomationList(rack, list);
    if (c.way == kMenu) {
      MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
      MenuRef in = nullptr;
      int16_t item = 0;
      ASSERT_TRUE(FindPluginItem(menu, c.replacement, &in, &item));
      EXPECT_EQ(noErr, HandleInsertMenuChoice(in, rack, 0, item, false, c.strip));
      DisposeInsertMenu(menu);
    } else {
      DragRef drag = ChooserDrag(c.replacement);
      EXPECT_EQ(noErr, DropChooserPluginOnStrip(drag, Middle(c.strip)));
      DisposeDrag(drag);
    }
    ASSERT_EQ(std::vector<int32_t>{c.replacement}, PluginsOf(c.strip));
    head = GetRackChainHead(rack);
    uint8_t d = 0, second = 0, pair = 0;
    ASSERT_EQ(noErr, GetPluginOutputBusInfo(GetChainPlugin(head, 0), 0, &d, &second, &pair));
    EXPECT_EQ(3, pair) << "the first output plays where the rack's did";
    EXPECT_EQ(77, second);
    EXPECT_EQ(device0, d);
    list = GetRackAutomationList(rack);
    ASSERT_TRUE(list);
    EXPECT_GE(AutomationView{reinterpret_cast<uint8_t*>(*list)}.Time(), kAutomationEndOfPoints)
        << "the replaced plug-in's points went with it";
    if (c.strip == 1) {
      EXPECT_EQ(device, GetInstrumentRecord(1)[kInstPorts]) << "the strip keeps its device";
      EXPECT_EQ(GetChainPlugin(head, 0), GetDeviceInstance(device)) << "which holds the new plug-in";
    }
  }
}

// The instruments made for a multi-output instrument's further outputs follow their plug-in: one
// put in its place with fewer outputs keeps the routing of the outputs it has, and the
// instruments of the others take their default names back (they stay, tracks may play them);
// a multi-output instrument put back routes its outputs to those same instruments, named
// after it, making none; removing it leaves them in the table with their default names, the
// rack's device waiting, and the next such instrument in the rack takes them again.
TEST_F(StripDrop, AMultiOutputInstrumentsOutputInstrumentsFollowItsPlugin) {
  const int32_t multi = instances_test::AppendComponentEntry("LSP LV2: LSP Multi-Sampler x12 DirectOut",
                                                            kPluginKindAuMusic, FourCC("tmsd"));
  if (multi < 0 || sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  PluginInfoAt(multi)->entryFlags |= kPluginEntryInstrument;
  CopyCStringToPascal("Multi Sampler", PluginInfoAt(multi)->name);
  const int32_t before = gInstrumentCount;
  int32_t strip = -1;
  ASSERT_EQ(noErr, PlacePluginAsInstrument(multi, &strip));
  ASSERT_EQ(before + 12, gInstrumentCount);
  Handle rack = RackOf(strip);
  const uint8_t device = GetInstrumentRecord(strip)[kInstPorts];
  std::vector<int32_t> outputs;  // the instrument of bus 1..12
  for (int32_t b = 1; b < 13; ++b) outputs.push_back(GetChainPlugin(GetRackChainHead(rack), 0)->outputBusBytes[1][b] - 1);
  auto defaultName = [](int32_t instrument) {
    uint8_t copy[kInstrumentSize];
    std::memcpy(copy, GetInstrumentRecord(instrument), kInstrumentSize);
    BuildInstrumentName(copy, nullptr);
    return std::string(reinterpret_cast<const char*>(copy + kInstName + 1), copy[kInstName]);
  };
  auto expectOutputs = [&](bool named, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(before + 12, gInstrumentCount) << "no instrument made or lost";
    PluginInstance* first = GetChainPlugin(GetRackChainHead(rack), 0);
    for (int32_t b = 1; b < 13; ++b) {
      const int32_t instrument = outputs[size_t(b - 1)];
      InstrumentView v(GetInstrumentRecord(instrument));
      EXPECT_EQ(device, v.Port(0)) << "bus " << b << " still plays the device";
      const std::string name = NameOf(instrument);
      if (named) {
        EXPECT_EQ(instrument + 1, first->outputBusBytes[1][b]) << "bus " << b;
        EXPECT_EQ("Multi Sampler " + std::to_string(b + 1), name) << "bus " << b;
      } else {
        EXPECT_EQ(defaultName(instrument), name) << "bus " << b;
      }
    }
  };
  expectOutputs(true, "placed");

  ASSERT_EQ(noErr, LoadPluginIntoRack(rack, 0, sampler_));  // the strip's menu's path
  ASSERT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(strip));
  PluginInstance* mono = GetChainPlugin(GetRackChainHead(rack), 0);
  EXPECT_EQ(1, mono->outputCount) << "its one output";
  expectOutputs(false, "a one-output instrument in its place");
  EXPECT_EQ(mono, GetDeviceInstance(device));

  ASSERT_EQ(noErr, LoadPluginIntoRack(rack, 0, multi));
  expectOutputs(true, "the multi-output instrument back in its place");

  MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
  EXPECT_EQ(noErr, HandleInsertMenuChoice(menu, rack, 0, kInsertItemRemove, false, strip));
  DisposeInsertMenu(menu);
  EXPECT_EQ(std::vector<int32_t>{}, PluginsOf(strip));
  expectOutputs(false, "removed");
  uint8_t* record = FindPluginDeviceById(device, 0);
  ASSERT_TRUE(record);
  EXPECT_TRUE(PluginDeviceView{record}.IsPending()) << "the device waits for an instrument";

  ASSERT_EQ(noErr, LoadPluginIntoRack(rack, 0, multi));
  expectOutputs(true, "placed again after the removal");
}

// A multi-output instrument's chain dragged onto another plug-in instrument's strip takes the
// instruments of its further outputs along: they play the device of the strip it went to.
TEST_F(StripDrop, AMovedMultiOutputInstrumentsOutputsPlayItsNewDevice) {
  const int32_t multi = instances_test::AppendComponentEntry("LSP LV2: LSP Multi-Sampler x12 DirectOut",
                                                            kPluginKindAuMusic, FourCC("tmsd"));
  if (multi < 0 || sampler_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  PluginInfoAt(multi)->entryFlags |= kPluginEntryInstrument;
  int32_t strip = -1;
  ASSERT_EQ(noErr, PlacePluginAsInstrument(multi, &strip));
  ASSERT_EQ(1, strip);
  // A second plug-in strip, empty again, whose device is its own.
  GetInstrumentRecord(2)[kInstDeviceKinds] = kDeviceKindPlugin;
  ASSERT_EQ(noErr, PlacePluginInStrip(sampler_, 2, 0));
  RemoveRackPlugin(RackOf(2), 0);
  const uint8_t before = GetInstrumentRecord(1)[kInstPorts];
  std::vector<int32_t> outputs;
  for (int32_t b = 1; b < 13; ++b) outputs.push_back(GetChainPlugin(GetRackChainHead(RackOf(1)), 0)->outputBusBytes[1][b] - 1);
  ASSERT_EQ(noErr, MoveRackChain(RackOf(1), GetInstrumentRecord(2) + kInstInsertRack, kRackOwnerInstrument, 2));
  ASSERT_EQ(std::vector<int32_t>{multi}, PluginsOf(2));
  const uint8_t device = GetInstrumentRecord(2)[kInstPorts];
  ASSERT_NE(0, device);
  ASSERT_NE(before, device) << "the strip plays a device of its own";
  EXPECT_EQ(GetChainPlugin(GetRackChainHead(RackOf(2)), 0), GetDeviceInstance(device));
  for (int32_t b = 1; b < 13; ++b) {
    InstrumentView v(GetInstrumentRecord(outputs[size_t(b - 1)]));
    EXPECT_EQ(device, v.Port(0)) << "bus " << b;
    EXPECT_EQ(kDeviceKindPlugin, v.DeviceKind(0)) << "bus " << b;
  }
}

// A strip's insert menu (an instrument's, an aux bus's) puts the chosen plug-in into that strip's
// slot, its rack made when it has none; no instrument is made and no other free strip takes it.
TEST_F(StripDrop, AStripsInsertMenuPlacesItsChoiceInThatStrip) {
  const int32_t stereoDelay = instances_test::AppendComponentEntry("LSP LV2: LSP Delay Compensator Stereo",
                                                                   kPluginKindAuEffect, FourCC("tsds"));
  if (delay_ < 0 || sampler_ < 0 || stereoDelay < 0) GTEST_SKIP() << "the LSP components are not installed";
  GetInstrumentRecord(2)[kInstDeviceKinds] = kDeviceKindPlugin;  // strips 1 and 2 both free
  const int32_t bus = gInstrumentCount + 1, instruments = gInstrumentCount;
  struct Step {
    const char* what;
    int32_t strip, slot, index;
    std::vector<int32_t> plugins;  // the strip's plug-ins after the choice
  } steps[] = {
      {"an effect on an aux bus without a rack", bus, 0, delay_, {delay_}},
      {"the same effect chosen for a new slot: its editor opens, it is not put in twice", bus, 1, delay_, {delay_}},
      {"a second effect appended below it", bus, 1, stereoDelay, {delay_, stereoDelay}},
      {"an instrument on the second free instrument strip", 2, 0, sampler_, {sampler_}},
  };
  ASSERT_FALSE(RackOf(bus));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    gCurrentInstrument = 0;
    Handle rack = RackOf(s.strip);
    MenuRef menu = BuildInsertMenu(rack, s.slot, kPluginClassAll);
    ASSERT_TRUE(menu);
    MenuRef in = nullptr;
    int16_t item = 0;
    ASSERT_TRUE(FindPluginItem(menu, s.index, &in, &item));
    EXPECT_EQ(noErr, HandleInsertMenuChoice(in, rack, s.slot, item, false, s.strip));
    DisposeInsertMenu(menu);
    EXPECT_EQ(s.plugins, PluginsOf(s.strip));
    EXPECT_EQ(instruments, gInstrumentCount) << "no instrument made";
  }
  EXPECT_EQ(std::vector<int32_t>{}, PluginsOf(1)) << "the first free strip is left free";
  EXPECT_EQ(2, gCurrentInstrument) << "the instrument chosen for is the current one";
  EXPECT_TRUE(FindPluginDeviceById(GetInstrumentRecord(2)[kInstPorts], 0)) << "strip 2 plays its plug-in's device";
  EXPECT_EQ(paramErr, PlacePluginInTarget(kPlaceInStrip, delay_, false, -1)) << "no strip named";
  EXPECT_EQ(paramErr, PlacePluginInStrip(delay_, GetMasterIndex() + 1, 0)) << "past the master";
}

// One effect chosen twice for the same rack, path by path: from a slot's pop-up (a strip's or
// the current track's) the second choice opens the editor of the one the rack holds and puts
// in no other; the chooser's paths (a drop onto a strip or onto a track, its Insert in Current
// Track) put in a second instance behind the first.
TEST_F(StripDrop, APluginChosenTwiceForARackIsPutInAgainOnlyFromTheChooser) {
  if (delay_ < 0) GTEST_SKIP() << "the LSP components are not installed";
  ASSERT_NO_FATAL_FAILURE(MakeSongOfTwoTracks());
  PluginInfoAt(delay_)->pluginFlags &= ~kPluginFlagNewInstrument;
  PluginInfoAt(delay_)->entryFlags |= kPluginEntryUsable;  // examined: the chooser puts it in
  const int32_t bus = gInstrumentCount;
  auto trackRack = [](int32_t track) {
    OSErr err = noErr;
    return EnsureInsertRack(GetTrackEntryAt(track) + kTrackInsertRack, 48000.0f, false, &err);
  };
  auto popUp = [&](Handle rack, bool trackSlot, int32_t strip) {
    const int32_t slot = CountChainPlugins(GetRackChainHead(rack));
    MenuRef menu = BuildInsertMenu(rack, slot, kPluginClassAll);
    MenuRef in = nullptr;
    int16_t item = 0;
    const bool found = menu && FindPluginItem(menu, delay_, &in, &item);
    EXPECT_TRUE(found) << "the pop-up lists the effect";
    OSErr err = found ? HandleInsertMenuChoice(in, rack, slot, item, trackSlot, strip) : OSErr(paramErr);
    DisposeInsertMenu(menu);
    return err;
  };
  auto drop = [&](auto onto) {
    DragRef drag = ChooserDrag(delay_);
    OSErr err = onto(drag);
    DisposeDrag(drag);
    return err;
  };
  struct Path {
    const char* what;
    std::function<Handle()> rack;
    std::function<OSErr()> choose;
    int32_t instances;  // of the effect in the rack after two choices
  } paths[] = {
      {"an aux bus strip's pop-up", [&] { return RackOf(bus); },
       [&] { return popUp(RackOf(bus), false, bus); }, 1},
      {"the current track's slot pop-up", [&] { return trackRack(1); },
       [&] { return popUp(trackRack(1), true, -1); }, 1},
      {"a drop from the chooser onto the aux bus strip", [&] { return RackOf(bus); },
       [&] { return drop([&](DragRef d) { return DropChooserPluginOnStrip(d, Middle(bus)); }); }, 2},
      {"a drop from the chooser onto a track", [&] { return trackRack(0); },
       [&] { return drop([&](DragRef d) { return DropChooserPluginOnTrack(d, 0); }); }, 2},
      {"the chooser's Insert in Current Track", [&] { return trackRack(1); },
       [&] { return PlacePluginInTarget(kPlaceInCurrentTrack, delay_, false); }, 2},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    SetCurrentTrackIndex(1);
    EXPECT_EQ(noErr, path.choose());
    EXPECT_EQ(noErr, path.choose());
    Handle rack = path.rack();
    ASSERT_TRUE(rack);
    const uint32_t head = GetRackChainHead(rack);
    int32_t instances = 0;
    for (int32_t n = 0; n < CountChainPlugins(head); ++n) instances += GetChainPlugin(head, n)->tableIndex == uint32_t(delay_);
    EXPECT_EQ(path.instances, instances);
    EXPECT_EQ(path.instances, CountChainPlugins(head)) << "nothing else joined the rack";
    ReleaseChainPlugins(head);
    SetRackChainHead(rack, 0);
  }
}

}  // namespace

// Where a plug-in goes for each target: the rack (made on the way) and its owner.
TEST_F(StripDrop, EachTargetNamesItsRackAndItsOwner) {
  ASSERT_NO_FATAL_FAILURE(MakeSongOfTwoTracks());
  const uint16_t song = ReadU16BE(gCurrentSong + kSongId);
  const int32_t track1 = GetTrackEntryAt(1)[kTrackNumber], track0 = GetTrackEntryAt(0)[kTrackNumber];
  const int32_t bus0 = gInstrumentCount, master = gInstrumentCount + gAuxBusCount;
  enum Cell { kNone, kTrack0, kTrack1, kStrip };
  struct Case {
    const char* what;
    int32_t target, n;
    int32_t current;  // gCurrentInstrument before
    int32_t mixerTrack;  // the mixer selects this track number first, -1 to leave it
    int32_t kind, number;
    Cell cell;
    int32_t strip;  // for kStrip
  } cases[] = {
      {"the current track", kTargetCurrentTrack, 0, 0, -1, kTargetOwnerTrack, int32_t(MakeSongTrackKey(song, track1)), kTrack1, 0},
      {"an instrument by number", kTargetInstrument, 1, 0, -1, kTargetOwnerInstrument, 1, kStrip, 1},
      {"the current instrument", kTargetInstrument, -1, 2, -1, kTargetOwnerInstrument, 2, kStrip, 2},
      {"an aux bus through the instrument numbers", kTargetInstrument, bus0, 0, -1, kTargetOwnerStrip, bus0, kStrip, bus0},
      {"the master through the instrument numbers", kTargetInstrument, master, 0, -1, kTargetOwnerStrip, master, kStrip, master},
      {"aux bus n - 1", kTargetMixerOrBus, 2, 0, -1, kTargetOwnerStrip, bus0 + 1, kStrip, bus0 + 1},
      {"the mixer's track", kTargetMixerSelection, 0, 0, track0, kTargetOwnerTrack, int32_t(MakeSongTrackKey(song, track0)), kTrack0, 0},
      {"the mixer's track through target 4", kTargetMixerOrBus, 0, 0, track0, kTargetOwnerTrack, int32_t(MakeSongTrackKey(song, track0)), kTrack0, 0},
      {"an instrument past the master", kTargetInstrument, master + 1, 0, -1, 0, -1, kNone, 0},
      {"an unknown target", 7, 0, 0, -1, 0, -1, kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCurrentInstrument = c.current;
    if (c.mixerTrack >= 0) SetMixerSelection(-1, c.mixerTrack);
    int32_t kind = -5, number = -5;
    OSErr err = 1;
    Handle rack = GetTargetRack(c.target, c.n, &kind, &number, &err);
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.number, number);
    if (c.cell == kNone) {
      EXPECT_FALSE(rack);
      EXPECT_EQ(paramErr, err);
      continue;
    }
    ASSERT_TRUE(rack);
    EXPECT_EQ(noErr, err);
    const uint8_t* cell = c.cell == kStrip ? GetInstrumentRecord(c.strip) + kInstInsertRack
                                           : GetTrackEntryAt(c.cell == kTrack0 ? 0 : 1) + kTrackInsertRack;
    EXPECT_EQ(rack.id, ReadU32BE(cell)) << "the owner keeps the rack made for it";
    if (c.target == kTargetInstrument && c.n >= bus0) {
      EXPECT_EQ(kMixerSelectsAuxBus, GetMixerSelectionKind()) << "the mixer selects the bus";
      EXPECT_EQ(c.n - bus0 + 1, GetMixerSelectionItem());
    }
  }
  if (sampler_ >= 0) {
    gCurrentInstrument = 1;
    EXPECT_EQ(noErr, PlacePluginInTarget(kPlaceInCurrentInstrument, sampler_, false));
    EXPECT_EQ(std::vector<int32_t>{sampler_}, PluginsOf(1)) << "the current instrument's rack takes it";
  }
  for (int32_t t = 0; t < 2; ++t) WriteU32BE(GetTrackEntryAt(t) + kTrackInsertRack, 0);
  ResetSongDatabase();
}

// Loading plug-in code for entries of the table: open counts, load counts, unloading with
// the last instance, the entry points, an instrument behind an effect, Clickvox.
#include <vector>

#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/library/click_plugin.h"
#include "plugins/library/plugin_bundles.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/click_track.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "base/bmid_resources.h"
#include "song/instruments/plugin_hooks.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

class PluginLoadingTest : public PluginLibraryTest {
 protected:
  int32_t Install(const std::string& fixture, const std::string& name) {
    std::string bytes;
    EXPECT_EQ(noErr, HostReadFile(FixturePlugin(fixture), &bytes, 64 << 20));
    EXPECT_TRUE(zarin_test::WriteWholeFile(plugins_.File(name + ".so"), bytes));
    ScanFolder(plugins_.path());
    return FindEntry("Tiny Works-" + name);
  }
  uint32_t CachedLoadCount(const std::string& key) {
    std::string file = zarin_test::ReadWholeFile(InfoFilePath());
    for (size_t at = 8; at + 2 + kCacheIdentity <= file.size(); at += 2 + ReadU16BE(file.data() + at)) {
      const char* record = file.data() + at + 2;
      if (std::string(record + kCacheName + 1, uint8_t(record[kCacheName])) == key)
        return ReadU32BE(record + kCacheLoadCount);
    }
    return 0xFFFFFFFF;
  }
};

constexpr uint32_t kQuiet = kLoadSilent | kLoadNoInsert;

// Closes Clickvox with the click track's media and forgets the program's folder.
void CloseClickPlugin() {
  InstrumentPluginHooks hooks = gInstrumentPluginHooks;
  gInstrumentPluginHooks.disposeInsertRack = DisposeRack;
  gInstrumentPluginHooks.releaseInsertChain = ReleaseChainPlugins;
  DisposeClickTrackMedia();
  gInstrumentPluginHooks = hooks;
  ResetDeviceTable();
  SetApplicationFolder("");
}

TEST_F(PluginLoadingTest, CodeStaysLoadedWhileAnInstanceIsOpen) {
  int32_t index = Install("synth", "Tiny");
  ASSERT_GE(index, 0);
  EXPECT_EQ(0u, PluginInfoAt(index)->loadCount);
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_EQ(noErr, LoadPlugin(index, 48000.0, 0, &first, kQuiet));
  ASSERT_NE(0u, first);
  PluginInfo* entry = PluginInfoAt(index);
  EXPECT_EQ(1u, entry->openCount);
  EXPECT_EQ(1u, entry->loadCount);
  EXPECT_EQ(1u, CachedLoadCount("Tiny"));  // written at once
  EXPECT_EQ(FourCC("TySy"), entry->uniqueId);
  EXPECT_EQ(0, entry->inputCount);
  EXPECT_EQ(2, entry->outputCount);
  EXPECT_NE(0u, entry->pluginFlags & kPluginFlagVstMain);
  uint32_t module = GetPluginBundleModule(entry->bundle);
  EXPECT_NE(0u, module);

  ASSERT_EQ(noErr, LoadPlugin(index, 48000.0, 0, &second, kQuiet));
  entry = PluginInfoAt(index);
  EXPECT_EQ(2u, entry->openCount);
  EXPECT_EQ(2u, entry->loadCount);
  EXPECT_EQ(module, GetPluginBundleModule(entry->bundle));

  ReleasePluginTableCode(index, first);
  EXPECT_EQ(1u, PluginInfoAt(index)->openCount);
  EXPECT_NE(0u, PluginInfoAt(index)->mainEntry);
  ReleasePluginTableCode(index, second);
  EXPECT_EQ(0u, PluginInfoAt(index)->openCount);
  EXPECT_EQ(0u, PluginInfoAt(index)->mainEntry);
  EXPECT_EQ(0u, GetPluginBundleModule(PluginInfoAt(index)->bundle));
}

TEST_F(PluginLoadingTest, ATrialLoadLeavesTheLoadCountAtZero) {
  int32_t index = Install("synth", "Tiny");
  ASSERT_GE(index, 0);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(index, 44100.0, 0, &head, kQuiet | kLoadTrial));
  EXPECT_EQ(0u, PluginInfoAt(index)->loadCount);
  EXPECT_EQ(1u, PluginInfoAt(index)->openCount);
  ReleasePluginTableCode(index, head);
}

TEST_F(PluginLoadingTest, OnlyMainExportedWorksWithoutTheEntryPointFlag) {
  int32_t index = Install("main_only", "MainOnly");
  ASSERT_GE(index, 0);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(index, 44100.0, 0, &head, kQuiet));
  EXPECT_EQ(0u, PluginInfoAt(index)->pluginFlags & kPluginFlagVstMain);
  EXPECT_EQ(FourCC("TyFx"), PluginInfoAt(index)->uniqueId);
  ReleasePluginTableCode(index, head);
}

TEST_F(PluginLoadingTest, AnInstrumentBehindAnEffectIsLoadedWith103) {
  int32_t effect = Install("main_only", "Effect");
  int32_t synth = Install("synth", "Synth");
  ASSERT_GE(effect, 0);
  ASSERT_GE(synth, 0);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(effect, 44100.0, 0, &head, kQuiet));
  EXPECT_EQ(kPluginBehindInserts, LoadPlugin(synth, 44100.0, 1, &head, kQuiet));
  EXPECT_EQ(2, CountChainPlugins(head));
  EXPECT_EQ(1u, PluginInfoAt(synth)->openCount);
  ReleaseChainPlugins(head);
}

TEST_F(PluginLoadingTest, AChooserSortedByLoadsMovesALoadedPluginToItsNewPlace) {
  int32_t effect = Install("main_only", "Effect");
  int32_t synth = Install("synth", "Synth");
  ASSERT_GE(effect, 0);
  ASSERT_GE(synth, 0);
  gChooserSettings = ChooserSettings();
  RebuildChooserOrder(0);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(effect, 44100.0, 0, &head, kQuiet));
  SortPluginChooser(kChooserColumnLoads);
  ASSERT_EQ(effect, ChooserRowIndex(0)) << "the most loaded first";
  uint32_t heads[2] = {};
  for (uint32_t& one : heads) ASSERT_EQ(noErr, LoadPlugin(synth, 44100.0, 0, &one, kQuiet));
  EXPECT_EQ(synth, ChooserRowIndex(0)) << "two loads pass the effect's one";
  EXPECT_EQ(effect, ChooserRowIndex(1));
  gChooserSettings = ChooserSettings();
  RebuildChooserOrder(0);
  for (uint32_t opened : {head, heads[0], heads[1]}) ReleaseChainPlugins(opened);
}

// Clickvox ships beside the program: found there when the table does not list it.
TEST_F(PluginLoadingTest, ClickvoxIsFoundBesideTheProgram) {
  SetApplicationFolder(ZARIN_TEST_APP_FOLDER);
  ASSERT_EQ(0, CountPlugins());
  uint8_t device = FindClickPlugin(false);
  ASSERT_EQ(1, CountPlugins());
  PluginInfo* entry = PluginInfoAt(0);
  // Loaded once, the name carries the vendor the plug-in names.
  EXPECT_EQ("Ruvok Technology-Clickvox", EntryName(entry));
  EXPECT_EQ(std::string(ZARIN_TEST_APP_FOLDER) + "/Clickvox.so", entry->path);
  EXPECT_NE(0u, entry->pluginFlags & kPluginFlagReplacing);
  EXPECT_EQ(254, device);
  EXPECT_EQ(254, entry->deviceByte);
  EXPECT_EQ(1u, entry->openCount);
  // It plays in the metronome's own track record, as the click device.
  Handle rack = GetClickTrackRack();
  ASSERT_TRUE(rack);
  uint32_t head = GetRackChainHead(rack);
  ASSERT_NE(0u, head);
  EXPECT_EQ('M', gClickTrack[kTrackName]);
  EXPECT_EQ(4, gClickTrack[kTrackFlags]);
  EXPECT_EQ(254, GetClickTrackDevice());
  uint8_t* click = FindPluginDeviceById(kClickPluginDeviceId, kDevicePending);
  ASSERT_NE(nullptr, click);
  EXPECT_EQ(head, GetDeviceInstanceId(click));
  FindClickPlugin(false);
  EXPECT_EQ(1, CountPlugins());
  EXPECT_EQ(head, GetRackChainHead(GetClickTrackRack())) << "opened once";
  // Dropping the click track's media closes Clickvox and lets its code go.
  InstrumentPluginHooks saved = gInstrumentPluginHooks;
  gInstrumentPluginHooks.disposeInsertRack = DisposeRack;
  gInstrumentPluginHooks.releaseInsertChain = ReleaseChainPlugins;
  DisposeClickTrackMedia();
  gInstrumentPluginHooks = saved;
  EXPECT_EQ(0u, PluginInfoAt(0)->openCount);
  EXPECT_FALSE(GetClickTrackRack());
  ResetDeviceTable();
  SetApplicationFolder("");
}

// The click settings' Cancel: what the click plug-in's editor changed meanwhile (its program
// name, its bypass) is put back; a state saved from another instance than the one playing the
// click now changes nothing.
TEST_F(PluginLoadingTest, TheClickPluginsSavedStateIsPutBack) {
  SetApplicationFolder(ZARIN_TEST_APP_FOLDER);
  ASSERT_EQ(254, FindClickPlugin(false));
  PluginInstance* click = GetClickPluginInstance();
  ASSERT_NE(nullptr, click);
  SetProgramName(click, "Before");
  ClickPluginState saved;
  GetClickPluginState(&saved);
  EXPECT_EQ(click, saved.instance);
  auto name = [&] {
    char text[64] = {};
    GetProgramName(click, text, int32_t(sizeof text));
    return std::string(text);
  };
  struct Case {
    const char* what;
    bool sameInstance;
    const char* nameAfter;
    uint8_t bypassAfter;
  };
  const Case kCases[] = {{"another instance's state", false, "Edited", 1}, {"its own state", true, "Before", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetProgramName(click, "Edited");
    SetPluginBypass(click, 1, 0);
    ClickPluginState restored = saved;
    if (!c.sameInstance) restored.instance = reinterpret_cast<PluginInstance*>(&restored);
    RestoreClickPluginState(restored);
    EXPECT_EQ(c.nameAfter, name());
    EXPECT_EQ(c.bypassAfter, click->bypass != 0 ? 1 : 0);
  }
  CloseClickPlugin();
}

// The click plug-in's first output is routed by the bank and program of the click's record:
// set, they reach every plug-in of the click chain; the click settings' Cancel puts back the
// routing the chain had when they opened, and the record with it.
TEST_F(PluginLoadingTest, TheClickPluginsBankRoutesItsFirstOutputAndCancelPutsItBack) {
  SetApplicationFolder(ZARIN_TEST_APP_FOLDER);
  ASSERT_EQ(254, FindClickPlugin(false));
  PluginInstance* click = GetClickPluginInstance();
  ASSERT_NE(nullptr, click);
  auto routing = [&] { return std::vector<int>{click->outputBusBytes[2][0], click->outputBusBytes[0][0], click->outputBusBytes[1][0]}; };
  click->outputBusBytes[1][0] = 9;  // the second byte: cleared by the routing
  SetClickPluginBank(3, 7);
  EXPECT_EQ((std::vector<int>{3, 7, 0}), routing());
  EXPECT_EQ(3, GetClickProgramBank());
  EXPECT_EQ(7, GetClickProgramProgram());
  EXPECT_EQ(0, click->outputBusBytes[2][1]) << "only the first output is routed";
  ClickPluginState saved;
  GetClickPluginState(&saved);
  SetClickPluginBank(5, 1);
  EXPECT_EQ((std::vector<int>{5, 1, 0}), routing());
  RestoreClickPluginState(saved);
  EXPECT_EQ((std::vector<int>{3, 7, 0}), routing());
  EXPECT_EQ(3, GetClickProgramBank());
  EXPECT_EQ(7, GetClickProgramProgram());
  CloseClickPlugin();
}

// On OK the click settings take the click's port id into its record: the id of the port
// the click plays on, 0 while it plays through its plug-in or names a port beyond the table.
TEST(ClickProgramRecord, TheClickPortsIdIsTakenUnlessThePlugInPlaysTheClick) {
  const ClickSettings savedClick = gClickSettings;
  const Handle savedPorts = gPortTable;
  const uint8_t savedCount = gPortCount;
  gPortTable = NewHandleClear(3 * kPortEntrySize);
  gPortCount = 3;
  const uint16_t ids[3] = {0x1234, 0x8001, 502};
  for (int32_t i = 0; i < 3; ++i) WriteU16BE(*gPortTable + i * kPortEntrySize, ids[i]);
  struct Case {
    const char* what;
    uint8_t kind, device;
    uint16_t port;
  };
  const Case kCases[] = {
      {"a MIDI port", 18, 1, 0x8001},
      {"the last port", 18, 2, 502},
      {"a port beyond the table", 18, 3, 0},
      {"the click plug-in", kDeviceKindPlugin, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteU16BE(gClickProgram, 0xBEEF);
    gClickSettings.deviceKind = c.kind;
    gClickSettings.deviceId = c.device;
    ResetClickPluginProgram();
    EXPECT_EQ(c.port, GetClickProgramPort());
  }
  DisposeHandle(gPortTable);
  gPortTable = savedPorts;
  gPortCount = savedCount;
  gClickSettings = savedClick;
}

// The program closes instances through their chains: the last one lets the code go.
TEST_F(PluginLoadingTest, ClosingAnInstanceInItsChainLowersTheOpenCount) {
  int32_t index = Install("synth", "Tiny");
  ASSERT_GE(index, 0);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(index, 44100.0, 0, &head, kQuiet));
  ASSERT_EQ(kPluginBehindInserts, LoadPlugin(index, 44100.0, 1, &head, kQuiet));
  EXPECT_EQ(2u, PluginInfoAt(index)->openCount);
  int32_t closed = 0;
  head = RemoveChainPlugin(head, &closed, 1, 0);
  EXPECT_EQ(1, closed);
  EXPECT_EQ(1u, PluginInfoAt(index)->openCount);
  EXPECT_NE(0u, PluginInfoAt(index)->mainEntry);
  head = RemoveChainPlugin(head, &closed, 0, 0);
  EXPECT_EQ(0u, head);
  EXPECT_EQ(0u, PluginInfoAt(index)->openCount);
  EXPECT_EQ(0u, PluginInfoAt(index)->mainEntry);
}

// A load for a channel: the category's colour from the preferences, the insert slot told of
// the instance and its settings (not for a load without one).
TEST_F(PluginLoadingTest, ALoadColoursTheEntryAndFillsTheInsertSlot) {
  // This test's own Preferences folder, not one an earlier test left open.
  if (gPrefsResFile != -1) CloseResFileUseApp(gPrefsResFile);
  gPrefsResFile = -1;
  ForgetPrefsFileSpec();
  ASSERT_EQ(noErr, OpenPrefsResFile(fsRdWrPerm));
  Handle colours = NewHandleClear(kCategoryColourCount);
  reinterpret_cast<uint8_t*>(HandleData(colours))[5] = 9;
  ASSERT_EQ(noErr, WriteBMIDResource(&colours, kCategoryColourResId, reinterpret_cast<const unsigned char*>("\x0a" "CatToColor"), true));
  DisposeHandle(colours);
  int32_t index = Install("synth", "Tiny");
  ASSERT_GE(index, 0);
  PluginInfoAt(index)->category = 5;
  static std::vector<uint32_t> slots;
  slots.clear();
  PluginHostHooks saved = gPluginHostHooks;
  gPluginHostHooks.openInsertInstance = [](PluginInstance* instance, int32_t, const PluginSettings*) {
    slots.push_back(instance->id);
  };
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(index, 44100.0, 0, &head, kLoadSilent));
  EXPECT_EQ(9, PluginInfoAt(index)->colourByte);
  EXPECT_EQ(std::vector<uint32_t>{head}, slots);
  ASSERT_EQ(kPluginBehindInserts, LoadPlugin(index, 44100.0, 1, &head, kQuiet));
  EXPECT_EQ(1u, slots.size());
  EXPECT_EQ(0, GetCategoryColour(70)) << "past the table";
  gPluginHostHooks = saved;
  ReleaseChainPlugins(head);
  CloseResFileUseApp(gPrefsResFile);
  gPrefsResFile = -1;
}

}  // namespace

// An installed VST effect (lsp's compensation delay) in a track's insert rack of a new song,
// its parameters set along a ramp: the fixture of the tests of racks with a real plug-in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/app/program_hooks.h"
#include "platform/memory/byte_order.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "base/preferences_file.h"
#include "platform/files/folders.h"
#include "platform/quickdraw/screen.h"
#include "sequencer/clock/click_track.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_ring.h"
#include "tests/plugins/library/plugin_test_folders.h"
#include "tests/song/documents/document_fixture.h"

namespace rack_test {

constexpr const char* kEffect = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
constexpr float kRate = 44100.0f;

inline Handle TrackRack(int32_t track) {
  SetCurrentTrackIndex(track);
  return Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack));
}

inline PluginInstance* RackPlugin(Handle rack) {
  return IsInsertRack(rack) ? GetChainPlugin(GetRackChainHead(rack), 0) : nullptr;
}

inline std::vector<float> Parameters(PluginInstance* p) {
  std::vector<float> values;
  for (uint32_t i = 0; p && i < p->parameterCount; ++i) values.push_back(GetPluginParameterChecked(p, int32_t(i)));
  return values;
}

inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class RackStatePluginTest : public doc_test::DocumentTest {
 protected:
  virtual const char* Effect() const { return kEffect; }
  void SetUp() override {
    if (!std::filesystem::exists(Effect())) GTEST_SKIP() << Effect() << " is not installed";
    // No plug-in open and no device registered, as the program starts: a Play with the click
    // on in an earlier case leaves the metronome's plug-in in the click track's rack.
    InstallProgramHooks();
    DisposeClickTrackMedia();
    ResetDeviceTable();
    PrepareScreen();
    UsePluginTestFolders(home_, prefs_, homeEnv_, vstEnv_);
    ResetPluginTable();
    // A copy, not a link: the song names the file by its own path.
    std::string file = std::filesystem::path(Effect()).filename();
    std::filesystem::copy_file(Effect(), plugins_.File(file));
    FoundPlugin found;
    found.cache = Handle();
    ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, plugins_.path(), nullptr));
    ExamineNewPlugins(0);
    ASSERT_TRUE(WaitForPluginExaminations(120000));
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (std::filesystem::path(PluginInfoAt(i)->path).filename() == file) index_ = i;
    ASSERT_GE(index_, 0);
    DocumentTest::SetUp();
    started_ = true;
    ASSERT_EQ(noErr, AllocateUndoRing(8));
  }
  void TearDown() override {
    if (started_) {
      DisposeUndoRing();
      DocumentTest::TearDown();
      EXPECT_EQ(0, CountPluginInstanceRecords()) << "a plug-in stayed open after its song closed";
    }
    StopPluginExaminations();
    ResetPluginTable();
    RegisterStandardFolder(kPreferencesFolderType, "");
    ForgetPluginInfoFileSpec();
    ForgetPrefsFileSpec();
  }
  // The screen as the case starts, before the handles are counted: none, as the program
  // starts, whatever an earlier case's windows left running (a case that starts it shuts it
  // down before the count at its end).
  virtual void PrepareScreen() { ShutdownScreen(); }
  // Track n becomes current and the only selected track.
  void SelectOnlyTrack(int32_t n) {
    uint8_t scope[kTrackSelectionSize] = {};
    scope[kSelectionFirstSlot] = scope[kSelectionLastSlot] = uint8_t(n);
    scope[kSelectionMask] = uint8_t(1 << n);
    RestoreTrackSelection(scope);
    SelectTrackWithNumber(n);
  }
  // Track 0 of a new two-track song gets the effect, its parameters set along a ramp.
  PluginInstance* MakeRackWithEffect() {
    MakeSong(0, 2);
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
    EXPECT_EQ(noErr, err);
    uint32_t head = GetRackChainHead(rack);
    EXPECT_EQ(noErr, LoadPlugin(index_, kRate, -1, &head, kLoadSilent));
    SetRackChainHead(rack, head);
    PluginInstance* p = RackPlugin(rack);
    if (!p) return nullptr;
    EXPECT_GT(p->parameterCount, 2u);
    std::vector<float> defaults = Parameters(p);
    for (uint32_t i = 0; i < p->parameterCount; ++i)
      SetPluginParameterChecked(p, int32_t(i), float(i + 1) / float(p->parameterCount + 2), kSetParameterNormal);
    EXPECT_FALSE(SameBits(defaults, Parameters(p))) << "the plug-in took none of the values";
    return p;
  }

  zarin_test::TempFolder home_, prefs_, plugins_;
  std::unique_ptr<zarin_test::ScopedEnv> homeEnv_, vstEnv_;
  int32_t index_ = -1;
  bool started_ = false;
};

}  // namespace rack_test

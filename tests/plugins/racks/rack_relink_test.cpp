// A song's plug-in found again after its file moved: the song names the file, which is gone;
// the plug-in is found in another folder of the search path by its id, with its parameters.
// One the table does not hold is told once and its saved state stays with the song. One whose
// file is still where the song names it, outside every folder the table was scanned from, is
// added to the table from that file. One the table lists but whose file went is told once
// and kept too. A missing plug-in is searched for once however many racks and records name it,
// before the Working bar comes up, which counts every plug-in it opens. A plug-in found again
// opens at the output device's rate. One whose examination has not answered when the song
// opens is waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "base/error_report_hooks.h"
#include "base/progress_hooks.h"
#include "plugins/host/insert_rack_states.h"
#include "plugins/library/plugin_examination.h"
#include "song/documents/document_open.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "platform/memory/memory.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace rack_test {
namespace {

int32_t gMissingAlerts = 0;
int32_t gSearches = 0;  // the dialogs of searches through the table for a missing plug-in
ProgressHooks gKeptProgress;
// The progress dialog is one window: a dialog opened while another is up takes its place, and
// closing it leaves none.
int16_t gOpenProgress = 0;    // the message of the dialog up, 0 for none
int32_t gSearchesInWork = 0;  // searches whose dialog took the place of the Working bar
int32_t gWorkTotal = 0;       // the Working bar's total, 0 when it was not shown
int32_t gWorkSteps = 0;       // the steps it showed

int16_t CountProgressOpen(int16_t message, int32_t total) {
  if (message == kProgressScanningPlugins) {
    ++gSearches;
    if (gOpenProgress == kProgressWorking) ++gSearchesInWork;
  }
  if (message == kProgressWorking) gWorkTotal = total;
  gOpenProgress = message;
  return gKeptProgress.open ? gKeptProgress.open(message, total) : int16_t(0);
}

int16_t CountProgressValue(int32_t done) {
  if (gOpenProgress == kProgressWorking) ++gWorkSteps;
  return gKeptProgress.setValue ? gKeptProgress.setValue(done) : int16_t(0);
}

void CountProgressClose() {
  gOpenProgress = 0;
  if (gKeptProgress.close) gKeptProgress.close();
}

class RackRelinkTest : public RackStatePluginTest {
 protected:
  // The file moves to the folder; the table is read again from the scanned folder (the same
  // one, or another without it).
  void MoveEffectTo(const zarin_test::TempFolder& folder, const zarin_test::TempFolder& scanned) {
    std::string file = std::filesystem::path(Effect()).filename();
    std::filesystem::rename(plugins_.File(file), folder.File(file));
    StopPluginExaminations();
    ResetPluginTable();
    AppendPluginInfo(PluginInfo());  // the table's block stays, as at start
    FoundPlugin found;
    found.cache = Handle();
    ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, scanned.path(), nullptr));
    ExamineNewPlugins(0);
    ASSERT_TRUE(WaitForPluginExaminations(120000));
  }
  // Every folder is scanned again into a fresh table; the entry of the file, -1 when absent.
  int32_t Rescan(std::initializer_list<const zarin_test::TempFolder*> folders, const std::string& file) {
    StopPluginExaminations();
    ResetPluginTable();
    AppendPluginInfo(PluginInfo());
    for (const zarin_test::TempFolder* folder : folders) {
      FoundPlugin found;
      found.cache = Handle();
      EXPECT_EQ(noErr, EnumerateBundlesInFolder(false, &found, folder->path(), nullptr));
    }
    ExamineNewPlugins(0);
    EXPECT_TRUE(WaitForPluginExaminations(120000));
    return IndexOf(file);
  }
  static int32_t IndexOf(const std::string& file) {
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (std::filesystem::path(PluginInfoAt(i)->path).filename() == file) return i;
    return -1;
  }
  // The plug-in opened behind the rack's chain, its parameters along a ramp from `from`.
  PluginInstance* AppendToRack(Handle rack, int32_t index, float from) {
    uint32_t head = GetRackChainHead(rack);
    EXPECT_EQ(noErr, LoadPlugin(index, kRate, -1, &head, kLoadSilent));
    SetRackChainHead(rack, head);
    PluginInstance* p = GetChainPlugin(head, CountChainPlugins(head) - 1);
    for (uint32_t i = 0; p && i < p->parameterCount; ++i)
      SetPluginParameterChecked(p, int32_t(i), from + 0.4f * float(i) / float(p->parameterCount), kSetParameterNormal);
    return p;
  }
  // The other effect beside the fixture's, in a folder of its own; both found by a scan.
  bool InstallOther(const char* effect = kOtherEffect) {
    other_ = std::filesystem::path(effect).filename();
    std::filesystem::copy_file(effect, extra_.File(other_));
    index_ = Rescan({&plugins_, &extra_}, std::filesystem::path(Effect()).filename());
    otherIndex_ = IndexOf(other_);
    return index_ >= 0 && otherIndex_ >= 0;
  }
  // The other effect's file goes where the program does not look, or comes back.
  void SetOtherInstalled(bool installed) {
    const zarin_test::TempFolder& from = installed ? gone_ : extra_;
    const zarin_test::TempFolder& to = installed ? extra_ : gone_;
    std::filesystem::rename(from.File(other_), to.File(other_));
    EXPECT_EQ(installed, Rescan({&plugins_, &extra_}, other_) >= 0);
  }
  // Track 0 of a new song gets a rack of the plug-ins (the other effect or the fixture's, its
  // parameters along a ramp from the value); their parameters.
  std::vector<std::vector<float>> MakeRack(std::initializer_list<std::pair<bool, float>> plugins) {
    MakeSong(0, 2);
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
    EXPECT_EQ(noErr, err);
    std::vector<std::vector<float>> set;
    for (auto [other, from] : plugins) set.push_back(Parameters(AppendToRack(rack, other ? otherIndex_ : index_, from)));
    return set;
  }
  // Opens the song, counting the missing-plug-in alerts, the searches for plug-ins and the
  // Working bar's total and steps.
  OSErr OpenCountingAlerts(const char* name) {
    ErrorReportHooks kept = gErrorReportHooks;
    gMissingAlerts = 0;
    gErrorReportHooks.showCautionAlert = [](int16_t id) -> int16_t {
      if (id == 566) ++gMissingAlerts;
      return 1;
    };
    gKeptProgress = gProgressHooks;
    gSearches = gSearchesInWork = gWorkTotal = gWorkSteps = 0;
    gOpenProgress = 0;
    gProgressHooks.open = CountProgressOpen;
    gProgressHooks.setValue = CountProgressValue;
    gProgressHooks.close = CountProgressClose;
    OSErr opened = Open(name);
    gProgressHooks = gKeptProgress;
    gErrorReportHooks = kept;
    return opened;
  }
  static constexpr const char* kOtherEffect = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";
  zarin_test::TempFolder elsewhere_, gone_, extra_;
  std::string other_;
  int32_t otherIndex_ = -1;
};

TEST_F(RackRelinkTest, AMovedPlugInIsFoundByItsIdWithItsParameters) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  uint32_t id = PluginInfoAt(index_)->uniqueId;
  std::vector<float> set = Parameters(p);
  ASSERT_EQ(noErr, Save("moved.bysq"));
  CloseSongDocument();
  MoveEffectTo(elsewhere_, elsewhere_);
  const float deviceRate = gCoreAudioDriver.sampleRate;
  gCoreAudioDriver.sampleRate = 48000.0f;  // the output device runs at another rate than the rack's
  const OSErr opened = Open("moved.bysq");
  gCoreAudioDriver.sampleRate = deviceRate;
  ASSERT_EQ(noErr, opened);
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back) << "the plug-in was not found in its new folder";
  EXPECT_EQ(48000.0f, back->sampleRate) << "it opens at the output device's rate";
  EXPECT_EQ(id, PluginInfoAt(int32_t(back->tableIndex))->uniqueId);
  EXPECT_EQ(0u, std::string(PluginInfoAt(int32_t(back->tableIndex))->path).find(elsewhere_.path()));
  EXPECT_TRUE(SameBits(set, Parameters(back)));
}

// The program's start finds the moved file as a plug-in new to it, whose examination answers
// only later: the song opened meanwhile waits for it and finds the plug-in by its id.
TEST_F(RackRelinkTest, AMovedPlugInStillBeingExaminedIsFoundOnceItsExaminationAnswers) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> set = Parameters(p);
  ASSERT_EQ(noErr, Save("examined.bysq"));
  CloseSongDocument();
  const std::string file = std::filesystem::path(Effect()).filename();
  std::filesystem::rename(plugins_.File(file), elsewhere_.File(file));
  StopPluginExaminations();
  ResetPluginTable();
  AppendPluginInfo(PluginInfo());
  FoundPlugin found;
  found.cache = Handle();
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, elsewhere_.path(), nullptr));
  ExamineNewPlugins(0);  // queued, not waited for
  ASSERT_EQ(kPluginBeingExaminedErr, PluginInfoAt(IndexOf(file))->failure);
  ASSERT_EQ(noErr, OpenCountingAlerts("examined.bysq"));
  EXPECT_EQ(0, gMissingAlerts) << "nothing is missing";
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back) << "the plug-in was not waited for";
  EXPECT_EQ(IndexOf(file), int32_t(back->tableIndex));
  EXPECT_TRUE(SameBits(set, Parameters(back)));
}

// Another plug-in than the other cases' too: one told missing before is not looked for again
// while the process runs, not even at the file the song names.
class RackRelinkOutsideTest : public RackRelinkTest {
 protected:
  const char* Effect() const override { return "/usr/lib/vst/lsp-plugins/comp-delay-x2-stereo.so"; }
};

TEST_F(RackRelinkOutsideTest, APlugInOutsideTheScannedFoldersIsAddedFromItsSavedFile) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> set = Parameters(p);
  ASSERT_EQ(noErr, Save("outside.bysq"));
  CloseSongDocument();
  const std::string file = std::filesystem::path(Effect()).filename();
  ASSERT_EQ(-1, Rescan({&elsewhere_}, file)) << "the table is made without the plug-in's folder";
  ASSERT_EQ(noErr, OpenCountingAlerts("outside.bysq"));
  EXPECT_EQ(0, gMissingAlerts) << "nothing is missing";
  int32_t added = IndexOf(file);
  ASSERT_GE(added, 0) << "the saved file is in the table";
  EXPECT_EQ(0u, std::string(PluginInfoAt(added)->path).find(plugins_.path()));
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(added, int32_t(back->tableIndex));
  EXPECT_TRUE(SameBits(set, Parameters(back)));
}

// A plug-in of its own: the one told missing here is not searched for again while the
// process runs, and the other cases find the fixture's.
class RackRelinkMissingTest : public RackRelinkTest {
 protected:
  const char* Effect() const override { return "/usr/lib/vst/lsp-plugins/art-delay-mono.so"; }
};

TEST_F(RackRelinkMissingTest, AMissingPlugInIsToldOnceAndKeptForTheNextSave) {
  ASSERT_NE(nullptr, MakeRackWithEffect());
  SetCurrentTrackIndex(1);
  OSErr err = noErr;
  Handle second = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
  uint32_t head = GetRackChainHead(second);
  ASSERT_EQ(noErr, LoadPlugin(index_, kRate, -1, &head, kLoadSilent));
  SetRackChainHead(second, head);
  ASSERT_EQ(noErr, Save("missing.bysq"));
  CloseSongDocument();
  MoveEffectTo(gone_, elsewhere_);  // the plug-in is nowhere the program looks
  ASSERT_EQ(noErr, OpenCountingAlerts("missing.bysq"));
  EXPECT_EQ(1, gMissingAlerts) << "the plug-in on two tracks is told once";
  EXPECT_EQ(1, gSearches) << "and searched for once";
  EXPECT_EQ(nullptr, RackPlugin(TrackRack(0)));
  // Saved again, the song still holds both plug-ins' saved states.
  ASSERT_EQ(noErr, Save("again.bysq"));
  CloseSongDocument();
  ASSERT_EQ(noErr, Open("again.bysq"));
  for (int32_t track : {0, 1}) {
    Handle rack = TrackRack(track);
    ASSERT_TRUE(rack && GetHandleSize(rack) > kPluginRecordRackState + 4);
    EXPECT_NE(0u, ReadU32BE(reinterpret_cast<const uint8_t*>(*rack) + kPluginRecordRackState))
        << "track " << track << " lost its plug-in's state";
  }
}

// A plug-in the table still lists where its file was (it moved while the program ran, with no
// look for plug-ins since): found by its id, its code does not open; the user is told once, and
// its saved state stays with the song for the next save.
// Another plug-in than the other cases' (the alert is told once per id while the process runs).
class RackRelinkWentTest : public RackRelinkTest {
 protected:
  const char* Effect() const override { return "/usr/lib/vst/lsp-plugins/compressor-mono.so"; }
};

TEST_F(RackRelinkWentTest, AListedPlugInWhoseFileWentIsToldOnceAndKept) {
  ASSERT_NE(nullptr, MakeRackWithEffect());
  ASSERT_EQ(noErr, Save("went.bysq"));
  CloseSongDocument();
  const std::string file = std::filesystem::path(Effect()).filename();
  std::filesystem::rename(plugins_.File(file), gone_.File(file));
  ASSERT_GE(IndexOf(file), 0) << "the table still lists it";
  ASSERT_EQ(noErr, OpenCountingAlerts("went.bysq"));
  EXPECT_EQ(1, gMissingAlerts) << "the plug-in that does not open is told";
  EXPECT_EQ(nullptr, RackPlugin(TrackRack(0)));
  ASSERT_EQ(noErr, Save("went-again.bysq"));
  CloseSongDocument();
  ASSERT_EQ(noErr, OpenCountingAlerts("went-again.bysq"));
  EXPECT_EQ(0, gMissingAlerts) << "once per plug-in while the program runs";
  Handle rack = TrackRack(0);
  ASSERT_TRUE(rack && GetHandleSize(rack) > kPluginRecordRackState + 4);
  EXPECT_NE(0u, ReadU32BE(reinterpret_cast<const uint8_t*>(*rack) + kPluginRecordRackState)) << "its state is kept";
  std::filesystem::rename(gone_.File(file), plugins_.File(file));
}

}  // namespace
}  // namespace rack_test

namespace rack_test {
namespace {

// A rack of three plug-ins, the first and the last not installed when the song is opened: the
// one found opens, and saving the song again keeps the others' states in their places, so that
// once they are back the whole chain comes back with every value.
TEST_F(RackRelinkTest, MissingPlugInsBesideAFoundOneAreSavedAgainInTheirPlaces) {
  if (!std::filesystem::exists(kOtherEffect)) GTEST_SKIP() << kOtherEffect << " is not installed";
  ASSERT_TRUE(InstallOther());
  std::vector<std::vector<float>> set = MakeRack({{true, 0.05f}, {false, 0.3f}, {true, 0.5f}});
  ASSERT_FALSE(SameBits(set[0], set[2])) << "the two copies must differ to tell their places";
  ASSERT_EQ(noErr, Save("beside.bysq"));
  CloseSongDocument();
  SetOtherInstalled(false);
  ASSERT_EQ(noErr, OpenCountingAlerts("beside.bysq"));
  EXPECT_EQ(1, gMissingAlerts);
  EXPECT_EQ(1, gSearches) << "the plug-in missing twice in the rack is searched for once";
  Handle rack = TrackRack(0);
  ASSERT_EQ(1, CountChainPlugins(GetRackChainHead(rack))) << "only the installed plug-in opens";
  EXPECT_TRUE(SameBits(set[1], Parameters(RackPlugin(rack))));
  ASSERT_EQ(noErr, Save("again.bysq"));
  CloseSongDocument();
  SetOtherInstalled(true);
  ASSERT_EQ(noErr, Open("again.bysq"));
  uint32_t head = GetRackChainHead(TrackRack(0));
  ASSERT_EQ(3, CountChainPlugins(head)) << "the missing plug-ins were lost by the second save";
  for (int32_t n = 0; n < 3; ++n)
    EXPECT_TRUE(SameBits(set[size_t(n)], Parameters(GetChainPlugin(head, n)))) << "plug-in " << n;
}

// Taking the found plug-in out of the chain hands the kept records to its neighbour: none is
// lost while another plug-in of the rack stays. The missing one is a plug-in of its own (one
// told missing is not searched for again while the process runs).
TEST_F(RackRelinkTest, KeptRecordsGoToANeighbourWhenTheirPlugInIsRemoved) {
  constexpr const char* kMissing = "/usr/lib/vst/lsp-plugins/dyna-processor-mono.so";
  if (!std::filesystem::exists(kMissing)) GTEST_SKIP() << kMissing << " is not installed";
  ASSERT_TRUE(InstallOther(kMissing));
  std::vector<std::vector<float>> set = MakeRack({{false, 0.1f}, {true, 0.2f}, {false, 0.6f}});
  ASSERT_EQ(noErr, Save("middle.bysq"));
  CloseSongDocument();
  SetOtherInstalled(false);
  ASSERT_EQ(noErr, OpenCountingAlerts("middle.bysq"));
  Handle rack = TrackRack(0);
  ASSERT_EQ(2, CountChainPlugins(GetRackChainHead(rack)));
  int32_t closed = 0;
  SetRackChainHead(rack, RemoveChainPlugin(GetRackChainHead(rack), &closed, 0, 0));
  ASSERT_EQ(noErr, Save("removed.bysq"));
  CloseSongDocument();
  SetOtherInstalled(true);
  ASSERT_EQ(noErr, Open("removed.bysq"));
  uint32_t head = GetRackChainHead(TrackRack(0));
  ASSERT_EQ(2, CountChainPlugins(head));
  EXPECT_TRUE(SameBits(set[1], Parameters(GetChainPlugin(head, 0))));
  EXPECT_TRUE(SameBits(set[2], Parameters(GetChainPlugin(head, 1))));
}

}  // namespace
}  // namespace rack_test

namespace rack_test {
namespace {

// Wherever a missing plug-in stands in its rack, it is searched for before the Working bar
// comes up: the search's dialog never takes the bar's place, and the bar counts every plug-in
// it goes through. Each case misses a plug-in of its own (a plug-in is told missing once per
// run, and not searched for after).
TEST_F(RackRelinkTest, TheWorkingBarCountsEveryPlugInWithTheSearchBeforeIt) {
  struct Case {
    const char* missing;
    std::vector<bool> others;  // the rack's plug-ins: true for the missing one
  };
  const Case cases[] = {
      {"/usr/lib/vst/lsp-plugins/gate-mono.so", {false, true, false}},
      {"/usr/lib/vst/lsp-plugins/expander-mono.so", {false, true, true}},
      {"/usr/lib/vst/lsp-plugins/limiter-mono.so", {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    if (!std::filesystem::exists(c.missing)) continue;
    ASSERT_TRUE(InstallOther(c.missing));
    MakeSong(0, 2);
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
    ASSERT_EQ(noErr, err);
    for (bool other : c.others) ASSERT_NE(nullptr, AppendToRack(rack, other ? otherIndex_ : index_, 0.2f));
    ASSERT_EQ(noErr, Save("working.bysq"));
    CloseSongDocument();
    SetOtherInstalled(false);
    ASSERT_EQ(noErr, OpenCountingAlerts("working.bysq"));
    EXPECT_EQ(1, gSearches) << "the missing plug-in is searched for once";
    EXPECT_EQ(0, gSearchesInWork) << "a search took the Working bar's place";
    const int32_t plugins = int32_t(c.others.size());
    EXPECT_EQ(plugins, gWorkTotal);
    EXPECT_EQ(plugins, gWorkSteps) << "the bar showed a step per plug-in";
    EXPECT_EQ(int32_t(std::count(c.others.begin(), c.others.end(), false)),
              CountChainPlugins(GetRackChainHead(TrackRack(0))));
    CloseSongDocument();
    ResetSongDatabase();
  }
}

}  // namespace
}  // namespace rack_test

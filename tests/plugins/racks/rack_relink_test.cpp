// A song's plug-in found again after its file moved: the song names the file, which is gone;
// the plug-in is found in another folder of the search path by its id, with its parameters.
// One the table does not hold is told once and its saved state stays with the song.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/error_report_hooks.h"
#include "plugins/host/insert_rack_states.h"
#include "song/documents/document_open.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "platform/memory/memory.h"
#include "song/model/song_layout.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace rack_test {
namespace {

int32_t gMissingAlerts = 0;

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
  zarin_test::TempFolder elsewhere_, gone_;
};

TEST_F(RackRelinkTest, AMovedPlugInIsFoundByItsIdWithItsParameters) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  uint32_t id = PluginInfoAt(index_)->uniqueId;
  std::vector<float> set = Parameters(p);
  ASSERT_EQ(noErr, Save("moved.bysq"));
  CloseSongDocument();
  MoveEffectTo(elsewhere_, elsewhere_);
  ASSERT_EQ(noErr, Open("moved.bysq"));
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back) << "the plug-in was not found in its new folder";
  EXPECT_EQ(id, PluginInfoAt(int32_t(back->tableIndex))->uniqueId);
  EXPECT_EQ(0u, std::string(PluginInfoAt(int32_t(back->tableIndex))->path).find(elsewhere_.path()));
  EXPECT_TRUE(SameBits(set, Parameters(back)));
}

TEST_F(RackRelinkTest, AMissingPlugInIsToldOnceAndKeptForTheNextSave) {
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
  ErrorReportHooks kept = gErrorReportHooks;
  gMissingAlerts = 0;
  gErrorReportHooks.showCautionAlert = [](int16_t id) -> int16_t {
    if (id == 566) ++gMissingAlerts;
    return 1;
  };
  OSErr opened = Open("missing.bysq");
  gErrorReportHooks = kept;
  ASSERT_EQ(noErr, opened);
  EXPECT_EQ(1, gMissingAlerts) << "the plug-in on two tracks is told once";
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

}  // namespace
}  // namespace rack_test

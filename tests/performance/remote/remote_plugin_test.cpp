// A plug-in parameter driven by the remote control: a real VST effect in the current track's
// insert rack, an assignment naming its chain, slot and id; the parameter follows the scaled
// value, steps, toggles between the output bounds, and an assignment whose plug-in is not the
// one in its slot changes nothing; a shown page's parameter field names the parameter of its
// page's plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_matching.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_parameters.h"
#include "sequencer/transport/transport_requests.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_layout.h"
#include "song/model/track_numbers.h"
#include "tests/performance/remote/remote_fixture.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace remote_test {
namespace {

class RemotePlugin : public rack_test::RackStatePluginTest {
 protected:
  void TearDown() override {
    DisposeRemoteLists();
    RackStatePluginTest::TearDown();
  }
  // An assignment of parameter 1 of the plug-in in slot 1 of the current track's chain.
  std::vector<uint8_t> Assignment(uint32_t pluginId, uint8_t flags, int32_t outLow, int32_t outHigh) {
    std::vector<uint8_t> r = MakeRecord({0xB0, 1, 0xFF, flags, 23, 1, 0, 127, outLow, outHigh});
    WriteU32BE(&r[kRemotePluginId], pluginId);
    WriteI32BE(&r[kRemoteChainInstrument], -1);
    WriteU32BE(&r[kRemoteChainKind], 1);
    r[kRemotePluginSlot] = 1;
    return r;
  }
  void Run(const std::vector<uint8_t>& record, int32_t scaled) {
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteSongList, record.data(), 1));
    RunRemoteAction(RingMessage{1, kRemoteActionStatus, 23, 0, 0, MakeRemoteRecordRef(kRemoteSongList, 0), uint32_t(scaled)});
  }
};

TEST_F(RemotePlugin, TheParameterFollowsStepsAndToggles) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(p, nullptr);
  SetCurrentTrackIndex(0);
  uint32_t id = GetRemotePluginId(p);
  ASSERT_NE(id, 0u);
  Run(Assignment(id, 0, 0, 127), 64);
  EXPECT_NEAR(GetPluginParameterChecked(p, 1), 64.0f / 127.0f, 1e-4);
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteSongList, 0) + kRemoteInstance), p->id);  // found and kept

  Run(Assignment(id, kRemoteRelative, -64, 63), -13);  // a relative step down
  EXPECT_NEAR(GetPluginParameterChecked(p, 1), 51.0f / 127.0f, 1e-4);

  SetPluginParameterChecked(p, 1, 0.0f, kSetParameterNormal);
  Run(Assignment(id, kRemoteToggle, 0, 100), 5);  // at the low bound: to the high one
  EXPECT_NEAR(GetPluginParameterChecked(p, 1), 100.0f / 127.0f, 1e-4);
  Run(Assignment(id, kRemoteToggle, 0, 100), 5);  // and back
  EXPECT_NEAR(GetPluginParameterChecked(p, 1), 0.0f, 1e-4);

  // Another plug-in's id: the slot's plug-in is not the one meant, nothing changes.
  Run(Assignment(id + 1, 0, 0, 127), 127);
  EXPECT_NEAR(GetPluginParameterChecked(p, 1), 0.0f, 1e-4);
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteSongList, 0) + kRemoteInstance), 0u);
}

// While the transport records, a knob's value goes into the rack's automation at the
// message's time, as the parameter's point; while it only plays, nothing is written.
TEST_F(RemotePlugin, WhileRecordingTheValueIsWrittenAsAutomation) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(p, nullptr);
  SetCurrentTrackIndex(0);
  struct Written {
    int32_t tick = -1, position = -1, parameter = -1;
    float value = -1;
  };
  static Written written;
  const PluginHostHooks saved = gPluginHostHooks;
  gPluginHostHooks.recordParameterPoint = [](Handle, int32_t tick, float value, int32_t position, int32_t parameter, bool,
                                             bool) { written = Written{tick, position, parameter, value}; };
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteSongList, Assignment(GetRemotePluginId(p), 0, 0, 127).data(), 1));
  for (uint8_t bits : {uint8_t(0), kRequestRecord}) {
    written = Written{};
    KeepTransportRequestBits(0);
    SetTransportRequestBits(uint8_t(kRequestRunning | bits));
    RunRemoteAction(RingMessage{960, kRemoteActionStatus, 23, 0, 0, MakeRemoteRecordRef(kRemoteSongList, 0), 100});
    if (bits == 0) {
      EXPECT_EQ(written.tick, -1) << "written while only playing";
      continue;
    }
    EXPECT_EQ(written.tick, 960);
    EXPECT_EQ(written.position, 0);
    EXPECT_EQ(written.parameter, 1);
    EXPECT_NEAR(written.value, 100.0f / 127.0f, 1e-4);
  }
  KeepTransportRequestBits(0);
  gPluginHostHooks = saved;
}

// The insert action puts the plug-in of its id into the current instrument track's chain,
// once.
TEST_F(RemotePlugin, TheInsertActionAddsThePluginOnce) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(p, nullptr);
  uint32_t id = GetRemotePluginId(p);
  RebuildTrackNumberMap();  // the song was built in memory
  SetCurrentTrackIndex(1);
  gCurrentTrack[kTrackOutputKind] = kInstrumentTrackOutputKind;
  std::vector<uint8_t> r = MakeRecord({0xB0, 1, 0xFF, 0, 73, id});
  r[kRemotePluginSlot] = 1;
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteSongList, r.data(), 1));
  for (int round = 0; round < 2; ++round) {
    RunRemoteAction(RingMessage{1, kRemoteActionStatus, 73, 127, 0, MakeRemoteRecordRef(kRemoteSongList, 0), 127});
    SetCurrentTrackIndex(1);
    Handle rack = Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack));
    ASSERT_TRUE(IsInsertRack(rack));
    EXPECT_EQ(CountChainPlugins(GetRackChainHead(rack)), 1) << round;
    EXPECT_EQ(GetRemotePluginId(GetChainPlugin(GetRackChainHead(rack), 0)), id);
  }
}

// On a shown page, the selected parameter's field names the parameter of the plug-in that the
// page's insert assignment (action 73) names; a page whose plug-in is not in the chain shows
// no plug-in.
TEST_F(RemotePlugin, APagesParameterFieldFollowsThePagesInsertAssignment) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(p, nullptr);
  SetCurrentTrackIndex(0);
  const uint32_t id = GetRemotePluginId(p);
  p->tag = 1;
  char parameter[64] = {};
  GetParameterName(p, 1, parameter, sizeof parameter);
  for (uint32_t named : {id, id + 1}) {
    SCOPED_TRACE(named == id ? "the chain's plug-in" : "another plug-in");
    std::vector<uint8_t> insert = MakeRecord({0xB0, 1, 0xFF, 0, 73, named});
    std::vector<uint8_t> field = MakeRecord({0xB0, 2, 0xFF, 0, 68});
    insert[kRemotePage] = field[kRemotePage] = 2;
    field[kRemoteFieldWidth] = 8, field[kRemoteFieldShown] = 1;
    insert.insert(insert.end(), field.begin(), field.end());
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteSongList, insert.data(), 2));
    gRemoteWindowList = kRemoteSongList;
    gRemoteInsertIndex = 5;
    gRemoteDisplayPage = 2;
    const std::string text = BuildRemoteDisplayText(16, 8);
    gRemoteDisplayPage = 0;
    if (named == id) {
      EXPECT_EQ(gRemoteInsertIndex, 0);
      EXPECT_EQ(text, "2       " + std::string(parameter).substr(0, 8) + std::string(8 - std::min<size_t>(8, std::strlen(parameter)), ' '));
    } else {
      EXPECT_EQ(gRemoteInsertIndex, -1);
      EXPECT_EQ(text, std::string(16, ' '));
    }
  }
}

}  // namespace
}  // namespace remote_test

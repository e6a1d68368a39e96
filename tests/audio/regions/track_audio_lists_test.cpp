// The lists of a track's audio record: a record gets an empty region list and automation list
// where it has none, and a take recorded onto a track whose record has no region list yet
// gets them while the song records: the channel that records it plays on instead of stopping.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/audio_edit_bracket.h"
#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/track_audio_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "media/track_audio/track_audio.h"
#include "media/track_audio/track_audio_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "audio/streams/stream_media_hooks.h"
#include "tests/song/documents/document_fixture.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr uint8_t kRecordMode = 3;

class TrackAudioLists : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    MakeSong(0, 1);
    SetCurrentTrackIndex(0);
  }
  static Handle NewRecord() {
    Handle record = NewHandleClear(kPluginRecordBytes);
    WriteF32BE(HandleData(record) + kPluginRecordRate, kRate);
    return record;
  }
  static Handle Automation(Handle record) { return ViewTrackAudio(record).Automation(); }
};

// Each list is made only where the record has none; a list it has is kept as it is.
TEST_F(TrackAudioLists, ARecordGetsTheListsItLacks) {
  struct Case {
    const char* name;
    bool hasRegions, hasAutomation;
  };
  for (const Case& c : std::vector<Case>{{"none", false, false},
                                         {"regions only", true, false},
                                         {"automation only", false, true},
                                         {"both", true, true}}) {
    Handle record = NewRecord();
    Handle regions = c.hasRegions ? NewHandleClear(kRegionSize) : Handle();
    Handle points;
    if (c.hasAutomation) ASSERT_EQ(NewAutomationList(&points), noErr);
    if (regions) SetTrackAudioRegionList(record, regions);
    if (points) ViewTrackAudio(record).SetAutomation(points);
    ASSERT_EQ(EnsureTrackAudioLists(record), noErr) << c.name;
    Handle list = TrackAudioRegionList(record);
    ASSERT_TRUE(list) << c.name;
    if (regions) EXPECT_EQ(list, regions) << c.name;
    else EXPECT_EQ(GetHandleSize(list), 0) << c.name << ": a new region list holds no region";
    Handle automation = Automation(record);
    ASSERT_TRUE(automation) << c.name;
    if (points) {
      EXPECT_EQ(automation, points) << c.name;
    } else {
      ASSERT_EQ(GetHandleSize(automation), kAutomationRecordSize) << c.name << ": the end record alone";
      EXPECT_EQ(ReadU32BE(HandleData(automation)), kAutomationEndTime) << c.name;
    }
    DisposeHandle(list);
    DisposeHandle(automation);
    DisposeHandle(record);
  }
  EXPECT_EQ(EnsureTrackAudioLists(Handle()), paramErr);
}

// A take placed on the current track whose audio record has no region list yet, while the
// engine's channel plays (records) that record: in record mode the track gets its lists and
// the channel plays on from the track's end (a track without a length gets one bar); when the
// song does not record, or the track is frozen (its second list active), the channel stops as
// before. The take is placed either way.
TEST_F(TrackAudioLists, ATakeOnATrackWithoutListsKeepsItsChannelWhileRecording) {
  struct Case {
    const char* name;
    uint8_t mode;
    bool frozen;
    uint32_t length;  // the track's length in ticks before the take
    bool playsOn;
    uint32_t lengthAfter;
  };
  // The song is in 4/4: one bar from tick 1 ends at 1 + 4 quarters.
  const uint32_t oneBar = 1 + 4u * SongHeaderView(gCurrentSong).Resolution();
  const std::vector<Case> cases = {
      {"recording", kRecordMode, false, 961, true, 961},
      {"recording a track without a length", kRecordMode, false, 0, true, oneBar},
      {"not recording", 0, false, 961, false, 961},
      {"recording a frozen track", kRecordMode, true, 961, false, 961},
  };
  const RegionMediaHooks regionHooks = gRegionMediaHooks;
  const SongMediaHooks songHooks = gSongMediaHooks;
  const StreamMediaHooks streamHooks = gStreamMediaHooks;
  InstallTrackAudioHooks();
  EngineChannel* const slot = gEngineChannelLists[0];
  const int32_t count = gEngineChannelCount;
  for (const Case& c : cases) {
    SongHeaderView(gCurrentSong).SetSongMode(c.mode);
    WriteU32BE(gCurrentTrack + kTrackTickLength, c.length);
    gCurrentTrack[kTrackOutputFlags] = c.frozen ? kTrackOutputSecondRegions : 0;
    Handle record = NewRecord();
    WriteU32BE(gCurrentTrack + (c.frozen ? kTrackRegionList2 : kTrackRegionList), record.id);
    // The engine's channel of the record, as a record pass leaves it.
    EngineChannel channel;
    channel.id = 7;
    channel.startTick = 480;
    channel.position = 12345;
    channel.sampleRate = kRate;
    gEngineChannelLists[0] = &channel;
    gEngineChannelCount = 1;
    ViewTrackAudio(record).SetEngineChannelId(channel.id);
    // The take: 1000 frames of a file, from tick 481.
    Handle take = NewHandleClear(kRegionSize);
    uint8_t* region = RegionRecord(take, 0);
    region[kRegionBytesPerFrameAt] = 2;
    SetRegionLength(region, 1000);
    int64_t a = TickToSamplePosition(481, kRate);
    ASSERT_EQ(PlaceTakeRegionsAt(record, take, 481, a, a + 1000), noErr) << c.name;

    EXPECT_EQ(channel.stopped, c.playsOn ? 0 : 1) << c.name;
    EXPECT_EQ(GetTrackLength(), c.lengthAfter) << c.name;
    if (c.playsOn) {
      EXPECT_EQ(channel.startTick, int32_t(c.length)) << c.name;
      EXPECT_EQ(channel.position, TickToSamplePosition(int32_t(c.length), kRate)) << c.name;
      EXPECT_EQ(channel.locatePosition, channel.position) << c.name;
      EXPECT_TRUE(Automation(record)) << c.name << ": the record has no automation list";
    } else {
      EXPECT_EQ(channel.startTick, 0) << c.name;
      EXPECT_FALSE(Automation(record)) << c.name << ": lists were made while the song did not record";
    }
    Handle list = TrackAudioRegionList(record);
    ASSERT_TRUE(list) << c.name;
    // The take's region: where it was recorded, as long as it was.
    int64_t start = 0, takeStart = -1, takeLength = 0;
    for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
      const uint8_t* r = RegionRecord(list, i);
      if (!IsSilentRegion(r) && takeStart < 0) {
        takeStart = start;
        takeLength = RegionLength(r);
      }
      start += RegionLength(r);
    }
    EXPECT_EQ(takeStart, a) << c.name << ": the take is not where it was recorded";
    EXPECT_EQ(takeLength, 1000) << c.name;

    gEngineChannelLists[0] = slot;
    gEngineChannelCount = count;
    WriteU32BE(gCurrentTrack + kTrackRegionList, 0);
    WriteU32BE(gCurrentTrack + kTrackRegionList2, 0);
    uint8_t cell[4];
    WriteU32BE(cell, record.id);
    DisposeTrackAudio(cell);
    DisposeHandle(take);
  }
  gRegionMediaHooks = regionHooks;
  gSongMediaHooks = songHooks;
  gStreamMediaHooks = streamHooks;
}

}  // namespace

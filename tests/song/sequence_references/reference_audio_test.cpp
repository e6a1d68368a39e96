// Expanding references to children that play audio: the child's regions placed at each repeat
// of the reference at the rate of the track they go to, its rack given to a track without
// one, the plug-in devices registered again, and Undo and Redo of the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/audio_region.h"
#include "song/sequence_references/sequence_references.h"
#include "tests/song/sequence_references/reference_fixture.h"

namespace {

using refs_test::kChildOutput;
using refs_test::ReferenceExpansion;
using refs_test::Row;

constexpr float kChildRate = 44100.0f;
constexpr int64_t kLeadFrames = 1000;  // silence before the child's audio starts
constexpr uint32_t kFileOffset = 100;
constexpr uint8_t kRackMark = 0x5A;    // a byte of the child's rack settings
constexpr int32_t kRackMarkAt = 20;
constexpr uint32_t kChildEngineChannel = 9;

// An audible record of a list: where it starts, its file offset and its length.
struct Span {
  int64_t start;
  uint32_t offset;
  int64_t length;
};

std::vector<Span> AudibleSpans(Handle record) {
  std::vector<Span> spans;
  Handle list = TrackAudioRegionList(record);
  for (int32_t i = 0; list && i < CountAudioRegions(list); ++i) {
    int64_t start = 0, end = 0;
    RegionSpan(list, i, &start, &end);
    const uint8_t* r = RegionRecord(list, i);
    if (!IsSilentRegion(r)) spans.push_back({start, ReadU32BE(r + kRegionFileOffsetAt), end - start});
  }
  return spans;
}

Handle NewAudioRecord(float rate) {
  Handle record = NewHandleClear(kPluginRecordBytes);
  WriteF32BE(HandleData(record) + kPluginRecordRate, rate);
  return record;
}

class ReferenceAudio : public ReferenceExpansion {
 protected:
  // The child of length 384 plays [kLeadFrames of silence][a long file piece] on its track;
  // the reference plays it from 1001 for 960 ticks (three copies, the last cut short).
  void BuildAudioSongs() {
    BuildSongs("Verse", 384, {{1, 0x90, 60, 96}}, {{1001, 0x50, 0, 960}});
    SelectSong(ChildSong());
    SetCurrentTrackIndex(0);
    Handle record = NewAudioRecord(kChildRate);
    auto* p = reinterpret_cast<uint8_t*>(HandleData(record));
    p[kRackMarkAt] = kRackMark;
    Handle list = NewHandleClear(2 * kRegionSize);
    uint8_t* lead = RegionRecord(list, 0);
    lead[kRegionBytesPerFrameAt] = 2;
    WriteU16BE(lead + kRegionFlagsAt, kRegionFlagSilent);
    InitRegionLength(lead, 2, kLeadFrames, false);
    uint8_t* piece = RegionRecord(list, 1);
    piece[kRegionBytesPerFrameAt] = 2;
    WriteU32BE(piece + kRegionFileOffsetAt, kFileOffset);
    InitRegionLength(piece, 2, 1000000, true);
    SetTrackAudioRegionList(record, list);
    SetRackEngineChannelId(record, kChildEngineChannel);
    TrackEntryView(gCurrentTrack).SetRegionList(record);
    SelectSong(parent_);
    SetCurrentTrackIndex(0);
  }
  Handle ChildSong() {
    SetCurrentTrackIndex(0);
    return Handle(ReadU32BE(gCurrentTrack + kTrackChildTable));
  }
  // The child's samples from its tick 1 for ticks ticks.
  int64_t ChildFrames(uint32_t ticks) {
    auto* song = reinterpret_cast<uint8_t*>(HandleData(ChildSong()));
    return TickToSamplePositionInSong(int32_t(1 + ticks), kChildRate, song) -
           TickToSamplePositionInSong(1, kChildRate, song);
  }
  // The copies expected at rate: each starts at its tick's position (after the lead), the
  // last one cut at the reference's end.
  std::vector<Span> Expected(float rate) {
    std::vector<Span> out;
    const uint32_t ticks[] = {1001, 1385, 1769, 1961};
    for (int r = 0; r < 3; ++r) {
      int64_t a = TickToSamplePosition(int32_t(ticks[r]), rate);
      int64_t room = TickToSamplePosition(int32_t(ticks[r + 1]), rate) - a;
      int64_t frames = std::min(int64_t(ConvertPositionRate(uint64_t(ChildFrames(ticks[r + 1] - ticks[r])),
                                                            kChildRate, rate)),
                                room);
      int64_t source = int64_t(ConvertPositionRate(uint64_t(frames), rate, kChildRate));
      out.push_back({a + kLeadFrames, kFileOffset, source - kLeadFrames});
    }
    return out;
  }
  void ExpectSpans(const std::vector<Span>& expected, Handle record) {
    std::vector<Span> got = AudibleSpans(record);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(double(expected[i].start), double(got[i].start), 1.0) << "copy " << i;
      EXPECT_EQ(expected[i].offset, got[i].offset) << "copy " << i;
      EXPECT_NEAR(double(expected[i].length), double(got[i].length), 1.0) << "copy " << i;
    }
  }
  Handle RecordOf(uint8_t* entry) { return Handle(ReadU32BE(entry + kTrackInsertRack)); }
};

int gRebuilds = 0;
void CountRebuild() { ++gRebuilds; }

TEST_F(ReferenceAudio, ANewTrackTakesTheChildsRackAndItsAudioAtEachRepeat) {
  BuildAudioSongs();
  InstrumentPluginHooks saved = gInstrumentPluginHooks;
  gInstrumentPluginHooks.rebuildDeviceTable = CountRebuild;
  gRebuilds = 0;
  std::vector<Span> expected = Expected(kChildRate);  // while the child is there
  ExpandSequenceReferences();
  gInstrumentPluginHooks = saved;

  uint8_t* copied = TrackPlaying(kChildOutput);
  ASSERT_NE(nullptr, copied);
  Handle record = RecordOf(copied);
  ASSERT_TRUE(record);
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(record));
  EXPECT_EQ(kRackMark, p[kRackMarkAt]) << "the rack's settings come with it";
  EXPECT_FLOAT_EQ(kChildRate, TrackAudioRate(record));
  EXPECT_EQ(0u, GetRackEngineChannelId(record)) << "the child's engine channel is not the copy's";
  ExpectSpans(expected, record);
  EXPECT_EQ(1, gRebuilds) << "the devices are registered again once";
}

TEST_F(ReferenceAudio, ATrackWithAudioOfItsOwnTakesTheCopiesAtItsRate) {
  constexpr float kRate = 48000.0f;
  BuildAudioSongs();
  ASSERT_TRUE(AddTrackEntryChecked(kTrackEntrySize));
  ClaimTrackNumber();
  gCurrentTrack[kTrackMidiOutput] = kChildOutput;
  SetTrackName(reinterpret_cast<ConstStr255Param>("\x04" "Keys"));
  Handle own = NewAudioRecord(kRate);
  TrackEntryView(gCurrentTrack).SetRegionList(own);
  RebuildTrackNumberMap();
  SetCurrentTrackIndex(0);
  InstrumentPluginHooks saved = gInstrumentPluginHooks;
  gInstrumentPluginHooks.rebuildDeviceTable = CountRebuild;
  gRebuilds = 0;
  std::vector<Span> expected = Expected(kRate);
  ExpandSequenceReferences();
  gInstrumentPluginHooks = saved;

  uint8_t* target = TrackPlaying(kChildOutput);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(own, RecordOf(target)) << "the track keeps its own rack";
  EXPECT_FLOAT_EQ(kRate, TrackAudioRate(own));
  ExpectSpans(expected, own);
  EXPECT_EQ(0, gRebuilds) << "no rack was given";
}

// A child's track that plays through plug-ins: the new track's rack plays the same instances
// in the same order once the children are gone.
TEST_F(ReferenceAudio, TheChildsPluginsPlayOnInTheNewTracksRack) {
  BuildSongs("Verse", 384, {{1, 0x90, 60, 96}}, {{1001, 0x50, 0, 960}});
  std::vector<uint32_t> instances;
  SelectSong(ChildSong());
  SetCurrentTrackIndex(0);
  TrackEntryView(gCurrentTrack).SetRegionList(undo_test::NewRackWithPlugins(2, &instances));
  SelectSong(parent_);
  SetCurrentTrackIndex(0);
  ExpandSequenceReferences();

  Handle rack = RecordOf(TrackPlaying(kChildOutput));
  ASSERT_TRUE(IsInsertRack(rack));
  EXPECT_FALSE(IsInsertRackShared(rack)) << "the rack plays its plug-ins itself";
  std::vector<uint32_t> chain;
  for (uint32_t id = ReadU32BE(HandleData(rack) + kRackChainCell); id; id = GetPluginNext(id)) chain.push_back(id);
  EXPECT_EQ(instances, chain);
  for (uint32_t id : instances) EXPECT_TRUE(IsPluginInstanceOpen(id));
}

TEST_F(ReferenceAudio, UndoGivesTheSongBackAndRedoTheExpansion) {
  BuildAudioSongs();
  refs_test::ExpectUndoAndRedo(ExpandSequenceReferences);
}

}  // namespace

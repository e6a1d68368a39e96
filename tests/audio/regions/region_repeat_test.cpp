// Unrolling a track's sections or its loop repeats its audio too: a song with one track whose
// audio holds three file pieces, a tempo change between the repeats, and the one undo step
// that gives the list back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_repeats.h"
#include "audio/regions/region_track_edits.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/sections/track_sections.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr float kRate = 44100.0f;

class RegionRepeat : public ::testing::Test {
 protected:
  void SetUp() override {
    DisposeUndoRing();
    ResetSongDatabase();
    ASSERT_EQ(noErr, CreateSongTracks(1, 1));
    SetCurrentTrackIndex(0);
    gCurrentTrack[kTrackNumber] = 0;
    RebuildTrackNumberMap();
    SelectTrackSlotRange(0, 0);
    ASSERT_EQ(SetTempoAt(1200, 1), noErr);
    ASSERT_EQ(SetTempoAt(900, 1200), noErr);  // from inside the first copy on, another pace
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
    gSongMediaHooks.repeatTrackRegions = RepeatRegionsAtTicks;
    gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
    Handle record = NewHandleClear(kPluginRecordBytes);
    WriteF32BE(HandleData(record) + kPluginRecordRate, kRate);
    TrackEntryView(gCurrentTrack).SetRegionList(record);
    // Three pieces of one file, told apart by their offsets: ticks 1..480, 481..960, then on.
    Handle list = NewHandleClear(3 * kRegionSize);
    const int64_t frames[3] = {Position(481), Position(961) - Position(481), 100000};
    for (int32_t i = 0; i < 3; ++i) {
      uint8_t* r = RegionRecord(list, i);
      r[kRegionBytesPerFrameAt] = 2;
      WriteU32BE(r + kRegionFileOffsetAt, 1000u * uint32_t(i + 1));
      WriteU32BE(r + kRegionStepAt, 1);  // each plays on into the next
      InitRegionLength(r, 2, frames[i], true);
    }
    SetTrackAudioRegionList(record, list);
  }
  void TearDown() override {
    gSongMediaHooks.repeatTrackRegions = nullptr;
    DisposeUndoRing();
  }
  static int64_t Position(uint32_t tick) { return TickToSamplePosition(int32_t(tick), kRate); }
  static Handle List() { return TrackAudioRegionList(CurrentTrackAudio()); }
  static std::vector<uint8_t> ListBytes() {
    Handle list = List();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
    return std::vector<uint8_t>(p, p + GetHandleSize(list));
  }
  // The file offset and length of the record that starts at position (offset 0: none).
  static std::pair<uint32_t, int64_t> RecordAt(int64_t position) {
    int64_t start = 0, end = 0;
    for (int32_t i = 0; i < CountAudioRegions(List()); ++i) {
      RegionSpan(List(), i, &start, &end);
      if (start == position) return {ReadU32BE(RegionRecord(List(), i) + kRegionFileOffsetAt), end - start};
    }
    return {0, 0};
  }
  // Where two lists first differ (-1: they are equal), for a readable failure.
  static long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
  }
  // Undo gives the song block back: the current track is found in it again.
  static void Undo() {
    ASSERT_EQ(noErr, UndoLastEdit());
    SetCurrentTrackIndex(0);
  }
  static void Unroll(bool loop) {
    static bool sLoop;
    sLoop = loop;
    // As the Track Operations menu runs it: one step over the song's tracks.
    ASSERT_EQ(noErr, RunUndoableEditOverAllTracks([](void*) {
      SetCurrentUndoKind(kUndoKindEdit);
      return UnrollSections(nullptr, sLoop), int32_t(1);
    }));
    ASSERT_TRUE(CanUndo());
  }
};

TEST_F(RegionRepeat, EachRepeatOfASectionGetsItsAudioAtItsOwnTick) {
  ASSERT_EQ(noErr, InsertSection(481, 961, 3));
  std::vector<uint8_t> before = ListBytes();
  int64_t end = RegionListEnd(List());
  Unroll(false);
  const int64_t piece = Position(961) - Position(481);
  for (uint32_t tick : {961u, 1441u}) {
    EXPECT_EQ(RecordAt(Position(tick)).first, 2000u) << "repeat at tick " << tick;
    EXPECT_EQ(RecordAt(Position(tick)).second, piece) << "repeat at tick " << tick;
  }
  EXPECT_EQ(RecordAt(0).first, 1000u);
  EXPECT_EQ(RecordAt(Position(481)).first, 2000u);
  EXPECT_EQ(RegionListEnd(List()), end) << "the audio behind the repeats stays where it was";
  Undo();
  EXPECT_TRUE(GetTrackSectionList(gCurrentTrack)) << "the section is back";
  EXPECT_EQ(-1, FirstDifference(ListBytes(), before));
}

TEST_F(RegionRepeat, AnUnrolledLoopRepeatsItsAudioByOnePeriod) {
  gCurrentTrack[kTrackFlags] |= kTrackLoopFlag;
  WriteU32BE(gCurrentTrack + kTrackTickLength, 961);  // plays ticks 1..960
  WriteU32BE(gCurrentSong + kSongEndTick, 2881);
  std::vector<uint8_t> before = ListBytes();
  Unroll(true);
  // Copies from 961 and 1921: the first two pieces again, each at its tick's position.
  for (uint32_t copy : {960u, 1920u}) {
    EXPECT_EQ(RecordAt(Position(1 + copy)).first, 1000u) << "copy at " << copy;
    EXPECT_EQ(RecordAt(Position(1 + copy)).second, Position(481) - Position(1)) << "copy at " << copy;
  }
  EXPECT_EQ(RecordAt(Position(961) + Position(481) - Position(1)).first, 2000u);
  Undo();
  EXPECT_EQ(-1, FirstDifference(ListBytes(), before));
}

TEST_F(RegionRepeat, NothingIsRepeatedPastTheAudio) {
  std::vector<uint8_t> before = ListBytes();
  int64_t end = RegionListEnd(List());
  uint32_t past = 1;
  while (Position(past) < end) past += 480;
  EXPECT_EQ(noErr, RepeatRegionsAtTicks(past, past + 480, 480, 2));
  EXPECT_EQ(ListBytes(), before);
}

}  // namespace

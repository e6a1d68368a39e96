// The current track's audio under tick edits, loop preparation and tempo changes: a song with
// one track whose audio record holds [silence][a file piece], checked against the sample
// positions the song's tempo map gives for the same ticks.
#include <gtest/gtest.h>

#include <vector>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_loops.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_spans.h"
#include "audio/regions/region_takes.h"
#include "audio/regions/region_tempo_follow.h"
#include "audio/regions/region_track_edits.h"
#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/song_modes.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/song/documents/document_fixture.h"
#include "tests/test_support.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kTakeTick = 1921;   // where the piece starts (a tick of the song)
constexpr int64_t kRemainder = 7;      // samples after that tick's position
constexpr int64_t kPieceFrames = 5000;

class RegionTrack : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    MakeSong(0, 1);
    SetCurrentTrackIndex(0);
    ASSERT_EQ(SetTempoAt(1200, 1), noErr);
    record_ = NewHandleClear(kPluginRecordBytes);
    WriteF32BE(HandleData(record_) + kPluginRecordRate, kRate);
    TrackEntryView(gCurrentTrack).SetRegionList(record_);
    start_ = Position(kTakeTick) + kRemainder;
    ResetList();
  }
  // [silence to start_][the piece: kPieceFrames from file offset 100].
  void ResetList() {
    Handle list = NewHandleClear(2 * kRegionSize);
    uint8_t* silence = RegionRecord(list, 0);
    silence[kRegionBytesPerFrameAt] = 2;
    WriteU16BE(silence + kRegionFlagsAt, kRegionFlagSilent);
    InitRegionLength(silence, 2, start_, false);
    uint8_t* piece = RegionRecord(list, 1);
    piece[kRegionBytesPerFrameAt] = 2;
    WriteU32BE(piece + kRegionFileOffsetAt, 100);
    InitRegionLength(piece, 2, kPieceFrames, true);
    Handle old = TrackAudioRegionList(record_);
    SetTrackAudioRegionList(record_, list);
    if (old) DisposeHandle(old);
  }
  static int64_t Position(uint32_t tick) { return TickToSamplePosition(int32_t(tick), kRate); }
  Handle List() const { return TrackAudioRegionList(record_); }
  // The start of the first record that plays the file, and its file offset.
  void PieceAt(int64_t* start, uint32_t* offset) const {
    int64_t end = 0;
    for (int32_t i = 0; i < CountAudioRegions(List()); ++i) {
      RegionSpan(List(), i, start, &end);
      if (!IsSilentRegion(RegionRecord(List(), i))) {
        *offset = ReadU32BE(RegionRecord(List(), i) + kRegionFileOffsetAt);
        return;
      }
    }
    *start = -1;
  }
  Handle record_;
  int64_t start_ = 0;
};

}  // namespace

// After a tempo change the piece starts at its tick's new position (plus the samples it lay
// after that tick), whether the change makes room before it or takes room away.
TEST_F(RegionTrack, AudioKeepsItsTickAcrossTempoChanges) {
  for (int32_t tempo : {600, 2400, 1337}) {
    KeepAudioAtTicks();
    ASSERT_EQ(SetTempoAt(tempo, 1), noErr);
    MoveAudioToTicks(1);
    int64_t start = 0;
    uint32_t offset = 0;
    PieceAt(&start, &offset);
    EXPECT_EQ(start, Position(kTakeTick) + kRemainder) << "tempo " << tempo;
    EXPECT_EQ(offset, 100u) << "the piece itself is untouched";
    EXPECT_EQ(RegionLength(RegionRecord(List(), CountAudioRegions(List()) - 1)), kPieceFrames);
    EXPECT_EQ(ReadU32BE(RegionRecord(List(), CountAudioRegions(List()) - 1) + kRegionStartTickAt), 0u);
  }
}

TEST_F(RegionTrack, WithoutReanchoringOrTheOptionTheAudioStays) {
  KeepAudioAtTicks();
  ASSERT_EQ(SetTempoAt(600, 1), noErr);
  MoveAudioToTicks(0);
  int64_t start = 0;
  uint32_t offset = 0;
  PieceAt(&start, &offset);
  EXPECT_EQ(start, start_);
  gAudioFollowsTempo = false;
  KeepAudioAtTicks();
  ASSERT_EQ(SetTempoAt(2400, 1), noErr);
  MoveAudioToTicks(1);
  gAudioFollowsTempo = true;
  PieceAt(&start, &offset);
  EXPECT_EQ(start, start_);
}

// A track whose audio has no audible region keeps its point list at its ticks across a tempo
// change only while the song is in step or record mode: mode 3, or mode 1 with the current
// instrument on a plug-in instrument device. Mode 1 on another device is not that mode; there
// the points keep their sample positions.
TEST_F(RegionTrack, SilentAudioPointsFollowTheTempoOnlyInStepOrRecordMode) {
  ASSERT_EQ(CreateInstrumentTable(1, kDeviceKindMidiPort), noErr);
  gCurrentInstrument = 0;
  struct Case {
    const char* what;
    uint8_t mode;
    uint8_t device;
    bool follows;
  };
  const Case cases[] = {{"record mode", 3, kDeviceKindMidiPort, true},
                        {"mode 1 on a plug-in instrument", 1, kPluginInstrumentDevice, true},
                        {"mode 1 on a MIDI port", 1, kDeviceKindMidiPort, false},
                        {"mode 0 on a plug-in instrument", 0, kPluginInstrumentDevice, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetTempoAt(1200, 1), noErr);
    ResetList();
    WriteU16BE(RegionRecord(List(), 1) + kRegionFlagsAt, kRegionFlagSilent);
    const int64_t before = Position(kTakeTick);
    Handle points = NewHandleClear(2 * 16);
    WriteU32BE(HandleData(points), uint32_t(before));
    WriteU32BE(HandleData(points) + 16, 0x7FFFFFFF);
    WriteU32BE(HandleData(record_) + kPluginRecordTail, points.id);
    SongHeaderView(gCurrentSong).SetSongMode(c.mode);
    GetInstrumentRecord(0)[kInstDeviceKinds] = c.device;
    KeepAudioAtTicks();
    ASSERT_EQ(SetTempoAt(600, 1), noErr);
    MoveAudioToTicks(1);
    EXPECT_EQ(HandleData(record_)[kPluginRecordFlags] & kPluginFlag40, 0) << "the mark is cleared";
    EXPECT_EQ(int64_t(ReadU32BE(HandleData(points))), c.follows ? Position(kTakeTick) : before);
    EXPECT_NE(Position(kTakeTick), before) << "the tempo change moves the tick";
    EXPECT_EQ(ReadU32BE(HandleData(points) + 16), 0x7FFFFFFFu) << "the end record stays";
    WriteU32BE(HandleData(record_) + kPluginRecordTail, 0);
    DisposeHandle(points);
  }
  SongHeaderView(gCurrentSong).SetSongMode(0);
}

TEST_F(RegionTrack, TickEditsInsertAndRemoveTheTicksOfTheRange) {
  const int64_t gap = Position(kTakeTick) - Position(kTakeTick - 480);
  int64_t start = 0;
  uint32_t offset = 0;
  ASSERT_EQ(InsertSilenceAtTicks(kTakeTick - 480, kTakeTick), noErr);
  PieceAt(&start, &offset);
  EXPECT_EQ(start, start_ + gap) << "the piece moves by the inserted ticks";
  ASSERT_EQ(SetRegionRangeAtTicks(kTakeTick - 480, kTakeTick, true, false), noErr);
  PieceAt(&start, &offset);
  EXPECT_EQ(start, start_) << "and back by the removed ones";
  ASSERT_EQ(SetRegionRangeAtTicks(kTakeTick, kTakeTick + 1, false, false), noErr);
  PieceAt(&start, &offset);
  EXPECT_EQ(start, Position(kTakeTick + 1)) << "the piece's first frames silenced";
  EXPECT_EQ(offset, 100u + uint32_t(2 * (Position(kTakeTick + 1) - start_)));
  EXPECT_EQ(RegionListEnd(List()), start_ + kPieceFrames) << "nothing else moved";
}

TEST_F(RegionTrack, LoopPreparationMarksTheCycle) {
  gCycleMode = 1;
  gCycleStartPoint.tick = kTakeTick + 480;
  gCycleStopPoint.tick = kTakeTick + 960;
  ASSERT_EQ(PrepareRegionLoops(List(), kRate), noErr);
  gCycleMode = 0;
  int64_t start = 0, end = 0;
  int32_t last = -1, first = -1;
  for (int32_t i = 0; i < CountAudioRegions(List()); ++i) {
    RegionSpan(List(), i, &start, &end);
    if (start == Position(kTakeTick + 480)) first = i;
    if (end == Position(kTakeTick + 960)) last = i;
  }
  ASSERT_GE(first, 0) << "a border at the cycle's start";
  ASSERT_GE(last, first) << "a border at the cycle's end";
  EXPECT_EQ(ReadI32BE(RegionRecord(List(), last) + kRegionStepAt), first - last) << "the step back to the start";
  EXPECT_TRUE(RegionFlags(RegionRecord(List(), last)) & kRegionFlagSelected);
  ASSERT_EQ(PrepareRegionLoops(List(), kRate), noErr);
  EXPECT_EQ(ReadI32BE(RegionRecord(List(), last) + kRegionStepAt), 1) << "without a cycle every record plays on";
}

namespace {

// {file frame (-1: silence), frames} of each record.
std::vector<std::pair<int64_t, int64_t>> Records(Handle list) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
    const uint8_t* r = RegionRecord(list, i);
    int64_t from = IsSilentRegion(r) ? -1 : int64_t(ReadU32BE(r + kRegionFileOffsetAt)) / 2;
    out.push_back({from, RegionLength(r)});
  }
  return out;
}

// The play list of a tick span: silence before it, the span's audio (repeated over the span when
// asked, the last period cut), nothing after it; the source stays as it was.
TEST_F(RegionTrack, SpanRegions) {
  Handle source = NewHandleClear(kRegionSize);
  uint8_t* r = RegionRecord(source, 0);
  r[kRegionBytesPerFrameAt] = 2;
  WriteU16BE(r + kRegionFileIdAt, 7);
  InitRegionLength(r, 2, 400000, true);
  const uint32_t startTick = 481, endTick = 2400, repeatTicks = 700;
  int64_t s = Position(startTick), e = Position(endTick + 1), p = Position(startTick + repeatTicks) - s;
  ASSERT_GT(s, 0);
  ASSERT_GT(e - s, 2 * p);
  using Records_ = std::vector<std::pair<int64_t, int64_t>>;
  Handle plain;
  ASSERT_EQ(BuildSpanRegions(record_, startTick, endTick, 0, false, source, true, &plain, nullptr), noErr);
  EXPECT_EQ(Records(plain), (Records_{{-1, s}, {s, e - s}}));
  Handle repeated;
  ASSERT_EQ(BuildSpanRegions(record_, startTick, endTick, repeatTicks, true, source, true, &repeated, nullptr), noErr);
  EXPECT_EQ(Records(repeated), (Records_{{-1, s}, {s, p}, {s, p}, {s, e - s - 2 * p}}));
  EXPECT_EQ(Records(source), (Records_{{0, 400000}}));
  Handle none;
  EXPECT_EQ(BuildSpanRegions(Handle(), startTick, endTick, 0, false, source, true, &none, nullptr), -50);
  DisposeHandle(plain);
  DisposeHandle(repeated);
  DisposeHandle(source);
}

// A 16-bit mono AIFF take of `frames` frames at 44100 Hz (a ramp), as a recording leaves it.
std::string TakeFile(uint32_t frames) {
  auto u32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  std::string comm = "COMM" + u32(18) + std::string{0, 1} + u32(frames) + std::string{0, 16} +
                     std::string{0x40, 0x0E, char(0xAC), 0x44, 0, 0, 0, 0, 0, 0};
  std::string data;
  for (uint32_t f = 0; f < frames; ++f) data += std::string{char((f * 7) >> 8), char(f * 7)};
  std::string ssnd = "SSND" + u32(8 + uint32_t(data.size())) + u32(0) + u32(0) + data;
  return "FORM" + u32(4 + uint32_t(comm.size() + ssnd.size())) + "AIFF" + comm + ssnd;
}

// A take placed without punch replaces exactly its own frames: the audio after it keeps its
// sample position (no tick rounding of the take's end moves it), whatever the take's length.
TEST_F(RegionTrack, AnUnpunchedTakeLeavesTheAudioAfterItInPlace) {
  zarin_test::TempFolder folder;
  gRegionMediaHooks.registerMediaFile = [](const FSSpec*, uint16_t* index, int16_t) -> OSErr {
    *index = 1;
    return noErr;
  };
  WriteU16BE(HandleData(record_) + kPluginRecordChannels, 1);  // the track's format: the takes'
  WriteU16BE(HandleData(record_) + kPluginRecordBits, 16);
  int64_t pieceStart = 0;
  uint32_t pieceOffset = 0;
  PieceAt(&pieceStart, &pieceOffset);
  ASSERT_EQ(pieceStart, start_);
  uint32_t tick = 481;
  for (uint32_t frames : {1000u, 1013u, 20011u}) {
    std::string path = folder.File("take" + std::to_string(frames) + ".aif");
    ASSERT_TRUE(zarin_test::WriteWholeFile(path, TakeFile(frames)));
    FSSpec file;
    ASSERT_EQ(PathToSpec(path, &file), noErr);
    TakePlacement placement;
    placement.startTick = tick;
    ASSERT_EQ(MakeRegionFromTake(record_, &file, placement), noErr) << frames;
    int64_t start = 0;
    PieceAt(&start, &pieceOffset);
    EXPECT_EQ(start, Position(tick)) << "the take plays from its tick, " << frames;
    int64_t after = 0, end = 0;
    RegionSpan(List(), 1, &after, &end);
    EXPECT_EQ(end - after, int64_t(frames)) << "the whole take";
    RegionSpan(List(), CountAudioRegions(List()) - 1, &after, &end);
    EXPECT_EQ(after, start_) << "the piece after the take, " << frames;
    EXPECT_EQ(end - after, kPieceFrames);
  }
  gRegionMediaHooks.registerMediaFile = nullptr;
}

// A take on a track without audible audio (no list yet, or an empty one) plays the file's frames
// behind the latency from its tick's sample position, frame-exact: the first frame it plays is
// the file's frame `skip` (read back from the file's ramp), its length the file's frames less the
// skip, a negative latency's silence ahead of it, and nothing audible after it.
TEST_F(RegionTrack, ATakeOnAnEmptyTrackPlaysItsFramesFromItsTick) {
  zarin_test::TempFolder folder;
  gRegionMediaHooks.registerMediaFile = [](const FSSpec*, uint16_t* index, int16_t) -> OSErr {
    *index = 1;
    return noErr;
  };
  constexpr uint32_t kFrames = 1013;
  const std::string path = folder.File("take.aif");
  const std::string bytes = TakeFile(kFrames);
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, bytes));
  FSSpec file;
  ASSERT_EQ(PathToSpec(path, &file), noErr);
  struct Case {
    const char* what;
    bool emptyList;
    int64_t skip, lead;
    uint32_t tick;
  };
  const Case cases[] = {{"no list, no latency", false, 0, 0, 481},
                        {"empty list, no latency", true, 0, 0, 481},
                        {"empty list, 100 frames of latency", true, 100, 0, 481},
                        {"no list, 100 frames of latency, from tick 1", false, 100, 0, 1},
                        {"empty list, negative latency", true, 0, 37, 721}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (Handle old = List()) DisposeHandle(old);
    SetTrackAudioRegionList(record_, c.emptyList ? NewHandleClear(0) : Handle());
    TakePlacement placement;
    placement.startTick = c.tick;
    placement.skipFrames = c.skip;
    placement.leadSilence = c.lead;
    ASSERT_EQ(MakeRegionFromTake(record_, &file, placement), noErr);
    const int64_t takeStart = Position(c.tick) + c.lead;
    const int64_t takeEnd = takeStart + kFrames - c.skip;
    bool found = false;
    for (int32_t i = 0; i < CountAudioRegions(List()); ++i) {
      const uint8_t* r = RegionRecord(List(), i);
      int64_t a = 0, b = 0;
      RegionSpan(List(), i, &a, &b);
      if (IsSilentRegion(r)) {
        EXPECT_TRUE(b <= takeStart || a >= takeEnd) << "silence inside the take at " << a;
        if (a >= takeEnd) EXPECT_LE(b - a, 1) << "the border past the list's end, at most";
        continue;
      }
      ASSERT_FALSE(found) << "one record plays the take";
      found = true;
      EXPECT_EQ(a, takeStart);
      EXPECT_EQ(b, takeEnd);
      uint32_t offset = ReadU32BE(r + kRegionFileOffsetAt);
      ASSERT_LE(offset + 2, bytes.size());
      uint32_t first = (uint32_t(uint8_t(bytes[offset])) << 8) | uint8_t(bytes[offset + 1]);
      EXPECT_EQ(first, uint32_t(c.skip * 7) & 0xFFFF) << "the file's frame " << c.skip;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(ReadU16BE(HandleData(record_) + kPluginRecordChannels), 1) << "the take's format adopted";
    EXPECT_EQ(ReadU16BE(HandleData(record_) + kPluginRecordBits), 16);
  }
  gRegionMediaHooks.registerMediaFile = nullptr;
}

// A take recorded in replace mode removes the track's audio over its span to the pass's end
// tick, even where the take itself ends sooner: the piece's part inside the span is gone, its
// part after the span plays at its own place and from the same file frames. A take of normal
// mode, or an end tick inside the take, leaves the piece as it was.
TEST_F(RegionTrack, AReplaceTakeRemovesTheAudioToTheEndTick) {
  zarin_test::TempFolder folder;
  gRegionMediaHooks.registerMediaFile = [](const FSSpec*, uint16_t* index, int16_t) -> OSErr {
    *index = 1;
    return noErr;
  };
  WriteU16BE(HandleData(record_) + kPluginRecordChannels, 1);
  WriteU16BE(HandleData(record_) + kPluginRecordBits, 16);
  const std::string path = folder.File("take.aif");
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, TakeFile(1000)));
  FSSpec file;
  ASSERT_EQ(PathToSpec(path, &file), noErr);
  const uint32_t takeTick = 481;
  const uint32_t insidePiece = kTakeTick + 50;
  ASSERT_GT(Position(insidePiece), start_);
  ASSERT_LT(Position(insidePiece), start_ + kPieceFrames);
  struct Case {
    const char* what;
    uint32_t endTick;
    int64_t pieceStart;
  };
  const Case cases[] = {{"normal mode", 0, start_},
                        {"end tick inside the take", takeTick + 1, start_},
                        {"end tick inside the piece", insidePiece, Position(insidePiece)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetList();
    TakePlacement placement;
    placement.startTick = takeTick;
    placement.replaceEndTick = c.endTick;
    ASSERT_EQ(MakeRegionFromTake(record_, &file, placement), noErr);
    // The piece is the last record that plays the file from an offset other than the take's.
    int64_t start = -1, end = -1;
    uint32_t offset = 0;
    for (int32_t i = CountAudioRegions(List()) - 1; i >= 0; --i) {
      const uint8_t* r = RegionRecord(List(), i);
      if (IsSilentRegion(r)) continue;
      RegionSpan(List(), i, &start, &end);
      offset = ReadU32BE(r + kRegionFileOffsetAt);
      break;
    }
    EXPECT_EQ(start, c.pieceStart) << "where the piece's remaining audio starts";
    EXPECT_EQ(end, start_ + kPieceFrames) << "the piece keeps its end";
    EXPECT_EQ(offset, uint32_t(100 + 2 * (c.pieceStart - start_))) << "it plays its own frames";
    // Between the take's end and the piece only silence lies.
    for (int32_t i = 0; i < CountAudioRegions(List()); ++i) {
      int64_t a = 0, b = 0;
      RegionSpan(List(), i, &a, &b);
      if (a >= Position(takeTick) + 1000 && b <= c.pieceStart)
        EXPECT_TRUE(IsSilentRegion(RegionRecord(List(), i))) << "record " << i << " at " << a;
    }
  }
  gRegionMediaHooks.registerMediaFile = nullptr;
}

}  // namespace

// Copy, Cut and Paste of a track's audio in the main editor's audio view: the regions of a
// ramp WAV file written here, copied from one range and pasted at another time, into another
// track, refused by a track whose audio is in another format, replacing or merging, and undone; and pasted where
// the referenced-file table is another document's, the regions keep playing their own file.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio/engine/region_lookup.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "editing/clipboard/cut_command.h"
#include "song/instruments/rack_automation_fields.h"
#include "editors/automation/automation_points.h"
#include "editing/clipboard/paste.h"
#include "editing/clipboard/clipboard_copies.h"
#include "editing/clipboard/clipboard_movie_marks.h"
#include "editing/clipboard/event_clipboard.h"
#include "media/import/movie_references.h"
#include "editing/clipboard/paste_audio.h"
#include "media/overview/overview_blocks.h"
#include "media/track_audio/track_audio.h"
#include "audio/recording/audio_file_header.h"
#include "media/import/audio_import.h"
#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "song/documents/document_file.h"
#include "song/documents/media_references.h"
#include "song/model/clipboard_record.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_region.h"
#include "song/undo/undo_exchange.h"
#include "tests/test_support.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

namespace {

constexpr float k441 = 44100.0f;
constexpr float k48 = 48000.0f;
constexpr uint8_t kAudioView = 9;
constexpr int64_t kRampFrames = 200000;
constexpr uint32_t kDataAt = 44;  // the WAV header's size: the first frame's byte

// A 16-bit mono WAV whose frame i holds i & 0x7FFF.
void WriteRampWav(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  uint32_t bytes = uint32_t(kRampFrames * 2);
  std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f), u32(16);
  u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16), std::fwrite("data", 1, 4, f), u32(bytes);
  for (int64_t i = 0; i < kRampFrames; ++i) u16(uint16_t(i & 0x7FFF));
  std::fclose(f);
}

// A region of the ramp from frame `from`, or silence (from < 0).
struct Piece {
  int64_t from;
  int64_t frames;
};

class PasteAudio : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    // The selection counts at 48 kHz (as a view of another track left it): the clipboard's
    // sample positions are taken to each track's rate.
    gTimeSelection.start.rate = gTimeSelection.end.rate = k48;
    // A folder of this test's own: the tests of the binary run side by side.
    wav_ = folder_.File("paste_audio_ramp.wav");
    WriteRampWav(wav_);
    wav_file_ = std::fopen(wav_.c_str(), "rb");
  }
  void TearDown() override {
    gEditorPaneCount = 0;
    if (wav_file_) std::fclose(wav_file_);
    std::remove(wav_.c_str());
    ClipboardFixture::TearDown();
  }

  // Track n becomes an audio track shown in the audio view, its audio at rate the pieces.
  void SetAudio(int32_t n, float rate, const std::vector<Piece>& pieces) {
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(n));
    gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
    gCurrentTrack[kTrackViewMode] = kAudioView;
    Handle record = NewHandleClear(kPluginRecordBytes);
    WriteF32BE(HandleData(record) + kPluginRecordRate, rate);
    Handle list = NewHandleClear(Size(pieces.size()) * kRegionSize);
    for (size_t i = 0; i < pieces.size(); ++i) {
      uint8_t* r = RegionRecord(list, int32_t(i));
      r[kRegionBytesPerFrameAt] = 2;
      r[kRegionSampleSizeAt] = 16;
      WriteU16BE(r + kRegionChannelsAt, 1);
      WriteI32BE(r + kRegionStepAt, 1);
      WriteF32BE(r + kRegionRateAt, k441);
      if (pieces[i].from < 0) {
        WriteU16BE(r + kRegionFlagsAt, kRegionFlagSilent);
      } else {
        WriteU32BE(r + kRegionFileOffsetAt, uint32_t(kDataAt + 2 * pieces[i].from));
        WriteU16BE(r + kRegionFileIdAt, 5);
      }
      InitRegionLength(r, 2, pieces[i].frames, true);
    }
    WriteU32BE(HandleData(record) + kPluginRecordRegions, list.id);
    WriteU32BE(gCurrentTrack + kTrackInsertRack, record.id);
  }
  Handle ListOf(int32_t n) {
    SelectSong(song_);
    if (!SelectTrackWithNumber(n)) return Handle();
    Handle record(ReadU32BE(gCurrentTrack + kTrackInsertRack));
    return record ? TrackAudioRegionList(record) : Handle();
  }
  float RateOf(int32_t n) {
    SelectSong(song_);
    SelectTrackWithNumber(n);
    return TrackAudioRate(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  }
  // Copies the range with the selection counting at 48 kHz (a paste into an audio track
  // leaves it at that track's rate).
  void CopyRange(int32_t track, uint32_t from, uint32_t to) {
    gTimeSelection.start.rate = gTimeSelection.end.rate = k48;
    Copy(track, from, to);
  }
  OSErr PasteAt(int32_t to, uint32_t at, bool merge = false) {
    SelectOnly(to);
    SetTimeRange(at, at);
    return PasteFromClipboard(0, merge, 0, nullptr);
  }
  std::vector<uint8_t> ListBytesOf(int32_t n) { return clip_test::ListBytes(ListOf(n)); }
  // The record of track n that plays a file's frames at position (its start in *start), or
  // null with *silent -1 for silence or a missing file, -2 past the end of its audio.
  const uint8_t* PlayingRecord(int32_t n, int64_t position, int64_t* start, int32_t* silent) {
    Handle list = ListOf(n);
    int64_t end = 0;
    int32_t i = list ? FindRegionAtPosition(position, start, &end, list) : -1;
    *silent = i < 0 ? -2 : -1;
    if (i < 0) return nullptr;
    const uint8_t* r = RegionRecord(list, i);
    return IsSilentRegion(r) || (RegionFlags(r) & kRegionFlagMissing) ? nullptr : r;
  }
  // What track n plays at position: the ramp's value read from the file, -1 for silence,
  // -2 past the end of its audio.
  int32_t PlayedAt(int32_t n, int64_t position) {
    int64_t start = 0;
    int32_t silent = 0;
    const uint8_t* r = PlayingRecord(n, position, &start, &silent);
    if (!r) return silent;
    uint16_t v = 0;
    std::fseek(wav_file_, long(ReadU32BE(r + kRegionFileOffsetAt) + 2 * (position - start)), SEEK_SET);
    if (std::fread(&v, 2, 1, wav_file_) != 1) return -3;
    return v;
  }
  static int64_t At(uint32_t tick, float rate) { return TickToSamplePosition(int32_t(tick), rate); }
  // The clipboard's start and length of a range copied at the selection's 48 kHz, at rate.
  static int64_t ClipStart(uint32_t from, float rate) { return int64_t(ConvertPositionRate(At(from, k48), k48, rate)); }
  static int64_t ClipLength(uint32_t from, uint32_t to, float rate) {
    return int64_t(ConvertPositionRate(uint64_t(At(to, k48) - At(from, k48)), k48, rate));
  }

  // Every few hundred frames of [0, frames) of track `to` from `toStart` plays what track
  // `from` plays from `fromStart` (the ramp shows any offset).
  void ExpectSameAudio(int32_t to, int64_t toStart, int32_t from, int64_t fromStart, int64_t frames,
                       const char* what) {
    for (int64_t k = 0; k < frames; k += 997)
      ASSERT_EQ(PlayedAt(to, toStart + k), PlayedAt(from, fromStart + k)) << what << " at frame " << k;
    ASSERT_EQ(PlayedAt(to, toStart + frames - 1), PlayedAt(from, fromStart + frames - 1)) << what << " last frame";
  }

  zarin_test::TempFolder folder_;
  std::string wav_;
  FILE* wav_file_ = nullptr;
};

// Track 1: silence, ramp frames 10000.., silence, ramp frames 120000.. (two regions of the file).
const std::vector<Piece> kSource = {{-1, 30000}, {10000, 40000}, {-1, 5000}, {120000, 60000}};
constexpr uint32_t kFrom = 600, kTo = 1900;  // the copied range: across both regions

TEST_F(PasteAudio, CopyTakesTheRegionsAndPasteLaysThemAtTheNewTimeInTheSameOrAnotherTrack) {
  SetAudio(1, k441, kSource);
  std::vector<uint8_t> source = ListBytesOf(1);
  CopyRange(1, kFrom, kTo);
  ASSERT_NE(gClipboardPart2, Handle());
  {  // the clipboard track holds a list of its own with the same records
    PushSongContext();
    SelectSong(gClipboardPart2);
    ASSERT_TRUE(SelectTrackWithNumber(1));
    Handle clipList = TrackAudioRegionList(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
    ASSERT_TRUE(clipList);
    PopSongContext();
    EXPECT_NE(clipList, ListOf(1));
    EXPECT_EQ(clip_test::ListBytes(clipList), source);
  }
  const int64_t a0 = ClipStart(kFrom, k441), length = ClipLength(kFrom, kTo, k441);
  ASSERT_EQ(noErr, PasteAt(2, 3000));  // an empty MIDI track
  ExpectSameAudio(2, At(3000, k441), 1, a0, length, "into another track");
  EXPECT_EQ(PlayedAt(2, At(3000, k441) - 1), -1) << "silence up to the paste point";
  EXPECT_EQ(PlayedAt(2, At(3000, k441) + length), -2) << "nothing after what was pasted";
  SelectTrackWithNumber(2);
  EXPECT_EQ(gCurrentTrack[kTrackOutputKind], kAudioTrackOutputKind);
  EXPECT_EQ(RateOf(2), k441);
  for (int32_t i = 0; i < CountAudioRegions(ListOf(2)); ++i) {
    const uint8_t* r = RegionRecord(ListOf(2), i);
    if (IsSilentRegion(r)) continue;
    EXPECT_EQ(ReadU16BE(r + kRegionFileIdAt), 5);
    EXPECT_EQ(ReadU32BE(r + kRegionAliasAt), 0u);
    EXPECT_EQ(ReadI32BE(r + kRegionStepAt), 1) << "no loop step comes along";
  }
  EXPECT_EQ(gTimeSelection.start.sample, uint64_t(At(3000, k441) + length)) << "the selection ends the paste";

  // Into its own track later: what lies before the paste point stays.
  ASSERT_EQ(noErr, PasteAt(1, 2400));
  SelectSong(song_);
  ExpectSameAudio(1, At(2400, k441), 2, At(3000, k441), length, "into its own track");
  EXPECT_EQ(PlayedAt(1, 45000), 10000 + 15000) << "what lay before stays";
}

// Into a track whose audio is at 48 kHz the 44.1 kHz audio would play fast: the paste is
// refused with 49 and the track keeps its audio and rate.
TEST_F(PasteAudio, PasteIntoATrackWithAudioAtAnotherRateIsRefused) {
  SetAudio(1, k441, kSource);
  SetAudio(3, k48, {{-1, 100000}, {0, 100000}});
  const std::vector<uint8_t> before = ListBytesOf(3);
  CopyRange(1, kFrom, kTo);
  EXPECT_EQ(kPasteFormatDiffers, PasteAt(3, 1500));
  EXPECT_EQ(ListBytesOf(3), before);
  EXPECT_EQ(RateOf(3), k48);
}

// A silent range of the clipboard clears the destination's audio when pasted, and adds
// nothing when merged; audio over silence is the same either way.
TEST_F(PasteAudio, ReplaceClearsTheRangeAndMergeKeepsIt) {
  struct Case {
    const char* name;
    uint32_t from, to;  // the copied range of track 1
    bool merge;
    bool keepsDestination;
  };
  const Case cases[] = {
      {"silence pasted", 10, 300, false, false},
      {"silence merged", 10, 300, true, true},
  };
  for (const Case& c : cases) {
    SetAudio(1, k441, kSource);
    SetAudio(2, k441, {{0, 150000}});
    std::vector<uint8_t> before = ListBytesOf(2);
    CopyRange(1, c.from, c.to);
    const int64_t length = ClipLength(c.from, c.to, k441);
    ASSERT_EQ(noErr, PasteAt(2, 1000, c.merge)) << c.name;
    if (c.keepsDestination) {
      EXPECT_EQ(ListBytesOf(2), before) << c.name;
    } else {
      EXPECT_EQ(PlayedAt(2, At(1000, k441)), -1) << c.name;
      EXPECT_EQ(PlayedAt(2, At(1000, k441) + length - 1), -1) << c.name;
      EXPECT_EQ(PlayedAt(2, At(1000, k441) + length), int32_t((At(1000, k441) + length) & 0x7FFF)) << c.name;
    }
    EXPECT_EQ(PlayedAt(2, At(1000, k441) - 1), int32_t((At(1000, k441) - 1) & 0x7FFF)) << c.name;
  }
  // Audio merged over a silent stretch of the destination lands there.
  SetAudio(1, k441, kSource);
  SetAudio(2, k441, {{-1, 150000}, {0, 1000}});
  CopyRange(1, kFrom, kTo);
  ASSERT_EQ(noErr, PasteAt(2, 1000, true));
  ExpectSameAudio(2, At(1000, k441), 1, ClipStart(kFrom, k441), ClipLength(kFrom, kTo, k441), "merged");
  EXPECT_EQ(PlayedAt(2, 150000), 0) << "the destination's audio after it stays";
}

TEST_F(PasteAudio, UndoGivesTheTrackBackByteForByteAndRedoPastesAgain) {
  SetAudio(1, k441, kSource);
  SetAudio(2, k441, {{5000, 90000}});
  std::vector<uint8_t> before = ListBytesOf(2);
  CopyRange(1, kFrom, kTo);
  SelectOnly(2);
  SetTimeRange(700, 700);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  std::vector<uint8_t> pasted = ListBytesOf(2);
  ASSERT_NE(pasted, before);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(ListBytesOf(2), before);
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(ListBytesOf(2), pasted);
}

// Cut takes the range's audio out (silence in its place) and Paste puts it elsewhere.
TEST_F(PasteAudio, CutAndPasteMoveTheAudio) {
  SetAudio(1, k441, kSource);
  SetAudio(2, k441, kSource);  // a twin to compare with
  // The main editor shows track 1 in its audio view.
  gEditorPaneCount = 1;
  gCurrentPaneIndex = 0;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 1;
  gEditorPanes[0].viewMode = kAudioView;
  SelectOnly(1);
  SetTimeRange(kFrom, kTo);
  CutSelection();
  const int64_t a0 = ClipStart(kFrom, k441), length = ClipLength(kFrom, kTo, k441);
  EXPECT_EQ(PlayedAt(1, a0 + 20000), -1) << "the cut range is silent";
  ASSERT_EQ(noErr, PasteAt(1, 3000));
  ExpectSameAudio(1, At(3000, k441), 2, a0, length, "moved");
}


// Without audio in the copy (a MIDI view) the clipboard track has neither list and is not
// frozen; with it, both lists are copies of their own, and letting the clipboard go leaves
// the track's lists as they were.
TEST_F(PasteAudio, TheClipboardTrackHasItsOwnListsOrNone) {
  SetAudio(1, k441, kSource);
  Handle main(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  SetAudio(2, k441, {{0, 5000}});  // its record becomes track 1's alternate list
  Handle frozen(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  WriteU32BE(gCurrentTrack + kTrackInsertRack, 0);
  SelectTrackWithNumber(1);
  WriteU32BE(gCurrentTrack + kTrackRegionList2, frozen.id);
  gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
  const std::vector<uint8_t> mainBytes = ListBytesOf(1);
  const std::vector<uint8_t> frozenBytes = clip_test::ListBytes(TrackAudioRegionList(frozen));
  for (uint8_t view : {uint8_t(0), kAudioView}) {
    SelectSong(song_);
    SelectTrackWithNumber(1);
    gCurrentTrack[kTrackViewMode] = view;
    CopyRange(1, kFrom, kTo);
    PushSongContext();
    SelectSong(gClipboardPart2);
    ASSERT_TRUE(SelectTrackWithNumber(1));
    Handle copiedMain(ReadU32BE(gCurrentTrack + kTrackInsertRack));
    Handle copiedFrozen(ReadU32BE(gCurrentTrack + kTrackRegionList2));
    bool frozenFlag = (gCurrentTrack[kTrackOutputFlags] & kTrackOutputSecondRegions) != 0;
    PopSongContext();
    if (view == 0) {
      EXPECT_FALSE(copiedMain);
      EXPECT_FALSE(copiedFrozen);
      EXPECT_FALSE(frozenFlag);
    } else {
      ASSERT_TRUE(copiedMain && copiedFrozen);
      EXPECT_TRUE(frozenFlag);
      EXPECT_NE(TrackAudioRegionList(copiedMain), TrackAudioRegionList(main));
      EXPECT_NE(TrackAudioRegionList(copiedFrozen), TrackAudioRegionList(frozen));
      EXPECT_EQ(clip_test::ListBytes(TrackAudioRegionList(copiedFrozen)), frozenBytes);
    }
    ClipboardCommand(true, true);
    EXPECT_EQ(ListBytesOf(1), mainBytes) << "view " << int(view);
    ASSERT_TRUE(IsValidHandle(TrackAudioRegionList(frozen))) << "view " << int(view);
    EXPECT_EQ(clip_test::ListBytes(TrackAudioRegionList(frozen)), frozenBytes);
  }
}


// The undo step's copy of a frozen track has an alternate list of its own: forgetting the
// history leaves the track's list alone.
TEST_F(PasteAudio, ForgettingAPasteStepLeavesAFrozenTracksAlternateList) {
  SetAudio(1, k441, kSource);
  SetAudio(3, k441, {{0, 5000}});
  Handle frozen(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  WriteU32BE(gCurrentTrack + kTrackInsertRack, 0);
  SetAudio(2, k441, {{-1, 1000}});
  WriteU32BE(gCurrentTrack + kTrackRegionList2, frozen.id);
  const std::vector<uint8_t> frozenBytes = clip_test::ListBytes(TrackAudioRegionList(frozen));
  CopyRange(1, kFrom, kTo);
  SelectOnly(2);
  SetTimeRange(700, 700);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  ResetUndoHistory();
  ASSERT_TRUE(IsValidHandle(TrackAudioRegionList(frozen)));
  EXPECT_EQ(clip_test::ListBytes(TrackAudioRegionList(frozen)), frozenBytes);
}


// A track with audio and no events is not empty: a paste of events keeps its name and output.
TEST_F(PasteAudio, AnAudioTrackWithoutEventsKeepsItsSettingsUnderAPaste) {
  SetEvents(1, {clip_test::Note(1000, 10)});
  gCurrentTrack[kTrackName] = 1;
  gCurrentTrack[kTrackName + 1] = 'M';
  gCurrentTrack[kTrackMidiOutput] = 7;
  SetAudio(2, k441, {{0, 90000}});
  gCurrentTrack[kTrackName] = 1;
  gCurrentTrack[kTrackName + 1] = 'A';
  gCurrentTrack[kTrackMidiOutput] = 3;
  gCurrentTrack[kTrackViewMode] = 0;
  CopyRange(1, 900, 1100);
  ASSERT_EQ(noErr, PasteAt(2, 1900));
  SelectTrackWithNumber(2);
  EXPECT_EQ(gCurrentTrack[kTrackName + 1], 'A');
  EXPECT_EQ(gCurrentTrack[kTrackMidiOutput], 3);
  EXPECT_EQ(EventsOf(2).size(), 1u);
}

// The track's automation of the copied range goes along with its audio: pasted into a track
// of silence at another rate (which takes the clipboard's rate), each point lands at the paste
// point plus its distance from the range's start, keeping its kind and target; points outside the range stay behind.
TEST_F(PasteAudio, PastedAudioBringsTheAutomationOfItsRange) {
  SetAudio(1, k441, kSource);
  Handle source(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  const int64_t first = ClipStart(kFrom, k441), length = ClipLength(kFrom, kTo, k441);
  struct Point {
    int64_t offset;  // from the copied range's start, in frames at 44.1 kHz
    uint8_t kind;
    int16_t target;
    bool inRange;
  };
  const Point points[] = {{-100, kAutomationVolume, 0, false}, {0, kAutomationVolume, 0, true},
                          {5003, kAutomationPan, 0, true},     {9001, kAutomationParameter, 7, true},
                          {9001, kAutomationParameter, 9, true}, {length, kAutomationVolume, 0, false}};
  for (const Point& pt : points) {
    AutomationPoint p;
    p.SetTime(uint32_t(first + pt.offset));
    p.SetKind(pt.kind);
    p.SetTarget(pt.target);
    if (pt.kind == kAutomationParameter) p.SetPluginIndex(2);
    ASSERT_EQ(noErr, InsertAutomationPoint(AutomationListRef{source}, p, kReplaceSamePoint));
  }
  const std::vector<uint8_t> sourcePoints = clip_test::ListBytes(GetRackAutomationList(source));
  gLaneController = 3;  // a lane's parameter: the track's points keep their own
  CopyRange(1, kFrom, kTo);
  SetAudio(2, k48, {{-1, 1000}});
  ASSERT_EQ(noErr, PasteAt(2, 3000));

  SelectTrackWithNumber(2);
  Handle list = GetRackAutomationList(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  ASSERT_TRUE(list);
  std::vector<AutomationPoint> pasted;
  for (int32_t i = 0; i < PointListEndIndex(list); ++i) {
    AutomationPoint p;
    std::memcpy(p.bytes, PointRecordAt(list, i), kAutomationRecordSize);
    pasted.push_back(p);
  }
  // The track held only silence: it took the clipboard's rate, so the points keep their spacing.
  EXPECT_EQ(RateOf(2), k441);
  const int64_t at = At(3000, k441);
  size_t k = 0;
  for (const Point& pt : points) {
    if (!pt.inRange) continue;
    ASSERT_LT(k, pasted.size());
    const int64_t expected = at + pt.offset;
    EXPECT_NEAR(double(pasted[k].Time()), double(expected), 1.0) << "point " << k;
    EXPECT_EQ(pasted[k].Kind(), pt.kind) << "point " << k;
    EXPECT_EQ(pasted[k].Target(), pt.target) << "point " << k;
    if (pt.kind == kAutomationParameter) { EXPECT_EQ(pasted[k].PluginIndex(), 2) << "point " << k; }
    ++k;
  }
  EXPECT_EQ(pasted.size(), k);
  EXPECT_EQ(clip_test::ListBytes(GetRackAutomationList(source)), sourcePoints);
}

// A track of silence takes the clipboard's rate with the paste; its own automation points,
// counted at its old rate, stay where they were in the song (the tick of each is kept), and
// an undo gives the old rate and times back.
TEST_F(PasteAudio, ASilentTracksPointsKeepTheirPlacesWhenItTakesTheClipboardsRate) {
  SetAudio(1, k441, kSource);
  CopyRange(1, kFrom, kTo);
  SetAudio(2, k48, {{-1, 1000}});
  Handle rack(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  // Before the paste point, and after the span the paste fills (3000 .. 4300).
  const uint32_t ticks[] = {1, 480, 2999, 5000, 9601, 40000};
  for (uint32_t tick : ticks) {
    AutomationPoint p;
    p.SetTime(uint32_t(At(tick, k48)));
    p.SetKind(kAutomationVolume);
    ASSERT_EQ(noErr, InsertAutomationPoint(AutomationListRef{rack}, p, kReplaceSamePoint));
  }
  const std::vector<uint8_t> before = clip_test::ListBytes(GetRackAutomationList(rack));
  SelectOnly(2);
  SetTimeRange(3000, 3000);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  ASSERT_EQ(RateOf(2), k441);

  Handle list = GetRackAutomationList(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  ASSERT_TRUE(list);
  ASSERT_EQ(PointListEndIndex(list), int32_t(std::size(ticks)));
  for (int32_t i = 0; i < PointListEndIndex(list); ++i) {
    AutomationPoint p;
    std::memcpy(p.bytes, PointRecordAt(list, i), kAutomationRecordSize);
    EXPECT_NEAR(double(p.Time()), double(At(ticks[i], k441)), 1.0) << "point at tick " << ticks[i];
    EXPECT_NEAR(double(SamplePositionToTick(p.Time(), k441)), double(ticks[i]), 1.0) << "point at tick " << ticks[i];
  }
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(RateOf(2), k48);
  SelectTrackWithNumber(2);
  EXPECT_EQ(clip_test::ListBytes(GetRackAutomationList(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)))), before);
}

// A whole-track copy from an editor showing audio holds no events: pasted over a track with
// events it does not replace that track, its events stay and the audio goes in beside them.
TEST_F(PasteAudio, AnAudioOnlyWholeTrackPasteKeepsTheDestinationsEvents) {
  SetAudio(1, k441, {{0, 90000}});
  SetEvents(1, {clip_test::Note(100, 10, 70)});
  gEditorPaneCount = 1;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 1;
  gEditorPanes[0].viewMode = kAudioView;
  SetEvents(2, {clip_test::Note(200, 10, 50)});
  CopyRange(1, 1, 4000);
  gEditorPaneCount = 0;
  ASSERT_TRUE(ClipboardEventsOf(1).empty());
  ASSERT_EQ(noErr, PasteAt(2, 1));
  EXPECT_EQ((std::vector<clip_test::Ev>{clip_test::Note(200, 10, 50)}), EventsOf(2));
  EXPECT_TRUE(ListOf(2));
}

// The referenced-file table of another document: the clipboard's regions name their file by
// its index in the table of the song they were copied from. Ramps in AIFF files (what the
// region media registers as they are) up or down, read through the table as the engine does.
class PasteAudioFiles : public PasteAudio {
 protected:
  static constexpr uint32_t kAiffDataAt = 54;

  void SetUp() override {
    PasteAudio::SetUp();
    hooks_ = gRegionMediaHooks;
    InstallAudioImportHooks();
    kept_table_ = GetDocumentSlot(kReferencedFilesSlot);
    up_ = folder_.File("paste_files_up.aif");
    down_ = folder_.File("paste_files_down.aif");
    WriteRampAiff(up_, false);
    WriteRampAiff(down_, true);
    SetAudio(3, k441, {{-1, 10}});  // the track current while a table's files are registered
  }
  void TearDown() override {
    ClipboardCommand(true, true);
    for (Handle table : tables_) {
      SetDocumentSlot(kReferencedFilesSlot, table);
      DisposeReferencedFileTable(table);
      DisposeHandle(table);
    }
    SetDocumentSlot(kReferencedFilesSlot, kept_table_);
    gRegionMediaHooks = hooks_;
    std::remove(up_.c_str());
    std::remove(down_.c_str());
    PasteAudio::TearDown();
  }

  // A 16-bit mono 44.1 kHz AIFF whose frame i holds i & 0x7FFF, or 0x7FFF less that.
  static void WriteRampAiff(const std::string& path, bool down) {
    std::vector<uint8_t> b;
    auto u32 = [&b](uint32_t v) { for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s)); };
    auto u16 = [&b](uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); };
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    uint32_t bytes = uint32_t(kRampFrames * 2);
    tag("FORM"), u32(4 + 26 + 16 + bytes), tag("AIFF");
    tag("COMM"), u32(18), u16(1), u32(uint32_t(kRampFrames)), u16(16);
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 44100 as an 80-bit float
    b.insert(b.end(), rate, rate + 10);
    tag("SSND"), u32(8 + bytes), u32(0), u32(0);
    ASSERT_EQ(b.size(), size_t(kAiffDataAt));
    for (int64_t i = 0; i < kRampFrames; ++i) u16(uint16_t(down ? 0x7FFF - (i & 0x7FFF) : i & 0x7FFF));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  // A new table of the files, in that order (entry i the i-th file), current from now on.
  void UseTable(const std::vector<std::string>& files) {
    Handle table = NewHandle(0);
    tables_.push_back(table);
    SetDocumentSlot(kReferencedFilesSlot, table);
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(3));
    for (size_t i = 0; i < files.size(); ++i) {
      FSSpec location{};
      ASSERT_EQ(noErr, PathToSpec(files[i], &location));
      uint16_t index = 0;
      ASSERT_EQ(noErr, RegisterPastedRegionFile(&location, &index, 0)) << files[i];
      ASSERT_EQ(index, i);
    }
  }
  // Track n's audio records read the AIFF's frames (the ramp WAV's offsets moved to its data).
  void SetAiffAudio(int32_t n, const std::vector<Piece>& pieces) {
    SetAudio(n, k441, pieces);
    for (int32_t i = 0; i < CountAudioRegions(ListOf(n)); ++i) {
      uint8_t* r = RegionRecord(ListOf(n), i);
      if (!IsSilentRegion(r)) WriteU32BE(r + kRegionFileOffsetAt, ReadU32BE(r + kRegionFileOffsetAt) + kAiffDataAt - kDataAt);
    }
  }
  // The path of the file that the current table names at index, or "".
  static std::string TableFile(uint16_t index) {
    const uint8_t* entry = GetReferencedFileEntry(index);
    if (!entry) return "";
    FSSpec location{};
    Boolean changed = false;
    Handle alias = Handle(ReadU32BE(entry + kRefAlias));
    return alias && ResolveAlias(nullptr, alias, &location, &changed) == noErr ? SpecToPath(&location) : "";
  }
  // What track n plays at position through the current table: the sample of the file its
  // region's entry names, -1 for silence or a missing file, -2 past its audio.
  int32_t PlayedThroughTable(int32_t n, int64_t position) {
    int64_t start = 0;
    int32_t silent = 0;
    const uint8_t* r = PlayingRecord(n, position, &start, &silent);
    if (!r) return silent;
    FILE* f = std::fopen(TableFile(ReadU16BE(r + kRegionFileIndexAt)).c_str(), "rb");
    if (!f) return -3;
    uint8_t v[2] = {};
    std::fseek(f, long(ReadU32BE(r + kRegionFileOffsetAt) + 2 * (position - start)), SEEK_SET);
    size_t got = std::fread(v, 1, 2, f);
    std::fclose(f);
    return got == 2 ? v[0] << 8 | v[1] : -3;
  }
  std::vector<int32_t> PlayedSpan(int32_t n, int64_t from, int64_t frames) {
    std::vector<int32_t> played;
    for (int64_t k = 0; k < frames; k += 997) played.push_back(PlayedThroughTable(n, from + k));
    played.push_back(PlayedThroughTable(n, from + frames - 1));
    return played;
  }
  std::vector<uint16_t> FlagsOf(int32_t n) {
    std::vector<uint16_t> flags;
    for (int32_t i = 0; i < CountAudioRegions(ListOf(n)); ++i) flags.push_back(RegionFlags(RegionRecord(ListOf(n), i)));
    return flags;
  }

  RegionMediaHooks hooks_{};
  Handle kept_table_;
  std::vector<Handle> tables_;
  std::string up_, down_;
};

// Pasted where the table holds another file at the regions' index, they play the file they
// were copied from: its entry is found again, or registered.
TEST_F(PasteAudioFiles, PastedIntoAnotherDocumentTheRegionsPlayTheirOwnFile) {
  UseTable({up_});
  SetAiffAudio(1, kSource);
  SetAudio(2, k48, {{-1, 1000}});
  const int64_t a0 = ClipStart(kFrom, k441), length = ClipLength(kFrom, kTo, k441);
  const std::vector<int32_t> copied = PlayedSpan(1, a0, length);
  CopyRange(1, kFrom, kTo);
  {  // an undo step's copy of the clipboard keeps aliases of its own
    OSErr err = noErr;
    Handle twin = CopyClipboardRecord(gClipboard, &err);
    ASSERT_EQ(err, noErr);
    EXPECT_NE(ReadU32BE(HandleData(twin) + kClipboardFiles), ReadU32BE(HandleData(gClipboard) + kClipboardFiles));
    DisposeClipboardRecord(&twin);
  }

  struct Case {
    const char* name;
    std::vector<std::string> table;  // the destination document's files
    uint16_t index;                  // where the rising ramp is found in it afterwards
  };
  const Case cases[] = {
      {"another file at the index", {down_}, 1},
      {"the file at another index", {down_, up_}, 1},
  };
  for (const Case& c : cases) {
    UseTable(c.table);
    ASSERT_NE(PlayedSpan(1, a0, length), copied) << c.name << ": the index names another file here";
    SetAudio(2, k48, {{-1, 1000}});
    ASSERT_EQ(noErr, PasteAt(2, 3000)) << c.name;
    const int64_t at = At(3000, k441);
    EXPECT_EQ(PlayedSpan(2, at, length), copied) << c.name;
    EXPECT_EQ(CountReferencedFiles(), 2) << c.name;
    EXPECT_EQ(TableFile(0), c.table[0]) << c.name << ": the document's own file stays";
    EXPECT_EQ(TableFile(c.index), up_) << c.name;
    for (uint16_t flags : FlagsOf(2))
      if (!(flags & kRegionFlagSilent)) { EXPECT_EQ(flags & (kRegionFlagMissing | kRegionFlagCopy), kRegionFlagCopy) << c.name; }
    EXPECT_EQ(RateOf(2), k441) << c.name << ": a track of silence takes the clipboard's rate";
  }
}

// A whole track replaced in the track window brings its regions, each naming its own file.
TEST_F(PasteAudioFiles, AWholeTrackTakenIntoAnotherDocumentPlaysItsOwnFiles) {
  UseTable({up_});
  SetAiffAudio(1, kSource);
  const int64_t frames = 135000;  // kSource's length
  const std::vector<int32_t> copied = PlayedSpan(1, 0, frames);
  SelectSong(song_);
  SetSongEnd(4000);
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  UseTable({down_});
  ASSERT_EQ(noErr, PasteAt(2, 1));
  ASSERT_TRUE(ListOf(2) && ListOf(2) != ListOf(1)) << "the track was replaced";
  EXPECT_EQ(PlayedSpan(2, 0, frames), copied);
  EXPECT_EQ(TableFile(1), up_);
}

// A region whose file cannot be had plays silence, never the file the index names here.
TEST_F(PasteAudioFiles, ARegionWithoutItsFileIsPastedMissing) {
  struct Case {
    const char* name;
    bool sourceHasFile;  // the copy's table names the file (deleted before the paste)
  };
  for (const Case& c : {Case{"file deleted", true}, Case{"no file in the copy's table", false}}) {
    const std::string gone = folder_.File("paste_files_gone.aif");
    WriteRampAiff(gone, false);
    UseTable(c.sourceHasFile ? std::vector<std::string>{gone} : std::vector<std::string>{});
    SetAiffAudio(1, kSource);
    CopyRange(1, kFrom, kTo);
    std::remove(gone.c_str());
    UseTable({down_});
    SetAudio(2, k441, {{-1, 1000}});
    EXPECT_EQ(noErr, PasteAt(2, 3000)) << c.name;
    const int64_t at = At(3000, k441), length = ClipLength(kFrom, kTo, k441);
    for (int32_t v : PlayedSpan(2, at, length)) ASSERT_EQ(v, -1) << c.name;
    EXPECT_EQ(CountReferencedFiles(), 1) << c.name;
    for (uint16_t flags : FlagsOf(2))
      if (!(flags & kRegionFlagSilent)) { EXPECT_EQ(flags & (kRegionFlagMissing | kRegionFlagCopy), kRegionFlagMissing | kRegionFlagCopy) << c.name; }
  }
}

// Within the document that was copied from, the pasted records name the copied entry and the
// paste leaves the table as the copy left it (no use counted).
TEST_F(PasteAudioFiles, PastedIntoItsOwnDocumentTheRecordsStayAsTheyAre) {
  UseTable({down_, up_});
  SetAiffAudio(1, kSource);
  for (int32_t i = 0; i < CountAudioRegions(ListOf(1)); ++i) WriteU16BE(RegionRecord(ListOf(1), i) + kRegionFileIndexAt, 1);
  const int64_t a0 = ClipStart(kFrom, k441), length = ClipLength(kFrom, kTo, k441);
  CopyRange(1, kFrom, kTo);
  const std::vector<uint8_t> table = clip_test::ListBytes(GetReferencedFileTable());  // with the copy's mark
  ASSERT_EQ(noErr, PasteAt(2, 3000));
  EXPECT_EQ(PlayedSpan(2, At(3000, k441), length), PlayedSpan(1, a0, length));
  for (int32_t i = 0; i < CountAudioRegions(ListOf(2)); ++i) {
    const uint8_t* r = RegionRecord(ListOf(2), i);
    if (IsSilentRegion(r)) continue;
    EXPECT_EQ(ReadU16BE(r + kRegionFileIndexAt), 1);
    EXPECT_EQ(RegionFlags(r) & kRegionFlagMissing, 0);
  }
  EXPECT_EQ(clip_test::ListBytes(GetReferencedFileTable()), table);
}

// The clipboard marks the entries of the files its regions name for as long as it holds them:
// an operation with a clipboard of its own puts the user's back with its marks, and a mark of
// another id is left to its owner.
TEST_F(PasteAudioFiles, TheClipboardMarksTheFilesOfItsRegionsWhileItHoldsThem) {
  UseTable({down_, up_});
  SetAiffAudio(1, kSource);
  for (int32_t i = 0; i < CountAudioRegions(ListOf(1)); ++i) WriteU16BE(RegionRecord(ListOf(1), i) + kRegionFileIndexAt, 1);
  auto marks = [] {
    std::vector<bool> marked;
    for (int32_t i = 0; i < CountMovieRefs(); ++i) marked.push_back((GetMovieRefFlags(GetMovieRef(i)) & kMovieRefKept) != 0);
    return marked;
  };
  CopyRange(1, kFrom, kTo);
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));

  ClipboardState kept;
  SaveClipboardState(&kept);
  Copy(2, 300, 500);  // events only
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  ClipboardCommand(true, true);
  // Entry 0 carries a mark of id 1: the clipboard's own marks (id 0) are made again beside it.
  uint8_t* other = GetMovieRef(0);
  other[kMovieRefCopied] = 1;
  SetMovieRefFlags(other, uint16_t(GetMovieRefFlags(other) | kMovieRefKept));
  RestoreClipboardState(&kept, true);
  EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
  ClearClipboardMovieMarks(1);
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));

  // Pasted into another document, the copy's file is found there again and marked there.
  UseTable({down_});
  SetAudio(2, k441, {{-1, 1000}});
  ASSERT_EQ(noErr, PasteAt(2, 3000));
  ClearClipboardMovieMarks(-1);
  ClipboardState again;
  SaveClipboardState(&again);
  RestoreClipboardState(&again, true);
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
  ASSERT_EQ(TableFile(1), up_);

  ClipboardCommand(true, true);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));

  // The song movie's entry, found by its movie, when a copy keeps a part of the movie.
  uint8_t* movie = GetMovieRef(0);
  movie[kRefKind] = kRefKindMovie;
  WriteU32BE(movie + kMovieRefMovie, 1234);
  MarkMovieUsed(0);
  MarkMovieUsed(99);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  MarkMovieUsed(1234);
  EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
  WriteU32BE(GetMovieRef(0) + kMovieRefMovie, 0);
}

// Copied while the track's regions hold their bytes in memory, the clipboard's regions name
// no block: the blocks are the track's, freed with its regions, and a paste reads the files.
TEST_F(PasteAudioFiles, TheClipboardHoldsNoneOfTheBytesTheTrackKeepsInMemory) {
  UseTable({up_});
  SetAiffAudio(1, kSource);
  std::vector<Handle> blocks;
  for (int32_t i = 0; i < CountAudioRegions(ListOf(1)); ++i) {
    uint8_t* r = RegionRecord(ListOf(1), i);
    if (IsSilentRegion(r)) continue;
    Handle block = NewHandleClear(64);
    blocks.push_back(block);
    WriteU32BE(r + kRegionMemoryBlockAt, block.id);
    WriteU16BE(r + kRegionFlagsAt, uint16_t(RegionFlags(r) | kRegionFlagInMemory));
  }
  const std::vector<uint8_t> source = ListBytesOf(1);
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  PushSongContext();
  SelectSong(gClipboardPart2);
  ASSERT_TRUE(SelectTrackWithNumber(1));
  Handle copied = TrackAudioRegionList(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  PopSongContext();
  ASSERT_TRUE(copied);
  ASSERT_EQ(CountAudioRegions(copied), CountAudioRegions(ListOf(1)));
  for (int32_t i = 0; i < CountAudioRegions(copied); ++i) {
    const uint8_t* r = RegionRecord(copied, i);
    EXPECT_EQ(RegionFlags(r) & kRegionFlagInMemory, 0) << i;
    EXPECT_EQ(ReadU32BE(r + kRegionMemoryBlockAt), 0u) << i;
  }
  EXPECT_EQ(ListBytesOf(1), source) << "the track keeps its blocks";
  for (Handle block : blocks) DisposeHandle(block);
  for (int32_t i = 0; i < CountAudioRegions(ListOf(1)); ++i) {
    uint8_t* r = RegionRecord(ListOf(1), i);
    WriteU32BE(r + kRegionMemoryBlockAt, 0);
    WriteU16BE(r + kRegionFlagsAt, uint16_t(RegionFlags(r) & ~kRegionFlagInMemory));
  }
  ASSERT_EQ(noErr, PasteAt(2, 1));
  EXPECT_EQ(PlayedSpan(2, 0, 135000), PlayedSpan(1, 0, 135000));
}

// The audio of a track is read in its record's one format. Real files made by sox: stereo
// 24-bit at 44.1 kHz copied, pasted into tracks of each kind. A track without audible audio
// takes the clipboard's format (sox's reading of the file); a track whose audio is in another
// rate, sample size or channel count refuses the paste with 49 and keeps every byte; a track
// in the same format takes the audio. Undo gives each track back as it was.
class PasteAudioFormats : public PasteAudio {
 protected:
  struct FileFormat {
    float rate;
    int16_t bits, channels;
  };
  // A file made by sox, and its format as soxi reads it.
  FileFormat MakeFile(const std::string& name, int rate, int bits, int channels) {
    const std::string path = folder_.File(name);
    const std::string made = zarin_test::CommandOutput(
        "sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " + std::to_string(channels) +
        " '" + path + "' synth 2 sine 100-4000 vol 0.5 && echo made");
    EXPECT_NE(made.find("made"), std::string::npos) << name;
    auto read = [&path](const char* option) {
      return std::stoi("0" + zarin_test::CommandOutput(std::string("soxi ") + option + " '" + path + "'"));
    };
    return {float(read("-r")), int16_t(read("-b")), int16_t(read("-c"))};
  }
  // Track n plays the file in format f: frames of audio after `silence` frames of silence
  // (no audio at all with frames 0; an overview block then hangs off its record).
  void SetFileAudio(int32_t n, const FileFormat& f, int64_t silence, int64_t frames) {
    std::vector<Piece> pieces{{-1, silence}};
    if (frames > 0) pieces.push_back({0, frames});
    SetAudio(n, f.rate, pieces);
    const int32_t frameBytes = (f.bits / 8) * f.channels;
    Handle record(ReadU32BE(gCurrentTrack + kTrackInsertRack));
    TrackAudioView v = ViewTrackAudio(record);
    v.SetBitsPerSample(f.bits);
    v.SetChannels(f.channels);
    v.SetEncoding(FourCC("twos"));
    v.SetFixedRate(RateToFixed(f.rate));
    if (frames == 0) {
      Handle overview = NewHandleClear(kOverviewNewBlockBytes);
      WriteU16BE(HandleData(overview) + kOverviewChannelsAt, uint16_t(f.channels));
      v.SetOverview(overview);
    }
    for (int32_t i = 0; i < CountAudioRegions(ListOf(n)); ++i) {
      uint8_t* r = RegionRecord(ListOf(n), i);
      r[kRegionBytesPerFrameAt] = uint8_t(frameBytes);
      r[kRegionSampleSizeAt] = uint8_t(f.bits);
      WriteU16BE(r + kRegionChannelsAt, uint16_t(f.channels));
      WriteF32BE(r + kRegionRateAt, f.rate);
      InitRegionLength(r, frameBytes, i == 0 ? silence : frames, true);
    }
  }
  std::vector<uint8_t> RecordBytesOf(int32_t n) {
    SelectSong(song_);
    SelectTrackWithNumber(n);
    return clip_test::ListBytes(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  }
  TrackAudioView ViewOf(int32_t n) {
    SelectSong(song_);
    SelectTrackWithNumber(n);
    return ViewTrackAudio(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  }
};

TEST_F(PasteAudioFormats, AnEmptyTrackTakesTheClipboardsFormatAnotherFormatIsRefused) {
  const FileFormat stereo24 = MakeFile("stereo24_441.aif", 44100, 24, 2);
  const FileFormat mono16 = MakeFile("mono16_48.aif", 48000, 16, 1);
  const FileFormat mono16at441 = MakeFile("mono16_441.aif", 44100, 16, 1);
  ASSERT_EQ(stereo24.rate, k441);
  ASSERT_EQ(stereo24.bits, 24);
  ASSERT_EQ(stereo24.channels, 2);
  ASSERT_EQ(mono16.rate, k48);

  enum Destination { kNone, kSilence, kAudio };
  struct Case {
    const char* name;
    Destination destination;
    FileFormat format;  // the destination's
    OSErr result;
  };
  const Case cases[] = {
      {"a track with no audio record", kNone, {}, noErr},
      {"silence only, mono 16-bit 48 kHz", kSilence, mono16, noErr},
      {"audio in mono 16-bit 48 kHz", kAudio, mono16, kPasteFormatDiffers},
      {"audio in mono 16-bit 44.1 kHz", kAudio, mono16at441, kPasteFormatDiffers},
      {"audio in stereo 24-bit 44.1 kHz", kAudio, stereo24, noErr},
  };
  constexpr uint32_t kPaste = 2000;
  for (const Case& c : cases) {
    SetFileAudio(1, stereo24, 30000, 80000);
    CopyRange(1, 600, 1900);
    const int64_t length = ClipLength(600, 1900, k441);
    SelectSong(song_);
    SelectTrackWithNumber(2);
    gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
    gCurrentTrack[kTrackViewMode] = kAudioView;
    WriteU32BE(gCurrentTrack + kTrackInsertRack, 0);
    if (c.destination != kNone) SetFileAudio(2, c.format, 1000, c.destination == kAudio ? 150000 : 0);
    const std::vector<uint8_t> record = RecordBytesOf(2), list = ListBytesOf(2);
    Handle overview = c.destination == kSilence ? ViewOf(2).Overview() : Handle();

    SelectOnly(2);
    SetTimeRange(kPaste, kPaste);
    EXPECT_EQ(c.result, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr)) << c.name;
    TrackAudioView v = ViewOf(2);
    ASSERT_TRUE(v) << c.name;
    if (c.result == kPasteFormatDiffers) {
      EXPECT_EQ(RecordBytesOf(2), record) << c.name << ": the record is left as it was";
      EXPECT_EQ(ListBytesOf(2), list) << c.name << ": the regions are left as they were";
      continue;
    }
    EXPECT_EQ(v.SampleRate(), stereo24.rate) << c.name;
    EXPECT_EQ(v.BitsPerSample(), stereo24.bits) << c.name;
    EXPECT_EQ(v.Channels(), stereo24.channels) << c.name;
    EXPECT_EQ(v.Encoding(), FourCC("twos")) << c.name;
    EXPECT_EQ(v.FixedRate(), RateToFixed(k441)) << c.name;
    if (c.destination == kSilence) {
      EXPECT_EQ(v.Overview(), Handle()) << c.name << ": the old overview is dropped";
      EXPECT_FALSE(IsValidHandle(overview)) << c.name;
    }
    // The pasted audio lies at the paste point counted at the clipboard's rate.
    const int64_t at = At(kPaste, k441);
    int64_t start = 0;
    int32_t silent = 0;
    const uint8_t* r = PlayingRecord(2, at + length / 2, &start, &silent);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r[kRegionBytesPerFrameAt], 6) << c.name;
    EXPECT_EQ(PlayedAt(2, at - 1) >= 0, c.destination == kAudio) << c.name << ": before the paste point";
    ASSERT_EQ(noErr, UndoLastEdit()) << c.name;
    if (c.destination != kNone) {
      EXPECT_EQ(ViewOf(2).SampleRate(), c.format.rate) << c.name << ": undone";
      EXPECT_EQ(ListBytesOf(2), list) << c.name << ": undone";
    }
  }
}

}  // namespace

// A track's two region lists under the time edits: the alternate list (a frozen track's
// rendered audio) is cut by every clear and opened by every insertion, each list once; the
// track's own audio opens only where the context lets it; Insert time reports its failures
// once; a removal places a sectioned track again for a playing clock.
#include "tests/editing/clear/range_edit_fixture.h"

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "editing/insert_remove_time.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/audio_region.h"
#include "song/model/redraw_hooks.h"
#include "song/sections/track_sections.h"
#include "song/model/transport_hooks.h"
#include "song/model/window_redraw.h"

using range_edit_test::Ctl;
using range_edit_test::Note;

namespace {

constexpr int64_t kMinute = 44100 * 60;

class TrackRegionTimeTest : public RangeEditTest {
 protected:
  void TearDown() override {
    gRedrawHooks.invalidateWindowOfKind = nullptr;
    gSongTransportHooks.trackListReplaced = nullptr;
    RangeEditTest::TearDown();
  }

  // Track 0 gets a record in cell (the main +232 or the alternate +256) holding one region
  // of a minute from the song's start.
  void GiveRecord(int32_t cell) {
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle record = EnsureInsertRack(gCurrentTrack + cell, 44100.0f, false, &err);
    ASSERT_EQ(noErr, err);
    Handle list = NewHandleClear(kRegionSize);
    uint8_t* piece = RegionRecord(list, 0);
    piece[kRegionBytesPerFrameAt] = 2;
    InitRegionLength(piece, 2, kMinute, true);
    SetTrackAudioRegionList(record, list);
  }
  // A frozen track: both records, the alternate one active.
  void Freeze(bool frozen) {
    GiveRecord(kTrackRegionList);
    GiveRecord(kTrackRegionList2);
    if (frozen) gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
  }
  Handle ListOf(int32_t cell) {
    SetCurrentTrackIndex(0);
    return TrackAudioRegionList(Handle(ReadU32BE(gCurrentTrack + cell)));
  }
  // "end/silent regions" of a list.
  std::string Shape(int32_t cell) {
    Handle list = ListOf(cell);
    if (!list) return "<none>";
    int32_t silent = 0;
    for (int32_t i = 0; i < CountAudioRegions(list); ++i) silent += IsSilentRegion(RegionRecord(list, i)) ? 1 : 0;
    return std::to_string(RegionListEnd(list)) + "/" + std::to_string(silent);
  }
  std::string Bytes(Handle h) {
    return h ? std::string(HandleData(h), size_t(GetHandleSize(h))) : std::string("<none>");
  }
  // The selection 97..193 with its sample positions at 44100.
  int64_t SelectRange() {
    Select(97, 193);
    gTimeSelection.start.sample = uint64_t(TickToSamplePosition(97, 44100.0f));
    gTimeSelection.end.sample = uint64_t(TickToSamplePosition(193, 44100.0f));
    return int64_t(gTimeSelection.end.sample - gTimeSelection.start.sample);
  }
};

std::string Grown(int64_t by, int32_t silent) { return std::to_string(kMinute + by) + "/" + std::to_string(silent); }

// Clear silences and Remove time cuts the alternate list whatever takes part, and a frozen
// track's list (the active one) only once; the main list goes with the audio or the events
// of a track that is not frozen.
TEST_F(TrackRegionTimeTest, TheClearsCutTheAlternateListOnce) {
  const struct {
    bool frozen;
    int16_t context;
    bool remove;
    bool mainCut;
  } cases[] = {
      {true, kContextTrackWindow, false, false},  {true, kContextTrackWindow, true, false},
      {true, kContextEditorNotes, true, false},   {false, kContextEditorNotes, true, false},
      {false, kContextEventList, false, true},    {false, kContextEventList, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frozen " << c.frozen << " context " << c.context << " remove " << c.remove);
    UseTimebase(480, 4, 4);
    Fill(0, {Ctl(50), Ctl(300)});
    Freeze(c.frozen);
    gEditContextKind = c.context;
    // In the editor only another track is shown: neither the track's events nor its audio
    // take part (but for a frozen track's events).
    gEditorPaneCount = c.context == kContextEditorNotes ? 1 : 0;
    gEditorPanes[0] = EditorPane();
    gEditorPanes[0].track = 7;
    int64_t range = SelectRange();
    if (c.remove) RemoveTime(false, false, kUndoKindRemoveTime);
    else ClearSelection();
    std::string cut = c.remove ? Grown(-range, 0) : Grown(0, 1);
    EXPECT_EQ(cut, Shape(kTrackRegionList2));
    EXPECT_EQ(c.mainCut ? cut : Grown(0, 0), Shape(kTrackRegionList));
  }
  gEditorPaneCount = 0;
}

// Insert time opens the alternate list whatever the context, once; the track's own list only
// in the audio area or with the events of an instrument track.
TEST_F(TrackRegionTimeTest, InsertTimeOpensTheListsWhereTheyTakePart) {
  const struct {
    bool frozen;
    int16_t context;
    bool instrument;
    bool mainOpens;
  } cases[] = {
      {false, kContextTrackWindow, false, true}, {false, kContextEventList, false, false},
      {false, kContextEventList, true, true},    {true, kContextTrackWindow, false, false},
      {true, kContextEventList, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frozen " << c.frozen << " context " << c.context << " instrument " << c.instrument);
    UseTimebase(480, 4, 4);
    Fill(0, {Ctl(50), Ctl(300)});
    Freeze(c.frozen);
    gCurrentTrack[kTrackOutputKind] = 0;
    if (c.instrument) HandleData(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)))[kPluginRecordFlags] |= 0x08;
    gEditContextKind = c.context;
    int64_t range = SelectRange();
    InsertTime(false);
    EXPECT_EQ("50:b0 396:b0", Rows(0));
    EXPECT_EQ(Grown(range, 1), Shape(kTrackRegionList2));
    EXPECT_EQ(c.mainOpens ? Grown(range, 1) : Grown(0, 0), Shape(kTrackRegionList));
  }
}

// Undo gives both lists back as they were, Redo as the edit left them.
TEST_F(TrackRegionTimeTest, UndoGivesBothListsBack) {
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "remove");
    UseTimebase(480, 4, 4);
    Fill(0, {Ctl(50), Ctl(300)});
    Freeze(false);
    SelectRange();
    const std::string main = Bytes(ListOf(kTrackRegionList)), alternate = Bytes(ListOf(kTrackRegionList2));
    if (insert) InsertTime(false);
    else RemoveTime(false, false, kUndoKindRemoveTime);
    const std::string mainAfter = Bytes(ListOf(kTrackRegionList)), alternateAfter = Bytes(ListOf(kTrackRegionList2));
    ASSERT_NE(alternate, alternateAfter);
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(main, Bytes(ListOf(kTrackRegionList)));
    EXPECT_EQ(alternate, Bytes(ListOf(kTrackRegionList2)));
    ASSERT_EQ(noErr, RedoEdit());
    EXPECT_EQ(mainAfter, Bytes(ListOf(kTrackRegionList)));
    EXPECT_EQ(alternateAfter, Bytes(ListOf(kTrackRegionList2)));
  }
}

// Memory runs out once the step is open: the regions' failure, which nothing reported, is
// reported by the command; a note that could not be cut, which the list's grow reported, is
// not reported again.
TEST_F(TrackRegionTimeTest, InsertTimeReportsItsFailureOnce) {
  static uint64_t budget;
  budget = GetMemoryBudget();
  for (bool regions : {true, false}) {
    SCOPED_TRACE(regions ? "regions" : "note cut");
    UseTimebase(480, 4, 4);
    if (regions) {
      Fill(0, {Ctl(50), Ctl(300)});
      GiveRecord(kTrackRegionList);
    } else {
      Fill(0, {Note(49, 100), Ctl(300)});
      Split(true);
    }
    SelectRange();
    alerts_ = 0;
    // The markers' redraw comes after the step's copy and before the tracks move (other
    // windows, the conductor list's among them, may be asked to redraw before it).
    static int16_t markerKind;
    gRedrawHooks.invalidateWindowOfKind = [](int16_t kind) { markerKind = kind; };
    RedrawMarkerWindow();
    gRedrawHooks.invalidateWindowOfKind = [](int16_t kind) {
      if (kind == markerKind) SetMemoryBudget(GetMemoryInUse());
    };
    InsertTime(false);
    gRedrawHooks.invalidateWindowOfKind = nullptr;
    SetMemoryBudget(budget);
    EXPECT_EQ(1, alerts_);
    // The events move behind failed regions; a failed cut ends the track's walk there.
    EXPECT_EQ(regions ? "50:b0 396:b0" : "49:n/100 300:b0", Rows(0));
    Split(false);
  }
}

// A removal re-places a track that has sections in a playing clock; other tracks are left
// to their own cursor.
TEST_F(TrackRegionTimeTest, ARemovalPlacesASectionedTrackAgain) {
  static std::vector<int32_t> placed;
  placed.clear();
  gSongTransportHooks.trackListReplaced = [](Handle, int32_t index) { placed.push_back(index); };
  MakeTracks(2);
  Fill(0, {Ctl(50), Ctl(700)});
  Fill(1, {Ctl(50), Ctl(700)});
  SetCurrentTrackIndex(1);
  ASSERT_EQ(noErr, InsertSection(300, 400, 2));
  Select(97, 193);
  RemoveTime(false, false, kUndoKindRemoveTime);
  EXPECT_EQ(std::vector<int32_t>{1}, placed);
}

}  // namespace

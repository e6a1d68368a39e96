// The current-song context, the iterators and the time selection.
#include "song/conductor/sample_position.h"
#include "song/events/event_index.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/child_sequences.h"
#include "song/model/song_iterators.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_iterators.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/track_template.h"
#include "song/model/track_length.h"
#include "song/model/region_lists.h"
#include "song/model/audio_region.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "song/instruments/plugin_records.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/utility_iteration.h"
#include "tests/song/model/model_fixture.h"

namespace {

using ContextTest = SongModelTest;

// Holds the track index current at each callback visit. An abortAfter of 2 sets gIterationAbort on
// the third visit; -1 never sets it.
struct Visits {
  std::vector<int32_t> indexes;
  int32_t abortAfter = -1;  // sets gIterationAbort on this visit (0-based)
};

// Records GetCurrentTrackIndex as it stands inside the walk, so each case sees which track an
// iterator makes current. Returns the number of visits so far.
int32_t RecordVisit(void* arg) {
  auto* v = static_cast<Visits*>(arg);
  v->indexes.push_back(GetCurrentTrackIndex());
  // size() - 1 is the 0-based number of this visit.
  if (int32_t(v->indexes.size()) - 1 == v->abortAfter) gIterationAbort = 1;
  return int32_t(v->indexes.size());
}

// The push must save the song handle, its slot, the track pointer and the track index, so that a
// pop brings all of them back after the callee switched to another song with other tracks.
TEST_F(ContextTest, PopRestoresTheContextAfterTheCalleeSwitched) {
  ASSERT_EQ(noErr, CreateSongTracks(3, 1));
  SetCurrentTrackIndex(2);
  gCurrentTrackNumber = 2;
  Handle song0 = gCurrentSongHandle;
  uint8_t* track = gCurrentTrack;
  ASSERT_EQ(noErr, PushSongContext());

  // Slot 3 is set before AddSong, and SelectSongIndex(3) at the end finds the added song there to
  // dispose of it.
  gCurrentSongIndex = 3;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(2, 1));
  SetCurrentTrackIndex(1);
  gCurrentChildIndex = 5;
  ASSERT_NE(song0, gCurrentSongHandle);

  PopSongContext();
  EXPECT_EQ(song0, gCurrentSongHandle);
  EXPECT_EQ(0, gCurrentSongIndex);
  EXPECT_EQ(-1, gCurrentChildIndex);
  EXPECT_EQ(track, gCurrentTrack);
  EXPECT_EQ(2, GetCurrentTrackIndex());
  EXPECT_EQ(0, GetSongContextDepth());

  SelectSongIndex(3);
  DisposeSong();
  // The added song and its tracks must all be freed for the count to fall back to the fixture's
  // baseline.
  EXPECT_EQ(baseline_, CountLiveHandles());
}

TEST_F(ContextTest, TheSeventeenthPushIsRefused) {
  // Each push up to kSongContextDepth succeeds; one more returns kContextStackFull.
  for (int i = 0; i < kSongContextDepth; ++i) ASSERT_EQ(noErr, PushSongContext());
  EXPECT_EQ(kContextStackFull, PushSongContext());
  // Three more pops than pushes: the depth stays at zero and a song is still current.
  for (int i = 0; i < kSongContextDepth + 3; ++i) PopSongContext();
  EXPECT_EQ(0, GetSongContextDepth());
  EXPECT_TRUE(gCurrentSongHandle);
}

TEST_F(ContextTest, PopOfAContextWithoutSongGivesTheTemplate) {
  // Pushes a context with no song and the track template current; the pop must give that state
  // back even though song 0 was selected in between.
  SetCurrentSong(Handle());
  gCurrentTrack = gTrackTemplate;
  ASSERT_EQ(noErr, PushSongContext());
  SelectSongIndex(0);
  SelectSong(GetSongHandleAt(0));
  PopSongContext();
  EXPECT_FALSE(gCurrentSongHandle);
  EXPECT_EQ(gTrackTemplate, gCurrentTrack);
  SelectSongIndex(0);
}

TEST_F(ContextTest, IteratorsVisitInOrderAndStopOnAbort) {
  ASSERT_EQ(noErr, CreateSongTracks(4, 1));
  SetCurrentTrackIndex(2);
  // A track number of 9 differs from index 2, so the checks that the number is kept cannot pass by
  // coincidence.
  gCurrentTrackNumber = 9;
  uint8_t* before = gCurrentTrack;

  struct Case {
    const char* name;
    int32_t (*iterate)(TrackCallback, void*);
    int32_t abortAfter;
    std::vector<int32_t> want;
  } cases[] = {
      {"all", ForEachTrack, -1, {0, 1, 2, 3}},
      {"abort on the first", ForEachTrack, 0, {0}},
      {"abort on the third", IterateTracks, 2, {0, 1, 2}},
      {"event tracks", ForEachEventTrack, -1, {1, 3}},
      {"event tracks, abort", ForEachEventTrack, 0, {1}},
  };
  // Only tracks 1 and 3 get an event, which is what the event-track cases expect to be visited.
  SetCurrentTrackIndex(1);
  ASSERT_EQ(noErr, InsertShortEvent(0, 5, 0xB0, 1, 1));
  SetCurrentTrackIndex(3);
  ASSERT_EQ(noErr, InsertShortEvent(0, 5, 0xB0, 1, 1));
  SetCurrentTrackIndex(2);
  // The pointer is read again after the inserts, so it is the track pointer that every walk must
  // leave in place.
  before = gCurrentTrack;
  for (const Case& c : cases) {
    Visits v;
    v.abortAfter = c.abortAfter;
    c.iterate(RecordVisit, &v);
    EXPECT_EQ(c.want, v.indexes) << c.name;
    // The case after an aborted one expects the flag clear, so an aborted walk's flag does not
    // stay set into the next walk.
    EXPECT_EQ(c.abortAfter >= 0, gIterationAbort != 0) << c.name;
    EXPECT_EQ(before, gCurrentTrack) << c.name;
    EXPECT_EQ(2, GetCurrentTrackIndex()) << c.name;
    EXPECT_EQ(9, gCurrentTrackNumber) << c.name;
  }
}

TEST_F(ContextTest, SelectedTrackIteratorsFollowTheTrackSelection) {
  ASSERT_EQ(noErr, CreateSongTracks(5, 1));
  RebuildTrackNumberMap();
  uint8_t saved[kTrackSelectionBytes];
  SaveTrackSelection(saved);
  ClearTrackSelectionMask();
  // The bounds 0 to 3 limit the walk: slot 4 is selected but outside them, so only 1 and 3 are
  // visited.
  SetTrackSelectionBounds(0, 3);
  SelectTrackSlot(1);
  SelectTrackSlot(3);
  SelectTrackSlot(4);  // outside first..last
  Visits v;
  ForEachSelectedTrackEntry(RecordVisit, &v);
  EXPECT_EQ((std::vector<int32_t>{1, 3}), v.indexes);

  // The callback gives 0 for every track but number 3, and the search returns the 42 it gives
  // there.
  int32_t found = SearchSelectedTracks(
      [](void*, uint8_t* entry) { return entry[kTrackNumber] == 3 ? 42 : 0; }, nullptr);
  EXPECT_EQ(42, found);
  // The selection saved at the start is restored, so later cases see it as it was.
  RestoreTrackSelection(saved);
}

TEST_F(ContextTest, TrackNumberAndGroupIterators) {
  ASSERT_EQ(noErr, CreateSongTracks(4, 1));
  RebuildTrackNumberMap();
  Visits v;
  ForEachTrackNumber(RecordVisit, &v, 1);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), v.indexes);

  // Tracks 0 and 2 share group 3. With track 2 current, the function is expected to run on each
  // member, giving track numbers 0 and 2 in that order.
  GetTrackEntryAt(0)[kTrackGroup] = 3;
  GetTrackEntryAt(2)[kTrackGroup] = 3;
  SetCurrentTrackIndex(2);
  std::vector<int32_t> members;
  ApplyToTrackGroup(
      [](void* arg, uint8_t* entry) {
        static_cast<std::vector<int32_t>*>(arg)->push_back(entry[kTrackNumber]);
        return 0;
      },
      &members);
  EXPECT_EQ((std::vector<int32_t>{0, 2}), members);
}

// Counts one song per call; returns 0 so the walk goes on.
int32_t CountSongs(void* arg) {
  ++*static_cast<int32_t*>(arg);
  return 0;
}

TEST_F(ContextTest, SongAndChildWalksVisitEverySongOnce) {
  gCurrentSongIndex = 2;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  ASSERT_EQ(noErr, InsertShortEvent(0, 5, 0xB0, 1, 1));
  // Song 2 gets two child slots. Each child is made inside a push and pop, so song 2 stays current
  // between them.
  ASSERT_EQ(0, SetChildCount(2));
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(noErr, PushSongContext());
    GetChildSequence(i);
    ASSERT_EQ(noErr, AddChildSequence(i == 1, SongBlockSize(1)));  // child 1 is a link
    // Child 1 is a link: it takes song 2's id.
    if (i == 1) SongHeaderView(gCurrentSong).SetId(SongHeaderView(*GetSongHandleAt(2)).Id());
    PopSongContext();
  }
  SelectSongIndex(0);
  SelectSong(GetSongHandleAt(0));
  Handle before = gCurrentSongHandle;

  int32_t songs = 0;
  // Only the songs in slots 0 and 2 are counted, not the children.
  ForEachSong(CountSongs, &songs);
  EXPECT_EQ(2, songs);

  SongVisitRecord record;
  int32_t visits = 0;
  record.data = &visits;
  record.callback = [](SongVisitRecord* r) {
    ++*static_cast<int32_t*>(r->data);
    return 0;
  };
  ForEachSongAndChild(&record);
  EXPECT_EQ(4, visits);  // song 0, song 2, its child and the link shell (not followed)
  EXPECT_EQ(before, gCurrentSongHandle);
  EXPECT_EQ(0, GetSongContextDepth());

  // Song 2 and the event indexes are freed so the handle count can return to the baseline.
  SelectSongIndex(2);
  SelectSong(GetSongHandleAt(2));
  DisposeSong();
  DisposeAllEventIndexes();
  EXPECT_EQ(baseline_, CountLiveHandles());
}

// Opening a child for editing makes it the current song, or the song it links to; a child that
// is not there, or a link whose song is not open, leaves the context as it was.
TEST_F(ContextTest, AnOpenedChildBecomesTheCurrentSong) {
  gCurrentSongIndex = 2;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  // Song 2 is given id 0x1234, the id that link child 1 names.
  SongHeaderView(gCurrentSong).SetId(0x1234);
  Handle linkedSong = gCurrentSongHandle;
  SelectSongIndex(0);
  SelectSong(GetSongHandleAt(0));
  ASSERT_EQ(0, SetChildCount(3));
  Handle children[3];
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(noErr, PushSongContext());
    GetChildSequence(i);
    ASSERT_EQ(noErr, AddChildSequence(i != 0, SongBlockSize(1)));  // 1 and 2 are links
    children[i] = gCurrentSongHandle;
    if (i == 1) SongHeaderView(gCurrentSong).SetId(0x1234);
    if (i == 2) SongHeaderView(gCurrentSong).SetId(0x7FF0);  // no open song has it
    PopSongContext();
  }
  const Handle parent = gCurrentSongHandle;
  uint8_t* const parentTrack = gCurrentTrack;
  // gFollowSongLinks is set by each case and restored after the loop.
  const uint8_t savedFollow = gFollowSongLinks;
  struct Case {
    int32_t child;
    uint8_t follow;  // links followed
    bool opens;
    Handle song;  // the current song afterwards
    int32_t slot, childIndex;
  } cases[] = {{0, 1, true, children[0], 0, 0},
               {1, 1, true, linkedSong, 2, -1},  // the linked song, in its own slot
               {1, 0, false, parent, 0, -1},     // a link's shell is not a song to edit
               {0, 0, true, children[0], 0, 0},
               {2, 1, false, parent, 0, -1},
               {3, 1, false, parent, 0, -1},
               {-1, 1, false, parent, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.child << (c.follow ? " following links" : ""));
    gFollowSongLinks = c.follow;
    SelectSongIndex(0);
    // Each case starts from the parent and its track, so an earlier case's opening does not carry
    // over.
    SelectSong(parent);
    gCurrentTrack = parentTrack;
    EXPECT_EQ(c.opens, OpenChildSequenceAsSong(c.child));
    EXPECT_EQ(c.song, gCurrentSongHandle);
    EXPECT_EQ(0, GetSongContextDepth());
    // A followed link makes the linked song current in its own slot 2 with child index -1. A plain
    // child stays in slot 0 with its own number as child index.
    EXPECT_EQ(c.slot, gCurrentSongIndex);
    EXPECT_EQ(c.childIndex, gCurrentChildIndex);
    if (!c.opens) {
      EXPECT_EQ(parentTrack, gCurrentTrack) << "the parent's track stays current";
    }
  }
  // The flag, the parent and its track are put back, then song 2 is disposed of.
  gFollowSongLinks = savedFollow;
  SelectSongIndex(0);
  SelectSong(parent);
  gCurrentTrack = parentTrack;
  SelectSongIndex(2);
  SelectSong(GetSongHandleAt(2));
  DisposeSong();
  DisposeAllEventIndexes();
}

TEST_F(ContextTest, ZeroLengthChildSequencesEndTheirWalks) {
  ASSERT_EQ(0, SetChildCount(1));
  ASSERT_EQ(noErr, PushSongContext());
  GetChildSequence(0);
  ASSERT_EQ(noErr, AddChildSequence(false, SongBlockSize(0)));
  // The child has no tracks at all, so the walk into it must end without visiting anything.
  EXPECT_EQ(0, GetSongTrackCount());  // a child with no track at all
  PopSongContext();
  ASSERT_EQ(noErr, InsertSequenceReference(0, 10, 10));
  Visits v;
  ForEachChildSequence(
      [](void* arg) {
        ForEachTrack(RecordVisit, arg);
        return 0;
      },
      &v);
  EXPECT_TRUE(v.indexes.empty());
  // The empty child still counts as one child sequence.
  EXPECT_EQ(1, CountChildSequences());
  DisposeSong();
  DisposeAllEventIndexes();
  EXPECT_EQ(baseline_, CountLiveHandles());
}

// --- time selection and event selection -----------------------------------------------------

TEST_F(ContextTest, TimeRangeTakesTheDefaultRate) {
  gTimeSelection = TimeSelection();
  // With no rate set, both ends take kDefaultSampleRate. A range of 1 to 1 has equal ends and is
  // no selection.
  SetTimeRange(1, 1);
  EXPECT_EQ(kDefaultSampleRate, gTimeSelection.start.rate);
  EXPECT_EQ(kDefaultSampleRate, gTimeSelection.end.rate);
  EXPECT_EQ(uint64_t(TickToSamplePosition(1, kDefaultSampleRate)), gTimeSelection.start.sample);
  EXPECT_EQ(gTimeSelection.start.sample, gTimeSelection.end.sample);
  EXPECT_FALSE(HasTimeSelection());

  SetTimeRange(10, 20);
  struct Case {
    uint32_t t;
    bool inside;
  } cases[] = {{0, false}, {9, false}, {10, true}, {19, true}, {20, false}};
  for (const Case& c : cases) EXPECT_EQ(c.inside, IsTimeInSelection(c.t)) << c.t;
  EXPECT_TRUE(HasTimeSelection());
  gTimeDisplayMode = -1;
  // In display mode -1 the answer is expected to match a comparison of the two sample positions.
  EXPECT_EQ(gTimeSelection.end.sample > gTimeSelection.start.sample, HasTimeSelection());
  gTimeDisplayMode = 0;

  // 96000 samples at 48000 Hz: sample 0 gives tick 1, and the end lies past it.
  SetTimeRangeFromSamples(0, 96000, 48000.0f);
  EXPECT_EQ(48000.0f, gTimeSelection.start.rate);
  EXPECT_EQ(1u, gTimeSelection.start.tick);
  EXPECT_GT(gTimeSelection.end.tick, 1u);
}

// The info panel (window kind 3) lights the matching memories' buttons: a commit that
// changes them asks for its redraw, one that does not, none.
TEST_F(ContextTest, CommittedRangeMarksMatchingLocatorPairs) {
  constexpr int kInfoPanel = 3;
  // Pair 1's left locator sits 24 bytes into the locators and its right one 12 bytes after that.
  WriteU32BE(gCurrentSong + kSongLocators + 24, 100);       // pair 1 left
  WriteU32BE(gCurrentSong + kSongLocators + 24 + 12, 200);  // pair 1 right
  SetTimeRange(100, 200);
  uint32_t redraws = gRedrawRequests[kInfoPanel];
  CommitTimeSelection();
  // Only pair 1 matches 100 to 200, giving bit 1 (0x02), and the change asks for one panel redraw.
  EXPECT_EQ(0x02, gLocatorMatchMask);
  EXPECT_EQ(redraws + 1, gRedrawRequests[kInfoPanel]);
  CommitTimeSelection();
  EXPECT_EQ(redraws + 1, gRedrawRequests[kInfoPanel]) << "nothing new to light";
  // 201 no longer matches pair 1, so the mask clears and a second redraw is asked for.
  SetTimeRange(100, 201);
  CommitTimeSelection();
  EXPECT_EQ(0, gLocatorMatchMask);
  EXPECT_EQ(redraws + 2, gRedrawRequests[kInfoPanel]) << "button 1 goes out";
  // A song's empty memories (ticks 0) are no range: the empty selection of a start lights none.
  gTimeSelection = TimeSelection();
  CommitTimeSelection();
  EXPECT_EQ(0, gLocatorMatchMask);
}

TEST_F(ContextTest, WholeSongSelection) {
  WriteU32BE(gCurrentSong + kSongEndTick, 7681);
  // The selection runs from tick 1 to the song's end tick, 7681.
  SelectWholeSong(0);
  EXPECT_EQ(1u, gTimeSelection.start.tick);
  EXPECT_EQ(7681u, gTimeSelection.end.tick);
}

TEST_F(ContextTest, EventsInTheTimeSelectionAreSelected) {
  // The note at 5 lasts 10 ticks, to 15, so it overlaps 10 to 20 and is selected. The event at 8
  // is out, 12 and the note at 15 are in, and 30 is out, giving flags 1, 0, 1, 1, 0.
  SetCurrentTrackEvents(MakeRecords({{'L', 5, 0x90, 0, 10, 60},  // a note reaching in
                                     {'S', 8, 0xB0},
                                     {'S', 12, 0xB0},
                                     {'L', 15, 0x90, 0, 2, 62},
                                     {'S', 30, 0xF0}}));
  SetTimeRange(10, 20);
  gEditorModeByte = 0;
  SelectEventsInRange();
  std::vector<uint8_t> list = HandleBytes(GetCurrentTrackEventList());
  std::vector<int> flags;
  for (size_t at : ForwardStarts(list)) flags.push_back(list[at + kEventFlags] & 1);
  EXPECT_EQ((std::vector<int>{1, 0, 1, 1, 0}), flags);

  // Every event in range, the reaching note included, was selected, so toggling clears them all,
  // and those outside stay 0.
  ToggleEventsInRange();
  list = HandleBytes(GetCurrentTrackEventList());
  flags.clear();
  for (size_t at : ForwardStarts(list)) flags.push_back(list[at + kEventFlags] & 1);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), flags);

  SelectEventsInRange();
  gTimeSelection = TimeSelection();
  // Rebuilt from the selected events: the start is the note at 5, and the end is the note at 15
  // plus its 2 ticks, 17. The notes span 60 to 62.
  RecomputeSelectionFromEvents(true);
  EXPECT_EQ(5u, gTimeSelection.start.tick);
  EXPECT_EQ(17u, gTimeSelection.end.tick);
  EXPECT_EQ(60, gSelectionLowNote);
  EXPECT_EQ(62, gSelectionHighNote);

  ClearEventSelection();
  list = HandleBytes(GetCurrentTrackEventList());
  for (size_t at : ForwardStarts(list)) EXPECT_EQ(0, list[at + kEventFlags] & 1);
}

TEST_F(ContextTest, CursorEventSelectionAndEndTimes) {
  uint8_t e[kLongEventSize];
  FillLongEvent(e, 100, 0x90, 60, 100, 0);
  // A note with duration 0 ends one tick after its start: 100 gives 101.
  EXPECT_EQ(101u, GetEventEndTime(e));  // a note lasts at least one tick
  SetNoteDuration(e, 10);
  EXPECT_EQ(110u, GetEventEndTime(e));
  gCurrentEvent = e;
  UpdateCursorEventSelection(0x04);
  EXPECT_TRUE(IsCursorEventSelected());
  e[kEventFlags] |= 0x04;  // an excluding mark
  // With the 0x04 mark set on the event, the same mark passed above no longer counts it as
  // selected.
  EXPECT_FALSE(IsCursorEventSelected());
  UpdateCursorEventSelection(0x02);
  EXPECT_EQ(0, e[kEventFlags] & kEventSelected);
  // Cleared so gCurrentEvent does not keep pointing at this stack array after the test.
  gCurrentEvent = nullptr;
}

}  // namespace

namespace {

TEST_F(ContextTest, CompactingMemoryLeavesEverySongLockedAndCurrent) {
  gCurrentSongIndex = 1;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(2, 1));
  SetCurrentTrackIndex(1);
  uint64_t budget = GetMemoryBudget();
  // The budget is only 4096 bytes above use, so the 1 MiB asked for cannot be found.
  SetMemoryBudget(GetMemoryInUse() + 4096);
  CompactSongMemory(1 << 20);  // more than can be found: songs are unlocked and relocked
  SetMemoryBudget(budget);
  EXPECT_TRUE(IsHandleLocked(GetSongHandleAt(0)));
  EXPECT_TRUE(IsHandleLocked(GetSongHandleAt(1)));
  // After compaction the current song pointer must match the handle's data, and the track pointer
  // must match entry 1 again.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(HandleData(gCurrentSongHandle)), gCurrentSong);
  EXPECT_EQ(GetTrackEntryAt(1), gCurrentTrack);
  DisposeSong();
}

}  // namespace

namespace {

// A track's audio record: the float rate (or only the 16.16 one) and a region list of the
// lengths given.
Handle AudioRecord(float rate, uint32_t fixedRate, std::initializer_list<int64_t> lengths) {
  // The float rate is written at kPluginRecordRate and the 16.16 rate at byte 82. The region
  // list's handle id is stored in the record, one region of each given length.
  Handle record = NewHandleClear(kPluginRecordBytes);
  WriteF32BE(HandleData(record) + kPluginRecordRate, rate);
  WriteU32BE(HandleData(record) + 82, fixedRate);
  Handle regions = NewHandleClear(Size(lengths.size()) * kRegionSize);
  int32_t i = 0;
  for (int64_t frames : lengths) SetRegionLength(RegionRecord(regions, i++), frames);
  WriteU32BE(HandleData(record) + kPluginRecordRegions, regions.id);
  return record;
}

void DisposeAudioRecord(Handle record) {
  // The region list is reached through the id stored in the record and freed before the record
  // itself.
  DisposeHandle(Handle(ReadU32BE(HandleData(record) + kPluginRecordRegions)));
  DisposeHandle(record);
}

}  // namespace

TEST_F(ContextTest, AnAudioTracksRegionsGiveItsRateAndItsEndInTicks) {
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  SetCurrentTrackIndex(0);
  struct Case {
    float rate;
    uint32_t fixedRate;
    std::initializer_list<int64_t> lengths;
    float wantRate;
  } cases[] = {
      {48000.0f, 0, {300000, 1, 660001}, 48000.0f},  // ends inside a tick
      {0.0f, 22050u << 16, {441000}, 22050.0f},      // only the 16.16 rate
      {44100.0f, 0, {}, 44100.0f},                 // no regions: no end
      {0.0f, 0, {1000}, 0.0f},                     // no rate: no end
  };
  for (const Case& c : cases) {
    Handle record = AudioRecord(c.rate, c.fixedRate, c.lengths);
    int64_t frames = 0;
    for (int64_t f : c.lengths) frames += f;
    // A zero float rate falls back to the 16.16 one: 22050 << 16 gives 22050.0.
    EXPECT_EQ(c.wantRate, GetRegionListRate(record));
    EXPECT_EQ(c.lengths.size() > 0, RegionListHasRegions(record));
    uint32_t end = GetRegionListEnd(record);
    // With no frames or no rate, the end is 0.
    if (frames == 0 || c.wantRate == 0.0f) {
      EXPECT_EQ(0u, end);
    } else {
      // The first tick whose position is at or after the audio's end.
      EXPECT_GE(TickToSamplePosition(int32_t(end), c.wantRate), frames);
      EXPECT_LT(TickToSamplePosition(int32_t(end) - 1, c.wantRate), frames);
      // The track lasts at least to the tick before it (its length ends on a bar line).
      TrackEntryView(gCurrentTrack).SetRegionList(record);
      // The track is given the record's region list, and its computed length must reach at least
      // the tick before the audio's end.
      ComputeTrackEnd();
      EXPECT_GE(GetTrackLength(), end - 1);
      EXPECT_GT(end, 5000u);
      TrackEntryView(gCurrentTrack).SetRegionList(Handle());
    }
    DisposeAudioRecord(record);
  }
}

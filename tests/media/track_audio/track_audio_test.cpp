// The audio record of audio tracks: its life cycle, the lookups that treat a record without
// regions as no audio, the waveform colour and the overview chain it holds.
#include <gtest/gtest.h>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "media/background_jobs.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/media_hooks.h"
#include "song/model/track_entries.h"
#include "song/instruments/rack_sharing.h"
#include "song/prefs/song_file_options.h"
#include "tests/song/undo/undo_fixture.h"

namespace {

// Offset in each overview block where the next block's handle id is stored big-endian. A zero id
// ends the chain, and the last block gets one because NewHandleClear leaves the field cleared.
constexpr int32_t kBlockNextAt = 72;
constexpr int32_t kBlockBytes = 96;

// Each test gets song slot 0 with three tracks, track 0 current and song mode 1. In mode 1 a
// record with regions is offered to HasTrackAudio and IsMainTrackAudioReady; the lookup test shows
// mode 0 hides it. TearDown resets the globals the tests change, so no colour, file option or wait
// request leaks into the next test.
class TrackAudioTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    AddSongInSlot(0, 3);
    SetCurrentTrackIndex(0);
    SongHeaderView(gCurrentSong).SetSongMode(1);
  }
  void TearDown() override {
    gDefaultWaveformColor = {0, 0, 0};
    gSongFileOptions = 0;
    gOverviewWaitRequest = 0;
    UndoFixture::TearDown();
  }
  // The main record is the handle whose id is stored in the current track's region-list field.
  Handle Main() { return TrackEntryView(gCurrentTrack).RegionList(); }
  // A record with a region list of one region.
  Handle ReadyRecord(uint8_t* slot) {
    // The new record's id is read back from the slot's four big-endian bytes. Giving it a 256-byte
    // region list matters because every lookup treats a record without regions as no audio.
    EXPECT_EQ(noErr, AllocTrackAudio(slot));
    Handle record(ReadU32BE(slot));
    ViewTrackAudio(record).SetRegions(NewHandleClear(256));
    return record;
  }
  // A chain of n blocks, each filled with its own byte, linked through +72.
  static Handle Chain(int n) {
    // Default-constructed handles are empty, so the first pass takes the head branch. Byte 0 of
    // block i holds 0x10 + i, which lets the copy test match each copied block to its source.
    Handle head, last;
    for (int i = 0; i < n; ++i) {
      Handle b = NewHandleClear(kBlockBytes);
      memset(HandleData(b), 0x10 + i, kBlockNextAt);
      if (last) WriteU32BE(HandleData(last) + kBlockNextAt, b.id);
      else head = b;
      last = b;
    }
    return head;
  }
  // Collects every handle of a chain up front, so each block can still be checked with
  // IsValidHandle after the chain is disposed through its head.
  static std::vector<Handle> Blocks(Handle head) {
    std::vector<Handle> out;
    for (Handle b = head; b; b = Handle(ReadU32BE(HandleData(b) + kBlockNextAt))) out.push_back(b);
    return out;
  }
};

TEST_F(TrackAudioTest, ANewRecordIsClearedAndTakesTheDefaultColour) {
  // Only the high byte of each colour component is stored, at bytes 64 to 66, and it is read back
  // shifted up. For example, 0xAB12 is stored as 0xAB and returned as 0xAB00, so the low bytes are
  // lost.
  gDefaultWaveformColor = {0xAB12, 0x3456, 0xFFFF};
  ASSERT_EQ(noErr, NewTrackAudio());
  Handle record = Main();
  ASSERT_TRUE(record);
  ASSERT_EQ(kTrackAudioBytes, GetHandleSize(record));
  const uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(record));
  for (int i = 0; i < kTrackAudioBytes; ++i) {
    if (i >= kTrackAudioColorAt && i < kTrackAudioColorAt + 3) continue;
    ASSERT_EQ(0, p[i]) << i;
  }
  EXPECT_EQ(0xAB, p[64]);
  EXPECT_EQ(0x34, p[65]);
  EXPECT_EQ(0xFF, p[66]);
  RGBColor c;
  GetTrackAudioColor(record, &c);
  EXPECT_EQ(0xAB00, c.red);
  EXPECT_EQ(0x3400, c.green);
  EXPECT_EQ(0xFF00, c.blue);
  // Disposing through the slot frees the record and empties the slot, so Main finds nothing
  // afterwards.
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
  EXPECT_FALSE(Main());
  EXPECT_FALSE(IsValidHandle(record));
}

TEST_F(TrackAudioTest, AnAllocationThatWouldTouchTheReserveLeavesTheSlotEmpty) {
  uint32_t saved = gMemoryReserve;
  // A reserve near the top of the range makes any allocation reach into it. The slot is zeroed
  // first so that a stale id cannot pass the final emptiness check.
  gMemoryReserve = 0xFFFFFFF0u;
  WriteU32BE(gCurrentTrack + kTrackRegionList, 0);
  EXPECT_EQ(memFullErr, NewTrackAudio());
  gMemoryReserve = saved;
  EXPECT_FALSE(Main());
}

TEST_F(TrackAudioTest, ARecordWithoutRegionsCountsAsNoAudioForEveryLookup) {
  // A fresh record has a zero regions handle, so all four lookups report no audio even though the
  // slot holds a record.
  ASSERT_EQ(noErr, NewTrackAudio());
  EXPECT_FALSE(GetTrackAudio());
  EXPECT_FALSE(GetActiveTrackAudioRecord());
  EXPECT_FALSE(HasTrackAudio());
  EXPECT_FALSE(IsMainTrackAudioReady());
  Handle regions = NewHandleClear(256);
  ViewTrackAudio(Main()).SetRegions(regions);
  EXPECT_EQ(Main(), GetTrackAudio());
  EXPECT_EQ(Main(), GetActiveTrackAudioRecord());
  EXPECT_TRUE(HasTrackAudio());
  EXPECT_TRUE(IsMainTrackAudioReady());
  // In another song mode the record is there but not offered.
  SongHeaderView(gCurrentSong).SetSongMode(0);
  EXPECT_FALSE(HasTrackAudio());
  EXPECT_FALSE(IsMainTrackAudioReady());
  EXPECT_EQ(Main(), GetTrackAudio());
  // Disposing the record also frees the regions handle it names.
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
  EXPECT_FALSE(IsValidHandle(regions));
}

TEST_F(TrackAudioTest, TheActiveRecordFollowsTheAlternateBit) {
  Handle main = ReadyRecord(gCurrentTrack + kTrackRegionList);
  EXPECT_EQ(main, GetActiveTrackAudioRecord());
  // With the flag set, the active lookup reads the second slot and does not fall back to the main
  // record when that slot is empty.
  gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
  EXPECT_FALSE(GetActiveTrackAudioRecord());  // the alternate slot is empty
  Handle alternate = ReadyRecord(gCurrentTrack + kTrackRegionList2);
  EXPECT_EQ(alternate, GetActiveTrackAudioRecord());
  EXPECT_EQ(main, GetTrackAudio());  // the main lookup stays on the main record
  gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackOutputSecondRegions);
  EXPECT_EQ(main, GetActiveTrackAudioRecord());
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList2);
}

TEST_F(TrackAudioTest, TheEngineChannelIsTheCachedOneElseTheIdByteWhilePlaying) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  EngineChannel* c = nullptr;
  ASSERT_EQ(0, ClaimEngineChannel(&c));
  c->id = 7;
  // A record with channel id 0 matches no channel, even though the claimed channel has id 7.
  EXPECT_EQ(nullptr, GetTrackAudioChannel(record));  // id 0 finds nothing
  ViewTrackAudio(record).SetChannelId(7);
  uint16_t saved = gAudioEnginePlayState;
  gAudioEnginePlayState = 0;
  EXPECT_EQ(nullptr, GetTrackAudioChannel(record));
  // The id byte is used only while the play state is nonzero.
  gAudioEnginePlayState = 1;
  EXPECT_EQ(c, GetTrackAudioChannel(record));
  gAudioEnginePlayState = saved;
  // A cached engine channel id finds the channel even after the play state is restored to its
  // saved value.
  ViewTrackAudio(record).SetEngineChannelId(7);
  EXPECT_EQ(c, GetTrackAudioChannel(record));
  ReleaseEngineChannels();
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, TheRateFallsBackToTheFixedFieldAndThenToTheDefault) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  // With neither rate field set, the rate falls back to 44100 Hz.
  EXPECT_EQ(44100.0f, TrackAudioRate(record));
  // The fixed field is read as 16.16: the high half 0x5DC0 is 24000 and the fraction is zero.
  ViewTrackAudio(record).SetFixedRate(0x5DC00000);  // 24000 Hz
  EXPECT_EQ(24000.0f, TrackAudioRate(record));
  // A nonzero float rate takes precedence over the fixed field.
  ViewTrackAudio(record).SetSampleRate(96000.0f);
  EXPECT_EQ(96000.0f, TrackAudioRate(record));
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, ClearingTheOverviewDisposesEveryBlockOfTheChain) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  std::vector<Handle> blocks = Blocks(Chain(3));
  SetTrackOverview(record, blocks[0]);
  ViewTrackAudio(record).SetOverviewState(kOverviewQueued);
  // Clearing a queued overview sets the state to idle, empties the field and frees every block of
  // the chain, not only the head.
  ClearOverviewDirty();
  EXPECT_EQ(kOverviewIdle, ViewTrackAudio(record).OverviewState());
  EXPECT_FALSE(ViewTrackAudio(record).Overview());
  for (Handle b : blocks) EXPECT_FALSE(IsValidHandle(b));
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, DisposingTheRecordTakesTheWholeOverviewChainWithIt) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  std::vector<Handle> blocks = Blocks(Chain(2));
  SetTrackOverview(record, blocks[0]);
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
  for (Handle b : blocks) EXPECT_FALSE(IsValidHandle(b));
}

TEST_F(TrackAudioTest, AStoredResultSetsTheStateByTheRules) {
  // Case table for each starting state, wait request and chain: a queued state with a chain
  // becomes idle; with no chain it gives up, unless a wait request keeps it queued; unshowable
  // stays unshowable; idle with no chain gives up.
  struct Case {
    int8_t before;
    uint8_t waiting;
    bool chain;
    int8_t after;
  } cases[] = {
      {kOverviewQueued, 0, true, kOverviewIdle},      {kOverviewQueued, 0, false, kOverviewGaveUp},
      {kOverviewQueued, 1, false, kOverviewQueued},   {kOverviewUnshowable, 0, false, kOverviewUnshowable},
      {kOverviewIdle, 0, false, kOverviewGaveUp},
  };
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  for (const Case& c : cases) {
    ViewTrackAudio(record).SetOverviewState(c.before);
    gOverviewWaitRequest = c.waiting;
    Handle chain = c.chain ? Chain(2) : Handle();
    StoreOverviewResult(record, chain);
    EXPECT_EQ(c.after, ViewTrackAudio(record).OverviewState()) << int(c.before) << " " << int(c.waiting);
    // Whatever the state becomes, the stored chain, or none, becomes the record's overview.
    EXPECT_EQ(chain, ViewTrackAudio(record).Overview());
    // This frees the case's chain, so the next case starts with no overview.
    ClearOverviewDirty();
  }
  // Without a record the chain is disposed.
  std::vector<Handle> orphan = Blocks(Chain(2));
  // With no record to store into, the result's blocks are freed rather than left unowned.
  StoreOverviewResult(Handle(), orphan[0]);
  for (Handle b : orphan) EXPECT_FALSE(IsValidHandle(b));
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, ACopyMadeWhileTheOverviewIsComputedCarriesNone) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  std::vector<Handle> blocks = Blocks(Chain(2));
  SetTrackOverview(record, blocks[0]);
  ViewTrackAudio(record).SetOverviewState(kOverviewQueued);
  Handle copy = record;
  // HandToHand copies the record's bytes, so the copy starts out naming the original's chain.
  ASSERT_EQ(noErr, HandToHand(&copy));
  bool failed = false;
  // While the overview is queued, the copy's field is cleared instead of the chain being
  // duplicated, and no failure is reported.
  CopyTrackAudioOverview(copy, &failed);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(ViewTrackAudio(copy).Overview());
  EXPECT_EQ(blocks[0], ViewTrackAudio(record).Overview());  // the original keeps its chain
  DisposeHandle(copy);
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, ACopiedRecordGetsAChainOfItsOwnWithTheSameBytes) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  std::vector<Handle> blocks = Blocks(Chain(3));
  SetTrackOverview(record, blocks[0]);
  Handle copy = record;
  ASSERT_EQ(noErr, HandToHand(&copy));
  bool failed = false;
  // A copy gets new blocks in the same order with the same bytes, so disposing one chain leaves
  // the other intact.
  CopyTrackAudioOverview(copy, &failed);
  ASSERT_FALSE(failed);
  std::vector<Handle> copied = Blocks(ViewTrackAudio(copy).Overview());
  ASSERT_EQ(3u, copied.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(blocks[size_t(i)], copied[size_t(i)]);
    EXPECT_EQ(0x10 + i, uint8_t(HandleData(copied[size_t(i)])[0]));
  }
  // A failure flag already set copies nothing.
  Handle second = record;
  ASSERT_EQ(noErr, HandToHand(&second));
  // With the flag already set, nothing is copied and the second record still shares the original's
  // head. That is why it is freed with DisposeHandle alone, without disposing the chain.
  failed = true;
  CopyTrackAudioOverview(second, &failed);
  EXPECT_EQ(blocks[0], ViewTrackAudio(second).Overview());
  DisposeHandle(second);
  DisposeOverviewChain(copy);
  DisposeHandle(copy);
  for (Handle b : copied) EXPECT_FALSE(IsValidHandle(b));
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

TEST_F(TrackAudioTest, DiscardingAllOverviewsForgetsTheAliasOnlyWhenTheOptionAsks) {
  // Option 0 frees each alias and clears its field, while option 4 keeps both. The overviews are
  // dropped in both cases. Each pass disposes its records, so the second pass starts from empty
  // slots.
  for (int option : {0, 4}) {
    gSongFileOptions = uint8_t(option);
    std::vector<Handle> aliases;
    for (int i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
      SetTrackOverview(record, Chain(1));
      aliases.push_back(NewHandleClear(8));
      ViewTrackAudio(record).SetOverviewAlias(aliases.back());
    }
    DiscardAllOverviews();
    for (int i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      TrackAudioView v = ViewTrackAudio(Main());
      EXPECT_FALSE(v.Overview()) << i;
      EXPECT_EQ(option == 0, bool(v.OverviewAlias())) << i;
      EXPECT_EQ(option == 0, IsValidHandle(aliases[size_t(i)])) << i;
      DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
    }
  }
}

// A track copied with its song (undo steps, the clipboard) gets a record with blocks of its
// own: disposing either copy leaves the other whole, and no movie state of the original's
// session comes along.
TEST_F(TrackAudioTest, ADuplicatedRecordOwnsItsRegionsAliasAndOverview) {
  Handle record = ReadyRecord(gCurrentTrack + kTrackRegionList);
  Handle alias = NewHandleClear(12);
  TrackAudioView v = ViewTrackAudio(record);
  v.SetOverviewAlias(alias);
  v.SetMovieWord(0x1234);
  v.SetMovieEditState(0x5678);
  SetTrackOverview(record, Chain(2));
  Handle regions = ViewTrackAudio(record).Regions();
  std::vector<Handle> blocks = Blocks(ViewTrackAudio(record).Overview());
  Handle copy;
  // The duplicate gets its own regions, alias and overview blocks, and its two movie fields come
  // out zero.
  ASSERT_EQ(noErr, DuplicateRackShared(record, &copy));
  TrackAudioView c = ViewTrackAudio(copy);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c.Regions() && c.Regions() != regions);
  EXPECT_TRUE(c.OverviewAlias() && c.OverviewAlias() != alias);
  std::vector<Handle> copied = Blocks(c.Overview());
  ASSERT_EQ(2u, copied.size());
  EXPECT_NE(blocks[0], copied[0]);
  EXPECT_NE(blocks[1], copied[1]);
  EXPECT_EQ(0u, c.MovieWord());
  EXPECT_EQ(0u, c.MovieEditState());
  uint8_t slot[4];
  // The copy has no slot in a track, so a four-byte local slot holding its id lets
  // DisposeTrackAudio free it like any record.
  WriteU32BE(slot, copy.id);
  DisposeTrackAudio(slot);
  // Disposing the copy must leave every block of the original valid.
  for (Handle h : {regions, alias, blocks[0], blocks[1]}) EXPECT_TRUE(IsValidHandle(h));
  // While the overview is being computed, the copy carries none.
  ViewTrackAudio(record).SetOverviewState(kOverviewQueued);
  // Duplicating while the overview is queued gives a copy with no overview, as
  // CopyTrackAudioOverview does.
  ASSERT_EQ(noErr, DuplicateRackShared(record, &copy));
  EXPECT_FALSE(ViewTrackAudio(copy).Overview());
  WriteU32BE(slot, copy.id);
  DisposeTrackAudio(slot);
  EXPECT_TRUE(IsValidHandle(blocks[0]));
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

// A track's contents disposed (the track deleted, the song closed) take both audio records
// with every block they name: the regions with a region's waiting file alias, the overview
// chain, the overview file's alias and the automation; a region marked as a copy leaves the
// alias it shares with its original alone.
TEST_F(TrackAudioTest, DisposingATracksContentsFreesItsAudioRecordsWholly) {
  SongMediaHooks saved = gSongMediaHooks;
  gSongMediaHooks.disposeTrackMedia = ReleaseCurrentTrackMedia;  // as the program installs it
  // Taken before any block is allocated, so the final count shows that everything the test made is
  // gone once the shared alias is freed.
  uint32_t before = CountLiveHandles();
  Handle shared = NewHandleClear(12);
  std::vector<Handle> blocks;
  for (int32_t field : {kTrackRegionList, kTrackRegionList2}) {
    Handle record = ReadyRecord(gCurrentTrack + field);
    Handle regions = ViewTrackAudio(record).Regions();
    // Two regions at a 256-byte stride. The first names its own alias at offset 68; the second
    // names the shared alias and has 0x0004 in its word at 62, which marks it as a copy.
    SetHandleSize(regions, 2 * 256);
    Handle alias = NewHandleClear(12);
    WriteU32BE(HandleData(regions) + 68, alias.id);
    WriteU32BE(HandleData(regions) + 256 + 68, shared.id);
    WriteU16BE(HandleData(regions) + 256 + 62, 0x0004);
    ViewTrackAudio(record).SetOverviewAlias(NewHandleClear(12));
    ViewTrackAudio(record).SetAutomation(NewHandleClear(32));
    SetTrackOverview(record, Chain(3));
    for (Handle h : {record, regions, alias, ViewTrackAudio(record).OverviewAlias(), ViewTrackAudio(record).Automation()})
      blocks.push_back(h);
    for (Handle b : Blocks(ViewTrackAudio(record).Overview())) blocks.push_back(b);
  }
  // Both audio records go, along with their regions, region aliases, overview aliases, automation
  // and all three overview blocks, but not the alias a copy shares.
  DisposeTrackContents(nullptr);
  for (Handle h : blocks) EXPECT_FALSE(IsValidHandle(h));
  EXPECT_TRUE(IsValidHandle(shared)) << "a copy's alias belongs to its original";
  DisposeHandle(shared);
  EXPECT_EQ(before, CountLiveHandles());
  gSongMediaHooks = saved;
}

}  // namespace

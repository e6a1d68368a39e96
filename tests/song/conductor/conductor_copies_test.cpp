// The real-time threads' reading of the conductor map while the main thread edits it: a
// reader thread converts ticks and times and asks the tempo in force while the main thread
// inserts thousands of tempo changes (the map's block grows and moves, and with the move
// switch on every growth moves it); every answer must be one that some state of the map
// gives. And a reader leaves a damaged map as it is: repairs are the main thread's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "conductor_fixture.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_edits.h"
#include "song/smf/smf_song_tracks.h"
#include "song/smf/smf_track_parser.h"

namespace {

constexpr int32_t kProbeTicks[] = {1, 2, 500, 1001, 2000, 4001, 7777, 12000, 30001, 64000};
constexpr double kProbeTimes[] = {0.0, 1.5, 700.25, 2500.0, 9000.0, 20000.5, 41000.0, 77000.0, 150000.0, 300000.0};
constexpr int32_t kProbes = int32_t(sizeof kProbeTicks / sizeof kProbeTicks[0]);

// What one state of the map answers for each probe: a tick's time, a time's tick and the
// tempo in force at the tick.
struct Answers {
  double subframes[kProbes];
  int64_t tick[kProbes];
  uint32_t tempo[kProbes];
};

// The answers of the main thread's conversions (the index and the map itself), or of the
// real-time threads' (the walk and the state over the published copy).
Answers AnswersOf(uint8_t* song, bool realTime = false) {
  Answers a{};
  for (int32_t p = 0; p < kProbes; ++p) {
    int32_t tick = kProbeTicks[p];
    ConductorState state;
    if (realTime) {
      a.subframes[p] = TickToSubframesByWalk(song, tick);
      a.tick[p] = SubframesToTickByWalk(kProbeTimes[p], &state, song);
      ReadConductorStateAt(tick, song, &state);
    } else {
      a.subframes[p] = TickToSubframesExact(song, tick);
      a.tick[p] = SubframesToTickExact(kProbeTimes[p], &state, song);
      GetConductorStateAtInSong(tick, song, &state);
    }
    a.tempo[p] = state.tempo;
  }
  return a;
}

Answers ReadAnswersOf(uint8_t* song) { return AnswersOf(song, true); }

class ConductorCopies : public ConductorTest {
 protected:
  void TearDown() override { SetHandleMoveDebug(moveDebug_); }
  bool moveDebug_ = GetHandleMoveDebug();
};

TEST_F(ConductorCopies, ARealTimeReaderAnswersAsSomeStateOfAMapTheMainThreadGrowsAndMoves) {
  SetHandleMoveDebug(true);
  uint8_t* song = Song();
  std::vector<Answers> states = {AnswersOf(song)};

  constexpr size_t kMaxPasses = 20000;
  std::vector<Answers> seen(kMaxPasses);
  std::atomic<size_t> passes{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    size_t n = 0;
    while (!done.load(std::memory_order_acquire) && n < kMaxPasses) seen[n++] = ReadAnswersOf(song);
    passes.store(n);
  });
  // Tempo changes at random ticks (most land among the records already there), and now and
  // then one deleted again.
  std::mt19937 random(7);
  for (int32_t edit = 0; edit < 3000; ++edit) {
    if (edit % 10 == 9) {
      DeleteConductorRecord(Map() + (random() % uint32_t(Count())) * kConductorRecordSize);
    } else {
      TempoAt(2 + int32_t(random() % 70000), 200 + int32_t(random() % 3000));
    }
    states.push_back(AnswersOf(song));
  }
  done.store(true, std::memory_order_release);
  reader.join();

  std::set<double> times[kProbes];
  std::set<int64_t> ticks[kProbes];
  std::set<uint32_t> tempos[kProbes];
  for (const Answers& a : states) {
    for (int32_t p = 0; p < kProbes; ++p) {
      times[p].insert(a.subframes[p]);
      ticks[p].insert(a.tick[p]);
      tempos[p].insert(a.tempo[p]);
    }
  }
  size_t n = passes.load();
  ASSERT_GT(n, 0u);
  int32_t wrong = 0;
  for (size_t i = 0; i < n && wrong < 5; ++i) {
    for (int32_t p = 0; p < kProbes; ++p) {
      const Answers& a = seen[i];
      bool known = times[p].count(a.subframes[p]) && ticks[p].count(a.tick[p]) && tempos[p].count(a.tempo[p]);
      if (known) continue;
      ++wrong;
      ADD_FAILURE() << "pass " << i << ", tick " << kProbeTicks[p] << ": " << a.subframes[p] << " subframes, time "
                    << kProbeTimes[p] << ": tick " << a.tick[p] << ", tempo " << a.tempo[p]
                    << " is no state's answer";
    }
  }
}

// A copy a reader holds is never rewritten: a publication that would need its buffer waits
// a bounded time and is kept back, and readers go on getting the copy last published.
TEST_F(ConductorCopies, AHeldCopyStaysAsItIsWhileTheMainThreadPublishesAgain) {
  TempoAt(1001, 600);
  {
    HeldConductorMap held(Song());
    ASSERT_EQ(1, held.Count());
    std::vector<uint8_t> bytes(held.Records(), held.Records() + held.Size());
    TempoAt(2001, 2400);  // into the other buffer
    TempoAt(3001, 900);   // that would be the held one
    EXPECT_FALSE(PublishConductorMap(Song()));
    EXPECT_EQ(bytes, std::vector<uint8_t>(held.Records(), held.Records() + held.Size()));
    HeldConductorMap now(Song());
    EXPECT_EQ(2, now.Count());
  }
  EXPECT_TRUE(PublishConductorMap(Song()));
  HeldConductorMap later(Song());
  ASSERT_EQ(3, later.Count());
  EXPECT_EQ(900, ConductorValue(later.Records() + 2 * kConductorRecordSize));
  EXPECT_EQ(kConductorEnd, ConductorKind(later.Records() + 3 * kConductorRecordSize));
}

// A reader meets a map the main thread damaged (and has not yet repaired): it writes
// nothing, neither the map nor the song, and answers as the map last published did.
TEST_F(ConductorCopies, AReaderLeavesADamagedMapAsItIsAndAnswersAsTheLastGoodOne) {
  struct Case {
    const char* name;
    void (*damage)(uint8_t* song, uint8_t* map);
  };
  const Case cases[] = {
      {"the stated length reaches past the block",
       [](uint8_t* song, uint8_t*) { WriteU32BE(song + kSongConductorLength, 0x10000); }},
      {"the first record is of no known kind", [](uint8_t*, uint8_t* map) { map[kConductorKindOffset] = 9; }},
      {"the end record is gone",
       [](uint8_t* song, uint8_t* map) {
         MakeConductorRecord(map + ReadU32BE(song + kSongConductorLength), kConductorKey, 0, 90000, 0x0200, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSongDatabase();
    MeterAt(1, 6, 8);
    TempoAt(1001, 600);
    MeterAt(2881, 4, 4);
    TempoAt(3001, 2400);
    uint8_t* song = Song();
    Answers before = ReadAnswersOf(song);
    ConductorState meterBefore;
    int32_t barBefore = 0, offsetBefore = 0;
    ReadBarAndOffsetAt(song, &meterBefore, 5000, &barBefore, &offsetBefore);

    c.damage(song, Map());
    Handle map(ReadU32BE(song + kSongConductorMap));
    std::vector<uint8_t> songBytes(song, song + kSongHeaderSize);
    std::vector<uint8_t> mapBytes(*map, *map + GetHandleSize(map));
    Answers after{};
    ConductorState meter;
    int32_t bar = 0, offset = 0;
    std::thread reader([&] {
      after = ReadAnswersOf(song);
      ReadBarAndOffsetAt(song, &meter, 5000, &bar, &offset);
    });
    reader.join();
    ASSERT_EQ(map.id, ReadU32BE(song + kSongConductorMap));
    EXPECT_EQ(songBytes, std::vector<uint8_t>(song, song + kSongHeaderSize));
    EXPECT_EQ(mapBytes, std::vector<uint8_t>(*map, *map + GetHandleSize(map)));
    for (int32_t p = 0; p < kProbes; ++p) {
      EXPECT_EQ(before.subframes[p], after.subframes[p]) << "tick " << kProbeTicks[p];
      EXPECT_EQ(before.tick[p], after.tick[p]) << "time " << kProbeTimes[p];
      EXPECT_EQ(before.tempo[p], after.tempo[p]) << "tick " << kProbeTicks[p];
    }
    EXPECT_EQ(barBefore, bar);
    EXPECT_EQ(offsetBefore, offset);
    EXPECT_EQ(meterBefore.beatsPerBar, meter.beatsPerBar);
  }
}

void ExpectSameAnswers(const Answers& expected, const Answers& got) {
  for (int32_t p = 0; p < kProbes; ++p) {
    EXPECT_EQ(expected.subframes[p], got.subframes[p]) << "tick " << kProbeTicks[p];
    EXPECT_EQ(expected.tick[p], got.tick[p]) << "time " << kProbeTimes[p];
    EXPECT_EQ(expected.tempo[p], got.tempo[p]) << "tick " << kProbeTicks[p];
  }
}

// The song's tempo and meter at its start, kept in the song header, are read as they were
// published with the map: inside an edit that publishes at its end, a reader answers as the
// song stood before the edit (never the edit's new start with the map of before), and as it
// stands after once the edit ends.
TEST_F(ConductorCopies, AReaderTakesTheSongHeaderPublishedWithTheMap) {
  TempoAt(1001, 600);
  MeterAt(2881, 3, 4);
  uint8_t* song = Song();
  Answers before = ReadAnswersOf(song);
  auto barOf = [song](int32_t tick) {
    ConductorState meter;
    int32_t bar = 0, offset = 0;
    ReadBarAndOffsetAt(song, &meter, tick, &bar, &offset);
    return std::make_pair(bar, offset);
  };
  auto barBefore = barOf(2000);
  {
    ConductorEditBracket edit;
    TempoAt(1, 1500);
    MeterAt(1, 6, 8);
    TempoAt(2001, 900);
    Answers during{};
    std::pair<int32_t, int32_t> barDuring;
    std::thread reader([&] {
      during = ReadAnswersOf(song);
      barDuring = barOf(2000);
    });
    reader.join();
    ExpectSameAnswers(before, during);
    EXPECT_EQ(barBefore, barDuring);
  }
  ExpectSameAnswers(AnswersOf(song), ReadAnswersOf(song));
  int32_t bar = 0, offset = 0;
  ConductorState state;
  TickToBarAndOffsetInSong(song, &state, 2000, &bar, &offset);
  EXPECT_EQ(std::make_pair(bar, offset), barOf(2000));
  EXPECT_NE(barBefore, barOf(2000));
}

// A song beside the current one whose map holds tempo changes at 1001 on (one by default),
// to take a slot; map may be given.
struct OtherSong {
  std::vector<uint8_t> header = std::vector<uint8_t>(kSongHeaderSize);
  Handle map;
  explicit OtherSong(int32_t tempo, int32_t records = 1, Handle given = Handle())
      : map(given ? given : NewHandleClear((records + 1) * kConductorRecordSize)) {
    SetHandleSize(map, (records + 1) * kConductorRecordSize);
    uint8_t* r = reinterpret_cast<uint8_t*>(*map);
    for (int32_t k = 0; k < records; ++k)
      MakeConductorRecord(r + k * kConductorRecordSize, kConductorTempo, 0, 1001 + k, uint16_t(tempo), 0);
    MakeConductorRecord(r + records * kConductorRecordSize, kConductorEnd, 0, kConductorEndTick, 0, 0);
    WriteU32BE(header.data() + kSongConductorMap, map.id);
    WriteU32BE(header.data() + kSongConductorLength, uint32_t(records) * kConductorRecordSize);
  }
  ~OtherSong() { DisposeHandle(map); }
  uint8_t* Bytes() { return header.data(); }
};

// Records more than any copy's buffer of these cases has room for.
constexpr int32_t kManyRecords = 40000;

// Memory held to what is in use now and a few bytes more, for a scope.
class TightMemory {
 public:
  TightMemory() { SetMemoryBudget(GetMemoryInUse() + 256); }
  ~TightMemory() { SetMemoryBudget(budget_); }

 private:
  uint64_t budget_ = GetMemoryBudget();
};

void ExpectCopyOfTempo(const uint8_t* song, int32_t tempo) {
  HeldConductorMap held(song);
  ASSERT_EQ(1, held.Count());
  EXPECT_EQ(tempo, ConductorValue(held.Records()));
}

// The playing song's map, published once as play starts, keeps its copy while as many other
// maps as there are slots are published after it (songs opened, other songs edited): the
// clock reads it between those publications, or holds it throughout.
TEST_F(ConductorCopies, TheCopyThePlayingSongReadsKeepsItsSlotWhileOtherMapsArePublished) {
  for (bool heldThroughout : {false, true}) {
    SCOPED_TRACE(heldThroughout ? "held throughout" : "read between the publications");
    ResetSongDatabase();
    TempoAt(1001, 600);
    std::vector<std::unique_ptr<OtherSong>> others;
    {
      std::optional<HeldConductorMap> clock;
      if (heldThroughout) clock.emplace(Song());
      for (int32_t i = 0; i < kConductorCopySlots; ++i) {
        others.push_back(std::make_unique<OtherSong>(700 + i));
        EXPECT_TRUE(PublishConductorMap(others.back()->Bytes())) << "map " << i;
        if (!heldThroughout) ExpectCopyOfTempo(Song(), 600);
      }
    }
    ExpectCopyOfTempo(Song(), 600);
    ExpectCopyOfTempo(others.back()->Bytes(), 700 + kConductorCopySlots - 1);
  }
}

// With every slot's copy held, a new map is not published (after the bounded wait), and no
// held map loses its copy to it; once they let go it is published.
TEST_F(ConductorCopies, ANewMapTakesNoCopyThatIsHeld) {
  TempoAt(1001, 600);
  std::vector<std::unique_ptr<OtherSong>> others;
  for (int32_t i = 1; i < kConductorCopySlots; ++i) {
    others.push_back(std::make_unique<OtherSong>(700 + i));
    ASSERT_TRUE(PublishConductorMap(others.back()->Bytes())) << "map " << i;
  }
  OtherSong extra(2000);
  {
    std::vector<std::unique_ptr<HeldConductorMap>> holds;
    holds.push_back(std::make_unique<HeldConductorMap>(Song()));
    for (auto& other : others) holds.push_back(std::make_unique<HeldConductorMap>(other->Bytes()));
    EXPECT_FALSE(PublishConductorMap(extra.Bytes()));
  }
  ExpectCopyOfTempo(Song(), 600);
  for (size_t i = 0; i < others.size(); ++i) ExpectCopyOfTempo(others[i]->Bytes(), 701 + int32_t(i));
  EXPECT_TRUE(PublishConductorMap(extra.Bytes()));
  ExpectCopyOfTempo(extra.Bytes(), 2000);
}

// A new map whose copy cannot be made (no memory for its buffer) takes no slot: the map whose
// slot it would have taken keeps its copy, and the new map is published once memory allows.
TEST_F(ConductorCopies, ANewMapWhoseCopyCannotBeMadeLeavesTheOldMapItsCopy) {
  TempoAt(1001, 600);
  std::vector<std::unique_ptr<OtherSong>> others;
  for (int32_t i = 1; i < kConductorCopySlots; ++i) {
    others.push_back(std::make_unique<OtherSong>(700 + i));
    ASSERT_TRUE(PublishConductorMap(others.back()->Bytes())) << "map " << i;
  }
  OtherSong extra(2000, kManyRecords);
  {
    TightMemory tight;
    EXPECT_FALSE(PublishConductorMap(extra.Bytes()));
  }
  ExpectCopyOfTempo(Song(), 600);
  for (size_t i = 0; i < others.size(); ++i) ExpectCopyOfTempo(others[i]->Bytes(), 701 + int32_t(i));
  EXPECT_EQ(0, HeldConductorMap(extra.Bytes()).Count());
  EXPECT_TRUE(PublishConductorMap(extra.Bytes()));
  EXPECT_EQ(kManyRecords, HeldConductorMap(extra.Bytes()).Count());
}

// A handle whose slot was reused until its id came round again.
Handle HandleWithTheIdOf(uint32_t id) {
  // More slots free than the allocator keeps before it reuses them, so that it takes them in turn.
  std::vector<Handle> spare(1100);
  for (Handle& h : spare) h = NewHandle(4);
  for (Handle& h : spare) DisposeHandle(h);
  for (int32_t i = 0; i < 4000000; ++i) {
    Handle h = NewHandleClear(2 * kConductorRecordSize);
    if (h.id == id) return h;
    DisposeHandle(h);
  }
  return Handle();
}

// A map disposed, and a later one given the same handle id: the later map is never read
// through the old map's copy, from the main thread's next idle step on, and a publication of
// it that cannot be made leaves it none either.
TEST_F(ConductorCopies, AMapGivenADisposedMapsHandleIdIsNotReadThroughItsCopy) {
  auto old = std::make_unique<OtherSong>(700);
  ASSERT_TRUE(PublishConductorMap(old->Bytes()));
  uint32_t id = old->map.id;
  old.reset();
  Handle again = HandleWithTheIdOf(id);
  ASSERT_TRUE(again) << "no handle came round to the id";
  OtherSong later(1800, kManyRecords, again);
  RetryConductorPublication();
  EXPECT_EQ(0, HeldConductorMap(later.Bytes()).Count()) << "the old map's copy was read";
  {
    TightMemory tight;
    EXPECT_FALSE(PublishConductorMap(later.Bytes()));
  }
  EXPECT_EQ(0, HeldConductorMap(later.Bytes()).Count()) << "the old map's copy was read";
  ASSERT_TRUE(PublishConductorMap(later.Bytes()));
  HeldConductorMap held(later.Bytes());
  ASSERT_EQ(kManyRecords, held.Count());
  EXPECT_EQ(1800, ConductorValue(held.Records()));
}

// The current song's map replaced by another block (the old one disposed, as an undo puts the
// song's lists back) whose copy cannot be made yet: until the idle step has named the new map
// and its copy is made, a reader of the current song, through it a walk from the header it
// was published with, and a reader of the song's map go on reading the old map's copy, never
// a song without a map (which puts the plug-ins' time at the song's start).
TEST_F(ConductorCopies, TheCurrentSongReadsItsOldCopyUntilItsNewMapIsPublished) {
  TempoAt(1001, 600);
  RetryConductorPublication();
  auto currentTempo = [] {
    HeldConductorMap current = HeldConductorMap::OfCurrentSong();
    if (!current.Header() || current.Count() == 0) return -1;
    ConductorState state;
    ReadConductorStateAt(2000, current.Header(), &state);
    return int32_t(state.tempo & 0xFFFF);
  };
  ASSERT_EQ(600, currentTempo());
  Handle fresh = NewHandleClear((kManyRecords + 1) * kConductorRecordSize);
  ASSERT_TRUE(fresh);
  uint8_t* r = reinterpret_cast<uint8_t*>(*fresh);
  for (int32_t k = 0; k < kManyRecords; ++k)
    MakeConductorRecord(r + k * kConductorRecordSize, kConductorTempo, 0, 1001 + k, 1800, 0);
  MakeConductorRecord(r + kManyRecords * kConductorRecordSize, kConductorEnd, 0, kConductorEndTick, 0, 0);
  Handle old(ReadU32BE(Song() + kSongConductorMap));
  WriteU32BE(Song() + kSongConductorMap, fresh.id);
  WriteU32BE(Song() + kSongConductorLength, uint32_t(kManyRecords) * kConductorRecordSize);
  DisposeHandle(old);
  {
    TightMemory tight;
    NoteConductorMapChanged();
    EXPECT_EQ(600, currentTempo()) << "before the idle step";
    RetryConductorPublication();
    EXPECT_EQ(600, currentTempo()) << "the new map named, its copy not made";
    EXPECT_EQ(1, HeldConductorMap(Song()).Count());
  }
  RetryConductorPublication();
  EXPECT_EQ(1800, currentTempo());
  EXPECT_EQ(kManyRecords, HeldConductorMap(Song()).Count());
}

// Every tempo record of a held copy has the tempo its header starts with (the main thread
// keeps the map so); false for a copy that mixes two publications.
bool CopyAgreesWithItsHeader(const HeldConductorMap& held) {
  uint16_t tempo = ReadU16BE(held.Header() + kSongTempo);
  for (int32_t k = 0; k < held.Count(); ++k) {
    const uint8_t* r = held.Records() + k * kConductorRecordSize;
    if (ConductorKind(r) == kConductorTempo && ConductorValue(r) != tempo) return false;
  }
  return true;
}

// A reader of the current song, as the idle step names it, while the main thread changes the
// tempo at the song's start with the records in one edit, replaces the map (the old one
// disposed), publishes other songs' maps that take slots, and runs the idle step: each copy
// it holds is one whole publication, header and records, and the state walk over it answers
// one of the tempos set. Under the sanitizers it also shows that no freed block is read.
TEST_F(ConductorCopies, AReaderOfTheCurrentSongMeetsWholePublicationsWhileTheMainThreadReplacesTheMap) {
  constexpr int32_t kTicks[] = {1001, 2001, 3001};
  auto setTempo = [&](int32_t tempo) {
    ConductorEditBracket edit;
    TempoAt(1, tempo);
    for (int32_t tick : kTicks) TempoAt(tick, tempo);
  };
  setTempo(500);
  RetryConductorPublication();
  std::atomic<bool> done{false};
  std::atomic<int32_t> mixed{0}, unknown{0}, held{0};
  std::thread reader([&] {
    for (int32_t pass = 0; pass < 2000000 && !done.load(std::memory_order_acquire); ++pass) {
      HeldConductorMap current = HeldConductorMap::OfCurrentSong();
      if (!current.Header()) continue;
      held.fetch_add(1);
      if (!CopyAgreesWithItsHeader(current)) mixed.fetch_add(1);
      ConductorState state;
      ReadConductorStateAt(2500, current.Header(), &state);
      if (state.tempo < 500 || state.tempo >= 500 + 400 * 3 || (state.tempo - 500) % 3 != 0) unknown.fetch_add(1);
    }
  });
  // The reader under way first (bounded), then the edits.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (held.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  std::vector<std::unique_ptr<OtherSong>> others;
  for (int32_t i = 0; i < 4000; ++i) {
    if (i % 25 == 24) ResetConductorMap();  // a new map, the old one disposed
    setTempo(500 + 3 * (i % 400));
    if (i % 10 == 9) {
      others.clear();
      for (int32_t k = 0; k < kConductorCopySlots / 2; ++k) {
        others.push_back(std::make_unique<OtherSong>(700 + k));
        PublishConductorMap(others.back()->Bytes());
      }
    }
    if (i % 4 == 3) RetryConductorPublication();
    std::this_thread::yield();
  }
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_GT(held.load(), 0);
  EXPECT_EQ(0, mixed.load()) << "copies whose header and records came from different publications";
  EXPECT_EQ(0, unknown.load()) << "tempos no state of the song had";
}

}  // namespace

// An edit of many records publishes the copy once, at its end: a reader that holds the copy
// through the edit leaves the other buffer free for that one publication, and the copy the
// readers get afterwards is the whole edited map. Published record by record, the second
// publication would need the held buffer and the readers would keep a copy of the edit's
// first step.
TEST_F(ConductorCopies, AManyRecordEditPublishesTheWholeMapOnceAtItsEnd) {
  struct Case {
    const char* name;
    void (*edit)();
  };
  const Case cases[] = {
      {"tempo and meter changes of an imported file",
       [] {
         std::vector<SmfConductorChange> changes;
         for (uint32_t i = 0; i < 6; ++i) changes.push_back({5000 + 700 * i, kSmfChangeTempo, uint16_t(700 + 90 * i), 0});
         changes.push_back({9000, kSmfChangeMeter, 240, 6});
         ASSERT_EQ(noErr, ApplySmfConductorChanges(changes, true));
       }},
      {"tempo changes deleted in a range",
       [] {
         gConductorRange[0] = 1500;
         gConductorRange[1] = 3500;
         DeleteTempoChangesInRange();
       }},
      {"a selection's records stretched in time",
       [] {
         gTimeSelection.start.tick = 1;
         gTimeSelection.end.tick = 2500;  // stretched past the records behind: sorted again
         ScaleConductorTimesInSelection(2.0, uint64_t(1) << kConductorTempo);
       }},
      {"a master volume ramp",
       [] {
         gConductorRange[0] = 2000;
         gConductorRange[1] = 6000;
         MasterVolumeEditValues values{};
         values.rampFirst = 20;
         values.rampLast = 100;
         ASSERT_EQ(noErr, EditMasterVolumeInRange(values, kMasterVolumeRamp));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSongDatabase();
    for (int32_t i = 0; i < 5; ++i) TempoAt(1001 + 600 * i, 600 + 300 * i);
    {
      HeldConductorMap held(Song());
      ASSERT_EQ(5, held.Count());
      std::vector<uint8_t> before(held.Records(), held.Records() + held.Size());
      c.edit();
      EXPECT_EQ(before, std::vector<uint8_t>(held.Records(), held.Records() + held.Size()));
    }
    HeldConductorMap now(Song());
    EXPECT_EQ(Count(), now.Count());
    EXPECT_EQ(std::vector<uint8_t>(Map(), Map() + (Count() + 1) * kConductorRecordSize),
              std::vector<uint8_t>(now.Records(), now.Records() + now.Size()));
  }
}

// Brackets nest: only the outermost end publishes. A map given in place of the one the edit
// began with is published at once (it has no copy yet), and its later changes wait for the
// end too.
TEST_F(ConductorCopies, NestedEditsAndAReplacedMapPublishAtTheOutermostEnd) {
  TempoAt(1001, 600);
  auto published = [&] { return HeldConductorMap(Song()).Count(); };
  BeginConductorEdits();
  {
    ConductorEditBracket inner;
    TempoAt(2001, 900);
  }
  EXPECT_EQ(1, published());
  ResetConductorMap();
  EXPECT_EQ(0, published());
  TempoAt(3001, 1500);
  TempoAt(4001, 1800);
  EXPECT_EQ(0, published());
  EndConductorEdits();
  EXPECT_EQ(2, published());
  TempoAt(5001, 2000);  // outside any edit: at once
  EXPECT_EQ(3, published());
}

// A change whose publication a reader held off (it kept the spare buffer past the wait) is
// published by the next idle step once the reader lets go, whether it came from a single edit
// or at the end of a bracket; while the reader holds on, the idle step leaves the copies be.
TEST_F(ConductorCopies, APublicationAReaderHeldOffIsMadeAtTheNextIdleStep) {
  struct Case {
    const char* name;
    bool bracketed;
  };
  for (const Case& c : {Case{"a single edit", false}, Case{"an edit bracket", true}}) {
    SCOPED_TRACE(c.name);
    ResetSongDatabase();
    TempoAt(1001, 600);
    auto published = [&] { return HeldConductorMap(Song()).Count(); };
    {
      HeldConductorMap held(Song());
      TempoAt(2001, 2400);  // into the other buffer
      if (c.bracketed) BeginConductorEdits();
      TempoAt(3001, 900);  // that would be the held one
      if (c.bracketed) EndConductorEdits();
      ASSERT_EQ(2, published());
      RetryConductorPublication();
      EXPECT_EQ(2, published()) << "a held buffer was refilled";
      EXPECT_EQ(1, held.Count());
    }
    EXPECT_EQ(2, published()) << "the map was published without the idle step";
    RetryConductorPublication();
    ASSERT_EQ(3, published()) << "the idle step left the real-time threads an old map";
    EXPECT_EQ(std::vector<uint8_t>(Map(), Map() + (Count() + 1) * kConductorRecordSize),
              [&] {
                HeldConductorMap now(Song());
                return std::vector<uint8_t>(now.Records(), now.Records() + now.Size());
              }());
  }
}

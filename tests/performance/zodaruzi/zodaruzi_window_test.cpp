// The window's work on the song, without the window: Generate as one undo step, a slot shown in
// the track, Keep, the question before the explored track is left (answered by the test), Undo
// and Redo settling a shown pattern first, the slot strip's bands and colours, and a preset
// file written and read back.
#include <filesystem>
#include <functional>
#include <fstream>

#include "editing/event_list_range_copy.h"
#include "performance/performance_tools.h"
#include "performance/zodaruzi/rhythm_options.h"
#include "performance/zodaruzi/rhythm_presets.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "base/error_report_hooks.h"
#include "platform/dialogs/param_text.h"
#include "performance/zodaruzi/slot_mode.h"
#include "performance/zodaruzi/slot_strip.h"
#include "performance/zodaruzi/zodaruzi_window.h"
#include "platform/files/folders.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "song/documents/document_open.h"
#include "song/events/play_range.h"
#include "song/model/song_block_readers.h"
#include "song/model/track_settings.h"
#include "song/model/transport_hooks.h"
#include "song/undo/undo_exchange.h"
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"
#include "tests/shell/fields/fields_fixture.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"

namespace zodaruzi_test {
namespace {

std::vector<bool> gQuestions;  // what each question said: the explored track is the current one
int16_t gAnswer = kZodaruziDiscard;

int16_t Answer(bool currentTrack) {
  gQuestions.push_back(currentTrack);
  return gAnswer;
}

class ZodaruziWindowWork : public ZodaruziFixture {
 protected:
  void SetUp() override {
    ZodaruziFixture::SetUp();
    saved_ = gKeepPatternQuestion;
    gKeepPatternQuestion = Answer;
    gQuestions.clear();
    gAnswer = kZodaruziDiscard;
    InstallZodaruziHooks();
    SetPhrase();
    own_ = TrackNotes();
  }
  void TearDown() override {
    ResetRhythmSession();
    gKeepPatternQuestion = saved_;
    ZodaruziFixture::TearDown();
  }
  void Generate() {
    ASSERT_EQ(noErr, GenerateZodaruziPatterns(false));
    ASSERT_TRUE(gRhythmSession.source);
  }
  KeepPatternQuestion saved_ = nullptr;
  std::vector<Note> own_;
};

TEST_F(ZodaruziWindowWork, ASlotShownAndKeptBecomesTheTracksNotes) {
  Generate();
  EXPECT_EQ(own_, TrackNotes()) << "after a run the track shows the untouched copy";
  const std::vector<Note> pattern = NotesOf(gRhythmSession.slots[2]);
  ASSERT_NE(own_, pattern);
  SelectPatternSlot(gRhythmSession.slots, 2);
  EXPECT_EQ(pattern, TrackNotes());
  EXPECT_EQ(2u, gRhythmSession.selectedSlot);
  KeepSelectedPattern();
  EXPECT_EQ(pattern, TrackNotes());
  EXPECT_EQ(GetCurrentTrackEventList(), gRhythmSession.source) << "the pattern is the track's own list now";
  EXPECT_EQ(kZodaruziNothingPending, ConfirmZodaruziChange(0)) << "nothing to ask once it is kept";
  EXPECT_TRUE(gQuestions.empty());
  EXPECT_EQ(pattern, TrackNotes());
  EXPECT_FALSE(gRhythmSession.source) << "the session is closed";
}

// The engine's render reads the list the track shows through an address it took inside its
// reader scope: a slot shown until the session resets, or until a run starts again from the
// source, keeps its memory until the readers let go. With the move switch on a freed block is
// filled at once, so a read of a freed slot shows.
TEST_F(ZodaruziWindowWork, AShownSlotThatGoesStaysReadableForTheEnginesRender) {
  const bool moveDebug = GetHandleMoveDebug();
  SetHandleMoveDebug(true);
  struct Case {
    const char* what;
    void (*act)();
  } cases[] = {
      {"the session reset", [] { ResetRhythmSession(); }},
      {"a run again from the source", [] { GenerateRhythm(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Generate();
    SelectPatternSlot(gRhythmSession.slots, 2);
    Handle shown = GetCurrentTrackEventList();
    ASSERT_NE(gRhythmSession.source, shown);
    const std::vector<uint8_t> before = Bytes(shown);
    {
      SongBlockReadScope render;
      const uint8_t* read = reinterpret_cast<const uint8_t*>(HandleData(shown));
      c.act();
      EXPECT_NE(shown, GetCurrentTrackEventList());
      EXPECT_EQ(before, std::vector<uint8_t>(read, read + before.size())) << "the slot was freed under the reader";
    }
    FreeMovedSongBlocks();
  }
  SetHandleMoveDebug(moveDebug);
}

// A slot chosen while the time selection reaches beyond the range the clock plays commits the
// selection first, so that the pattern plays over all of it; a selection inside that range is
// left as the clock has it.
TEST_F(ZodaruziWindowWork, AChosenSlotCommitsASelectionWiderThanThePlayedRange) {
  Generate();
  const uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  struct Case {
    uint32_t playStart, playEnd;
    uint32_t expectStart, expectEnd;
  } cases[] = {{start + 10, end, start, end}, {start, end - 10, start, end}, {start, end + 5, start, end + 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playStart);
    SetClockPlayRange({c.playStart, 0, 0}, {c.playEnd, 0, 0});
    SelectPatternSlot(gRhythmSession.slots, 1);
    EXPECT_EQ(c.expectStart, gClockPlayRange[0].tick);
    EXPECT_EQ(c.expectEnd, gClockPlayRange[1].tick);
  }
  // A bass part chosen back on the slot it kept commits the selection even inside the range;
  // another part, or another slot, leaves the range as it is.
  KeepSelectedPattern();
  ASSERT_EQ(1, gRhythmSession.keptSlot);
  struct Choice {
    int32_t kind, slot;
    bool commits;
  } choices[] = {{kPartGeneral, 1, false}, {kPartBass, 2, false}, {kPartBass, 1, true}};
  for (const Choice& c : choices) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " slot " << c.slot);
    gRhythmPartKind = c.kind;
    SetClockPlayRange({start, 0, 0}, {end + 5, 0, 0});
    SelectPatternSlot(gRhythmSession.slots, c.slot);
    EXPECT_EQ(c.commits ? end : end + 5, gClockPlayRange[1].tick);
  }
  gRhythmPartKind = kPartGeneral;
}

TEST_F(ZodaruziWindowWork, LeavingAShownPatternAsksOnceAndKeepsOrDiscardsIt) {
  struct Case {
    int16_t answer;
    bool keeps;
  } cases[] = {{kZodaruziKeep, true}, {kZodaruziDiscard, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SetPhrase();
    Generate();
    SelectPatternSlot(gRhythmSession.slots, 5);
    const std::vector<Note> pattern = TrackNotes();
    gQuestions.clear();
    gAnswer = c.answer;
    SetCurrentTrackIndex(1);  // another track is chosen: the explored one is not current
    EXPECT_EQ(c.answer, ConfirmZodaruziChange(1));
    EXPECT_EQ((std::vector<bool>{false}), gQuestions);
    EXPECT_EQ(1, GetCurrentTrackIndex()) << "the current track stays the one chosen";
    SetCurrentTrackIndex(0);
    EXPECT_EQ(c.keeps ? pattern : own_, TrackNotes());
    EXPECT_EQ(kZodaruziNothingPending, ConfirmZodaruziChange(0));
    EXPECT_EQ(1u, gQuestions.size()) << "asked once";
  }
}

TEST_F(ZodaruziWindowWork, GenerateIsOneUndoStepAndUndoSettlesAShownPatternFirst) {
  Generate();
  SelectPatternSlot(gRhythmSession.slots, 1);
  ASSERT_NE(own_, TrackNotes());
  gAnswer = kZodaruziKeep;
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ((std::vector<bool>{true}), gQuestions) << "Undo asked about the pattern first";
  EXPECT_FALSE(gRhythmSession.source);
  EXPECT_EQ(own_, TrackNotes()) << "the step gives the track its notes from before the run";
  const std::vector<Note> kept = NotesOf(GetCurrentTrackEventList());
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(1u, gQuestions.size()) << "nothing pending: Redo asks nothing";
  EXPECT_NE(kept, TrackNotes()) << "Redo gives back the kept pattern";
}

TEST_F(ZodaruziWindowWork, ClosingTheSongsSettlesAShownPatternFirst) {
  Generate();
  SelectPatternSlot(gRhythmSession.slots, 4);
  CloseSongDocument();
  EXPECT_EQ((std::vector<bool>{true}), gQuestions) << "asked before the songs went";
  EXPECT_FALSE(gRhythmSession.source) << "no list of a closed song stays with the explorer";
  for (Handle h : gRhythmSession.slots) EXPECT_FALSE(h);
}

TEST_F(ZodaruziWindowWork, ThePartKindIsTheTracksOwnElseItsNameTellsIt) {
  struct Case {
    const char* name;
    uint8_t stored;
    int32_t proposed;
  } cases[] = {
      {"Piano", 0, kPartGeneral},      {"Fretless bass", 0, kPartBass},   {"Bass Guitar", 0, kPartGuitar},
      {"guitar 2", 0, kPartGuitar},    {"Bass", kPartGuitar, kPartGuitar}, {"Piano", kPartDrumKit, kPartDrumKit},
      {"Bass", 9, kPartBass},  // a byte out of range is no stored kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTrackNameFromText(c.name, int32_t(std::strlen(c.name)));
    gCurrentTrack[kTrackPartKindByte] = c.stored;
    EXPECT_EQ(c.proposed, ProposeRhythmPartKind());
  }
}

TEST_F(ZodaruziWindowWork, AChosenPartKindStaysWithItsTrack) {
  SetTrackNameFromText("Bass", 4);
  StoreRhythmPartKind(kPartGuitar);
  EXPECT_EQ(kPartGuitar, GetRhythmPartKind());
  SetCurrentTrackIndex(1);
  SetTrackNameFromText("Strings", 7);
  SyncPartKindPopup();
  EXPECT_EQ(kPartGeneral, GetRhythmPartKind()) << "the other track has none of its own";
  StoreRhythmPartKind(12);
  EXPECT_EQ(kPartDrumKit, GetRhythmPartKind()) << "held to the pop-up's items";
  SetCurrentTrackIndex(0);
  SyncPartKindPopup();
  EXPECT_EQ(kPartGuitar, GetRhythmPartKind()) << "the first track's choice, not its name";
  SetCurrentTrackIndex(1);
  SyncPartKindPopup();
  EXPECT_EQ(kPartDrumKit, GetRhythmPartKind());
}

TEST_F(ZodaruziWindowWork, WithoutATimeSelectionNothingIsGenerated) {
  Select(100, 100);
  ASSERT_EQ(noErr, GenerateZodaruziPatterns(false));
  EXPECT_FALSE(gRhythmSession.source);
  EXPECT_EQ(own_, TrackNotes());
}

TEST_F(ZodaruziWindowWork, TheOctaveButtonsMoveTheSourceAndEveryLane) {
  Generate();
  const std::vector<Note> lane3 = NotesOf(gRhythmSession.slots[3]);
  TransposeExploredNotes(12);
  std::vector<Note> up = NotesOf(gRhythmSession.slots[3]);
  ASSERT_EQ(lane3.size(), up.size());
  for (size_t i = 0; i < up.size(); ++i) EXPECT_EQ(lane3[i].note + 12, up[i].note);
  EXPECT_EQ(own_[0].note + 12, NotesOf(gRhythmSession.source)[0].note);
}

// Outside section mode every logged slot change appends one whole copy of the selection of
// that slot's pattern: slots 2, 5 and 2 make a take of three selection lengths, in place of
// the track's notes there. An octave up logged while slot 5 shows appends slot 5 again, and
// the slot that follows it sounds an octave up; the copies before it keep their pitches.
TEST_F(ZodaruziWindowWork, TheSlotModeRendersTheSlotsChosenOneAfterAnother) {
  struct Case {
    std::vector<int32_t> steps;  // slots chosen; -1: an octave up
    std::vector<std::pair<int32_t, int32_t>> segments;  // slot, semitones
  } cases[] = {{{2, 5, 2}, {{2, 0}, {5, 0}, {2, 0}}}, {{2, 5, -1, 2}, {{2, 0}, {5, 0}, {5, 12}, {2, 12}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.size());
    SetPhrase();
    Generate();
    const uint32_t S = gTimeSelection.start.tick, L = gTimeSelection.end.tick - S;
    std::vector<Note> expected;
    for (size_t k = 0; k < c.segments.size(); ++k)
      for (Note n : NotesOf(gRhythmSession.slots[c.segments[k].first]))
        if (n.tick >= S && n.tick < S + L) {
          n.tick += uint32_t(k) * L;
          n.note = uint8_t(n.note + c.segments[k].second);
          expected.push_back(n);
        }
    auto byTime = [](std::vector<Note> v) {
      std::stable_sort(v.begin(), v.end(), [](const Note& a, const Note& b) {
        return std::tie(a.tick, a.note, a.velocity, a.duration) < std::tie(b.tick, b.note, b.velocity, b.duration);
      });
      return v;
    };
    ToggleRhythmSlotMode(true);
    for (int32_t step : c.steps) step < 0 ? TransposeExploredNotes(12) : SelectPatternSlot(gRhythmSession.slots, step);
    EXPECT_EQ(int32_t(c.steps.size()), CountSlotLogRecords());
    ToggleRhythmSlotMode(false);
    EXPECT_EQ(byTime(expected), byTime(TrackNotes()));
    EXPECT_EQ(GetCurrentTrackEventList(), gRhythmSession.source) << "the take stands as the track's notes";
    gQuestions.clear();
    EXPECT_EQ(kZodaruziNothingPending, ConfirmZodaruziChange(0));
    EXPECT_TRUE(gQuestions.empty());
  }
}

uint32_t gHeardTick = 1;  // the song position the transport reports in the test below

// While the song plays every change is logged where it was heard: at the song position and in
// the cycle's pass. The take then follows the switches as they were heard: a slot plays from
// its change to the next change of the same pass; a pass that begins with no change goes on
// with the slot heard last (whole passes with no change repeat it); Stop's mark ends the last
// slot. What lies before the first change, or after the stop, keeps the source's notes.
//   One pass: slot 2 at S, slot 5 at S + L/2, stopped at S + 3L/4: slot 2 over S..S+L/2,
//   slot 5 over S+L/2..S+3L/4, the source from S+3L/4 on.
//   Three passes: slot 2 at S+L/4 and slot 5 at S+L/2 in pass 0, nothing in pass 1, slot 3 at
//   S+L/4 in pass 2, stopped at S+L/2: the source over S..S+L/4, slot 2, then slot 5 to E;
//   pass 1 is slot 5 whole (at +L); pass 2 is slot 5 over S..S+L/4 and slot 3 over
//   S+L/4..S+L/2 (at +2L).
TEST_F(ZodaruziWindowWork, WhileTheSongPlaysTheSlotModeTakeFollowsTheSwitchesPassAfterPass) {
  struct Change {
    int32_t slot;        // kRhythmLaneCount: Stop's mark (logged when the mode goes off)
    int32_t quarters;    // position: S + quarters * L / 4
    uint32_t pass;
  };
  struct Segment {
    int32_t slot;  // -1: the source
    int32_t from, to;  // quarters of L
    int32_t shift;     // whole L
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<Segment> take;
  } cases[] = {
      {"one pass", {{2, 0, 0}, {5, 2, 0}, {kRhythmLaneCount, 3, 0}}, {{2, 0, 2, 0}, {5, 2, 3, 0}, {-1, 3, 4, 0}}},
      {"three passes",
       {{2, 1, 0}, {5, 2, 0}, {3, 1, 2}, {kRhythmLaneCount, 2, 2}},
       {{-1, 0, 1, 0}, {2, 1, 2, 0}, {5, 2, 4, 0}, {5, 0, 4, 1}, {5, 0, 1, 2}, {3, 1, 2, 2}}},
  };
  const auto savedHook = gSongTransportHooks.songPositionTick;
  gSongTransportHooks.songPositionTick = [] { return gHeardTick; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPhrase();
    Generate();
    const uint32_t S = gTimeSelection.start.tick, L = gTimeSelection.end.tick - S;
    const std::vector<Note> source = NotesOf(gRhythmSession.source);
    std::vector<Note> expected;
    for (const Segment& g : c.take) {
      const uint32_t from = S + uint32_t(g.from) * L / 4, to = S + uint32_t(g.to) * L / 4;
      for (Note n : g.slot < 0 ? source : NotesOf(gRhythmSession.slots[g.slot]))
        if (n.tick >= from && n.tick < to) {
          n.tick += uint32_t(g.shift) * L;
          expected.push_back(n);
        }
    }
    ASSERT_GT(expected.size(), c.take.size()) << "every segment holds notes";
    gTransportRunning = 1;
    gCycleRestarts = 0;
    gHeardTick = S;
    ToggleRhythmSlotMode(true);
    ASSERT_TRUE(IsRhythmSectionMode());
    for (const Change& change : c.changes) {
      gHeardTick = S + uint32_t(change.quarters) * L / 4;
      gCycleRestarts = change.pass;
      if (change.slot < kRhythmLaneCount) SelectPatternSlot(gRhythmSession.slots, change.slot);
    }
    ToggleRhythmSlotMode(false);
    gTransportRunning = 0;
    gCycleRestarts = 0;
    auto byTime = [](std::vector<Note> v) {
      std::sort(v.begin(), v.end(), [](const Note& a, const Note& b) {
        return std::tie(a.tick, a.note, a.velocity, a.duration) < std::tie(b.tick, b.note, b.velocity, b.duration);
      });
      return v;
    };
    EXPECT_EQ(byTime(expected), byTime(TrackNotes()));
    EXPECT_EQ(GetCurrentTrackEventList(), gRhythmSession.source) << "the take stands as the track's notes";
  }
  gSongTransportHooks.songPositionTick = savedHook;
}

// The player keeps its place in a playing track as an offset into the track's list: each list
// the track is given while the song plays (a slot chosen, the slot mode's take rendered at its
// end) is handed to it under the clock's lock, so that it finds its place in the new list
// before its next tick instead of playing on from the old list's offset. A list once handed
// over is not changed in place afterwards (the clock reads it between two swaps): the take is
// rendered aside and handed over whole.
namespace swap_notices {
struct Notice {
  Handle song;
  int32_t track;
  bool locked;
  Handle list;  // the track's list at the notice
};
std::vector<Notice> gNotices;
bool gLocked = false;
bool gClockPlays = true;
// The list last handed to the player and its bytes then; where it was found changed since.
Handle gHandedList;
std::vector<uint8_t> gHandedBytes;
std::vector<std::string> gChangedInPlace;

std::vector<uint8_t> ListBytes(Handle list) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  return std::vector<uint8_t>(p, p + GetHandleSize(list));
}
// While the track still plays the list last handed over, it holds what it held then.
void CheckHandedList(const std::string& where) {
  if (gHandedList && GetCurrentTrackEventList() == gHandedList && ListBytes(gHandedList) != gHandedBytes)
    gChangedInPlace.push_back(where);
}
}  // namespace swap_notices

TEST_F(ZodaruziWindowWork, EachListTheTrackIsGivenWhilePlayingIsHandedToThePlayerUnderTheClocksLock) {
  using namespace swap_notices;
  const SongTransportHooks saved = gSongTransportHooks;
  gSongTransportHooks.tryLockClock = [](int32_t) {
    CheckHandedList("before the lock was taken");
    gLocked = true;
    return int32_t(0);
  };
  gSongTransportHooks.unlockClock = [](int32_t code) {
    if (code == 0) gLocked = false;
    return code;
  };
  gSongTransportHooks.trackListReplaced = [](Handle song, int32_t track) {
    gNotices.push_back({song, track, gLocked, GetCurrentTrackEventList()});
    gHandedList = GetCurrentTrackEventList();
    gHandedBytes = ListBytes(gHandedList);
  };
  gSongTransportHooks.songPositionTick = [] { return gHeardTick; };
  gSongTransportHooks.isClockPlayingSong = [](Handle) { return gClockPlays; };
  Generate();
  const uint32_t S = gTimeSelection.start.tick, L = gTimeSelection.end.tick - S;
  gTransportRunning = 1;
  gCycleRestarts = 0;
  gHeardTick = S;
  ToggleRhythmSlotMode(true);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool handed;  // a new list stands in the track: the player is told
  } steps[] = {
      {"slot 2 chosen", [] { SelectPatternSlot(gRhythmSession.slots, 2); }, true},
      {"slot 2 again", [] { SelectPatternSlot(gRhythmSession.slots, 2); }, false},
      {"slot 5 chosen", [&] { gHeardTick = S + L / 2; SelectPatternSlot(gRhythmSession.slots, 5); }, true},
      // A stopped clock places every track afresh at Play: a request left from a stop would
      // have its first pass take the track as wrapped and pass over notes sent before.
      {"slot 3 chosen while the clock is stopped", [] {
         gClockPlays = false;
         SelectPatternSlot(gRhythmSession.slots, 3);
         gClockPlays = true;
       }, false},
      {"the slot mode's take rendered", [] { ToggleRhythmSlotMode(false); }, true},
      {"slot 4 chosen", [] { SelectPatternSlot(gRhythmSession.slots, 4); }, true},
      {"a run again from the source", [] { GenerateRhythm(); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    gNotices.clear();
    gChangedInPlace.clear();
    step.act();
    CheckHandedList("at the end");
    EXPECT_FALSE(gLocked) << "the clock's lock is let go";
    EXPECT_EQ(std::vector<std::string>{}, gChangedInPlace)
        << "the list the player was handed was changed in place while it read it";
    if (!step.handed) {
      EXPECT_TRUE(gNotices.empty());
      continue;
    }
    ASSERT_FALSE(gNotices.empty()) << "the player was not told of the track's new list";
    for (const Notice& n : gNotices) {
      EXPECT_EQ(gCurrentSongHandle, n.song);
      EXPECT_EQ(GetCurrentTrackIndex(), n.track);
      EXPECT_TRUE(n.locked) << "told outside the clock's lock: a tick between plays the new list from the old offset";
    }
    EXPECT_EQ(GetCurrentTrackEventList(), gNotices.back().list) << "the last list handed over is the one that stands";
  }
  gTransportRunning = 0;
  gHandedList = Handle();
  gSongTransportHooks = saved;
}

// The take is rendered in passes of the time selection, so while the slot mode is on the cycle
// turns at the selection's end, not at the song's (a bar line, which a slot's notes running on
// past the selection move on): a song cycling at the switch turns there from then on, and one
// played later does. The cycle's own points come back when the mode ends.
TEST_F(ZodaruziWindowWork, WhileTheSlotModeIsOnTheCycleRunsOverTheSelection) {
  const SongTransportHooks saved = gSongTransportHooks;
  gSongTransportHooks.isClockPlayingSong = [](Handle) { return true; };
  const uint8_t cycleMode = gCycleMode;
  const uint32_t playEnd = gPlayEndTick;
  SetCycleStart(1);
  SetCycleStop(1);
  Select(1, uint32_t(14 * Resolution() + 1));  // three bars and a half
  Generate();
  const uint32_t S = gTimeSelection.start.tick, E = gTimeSelection.end.tick;
  gCycleMode = 1;
  gPlayEndTick = ReadU32BE(gCurrentSong + kSongEndTick);
  ASSERT_NE(E, gPlayEndTick);
  ToggleRhythmSlotMode(true);
  EXPECT_EQ(S, gCycleStartPoint.tick);
  EXPECT_EQ(E, gCycleStopPoint.tick) << "a song played from here on turns at the selection's end";
  EXPECT_EQ(E, gPlayEndTick) << "the song cycling now turns at the selection's end";
  SelectPatternSlot(gRhythmSession.slots, 3);
  EXPECT_EQ(E, gCycleStopPoint.tick) << "a slot shown keeps the cycle";
  ToggleRhythmSlotMode(false);
  EXPECT_EQ(1u, gCycleStartPoint.tick);
  EXPECT_EQ(1u, gCycleStopPoint.tick) << "the cycle's points come back when the mode ends";
  gCycleMode = cycleMode;
  gPlayEndTick = playEnd;
  gSongTransportHooks = saved;
}

TEST(RhythmOptions, NumbersOutOfRangeAreClampedWithABeep) {
  SetDefaultRhythmSettings(gRhythmSettings);
  struct Case {
    RhythmOptionValues typed;
    int32_t min, max, tag, percent;
    bool beep;
  } cases[] = {
      {{30, 90, 40, 1, 2, 22, 60, 36, 60, 12, 0xDB60}, 30, 90, 40, 60, false},
      {{0, 200, 150, 1, 1, 22, 0, 36, 60, 12, 0xDB60}, 1, 150, 100, 1, true},
      {{80, 20, 50, 1, 1, 22, 50, 36, 60, 12, 0xDB60}, 80, 80, 50, 50, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.beep, StoreRhythmOptions(c.typed));
    RhythmSettingsView s = RhythmSettings();
    EXPECT_EQ(c.min, s.DensityMin());
    EXPECT_EQ(c.max, s.DensityMax());
    EXPECT_EQ(c.tag, s.TagChance());
    EXPECT_EQ(c.percent, s.LengthPercent());
  }
  SetDefaultRhythmSettings(gRhythmSettings);
}

TEST(SlotStrip, BandsColoursAndStyleNames) {
  // Four variations in a slot 80 pixels high: edges 20, 40 and 60 pixels below the top.
  EXPECT_EQ(20, SlotBandEdge(1, 80, 4));
  EXPECT_EQ(40, SlotBandEdge(2, 80, 4));
  EXPECT_EQ(60, SlotBandEdge(3, 80, 4));
  RGBColor c = GetStyleColor(13, 256);
  EXPECT_EQ((std::vector<int>{0x7000, 0x5000, 0xD000}), (std::vector<int>{c.red, c.green, c.blue}));
  c = GetStyleColor(13, 197);
  EXPECT_EQ(0x7000 * 197 / 256, c.red);
  c = GetStyleColor(-1, 256);
  EXPECT_EQ((std::vector<int>{0xEFFF, 0xEFFF, 0xEFFF}), (std::vector<int>{c.red, c.green, c.blue})) << "no style: grey";
}

TEST_F(ZodaruziWindowWork, APresetFileHoldsTheSettingsAndReplacesAnOlderOne) {
  zarin_test::TempFolder folder;
  FSSpec file;
  OSErr made = PathToSpec(folder.path() + "/Busy", &file);
  ASSERT_TRUE(made == noErr || made == fnfErr) << made;
  RhythmSettings().SetDensityMin(11);
  RhythmSettings().SetStyleMask(0x6000);
  ASSERT_EQ(noErr, WriteRhythmPresetFile(&file));
  RhythmSettings().SetDensityMin(12);
  ASSERT_EQ(noErr, WriteRhythmPresetFile(&file));
  std::ifstream in(folder.path() + "/Busy", std::ios::binary);
  std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(size_t(kRhythmSettingsSize), stored.size());
  uint8_t read[kRhythmSettingsSize];
  ASSERT_EQ(noErr, ReadRhythmSettingsBlock(stored.data(), int32_t(stored.size()), read));
  EXPECT_EQ(12, RhythmSettingsView(read).DensityMin());
  EXPECT_EQ(0x6000u, RhythmSettingsView(read).StyleMask());
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("zarin-tmp")) << "no temporary file is left beside it";
}

std::vector<std::string> gOpenedHelp;
OSStatus RecordHelp(const char* target) {
  gOpenedHelp.push_back(target);
  return noErr;
}

// The window's Help button opens the window's own topic; a command the window does not know
// is left to the program.
TEST_F(ZodaruziWindowWork, HelpOpensTheWindowsTopicAndOtherCommandsPassOn) {
  uint16_t savedPrefs = gHelpPrefs;
  gHelpPrefs = 0;
  SetHelpOpenProc(RecordHelp);
  gOpenedHelp.clear();
  struct Case {
    uint32_t command;
    OSStatus result;
    std::vector<std::string> opened;
  } cases[] = {
      {kNibHelpCommand, noErr, {HelpPageAddress(GetKindHelpTopic(kRhythmToolKind))}},
      {FourCC("what"), eventNotHandledErr, {}},
  };
  for (const Case& c : cases) {
    gOpenedHelp.clear();
    EXPECT_EQ(c.result, RunZodaruziCommand(c.command)) << c.command;
    EXPECT_EQ(c.opened, gOpenedHelp) << c.command;
  }
  EXPECT_NE(0, GetKindHelpTopic(kRhythmToolKind));
  SetHelpOpenProc(OpenWithDesktop);
  gHelpPrefs = savedPrefs;
}

// The presets folder is looked for in the application's support folder first, then in the
// Preferences folder; a preset of either size loads, one of another version changes nothing.
class RhythmPresetFolders : public ZodaruziFixture {
 protected:
  void SetUp() override {
    ZodaruziFixture::SetUp();
    RegisterStandardFolder(kPreferencesFolderType, prefs_.path());
    RegisterStandardFolder(kApplicationSupportFolderType, support_.path());
  }
  void TearDown() override {
    RegisterStandardFolder(kPreferencesFolderType, "");
    RegisterStandardFolder(kApplicationSupportFolderType, "");
    ZodaruziFixture::TearDown();
  }
  static void WritePreset(const std::string& path, const std::vector<uint8_t>& bytes) {
    FSSpec file;
    OSErr made = PathToSpec(path, &file);
    ASSERT_TRUE(made == noErr || made == fnfErr) << made;
    ASSERT_EQ(noErr, FSpCreate(&file, 0, kRhythmPresetFileType, 0));
    FSIORefNum ref = 0;
    ASSERT_EQ(noErr, FSpOpenDF(&file, fsRdWrPerm, &ref));
    SInt32 count = SInt32(bytes.size());
    EXPECT_EQ(noErr, FSWrite(ref, &count, bytes.data()));
    FSClose(ref);
  }
  zarin_test::TempFolder prefs_, support_;
};

TEST_F(RhythmPresetFolders, TheSupportFolderComesFirst) {
  const std::string name = "Vezaze Zodaruzi Presets";
  struct Case {
    bool supportHasFolder;
    std::string expected;
  } cases[] = {
      {false, prefs_.path() + "/" + name},
      {true, support_.path() + "/" + name},
  };
  for (const Case& c : cases) {
    if (c.supportHasFolder) std::filesystem::create_directories(support_.path() + "/" + name);
    EXPECT_EQ(c.expected, RhythmPresetFolderPath()) << c.supportHasFolder;
    EXPECT_TRUE(std::filesystem::is_directory(c.expected));
  }
}

TEST_F(RhythmPresetFolders, EachPresetSizeLoadsAndAnotherVersionChangesNothing) {
  std::vector<uint8_t> current(kRhythmSettingsSize, 0), old(kRhythmSettingsOldSize, 0), other(kRhythmSettingsSize, 0);
  RhythmSettingsView full(current.data());
  full.SetVersion(kRhythmSettingsVersion);
  full.SetDensityMin(33);
  full.SetLengthPercent(70);
  full.SetNoteValueMask(0x30);
  RhythmSettingsView small(old.data());
  small.SetVersion(kRhythmSettingsOldVersion);
  small.SetDensityMin(44);
  small.SetOldNoteValueMask(0x0C);
  RhythmSettingsView foreign(other.data());
  foreign.SetVersion(258);
  foreign.SetDensityMin(55);
  struct Case {
    const char* file;
    std::vector<uint8_t>* bytes;
    OSErr result;
    uint16_t densityMin, lengthPercent;
    uint32_t noteValueMask;
  } cases[] = {
      {"a current", &current, noErr, 33, 70, 0x30},
      {"b old", &old, noErr, 44, 50, 0x0C},
      {"c other", &other, paramErr, 7, 60, 0x123},
  };
  std::string folder = RhythmPresetFolderPath();
  for (const Case& c : cases) WritePreset(folder + "/" + c.file, *c.bytes);
  BuildRhythmPresetPopup(nullptr);
  ASSERT_EQ(3, CountRhythmPresets());
  for (int32_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    RhythmSettings().SetDensityMin(7);
    RhythmSettings().SetLengthPercent(60);
    RhythmSettings().SetNoteValueMask(0x123);
    EXPECT_EQ(c.result != noErr, LoadRhythmPreset(i) != noErr) << c.file;
    EXPECT_EQ(kRhythmSettingsVersion, RhythmSettings().Version()) << c.file;
    EXPECT_EQ(c.densityMin, RhythmSettings().DensityMin()) << c.file;
    EXPECT_EQ(c.lengthPercent, RhythmSettings().LengthPercent()) << c.file;
    EXPECT_EQ(c.noteValueMask, RhythmSettings().NoteValueMask()) << c.file;
  }
}

// A preset chosen from the pop-up that cannot be read says so, naming its file and why;
// the settings stay as they were.
TEST_F(RhythmPresetFolders, AChosenPresetThatCannotBeReadIsReportedByName) {
  SInt16 resources = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));
  ErrorReportHooks savedHooks = gErrorReportHooks;
  gErrorReportHooks = ErrorReportHooks();  // the alert's text is read back, not shown
  std::vector<uint8_t> good(kRhythmSettingsSize, 0);
  RhythmSettingsView(good.data()).SetVersion(kRhythmSettingsVersion);
  std::vector<uint8_t> newer = good, cut(good.begin(), good.begin() + 50), tiny(good.begin(), good.begin() + 7);
  RhythmSettingsView(newer.data()).SetVersion(258);
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a cut short", cut},
      {"b empty", {}},
      {"c newer version", newer},
      {"d seven bytes", tiny},
      {"e version zero", std::vector<uint8_t>(kRhythmSettingsSize, 0)},
  };
  std::string folder = RhythmPresetFolderPath();
  for (const Case& c : cases) WritePreset(folder + "/" + c.file, c.bytes);
  BuildRhythmPresetPopup(nullptr);
  ASSERT_EQ(5, CountRhythmPresets());
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].file);
    const unsigned char kNone[] = "";
    ParamText(kNone, kNone, kNone, kNone);
    RhythmSettings().SetDensityMin(9);
    ChooseRhythmPreset(nullptr, kFirstPresetItem + i);
    std::string said(reinterpret_cast<const char*>(GetParamText(0) + 1), GetParamText(0)[0]);
    EXPECT_EQ(0u, said.find("\"" + std::string(cases[i].file) + "\" could not be read.")) << said;
    EXPECT_NE(std::string::npos, said.find("not a rhythm preset, or it is damaged")) << said;
    EXPECT_EQ(9, RhythmSettings().DensityMin());
  }
  gErrorReportHooks = savedHooks;
  CloseResFile(resources);
}

}  // namespace
}  // namespace zodaruzi_test

namespace style_popup_test {

using namespace fields_test;

class StylePopUp : public FieldsTest {};

// The style pop-up puts the first checked style under the mouse; a release over style 13
// toggles its bit, one over any other style (disabled) changes nothing.
TEST_F(StylePopUp, OnlyStyle13CanBeToggled) {
  BeginPopUpMenu();
  int lh = gPopUp.lineHeight;
  struct Case {
    uint32_t mask;
    int rowsBelow;  // from the first checked style
    uint32_t expected;
  } cases[] = {{(1u << 4) | (1u << 13), 9, 1u << 4},
               {1u << 4, 9, (1u << 4) | (1u << 13)},
               {1u << 4, 1, 1u << 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Point at = At(200, 300);
    Point release = At(at.v + c.rowsBelow * lh + lh / 2, at.h + 5);
    PressAt(at);
    RunScript({Move(release), Up(release)});
    EXPECT_EQ(c.expected, RunStylePopup(c.mask, at));
  }
}

// An item is drawn on its style's colour, its text over it.
TEST_F(StylePopUp, AnItemLiesOnItsStylesColour) {
  BeginPopUpMenu();
  Str255 name = "\x05Swing";
  AddPopUpItem(name);
  SetPortWindowPort(window_);
  Rect cell{20, 20, 36, 220};
  DrawStyleMenuSwatch(13, &cell);
  Point corner = Global(At(cell.bottom - 2, cell.right - 3));
  UInt32 pixel = ScreenPixel(corner.h, corner.v);
  const int expected[3] = {0x70, 0x50, 0xD0};  // style 13's colour, 8 bits a component
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected[k], int((pixel >> (16 - 8 * k)) & 0xFF), 1) << k;
}

}  // namespace style_popup_test

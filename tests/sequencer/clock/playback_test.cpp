// Playback through the clock task on the manual Time Manager clock: order and timing of the
// events of several tracks across tempo changes, looping tracks, child sequences, transpose
// and the drum mute table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/section_reader.h"
#include "song/sections/track_sections.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_routines.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_drum_map.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

double ExactNanos(Handle song, int64_t tick) {
  return TickToSubframesExact(reinterpret_cast<uint8_t*>(*song), tick) *
         gMicrosecondsPerSubframe * 1000.0;
}

TEST_F(ClockTest, TracksPlayInOrderAtTheConductorTimesAcrossTempoChanges) {
  // Each note's key names it; the tick it belongs to is in the table.
  std::map<uint8_t, uint32_t> tickOf;
  std::vector<TestTrack> tracks(3);
  uint8_t key = 20;
  for (uint32_t tick : {1u, 240u, 480u, 959u, 960u, 961u, 1500u, 1920u, 1921u, 2600u}) {
    for (int t = 0; t < 3; ++t) {
      if ((tick + t) % 2 == 0 && tick != 1 && t != 0) continue;
      tracks[t].events.push_back({tick + uint32_t(t), uint8_t(0x90 | t), key, 100, 60});
      tickOf[key] = tick + uint32_t(t);
      ++key;
    }
  }
  Handle song = MakeSong(tracks, {{961, 1800}, {1921, 700}, {2500, 4500}});
  Play(song, 2700);

  std::vector<SentMessage> ons;
  for (const SentMessage& m : gSent)
    if ((m.status & 0xF0) == 0x90 && m.data2 > 0) ons.push_back(m);
  ASSERT_EQ(tickOf.size(), ons.size());
  uint64_t origin = ons.front().nanos;
  ASSERT_EQ(1u, tickOf[ons.front().data1]);
  uint32_t lastTick = 0;
  for (const SentMessage& m : ons) {
    uint32_t tick = tickOf[m.data1];
    EXPECT_LE(lastTick, tick) << "key " << int(m.data1);
    lastTick = tick;
    double expected = ExactNanos(song, tick);
    EXPECT_NEAR(expected, double(m.nanos - origin), 2000.0) << "tick " << tick;
  }
  // Every note ends 60 ticks after it started, at that tick's time.
  for (const SentMessage& m : gSent) {
    if ((m.status & 0xF0) != 0x80) continue;
    uint32_t tick = tickOf[m.data1] + 60;
    EXPECT_NEAR(ExactNanos(song, tick), double(m.nanos - origin), 2000.0) << "off " << tick;
  }
  EXPECT_EQ(ons.size(),
            size_t(std::count_if(gSent.begin(), gSent.end(),
                                 [](const SentMessage& m) { return (m.status & 0xF0) == 0x80; })));
  EXPECT_EQ(0u, gTransportClock.lock.load());
}

TEST_F(ClockTest, LoopingTrackPlaysTicksOneToLengthLessOne) {
  TestTrack loop;
  loop.flags = 0x04 | kTrackLoops;
  loop.length = 5;
  loop.events = {{1, 0x90, 60, 100, 1}, {3, 0x90, 62, 100, 1}, {5, 0x90, 99, 100, 1}};
  Handle song = MakeSong({loop}, {});
  Play(song, 12);
  // Loop of ticks 1..4: the note at 5 never sounds; 60 at song ticks 1, 5, 9; 62 at 3, 7, 11.
  std::vector<uint32_t> expected = {60, 62, 60, 62, 60, 62};
  EXPECT_EQ(expected, NoteOnNotes());
}

TEST_F(ClockTest, SectionsPlayInTurnEachItsRepeatCountAndPatternModeThreeStays) {
  // Section A: ticks 1..8 twice; section B: ticks 21..24 once. The plain track plays notes;
  // the pattern tracks call child sequences (the child of note 60 at ticks 1 and 5, the child
  // of note 70 at ticks 21 and 23).
  TestTrack noteA, noteB;
  noteA.events = {{1, 0x90, 60, 100, 1}};
  noteB.events = {{1, 0x90, 70, 100, 1}};
  TestTrack track;
  track.flags = 0x04 | kTrackLoops;
  track.length = 2000;
  track.events = {{1, 0x90, 60, 100, 1}, {5, 0x90, 62, 100, 1}, {21, 0x90, 70, 100, 1}, {23, 0x90, 72, 100, 1}};
  for (uint8_t mode : {0, 1, 3}) {
    TestTrack t = track;
    if (mode != 0) {
      t.events = {{3, 0x90, 99, 100, 1}};  // passed over: a pattern track plays references only
      t.children = {MakeSong({noteA}, {}), MakeSong({noteB}, {})};
      t.references = {{1, 0, 2}, {5, 0, 2}, {21, 1, 2}, {23, 1, 2}};
    }
    Handle song = MakeSong({t}, {});
    uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
    entry[kTrackPlayMode] = mode;  // taken from the record at play
    Handle sections = MakeSections({{1, 9, 2}, {21, 5, 1}});
    handles.push_back(sections);
    WriteU32BE(entry + kTrackSectionList, sections.id);
    gSent.clear();
    ASSERT_EQ(noErr, PreparePlayback(song, 0));
    ASSERT_EQ(mode, GetTrackPlayState(0)->mode);
    ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
    RunTicks(60);
    RemoveClockTimer();
    // A at song ticks 1 and 9, the track on from 17, B at 21, then on behind it and never A
    // again; in mode 3, A at 1, 9, 17, ... 57.
    std::vector<uint32_t> expected =
        mode == 0   ? std::vector<uint32_t>{60, 62, 60, 62, 70, 72}
        : mode == 1 ? std::vector<uint32_t>{60, 60, 60, 60, 70, 70}
                    : std::vector<uint32_t>(15, 60);
    EXPECT_EQ(expected, NoteOnNotes()) << "mode " << int(mode);
    ReleasePlayback();
  }
}

// A section set to repeat plays its repeats where it stands in the track, then the track
// goes on behind them to its end: what lies before the section plays first, the repeats take
// the place of what follows the section until they are over, and nothing repeats after.
// Each note's key and the song tick it sounds at (from the conductor's times).
TEST_F(ClockTest, ASectionPlaysItsRepeatsThenTheTrackGoesOnBehindThem) {
  TestTrack track;
  track.flags = 0x04 | kTrackLoops;
  track.length = 2000;
  // 50 before the section, 60 and 62 in it (ticks 5..10), 64 where its repeats stand, 70 and
  // 72 behind them.
  track.events = {{2, 0x90, 50, 100, 1},  {5, 0x90, 60, 100, 1},  {8, 0x90, 62, 100, 1},
                  {12, 0x90, 64, 100, 1}, {23, 0x90, 70, 100, 1}, {30, 0x90, 72, 100, 1}};
  struct Case {
    std::vector<std::array<uint32_t, 3>> sections;    // start, span (ticks start..start + span - 2), count
    std::vector<std::pair<uint8_t, uint32_t>> heard;  // key, song tick
  } cases[] = {
      {{{5, 7, 3}}, {{50, 2}, {60, 5}, {62, 8}, {60, 11}, {62, 14}, {60, 17}, {62, 20}, {70, 23}, {72, 30}}},
      {{{5, 7, 1}}, {{50, 2}, {60, 5}, {62, 8}, {64, 12}, {70, 23}, {72, 30}}},
      // A second section whose start lies among the first one's repeats is joined where they
      // end: its ticks 23 and 24, then once more 21..24.
      {{{5, 7, 3}, {21, 5, 2}},
       {{50, 2}, {60, 5}, {62, 8}, {60, 11}, {62, 14}, {60, 17}, {62, 20}, {70, 23}, {70, 27}, {72, 30}}},
      {{{5, 7, 0}},
       {{50, 2}, {60, 5}, {62, 8}, {60, 11}, {62, 14}, {60, 17}, {62, 20}, {60, 23}, {62, 26}, {60, 29}, {62, 32}}},
  };
  for (const Case& c : cases) {
    Handle song = MakeSong({track}, {{20, 900}});  // a tempo change among the repeats
    Handle sections = MakeSections(c.sections);
    handles.push_back(sections);
    WriteU32BE(reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize + kTrackSectionList, sections.id);
    gSent.clear();
    Play(song, 34);
    RemoveClockTimer();
    std::vector<SentMessage> ons;
    for (const SentMessage& m : gSent)
      if ((m.status & 0xF0) == 0x90 && m.data2 > 0) ons.push_back(m);
    std::string what = std::to_string(c.sections.size()) + " sections, count " + std::to_string(c.sections[0][2]);
    ASSERT_EQ(c.heard.size(), ons.size()) << what;
    for (size_t i = 0; i < ons.size(); ++i) {
      EXPECT_EQ(c.heard[i].first, ons[i].data1) << what << ", note " << i;
      EXPECT_NEAR(ExactNanos(song, c.heard[i].second) - ExactNanos(song, c.heard[0].second),
                  double(ons[i].nanos - ons[0].nanos), 2000.0)
          << what << ", key " << int(c.heard[i].first) << " at tick " << c.heard[i].second;
    }
    ReleasePlayback();
  }
}

// A start behind tick 0 finds the section, the repeat and the tick that playing from the
// start reaches there: the notes that follow are the same either way. The track up to tick 4,
// section A (ticks 5..10, three times), then B (21..24, twice) joined at its tick 23 where A's
// repeats end, the track on behind; an endless A keeps every later tick.
TEST_F(ClockTest, AStartInsideTheSectionsPlaysOnAsPlayingFromTheStartWould) {
  TestTrack track;
  track.flags = 0x04 | kTrackLoops;
  track.length = 2000;
  track.events = {{2, 0x90, 50, 100, 1},  {5, 0x90, 60, 100, 1},  {8, 0x90, 62, 100, 1},
                  {21, 0x90, 70, 100, 1}, {23, 0x90, 72, 100, 1}, {40, 0x90, 74, 100, 1},
                  {60, 0x90, 76, 100, 1}};
  struct Case {
    std::vector<std::array<uint32_t, 3>> sections;
    std::vector<uint32_t> starts;
  } cases[] = {{{{5, 7, 3}, {21, 5, 2}}, {3, 6, 11, 12, 17, 18, 19, 21, 22, 23, 24, 26, 30, 45}},
               {{{5, 7, 0}, {21, 5, 1}}, {13, 100}}};
  constexpr uint32_t kTicks = 30;
  for (const Case& c : cases) {
    Handle song = MakeSong({track}, {});
    Handle sections = MakeSections(c.sections);
    handles.push_back(sections);
    WriteU32BE(reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize + kTrackSectionList, sections.id);
    for (uint32_t start : c.starts) {
      ASSERT_EQ(noErr, PreparePlayback(song, 0));
      ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
      RunTicks(start);
      gSent.clear();
      RunTicks(start + kTicks);
      RemoveClockTimer();
      std::vector<uint32_t> fromTheStart = NoteOnNotes();
      ASSERT_FALSE(fromTheStart.empty()) << start;
      ReleasePlayback();
      gSent.clear();
      ASSERT_EQ(noErr, PreparePlayback(song, start));
      // The track keeps its own length: the reset writes no play limit into it.
      EXPECT_EQ(2000u, ReadU32BE(reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize + kTrackTickLength));
      ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, start));
      RunTicks(start + kTicks);
      RemoveClockTimer();
      EXPECT_EQ(fromTheStart, NoteOnNotes()) << "start " << start << " sections " << c.sections.size();
      ReleasePlayback();
    }
  }
}

// The tick where a section's repeats end plays the track's own tick there (or the first tick
// of a section that begins there), not the section's start once more; the editors' mapping of
// a song tick through the sections (the play bars, the repeat the counters and markers show)
// finds at every tick the track tick the clock plays. Bar-long sections at 480 ticks a
// quarter: in 4/4 (1920 a bar) bar 2 twice, in 6/8 (1440 a bar) bar 2 three times, both
// ending their repeats on the bar line at 5761; notes just before, on and after the section's
// start, on the last tick of a pass, on both sides of the repeats end, and on the track's own
// tick 5760, which the repeats take the place of and which never sounds.
TEST_F(ClockTest, AtTheRepeatsEndTheTrackGoesOnFromThatTick) {
  struct Case {
    const char* what;
    std::vector<std::array<uint32_t, 3>> sections;     // start, span, count (MakeSections)
    std::vector<std::pair<uint32_t, uint32_t>> heard;  // event time of the note, song tick
  } cases[] = {
      {"4/4, bar 2 twice",
       {{1921, 1921, 2}},
       {{1920, 1920}, {1921, 1921}, {1922, 1922}, {3840, 3840}, {1921, 3841}, {1922, 3842}, {3840, 5760},
        {5761, 5761}, {5762, 5762}}},
      {"6/8, bar 2 three times",
       {{1441, 1441, 3}},
       {{1440, 1440}, {1441, 1441}, {1442, 1442}, {2880, 2880}, {1441, 2881}, {1442, 2882}, {2880, 4320},
        {1441, 4321}, {1442, 4322}, {2880, 5760}, {5761, 5761}, {5762, 5762}}},
      // A second section from the bar line where the first one's repeats end: its first pass
      // begins there.
      {"4/4, bar 2 twice, then bar 4 twice",
       {{1921, 1921, 2}, {5761, 1921, 2}},
       {{1920, 1920}, {1921, 1921}, {1922, 1922}, {3840, 3840}, {1921, 3841}, {1922, 3842}, {3840, 5760},
        {5761, 5761}, {5762, 5762}, {5761, 7681}, {5762, 7682}}},
  };
  constexpr uint32_t kTicks = 7700, kLength = 20000;
  for (const Case& c : cases) {
    std::map<uint32_t, uint8_t> keyAt;  // a note on each tick the case names, a key each
    TestTrack track;
    track.flags = 0x04 | kTrackLoops;
    track.length = kLength;
    for (const auto& h : c.heard) keyAt.emplace(h.first, uint8_t(20 + keyAt.size()));
    keyAt.emplace(5760, uint8_t(20 + keyAt.size()));
    for (auto [time, key] : keyAt) track.events.push_back({time, 0x90, key, 100, 1});
    Handle song = MakeSong({track}, {});
    uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
    Handle sections = MakeSections(c.sections);
    handles.push_back(sections);
    WriteU32BE(reinterpret_cast<uint8_t*>(*sections) + kSectionSavedLength, kLength);
    WriteU32BE(entry + kTrackSectionList, sections.id);
    gSent.clear();
    Play(song, kTicks);
    RemoveClockTimer();
    std::map<uint32_t, uint32_t> timeOfKey;
    for (auto [time, key] : keyAt) timeOfKey[key] = time;
    std::vector<std::pair<uint32_t, uint32_t>> heard;
    for (const SentMessage& m : gSent)
      if ((m.status & 0xF0) == 0x90 && m.data2 > 0) heard.push_back({timeOfKey[m.data1], m.tick});
    EXPECT_EQ(c.heard, heard) << c.what;
    // The mapping's track tick at every song tick: a note lies there exactly when the clock
    // played it then.
    entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
    for (uint32_t tick = 1; tick <= kTicks; ++tick) {
      const uint32_t mapped = PeekPositionThroughSections(entry, tick).mapped;
      const bool played = std::find(heard.begin(), heard.end(), std::make_pair(mapped, tick)) != heard.end();
      EXPECT_EQ(keyAt.count(mapped) != 0, played) << c.what << ": song tick " << tick << " maps to " << mapped;
    }
    ReleasePlayback();
  }
}

TEST(SectionPlace, ThePlaceAfterSoManyTicks) {
  // Joined: the track's ticks 1..4 (stretch 0), A: start 5, 6 ticks a pass, 3 passes (1), B:
  // start 21, 4 ticks, once, its repeats reached at 23: its ticks 23..24 (2), the track on
  // from 25 (3). Apart: ticks 1..4, A, the track's ticks 23..29 (2), C: start 30, 3 ticks, twice
  // (3), the track on from 36 (4). Empty: a section of no length, the track straight on.
  Handle joined = MakeSections({{5, 7, 3}, {21, 5, 1}});
  Handle apart = MakeSections({{5, 7, 3}, {30, 4, 2}});
  Handle empty = MakeSections({{1, 1, 2}});
  struct Case {
    Handle sections;
    uint32_t played;
    bool stay;
    SectionPlace place;
  } cases[] = {{joined, 0, false, {0, 0, 0}},  {joined, 3, false, {0, 0, 3}},  {joined, 4, false, {1, 0, 0}},
               {joined, 9, false, {1, 0, 5}},  {joined, 10, false, {1, 1, 0}}, {joined, 21, false, {1, 2, 5}},
               {joined, 22, false, {2, 0, 0}}, {joined, 23, false, {2, 0, 1}}, {joined, 24, false, {3, 0, 0}},
               {joined, 45, false, {3, 0, 21}}, {joined, 17, true, {0, 2, 5}}, {joined, 45, true, {0, 7, 3}},
               {apart, 28, false, {2, 0, 6}},  {apart, 29, false, {3, 0, 0}},  {apart, 33, false, {3, 1, 1}},
               {apart, 35, false, {4, 0, 0}},  {apart, 45, false, {4, 0, 10}}, {empty, 7, false, {0, 0, 7}}};
  for (const Case& c : cases) {
    SectionPlace p = PlaceInSections(c.sections, c.played, c.stay);
    std::string at = std::to_string(c.played) + (c.stay ? " staying" : "") +
                     (c.sections == apart ? " apart" : c.sections == empty ? " empty" : " joined");
    EXPECT_EQ(c.place.section, p.section) << at;
    EXPECT_EQ(c.place.repeatsDone, p.repeatsDone) << at;
    EXPECT_EQ(c.place.trackTick, p.trackTick) << at;
  }
  for (Handle h : {joined, apart, empty}) DisposeHandle(h);
}

// The reset before playback: an inactive track has no next event; every track loses its
// pending event; a track with events that shows its own regions has its bend centred (the
// chase that follows puts back the bend in force), the others keep theirs.
TEST_F(ClockTest, TheResetParksInactiveTracksAndCentresTheBend) {
  TestTrack plain, inactive, empty, regions;
  plain.events = inactive.events = regions.events = {{1, 0x90, 60, 100, 1}, {3, 0x90, 61, 100, 1}};
  inactive.flags = 0x04 | kTrackFlagSilent;
  Handle song = MakeSong({plain, inactive, empty, regions}, {});
  uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
  for (int32_t i = 0; i < 4; ++i) {
    uint8_t* e = entry + i * kTrackEntrySize;
    WriteU32BE(e + kTrackPendingWord, 7);
    WriteU16BE(e + kTrackCentre72, 5000);
  }
  entry[3 * kTrackEntrySize + kTrackOutputFlags] |= kTrackOutputSecondRegions;
  ASSERT_EQ(noErr, PreparePlayback(song, 0));
  EXPECT_EQ(kNoCursor, GetTrackPlayState(1)->cursor);
  EXPECT_NE(kNoCursor, GetTrackPlayState(0)->cursor);
  const uint16_t bends[] = {8192, 5000, 5000, 5000};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(0u, ReadU32BE(entry + i * kTrackEntrySize + kTrackPendingWord)) << i;
    EXPECT_EQ(bends[i], ReadU16BE(entry + i * kTrackEntrySize + kTrackCentre72)) << i;
  }
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
  RunTicks(4);
  EXPECT_EQ((std::vector<uint32_t>{60, 60, 61, 61}), NoteOnNotes());  // tracks 0 and 3 only
}

TEST_F(ClockTest, InstrumentTrackFansOutToEveryPartAndProgramsGoToTheFirstOnly) {
  ASSERT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindMidiPort));
  uint8_t* inst = GetInstrumentRecord(0);
  inst[kInstPartMask] = 0x03;
  inst[kInstChannels] = 3;
  inst[kInstChannels + 1] = 5;
  inst[kInstPorts] = 7;
  inst[kInstPorts + 1] = 8;
  WriteU32BE(inst + kInstDriverProcs, kRecorderProc);
  WriteU32BE(inst + kInstDriverProcs + 4, kRecorderProc);
  TestTrack track;
  track.flags = 0x04 | kTrackInstrumentTrack;
  track.events = {{1, 0x90, 60, 100, 2}, {5, 0xC0, 9, 0x80, 0}};
  Handle song = MakeSong({track}, {});
  uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
  entry[kTrackChannelCount] = 1;
  WriteU16BE(entry + kTrackInstruments, 0 << 8);
  Play(song, 8);
  std::vector<std::array<uint8_t, 4>> sent;
  for (const SentMessage& m : gSent) sent.push_back({m.output, m.status, m.data1, m.data2});
  DisposeInstrumentTable();
  std::vector<std::array<uint8_t, 4>> expected = {
      {7, 0x93, 60, 100}, {8, 0x95, 60, 100}, {8, 0x85, 60, 0}, {7, 0x83, 60, 0}, {7, 0xC3, 9, 0}};
  EXPECT_EQ(expected, sent);
}

TEST_F(ClockTest, ChildSequencePlaysForItsLengthFromTheReference) {
  TestTrack childTrack;
  childTrack.events = {{1, 0x91, 40, 90, 1}, {3, 0x91, 41, 90, 1}, {6, 0x91, 42, 90, 1}};
  Handle child = MakeSong({childTrack}, {});
  TestTrack parent;
  parent.children = {child};
  parent.references = {{10, 0, 5}};
  parent.events = {{11, 0x90, 70, 90, 1}};
  Handle song = MakeSong({parent}, {});
  Play(song, 20);
  // The child starts with the reference at song tick 10: its tick 1 at 10, tick 3 at 12; it
  // ends after 5 ticks, so its tick 6 never sounds.
  std::vector<uint32_t> expected = {40, 70, 41};
  EXPECT_EQ(expected, NoteOnNotes());
  EXPECT_FALSE(GetPlayingSongState()->nextActive);
}

// A child sequence that is a link holds only its song's header and empty tracks: it plays the
// open song that carries its id, from the reference and for the reference's length; the open
// song's later edits play in it too, and a link whose song is no longer open plays nothing.
// Taking the open song (before it is removed) or the link's own block (before the link is
// disposed) out of playback stops the link.
TEST_F(ClockTest, ALinkChildPlaysTheOpenSongOfItsId) {
  constexpr uint16_t kLinkedId = 77;
  TestTrack openTrack;
  openTrack.events = {{1, 0x91, 40, 90, 1}, {3, 0x91, 41, 90, 1}, {6, 0x91, 42, 90, 1}};
  Handle open = MakeSong({openTrack}, {});
  Handle link = MakeSong({TestTrack()}, {});
  WriteU16BE(reinterpret_cast<uint8_t*>(*open) + kSongId, kLinkedId);
  WriteU16BE(reinterpret_cast<uint8_t*>(*link) + kSongId, kLinkedId);
  reinterpret_cast<uint8_t*>(*link)[kSongFlags] |= kSongFlagLinked;
  Handle savedTable = gSongHandles;
  int32_t savedCount = gSongCount;
  Handle table = NewHandleClear(4);
  handles.push_back(table);
  WriteU32BE(reinterpret_cast<uint8_t*>(*table), open.id);
  gSongHandles = table;
  gSongCount = 1;
  struct Case {
    const char* what;
    uint16_t id;
    Handle unlink;
    std::vector<uint32_t> expected;
  };
  // The reference at song tick 10 for 5 ticks: the open song's ticks 1 and 3; its 6 never.
  const Case kCases[] = {{"the open song plays", kLinkedId, Handle(), {40, 70, 41}},
                         {"no open song has the id", kLinkedId + 1, Handle(), {70}},
                         {"the open song taken out of playback", kLinkedId, open, {70}},
                         {"the link taken out of playback", kLinkedId, link, {70}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteU16BE(reinterpret_cast<uint8_t*>(*link) + kSongId, c.id);
    TestTrack parent;
    parent.children = {link};
    parent.references = {{10, 0, 5}};
    parent.events = {{11, 0x90, 70, 90, 1}};
    gSent.clear();
    Play(MakeSong({parent}, {}), 9);
    if (c.unlink) {
      ASSERT_EQ(0, TryLockClock(kClockOwnerHolder));
      UnlinkChildSongStates(c.unlink);
      UnlockClock(0);
    }
    RunTicks(20);
    EXPECT_EQ(c.expected, NoteOnNotes());
    RemoveClockTimer();
    ReleasePlayback();
  }
  gSongHandles = savedTable;
  gSongCount = savedCount;
}

// A child sequence's track found again while it plays (its list edited, as from the child
// opened in the editors while the parent plays) goes on from the child's own time, not the
// parent's: the child starts at song tick 10 and is re-sought at its tick 4; its notes at its
// ticks 8 and 12 still sound at song ticks 17 and 21.
TEST_F(ClockTest, AChildTrackFoundAgainWhileItPlaysGoesOnFromItsOwnTime) {
  TestTrack childTrack;
  childTrack.events = {{1, 0x91, 40, 90, 1}, {8, 0x91, 41, 90, 1}, {12, 0x91, 42, 90, 1}};
  Handle child = MakeSong({childTrack}, {});
  TestTrack parent;
  parent.children = {child};
  parent.references = {{10, 0, 50}};
  Play(MakeSong({parent}, {}), 13);
  ASSERT_EQ(std::vector<uint32_t>({40}), NoteOnNotes());
  RequestTrackListReseek(child, 0);
  RunTicks(40);
  std::vector<std::pair<uint8_t, uint32_t>> played;
  for (const SentMessage& m : gSent)
    if ((m.status & 0xF0) == 0x90 && m.data2 > 0) played.push_back({m.data1, m.tick});
  EXPECT_EQ((std::vector<std::pair<uint8_t, uint32_t>>{{40, 10}, {41, 17}, {42, 21}}), played);
}

// A child sequence taken out of playback takes the sequences it started along, and the song
// plays on without them.
TEST_F(ClockTest, AnUnlinkedChildTakesTheSequencesItStartedAlong) {
  TestTrack inner;
  inner.events = {{3, 0x91, 40, 90, 1}, {20, 0x91, 41, 90, 1}};
  TestTrack middle;
  middle.children = {MakeSong({inner}, {})};
  middle.references = {{1, 0, 50}};
  middle.events = {{25, 0x91, 50, 90, 1}};
  Handle child = MakeSong({middle}, {});
  TestTrack parent;
  parent.children = {child};
  parent.references = {{10, 0, 50}};
  parent.events = {{30, 0x90, 70, 90, 1}};
  Play(MakeSong({parent}, {}), 15);
  SongPlayState* started = GetPlayingSongState()->nextActive;
  ASSERT_TRUE(started && started->nextActive) << "the child and the sequence it started play";
  ASSERT_EQ(0, TryLockClock(kClockOwnerHolder));
  UnlinkChildSongStates(child);
  UnlockClock(0);
  EXPECT_FALSE(GetPlayingSongState()->nextActive);
  EXPECT_EQ(nullptr, GetPlayingSongState()->tracks[0]->children[0]);
  RunTicks(40);
  EXPECT_EQ(std::vector<uint32_t>({40, 70}), NoteOnNotes());
}

// A start inside the song keeps the bar, beat and tick counters on the meter's grid (4/4 at
// 480 ticks a beat); the start position is the tick before the first one played.
TEST_F(ClockTest, BeatCountersStartWhereThePlayStarts) {
  struct Case {
    uint32_t start;
    uint32_t bar;
    uint16_t beat, tick;
  };
  const Case cases[] = {{0, 1, 0, 0}, {479, 1, 0, 479}, {480, 1, 1, 0}, {1919, 1, 3, 479},
                        {1920, 2, 0, 0}, {4420, 3, 1, 100}};
  for (const Case& c : cases) {
    Handle song = MakeSong({TestTrack()}, {});
    ASSERT_EQ(noErr, PreparePlayback(song, c.start));
    EXPECT_EQ(c.bar, gTransportClock.bar) << c.start;
    EXPECT_EQ(c.beat, gTransportClock.beatInBar) << c.start;
    EXPECT_EQ(c.tick, gTransportClock.tickInBeat) << c.start;
  }
}

TEST_F(ClockTest, TransposeFoldsKeysIntoRange) {
  struct Case {
    uint8_t note;
    int16_t transpose;
    uint8_t key;
  };
  // The extremes a document may hold fold too (in whole octaves).
  const Case cases[] = {{110, 30, 116}, {10, -20, 2},        {60, 0, 60},
                        {127, 12, 127}, {0, -1, 11},         {0, 32767, 127},
                        {127, -32768, 11}};
  for (const Case& c : cases) {
    gSent.clear();
    ResetNoteOffPool();
    TestTrack t;
    t.events = {{1, 0x90, c.note, 100, 2}};
    Handle song = MakeSong({t}, {});
    ASSERT_EQ(noErr, PreparePlayback(song, 0));
    GetTrackPlayState(0)->transpose = c.transpose;
    ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
    RunTicks(4);
    ASSERT_EQ(2u, gSent.size());
    EXPECT_EQ(c.key, gSent[0].data1) << int(c.note) << " " << c.transpose;
    EXPECT_EQ(c.key, gSent[1].data1) << "the note-off carries the transposed key";
  }
}

// A drum map's per-note flags silence notes only while the track says one is silenced (byte 59,
// 0x04); a map whose notes all sound, as a freshly loaded one, leaves every note playing.
TEST_F(ClockTest, DrumMapMutesNotesAndVelocityOffsetClamps) {
  struct Case {
    const char* what;
    bool filtered;
    std::vector<uint8_t> notes;
  };
  const Case cases[] = {
      {"the track filters by its map", true, {36}},
      {"the map silences nothing", false, {36, 38}},
  };
  for (const Case& c : cases) {
    gSent.clear();
    Handle drum = NewHandleClear(kDrumMapMinimumSize);
    handles.push_back(drum);
    uint8_t* map = reinterpret_cast<uint8_t*>(*drum);
    map[36] = 0x7A;  // the map's header bytes are no note flags
    map[kDrumMapNoteFlags + 36] = kDrumNoteSounds;
    map[kDrumMapNoteFlags + 38] = kDrumNoteMute;
    TestTrack t;
    t.drum = drum;
    t.events = {{1, 0x99, 36, 120, 1}, {2, 0x99, 38, 120, 1}, {3, 0xB9, 7, 100, 0}};
    Handle song = MakeSong({t}, {});
    if (c.filtered) (*song)[kSongHeaderSize + kTrackModeFlags] |= kTrackModeHandlesBit;
    ASSERT_EQ(noErr, PreparePlayback(song, 0));
    GetTrackPlayState(0)->velocityOffset = 40;
    ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
    RunTicks(5);
    RemoveClockTimer();
    std::vector<uint8_t> ons;
    for (const auto& sent : gSent)
      if (sent.status == 0x99) {
        ons.push_back(sent.data1);
        EXPECT_EQ(127, sent.data2) << c.what;
      }
    EXPECT_EQ(c.notes, ons) << c.what;
    ASSERT_FALSE(gSent.empty());
    EXPECT_EQ(0xB9, gSent.back().status) << c.what << ": controllers pass the drum map";
  }
}

TEST_F(ClockTest, MutedTrackSendsNothingButKeepsItsPlace) {
  TestTrack t;
  t.flags = 0;  // does not sound
  t.events = {{1, 0x90, 60, 100, 1}, {2, 0x90, 61, 100, 1}};
  Handle song = MakeSong({t}, {});
  Play(song, 4);
  EXPECT_TRUE(gSent.empty());
}

TEST_F(ClockTest, ADamagedDataRecordEndsTheTrackThere) {
  struct Case {
    uint32_t storedLength;
    bool notePlays;
  };
  // Zero, shorter than a data record's header and trailer, or past the list: the track stops
  // at the record; a whole record is stepped over.
  const Case cases[] = {{0, false}, {14, false}, {36, false}, {4000, false}, {38, true}};
  for (const Case& c : cases) {
    gSent.clear();
    TestTrack t;
    t.events = {{10, 0xB0, 1, 50, 0}, {30, 0x90, 60, 100, 5}};
    Handle song = MakeSong({t}, {});
    uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
    Handle events(ReadU32BE(entry + kTrackEventList));
    // controller (8), data record (38), note (14), end (14)
    std::vector<uint8_t> list(8 + 38 + 14 + kEndRecordSize, 0);
    FillShortEvent(list.data(), 10, 0xB0, 1, 50);
    FillVariableEvent(list.data() + 8, 20, 38);
    WriteU32BE(list.data() + 8 + kEventVariableLength, c.storedLength);
    // The record's bytes hold what a walk that trusts a short length would take for a note.
    FillLongEvent(list.data() + 8 + 14, 25, 0x90, 61, 100, 5);
    FillLongEvent(list.data() + 46, 30, 0x90, 60, 100, 5);
    SetHandleSize(events, Size(list.size()));
    ASSERT_EQ(MemError(), noErr);
    std::memcpy(*events, list.data(), list.size());
    WriteU32BE(entry + kTrackEventBytes, uint32_t(list.size()));
    Play(song, 60);
    ASSERT_FALSE(gSent.empty()) << c.storedLength;
    EXPECT_EQ(gSent[0].status, 0xB0) << c.storedLength;
    EXPECT_EQ(NoteOnNotes(), c.notePlays ? std::vector<uint32_t>{60} : std::vector<uint32_t>{})
        << c.storedLength;
    RemoveClockTimer();
    ReleasePlayback();
  }
}

TEST_F(ClockTest, TimeCodeDropsFramesZeroAndOneExceptEveryTenthMinute) {
  gSmpteRateCode = 2;
  BuildTempoTables();
  SelectTickRoutine();
  struct Case {
    uint8_t start[4];
    uint8_t end[4];
  };
  const Case cases[] = {{{0, 0, 59, 29}, {0, 1, 0, 2}}, {{0, 9, 59, 29}, {0, 10, 0, 0}},
                        {{0, 59, 59, 29}, {1, 0, 0, 0}}};
  for (const Case& c : cases) {
    std::copy(c.start, c.start + 4, gTransportClock.timeCode);
    gTransportClock.frameAccumulator = 0;
    AdvanceTimeCode(80u << 16, true);
    EXPECT_EQ(0, std::memcmp(c.end, gTransportClock.timeCode, 4)) << int(c.start[1]);
  }
  // A tick longer than a frame advances every frame it spans.
  std::fill(gTransportClock.timeCode, gTransportClock.timeCode + 4, 0);
  AdvanceTimeCode(3u * (80u << 16) + 5, false);
  EXPECT_EQ(3, gTransportClock.timeCode[3]);
}

}  // namespace

// The export of a track range as a Standard MIDI File, read back by the program's own import:
// what lies in the range comes back at the same places, what lies outside stays out.
#include "song/smf/smf_writer.h"

#include "song/conductor/conductor_map.h"
#include "tests/song/smf/smf_fixture.h"

inline bool operator==(const SeenEvent& a, const SeenEvent& b) {
  return a.tick == b.tick && a.status == b.status && a.d1 == b.d1 && a.d2 == b.d2 && a.d3 == b.d3 &&
         a.duration == b.duration && a.data == b.data;
}

namespace {

using SmfWriterTest = SmfTest;

Bytes Message(uint32_t delta, const Bytes& bytes) {
  Bytes out = Vlq(delta);
  Append(&out, bytes);
  return out;
}

// Two tracks over five bars at 480 ticks a quarter, 6/8 then 3/4 from bar 3, where the tempo
// changes too.
Bytes SourceSong() {
  Bytes conductor = Message(0, Meta(0x58, {6, 3, 24, 8}));
  Append(&conductor, Message(0, Tempo(500000)));
  Append(&conductor, Message(2880, Tempo(400000)));
  Append(&conductor, Message(0, Meta(0x58, {3, 2, 24, 8})));  // 3/4 from bar 3
  Append(&conductor, Message(0, EndOfTrack()));
  Bytes lead = Message(0, Text(0x03, "Lead"));
  Append(&lead, Message(0, {0xC0, 12}));
  for (int i = 0; i < 16; ++i) {  // a ramp, one note every 300 ticks, each 20 longer
    Append(&lead, Message(i == 0 ? 0 : 300 - uint32_t(100 + 20 * (i - 1)), {0x90, uint8_t(48 + i), uint8_t(40 + 5 * i)}));
    Append(&lead, Message(uint32_t(100 + 20 * i), {0x80, uint8_t(48 + i), uint8_t(10 + i)}));
  }
  Append(&lead, Message(0, EndOfTrack()));
  // The bass plays one key again where it stops, controllers, a bend and a system-exclusive
  // message inside the range.
  Bytes bass = Message(0, Text(0x03, "Bass"));
  Append(&bass, Message(1200, {0x91, 36, 90}));
  Append(&bass, Message(480, {0x81, 36, 30}));
  Append(&bass, Message(0, {0x91, 36, 91}));
  Append(&bass, Message(0, {0xB1, 7, 100}));
  Append(&bass, Message(240, {0xE1, 0x10, 0x50}));
  Append(&bass, Message(0, {0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0xF7}));
  Append(&bass, Message(240, {0x81, 36, 31}));
  Append(&bass, Message(0, {0xD1, 77}));
  Append(&bass, Message(0, EndOfTrack()));
  return File({Header(1, 3, 480), Chunk("MTrk", conductor), Chunk("MTrk", lead), Chunk("MTrk", bass)});
}

TEST_F(SmfWriterTest, ARangeOfTracksReadsBackAsItWasMovedToTheFileStart) {
  ASSERT_EQ(noErr, Import(SourceSong(), 0, "Source.mid"));
  ASSERT_EQ(2, GetSongTrackCount());
  struct Case {
    uint32_t start, end;
    std::vector<int32_t> tracks;
  } cases[] = {
      {1, 7201, {0, 1}},     // the whole song
      {961, 3841, {1, 0}},   // from a note's start, the bass first
      {1000, 2401, {0}},     // a note that sounded before the range is left out
      {2881, 5761, {0, 1}},  // from the meter and tempo change
  };
  for (const Case& c : cases) {
    ASSERT_EQ(noErr, Import(SourceSong(), 0, "Source.mid"));
    std::vector<std::vector<SeenEvent>> want;
    for (int32_t t : c.tracks) {
      want.push_back({});
      for (SeenEvent e : Events(t))
        if (e.tick >= c.start && e.tick < c.end) {
          e.tick = e.tick - c.start + 1;
          want.back().push_back(e);
        }
    }
    ConductorState atStart;  // a meter counts from the tick after its own
    GetConductorStateAtInSong(int32_t(c.start) + 1, gCurrentSong, &atStart);
    FSSpec file;
    const std::string path = folder_.File("Range " + std::to_string(c.start) + ".mid");
    PathToSpec(path, &file);  // fnfErr: the file is new
    ASSERT_EQ(noErr, WriteTrackRangeMidiFile(&file, c.tracks.data(), int32_t(c.tracks.size()), c.start, c.end));

    ASSERT_EQ(noErr, ImportPath(path)) << c.start;
    ASSERT_EQ(int32_t(c.tracks.size()), GetSongTrackCount());
    for (size_t i = 0; i < c.tracks.size(); ++i) {
      EXPECT_EQ(c.tracks[i] == 0 ? "Lead" : "Bass", TrackName(int32_t(i))) << c.start;
      EXPECT_EQ(want[i], Events(int32_t(i))) << "track " << c.tracks[i] << " from " << c.start;
    }
    SongHeaderView song(gCurrentSong);
    EXPECT_EQ(atStart.beatsPerBar, song.BeatsPerBar()) << c.start;
    EXPECT_EQ(atStart.ticksPerBeat, song.TicksPerBeat()) << c.start;
    EXPECT_EQ(atStart.tempo & 0xFFFF, song.Tempo()) << c.start;
    ConductorState later;
    GetConductorStateAtInSong(int32_t(2881 - c.start + 1 + 1), gCurrentSong, &later);
    if (c.start < 2881 && c.end > 2881) {
      EXPECT_EQ(1500u, later.tempo & 0xFFFF) << "the tempo change inside the range, from " << c.start;
      EXPECT_EQ(3, later.beatsPerBar) << "the meter change inside the range, from " << c.start;
    }
  }
  // Where the bass plays its key again as it stops, the note-off comes first in the file.
  const std::string bytes = zarin_test::ReadWholeFile(folder_.File("Range 1.mid"));
  const size_t off = bytes.find(std::string{'\x81', 36, 30}), on = bytes.find(std::string{'\x91', 36, 91});
  ASSERT_NE(std::string::npos, off);
  ASSERT_NE(std::string::npos, on);
  EXPECT_EQ(off + 4, on) << "no time between them";
}

// Notes of keys 50..55 only: what a selection of those pitches takes.
bool KeepKeysFiftyToFiftyFive(const uint8_t* e) {
  return SeqEventKind(e) == kKindNote && e[kEventData1] >= 50 && e[kEventData1] <= 55;
}

TEST_F(SmfWriterTest, AFilterKeepsOnlyTheRecordsItTakes) {
  ASSERT_EQ(noErr, Import(SourceSong(), 0, "Source.mid"));
  std::vector<SeenEvent> want;
  for (SeenEvent e : Events(0))
    if (e.status == 0x90 && e.d1 >= 50 && e.d1 <= 55) want.push_back(e);
  ASSERT_EQ(6u, want.size());
  FSSpec file;
  const std::string path = folder_.File("Keys.mid");
  PathToSpec(path, &file);
  const int32_t lead[] = {0};
  ASSERT_EQ(noErr, WriteTrackRangeMidiFile(&file, lead, 1, 1, 7201, KeepKeysFiftyToFiftyFive));
  ASSERT_EQ(noErr, ImportPath(path));
  EXPECT_EQ(want, Events(0)) << "the program change and the other keys are left out";
}

TEST_F(SmfWriterTest, NothingIsWrittenForAnEmptyRangeOrNoTrack) {
  ASSERT_EQ(noErr, Import(SourceSong(), 0, "Source.mid"));
  FSSpec file;
  const std::string path = folder_.File("Empty.mid");
  PathToSpec(path, &file);
  const int32_t none[] = {5}, lead[] = {0};
  EXPECT_EQ(paramErr, WriteTrackRangeMidiFile(&file, lead, 1, 500, 500));
  EXPECT_EQ(paramErr, WriteTrackRangeMidiFile(&file, none, 1, 1, 500));
  EXPECT_NE(noErr, PathToSpec(path, &file)) << "no file was made";
}

}  // namespace

// Doubled-note removal on a real song's track: which note-ons of a group count as doubles, by
// the tolerance, the time selection and the copy filter; and on the planetblupi tunes' tracks
// with every note played twice, the second time a little later on another channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "performance/zodaruzi/doubled_notes.h"
#include "song/events/seq_event.h"
#include "tests/editing/clear/range_edit_fixture.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

using range_edit_test::Ctl;
using range_edit_test::Ev;
using range_edit_test::Note;

class DoubledNotes : public RangeEditTest {
 protected:
  void TearDown() override {
    gDoubledNoteWindow = 0;
    RangeEditTest::TearDown();
  }
  std::string Remove(const std::vector<Ev>& events, uint8_t window, uint32_t start, uint32_t end) {
    Fill(0, events);
    gDoubledNoteWindow = window;
    Select(start, end);
    RemoveDoubledNotes();
    return Rows(0);
  }
};

Ev NoteOn(uint32_t t, uint8_t pitch, uint8_t channel = 0, uint16_t d = 50) {
  return Ev{t, uint8_t(0x90 | channel), d, pitch, 100};
}

TEST_F(DoubledNotes, KeepTheFirstOfEachGroupWithinTheWindow) {
  struct Case {
    const char* what;
    std::vector<Ev> events;
    uint8_t window;
    const char* rows;
  } cases[] = {
      // 102 lies within 2 of 100; 104 is 4 from the kept 100 and becomes the new reference,
      // so 106 goes as well.
      {"a run of four, window 2", {NoteOn(100, 60), NoteOn(102, 60), NoteOn(104, 60), NoteOn(106, 60)}, 2,
       "100:n/50 104:n/50"},
      {"window 0: only the very same tick", {NoteOn(100, 60), NoteOn(100, 60), NoteOn(101, 60)}, 0,
       "100:n/50 101:n/50"},
      {"another pitch is no double", {NoteOn(100, 60), NoteOn(100, 61), NoteOn(101, 60, 0, 20)}, 1,
       "100:n/50 100:n/50"},
      {"the channel does not matter", {NoteOn(200, 64, 0), NoteOn(200, 64, 9)}, 0, "200:n/50"},
      {"other events stay", {NoteOn(300, 60), Ctl(300), NoteOn(300, 60)}, 0, "300:n/50 300:b0"},
      {"a reference is kept, not moved by later doubles", {NoteOn(100, 50), NoteOn(103, 50), NoteOn(105, 50)}, 3,
       "100:n/50 105:n/50"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rows, Remove(c.events, c.window, 1, 100000)) << c.what;
}

TEST_F(DoubledNotes, EventsOutsideTheSelectionAreNeverDeleted) {
  // The selection starts at 150: the note at 100 is not in it, so it is no reference either.
  EXPECT_EQ("100:n/50 150:n/50 400:n/50 400:n/50",
            Remove({NoteOn(100, 60), NoteOn(150, 60), NoteOn(151, 60), NoteOn(400, 60), NoteOn(400, 60)}, 2, 150, 400));
}

TEST_F(DoubledNotes, EventsTheCopyFilterRejectsAreKeptAndAreNoReference) {
  // The filter takes channel 1 only: the channel-0 notes stay and do not make the channel-1
  // note at 101 a double.
  gCopyFilterProc = [] { return int32_t(gEventChannel == 1); };
  EXPECT_EQ("100:n/50 100:n/50 101:n/50",
            Remove({NoteOn(100, 60, 0), NoteOn(100, 60, 0), NoteOn(101, 60, 1), NoteOn(102, 60, 1)}, 2, 1, 1000));
  gCopyFilterProc = nullptr;
}

TEST_F(DoubledNotes, EachRemovalStartsWithAnEmptyTable) {
  Remove({NoteOn(500, 60)}, 0, 1, 1000);
  // The note kept at 500 by the first removal is no reference for the second.
  EXPECT_EQ("500:n/50", Remove({NoteOn(500, 60)}, 0, 1, 1000));
}

using edit_test::Event;

// No two notes of one pitch start within `apart` ticks of each other.
bool PitchesApart(const std::vector<Event>& notes, uint32_t apart) {
  std::vector<std::pair<uint8_t, uint32_t>> starts;
  for (const Event& e : notes) starts.emplace_back(e.data1, e.tick);
  std::sort(starts.begin(), starts.end());
  for (size_t i = 1; i < starts.size(); ++i)
    if (starts[i].first == starts[i - 1].first && starts[i].second - starts[i - 1].second <= apart) return false;
  return true;
}

std::vector<std::tuple<uint32_t, uint8_t, uint8_t, uint16_t>> Sorted(const std::vector<Event>& events) {
  std::vector<std::tuple<uint32_t, uint8_t, uint8_t, uint16_t>> rows;
  for (const Event& e : events) rows.emplace_back(e.tick, e.status, e.data1, e.duration);
  std::sort(rows.begin(), rows.end());
  return rows;
}

class DoubledNotesInSongs : public edit_test::EditSongTest {};

// Each note of a tune's track played again 0..2 ticks later on the next channel, the window 2,
// the middle half of the track selected: the doubles of the notes inside the selection go, and
// nothing else (the notes themselves, the doubles outside, a double whose note lies before the
// selection: that note is no reference).
TEST_F(DoubledNotesInSongs, TheDoublesOfATunesNotesGoAndNothingElse) {
  const std::vector<std::string> files = edit_test::MusicFiles();
  if (files.empty()) GTEST_SKIP() << edit_test::kMusicFolder << " (planetblupi-music-midi) holds no MIDI files";
  constexpr uint8_t kWindow = 2;
  int32_t tracks = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_EQ(noErr, ImportFile(file));
    for (int32_t track = 0; track < TrackCount(); ++track) {
      UseTrack(track);
      std::vector<Event> notes;
      for (const Event& e : TrackEvents())
        if ((e.status & 0xF0) == 0x90) notes.push_back(e);
      // A track with notes of one pitch this close holds doubles of its own: left out.
      if (notes.size() < 8 || !PitchesApart(notes, 2 * kWindow)) continue;
      const uint32_t from = notes[notes.size() / 4].tick, to = notes[3 * notes.size() / 4].tick;
      std::vector<Event> played = notes, kept = notes;
      for (size_t i = 0; i < notes.size(); ++i) {
        Event twice = notes[i];
        twice.tick += uint32_t(i % (kWindow + 1));
        twice.status = uint8_t(0x90 | ((notes[i].status + 1) & 0x0F));
        played.push_back(twice);
        if (!(notes[i].tick >= from && twice.tick < to)) kept.push_back(twice);
      }
      std::stable_sort(played.begin(), played.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
      SetTrackEvents(played);
      gDoubledNoteWindow = kWindow;
      SelectTime(from, to);
      RemoveDoubledNotes();
      gDoubledNoteWindow = 0;
      EXPECT_EQ(Sorted(kept), Sorted(TrackEvents())) << "track " << track;
      ++tracks;
    }
  }
  EXPECT_GT(tracks, 0) << "no track of the tunes could be doubled";
}

}  // namespace

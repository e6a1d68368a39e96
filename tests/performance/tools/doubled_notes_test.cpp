// Doubled-note removal on a real song's track: which note-ons of a group count as doubles, by
// the tolerance, the time selection and the copy filter.
#include <gtest/gtest.h>

#include "performance/zodaruzi/doubled_notes.h"
#include "tests/editing/clear/range_edit_fixture.h"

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

}  // namespace

// A song saved with a note-off record that closed no note between its notes (older recordings
// of a key held as Record began kept one), opened in the real program: the main editor draws
// the notes after that record as well as those before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/memory.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "tests/shell/program/main_editor_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/song/documents/document_fixture.h"

namespace {

using namespace program_test;

struct PlacedNote {
  uint32_t tick;
  int pitch;
};

class StrayNoteOff : public doc_test::DocumentTest {
 protected:
  // The X server is started before the document fixture, so a machine without one skips the test.
  // documentsSetUp records that the base SetUp ran, because TearDown still runs after a skip and
  // must not tear down a fixture that was never set up.
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    doc_test::DocumentTest::SetUp();
    documentsSetUp = true;
  }
  void TearDown() override {
    // Stops the program if an assertion ended the test while it was still running.
    if (program.Alive()) program.Terminate();
    if (documentsSetUp) doc_test::DocumentTest::TearDown();
  }
  XServer x;
  zarin_test::TempFolder home;
  Program program;
  bool documentsSetUp = false;
};

TEST_F(StrayNoteOff, TheNotesAfterABareNoteOffAreDrawn) {
  const uint32_t quarter = uint32_t(gTicksPerQuarter);
  // Six notes, one quarter apart from tick 1. Each lasts half a quarter (see the add calls below),
  // so no two overlap.
  const std::vector<PlacedNote> notes = {{1, 60}, {1 + quarter, 62}, {1 + 2 * quarter, 64},
                                         {1 + 3 * quarter, 65}, {1 + 4 * quarter, 67}, {1 + 5 * quarter, 69}};
  MakeSong(0, 1);
  SetCurrentTrackIndex(0);
  std::vector<uint8_t> bytes;
  // Appends one long event with velocity 100 to the track's raw bytes.
  auto add = [&](uint32_t tick, uint8_t status, uint8_t key, uint16_t duration) {
    size_t at = bytes.size();
    bytes.resize(at + kLongEventSize);
    FillLongEvent(&bytes[at], tick, status, key, 100, duration);
  };
  for (size_t i = 0; i < notes.size(); ++i) {
    add(notes[i].tick, 0x90, uint8_t(notes[i].pitch), uint16_t(quarter / 2));
    // Written only after the third note (pitch 64), at that note's end. Key 50 is none of the
    // song's pitches, so this note-off closes no note.
    if (i == 2) add(notes[i].tick + quarter / 2, 0x80, 50, 1);  // the note-off that closed nothing
  }
  ASSERT_EQ(noErr, doc_test::PutCurrentTrackEvents(std::move(bytes)));
  // Eight quarters reach past the last note, which ends five and a half quarters after tick 1.
  SetSongEndTick(8 * quarter);
  ASSERT_EQ(noErr, Save("stray.msd"));

  const std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  ASSERT_TRUE(program.Start({Path("stray.msd")}, SessionEnvironment(x, home, dumpFile), errors));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  EditorView v = WaitForDrawnView(x, program, dumpFile);
  ASSERT_TRUE(v.valid) << "the editor shows no notes where the dump puts them\n"
                       << program.Dump(dumpFile) << zarin_test::ReadWholeFile(errors);
  const EditorPaneView& pane = v.panes.front();
  const Box area = EventArea(v, pane);
  // The editor draws at its next update: looked at again until every note shows.
  std::string missing;
  // Looks again every half second, up to kProgramWait. The list kept from the last look is what
  // the expectation below reports.
  for (double waited = 0; waited < kProgramWait; waited += 0.5) {
    missing.clear();
    EditorPicture picture(x, v);
    for (const PlacedNote& n : notes) {
      Box b = NoteBox(v, pane, n.tick, quarter / 2, n.pitch);
      // Both corners must lie inside the event area; otherwise the pixel read below would fall
      // outside the pane.
      ASSERT_TRUE(area.Holds(b.left, b.top) && area.Holds(b.right - 1, b.bottom - 1))
          << "note " << n.pitch << " lies outside the pane\n" << program.Dump(dumpFile);
      // Only the centre pixel is read. A note counts as drawn when that colour is one of the
      // view's note colours.
      uint32_t c = picture.At((b.left + b.right - 1) / 2, (b.top + b.bottom) / 2);
      if (std::find(std::begin(v.colours), std::end(v.colours), c) == std::end(v.colours))
        missing += " " + std::to_string(n.pitch) + " at " + std::to_string(n.tick);
    }
    if (missing.empty()) break;
    usleep(500000);
  }
  EXPECT_EQ("", missing) << "notes not drawn (pitch at tick)\n" << zarin_test::ReadWholeFile(errors);
  program.Terminate();
}

}  // namespace

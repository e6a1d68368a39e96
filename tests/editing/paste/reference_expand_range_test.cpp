// Expanding the sequence references in the time selection (Edit item 16): which references are
// expanded, each of them once, and what the command leaves in the track.
#include "editing/clipboard/paste.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_table.h"
#include "song/model/child_sequences.h"
#include "song/model/track_selection.h"
#include "tests/editing/clipboard/clipboard_fixture.h"
#include "tests/song/sequence_references/reference_fixture.h"

using clip_test::CountedAlerts;
using clip_test::Ev;
using clip_test::gAlerts;
using clip_test::Note;
using clip_test::Reference;

namespace {

class ReferenceRangeExpansion : public ClipboardFixture {
 protected:
  // Track 1 has song 1 as its child 0, whose only track plays two notes (the child is a copy
  // of the song as it was when attached).
  void SetUp() override {
    ClipboardFixture::SetUp();
    AddSongInSlot(1, 1);
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(clip_test::Bytes({Note(1, 10, 50), Note(50, 10, 51)}));
    SelectSongIndex(0);
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(1));
    ASSERT_EQ(0, SetChildCount(1));
    ASSERT_EQ(0, AttachSongAsChild(true, 1, 0));
  }
};

// Two references to the same child at the same time each bring the child in once; references
// outside the selection are left as they are.
TEST_F(ReferenceRangeExpansion, EachReferenceInTheSelectionIsExpandedOnce) {
  SetEvents(1, {Reference(50, 20), Reference(100, 200), Reference(100, 200), Reference(1000, 200)});
  SelectOnly(1);
  SetTimeRange(100, 1000);
  ExpandReferencesInSelection();
  EXPECT_EQ((std::vector<Ev>{Reference(50, 20), Reference(100, 200), Reference(100, 200), Note(100, 10, 50),
                             Note(100, 10, 50), Note(149, 10, 51), Note(149, 10, 51), Reference(1000, 200)}),
            EventsOf(1));
}

// Undo gives the song back as it was, Redo the expansion.
TEST_F(ReferenceRangeExpansion, UndoGivesTheSongBackAndRedoTheExpansion) {
  SetEvents(1, {Note(10, 10), Reference(100, 200)});
  SelectOnly(1);
  SetTimeRange(1, 1000);
  StoreSelectionInSong();  // the step keeps the selection in the song, as a change of song does
  refs_test::ExpectUndoAndRedo(ExpandReferencesInSelection);
}

// Wherever memory runs out while a reference is expanded, the failure is reported once.
TEST_F(ReferenceRangeExpansion, ARunOutOfMemoryIsReportedOnce) {
  ASSERT_EQ(noErr, CreateInstrumentTable(8, 0));
  CountedAlerts alerts;
  uint64_t budget = GetMemoryBudget();
  OSErr err = memFullErr;
  for (uint64_t room = 0; err != noErr && room < 256 * 1024; room += 64) {
    SCOPED_TRACE(room);
    SetEvents(1, {Reference(100, 200)});
    SelectOnly(1);
    gAlerts = 0;
    SetMemoryBudget(GetMemoryInUse() + room);
    err = ExpandSequenceReference(0, 100, 200);
    SetMemoryBudget(budget);
    EXPECT_LE(gAlerts, 1) << "one failure, " << gAlerts << " alerts";
    if (err != noErr) { EXPECT_EQ(1, gAlerts) << "the failure was not reported"; }
    gInsufficientMemoryShown = 0;
  }
  EXPECT_EQ(noErr, err);
  EXPECT_EQ((std::vector<Ev>{Reference(100, 200), Note(100, 10, 50), Note(149, 10, 51)}), EventsOf(1));
  DisposeInstrumentTable();
}

}  // namespace

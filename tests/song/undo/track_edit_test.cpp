// The track-edit brackets against a busy engine, the play cursor after an edit, taking a
// matching event out for step entry, and the playback reset after an edit.
#include <chrono>
#include <thread>

#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_tempo.h"
#include "application/app/program_hooks.h"
#include "song/documents/playback_reset.h"
#include "song/events/step_entry_events.h"
#include "song/events/time_selection.h"
#include "song/model/song_copies.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/transport_hooks.h"
#include "undo_fixture.h"

using undo_test::Events;

namespace {

// Fixture for the track-edit tests: each test starts on track 0 of the current song, whose list
// holds events at ticks 100, 480 and 960.
class TrackEditTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    InstallProgramHooks();
    // The wait limit is a global that some tests shorten, so it is saved here and put back in
    // TearDown.
    savedLimit_ = gTrackEditWaitLimit;
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(Events({{100, 0x90, 60}, {480, 0xB0, 7}, {960, 0x90, 62}}));
  }
  void TearDown() override {
    gTrackEditWaitLimit = savedLimit_;
    // Tests here move the locate point and set transport flags, so tick 1 and a zero flag word are
    // put back after each one.
    gLocatePoint.tick = 1;
    gTransportFlagWord = 0;
    UndoFixture::TearDown();
  }
  uint32_t savedLimit_ = 0;
};

// With the engine kept busy, BeginTrackEdit gives up and returns kEngineNoAnswerText, yet the
// track is still marked as editing.
TEST_F(TrackEditTest, TheWaitForABusyEngineEndsAfterItsLimit) {
  gSectionMode = 1;
  gEngineBusyByte = 1;
  gTrackEditWaitLimit = 30000;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kEngineNoAnswerText, BeginTrackEdit());
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that a limit of 30000 made the call really wait, and the upper bound
  // shows that the wait stopped.
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
}

// A second thread clears the busy byte after 5 ms, so BeginTrackEdit ends its wait with noErr. The
// engine flag that was set on the track is cleared.
TEST_F(TrackEditTest, TheWaitEndsWhenTheEngineLeavesTheTrack) {
  gSectionMode = 1;
  gEngineBusyByte = 1;
  gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagEngine;
  std::thread engine([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gEngineBusyByte = 0;
  });
  EXPECT_EQ(noErr, BeginTrackEdit());
  // Joined before the flags are read, so the thread has finished writing the busy byte.
  engine.join();
  EXPECT_TRUE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
  EXPECT_FALSE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEngine);
}

// Outside section mode the busy byte is ignored, and an editing mark that is already set is
// cleared.
TEST_F(TrackEditTest, OutsideSectionModeTheTrackIsNotMarked) {
  gEngineBusyByte = 1;  // never waited for outside section mode
  gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagEditing;
  EXPECT_EQ(noErr, BeginTrackEdit());
  EXPECT_FALSE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
}

// The cursor is one past the byte offset of the first event at or after the song position. The 480
// case gives 15, so the first record is 14 bytes. The 500 case gives 23, so the 0xB0 record is 8
// bytes. Position 1 lands on the tick-100 event (1), and 500 and 960 both land on the event at 960
// (23). At 961 nothing is left: the cursor is 0, and the at-end and engine flags are set.
TEST_F(TrackEditTest, TheEndRelocatesThePlayCursorAtTheSongPosition) {
  const struct {
    uint32_t position;
    uint32_t cursor;  // offset + 1, 0 none
  } cases[] = {{1, 1}, {480, 15}, {500, 23}, {960, 23}, {961, 0}};
  for (const auto& c : cases) {
    gLocatePoint.tick = c.position;
    // Cleared for each case, so the cursor and flags come only from this EndTrackEdit.
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
    gCurrentTrack[kTrackPlayFlags] = 0;
    EndTrackEdit();
    EXPECT_EQ(c.cursor, ReadU32BE(gCurrentTrack + kTrackPlayCursorStart)) << c.position;
    uint8_t atEnd = kTrackPlayFlagAtEnd | kTrackPlayFlagEngine;
    EXPECT_EQ(c.cursor == 0 ? atEnd : 0, gCurrentTrack[kTrackPlayFlags] & atEnd) << c.position;
  }
}

// On a top-level song EndTrackEdit clears the edited-while-playing bit. With the linked flag set
// and child index 0, it sets the bit instead.
TEST_F(TrackEditTest, TheEndMarksAnEditedLinkChild) {
  gCurrentSong[kSongFlags] |= kSongFlagEditedWhilePlaying;
  EndTrackEdit();  // a top-level song: the bit is cleared
  EXPECT_FALSE(gCurrentSong[kSongFlags] & kSongFlagEditedWhilePlaying);
  gCurrentSong[kSongFlags] |= kSongFlagLinked;
  gCurrentChildIndex = 0;
  EndTrackEdit();
  EXPECT_TRUE(gCurrentSong[kSongFlags] & kSongFlagEditedWhilePlaying);
  // These globals are restored so that later tests see a top-level song again.
  gCurrentChildIndex = -1;
  gCurrentSong[kSongFlags] = 0;
}

// Song 0's track 1 gets a third cell holding a second link to song 1. Editing through one link, in
// section mode with link following off, must leave track 1 marked when it is reached through the
// other link. Track 0 stays unmarked.
TEST_F(TrackEditTest, InSectionModeEveryOtherLinkToTheSongIsMarkedToo) {
  BuildSongs();
  SelectSong(song0_);
  SetCurrentTrackIndex(1);
  ASSERT_EQ(0, SetChildCount(3));
  ASSERT_EQ(0, AttachSongAsChild(false, 1, 2));  // a second link to song 1
  gSectionMode = 1;
  gSectionModeSong = song0_;
  // Link following is saved and restored at the end, since it is a global that other tests read.
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  SelectSong(song0_);
  SetCurrentTrackIndex(1);
  ASSERT_TRUE(SelectChildSequence(1));
  Handle first = gCurrentSongHandle;
  SetCurrentTrackIndex(1);
  EXPECT_EQ(noErr, BeginTrackEdit());
  EXPECT_TRUE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
  // Confirms that child 1 resolved to song 1, so the edit really went through a link.
  EXPECT_EQ(ReadU16BE(HandleData(song1_) + kSongId), ReadU16BE(HandleData(first) + kSongId));
  SelectSong(song0_);
  SetCurrentTrackIndex(1);
  ASSERT_TRUE(SelectChildSequence(2));
  SetCurrentTrackIndex(1);
  EXPECT_TRUE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
  SetCurrentTrackIndex(0);
  EXPECT_FALSE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagEditing);
  gFollowSongLinks = follow;
  gSectionModeSong = Handle();
}

// Removing the 480 record shrinks the list by exactly that record, and the track's byte count
// follows. A second call finds no match, returns 0 and leaves the list unchanged.
TEST_F(TrackEditTest, RemovingAMatchingEventTakesOutExactlyThatRecord) {
  undo_test::SetTrackEvents(Events({{100, 0x90, 60}, {480, 0xB0, 7}, {960, 0x90, 62}}));
  Handle list = GetCurrentTrackEventList();
  std::vector<uint8_t> after =
      Events({{100, 0x90, 60}, {960, 0x90, 62}});
  uint8_t event[kLongEventSize] = {};
  FillShortEvent(event, 480, 0xB0, 7, 0);
  gTimeSelection.start.tick = 1;
  EXPECT_EQ(1, RemoveMatchingEvent(event));
  EXPECT_EQ(std::string(after.begin(), after.end()), undo_test::Bytes(list));
  EXPECT_EQ(uint32_t(after.size()), ReadU32BE(gCurrentTrack + kTrackEventBytes));
  // No match: nothing changes.
  EXPECT_EQ(0, RemoveMatchingEvent(event));
  EXPECT_EQ(std::string(after.begin(), after.end()), undo_test::Bytes(list));
}

// Only the first kLongEventSize bytes of the variable record are copied into the event buffer.
// RemoveMatchingEvent must report no match and leave all 40 bytes of the list as they were.
TEST_F(TrackEditTest, ARecordOfStoredLengthIsNeverComparedInAFourteenByteBuffer) {
  std::vector<uint8_t> bytes(40, 0);
  FillVariableEvent(bytes.data(), 50, 26);
  Handle list = GetCurrentTrackEventList();
  SetHandleSize(list, Size(bytes.size()));
  std::memcpy(HandleData(list), bytes.data(), bytes.size());
  uint8_t event[kLongEventSize];
  std::memcpy(event, bytes.data(), kLongEventSize);
  gTimeSelection.start.tick = 1;
  EXPECT_EQ(0, RemoveMatchingEvent(event));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), undo_test::Bytes(list));
}

// ResetPlaybackState(0) keeps the song position at 777 in both modes. Outside section mode the
// play-pending flag stays. In section mode the flag word becomes the section-reset flag alone.
TEST_F(TrackEditTest, ThePositionIsPutBackOnlyWhenItWasKept) {
  const struct {
    uint8_t sectionMode;
    uint32_t flagsAfter;
  } cases[] = {{0, kTransportFlagPlayPending}, {1, kTransportFlagSectionReset}};
  for (const auto& c : cases) {
    gSectionMode = c.sectionMode;
    gTransportFlagWord = kTransportFlagPlayPending;
    gLocatePoint.tick = 777;
    ResetPlaybackState(0);
    EXPECT_EQ(777u, GetSongPositionTick()) << int(c.sectionMode);
    EXPECT_EQ(c.flagsAfter, gTransportFlagWord) << int(c.sectionMode);
  }
}

}  // namespace

// Saving, opening and importing (songs, MIDI files, instrument definitions) show the progress dialog, and its cancel key stops each of
// them without losing anything: the file on disk, the songs in memory and the current song
// stay as they were.
#include <string>

#include "platform/events/carbon_events.h"
#include "platform/events/key_codes.h"
#include "platform/files/file_locations.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "base/progress_hooks.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/instrument_definitions.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/smf/smf_import.h"
#include "tests/shell/app/app_fixture.h"
#include "tests/test_support.h"

namespace app_test {
namespace {

// How many times the progress dialog's open hook ran. SetUp zeroes it, and a test may zero it
// again so that only the call under test counts.
int32_t gProgressOpened = 0;
// The open hook that was in place before SetUp, so CountedOpen can forward to it and TearDown can
// put it back.
int16_t (*gRealOpen)(int16_t, int32_t) = nullptr;

// The real dialog, counted.
int16_t CountedOpen(int16_t message, int32_t total) {
  ++gProgressOpened;
  // Forwards to the real hook, so the dialog still comes up and reads the posted cancel key.
  return gRealOpen(message, total);
}

class ProgressCallers : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartUpApplication(40);
    // This must come before the hook is replaced: in the other order gRealOpen would be
    // CountedOpen and would call itself.
    gRealOpen = gProgressHooks.open;
    gProgressHooks.open = CountedOpen;
    // Zeroed after start-up, so any dialog opened during start-up is not counted.
    gProgressOpened = 0;
    // A path in the temporary folder; no file is there until the first save writes it.
    PathToSpec(folder_.File("song"), &spec_);
  }
  void TearDown() override {
    gProgressHooks.open = gRealOpen;
    // Drops a posted key that no dialog read, so it cannot reach the quit.
    FlushEventQueue(GetMainEventQueue());
    QuitApplication(0);
    AppTest::TearDown();
  }
  // The user's cancel key, waiting for the progress dialog's first look at the queue.
  void PressCancelKey() { PostKey(0x1B, kVK_Escape, 0); }
  void ExpectDialogGone() {
    EXPECT_FALSE(IsProgressDialogUp());
    EXPECT_EQ(0u, gDialogBusy) << "the menus are back";
  }
  zarin_test::TempFolder folder_;
  FSSpec spec_;
};

TEST_F(ProgressCallers, SaveShowsProgressAndACancelKeepsTheFileOnDisk) {
  ASSERT_EQ(noErr, SaveSongDocument(&spec_, 0));
  EXPECT_EQ(1, gProgressOpened);
  ExpectDialogGone();
  const std::string saved = zarin_test::ReadWholeFile(folder_.File("song"));
  ASSERT_FALSE(saved.empty());

  // Four tracks and the modified flag make a save that would change the file, so unchanged bytes
  // show that the cancel wrote nothing.
  ASSERT_EQ(noErr, CreateSongTracks(4, 1));
  gSongModified = 1;
  PressCancelKey();
  EXPECT_EQ(kProgressCancelledErr, SaveSongDocument(&spec_, 0));
  ExpectDialogGone();
  EXPECT_EQ(saved, zarin_test::ReadWholeFile(folder_.File("song")));
  EXPECT_EQ(1, gSongModified) << "nothing was saved";
}

TEST_F(ProgressCallers, OpenShowsProgressAndACancelKeepsTheOpenSongs) {
  ASSERT_EQ(noErr, SaveSongDocument(&spec_, 0));
  ASSERT_EQ(noErr, CreateSongTracks(4, 1));
  // The save above opened the dialog once, so the count starts again here.
  gProgressOpened = 0;
  PressCancelKey();
  EXPECT_EQ(kProgressCancelledErr, OpenSongFile(&spec_, 0, false));
  EXPECT_EQ(1, gProgressOpened);
  ExpectDialogGone();
  EXPECT_EQ(4, GetSongTrackCount()) << "the open songs stay";

  // Without a cancel, the open replaces the four tracks with the saved song's single track.
  EXPECT_EQ(noErr, OpenSongFile(&spec_, 0, false));
  EXPECT_EQ(1, GetSongTrackCount());
  ExpectDialogGone();
}

TEST_F(ProgressCallers, MidiImportShowsProgressAndACancelAddsNothing) {
  FSSpec midi;
  PathToSpec(zarin_test::FixturePath("smf/tempo_track_notes.mid"), &midi);
  ASSERT_EQ(noErr, CreateSongTracks(3, 1));
  PressCancelKey();
  EXPECT_EQ(kProgressCancelledErr, ImportStandardMidiFile(&midi, 1));
  EXPECT_EQ(1, gProgressOpened);
  ExpectDialogGone();
  EXPECT_EQ(3, GetSongTrackCount());
  EXPECT_FALSE(GetCurrentTrackEventList()) << "no events came in";

  EXPECT_EQ(noErr, ImportStandardMidiFile(&midi, 1));
  ExpectDialogGone();
  EXPECT_TRUE(GetCurrentTrackEventList());
}

// The lists of one port, as the definition file below gives them.
int32_t CountListsOf(const AssignmentOutput& output) {
  // Counts the slots in use whose output matches the given port.
  int32_t n = 0;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && AssignmentMatchesOutput(i, output)) ++n;
  return n;
}

TEST_F(ProgressCallers, DefinitionImportShowsProgressAndACancelKeepsTheAssignments) {
  // Eight bank sections of 128 patches each; a full read adds one list per section, which gives
  // the before + 8 below.
  std::string text = ".Patch Names\n";
  for (int list = 0; list < 8; ++list) {
    text += "[Large Bank " + std::to_string(list) + "]\n";
    for (int n = 0; n < 128; ++n) text += std::to_string(n) + "=Patch " + std::to_string(n) + "\n";
  }
  ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File("device.ins"), text));
  FSSpec file;
  ASSERT_EQ(noErr, PathToSpec(folder_.File("device.ins"), &file));
  const AssignmentOutput port{kAsgKindPortTable, 3, 0x4411, 0};
  const int32_t before = CountListsOf(port);
  PressCancelKey();
  // Unlike the save, the open and the MIDI import, a cancelled definition read returns noErr, not
  // kProgressCancelledErr.
  EXPECT_EQ(noErr, ReadInstrumentDefinitions(&file, port)) << "a cancel is the user's choice, no error";
  EXPECT_EQ(1, gProgressOpened);
  ExpectDialogGone();
  EXPECT_EQ(before, CountListsOf(port)) << "no list came in";

  EXPECT_EQ(noErr, ReadInstrumentDefinitions(&file, port));
  ExpectDialogGone();
  EXPECT_EQ(before + 8, CountListsOf(port));
}

}  // namespace
}  // namespace app_test

// Files nothing uses any more: a processed file stays on disk while an undo step could bring
// it back and goes once that step is gone; a file the user imported is never deleted; a
// second purge deletes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/regions/region_track_edits.h"
#include "media/import/movie_references.h"
#include "media/import/unused_media.h"
#include "media/processing/gain_processing.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

class UnusedMediaTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    gGainPercent = 50;
  }
  // Halves the selection of the current track (one new file, one undo step).
  void GainChange() {
    RunGainChangeCommand();
    ASSERT_EQ(0, errorsShown_);
  }
  std::vector<std::string> NewFiles(const std::vector<std::string>& before) {
    std::vector<std::string> now = FolderFiles(), added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
  }
  bool Exists(const std::string& name) {
    std::vector<std::string> now = FolderFiles();
    return std::find(now.begin(), now.end(), name) != now.end();
  }
};

TEST_F(UnusedMediaTest, AFileThatOnlyAnUndoStepUsesStaysUntilTheStepIsGone) {
  Import(WriteRamp("ramp.aif", 2, 9001, 13));
  std::vector<int16_t> original = Samples(0, 9001);
  SelectFrames(1000, 8000);
  std::vector<std::string> imported = FolderFiles();
  GainChange();
  std::vector<std::string> first = NewFiles(imported);
  ASSERT_EQ(1u, first.size());

  // Undone, the processed file is used only by the step that would redo it.
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(original, Samples(0, 9001));
  DeleteUnusedMediaFile();
  EXPECT_TRUE(Exists(first[0])) << "Redo could bring it back";
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_NE(original, Samples(0, 9001));
  ASSERT_EQ(noErr, UndoLastEdit());

  // A new edit drops the redo step: its file goes at the next idle pass, the new one stays.
  gUndoSnapshotsDropped = 0;
  GainChange();
  EXPECT_EQ(1, gUndoSnapshotsDropped);
  std::vector<std::string> second = NewFiles(imported);
  ASSERT_EQ(2u, second.size());
  DeleteMediaOfDroppedUndoSteps();
  EXPECT_EQ(0, gUndoSnapshotsDropped);
  EXPECT_FALSE(Exists(first[0]));
  std::vector<std::string> left = NewFiles(imported);
  ASSERT_EQ(1u, left.size());

  // With the whole history gone, the imported file (now used by no song) is kept on disk.
  ASSERT_EQ(noErr, UndoLastEdit());
  FlushUndo(1);
  DeleteMediaOfDroppedUndoSteps();
  EXPECT_EQ(original, Samples(0, 9001));
  EXPECT_FALSE(Exists(left[0])) << "only the discarded redo step used it";
  EXPECT_EQ(imported, FolderFiles());
  std::vector<std::string> files = FolderFiles();
  DeleteUnusedMediaFile();
  EXPECT_EQ(files, FolderFiles()) << "a second purge deletes nothing";
  EXPECT_EQ(original, Samples(0, 9001));
}

// A processed file a saved song names survives the purge of a dropped redo step that also
// used it (the song on disk still needs it); the files made after the save go when the
// document closes unsaved, the saved one and the imported one stay.
TEST_F(UnusedMediaTest, ASavedSongKeepsItsProcessedFileAndAnUnsavedCloseLeavesNoneBehind) {
  Import(WriteRamp("ramp.aif", 2, 9001, 13));
  SelectFrames(1000, 8000);
  std::vector<std::string> imported = FolderFiles();
  GainChange();
  std::vector<std::string> saved = NewFiles(imported);
  ASSERT_EQ(1u, saved.size());
  FSSpec song;
  ASSERT_EQ(fnfErr, PathToSpec(folder_.File("song.zrn"), &song));
  ASSERT_EQ(noErr, SaveSongDocument(&song, 0));
  imported.push_back("song.zrn");
  std::sort(imported.begin(), imported.end());

  // Undo, then another edit: the redo step using the saved file is dropped and purged.
  ASSERT_EQ(noErr, UndoLastEdit());
  gUndoSnapshotsDropped = 0;
  GainChange();
  ASSERT_EQ(1, gUndoSnapshotsDropped);
  DeleteMediaOfDroppedUndoSteps();
  EXPECT_TRUE(Exists(saved[0])) << "the saved song names it";
  GainChange();
  ASSERT_EQ(3u, NewFiles(imported).size());

  // Closed without saving: only the files the saved song names stay.
  ResetUndoHistory();
  CloseSongDocument();
  std::vector<std::string> expected = imported;
  expected.push_back(saved[0]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, FolderFiles());
}

// The imported file of a track whose audio is gone is released from the table but stays on
// disk; the counts of the files still used are recomputed.
TEST_F(UnusedMediaTest, AnImportedFileIsReleasedButNeverDeleted) {
  Import(WriteRamp("kept.aif", 1, 5001, 7));
  Import(WriteRamp("dropped.aif", 1, 3001, 5));
  int32_t entries = 0;
  for (int32_t i = 0; i < CountMovieRefs(); ++i) entries += GetMovieRefAlias(GetMovieRef(i)) ? 1 : 0;
  ASSERT_EQ(2, entries);
  ReleaseCurrentTrackMedia();
  FlushUndo(1);
  DeleteUnusedMediaFile();
  int32_t live = 0;
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    const uint8_t* entry = GetMovieRef(i);
    if (!GetMovieRefAlias(entry)) continue;
    ++live;
    EXPECT_EQ(1u, ReadU32BE(entry + kMovieRefUseCount));
    EXPECT_TRUE(GetMovieRefFlags(entry) & kMovieRefUsedBySong);
  }
  EXPECT_EQ(1, live);
  EXPECT_TRUE(Exists("dropped.aif"));
  EXPECT_TRUE(Exists("kept.aif"));
}

}  // namespace

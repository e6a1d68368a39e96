// The open dispatcher: song documents, MIDI files into a free song slot, missing files and
// kinds that open nothing.
#include <cstring>
#include <string>

#include "platform/memory/memory.h"
#include "application/menus/alias_lists.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_open.h"
#include "song/documents/open_dispatch.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/songs.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

// Opening through the dispatcher adds to the recent files: those lists are emptied after
// each test, so that only what the documents hold counts as a leak.
class OpenDispatchTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    InstallRecentFileHooks();
  }
  void TearDown() override {
    ForgetRecentFiles();
    gDocumentHooks = {};
    DocumentTest::TearDown();
  }
};

int32_t gSaveChangesAsked = 0;
int32_t gPlaybackStops = 0;

// A format-0 file with one note.
std::string TinyMidiFile() {
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 64,
                                 96, 0x80, 60, 64, 0, 0xFF, 0x2F, 0};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(OpenDispatchTest, SongDocumentOpensThroughTheDispatcher) {
  BuildSmallDocument();
  std::string songs = SnapshotSongs();
  ASSERT_EQ(noErr, Save("doc.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  FSSpec fileSpec = FileSpecNamed("doc.bysq");
  EXPECT_EQ(noErr, OpenDocumentSpec(&fileSpec, 0, 0));
  EXPECT_EQ(kOpenKindSongDocument, gOpenKind);
  EXPECT_EQ(songs, SnapshotSongs());
}

// A document whose name lost its extension (or has a dot of its own) and that has no side
// file is known by its header, and opens as the document it is.
TEST_F(OpenDispatchTest, DocumentWithoutExtensionOrSideFileOpensByItsHeader) {
  BuildSmallDocument();
  std::string songs = SnapshotSongs();
  ASSERT_EQ(noErr, Save("doc.bysq"));
  for (const char* name : {"doc", "Song v1.2"}) {
    WriteFile(name, ReadFile("doc.bysq"));
    CloseSongDocument();
    ResetSongDatabase();
    gOpenKind = 0;
    FSSpec fileSpec = FileSpecNamed(name);
    EXPECT_EQ(noErr, OpenDocumentSpec(&fileSpec, 0, 0)) << name;
    EXPECT_EQ(kOpenKindSongDocument, gOpenKind) << name;
    EXPECT_EQ(songs, SnapshotSongs()) << name;
  }
}

TEST_F(OpenDispatchTest, MissingFileAndPresetsOpenNothing) {
  BuildSmallDocument();
  std::string songs = SnapshotSongs();
  gOpenKind = 0;
  FSSpec missing = FileSpecNamed("absent.bysq");
  EXPECT_EQ(fnfErr, OpenDocumentSpec(&missing, 0, 0));
  EXPECT_EQ(0, gOpenKind);
  WriteFile("preset", "x");
  FSSpec preset = FileSpecNamed("preset");
  FInfo info;
  info.fdType = FourCC("mRCd");
  ASSERT_EQ(noErr, FSpSetFInfo(&preset, &info));
  EXPECT_EQ(noErr, OpenDocumentSpec(&preset, 0, 0));
  EXPECT_EQ(songs, SnapshotSongs());
}

TEST_F(OpenDispatchTest, MidiFileGoesToTheNextFreeSlot) {
  BuildSmallDocument();  // songs 0 and 1 hold material
  WriteFile("tune.mid", TinyMidiFile());
  FSSpec fileSpec = FileSpecNamed("tune.mid");
  SelectSongIndex(0);
  ASSERT_EQ(noErr, OpenDocumentSpec(&fileSpec, 0, 0));
  EXPECT_EQ(kOpenKindOther, gOpenKind);
  EXPECT_EQ(2, gCurrentSongIndex);
  EXPECT_TRUE(GetSongHandleAt(2));
  EXPECT_FALSE(IsDocumentNamed());
  // Untitled, the document goes by the file's name without its extension.
  EXPECT_EQ("tune", std::string(reinterpret_cast<const char*>(GetDocumentNameOrUntitled() + 1), GetDocumentNameOrUntitled()[0]));
}

// The name an untitled document goes by: the file's without its last extension; a name that
// is only an extension stays whole; marked untitled again, it goes by the untitled name.
TEST_F(OpenDispatchTest, AnUntitledDocumentGoesByItsFilesNameWithoutTheExtension) {
  auto shown = [] { return std::string(reinterpret_cast<const char*>(GetDocumentNameOrUntitled() + 1), GetDocumentNameOrUntitled()[0]); };
  const struct {
    const char* file;
    const char* name;
  } cases[] = {{"tune.mid", "tune"}, {"a.b.midi", "a.b"}, {"plain", "plain"}, {".mid", ".mid"}, {"x.", "x"}};
  for (const auto& c : cases) {
    FSSpec file{};
    file.name[0] = uint8_t(std::strlen(c.file));
    std::memcpy(file.name + 1, c.file, file.name[0]);
    MarkDocumentUntitled();
    NameUntitledDocumentAfter(&file);
    EXPECT_FALSE(IsDocumentNamed());
    EXPECT_EQ(c.name, shown()) << c.file;
  }
  MarkDocumentUntitled();
  EXPECT_EQ("Untitled", shown());
}

TEST_F(OpenDispatchTest, MidiFileWithEverySlotTakenChangesNothing) {
  for (int32_t slot = 0; slot < kMaxDocumentSongs; ++slot) {
    MakeSong(slot, 1);
    FillTrack(0, 1, uint8_t(slot));
  }
  SelectSongIndex(0);
  std::string songs = SnapshotSongs();
  WriteFile("tune.mid", TinyMidiFile());
  FSSpec fileSpec = FileSpecNamed("tune.mid");
  EXPECT_EQ(kDocumentSlotsFullErr, OpenDocumentSpec(&fileSpec, 0, 0));
  EXPECT_EQ(songs, SnapshotSongs());
}

// The save-changes step comes from its owner's hook entry: an answer that cancels leaves the
// open songs alone and stops no playback.
TEST_F(OpenDispatchTest, SaveChangesEntryThatCancelsStopsTheOpen) {
  BuildSmallDocument();
  ASSERT_EQ(noErr, Save("doc.bysq"));
  std::string songs = SnapshotSongs();
  gSaveChangesAsked = gPlaybackStops = 0;
  gDocumentHooks.askToSaveChanges = [](int16_t) -> int16_t { return int16_t(++gSaveChangesAsked); };
  gDocumentHooks.stopPlaybackForOpen = [](bool) { ++gPlaybackStops; };
  gOpenKind = 0;
  FSSpec fileSpec = FileSpecNamed("doc.bysq");
  EXPECT_EQ(userCanceledErr, OpenDocumentSpec(&fileSpec, 0, 0));
  EXPECT_EQ(1, gSaveChangesAsked);
  EXPECT_EQ(0, gPlaybackStops);
  EXPECT_EQ(songs, SnapshotSongs());
}

// Documents opened together (a drop of several files, as the drop queue opens them: the first
// plainly, the later ones without the question) ask once, before the first replaces the song;
// the next batch, once the song changed again, asks again.
TEST_F(OpenDispatchTest, EachBatchOfDocumentsAsksOnceBeforeReplacingTheSong) {
  BuildSmallDocument();
  ASSERT_EQ(noErr, Save("a.bysq"));
  ASSERT_EQ(noErr, Save("b.bysq"));
  gSaveChangesAsked = 0;
  gDocumentHooks.askToSaveChanges = [](int16_t command) -> int16_t {
    EXPECT_EQ(kOpenCommand, command);
    ++gSaveChangesAsked;
    return 0;  // saved or not, the open goes on
  };
  const FSSpec a = FileSpecNamed("a.bysq"), b = FileSpecNamed("b.bysq");
  for (int32_t batch = 1; batch <= 3; ++batch) {
    BeginOpenBatch();
    EXPECT_EQ(noErr, OpenDocumentSpec(&a, 0, 0)) << batch;
    EXPECT_EQ(noErr, OpenDocumentSpec(&b, 2, 0)) << batch;
    EXPECT_EQ(batch, gSaveChangesAsked) << "batch " << batch << " asks once";
    EXPECT_EQ(kOpenKindSongDocument, gOpenKind);
  }
}

}  // namespace
}  // namespace doc_test

// Expanding sequence references: the child repeated and cut at the reference's end, the
// tracks the children's outputs need, markers from the children's names, children of length
// 0, cancelling, and Undo and Redo of the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/progress_hooks.h"
#include "song/conductor/markers.h"
#include "song/model/child_sequences.h"
#include "song/sequence_references/sequence_references.h"
#include "song/model/song_copies.h"
#include "platform/files/file_locations.h"
#include "song/smf/smf_writer.h"
#include "tests/test_support.h"
#include "tests/song/sequence_references/reference_fixture.h"

namespace {

using refs_test::Row;
using refs_test::RowsOf;
using refs_test::SetTrackRows;

using refs_test::kChildOutput;
using refs_test::kParentOutput;
using refs_test::ReferenceExpansion;

// Child tick 1 sounds at the reference's time 1001; the copies start at 1001, 1385 and 1769
// and the reference ends at 1961.
const std::vector<Row> kChild = {
    {1, 0x90, 60, 96}, {100, 0xB0, 7, 0}, {190, 0x90, 62, 100}, {300, 0x90, 64, 50}};

TEST_F(ReferenceExpansion, AChildShorterThanItsReferenceRepeatsAndIsCutAtTheEnd) {
  BuildSongs("Verse", 384, kChild, {{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}});
  Handle clipboard = NewHandleClear(kClipboardRecordSize);
  gClipboard = clipboard;
  ExpandSequenceReferences();
  EXPECT_EQ(clipboard, gClipboard) << "the clipboard comes back as it was";
  gClipboard = Handle();
  DisposeHandle(clipboard);

  uint8_t* copied = TrackPlaying(kChildOutput);
  ASSERT_NE(nullptr, copied) << "a track for the child's output was made";
  std::vector<Row> expected = {
      {1001, 0x90, 60, 96}, {1100, 0xB0, 7, 0}, {1190, 0x90, 62, 100}, {1300, 0x90, 64, 50},
      {1385, 0x90, 60, 96}, {1484, 0xB0, 7, 0}, {1574, 0x90, 62, 100}, {1684, 0x90, 64, 50},
      {1769, 0x90, 60, 96}, {1868, 0xB0, 7, 0}, {1958, 0x90, 62, 3}};
  EXPECT_EQ(expected, RowsOf(copied));
  Str255 name;
  GetTrackNameText(copied, name);
  EXPECT_EQ("Bass", std::string(reinterpret_cast<char*>(name + 1), name[0]))
      << "the new track takes the child track's settings";

  uint8_t* source = TrackPlaying(kParentOutput);
  ASSERT_NE(nullptr, source);
  EXPECT_EQ((std::vector<Row>{{1100, 0x90, 40, 10}}), RowsOf(source)) << "the reference is gone";
  EXPECT_EQ(0, source[kTrackChildCount]);
  EXPECT_EQ(kTrackEntrySize, ReadI16BE(source + kTrackLength)) << "the children are dropped";

  ASSERT_EQ(1, CountMarkers());
  EXPECT_EQ(1001u, MarkerTick(GetMarkerAt(0)));
  uint8_t* marker = GetMarkerName(GetMarkerAt(0));
  EXPECT_EQ("Verse", std::string(reinterpret_cast<char*>(marker + 1), marker[0]));
}

TEST_F(ReferenceExpansion, AChildPlayingTheSourcesOutputIsCopiedIntoTheSourceTrack) {
  BuildSongs("", 384, kChild, {{1, 0x50, 0, 200}, {150, 0x90, 40, 10}});
  SetCurrentTrackIndex(0);
  gCurrentTrack[kTrackMidiOutput] = kChildOutput;  // parent and child play the same output
  ExpandSequenceReferences();

  ASSERT_EQ(1, GetSongTrackCount()) << "no track had to be made";
  EXPECT_EQ((std::vector<Row>{{1, 0x90, 60, 96}, {100, 0xB0, 7, 0}, {150, 0x90, 40, 10},
                              {190, 0x90, 62, 11}}),
            RowsOf(GetTrackEntryAt(0)));
  EXPECT_EQ(0, CountMarkers()) << "a child without a name adds no marker";
}

// A track soloed in the child plays in the song as its other tracks do: no solo comes along
// that the song's solo count does not know, and the song's own solo silences it.
TEST_F(ReferenceExpansion, ANewTrackFollowsTheSongsSoloNotTheChilds) {
  for (bool soloInSong : {false, true}) {
    SCOPED_TRACE(soloInSong);
    SetUp();  // fresh songs for each case
    BuildSongs("", 384, kChild, {{1, 0x50, 0, 384}});
    PushSongContext();
    SetCurrentTrackIndex(0);
    ASSERT_TRUE(SelectChildSequence(0));
    gCurrentSong[kSongSoloCount] = 1;
    SetCurrentTrackIndex(0);
    gCurrentTrack[kTrackFlags] |= kTrackFlagSolo;
    PopSongContext();
    if (soloInSong) {
      gCurrentSong[kSongSoloCount] = 1;
      GetTrackEntryAt(0)[kTrackFlags] |= kTrackFlagSolo;
    }
    SetCurrentTrackIndex(0);
    ExpandSequenceReferences();
    const uint8_t* copied = TrackPlaying(kChildOutput);
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(0, copied[kTrackFlags] & kTrackFlagSolo);
    EXPECT_EQ(!soloInSong, (copied[kTrackFlags] & kTrackFlagAudible) != 0);
    EXPECT_EQ(soloInSong ? 1 : 0, gCurrentSong[kSongSoloCount]);
  }
}

TEST_F(ReferenceExpansion, AChildOfLengthZeroEndsTheExpansionWithoutCopies) {
  BuildSongs("Empty", 0, kChild, {{1, 0x50, 0, 960}, {10, 0x90, 40, 10}});
  ExpandSequenceReferences();
  EXPECT_EQ(nullptr, TrackPlaying(kChildOutput));
  EXPECT_EQ((std::vector<Row>{{10, 0x90, 40, 10}}), RowsOf(GetTrackEntryAt(0)));
}

TEST_F(ReferenceExpansion, WithoutAFreeTrackNumberTheReferencesAndChildrenStay) {
  const std::vector<Row> rows = {{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}};
  BuildSongs("Verse", 384, kChild, rows);
  for (int i = 1; i < kMaxTrackNumbers; ++i) {
    ASSERT_GE(FindFreeTrackNumber(), 0);
    ASSERT_TRUE(AddTrackEntryChecked(kTrackEntrySize));
    ClaimTrackNumber();
  }
  SetCurrentTrackIndex(0);
  ExpandSequenceReferences();
  EXPECT_EQ(kMaxTrackNumbers, GetSongTrackCount());
  EXPECT_EQ(nullptr, TrackPlaying(kChildOutput));
  EXPECT_EQ(rows, RowsOf(GetTrackEntryAt(0)));
  EXPECT_EQ(1, GetTrackEntryAt(0)[kTrackChildCount]);
}

int16_t OpenProgress(int16_t, int32_t) { return 0; }
int16_t CancelAtOnce(int32_t) { return kProgressCancelledErr; }
void CloseProgress() {}

TEST_F(ReferenceExpansion, ACancelGivesTheSongBackAsItWas) {
  BuildSongs("Verse", 384, kChild, {{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}});
  std::string before = undo_test::SongImage(parent_);
  gProgressHooks = {OpenProgress, CancelAtOnce, CloseProgress, nullptr, nullptr};
  ExpandSequenceReferences();
  EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(parent_)));
  EXPECT_EQ(0, CountMarkers());
  EXPECT_FALSE(CanRedo()) << "the cancelled step is forgotten";
}

TEST_F(ReferenceExpansion, UndoGivesTheSongBackAndRedoTheExpansion) {
  BuildSongs("Verse", 384, kChild, {{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}});
  refs_test::ExpectUndoAndRedo(ExpandSequenceReferences);
}

// The note-ons and note-offs (status high nibble, key, file tick) of a written file's second
// track chunk: the track after the conductor's.
struct FileNote {
  uint8_t kind, key;
  uint32_t tick;
  bool operator==(const FileNote&) const = default;
};
std::vector<FileNote> SecondChunkNotes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 14;  // past the header chunk
  auto u32 = [&](size_t p) { return uint32_t(b[p]) << 24 | uint32_t(b[p + 1]) << 16 | uint32_t(b[p + 2]) << 8 | b[p + 3]; };
  if (b.size() < at + 8) return {};
  at += 8 + u32(at + 4);  // the conductor's chunk
  if (b.size() < at + 8) return {};
  const size_t end = std::min(b.size(), at + 8 + u32(at + 4));
  at += 8;
  std::vector<FileNote> notes;
  uint32_t tick = 0;
  auto number = [&]() {
    uint32_t n = 0;
    while (at < end) {
      const uint8_t c = b[at++];
      n = n << 7 | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    return n;
  };
  while (at < end) {
    tick += number();
    const uint8_t status = b[at++];
    if (status == 0xFF) {
      ++at;
      at += number();
    } else if (status == 0xF0) {
      at += number();
    } else {
      const uint8_t kind = status >> 4;
      const int data = (kind == 0xC || kind == 0xD) ? 1 : 2;
      if (kind == 0x9 || kind == 0x8) notes.push_back({kind, b[at], tick});
      at += size_t(data);
    }
  }
  return notes;
}

// A track dragged out as a MIDI file carries what its references play: the child from the
// reference's time, repeated while shorter, its last note cut at the reference's end, beside
// the track's own notes; a range that starts inside the reference takes the part from there.
TEST_F(ReferenceExpansion, AWrittenMidiFilePlaysTheChildrenOfItsReferences) {
  BuildSongs("Verse", 384, kChild, {{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}});
  zarin_test::TempFolder folder;
  struct Case {
    uint32_t start, end;
    std::vector<FileNote> notes;  // file ticks count from the range's start
  } cases[] = {
      {1, 2401, {{9, 60, 1000}, {9, 40, 1099}, {8, 60, 1096}, {8, 40, 1109}, {9, 62, 1189}, {9, 64, 1299},
                 {8, 62, 1289}, {8, 64, 1349}, {9, 60, 1384}, {8, 60, 1480}, {9, 62, 1573}, {9, 64, 1683},
                 {8, 62, 1673}, {8, 64, 1733}, {9, 60, 1768}, {8, 60, 1864}, {9, 62, 1957}, {8, 62, 1960}}},
      {1700, 2001, {{9, 60, 69}, {8, 60, 165}, {9, 62, 258}, {8, 62, 261}}},
  };
  const int32_t track = 0;
  for (const Case& c : cases) {
    const std::string path = folder.File("Arr " + std::to_string(c.start) + ".mid");
    FSSpec file;
    PathToSpec(path, &file);  // fnfErr: the file is new
    ASSERT_EQ(noErr, WriteTrackRangeMidiFile(&file, &track, 1, c.start, c.end)) << c.start;
    std::vector<FileNote> notes = SecondChunkNotes(path), want = c.notes;
    auto byTick = [](const FileNote& a, const FileNote& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
    };
    std::sort(notes.begin(), notes.end(), byTick);
    std::sort(want.begin(), want.end(), byTick);
    EXPECT_EQ(want, notes) << "from " << c.start;
  }
  EXPECT_EQ((std::vector<Row>{{1001, 0x50, 0, 960}, {1100, 0x90, 40, 10}}), RowsOf(GetTrackEntryAt(0)))
      << "the song is left as it was";
}

}  // namespace

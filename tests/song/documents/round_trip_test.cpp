// Song documents written and read back: songs, tracks, event lists, conductor maps, marker
// lists, child sequences, plug-in records, the instrument table and the document-wide blocks.
#include <cstring>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/child_sequences.h"
#include "song/model/song_bodies.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/instruments/plugin_records.h"
#include "song/model/track_numbers.h"
#include "song/model/track_play_settings.h"
#include "song/model/utility_track_access.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

// Offsets in a document without document-wide blocks, instrument table or media.
constexpr size_t kFirstSongRecord = 352 + 4 + 32 * 4 + 4;

TEST_F(DocumentTest, RichDocumentReadsBackByteForByte) {
  BuildRichDocument();
  std::string songs = SnapshotSongs();
  std::string document = SnapshotDocument();
  ASSERT_EQ(noErr, Save("rich.bysq"));
  // Change the open document, so that only the file can bring the old state back.
  CloseSongDocument();
  ResetSongDatabase();
  ASSERT_NE(songs, SnapshotSongs());

  ASSERT_EQ(noErr, Open("rich.bysq"));
  EXPECT_EQ(songs, SnapshotSongs());
  EXPECT_EQ(document, SnapshotDocument());
  EXPECT_EQ(gSongFileVersion, ReadU16BE(gSongFileHeader + kFileHeaderVersion));
  EXPECT_EQ(0, gSongModified);
  EXPECT_TRUE(IsDocumentNamed());

  // A document read back writes the same document again.
  ASSERT_EQ(noErr, Save("again.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  ASSERT_EQ(noErr, Open("again.bysq"));
  EXPECT_EQ(songs, SnapshotSongs());
  EXPECT_EQ(document, SnapshotDocument());
}

// A track's audio record read back names no movie of the session that wrote it: the movie word
// and the movie's edit state come back cleared, the rest of the record as it was.
TEST_F(DocumentTest, ATracksAudioRecordComesBackWithoutTheWritersMovieState) {
  MakeSong(0, 2);
  FillTrack(1, 2, 5);
  AddTrackBlocks(1, 5);
  Handle record = TrackEntryView(gCurrentTrack).RegionList();
  uint8_t* p = reinterpret_cast<uint8_t*>(*record);
  WriteU32BE(p + 86, 0x11223344);
  WriteU32BE(p + 94, 0x55667788);
  float rate = ReadF32BE(p + kPluginRecordRate);
  ASSERT_EQ(noErr, Save("movie.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  ASSERT_EQ(noErr, Open("movie.bysq"));
  SetCurrentTrackIndex(1);
  UpdateCurrentTrackPtr();
  for (Handle r : {TrackEntryView(gCurrentTrack).RegionList(), TrackEntryView(gCurrentTrack).RegionList2()}) {
    ASSERT_TRUE(r);
    const uint8_t* q = reinterpret_cast<const uint8_t*>(*r);
    EXPECT_EQ(0u, ReadU32BE(q + 86));
    EXPECT_EQ(0u, ReadU32BE(q + 94));
  }
  EXPECT_EQ(rate, ReadF32BE(reinterpret_cast<const uint8_t*>(*TrackEntryView(gCurrentTrack).RegionList()) + kPluginRecordRate));
}

TEST_F(DocumentTest, TrackPlaySettingsAreSavedAndReadWithTheDocument) {
  MakeSong(0, 3);
  FillTrack(1, 4, 3);
  // Set as the track settings set them; out-of-range values leave the track alone.
  SetCurrentTrackIndex(1);
  UpdateCurrentTrackPtr();
  gSongModified = 0;
  EXPECT_EQ(noErr, SetTrackTranspose(-5));
  EXPECT_EQ(1, gSongModified);
  EXPECT_EQ(noErr, SetTrackVelocityOffset(12));
  EXPECT_EQ(noErr, SetTrackPlayGrid(120));
  EXPECT_EQ(noErr, SetTrackPlayMode(3));
  EXPECT_EQ(paramErr, SetTrackTranspose(128));
  EXPECT_EQ(paramErr, SetTrackVelocityOffset(-128));
  EXPECT_EQ(paramErr, SetTrackPlayGrid(-1));
  EXPECT_EQ(paramErr, SetTrackPlayMode(4));
  SetCurrentTrackIndex(2);
  UpdateCurrentTrackPtr();
  EXPECT_EQ(noErr, SetTrackTranspose(24));
  ASSERT_EQ(noErr, Save("settings.bysq"));
  CloseSongDocument();
  ResetSongDatabase();

  ASSERT_EQ(noErr, Open("settings.bysq"));
  SelectSong(GetSongHandleAt(0));
  struct Expected {
    int32_t track;
    int16_t transpose, velocity, grid;
    uint8_t mode;
  };
  for (Expected e : {Expected{0, 0, 0, 0, 0}, Expected{1, -5, 12, 120, 3}, Expected{2, 24, 0, 0, 0}}) {
    SetCurrentTrackIndex(e.track);
    UpdateCurrentTrackPtr();
    EXPECT_EQ(e.transpose, GetTrackTranspose()) << "track " << e.track;
    EXPECT_EQ(e.velocity, GetTrackVelocityOffset()) << "track " << e.track;
    EXPECT_EQ(e.grid, GetTrackPlayGrid()) << "track " << e.track;
    EXPECT_EQ(e.mode, GetTrackPlayMode()) << "track " << e.track;
  }
}

TEST_F(DocumentTest, SongsChildrenAndLinksKeepTheirPlaces) {
  BuildRichDocument();
  ASSERT_EQ(noErr, Save("songs.bysq"));
  ASSERT_EQ(noErr, Open("songs.bysq"));
  EXPECT_TRUE(GetSongHandleAt(0));
  EXPECT_TRUE(GetSongHandleAt(3));
  EXPECT_TRUE(GetSongHandleAt(15));
  EXPECT_FALSE(GetSongHandleAt(1));
  SelectSongIndex(0);
  SelectSong(GetSongHandleAt(0));
  SetCurrentTrackIndex(0);
  ASSERT_EQ(3, GetChildCount());
  Handle link = GetChildSequence(1);
  ASSERT_TRUE(link);
  uint8_t* shell = reinterpret_cast<uint8_t*>(*link);
  EXPECT_TRUE(shell[kSongFlags] & kSongFlagLinked);
  EXPECT_EQ(0u, ReadU32BE(shell + kSongConductorMap)) << "a link holds no lists of its own";
  EXPECT_EQ(0u, ReadU32BE(shell + kSongMarkerList));
  EXPECT_EQ(SongHeaderView(reinterpret_cast<uint8_t*>(*GetSongHandleAt(3))).Id(), SongHeaderView(shell).Id());
}

// Older recordings left records of the kinds only a record buffer holds (a held note, a
// note-off that closed nothing) in the track. Opened, a long list (read in several pieces)
// loses every one of them wherever it lies: first, in a run, behind a variable record, where
// a read piece ends and just before the end record; every other record stays, in order. A
// track without any comes back byte for byte.
TEST_F(DocumentTest, RecordingOnlyRecordsLeaveALongListWhereverTheyLie) {
  constexpr size_t kPieceEnd = 256 * 1024;  // where the first piece the reader takes ends
  std::vector<uint8_t> stored, kept;
  auto add = [&](uint8_t status, uint32_t time, size_t size) {
    for (std::vector<uint8_t>* list : {&stored, &kept}) {
      if (list == &kept && status >= 0x60 && status < 0x90) continue;
      size_t at = list->size();
      list->resize(at + size);
      if (size == kShortEventSize) FillShortEvent(&(*list)[at], time, status, 7, uint8_t(time & 127));
      else if (status == kKindVariable) FillVariableEvent(&(*list)[at], time, uint32_t(size));
      else FillLongEvent(&(*list)[at], time, status, uint8_t(time & 127), 90, 12);
    }
  };
  const uint8_t kRecordingOnly[] = {0x80, 0x63, 0x7F, 0x6A, 0x85};
  int32_t dropped = 0;
  auto addRecordingOnly = [&](uint32_t time) { add(kRecordingOnly[dropped++ % 5], time, kLongEventSize); };
  addRecordingOnly(1);
  bool atPieceEnd = false;
  for (uint32_t i = 1; i < 80000; ++i) {
    uint32_t time = 1 + i * 3;
    if (!atPieceEnd && stored.size() + 2 * kLongEventSize >= kPieceEnd) {
      addRecordingOnly(time);  // starts in the last bytes of the first piece
      atPieceEnd = true;
    }
    if (i % 3 == 0) add(0xB1, time, kShortEventSize);
    else add(uint8_t(0x90 | (i & 15)), time, kLongEventSize);
    if (i % 997 == 0) {
      add(kKindVariable, time, 40);
      addRecordingOnly(time);
    }
    if (i % 5003 == 0)
      for (int k = 0; k < 3; ++k) addRecordingOnly(time);
  }
  addRecordingOnly(240001);
  ASSERT_GT(stored.size(), 3 * kPieceEnd);
  ASSERT_GT(dropped, 100);
  MakeSong(0, 2);
  SetCurrentTrackIndex(0);
  ASSERT_EQ(noErr, PutCurrentTrackEvents(stored));
  SetCurrentTrackIndex(1);
  ASSERT_EQ(noErr, PutCurrentTrackEvents(kept));
  ASSERT_EQ(noErr, Save("recorded.bysq"));
  CloseSongDocument();
  ResetSongDatabase();

  ASSERT_EQ(noErr, Open("recorded.bysq"));
  SelectSong(GetSongHandleAt(0));
  kept.resize(kept.size() + kEndRecordSize, 0);
  for (int32_t track : {0, 1}) {
    SetCurrentTrackIndex(track);
    UpdateCurrentTrackPtr();
    Handle list = GetCurrentTrackEventList();
    ASSERT_TRUE(list) << "track " << track;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
    std::vector<uint8_t> read(p, p + GetHandleSize(list));
    ASSERT_EQ(kept.size(), read.size()) << "track " << track;
    EXPECT_TRUE(read == kept) << "track " << track;
    EXPECT_EQ(uint32_t(kept.size()), ReadU32BE(gCurrentTrack + kTrackEventBytes)) << "track " << track;
  }
}

TEST_F(DocumentTest, TrackWithoutNumberIsAcceptedAndGivenOne) {
  MakeSong(0, 3);
  for (int32_t t = 0; t < 3; ++t) FillTrack(t, 2, uint8_t(t));
  GetTrackEntryAt(1)[kTrackNumber] = kNoTrackNumber;
  ASSERT_EQ(noErr, Save("numbers.bysq"));
  ASSERT_EQ(noErr, Open("numbers.bysq"));
  uint8_t a = GetTrackEntryAt(0)[kTrackNumber];
  uint8_t b = GetTrackEntryAt(1)[kTrackNumber];
  uint8_t c = GetTrackEntryAt(2)[kTrackNumber];
  EXPECT_LT(b, kMaxTrackNumbers);
  EXPECT_NE(a, b);
  EXPECT_NE(c, b);
}

// A track read from a file names instruments by number: a number past the document's table
// becomes its last instrument, and the play cursor words the file holds are not taken as
// positions.
TEST_F(DocumentTest, AReadTracksInstrumentsAreThoseOfTheTableAndItsPlayCursorUnplaced) {
  MakeSong(0, 2);
  FillTrack(0, 3, 1);
  ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
  uint8_t* track = GetTrackEntryAt(1);
  track[kTrackChannelCount] = 3;
  const uint8_t stored[3] = {1, 3, 200};
  for (int32_t c = 0; c < 3; ++c) track[kTrackInstruments + 2 * c] = stored[c];
  WriteU32BE(track + kTrackFirstEventOffset, 0xDEADBEEF);
  WriteU32BE(track + kTrackPlayCursorStart, 0x7FFF0000);
  ASSERT_EQ(noErr, Save("instruments.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  ASSERT_EQ(noErr, Open("instruments.bysq"));
  track = GetTrackEntryAt(1);
  const uint8_t read[3] = {1, 2, 2};
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(read[c], track[kTrackInstruments + 2 * c]) << c;
  EXPECT_EQ(0u, ReadU32BE(track + kTrackFirstEventOffset));
  EXPECT_EQ(0u, ReadU32BE(track + kTrackPlayCursorStart));
}

TEST_F(DocumentTest, VersionsAndSlotCountsOfTheHeader) {
  BuildSmallDocument();
  ASSERT_EQ(noErr, Save("v.bysq"));
  std::string good = ReadFile("v.bysq");
  struct Case {
    const char* what;
    uint16_t version;
    uint16_t slots;
    OSErr result;
  } cases[] = {
      {"the program's own version", gSongFileVersion, 32, noErr},
      {"one version newer", uint16_t(gSongFileVersion + 1), 32, kDocumentDamagedErr},
      {"the last version of the forms that are not read", 1039, 32, kDocumentTooOldErr},
      {"a version of the first forms", 263, 32, kDocumentTooOldErr},
      {"fewer than 32 slots are read as 32", gSongFileVersion, 20, noErr},
      {"more slots than a document may have", gSongFileVersion, 300, kDocumentDamagedErr},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    PutU16(&bytes, 2, c.version);
    PutU16(&bytes, 0, c.slots);
    WriteFile("case.bysq", bytes);
    EXPECT_EQ(c.result, Open("case.bysq")) << c.what;
    if (c.result == noErr) {
      EXPECT_EQ(32, gSongCount) << c.what;
    }
  }
}

TEST_F(DocumentTest, DocumentBlocksAreCheckedAndCompleted) {
  BuildSmallDocument();
  SetDocumentSlot(kPortTableSlot, NewHandleClear(3 * 64 + 10));  // a part entry at the end
  Handle layout = NewHandleClear(608);
  Handle panes = NewHandleClear(kSongPaneTableSize);
  WriteU32BE(*layout + 600, panes.id);
  SetDocumentSlot(kWindowLayoutSlot, layout);
  ASSERT_EQ(noErr, Save("blocks.bysq"));
  std::string bytes = ReadFile("blocks.bysq");
  bytes[kFileHeaderFontName] = char(200);  // a font name longer than a name can be
  WriteFile("blocks.bysq", bytes);

  ASSERT_EQ(noErr, Open("blocks.bysq"));
  Handle table = GetDocumentSlot(kPortTableSlot);
  ASSERT_TRUE(table);
  EXPECT_EQ(128 * 64, GetHandleSize(table));
  EXPECT_EQ(128, gSongFileHeader[kFileHeaderPortCount]);
  EXPECT_EQ(63, gSongFileHeader[kFileHeaderFontName]);
  Handle readLayout = GetDocumentSlot(kWindowLayoutSlot);
  ASSERT_TRUE(readLayout);
  Handle readPanes(ReadU32BE(*readLayout + 600));
  ASSERT_TRUE(IsValidHandle(readPanes));
  EXPECT_EQ(kSongPaneTableSize, GetHandleSize(readPanes));
}

TEST_F(DocumentTest, PortTableIsCutToWhatItsCountByteHolds) {
  BuildSmallDocument();
  SetDocumentSlot(kPortTableSlot, NewHandleClear(300 * 64));
  ASSERT_EQ(noErr, Save("ports.bysq"));
  ASSERT_EQ(noErr, Open("ports.bysq"));
  EXPECT_EQ(255 * 64, GetHandleSize(GetDocumentSlot(kPortTableSlot)));
  EXPECT_EQ(255, gSongFileHeader[kFileHeaderPortCount]);
}

TEST_F(DocumentTest, FirstSongRecordFollowsTheSlotTable) {
  BuildSmallDocument();
  ASSERT_EQ(noErr, Save("layout.bysq"));
  std::string bytes = ReadFile("layout.bysq");
  uint16_t length = GetU16(bytes, kFirstSongRecord);
  EXPECT_EQ(uint32_t(SongBlockSize(2) + 8), length) << "header, two tracks and one child cell";
  EXPECT_EQ(2u, GetU16(bytes, kFirstSongRecord + 2)) << "the song's track count";
}

// A track that names a MIDI destination by a unique ID that no endpoint has any longer finds it
// again by the name it keeps (at most 15 characters of it); a known ID, and an ID whose name
// matches nothing, stay as they are.
TEST_F(DocumentTest, ATrackFindsItsMidiDestinationByNameWhenItsIdIsGone) {
  MIDIClientRef client = 0;
  ASSERT_EQ(noErr, MIDIClientCreate(CFSTR("Document test"), nullptr, nullptr, &client));
  MIDIEndpointRef destination = 0;
  MIDIReadProc ignore = [](const MIDIPacketList*, void*, void*) {};
  ASSERT_EQ(noErr, MIDIDestinationCreate(client, CFSTR("Studio Synth Module"), ignore, nullptr, &destination));
  uint32_t found = GetEndpointUniqueID(destination);
  ASSERT_NE(0u, found);
  struct Case {
    uint32_t id;
    const char* name;
    uint32_t want;
  } cases[] = {{0x7F00AA01, "Studio Synth Mo", found}, {found, "Other", found}, {0x7F00AA02, "Nowhere", 0x7F00AA02}};
  MakeSong(0, 3);
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t* track = GetTrackEntryAt(i);
    WriteU32BE(track + kTrackEndpointId, cases[i].id);
    size_t n = std::strlen(cases[i].name);
    track[kTrackEndpointName] = uint8_t(n);
    std::memcpy(track + kTrackEndpointName + 1, cases[i].name, n);
  }
  ASSERT_EQ(noErr, Save("endpoints.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  ASSERT_EQ(noErr, Open("endpoints.bysq"));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(cases[i].want, ReadU32BE(GetTrackEntryAt(i) + kTrackEndpointId)) << i;
  MIDIEndpointDispose(destination);
  MIDIClientDispose(client);
}

TEST_F(DocumentTest, AnOpenedDocumentsInstrumentsFindTheirPortsInThisSetUp) {
  MakeSong(0, 1);
  ASSERT_EQ(noErr, CreateInstrumentTable(2, kDeviceKindMidiPort));
  const uint16_t ids[2] = {0x33, 0x99};  // a port this set-up has, and one it lacks
  for (int32_t i = 0; i < 2; ++i) {
    WriteU16BE(GetInstrumentRecord(i) + kInstPortValues, ids[i]);
    GetInstrumentRecord(i)[kInstPorts] = 0;
  }
  ASSERT_EQ(noErr, Save("ports.bysq"));
  CloseSongDocument();
  ResetSongDatabase();
  gPortTable = NewHandleClear(3 * kPortEntrySize);
  for (int32_t i = 0; i < 3; ++i) WriteU16BE(*gPortTable + i * kPortEntrySize, uint16_t(0x11 * (i + 1)));
  gPortCount = 3;
  ASSERT_EQ(noErr, Open("ports.bysq"));
  EXPECT_EQ(2, GetInstrumentRecord(0)[kInstPorts]) << "the port with id 0x33 is third here";
  EXPECT_EQ(0, GetInstrumentRecord(1)[kInstPorts]) << "a port this set-up lacks keeps its place";
  DisposeHandle(gPortTable);
  gPortTable = Handle();
  gPortCount = 0;
}

}  // namespace
}  // namespace doc_test

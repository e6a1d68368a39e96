/*
 * Builds song blocks by hand for the instrument-table tests, installs them as the open song list
 * and checks that a case frees exactly what it allocates. SetUp closes any open song document and
 * disposes of the instrument table before it counts live handles, and TearDown undoes the case's
 * songs and table before it compares that count. MakeSongBlock lays out a header followed by track
 * entries, each starting with its own big-endian length. Word, PlaysThroughTable and
 * DisposeSongBlock all walk that layout by adding those lengths. OpenSongs writes each block's
 * handle id as a 4-byte big-endian word into gSongHandles, and CloseSongs frees the blocks with
 * their children before it frees that list.
 */
#include "tests/song/instruments/instrument_fixture.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "application/app/program_hooks.h"
#include "song/documents/document_open.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"

namespace instrument_test {

namespace {

// Frees the child handles listed in each track entry depth first, then the block itself; a null
// handle, or one IsValidHandle rejects, ends the recursion there.
void DisposeSongBlock(Handle song) {
  if (!song || !IsValidHandle(song)) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(*song);
  int32_t tracks = SongHeaderView(p).TrackCount();
  int32_t offset = kSongHeaderSize;
  for (int32_t t = 0; t < tracks; ++t) {
    TrackEntryView view(p + offset);
    for (int32_t c = 0; c < view.ChildCount(); ++c) DisposeSongBlock(view.Child(c));
    // The block's address is read again from the handle after the children are disposed, so the
    // length read below comes through the handle's current data.
    p = reinterpret_cast<uint8_t*>(*song);
    offset += ReadU16BE(p + offset);
  }
  DisposeHandle(song);
}

}  // namespace

void InstrumentTableTest::SetUp() {
  InstallProgramHooks();
  // No songs open, as at start: the songs an earlier case left are closed before the handles
  // are counted, so that taking the song list over and disposing of it is not a free too many.
  CloseSongDocument();
  DisposeInstrumentTable();
  RebuildInstrumentState();  // no table: the lookup tables are freed
  // The count is taken after the cleanup above, so TearDown's comparison covers only what the case
  // itself allocates and frees.
  liveHandlesAtStart_ = CountLiveHandles();
}

void InstrumentTableTest::CloseSongs() {
  for (Handle song : songs_) DisposeSongBlock(song);
  songs_.clear();
  // Only the list handle is freed here; the song blocks it named were already disposed of through
  // songs_.
  if (gSongHandles) DisposeHandle(gSongHandles);
  gSongHandles = Handle();
  gSongCount = 0;
}

void InstrumentTableTest::TearDown() {
  CloseSongs();
  DisposeInstrumentTable();
  RebuildInstrumentState();
  EXPECT_EQ(CountLiveHandles(), liveHandlesAtStart_) << "handles leaked or freed twice";
}

void InstrumentTableTest::MakeTable(int32_t count) {
  ASSERT_EQ(CreateInstrumentTable(count, kDeviceKindMidiPort), noErr);
  // Instrument i gets port i / 16 and channel i % 16, so instrument 17 plays on port 1, channel 1,
  // and no two instruments share a port and channel pair.
  for (int32_t i = 0; i < count; ++i) SetOutput(i, kDeviceKindMidiPort, uint8_t(i / 16), uint8_t(i % 16));
  RebuildInstrumentState();
}

void InstrumentTableTest::SetOutput(int32_t index, uint8_t kind, uint8_t port, uint8_t channel) {
  uint8_t* r = GetInstrumentRecord(index);
  r[kInstDeviceKinds] = kind;
  r[kInstPorts] = port;
  r[kInstChannels] = channel;
  // The raw kind, port and channel bytes are only the input: ResolveInstrumentParts is called on
  // this single record so its derived fields follow them.
  ResolveInstrumentParts(r, 1);
}

// The size is the header plus, per track, the fixed entry and one cell per child; two tracks
// without children take kSongHeaderSize + 2 * kTrackEntrySize bytes. NewHandleClear leaves every
// field not set here at zero.
Handle InstrumentTableTest::MakeSongBlock(const std::vector<TrackSpec>& tracks, bool link) {
  int32_t size = kSongHeaderSize;
  for (const TrackSpec& t : tracks) size += kTrackEntrySize + kChildCellSize * int32_t(t.children.size());
  Handle song = NewHandleClear(size);
  uint8_t* p = reinterpret_cast<uint8_t*>(*song);
  SongHeaderView header(p);
  header.SetTrackCount(uint16_t(tracks.size()));
  if (link) header.SetFlags(kSongFlagLinked);
  int32_t offset = kSongHeaderSize;
  for (const TrackSpec& t : tracks) {
    TrackEntryView view(p + offset);
    view.SetLength(uint16_t(kTrackEntrySize + kChildCellSize * t.children.size()));
    view.SetChildCount(uint8_t(t.children.size()));
    view.SetChannelCount(uint8_t(t.words.size()));
    view.SetFlags(t.playsThroughTable ? kTrackFlagPlaysInstrument : 0);
    for (size_t c = 0; c < t.words.size(); ++c) view.SetInstrument(int(c), t.words[c]);
    for (size_t c = 0; c < t.children.size(); ++c) view.SetChild(int(c), t.children[c]);
    offset += view.Length();
  }
  return song;
}

void InstrumentTableTest::OpenSongs(const std::vector<Handle>& songs) {
  CloseSongs();
  songs_ = songs;
  // One 4-byte big-endian id per song, in the order given.
  gSongHandles = NewHandleClear(4 * int32_t(songs.size()));
  for (size_t i = 0; i < songs.size(); ++i) WriteU32BE(*gSongHandles + 4 * i, songs[i].id);
  gSongCount = int32_t(songs.size());
}

// Steps over earlier entries by their stored lengths, then reads channel's big-endian instrument
// word; track and channel must lie inside the block.
uint16_t InstrumentTableTest::Word(Handle song, int32_t track, int32_t channel) const {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*song) + kSongHeaderSize;
  for (int32_t t = 0; t < track; ++t) p += ReadU16BE(p);
  return ReadU16BE(p + kTrackInstruments + 2 * channel);
}

bool InstrumentTableTest::PlaysThroughTable(Handle song, int32_t track) const {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*song) + kSongHeaderSize;
  for (int32_t t = 0; t < track; ++t) p += ReadU16BE(p);
  return (p[kTrackFlags] & kTrackFlagPlaysInstrument) != 0;
}

// The name is stored with its length in its first byte, followed by that many characters.
std::string InstrumentTableTest::Name(int32_t index) const {
  const uint8_t* r = GetInstrumentRecord(index);
  return std::string(reinterpret_cast<const char*>(r + kInstName + 1), r[kInstName]);
}

}  // namespace instrument_test

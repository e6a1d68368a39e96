// The words of a document where a session keeps handles (the header's slots, a song's lists,
// a track's blocks and children, an audio record's blocks and its regions' alias and memory
// words): whatever ids the file holds there, the reader makes blocks of its own, and no handle
// of the session is named, changed or disposed, by the open or by closing what it opened.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

constexpr int32_t kRecordChainCell = 4;
constexpr int32_t kRecordMark = 8;  // 16 bytes of the rack part the record keeps as stored
constexpr uint8_t kRecordChainFlag = 0x20;
constexpr int32_t kRecordMovieWords[2] = {86, 94};
const char kProbeName[] = "\013handleprobe";

uint8_t* Bytes(Handle h) { return reinterpret_cast<uint8_t*>(HandleData(h)); }

// Calls visit (entry) for every TrackEntry of a song block.
void ForEachEntry(uint8_t* song, const std::function<void(uint8_t*)>& visit) {
  uint8_t* entry = song + kSongHeaderSize;
  for (int32_t k = 0; k < ReadU16BE(song + kSongTrackCount); ++k) {
    visit(entry);
    entry += ReadU16BE(entry + kTrackLength);
  }
}

// The words of a track's two audio records (and their regions) that name handles or ids.
void ForEachRecordWord(uint8_t* entry, const std::function<void(uint8_t*)>& visit) {
  for (int32_t field : {kTrackRegionList, kTrackRegionList2}) {
    Handle record(ReadU32BE(entry + field));
    if (!record || !IsValidHandle(record) || GetHandleSize(record) != kPluginRecordBytes) continue;
    visit(Bytes(record) + kRecordChainCell);
    for (int32_t at : kRecordMovieWords) visit(Bytes(record) + at);
    for (int32_t at = kPluginRecordSlotsStart; at < kPluginRecordBytes; at += 4) visit(Bytes(record) + at);
    Handle regions(ReadU32BE(Bytes(record) + kPluginRecordRegions));
    if (!regions || !IsValidHandle(regions)) continue;
    for (int32_t i = 0; i < CountAudioRegions(regions); ++i) {
      uint8_t* region = RegionRecord(regions, i);
      visit(region + kRegionAliasAt);
      // Without the in-memory flag the word names no block.
      if (RegionFlags(region) & kRegionFlagInMemory) visit(region + kRegionMemoryBlockAt);
    }
  }
}

class StoredHandleTest : public DocumentTest {
 protected:
  // Blocks of this session that stay live while a document is opened and closed.
  void MakeBystanders() {
    for (int i = 0; i < 16; ++i) {
      Handle h = NewHandle(24 + i);
      for (Size at = 0; at < GetHandleSize(h); ++at) Bytes(h)[at] = uint8_t(0x40 + i * 3 + at);
      bystanders_.push_back(h);
      contents_.emplace_back(reinterpret_cast<char*>(Bytes(h)), size_t(GetHandleSize(h)));
    }
  }
  void TearDown() override {
    for (Handle h : bystanders_)
      if (IsValidHandle(h)) DisposeHandle(h);
    DocumentTest::TearDown();
  }
  uint32_t NextBystander() { return bystanders_[next_++ % bystanders_.size()].id; }
  bool IsBystander(uint32_t word) const {
    for (Handle h : bystanders_)
      if (h.id == word) return true;
    return false;
  }
  void ExpectBystandersIntact(const char* when) const {
    for (size_t i = 0; i < bystanders_.size(); ++i) {
      Handle h = bystanders_[i];
      ASSERT_TRUE(IsValidHandle(h)) << when << ": block " << i << " was disposed";
      EXPECT_EQ(contents_[i], std::string(reinterpret_cast<char*>(Bytes(h)), size_t(GetHandleSize(h))))
          << when << ": block " << i << " was changed";
    }
  }
  // Puts a bystander's id in the word at p when the file says a block follows there.
  void NameBystanderIfSet(uint8_t* p) {
    if (ReadU32BE(p) != 0) WriteU32BE(p, NextBystander());
  }

  std::vector<Handle> bystanders_;
  std::vector<std::string> contents_;
  size_t next_ = 0;
};

TEST_F(StoredHandleTest, WordsOfTheFileNeverNameTheSessionsHandles) {
  MakeBystanders();
  BuildRichDocument();
  std::memcpy(gCurrentSong + kSongName, kProbeName, sizeof kProbeName - 1);
  // The audio records and their regions are stored raw: each is found in the file by a mark
  // of its own (in a record's rack part, in a region's name).
  std::vector<std::string> records, regions;
  ForEachEntry(gCurrentSong, [&](uint8_t* entry) {
    for (int32_t field : {kTrackRegionList, kTrackRegionList2}) {
      Handle record(ReadU32BE(entry + field));
      if (!record || !IsValidHandle(record)) continue;
      records.push_back("record mark " + std::to_string(records.size()));
      std::memcpy(Bytes(record) + kRecordMark, records.back().data(), records.back().size());
      Handle list(ReadU32BE(Bytes(record) + kPluginRecordRegions));
      for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
        regions.push_back("region mark " + std::to_string(regions.size()));
        std::memcpy(RegionRecord(list, i) + kRegionNameAt + 1, regions.back().data(), regions.back().size());
      }
    }
  });
  ASSERT_EQ(2u, records.size());
  ASSERT_EQ(4u, regions.size());
  ASSERT_EQ(noErr, Save("saved.bysq"));

  // Every word of the file that says a block follows names a bystander instead.
  std::string file = ReadFile("saved.bysq");
  auto* bytes = reinterpret_cast<uint8_t*>(file.data());
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) NameBystanderIfSet(bytes + kFileHeaderSlots + 8 * k);
  size_t name = file.find(std::string(kProbeName, sizeof kProbeName - 1));
  ASSERT_NE(std::string::npos, name);
  uint8_t* song = bytes + name - kSongName;
  for (int32_t at = kSongConductorMap; at < kSongHeaderSize; at += 4) NameBystanderIfSet(song + at);
  int32_t namedEntries = 0;
  ForEachEntry(song, [&](uint8_t* entry) {
    for (int32_t field : kTrackHandleFields) NameBystanderIfSet(entry + field);
    for (int32_t c = 0; c < entry[kTrackChildCount]; ++c) NameBystanderIfSet(entry + kTrackChildTable + kChildCellSize * c);
    WriteU32BE(entry + kTrackFirstEventOffset, NextBystander());
    WriteU32BE(entry + kTrackPlayCursorStart, NextBystander());
    ++namedEntries;
  });
  ASSERT_EQ(3, namedEntries);
  for (const std::string& record : records) {
    size_t at = file.find(record);
    ASSERT_NE(std::string::npos, at);
    uint8_t* p = bytes + at - kRecordMark;
    p[0] |= kRecordChainFlag;
    WriteU32BE(p + kRecordChainCell, NextBystander());
    for (int32_t word : kRecordMovieWords) WriteU32BE(p + word, NextBystander());
  }
  for (const std::string& region : regions) {
    size_t at = file.find(region);
    ASSERT_NE(std::string::npos, at);
    uint8_t* p = bytes + at - (kRegionNameAt + 1);
    WriteU32BE(p + kRegionAliasAt, NextBystander());
    WriteU32BE(p + kRegionMemoryBlockAt, NextBystander());
    WriteU16BE(p + kRegionFlagsAt, uint16_t(RegionFlags(p) | kRegionFlagInMemory));
  }
  WriteFile("named.bysq", file);

  ASSERT_EQ(noErr, Open("named.bysq"));
  ExpectBystandersIntact("after the open");
  auto expectOwn = [&](const uint8_t* word, const char* what) {
    EXPECT_FALSE(IsBystander(ReadU32BE(word))) << what << " names a block of the session";
  };
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) expectOwn(DocumentSlotCell(gSongFileHeader, k), "a header slot");
  Handle opened = GetSongHandleAt(0);
  ASSERT_TRUE(opened);
  for (int32_t at = kSongConductorMap; at < kSongHeaderSize; at += 4) expectOwn(Bytes(opened) + at, "a song's word");
  ForEachEntry(Bytes(opened), [&](uint8_t* entry) {
    for (int32_t field : kTrackHandleFields) expectOwn(entry + field, "a track's block");
    for (int32_t c = 0; c < entry[kTrackChildCount]; ++c) expectOwn(entry + kTrackChildTable + kChildCellSize * c, "a child");
    expectOwn(entry + kTrackFirstEventOffset, "a track's event offset");
    expectOwn(entry + kTrackPlayCursorStart, "a track's play cursor");
    ForEachRecordWord(entry, [&](uint8_t* word) { expectOwn(word, "an audio record's word"); });
  });

  CloseSongDocument();
  ExpectBystandersIntact("after closing the document");
}

// A document of a form that keeps its slots' presence words in the header's first 256 bytes
// (files up to version 1616), cut short inside them: every presence word names a live block,
// and whatever the header was read, the failed open disposes none of them.
TEST_F(StoredHandleTest, HeaderCutShortDisposesNothingItsWordsName) {
  MakeBystanders();
  constexpr uint16_t kOldForm = 1600;
  constexpr int32_t kPresenceWords[] = {4, 14, 20, 24, 28, 32, 106, 110, 114, 120, 124, 132};
  std::string header(256, '\0');
  auto* p = reinterpret_cast<uint8_t*>(header.data());
  WriteU16BE(p + kFileHeaderSlotCount, 32);
  WriteU16BE(p + kFileHeaderVersion, kOldForm);
  for (int32_t at : kPresenceWords) WriteU32BE(p + at, NextBystander());
  WriteU32BE(p + kFileHeaderResolution, 384);
  for (size_t length : {36u, 40u, 117u, 118u, 200u, 255u, 256u}) {
    WriteFile("cut", header.substr(0, length));
    EXPECT_NE(noErr, Open("cut")) << length;
    ExpectBystandersIntact(("a header of " + std::to_string(length) + " bytes").c_str());
  }
}

// A song's pane table and further block are marked present in its stored header by a word of
// 1, never by the session's handle ids (the same song saved again after its blocks were copied
// to new handles, as an undo exchange does, says the same), and it reads back with them.
TEST_F(StoredHandleTest, TheSongsFurtherBlocksAreMarkedNotNamed) {
  BuildRichDocument();
  std::memcpy(gCurrentSong + kSongName, kProbeName, sizeof kProbeName - 1);
  for (int32_t field : {kSongWindowTable, kSongExtraBlock}) {
    Handle block = NewHandleClear(field == kSongWindowTable ? 704 : 40);
    ASSERT_TRUE(block);
    Bytes(block)[13] = 1;
    Handle old(ReadU32BE(gCurrentSong + field));
    if (old && IsValidHandle(old)) DisposeHandle(old);
    WriteU32BE(gCurrentSong + field, block.id);
  }
  auto storedWords = [&](const std::string& name) {
    std::string file = ReadFile(name);
    size_t at = file.find(std::string(kProbeName, sizeof kProbeName - 1));
    EXPECT_NE(std::string::npos, at) << name;
    if (at == std::string::npos) return std::vector<uint32_t>();
    const auto* song = reinterpret_cast<const uint8_t*>(file.data()) + at - kSongName;
    return std::vector<uint32_t>{ReadU32BE(song + kSongWindowTable), ReadU32BE(song + kSongExtraBlock)};
  };
  ASSERT_EQ(noErr, Save("first.bysq"));
  EXPECT_EQ(std::vector<uint32_t>({1, 1}), storedWords("first.bysq"));
  for (int32_t field : {kSongWindowTable, kSongExtraBlock}) {
    Handle block(ReadU32BE(gCurrentSong + field));
    Handle copy = block;
    ASSERT_EQ(noErr, HandToHand(&copy));
    WriteU32BE(gCurrentSong + field, copy.id);
    DisposeHandle(block);
  }
  ASSERT_EQ(noErr, Save("second.bysq"));
  EXPECT_EQ(std::vector<uint32_t>({1, 1}), storedWords("second.bysq"));
  ASSERT_EQ(noErr, Open("second.bysq"));
  Handle table = SongHeaderView(gCurrentSong).WindowTable();
  ASSERT_TRUE(table && IsValidHandle(table));
  EXPECT_EQ(704, GetHandleSize(table));
  EXPECT_EQ(1, Bytes(table)[13]);
}

}  // namespace
}  // namespace doc_test

// Stored records read from a stream: plug-in records in their old and current forms, event
// lists, conductor maps, pane tables and the further blocks of a track.
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "song/conductor/conductor_map.h"
#include "song/documents/document_file.h"
#include "song/documents/document_input.h"
#include "song/documents/track_data_io.h"
#include "song/events/seq_event.h"
#include "song/instruments/plugin_records.h"
#include "song/model/song_bodies.h"
#include "song/model/song_layout.h"
#include "tests/song/documents/stream_fixture.h"

namespace doc_test {
namespace {

// An empty subclass, so that these tests share StreamTest's stream setup under a name of their
// own.
class StoredRecordTest : public StreamTest {};

// Builds the 4-byte length word that comes before each stored block in the input stream, as PutU32
// writes it.
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32(&s, 0, v);
  return s;
}

// A 70-byte record holds bytes 4 to 15, a word at 16, a long at 20 and a presence word at 40.
// Widening moves these to 70 to 81, 82 and 86, clears 40, and reads the 3-byte block that follows
// into the handle at +110.
TEST_F(StoredRecordTest, SeventyByteRecordIsWidenedWithItsHandleWordsMoved) {
  std::string old(70, '\0');
  for (int i = 4; i < 16; ++i) old[size_t(i)] = char(i);
  PutU16(&old, 16, 0x1122);
  PutU32(&old, 20, 0x33445566);
  PutU32(&old, 40, 1);  // a block follows for the first slot
  // The stream is the record's length and 70 bytes, then the length 3 and the bytes of the block
  // whose presence word is at 40.
  BeginInput(U32(70) + old + U32(3) + "abc");
  uint8_t slot[8] = {0};
  // The new record's handle id is returned in the first word of slot.
  ASSERT_EQ(noErr, ReadPluginRecord(slot, true, 0));
  Handle record(ReadU32BE(slot));
  ASSERT_EQ(kPluginRecordBytes, GetHandleSize(record));
  uint8_t* p = reinterpret_cast<uint8_t*>(*record);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(i + 4, p[70 + i]);
  EXPECT_EQ(0x1122, ReadU16BE(p + 82));
  EXPECT_EQ(0x33445566u, ReadU32BE(p + 86));
  EXPECT_EQ(0u, ReadU32BE(p + 40)) << "the old places are cleared";
  Handle first(ReadU32BE(p + 110));
  ASSERT_TRUE(IsValidHandle(first));
  EXPECT_EQ(0, std::memcmp(*first, "abc", 3));
  EXPECT_EQ(kDefaultPluginRate, ReadF32BE(p + kPluginRecordRate)) << "a record without a rate";
  DisposePluginRecord(record);
}

// An instrument's rate pair: the float +32 and the 16.16 fixed-point +82. A missing fixed rate
// comes from the float; files up to 1343 take the float from the fixed rate. Track records
// (other kinds) keep other fields at +82.
TEST_F(StoredRecordTest, InstrumentRatePairIsCompletedAndOldFilesTakeTheFixedRate) {
  // The record's kind and file version, the stored float rate and 16.16 fixed-point rate, and the
  // two rates expected after the upgrade.
  struct Row {
    int32_t kind;
    uint16_t version;
    float rate;
    uint32_t fixed;
    float wantRate;
    uint32_t wantFixed;
  } rows[] = {
      {1, 1400, 48000.0f, 0, 48000.0f, 48000u * 65536u},
      {1, 1343, 44100.0f, 22050u * 65536u, 22050.0f, 22050u * 65536u},
      {1, 1344, 48000.0f, 22050u * 65536u, 48000.0f, 22050u * 65536u},
      {1, 1040, 32000.5f, 0, 32000.5f, 2097184768u},
      {0, 1300, 48000.0f, 0x00050007, 48000.0f, 0x00050007},
  };
  // Worked rows: a fixed rate of 0 at version 1040 becomes 32000.5 × 65536 = 2097152000 + 32768 =
  // 2097184768. At 1343 the float 44100 becomes 22050, taken from the fixed rate. At 1344 both
  // rates stay. Kind 0 keeps its +82 word untouched.
  for (const Row& row : rows) {
    Handle record = NewHandleClear(kPluginRecordBytes);
    uint8_t* p = reinterpret_cast<uint8_t*>(*record);
    WriteF32BE(p + kPluginRecordRate, row.rate);
    WriteU32BE(p + 82, row.fixed);
    UpgradeInstrumentPluginRecord(record, row.kind, row.version);
    EXPECT_EQ(row.wantRate, ReadF32BE(p + kPluginRecordRate)) << row.version << " kind " << row.kind;
    EXPECT_EQ(row.wantFixed, ReadU32BE(p + 82)) << row.version << " kind " << row.kind;
    DisposeHandle(record);
  }
}

// Filling slot with 9s shows the refusal clears the slot's first word. The unchanged live-handle
// count shows no block is left behind.
TEST_F(StoredRecordTest, RecordOfAnUnknownSizeIsRefused) {
  uint32_t handles = CountLiveHandles();
  BeginInput(U32(100) + std::string(100, '\x01'));
  uint8_t slot[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(kBadPluginRecordErr, ReadPluginRecord(slot, true, 1));
  EXPECT_EQ(0u, ReadU32BE(slot));
  EXPECT_EQ(handles, CountLiveHandles());
}

// The tail block is 48 bytes, read here as three 16-byte records with only the first in use. It is
// cut to 32 bytes: the record in use, then an end record whose word at +16 is 0xFFFFFFFF.
TEST_F(StoredRecordTest, RecordTailKeepsOneEndRecord) {
  std::string record(kPluginRecordBytes, '\0');
  PutU32(&record, kPluginRecordTail, 1);
  std::string tail(48, '\0');
  tail[12] = 1;  // in use; the two records after it are not
  BeginInput(U32(kPluginRecordBytes) + record + U32(48) + tail);
  uint8_t slot[8] = {0};
  ASSERT_EQ(noErr, ReadPluginRecord(slot, true, 0));
  Handle r(ReadU32BE(slot));
  Handle t(ReadU32BE(*r + kPluginRecordTail));
  ASSERT_EQ(32, GetHandleSize(t));
  EXPECT_EQ(0xFFFFFFFFu, ReadU32BE(*t + 16));
  DisposePluginRecord(r);
}

// Older recordings saved a note-off that closed nothing (kind 0x80) in the track; opened, the
// list loses such records and keeps every note and controller in order, open or closed, the
// last record of an open list among them.
TEST_F(StoredRecordTest, RecordingOnlyKindsLeaveTheListAndTheNotesStay) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "list with its end record" : "list without it");
    // Eight records, of times 5, 7, 9, 11, 12, 13, 15 and 17. Those at 7, 11, 13 and 17 are of
    // kinds 0x80 and 0x70 and are dropped. That leaves 5, 9, 12 and 15: three long records and one
    // short, plus the end record.
    std::vector<uint8_t> bytes(4 * kLongEventSize + kShortEventSize + 3 * kLongEventSize);
    uint8_t* e = bytes.data();
    FillLongEvent(e, 5, 0x90, 60, 100, 10);
    FillLongEvent(e += kLongEventSize, 7, 0x80, 50, 40, 1);  // the bare note-off
    FillLongEvent(e += kLongEventSize, 9, 0x91, 62, 100, 10);
    FillLongEvent(e += kLongEventSize, 11, 0x73, 64, 90, 1);  // a held note of a record buffer
    FillShortEvent(e += kLongEventSize, 12, 0xB0, 7, 100);
    FillLongEvent(e += kShortEventSize, 13, 0x80, 51, 0, 1);
    FillLongEvent(e += kLongEventSize, 15, 0x92, 65, 100, 10);
    FillLongEvent(e += kLongEventSize, 17, 0x80, 65, 0, 1);
    // The closed variant ends in an end record of all zeros. The open variant ends on a dropped
    // 0x80 record, and the check must still close it.
    if (closed) bytes.resize(bytes.size() + kEndRecordSize, 0);
    Handle list = NewHandle(Size(bytes.size()));
    std::memcpy(*list, bytes.data(), bytes.size());
    ASSERT_EQ(noErr, CheckStoredEventList(list));
    ASSERT_EQ(Size(3 * kLongEventSize + kShortEventSize + kEndRecordSize), GetHandleSize(list));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
    std::vector<std::pair<uint32_t, uint8_t>> kept;
    // The walk stops at the first record whose time is 0, the end record.
    for (uint32_t n; SeqEventTime(p) != 0; p += n) {
      n = GetSeqEventLength(p);
      kept.push_back({SeqEventTime(p), EventStatus(p)});
    }
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint8_t>>{{5, 0x90}, {9, 0x91}, {12, 0xB0}, {15, 0x92}}), kept);
    DisposeHandle(list);
  }
  // An open list whose only such record is its last.
  std::vector<uint8_t> bytes(2 * kLongEventSize);
  FillLongEvent(bytes.data(), 5, 0x90, 60, 100, 10);
  FillLongEvent(bytes.data() + kLongEventSize, 7, 0x80, 60, 0, 1);
  Handle list = NewHandle(Size(bytes.size()));
  std::memcpy(*list, bytes.data(), bytes.size());
  ASSERT_EQ(noErr, CheckStoredEventList(list));
  ASSERT_EQ(Size(kLongEventSize + kEndRecordSize), GetHandleSize(list));
  EXPECT_EQ(0, std::memcmp(*list, bytes.data(), kLongEventSize));
  EXPECT_EQ(0u, SeqEventTime(reinterpret_cast<const uint8_t*>(*list) + kLongEventSize));
  DisposeHandle(list);
}

// An open list gets an end record appended. A second check finds it closed and leaves its size as
// it is.
TEST_F(StoredRecordTest, EventListsGetTheirEndRecordOrAreRefused) {
  std::vector<uint8_t> bytes(kLongEventSize + kShortEventSize);
  FillLongEvent(bytes.data(), 5, 0x90, 60, 100, 10);
  FillShortEvent(bytes.data() + kLongEventSize, 9, 0xB0, 7, 100);
  Handle list = NewHandle(Size(bytes.size()));
  std::memcpy(*list, bytes.data(), bytes.size());
  ASSERT_EQ(noErr, CheckStoredEventList(list));
  ASSERT_EQ(Size(bytes.size() + kEndRecordSize), GetHandleSize(list));
  EXPECT_EQ(0u, SeqEventTime(reinterpret_cast<uint8_t*>(*list) + bytes.size()));
  ASSERT_EQ(noErr, CheckStoredEventList(list)) << "a closed list stays as it is";
  EXPECT_EQ(Size(bytes.size() + kEndRecordSize), GetHandleSize(list));
  DisposeHandle(list);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a record of no known length", {0, 0, 0, 1, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a variable record longer than the list", [] {
         std::vector<uint8_t> v(24 + kEndRecordSize, 0);
         FillVariableEvent(v.data(), 3, 24);
         WriteU32BE(v.data() + kEventVariableLength, 400);
         return v;
       }()},
      {"an end record cut short", {0, 0, 0, 0, 0, 0}},
      {"a record cut short", {0, 0, 0, 1, 0, 0x90, 60}},
  };
  for (const Case& c : cases) {
    Handle h = NewHandle(Size(c.bytes.size()));
    std::memcpy(*h, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(kDocumentDamagedErr, CheckStoredEventList(h)) << c.what;
    DisposeHandle(h);
  }
}

// Every status byte, its record among plain ones in the middle of a list, is judged by its
// kind: 8 bytes from 0xA0 on, a stored length for 0x40, 14 bytes for the other kinds (0x60-0x80
// noted as recording-only), no known length for kind 0.
TEST_F(StoredRecordTest, EveryStatusByteIsJudgedByItsKind) {
  // Ten long records before the record under test and ten short ones after it, so it is met in the
  // middle of the walk and not at either end.
  constexpr int kAround = 10;  // plain records on each side: the middle one is met mid-walk
  constexpr uint32_t kVariableSize = 20;
  for (int status = 0; status < 256; ++status) {
    uint8_t kind = uint8_t(status & 0xF0);
    // Worked sizes: status 0x45 is kind 0x40 and takes the variable size of 20. Status 0xB3 is
    // 0xA0 or more and takes kShortEventSize. Status 0x12 takes kLongEventSize, and status 0x05,
    // of kind 0, has no known length.
    uint32_t size = kind == kKindVariable ? kVariableSize : status >= 0xA0 ? kShortEventSize : kLongEventSize;
    for (bool closed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << status << (closed ? ", closed" : ", open"));
      std::vector<uint8_t> bytes(kAround * (kLongEventSize + kShortEventSize) + size + (closed ? kEndRecordSize : 0), 0);
      uint8_t* e = bytes.data();
      uint32_t time = 1;
      for (int i = 0; i < kAround; ++i, e += kLongEventSize) FillLongEvent(e, time++, 0x90, 60, 100, 10);
      // For a short status a full long record is written, but e advances by only the short size,
      // so the short records after it overwrite the rest.
      if (kind == kKindVariable) FillVariableEvent(e, time++, kVariableSize);
      else FillLongEvent(e, time++, 0x90, 61, 100, 10);  // the first bytes of a short record too
      e[kEventStatus] = uint8_t(status);
      e += size;
      for (int i = 0; i < kAround; ++i, e += kShortEventSize) FillShortEvent(e, time++, 0xB0, 7, 100);
      bool recordingOnly = false;
      // Kind 0 is damage whether or not the list is closed. Any other kind gives an open list
      // unless the end record was added.
      OSErr expected = kind == 0 ? OSErr(kDocumentDamagedErr) : closed ? OSErr(noErr) : kEventListOpen;
      EXPECT_EQ(expected, CheckEventListBytes(bytes.data(), uint32_t(bytes.size()), &recordingOnly));
      // The recording-only flag depends on the kind alone: true for 0x60, 0x70 and 0x80, whether
      // the list is open or closed.
      EXPECT_EQ(kind >= 0x60 && kind <= 0x80, recordingOnly);
    }
  }
}

// Four 10-byte records with the end record third. The tempo record after it is ignored, and the
// stored length is the 20 bytes before the end record.
TEST_F(StoredRecordTest, ConductorMapStopsAtItsFirstEndRecord) {
  uint8_t records[40];
  MakeConductorRecord(records, kConductorTempo, 0, 10, 1200, 0);
  MakeConductorRecord(records + 10, kConductorKey, 0, 20, 0x0300, 0);
  MakeConductorRecord(records + 20, kConductorEnd, 0, 30, 0, 0);
  MakeConductorRecord(records + 30, kConductorTempo, 0, 40, 900, 0);
  BeginInput(U32(40) + std::string(reinterpret_cast<char*>(records), 40));
  std::vector<uint8_t> song(kSongHeaderSize, 0);
  ASSERT_EQ(noErr, ReadStoredConductorMap(song.data()));
  EXPECT_EQ(20u, ReadU32BE(song.data() + kSongConductorLength));
  Handle map(ReadU32BE(song.data() + kSongConductorMap));
  ASSERT_TRUE(IsValidHandle(map));
  // The map is read into a block of at least 200 bytes, with the end record at 20 and its tick set
  // to kConductorEndTick.
  EXPECT_GE(GetHandleSize(map), 200);
  EXPECT_EQ(kConductorEnd, (*map)[20]);
  EXPECT_EQ(kConductorEndTick, ReadI32BE(*map + 22));
  DisposeHandle(map);
}

// Eight 16-byte panes are widened to kPaneCount panes of kPaneSize bytes. A byte at +15 below 128
// moves to the 16-bit word at +22 and is replaced by 255. A byte of 128 or more, such as 200 for
// pane 3, stays.
TEST_F(StoredRecordTest, OldPaneTableIsWidenedTwice) {
  Handle table = NewHandleClear(8 * 16);
  for (int i = 0; i < 8; ++i) {
    (*table)[i * 16] = char(i + 1);
    (*table)[i * 16 + 2] = char(0x55);
    (*table)[i * 16 + 15] = char(i == 3 ? 200 : 10 + i);
  }
  ASSERT_EQ(noErr, WidenPaneTable(table));
  ASSERT_EQ(kSongPaneTableSize, GetHandleSize(table));
  uint8_t* p = reinterpret_cast<uint8_t*>(*table);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(i + 1, p[i * kPaneSize]) << i;
    EXPECT_EQ(0u, ReadU32BE(p + i * kPaneSize + 2)) << "the word at +2 is cleared";
    if (i == 3) {
      EXPECT_EQ(200, p[i * kPaneSize + 15]) << "a byte of 128 or more stays";
    } else {
      EXPECT_EQ(255, p[i * kPaneSize + 15]);
      EXPECT_EQ(10 + i, ReadI16BE(p + i * kPaneSize + 22));
    }
  }
  for (int i = 8; i < kPaneCount; ++i) EXPECT_EQ(255, p[i * kPaneSize + 15]) << "a missing pane";
  DisposeHandle(table);
}

// The presence words are read from the entry and then cleared, so no id from the file stays in a
// handle field. The 9-byte block, two zero words and "x", becomes a 5-byte extra block: 9 − 4.
TEST_F(StoredRecordTest, TrackBlocksAreReadBehindTheirPresenceWords) {
  std::vector<uint8_t> entry(kTrackEntrySize, 0);
  WriteU16BE(entry.data(), kTrackEntrySize);
  WriteU32BE(entry.data() + kTrackExtraBlock, 0x12345678);   // stale id from the writer
  WriteU32BE(entry.data() + kTrackDrumData + 4, 0x1);        // the alternate word counts
  WriteU32BE(entry.data() + kTrackFirstEventOffset, 0x999);  // run-time offset
  TrackPresence presence;
  TakeTrackPresence(entry.data(), true, &presence);
  EXPECT_TRUE(presence.extra);
  EXPECT_TRUE(presence.drums);
  EXPECT_FALSE(presence.sections);
  EXPECT_EQ(0u, ReadU32BE(entry.data() + kTrackExtraBlock)) << "no file word stays in a handle field";
  EXPECT_EQ(0u, ReadU32BE(entry.data() + kTrackFirstEventOffset));
  BeginInput(U32(2) + "dd" + U32(9) + std::string(8, '\0') + "x");
  ASSERT_EQ(noErr, ReadTrackData(entry.data(), presence));
  Handle extra(ReadU32BE(entry.data() + kTrackExtraBlock));
  ASSERT_EQ(5, GetHandleSize(extra)) << "a block that begins with two zero words loses one";
  DisposeStoredTrackHandles(entry.data());
}

// A long list is read and checked in pieces: records that straddle a piece's end, damage far
// behind the first piece and an end record in the middle are judged as in one walk.
TEST_F(StoredRecordTest, LongEventListsAreCheckedAsTheyAreRead) {
  // Every 997th record is a 300-byte variable record and every third other one is short, so
  // records straddle the read pieces' ends.
  constexpr size_t kRecords = 200000;  // about 2.3 MB: three pieces
  constexpr uint32_t kVariableSize = 300;
  std::vector<uint8_t> list;
  std::vector<size_t> starts;
  for (size_t i = 0; i < kRecords; ++i) {
    size_t at = list.size();
    starts.push_back(at);
    uint32_t time = uint32_t(1 + i);
    bool variable = i % 997 == 0;
    list.resize(at + (variable ? kVariableSize : i % 3 == 0 ? kShortEventSize : kLongEventSize));
    if (variable) FillVariableEvent(&list[at], time, kVariableSize);
    else if (i % 3 == 0) FillShortEvent(&list[at], time, 0xB0, 7, 1);
    else FillLongEvent(&list[at], time, 0x90, 60, 100, 10);
  }
  std::vector<uint8_t> closed = list;
  closed.resize(closed.size() + kEndRecordSize, 0);
  // Both indices are chosen to fall past the first piece of kEventReadPiece bytes; the assertions
  // below check this.
  size_t far = starts[kRecords * 3 / 4];  // well behind the first piece
  size_t farVariable = starts[997 * 150];  // behind the first piece as well
  ASSERT_EQ(kVariableSize, ReadU32BE(&list[farVariable + kEventVariableLength])) << "a variable record";
  ASSERT_GT(farVariable, size_t(kEventReadPiece));
  ASSERT_GT(list.size(), size_t(2) * kEventReadPiece) << "the list spans more than two pieces";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSErr check;
  } cases[] = {
      {"a closed list", closed, noErr},
      {"records that fill the list", list, kEventListOpen},
      {"a record of no known kind far in", [&] { auto v = closed; v[far + kEventStatus] = 0x05; return v; }(),
       kDocumentDamagedErr},
      {"a variable record longer than the list", [&] {
         auto v = closed;
         WriteU32BE(&v[farVariable + kEventVariableLength], uint32_t(v.size()));
         return v;
       }(), kDocumentDamagedErr},
      {"an end record in the middle", [&] { auto v = closed; WriteU32BE(&v[far], 0); v[far + 20] = 0xFF; return v; }(),
       noErr},
      {"the last record cut short", std::vector<uint8_t>(list.begin(), list.end() - 3), kDocumentDamagedErr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> entry(kTrackEntrySize, 0);
    WriteU16BE(entry.data(), kTrackEntrySize);
    WriteU32BE(entry.data() + kTrackEventBytes, uint32_t(c.bytes.size()));
    TrackPresence presence;
    TakeTrackPresence(entry.data(), true, &presence);
    BeginInput(std::string(c.bytes.begin(), c.bytes.end()));
    // recordingOnly starts true so the EXPECT_FALSE below shows the read cleared it, and the
    // result starts at 1234 so the comparison shows the read wrote it.
    EventListCheck check{1234, true};
    ASSERT_EQ(noErr, ReadTrackData(entry.data(), presence, &check)) << c.what;
    EXPECT_EQ(c.check, check.result) << c.what;
    EXPECT_FALSE(check.recordingOnly) << c.what;
    Handle events(ReadU32BE(entry.data() + kTrackEventList));
    // The whole-list check closes an open list, so it reports only damage, in agreement with the
    // piecewise result.
    OSErr whole = c.check == kDocumentDamagedErr ? OSErr(kDocumentDamagedErr) : OSErr(noErr);
    EXPECT_EQ(whole, CheckStoredEventList(events))
        << c.what << ": the whole-list check agrees";
    DisposeStoredTrackHandles(entry.data());
    // Closes the fork this case's input was read from and zeroes fork_ before the next case begins
    // its own input.
    FSClose(fork_);
    fork_ = 0;
  }
}

}  // namespace
}  // namespace doc_test

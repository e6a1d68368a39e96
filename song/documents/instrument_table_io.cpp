/*
 * Writes and reads a song document's instrument table, and installs a table that has been read. On
 * write, the table's whole records are copied to an image whose handle words are rewritten, and
 * the image is written after a u32 size. Each record's plug-in blocks, or else its pan and volume
 * blocks, then follow in record order. On read, presence is taken from every record before any
 * block is read, and the blocks are then read in that same order, so the writer's and reader's
 * loops must stay in step.
 */
#include "song/documents/instrument_table_io.h"

#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "song/documents/document_file.h"
#include "song/documents/document_input.h"
#include "song/documents/old_document_forms.h"
#include "song/documents/plugin_record_io.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/plugin_records.h"

namespace {

// Offset of the word that follows each handle word; the stored image and the records read back
// both clear it.
constexpr int32_t kAlternate = 4;
constexpr int32_t kMeterWord124 = 124;
// One four-byte word per instrument part.
constexpr int32_t kDriverProcBytes = 4 * kInstrumentParts;

bool IsLive(Handle h) { return h && IsValidHandle(h); }

Handle RecordHandle(const uint8_t* record, int32_t offset) {
  // Handles are stored in the records as big-endian 32-bit ids.
  return Handle(ReadU32BE(record + offset));
}

// The plug-in record written for a record, or 0.
Handle WrittenPluginRecord(const uint8_t* record) {
  Handle h = RecordHandle(record, kInstInsertRack);
  // A plug-in record that is not live, or whose size the reader would not accept, is treated as
  // absent, so neither its id nor its blocks are written.
  return IsLive(h) && IsReadablePluginRecordSize(GetHandleSize(h)) ? h : Handle();
}

void MakeStoredRecordImage(uint8_t* image, const uint8_t* record) {
  Handle plugin = WrittenPluginRecord(record);
  WriteU32BE(image + kInstInsertRack, plugin.id);
  for (int32_t offset : {kInstPanAssignment, kInstVolumeAssignment}) {
    Handle h = RecordHandle(record, offset);
    // Pan and volume ids are written only when there is no plug-in record. This matches
    // WriteInstrumentPluginData, which writes either the plug-in blocks or the pan and volume
    // blocks, never both, so the words the reader checks agree with the blocks that follow.
    WriteU32BE(image + offset, !plugin && IsLive(h) ? h.id : 0);
  }
  for (int32_t offset : {kInstPanAssignment, kInstVolumeAssignment, kInstInsertRack})
    WriteU32BE(image + offset + kAlternate, 0);
}

// Which blocks follow a stored record, noted before the record's handle words are cleared.
struct RecordPresence {
  bool plugin = false;
  bool pan = false;
  bool volume = false;
};

RecordPresence TakeRecordPresence(uint8_t* record) {
  RecordPresence p;
  // Plug-in records are looked for only in input versions that have them. A record with a plug-in
  // record has no pan or volume blocks, mirroring the writer.
  p.plugin = HasInstrumentPluginRecords(GetDocumentInputVersion()) && SlotHasBlock(record + kInstInsertRack, true);
  p.pan = !p.plugin && SlotHasBlock(record + kInstPanAssignment, true);
  p.volume = !p.plugin && SlotHasBlock(record + kInstVolumeAssignment, true);
  for (int32_t offset : {kInstPanAssignment, kInstVolumeAssignment, kInstInsertRack})
    std::memset(record + offset, 0, 8);
  std::memset(record + kInstDriverProcs, 0, kDriverProcBytes);
  WriteU16BE(record + kInstMeterLevel, 0);
  WriteU16BE(record + kMeterWord124, 0);
  return p;
}

}  // namespace

OSErr WriteInstrumentPluginData(const uint8_t* record) {
  // An error already set on the stream skips all writing, so calls can be chained without checking
  // each one.
  if (GetLastFileError() != noErr) return GetLastFileError();
  if (Handle plugin = WrittenPluginRecord(record)) return WritePluginRecordHandles(plugin);
  Handle pan = RecordHandle(record, kInstPanAssignment);
  Handle volume = RecordHandle(record, kInstVolumeAssignment);
  if (IsLive(pan)) WriteHandleWithSize(pan);
  if (GetLastFileError() == noErr && IsLive(volume)) WriteHandleWithSize(volume);
  return GetLastFileError();
}

OSErr WriteInstrumentTable() {
  Handle table = gInstrumentTable;
  if (!IsLive(table)) {
    // Without a table the document holds only a zero size, which ReadStoredInstrumentTable takes
    // as no table.
    uint8_t zero[4] = {0, 0, 0, 0};
    return WriteBlock(zero, 4);
  }
  // Rounded down to whole records: a handle holding 2.5 records' worth of bytes is written as 2
  // records, and the trailing bytes are dropped.
  Size size = GetHandleSize(table) / kInstrumentSize * kInstrumentSize;
  const uint8_t* records = reinterpret_cast<const uint8_t*>(HandleData(table));
  // The records are copied so that handle ids are rewritten only in the image, never in the table
  // in memory.
  std::vector<uint8_t> image(records, records + size);
  for (Size at = 0; at < size; at += kInstrumentSize) MakeStoredRecordImage(&image[size_t(at)], records + at);
  uint8_t prefix[4];
  WriteU32BE(prefix, uint32_t(size));
  WriteBlock(prefix, 4);
  if (GetLastFileError() == noErr && size > 0) WriteBlock(image.data(), uint32_t(size));
  // The blocks come after the whole image, in record order, which is the order the reader's second
  // loop follows.
  for (Size at = 0; at < size && GetLastFileError() == noErr; at += kInstrumentSize)
    WriteInstrumentPluginData(records + at);
  return GetLastFileError();
}

OSErr ReadStoredInstrumentTable(Handle* out) {
  *out = Handle();
  uint32_t n = 0;
  // A zero size means no table: out stays null and the current input error is returned.
  if (ReadDocumentU32(&n) != noErr || n == 0) return GetDocumentInputError();
  Handle table;
  if (ReadDocumentHandle(n, &table) != noErr) return GetDocumentInputError();
  // Older versions' records are widened to the current record size before any offset below is
  // used.
  if (WidenOldInstrumentTable(table, GetDocumentInputVersion()) != noErr) {
    DisposeHandle(table);
    return FailDocumentInput(memFullErr);
  }
  int32_t count = 0, aux = 0;
  if (CountInstrumentTable(table, &count, &aux) != noErr) {
    DisposeHandle(table);
    return FailDocumentInput(kDocumentDamagedErr);
  }
  // Locked because records points into the handle while the block reads below allocate.
  HLock(table);
  uint8_t* records = reinterpret_cast<uint8_t*>(HandleData(table));
  // The records counted plus one more: for example, a count of 16 and an aux count of 2 make 19
  // records to process.
  int32_t total = count + aux + 1;
  std::vector<RecordPresence> presence(static_cast<size_t>(total));
  // All presence is taken before any block is read, because every record's blocks follow the whole
  // table in the stream.
  for (int32_t i = 0; i < total; ++i) presence[size_t(i)] = TakeRecordPresence(records + i * kInstrumentSize);
  for (int32_t i = 0; i < total && GetDocumentInputError() == noErr; ++i) {
    uint8_t* record = records + i * kInstrumentSize;
    const RecordPresence& p = presence[size_t(i)];
    if (p.plugin) {
      ReadPluginRecord(record + kInstInsertRack, true, kInstrumentRecordKind);
      continue;
    }
    ReadPresentBlock(record + kInstPanAssignment, p.pan);
    ReadPresentBlock(record + kInstVolumeAssignment, p.volume);
  }
  HUnlock(table);
  if (GetDocumentInputError() != noErr) {
    // On failure, the blocks already read are freed along with the table.
    DisposeStoredInstrumentTable(table);
    return GetDocumentInputError();
  }
  *out = table;
  return noErr;
}

// Each word is zeroed before its handle goes, dead or null handles are skipped, and the table
// itself is freed last.
void DisposeStoredInstrumentTable(Handle table) {
  if (!IsLive(table)) return;
  uint8_t* records = reinterpret_cast<uint8_t*>(HandleData(table));
  // The size is read again on each pass, and the loop stops before a partial trailing record.
  for (Size at = 0; at + kInstrumentSize <= GetHandleSize(table); at += kInstrumentSize) {
    uint8_t* record = records + at;
    DisposePluginRecord(RecordHandle(record, kInstInsertRack));
    WriteU32BE(record + kInstInsertRack, 0);
    for (int32_t offset : {kInstPanAssignment, kInstVolumeAssignment}) {
      Handle h = RecordHandle(record, offset);
      WriteU32BE(record + offset, 0);
      if (IsLive(h)) DisposeHandle(h);
    }
  }
  DisposeHandle(table);
}

// Only the plug-in record handles of the installed table are released here; the table itself is
// left for DisposeInstrumentTable.
void ReleaseInstrumentPluginBlocks() {
  if (!IsLive(gInstrumentTable)) return;
  uint8_t* records = reinterpret_cast<uint8_t*>(HandleData(gInstrumentTable));
  for (Size at = 0; at + kInstrumentSize <= GetHandleSize(gInstrumentTable); at += kInstrumentSize)
    DisposePluginRecordHandles(RecordHandle(records + at, kInstInsertRack));
}

// The old table's plug-in blocks are released before the table is disposed. The counts are then
// reset and rebuilt from the new table, and a null table leaves no instruments.
void InstallInstrumentTable(Handle table) {
  ReleaseInstrumentPluginBlocks();
  DisposeInstrumentTable();
  gInstrumentTable = table;
  gInstrumentCount = 0;
  gAuxBusCount = 0;
  if (!table) {
    gInstruments = nullptr;
    RebuildInstrumentState();
    return;
  }
  RecountInstrumentTable();
  RefreshInstrumentTablePointer();
  // Parts are resolved for every record up to and including the master index.
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (record) ResolveInstrumentParts(record, record[kInstPartMask]);
  }
  // The link bytes of a stored table are not trusted: the chains come from the group numbers.
  RebuildLinkGroups();
  RebuildInstrumentState();
}

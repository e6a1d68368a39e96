/*
 * Reads and writes the document's optional sections, each tied to a header slot cell of
 * kHandleSlotSize bytes. On reading, TakeDocumentSlotPresence turns each cell's stored words into
 * a present flag and clears the cell. ReadDocumentSections then reads the present blocks in a
 * fixed order and stores each new handle's id in its cell. Writing walks the same order from the
 * open document's slots, and MakeStoredHeaderImage puts a mark word only in cells whose block will
 * be written. Both therefore rely on the same WrittenSlot test to agree on which blocks follow.
 */
#include "song/documents/document_sections.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "base/memory_reserve.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_input.h"
#include "song/documents/media_references.h"
#include "song/documents/old_document_forms.h"
#include "song/documents/track_data_io.h"
#include "song/prefs/window_layout.h"

namespace {

// Slots whose alternate word also says that a block follows.
bool TakesAlternate(int32_t k) {
  // Eight slots take the alternate word. For every other slot only the first word counts.
  return k == kArpeggiatorSlot || k == kDocumentBlockSlot || k == kPortTableSlot ||
         k == kAudioEngineSlot || k == kPortNamesSlot || k == kFileAliasSlot ||
         k == kPromptAliasSlot || k == kReferencedFilesSlot;
}

bool IsLive(Handle h) { return h && IsValidHandle(h); }

// Shorthand for a slot's 8-byte cell in the header.
uint8_t* Slot(uint8_t* header, int32_t k) { return DocumentSlotCell(header, k); }

// The layout block and its pane table (the extra block behind it), read by the window layout's
// own reader; the table's handle is kept in the block's slot +600.
void ReadWindowLayout(uint8_t* header, bool present) {
  if (!present) return;
  Handle layout, panes;
  // On failure the slot stays zero and the error stays recorded in the input module.
  if (ReadLayoutSection(&layout, &panes) != noErr) return;
  // The pane table's id lives inside the layout block, so only the layout handle occupies a header
  // slot.
  WriteU32BE(HandleData(layout) + kLayoutPaneTable, panes.id);
  WriteU32BE(Slot(header, kWindowLayoutSlot), layout.id);
}

void WriteWindowLayout(Handle layout) {
  // A pane handle that is no longer live is written as none, and the block then stores whatever
  // handle the writer leaves.
  Handle panes(ReadU32BE(HandleData(layout) + kLayoutPaneTable));
  if (!IsLive(panes)) panes = Handle();
  WriteLayoutSection(layout, panes);
  WriteU32BE(HandleData(layout) + kLayoutPaneTable, panes.id);
}

// The handle of slot k that a save writes (a port-name list that lies is left out).
Handle WrittenSlot(int32_t k) {
  // A slot is left out when its handle is not live, its port-name list fails the check, or the
  // layout block is shorter than kLayoutBlockSize.
  Handle h = GetDocumentSlot(k);
  if (!IsLive(h)) return Handle();
  if (k == kPortNamesSlot && !IsPortNameListValid(h)) return Handle();
  if (k == kWindowLayoutSlot && GetHandleSize(h) < kLayoutBlockSize) return Handle();
  return h;
}

void WriteSlot(int32_t k) {
  // After the first file error nothing more is written.
  if (GetLastFileError() != noErr) return;
  if (Handle h = WrittenSlot(k)) WriteHandleWithSize(h);
}

}  // namespace

void TakeDocumentSlotPresence(uint8_t* header, bool present[kDocumentSlotCount]) {
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) {
    // Presence is taken before the cell is cleared, since clearing erases the words it is read
    // from.
    present[k] = SlotHasBlock(Slot(header, k), TakesAlternate(k));
    std::memset(Slot(header, k), 0, kHandleSlotSize);
  }
}

OSErr ReadDocumentSections(uint8_t* header, const bool present[kDocumentSlotCount]) {
  // This order must match WriteDocumentSections, because blocks are stored back to back with
  // nothing to identify them.
  ReadWindowLayout(header, present[kWindowLayoutSlot]);
  ReadPresentBlock(Slot(header, kArpeggiatorSlot), present[kArpeggiatorSlot]);
  ReadPresentBlock(Slot(header, kDocumentBlockSlot), present[kDocumentBlockSlot]);
  ReadPresentBlock(Slot(header, kPortTableSlot), present[kPortTableSlot]);
  // The table is trimmed or grown and the header's port count set from it.
  if (Handle table = Handle(ReadU32BE(Slot(header, kPortTableSlot)))) PreparePortTable(table, header);
  ReadPresentBlock(Slot(header, kAudioEngineSlot), present[kAudioEngineSlot]);
  ReadPresentBlock(Slot(header, kPortNamesSlot), present[kPortNamesSlot]);
  Handle names(ReadU32BE(Slot(header, kPortNamesSlot)));
  // A list that fails the bounds check makes the whole document damaged.
  if (names && !IsPortNameListValid(names)) return FailDocumentInput(kDocumentDamagedErr);
  ReadPresentBlock(Slot(header, kNotepadSlot), present[kNotepadSlot]);
  // Versions with a notepad trailer carry a sized block here that is skipped unread.
  if (HasNotepadTrailer(GetDocumentInputVersion())) SkipSizedDocumentBlock();
  ReadPresentBlock(Slot(header, kRemoteControlSlot), present[kRemoteControlSlot]);
  ReadPresentBlock(Slot(header, kFileAliasSlot), present[kFileAliasSlot]);
  ReadPresentBlock(Slot(header, kPromptAliasSlot), present[kPromptAliasSlot]);
  ReadPresentBlock(Slot(header, kDeviceTableSlot), present[kDeviceTableSlot]);
  Handle devices(ReadU32BE(Slot(header, kDeviceTableSlot)));
  // An older device table is widened to the current form, and failure to grow it counts as out of
  // memory.
  if (WidenOldDeviceTable(devices, GetDocumentInputVersion()) != noErr) return FailDocumentInput(memFullErr);
  return GetDocumentInputError();
}

OSErr WriteDocumentSections() {
  if (Handle layout = WrittenSlot(kWindowLayoutSlot)) WriteWindowLayout(layout);
  for (int32_t k : {kArpeggiatorSlot, kDocumentBlockSlot, kPortTableSlot, kAudioEngineSlot,
                    kPortNamesSlot, kNotepadSlot})
    WriteSlot(k);
  // A zero length, which SkipSizedDocumentBlock reads back as an empty block when the version has
  // the trailer.
  uint8_t empty[4] = {0, 0, 0, 0};  // the block that follows the notepad text
  if (GetLastFileError() == noErr) WriteBlock(empty, 4);
  for (int32_t k : {kRemoteControlSlot, kFileAliasSlot, kPromptAliasSlot, kDeviceTableSlot}) WriteSlot(k);
  return GetLastFileError();
}

void MakeStoredHeaderImage(uint8_t* image) {
  std::memcpy(image, gSongFileHeader, kSongFileHeaderSize);
  CaptureDocumentHeaderSettings(image);
  // A slot's word only says that its block follows: the handle that holds it in memory
  // differs from run to run and would make the same document save differently.
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) {
    uint8_t* cell = Slot(image, k);
    // The first word is kStoredBlockMark exactly when WriteDocumentSections will write the block,
    // and the second word is always 0.
    WriteU32BE(cell, WrittenSlot(k) ? kStoredBlockMark : 0);
    WriteU32BE(cell + 4, 0);
  }
}

void PreparePortTable(Handle table, uint8_t* header) {
  // Whole entries only, capped at kPortTableMaxEntries. If an entry were 8 bytes, a 30-byte handle
  // would give 3 entries, and the next line cuts the 6 stray bytes.
  Size entries = std::min<Size>(GetHandleSize(table) / kPortTableEntrySize, kPortTableMaxEntries);
  SetHandleSize(table, entries * kPortTableEntrySize);
  // The table grows to the minimum only if the memory reserve allows. The added entries are
  // zeroed, and on failure the smaller count stands.
  if (entries < kPortTableMinEntries &&
      SetHandleSizeWithReserve(table, kPortTableMinEntries * kPortTableEntrySize) == noErr) {
    std::memset(HandleData(table) + entries * kPortTableEntrySize, 0,
                size_t((kPortTableMinEntries - entries) * kPortTableEntrySize));
    entries = kPortTableMinEntries;
  }
  header[kFileHeaderPortCount] = uint8_t(entries);
}

bool IsPortNameListValid(Handle list) {
  Size size = GetHandleSize(list);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  // The layout is a 2-byte count, then that many length-prefixed strings. Bytes after the last
  // string are allowed.
  if (size < 2) return false;
  Size at = 2;
  for (uint16_t i = 0; i < ReadU16BE(p); ++i) {
    // Each string must end within the handle. Example: a 6-byte list with count 1 and length 4
    // needs 7 bytes and fails, while length 3 ends at 6 and passes.
    if (at >= size || at + 1 + p[at] > size) return false;
    at += 1 + p[at];
  }
  return true;
}

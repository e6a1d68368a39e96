/*
 * Holds the song header image and its twelve handle slots, and disposes each slot's block together
 * with the blocks it owns. Also tracks the open document's name, plus a name an untitled document
 * may borrow from the file it was made from.
 */
#include "song/documents/document_file.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/untitled_name.h"
#include "song/documents/media_references.h"
#include "song/prefs/window_layout.h"

uint16_t gSongFileVersion = kSongFileVersion;
uint8_t gSongFileHeader[kSongFileHeaderSize];
FSSpec gCurrentDocumentSpec;

namespace {

// The name an untitled document goes by (NameUntitledDocumentAfter); empty: the untitled name.
Str63 gUntitledDocumentName = {0};

// The pane table a layout block names in its slot (608-byte blocks only).
void DisposeLayoutPaneTable(Handle layout) {
  // Blocks shorter than kLayoutBlockSize have no pane-table word; the word is zeroed before the
  // table is disposed, and a word that is not a live handle is only cleared.
  if (GetHandleSize(layout) < kLayoutBlockSize) return;
  Handle panes(ReadU32BE(HandleData(layout) + kLayoutPaneTable));
  WriteU32BE(HandleData(layout) + kLayoutPaneTable, 0);
  if (panes && IsValidHandle(panes)) DisposeHandle(panes);
}

}  // namespace

uint8_t* DocumentSlotCell(uint8_t* header, int32_t k) {
  // Out-of-range k gives null, which every caller treats as no slot; slot 7's cell lies at 256 + 8
  // × 7 = 312.
  if (k < 0 || k >= kDocumentSlotCount) return nullptr;
  return header + kFileHeaderSlots + kHandleSlotSize * k;
}

Handle GetDocumentSlot(int32_t k) {
  uint8_t* cell = DocumentSlotCell(gSongFileHeader, k);
  return cell ? Handle(ReadU32BE(cell)) : Handle();
}

void SetDocumentSlot(int32_t k, Handle h) {
  uint8_t* cell = DocumentSlotCell(gSongFileHeader, k);
  if (!cell) return;
  WriteU32BE(cell, h.id);
  WriteU32BE(cell + 4, 0);
}

void DisposeDocumentSlot(uint8_t* header, int32_t k) {
  uint8_t* cell = DocumentSlotCell(header, k);
  if (!cell) return;
  Handle h(ReadU32BE(cell));
  // The cell is cleared before the handle goes, so the header never names a disposed block; a zero
  // or stale handle only clears the cell.
  std::memset(cell, 0, kHandleSlotSize);
  if (!h || !IsValidHandle(h)) return;
  // Two slots own further blocks that go first: the layout's pane table and what the
  // referenced-file table holds.
  if (k == kWindowLayoutSlot) DisposeLayoutPaneTable(h);
  if (k == kReferencedFilesSlot) DisposeReferencedFileTable(h);
  DisposeHandle(h);
}

void DisposeDocumentBlock() { DisposeDocumentSlot(gSongFileHeader, kDocumentBlockSlot); }

void DisposeDocumentHandles(uint8_t* header) {
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) DisposeDocumentSlot(header, k);
}

bool IsDocumentNamed() { return gCurrentDocumentSpec.name[0] != 0; }

void MarkDocumentUntitled() {
  gCurrentDocumentSpec.name[0] = 0;
  gUntitledDocumentName[0] = 0;
}

void NameUntitledDocumentAfter(const FSSpec* file) {
  // At most 63 characters are taken, the length an Str63 holds.
  uint8_t length = std::min<uint8_t>(file->name[0], 63);
  // The extension goes ("song.mid" is proposed as "song"), unless the name is nothing else.
  for (uint8_t k = length; k > 1; --k) {
    if (file->name[k] != '.') continue;
    length = uint8_t(k - 1);
    break;
  }
  gUntitledDocumentName[0] = length;
  std::memcpy(gUntitledDocumentName + 1, file->name + 1, length);
}

ConstStringPtr GetDocumentNameOrUntitled() {
  if (IsDocumentNamed()) return gCurrentDocumentSpec.name;
  return gUntitledDocumentName[0] ? gUntitledDocumentName : GetUntitledName();
}

/*
 * Reads a whole song document from the input stream into a StagedDocument without touching the
 * open song. It reads, in order, the header, the sections its slots announce, the song slot table,
 * the instrument table, the referenced-file table and each song record, and for a bundle it then
 * checks the media section. Each step runs only while the input error is still noErr, so the first
 * failure ends reading. On any failure everything staged so far is disposed and the document is
 * reset, and the error returned is the input module's sticky error.
 */
#include "song/documents/document_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "base/progress_hooks.h"
#include "song/documents/bundle_media.h"
#include "song/documents/document_input.h"
#include "song/documents/document_sections.h"
#include "song/documents/instrument_table_io.h"
#include "song/documents/media_references.h"
#include "song/documents/old_document_forms.h"
#include "song/documents/old_song_forms.h"
#include "song/model/song_bodies.h"

namespace {


OSErr ReadHeaderPieces(StagedDocument* doc) {
  uint8_t* header = doc->header;
  // The first piece holds the version, the resolution and the slot count that the rest of the
  // header depends on.
  if (ReadDocumentBytes(header, kFileHeaderFirstPiece) != noErr) return GetDocumentInputError();
  doc->version = ReadU16BE(header + kFileHeaderVersion);
  // A version newer than the program's is treated as damage, not age.
  if (doc->version > gSongFileVersion) return FailDocumentInput(kDocumentDamagedErr);
  // The version is recorded before the readability check so the too-old alert can name the stored
  // version.
  SetDocumentInputForm(doc->version, ReadU32BE(header + kFileHeaderResolution));
  if (!IsReadableSongFileVersion(doc->version)) return FailDocumentInput(kDocumentTooOldErr);
  // The slot count is derived per version and bounded before it sizes any table.
  int32_t slots = DocumentSlotCountFor(doc->version, ReadU16BE(header + kFileHeaderSlotCount));
  if (slots > kMaxDocumentSlotCount) return FailDocumentInput(kDocumentDamagedErr);
  doc->slotCount = slots;
  // The header keeps the derived count, not the stored one.
  WriteU16BE(header + kFileHeaderSlotCount, uint16_t(slots));
  // Pieces 1 to 4 come at the offset and length given in kFileHeaderPieces, and only those the
  // version stores. Errors are checked once after the loop, because reads after a failure do
  // nothing.
  for (int32_t piece = 1; piece < 5; ++piece) {
    if (!IsHeaderPieceStored(piece, doc->version)) continue;
    ReadDocumentBytes(header + kFileHeaderPieces[piece][0], uint32_t(kFileHeaderPieces[piece][1]));
  }
  if (GetDocumentInputError() != noErr) return GetDocumentInputError();
  if (doc->version < kOldestSongFileVersion) MoveOldSlotPresenceWords(header);
  // The font name's length byte is clamped to kMaxFontNameLength.
  header[kFileHeaderFontName] = std::min(header[kFileHeaderFontName], kMaxFontNameLength);
  // Cleared here; it is set only when a port table is read and prepared.
  header[kFileHeaderPortCount] = 0;
  return GetDocumentInputError();
}

// A header that could not be read whole leaves no word of the file in its handle slots: they
// name no block the reader made, and disposing the staged document must not take them for one.
OSErr ReadHeader(StagedDocument* doc) {
  OSErr err = ReadHeaderPieces(doc);
  // Clears every slot cell.
  if (err != noErr) std::memset(doc->header + kFileHeaderSlots, 0, kDocumentSlotCount * kHandleSlotSize);
  return err;
}

// The song slot table: which slots hold a song record (slot 0 always does). A song beyond
// slot 15 makes the document damaged.
OSErr ReadSongSlotTable(StagedDocument* doc, std::vector<bool>* present) {
  // One flag per slot, all false until the words are read.
  present->assign(size_t(doc->slotCount), false);
  std::vector<uint8_t> words(size_t(doc->slotCount) * 4);  // read in one piece, not word by word
  if (ReadDocumentBytes(words.data(), uint32_t(words.size())) != noErr) return GetDocumentInputError();
  for (int32_t i = 0; i < doc->slotCount; ++i) {
    uint32_t word = ReadU32BE(&words[size_t(i) * 4]);
    (*present)[size_t(i)] = i == 0 || word != 0;
    if (word != 0 && i >= kMaxDocumentSongs) return FailDocumentInput(kDocumentDamagedErr);
  }
  // One 4-byte handle id per slot, cleared so that slots never read hold null.
  doc->songTable = NewHandleClearWithReserve(doc->slotCount * 4);
  if (!doc->songTable) return FailDocumentInput(memFullErr);
  return noErr;
}

OSErr ReadSongs(StagedDocument* doc, const std::vector<bool>& present) {
  // The progress total is the number of present slots.
  BeginProgress(kProgressOpeningSong, int32_t(std::count(present.begin(), present.end(), true)));
  int32_t read = 0;
  for (int32_t i = 0; i < doc->slotCount && GetDocumentInputError() == noErr; ++i) {
    if (!present[size_t(i)]) continue;
    Handle song;
    // The failure is already recorded by the input module.
    if (ReadSongRecord(false, &song) != noErr) break;
    // The song's id goes at offset 4 × slot, so slot 3 is at byte 12.
    WriteU32BE(HandleData(doc->songTable) + 4 * i, song.id);
    // Cancelling records kProgressCancelledErr, and the loop condition then stops.
    if (ProgressAskedToStop(++read)) FailDocumentInput(kProgressCancelledErr);
  }
  EndProgress();
  return GetDocumentInputError();
}

}  // namespace

OSErr ReadStagedDocument(StagedDocument* doc, bool bundle) {
  *doc = StagedDocument();
  doc->bundle = bundle;
  // Filled from the header's slot words, one flag per section slot.
  bool present[kDocumentSlotCount] = {};
  std::vector<bool> songs;
  if (ReadHeader(doc) == noErr) {
    // The slot words are turned into flags and the cells cleared before any section is read, so
    // afterwards cells hold only handles this reader made.
    TakeDocumentSlotPresence(doc->header, present);
    ReadDocumentSections(doc->header, present);
  }
  // From here on each step runs only while no error is recorded.
  if (GetDocumentInputError() == noErr) ReadSongSlotTable(doc, &songs);
  if (GetDocumentInputError() == noErr) ReadStoredInstrumentTable(&doc->instrumentTable);
  if (GetDocumentInputError() == noErr)
    ReadReferencedFileTable(DocumentSlotCell(doc->header, kReferencedFilesSlot), present[kReferencedFilesSlot]);
  if (GetDocumentInputError() == noErr) ReadSongs(doc, songs);
  if (GetDocumentInputError() == noErr && bundle)
    CheckBundleMediaSection(Handle(ReadU32BE(DocumentSlotCell(doc->header, kReferencedFilesSlot))));
  OSErr err = GetDocumentInputError();
  // A failed read is disposed here, so the caller never receives a half-built document.
  if (err != noErr) DisposeStagedDocument(doc);
  return err;
}

void DisposeStagedDocument(StagedDocument* doc) {
  // Releases every block stored in the header's slot cells.
  DisposeDocumentHandles(doc->header);
  if (doc->songTable) {
    // Walks every slot, including absent ones, whose cleared entries read as null handles.
    for (int32_t i = 0; i < doc->slotCount; ++i) {
      Handle song(ReadU32BE(HandleData(doc->songTable) + 4 * i));
      DisposeStoredSong(song);
    }
    DisposeHandle(doc->songTable);
  }
  DisposeStoredInstrumentTable(doc->instrumentTable);
  *doc = StagedDocument();
}

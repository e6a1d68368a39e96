/*
 * Reads a song document from an open file fork as one bounded stream, keeping module state: the
 * first error met, the bytes still left in the fork, and the version and resolution the document
 * says it was stored in. BeginDocumentInput must run first, since it binds the stream and measures
 * what is left. Every read, skip or block allocation checks that count before touching the file,
 * so a short file fails with eofErr and nothing is read past its end. Once an error is recorded,
 * each later call returns it unchanged, so callers may chain reads and check once.
 */
#include "song/documents/document_input.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "base/memory_reserve.h"
#include "song/documents/document_file.h"

namespace {

// Sticky: it is set only while it still holds noErr, because each setter runs after a check that
// returns early on an earlier error.
OSErr gInputError = noErr;
// Bytes from the fork position to its end. Each read or skip lowers it, and reads are refused
// beyond it.
uint64_t gInputLeft = 0;
uint16_t gInputVersion = 0;
uint32_t gInputResolution = 0;

// The stream must hold n more bytes.
bool Available(uint32_t n) {
  if (gInputError != noErr) return false;
  // Example: with 10 bytes left, a 12-byte read records eofErr, reads nothing, and leaves the
  // count at 10.
  if (n > gInputLeft) {
    gInputError = eofErr;
    return false;
  }
  return true;
}

}  // namespace

OSErr BeginDocumentInput(int16_t refNum) {
  BeginStream(refNum);
  gInputError = noErr;
  gInputLeft = 0;
  // The current version and resolution 0 stand until the header's own values are recorded.
  SetDocumentInputForm(gSongFileVersion, 0);
  int64_t size = 0;
  int64_t position = 0;
  OSErr err = FetchForkSize(refNum, &size);
  if (err == noErr) err = FetchForkPosition(refNum, &position);
  if (err != noErr) return gInputError = err;
  // A position at or past the end leaves 0. Example: size 1000 at position 200 gives 800.
  gInputLeft = size > position ? uint64_t(size - position) : 0;
  return noErr;
}

OSErr GetDocumentInputError() { return gInputError; }

void SetDocumentInputForm(uint16_t version, uint32_t resolution) {
  gInputVersion = version;
  gInputResolution = resolution;
}

uint16_t GetDocumentInputVersion() { return gInputVersion; }
uint32_t GetDocumentInputResolution() { return gInputResolution; }

OSErr FailDocumentInput(OSErr err) {
  if (gInputError == noErr) gInputError = err;
  return gInputError;
}

// Reports 0 after an error, so loops bounded by it stop.
uint64_t DocumentBytesLeft() { return gInputError == noErr ? gInputLeft : 0; }

OSErr ReadDocumentBytes(void* buffer, uint32_t n) {
  if (!Available(n)) return gInputError;
  // A zero-length read still passes the error check above, so an earlier error is returned, but it
  // never touches the file.
  if (n == 0) return noErr;
  // The bytes actually delivered are measured by the change in the stream counter, and the count
  // drops by them, never by more than n. A short read without an error becomes eofErr.
  uint32_t before = gStreamByteCount;
  OSErr err = ReadBlock(buffer, n);
  uint32_t got = gStreamByteCount - before;
  gInputLeft -= got < n ? got : n;
  if (err == noErr && got != n) err = eofErr;
  if (err != noErr) gInputError = err;
  return gInputError;
}

OSErr ReadDocumentU16(uint16_t* value) {
  uint8_t b[2] = {0, 0};
  // On failure the value is 0, not stale bytes.
  OSErr err = ReadDocumentBytes(b, 2);
  *value = err == noErr ? ReadU16BE(b) : 0;
  return err;
}

OSErr ReadDocumentU32(uint32_t* value) {
  uint8_t b[4] = {0, 0, 0, 0};
  OSErr err = ReadDocumentBytes(b, 4);
  *value = err == noErr ? ReadU32BE(b) : 0;
  return err;
}

OSErr SkipDocumentBytes(uint32_t n) {
  if (!Available(n)) return gInputError;
  // Moves the mark without reading. The count drops only if the move succeeded.
  OSErr err = SetForkPosition64(gStreamRefNum, fsFromMark, int64_t(n));
  if (err != noErr) return gInputError = err;
  gInputLeft -= n;
  return noErr;
}

OSErr NewDocumentBlockHandle(uint32_t n, Handle* out) {
  *out = Handle();
  if (!Available(n)) return gInputError;
  if (n > 0x7fffffffu) return gInputError = memFullErr;
  // The reserve rule of NewHandleClearWithReserve, without clearing bytes about to be read.
  uint32_t largest = uint32_t(MaxBlock());
  // The size test comes first so the subtraction cannot wrap. Example: largest block 100000 and
  // reserve 20000 refuse n = 80000, since 20000 would not exceed the reserve.
  if (n > largest || largest - n <= gMemoryReserve) return gInputError = memFullErr;
  Handle h = NewHandle(Size(n));
  if (!h) return gInputError = memFullErr;
  *out = h;
  return noErr;
}

OSErr ReadDocumentHandle(uint32_t n, Handle* out) {
  Handle h;
  if (NewDocumentBlockHandle(n, &h) != noErr) return gInputError;
  // On a failed read the new handle is disposed, so the caller is handed nothing.
  OSErr err = ReadDocumentBytes(HandleData(h), n);
  if (err != noErr) {
    DisposeHandle(h);
    return err;
  }
  *out = h;
  return noErr;
}

OSErr ReadSizedDocumentHandle(Handle* out) {
  *out = Handle();
  uint32_t n = 0;
  if (ReadDocumentU32(&n) != noErr) return gInputError;
  return ReadDocumentHandle(n, out);
}

OSErr SkipSizedDocumentBlock() {
  uint32_t n = 0;
  if (ReadDocumentU32(&n) != noErr) return gInputError;
  return SkipDocumentBytes(n);
}

bool SlotHasBlock(const uint8_t* slot, bool useAlternate) {
  uint32_t word = ReadU32BE(slot);
  // A slot is two big-endian words. The first word being nonzero, or the second word when the
  // alternate is allowed, says a block follows.
  if (word == 0 && useAlternate) word = ReadU32BE(slot + 4);
  return word != 0;
}

OSErr ReadPresentBlock(uint8_t* slot, bool present) {
  // Both words are cleared before any read, so a word from the file never passes for a handle. On
  // success the first word holds the new handle's id.
  std::memset(slot, 0, 8);
  // An absent block still returns any earlier error.
  if (!present) return gInputError;
  Handle h;
  OSErr err = ReadSizedDocumentHandle(&h);
  if (err == noErr) WriteU32BE(slot, h.id);
  return err;
}

OSErr ReadLengthPrefixedHandle(uint8_t* slot, bool useAlternate) {
  return ReadPresentBlock(slot, SlotHasBlock(slot, useAlternate));
}

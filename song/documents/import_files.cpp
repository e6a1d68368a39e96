/*
 * Switches the shared stream to a chosen file for one importer, then back again. OpenFileForImport
 * saves gStreamRefNum before any early return, so the caller always has a value to hand to
 * CloseFileForImport. ReadSizedBlock reads a big-endian length, then that many bytes, from
 * whatever the current stream is.
 */
#include "song/documents/import_files.h"

#include "platform/files/sidecars.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/memory_reserve.h"

OSErr OpenFileForImport(const FSSpec* fileSpec, int16_t* outSavedStream, OSType* outType) {
  *outSavedStream = gStreamRefNum;
  if (outType) *outType = 0;
  if (!fileSpec) return userCanceledErr;
  gInsufficientMemoryShown = 0;
  FInfo info;
  if (outType && FSpGetFInfo(fileSpec, &info) == noErr) *outType = info.fdType;
  int16_t refNum = 0;
  OSErr err = OpenDataFork(fileSpec, fsRdPerm, &refNum);
  if (err != noErr) return err;
  BeginStream(refNum);
  return noErr;
}

void CloseFileForImport(int16_t savedStream) {
  CloseFork(gStreamRefNum);
  gStreamRefNum = savedStream;
}

OSErr ReadSizedBlock(Handle* out) {
  *out = Handle();
  uint8_t sizeBytes[4];
  if (StreamBytesLeft() < sizeof sizeBytes) return eofErr;
  if (ReadBlock(sizeBytes, sizeof sizeBytes) != noErr) return GetLastFileError();
  uint32_t size = ReadU32BE(sizeBytes);
  // The size is checked against the bytes left before anything is allocated, so a damaged size
  // such as 0xFFFFFFFF ends with eofErr instead of a huge request.
  if (size > StreamBytesLeft()) return eofErr;
  Handle block = NewHandleClearWithReserve(Size(size));
  if (!block) return gLastMemError ? gLastMemError : OSErr(memFullErr);
  if (size > 0 && ReadBlock(HandleData(block), size) != noErr) {
    DisposeHandle(block);
    return GetLastFileError();
  }
  *out = block;
  return noErr;
}

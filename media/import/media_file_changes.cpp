/*
 * Records the size of each watched media file and later checks that the files still have those
 * sizes. RecordMediaFileSizes must run first. It stores one 8-byte big-endian size per movie
 * reference in gMediaFileSizes, at the entry's index times 8. CheckMediaFilesUnchanged reopens
 * each file through its alias, compares sizes, reports the first error or mismatch and always
 * disposes the snapshot, so each recording serves at most one check.
 */
#include "media/import/media_file_changes.h"

#include "media/file_locations.h"
#include "media/import/movie_references.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/app_state.h"
#include "base/error_report.h"

Handle gMediaFileSizes;

namespace {

constexpr uint16_t kLoadingBit = 0x0001;  // gAppState word 4

// Watched means the entry has an alias and an open fork.
bool IsWatched(const uint8_t* entry) { return GetMovieRefAlias(entry) && GetMovieRefFork(entry) != 0; }

// The file's size now, found again through its alias (a file replaced by another program is
// the new file, not the one the fork still holds).
OSErr CurrentFileSize(const uint8_t* entry, SInt64* size) {
  FSSpec file;
  if (OSErr err = ResolveAliasNoUI(GetMovieRefAlias(entry), &file, nullptr)) return err;
  FSIORefNum fork = 0;
  if (OSErr err = FSpOpenDF(&file, fsRdPerm, &fork)) return err;
  OSErr err = FSGetForkSize(fork, size);
  // The fork is closed whether or not its size was read.
  FSClose(fork);
  return err;
}

void DropSizes() {
  if (gMediaFileSizes) DisposeHandle(gMediaFileSizes);
  gMediaFileSizes = Handle();
}

}  // namespace

void RecordMediaFileSizes() {
  int32_t count = CountMovieRefs();
  // An existing snapshot is kept, so a second call before a check never overwrites the earlier
  // sizes.
  if (count == 0 || gMediaFileSizes || (gAppState[4] & kLoadingBit)) return;
  // Cleared, so unwatched entries hold zero. With 3 entries the handle is 24 bytes and entry 2
  // sits at offset 16.
  gMediaFileSizes = NewHandleClear(Size(count) * 8);
  if (!gMediaFileSizes) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = GetMovieRef(i);
    if (!IsWatched(entry)) continue;
    SInt64 size = 0;
    if (FSGetForkSize(GetMovieRefFork(entry), &size) != noErr) {
      // One failed read drops the whole snapshot, so the later check finds none and reports
      // nothing.
      DropSizes();
      return;
    }
    WriteU64BE(HandleData(gMediaFileSizes) + i * 8, uint64_t(size));
  }
}

void CheckMediaFilesUnchanged() {
  int32_t count = CountMovieRefs();
  // A reference count that changed since recording makes the sizes unusable. For example, 24 bytes
  // for 3 entries against 4 entries now (32 bytes) drops them unchecked.
  if (!gMediaFileSizes || GetHandleSize(gMediaFileSizes) != Size(count) * 8) {
    DropSizes();
    return;
  }
  OSErr err = noErr;
  // Stops at the first error, so only that one is reported.
  for (int32_t i = 0; i < count && err == noErr; ++i) {
    const uint8_t* entry = GetMovieRef(i);
    if (!IsWatched(entry) || (GetMovieRefFlags(entry) & kMovieRefUnresolved)) continue;
    SInt64 size = 0;
    err = CurrentFileSize(entry, &size);
    if (err == noErr && uint64_t(size) != ReadU64BE(HandleData(gMediaFileSizes) + i * 8)) err = kMediaFileChangedErr;
  }
  Handle sizes = gMediaFileSizes;
  gMediaFileSizes = Handle();  // hidden while the error is shown
  if (err != noErr) ReportError(err);
  if (sizes) DisposeHandle(sizes);
}

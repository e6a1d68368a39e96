/*
 * Replaces a file's data fork by writing into a temporary file beside it, then moving that file's
 * data into the target only after the write has succeeded. ReplaceFileThroughStream runs Begin,
 * WriteAndSync, Commit and, on any failure, Abandon, in that order. WriteAndSync points the shared
 * stream at the temporary file for the writer and afterwards puts the previous stream number back.
 * ReplaceDataForkWithStream wraps a writer that takes no argument in a PlainWriter so that it fits
 * StreamWriterProc.
 */
#include "base/file_replacement.h"

#include "base/file_access.h"

namespace {

// Creator and type are set only when at least one is non-zero, so (0, 0) keeps the Finder info the
// temporary file was created with. The rename keeps the folder, so the temporary file takes
// target's name beside it.
OSErr PlaceNewFile(const FSSpec* temp, const FSSpec* target, OSType creator, OSType fileType) {
  FInfo info;
  OSErr err = FSpGetFInfo(temp, &info);
  if (err == noErr && (creator != 0 || fileType != 0)) {
    info.fdCreator = creator;
    info.fdType = fileType;
    err = FSpSetFInfo(temp, &info);
  }
  return err == noErr ? FSpRename(temp, target->name) : err;
}

// Runs the writer on the open temporary file, then makes its data reach the disk.
OSErr WriteAndSync(int16_t refNum, StreamWriterProc write, void* writerArg) {
  // Only the stream's file number is restored; BeginStream has already cleared the error words,
  // and they stay as the writer left them.
  int16_t savedStream = gStreamRefNum;
  BeginStream(refNum);
  OSErr err = write(writerArg);
  // A writer can answer noErr while a block transfer failed; the latched stream error catches that
  // case.
  if (err == noErr) err = GetLastFileError();
  if (err == noErr) err = FSFlushFork(refNum);
  // The fork is closed even after a failure. The close's own error counts only when every earlier
  // step succeeded.
  OSErr closeErr = CloseFork(refNum);
  gStreamRefNum = savedStream;
  return err != noErr ? err : closeErr;
}

struct PlainWriter {
  OSErr (*write)();
};

OSErr CallPlainWriter(void* writerArg) { return static_cast<PlainWriter*>(writerArg)->write(); }

}  // namespace

OSErr BeginDataForkReplacement(const FSSpec* target, FSSpec* temp, int16_t* refNum) {
  RemoveStaleSaveTemporaries(target);
  OSErr err = MakeSaveTempSpec(target, temp);
  // The file is created with creator and type 0; PlaceNewFile sets the real ones only when the
  // target is new.
  if (err == noErr) err = FSpCreate(temp, 0, 0, -1);
  if (err != noErr) return err;
  err = OpenDataFork(temp, fsRdWrPerm, refNum);
  // A temporary file that cannot be opened is deleted at once, so a failed Begin leaves nothing
  // behind.
  if (err != noErr) FSpDelete(temp);
  return err;
}

OSErr CommitDataForkReplacement(const FSSpec* temp, const FSSpec* target, OSType creator,
                                OSType fileType) {
  bool isFolder = false;
  // There are three cases: no target means a plain rename, a folder is refused, and an existing
  // file has its data fork replaced.
  if (!SpecExists(target, &isFolder)) return PlaceNewFile(temp, target, creator, fileType);
  if (isFolder) return notAFileErr;
  return FSpReplaceDataFork(temp, target);
}

void AbandonDataForkReplacement(const FSSpec* temp) { FSpDelete(temp); }

OSErr ReplaceFileThroughStream(const FSSpec* target, StreamWriterProc write, void* writerArg,
                               OSType creator, OSType fileType) {
  FSSpec temp;
  int16_t refNum = 0;
  OSErr err = BeginDataForkReplacement(target, &temp, &refNum);
  if (err != noErr) return err;
  err = WriteAndSync(refNum, write, writerArg);
  if (err == noErr) err = CommitDataForkReplacement(&temp, target, creator, fileType);
  // Begin has already cleaned up after its own failures, so Abandon runs only after a failed write
  // or commit.
  if (err != noErr) AbandonDataForkReplacement(&temp);
  return err;
}

OSErr ReplaceDataForkWithStream(const FSSpec* target, OSErr (*write)(), OSType creator,
                                OSType fileType) {
  // The wrapper lives on the stack, which is enough because the writer is only called during this
  // call.
  PlainWriter writer{write};
  return ReplaceFileThroughStream(target, CallPlainWriter, &writer, creator, fileType);
}

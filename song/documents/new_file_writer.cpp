/*
 * Writes a file through ReplaceFileThroughStream with the program's creator. The quiet form only
 * records the result in gStreamError; the other form adds a busy cursor and reports a failure by
 * the file's name.
 */
#include "song/documents/new_file_writer.h"

#include "base/busy_cursor.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/file_replacement.h"
#include "song/documents/document_file.h"

OSErr WriteNewFileQuietly(const FSSpec* fileSpec, OSType type, FileWriterProc writer, void* writerArg) {
  gStreamDiskFullError = noErr;
  OSErr err = ReplaceFileThroughStream(fileSpec, writer, writerArg, kProgramCreator, type);
  gStreamError = err;
  return err;
}

OSErr WriteNewFile(const FSSpec* fileSpec, OSType type, FileWriterProc writer, void* writerArg) {
  SpinBusyCursor();
  OSErr err = WriteNewFileQuietly(fileSpec, type, writer, writerArg);
  RestoreArrowCursor();
  if (err != noErr) ReportFileError(err, fileSpec->name, kFileActionSave);
  // The disk-full flag is cleared before the write and again after the report, so no disk-full
  // state outlives the call.
  gStreamDiskFullError = noErr;
  return err;
}

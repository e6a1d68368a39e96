/*
 * Reads a drum map file's sized block into a new handle and, only on success, the file's name into
 * fileName.
 */
#include "song/prefs/drum_map_files.h"

#include "platform/text/pascal_strings.h"
#include "base/error_report.h"
#include "song/documents/import_files.h"

Handle ImportDrumMapFile(const FSSpec* fileSpec, StringPtr fileName, OSErr* err) {
  int16_t saved = 0;
  fileName[0] = 0;
  *err = OpenFileForImport(fileSpec, &saved, nullptr);
  if (*err != noErr) return Handle();
  Handle block;
  *err = ReadSizedBlock(&block);
  // The file is closed before the read's result is checked, so a failed read still closes it.
  CloseFileForImport(saved);
  if (*err != noErr) {
    ReportPendingMemoryAlert();
    ReportError(*err);
    return Handle();
  }
  CopyPString(fileSpec->name, fileName, 63);
  return block;
}

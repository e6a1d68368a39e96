/*
 * Runs the save, save as, save a copy and revert commands. Save falls back to save as for an
 * unnamed document. Save as and save a copy choose the file through ChooseDocumentFile, which
 * turns down a bundle. Revert asks first, then reopens the current document's file.
 */
#include "song/documents/save_commands.h"

#include "platform/dialogs/param_text.h"
#include "base/error_report.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/documents/media_references.h"
#include "song/documents/new_file_writer.h"

namespace {

// The save dialog under the name the document goes by.
OSErr ChooseDocumentFile(FSSpec* fileSpec) {
  ConstStringPtr name = GetDocumentNameOrUntitled();
  bool bundle = false;
  OSErr err = ChooseSaveFile(kSongDocumentType, kSaveAsBundleDialogKind, name, fileSpec, &bundle);
  if (err != noErr) return err;
  if (bundle) return ReportError(unimpErr), unimpErr;  // said, never a silent no-op
  return noErr;
}

}  // namespace

OSErr RunSaveCommand() {
  if (!IsDocumentNamed()) return RunSaveAsCommand();
  FSSpec fileSpec = gCurrentDocumentSpec;
  return SaveSongDocument(&fileSpec, kSongDocumentType);
}

OSErr RunSaveAsCommand() {
  FSSpec fileSpec;
  OSErr err = ChooseDocumentFile(&fileSpec);
  if (err != noErr) return err;
  return SaveSongDocument(&fileSpec, kSongDocumentType);
}

OSErr RunSaveCopyCommand() {
  FSSpec fileSpec;
  OSErr err = ChooseDocumentFile(&fileSpec);
  if (err != noErr) return err;
  err = WriteNewFile(&fileSpec, kSongDocumentType, WriteSongDocument, nullptr);
  // The copy names the files as the document does: none of them may go with this document.
  if (err == noErr) KeepFilesOfSavedDocument();
  return err;
}

OSErr RunRevertCommand() {
  // An unnamed document has no file to revert to, so no alert is shown.
  if (!IsDocumentNamed()) return paramErr;
  const unsigned char kEmpty[] = "";
  ParamText(gCurrentDocumentSpec.name, kEmpty, kEmpty, kEmpty);
  // Any answer other than kRevertAnswer cancels, before playback is touched.
  if (ShowStopAlert(kRevertAlertId) != kRevertAnswer) return userCanceledErr;
  StopPlaybackForOpen(false);
  FSSpec fileSpec = gCurrentDocumentSpec;
  // The second argument is 0, so the file is always reopened as a plain song document, never as a
  // bundle.
  return OpenSongFile(&fileSpec, 0, false);
}

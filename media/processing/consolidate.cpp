/*
 * Consolidate walks the selected audio tracks and runs a copy of each selection with
 * WriteProcessedBlock as the block writer, reporting the first failure.
 */
#include "media/processing/consolidate.h"

#include "base/error_report.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/process_frame.h"
#include "song/undo/undo_ring.h"

namespace {

int32_t ConsolidateSelectedTrack(void* arg) {
  // Tracks without regions are skipped without counting as a failure.
  if (!IsCurrentTrackAudioReady()) return 0;
  return KeepFirstStatus(arg, ConsolidateTrack());
}

int32_t ConsolidateEdit(void*) {
  SetCurrentUndoKind(kUndoConsolidate);
  OSErr status = noErr;
  ReportError(ForEachSelectedAudioTrack(ConsolidateSelectedTrack, &status, &status));
  return 0;
}

}  // namespace

OSErr ConsolidateTrack() {
  AudioProcessContext ctx;
  ProcessOperation op;
  op.context = &ctx;
  // Only a block writer is given, with no preparation or per-channel callback.
  ProcessTrackAudioInSelection(nullptr, nullptr, WriteProcessedBlock, nullptr, &op, false, kProgressConsolidate);
  return ctx.status;
}

void ConsolidateCommand() { RunAudioTrackCommand(ConsolidateEdit); }

/*
 * Writes new values into one frame. The time selection is narrowed to that single frame, and the
 * processing frame runs with a per-sample hook that substitutes the changed channels. The saved
 * selection is restored afterwards.
 */
#include "media/processing/sample_edit.h"

#include "audio/regions/region_track_edits.h"
#include "media/track_audio/track_audio.h"
#include "song/events/time_selection.h"

namespace {

void SetEditedSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  const SampleEditOperation* edit = static_cast<const SampleEditOperation*>(op);
  int32_t c = ctx->currentChannel;
  // The values are signed; adding the sample offset puts them in the stored form. Channels above
  // 1, or channels not marked as changed, keep the sample that was read.
  if (c < 2 && edit->changed[c]) ctx->currentSample = edit->value[c] + ctx->sampleOffset;
}

}  // namespace

OSErr WriteSampleValuesAt(int64_t position, const SampleEditOperation& values) {
  if (!values.changed[0] && !values.changed[1]) return kEmptySelectionErr;
  if (position < 0) return paramErr;
  TimeSelection saved = gTimeSelection;
  SetTimeRangeFromSamples(uint64_t(position), uint64_t(position) + 1, TrackAudioRate(CurrentTrackAudio()));
  AudioProcessContext ctx;
  SampleEditOperation op = values;
  op.context = &ctx;
  ProcessTrackAudioInSelection(nullptr, SetEditedSample, WriteProcessedBlock, nullptr, &op, false, kProgressSampleEdit);
  gTimeSelection = saved;
  return ctx.status;
}

/*
 * Builds and maintains a track's audio overview, a chain of per-channel level blocks worked out
 * from the regions of a track audio record. ComputeOverview and ComputeOverviewRange copy the
 * record's format and regions into an OverviewSource and pass it to ComputeOverviewChain. In
 * background mode the source's yield hook swaps the overview context with the main thread's
 * between steps, and it gives up when the song, the track or its record changes. The insert and
 * delete shifts move the main record's existing chain when ticks are added or removed, unless an
 * alternate record is active or a queued computation was cancelled instead.
 */
#include "media/overview/overview_track.h"

#include "media/background_jobs.h"
#include "media/overview/overview_blocks.h"
#include "media/overview/overview_compute.h"
#include "media/overview/overview_edits.h"
#include "media/track_audio/track_audio.h"
#include "platform/threads/cooperative_threads.h"
#include "base/error_report.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"

namespace {

// What a background computation keeps between its yields.
struct YieldState {
  OverviewContext job;  // the job's song and track
  // The record the job started on; after each yield it is compared with GetTrackAudio() to find a
  // track that lost or replaced its record.
  Handle record;
};

// Gives the main thread its context, yields, then takes the job's again. False (give up)
// when somebody waits for the worker, the song or its track is gone, or the track has lost
// its record.
bool YieldOverviewWork(OverviewSource* source) {
  // owner points at a YieldState only when ComputeOverview set up a background run, and this hook
  // is installed only then.
  auto* state = static_cast<YieldState*>(source->owner);
  // Order matters: the main thread's saved context is put in force before yielding, and it is
  // saved again afterwards, since other threads may have changed it, before the job's own context
  // is restored.
  PutOverviewContext(gOverviewMainContext);
  YieldToAnyThread();
  SaveOverviewContext(&gOverviewMainContext);
  if (!RestoreOverviewContext(state->job, state->job.entry)) return false;
  if (gOverviewWaitRequest || !HasValidCurrentTrack() || GetTrackAudio() != state->record) return false;
  // The region list is read again after every yield, because the record's contents may have
  // changed while other threads ran.
  TrackAudioView v = ViewTrackAudio(state->record);
  source->regions = v.Regions();
  source->song = gCurrentSongHandle;
  return bool(source->regions);
}

// Copies the record's format and regions into a new source with no yield hook; ComputeOverview
// adds one for background work.
OverviewSource SourceOfRecord(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  OverviewSource source;
  source.regions = v.Regions();
  source.encoding = v.Encoding();
  source.bits = v.BitsPerSample();
  source.channels = v.Channels();
  source.rate = TrackAudioRate(record);
  source.song = gCurrentSongHandle;
  return source;
}

// The overview chain of the current track's main record, or an empty handle when the track has no
// viewable record.
Handle MainOverview() {
  TrackAudioView v = ViewTrackAudio(GetTrackAudio());
  return v ? v.Overview() : Handle();
}

// True when the record in use differs from the track's main record; the shift functions then leave
// the main chain alone.
bool AlternateIsActive() { return GetActiveTrackAudioRecord() != GetTrackAudio(); }

}  // namespace

Handle ComputeOverview(OverviewContext* saved, Handle record, int32_t startTick, int32_t endTick, bool background) {
  // The caller's context is saved first and copied into the job, so the job runs under that
  // context with the current track index as its entry.
  SaveOverviewContext(saved);
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || !v.Regions()) return Handle();
  OverviewSource source = SourceOfRecord(record);
  YieldState state{*saved, record};
  state.job.entry = GetCurrentTrackIndex();
  if (background) {
    source.yield = YieldOverviewWork;
    source.owner = &state;
  }
  Handle chain;
  OSErr err = ComputeOverviewChain(&source, startTick, endTick, &chain);
  // Yields swap contexts back and forth, so the job's context is put in force once more before the
  // record is read.
  if (background) PutOverviewContext(state.job);
  // The view is taken again after the computation, and neither state is set if the record no
  // longer has a view.
  v = ViewTrackAudio(record);
  if (err == kOverviewUnreadableFormat && v) v.SetOverviewState(kOverviewUnshowable);
  // A returned chain marks the overview queued; this is applied after the unshowable mark, so it
  // wins when both apply.
  if (chain && v) v.SetOverviewState(kOverviewQueued);
  return chain;
}

// The foreground form: no yields, the chain cleared first so it stays empty on failure, and
// kOverviewNoRegions when the record has no view or no regions.
OSErr ComputeOverviewRange(Handle record, int32_t startTick, int32_t endTick, Handle* chain) {
  *chain = Handle();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || !v.Regions()) return kOverviewNoRegions;
  OverviewSource source = SourceOfRecord(record);
  OSErr err = ComputeOverviewChain(&source, startTick, endTick, chain);
  if (err == kOverviewUnreadableFormat) ViewTrackAudio(record).SetOverviewState(kOverviewUnshowable);
  return err;
}

// A count of zero or less, or a track without a main chain, does nothing; on failure the error is
// shown and the dirty flag cleared.
void InsertOverviewTicks(int32_t tick, int32_t count) {
  Handle chain = MainOverview();
  if (!chain || count <= 0) return;
  if (OSErr err = InsertOverviewChainTicks(chain, tick, count)) {
    ReportError(err);
    ClearOverviewDirty();
  }
}

void DeleteOverviewTicks(int32_t tick, int32_t count) {
  Handle chain = MainOverview();
  // Any error from the delete is ignored.
  if (chain && count > 0) DeleteOverviewChainTicks(chain, tick, count);
}

// Returns true after waiting for the overview thread when the main record's overview is queued;
// the shift functions then skip their own shift.
bool CancelPendingOverview() {
  TrackAudioView v = ViewTrackAudio(GetTrackAudio());
  if (!v || v.OverviewState() != kOverviewQueued) return false;
  WaitForOverviewThread();
  ClearOverviewDirty();
  return true;
}

void ShiftOverviewForInsert(int32_t tick, int32_t count) {
  if (AlternateIsActive() || CancelPendingOverview()) return;
  InsertOverviewTicks(tick, count);
}

void ShiftOverviewForDelete(int32_t tick, int32_t count) {
  if (AlternateIsActive() || CancelPendingOverview()) return;
  DeleteOverviewTicks(tick, count);
}

// Returns 0 when the active record has no overview or the channel is negative or past the block
// count.
int32_t GetOverviewLevel(int32_t tick, int32_t channel) {
  TrackAudioView v = ViewTrackAudio(GetActiveTrackAudioRecord());
  if (!v || !v.Overview() || channel < 0) return 0;
  if (channel >= OverviewBlockChannels(v.Overview())) return 0;
  return OverviewBlockLevel(OverviewBlockForChannel(v.Overview(), channel), tick);
}

/*
 * Keeps overview computations for a track off the main program, on one cooperative thread fed from
 * a linked list of jobs. Each job records the song and track that were current when it was made,
 * and they are made current again before it runs. The main program's context is saved before each
 * job and put back after it. Because a computation can yield, a job stores its result only if the
 * same song and track record are still current afterwards. When a job's song is gone, the wait
 * request makes the remaining jobs give up until the thread ends. When queueing fails, callers run
 * the work in the foreground instead.
 */
#include "media/overview/overview_jobs.h"

#include <algorithm>
#include <new>

#include "media/background_jobs.h"
#include "media/overview/overview_blocks.h"
#include "media/overview/overview_compute.h"
#include "media/overview/overview_edits.h"
#include "media/overview/overview_track.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/memory.h"
#include "base/app_state.h"
#include "base/error_report.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

OverviewJobNode* gOverviewJobTail = nullptr;
OverviewContext gOverviewMainContext;

namespace {

ThreadEntryUPP gOverviewThreadEntry = nullptr;

// Without this bit QueueOverviewJob returns unimpErr, and its callers compute in the foreground.
bool BackgroundAllowed() { return (gAppState[1] & kAppWord1ThreadManager) != 0; }

void RedrawOverviewWindows() {
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// The job's track made current in the job's song; false when the song is gone.
bool SelectJobTrack(const OverviewJob& job) { return RestoreOverviewContext(job.song, job.entry); }

// The range's end as the computation will take it, for removing the old ticks.
int32_t RangeEnd(Handle record, const OverviewJob& job) {
  TrackAudioView v = ViewTrackAudio(record);
  OverviewSource source;
  source.regions = v.Regions();
  source.rate = TrackAudioRate(record);
  source.song = gCurrentSongHandle;
  // An end of 0, or one past the audio, becomes the audio's end tick, so the ticks removed are the
  // ones the new piece will cover.
  return ResolveOverviewEndTick(source, int32_t(job.endTick));
}

// Puts a range computed anew into the record's overview; false when it had to be discarded.
bool MergeOverviewPiece(Handle record, Handle piece, int32_t startTick) {
  TrackAudioView v = ViewTrackAudio(record);
  Handle chain = v.Overview();
  // A piece that covers the whole chain becomes the overview itself, without a splice.
  if (OverviewPieceReplacesChain(chain, piece, v.Channels(), startTick)) {
    SetTrackOverview(record, piece);
    return true;
  }
  OSErr err = SpliceOverviewPiece(chain, piece, startTick);
  // The piece is never kept after a splice, whether the splice worked or not.
  DisposeOverviewBlocks(piece);
  if (err != noErr) {
    ReportError(err);
    ClearOverviewDirty();
    return false;
  }
  ViewTrackAudio(record).SetOverviewState(kOverviewIdle);
  return true;
}

OverviewJob JobForCurrentTrack(uint32_t startTick, uint32_t endTick) {
  OverviewJob job;
  job.startTick = startTick;
  job.endTick = endTick;
  job.entry = uint16_t(GetCurrentTrackIndex());
  // RequestOverviewUpdate clears this when it runs the job in the foreground; it is passed on to
  // ComputeOverview.
  job.background = 1;
  SaveOverviewContext(&job.song);
  return job;
}

}  // namespace

void SaveOverviewContext(OverviewContext* context) {
  context->song = gCurrentSongHandle;
  context->songIndex = gCurrentSongIndex;
  context->childIndex = gCurrentChildIndex;
  context->entry = GetCurrentTrackIndex();
}

void PutOverviewContext(const OverviewContext& context) {
  // A saved song that has since been freed is not put back. A null song is put back, which leaves
  // the track index unset.
  if (context.song && !IsValidHandle(context.song)) return;
  SetCurrentSong(context.song);
  gCurrentSongIndex = context.songIndex;
  gCurrentChildIndex = context.childIndex;
  if (context.song) SetCurrentTrackIndex(context.entry);
}

bool RestoreOverviewContext(const OverviewContext& saved, int32_t entry) {
  bool open = saved.song && IsValidHandle(saved.song) &&
              (saved.childIndex >= 0 || GetSongHandleAt(saved.songIndex) == saved.song);
  if (!open) {
    // Both job procs give up while this is set; RunOverviewJobs clears it once the list is done.
    gOverviewWaitRequest = 1;
    return false;
  }
  OverviewContext context = saved;
  context.entry = entry;
  PutOverviewContext(context);
  return true;
}

OSErr QueueOverviewJob(OverviewJobProc proc, OverviewJob* job) {
  if (!BackgroundAllowed()) return unimpErr;
  auto* node = new (std::nothrow) OverviewJobNode;
  if (!node) return memFullErr;
  job->proc = proc;
  node->job = *job;
  if (gOverviewJobTail) gOverviewJobTail->next = node;
  gOverviewJobTail = node;
  // There is only one worker. A running worker reaches the new node through the next link it reads
  // after finishing each job.
  if (gOverviewThreadCount != 0) return noErr;
  if (!gOverviewThreadEntry) gOverviewThreadEntry = NewThreadEntryUPP(RunOverviewJobs);
  OSErr err = NewThread(kCooperativeThread, gOverviewThreadEntry, node, 0, 0, nullptr, &node->thread);
  if (err != noErr) {
    delete node;
    // The node is freed and the tail cleared, so the caller can run the job itself.
    gOverviewJobTail = nullptr;
    return err;
  }
  ++gOverviewThreadCount;
  gOverviewWaitRequest = 0;
  return noErr;
}

void* RunOverviewJobs(void* firstNode) {
  auto* node = static_cast<OverviewJobNode*>(firstNode);
  while (node) {
    SaveOverviewContext(&gOverviewMainContext);
    node->job.proc(&node->job);
    PutOverviewContext(gOverviewMainContext);
    OverviewJobNode* next = node->next;
    delete node;
    node = next;
  }
  // Clearing the tail and the count makes the next queued job start a new thread.
  --gOverviewThreadCount;
  gOverviewJobTail = nullptr;
  gOverviewWaitRequest = 0;  // a closed song's give-up ends with its jobs
  return nullptr;
}

void ComputeWholeOverviewJob(OverviewJob* job) {
  if (gOverviewWaitRequest || !SelectJobTrack(*job)) return;
  InvalidateEditorWindow();
  OverviewContext saved;
  Handle record = GetTrackAudio();
  Handle chain = ComputeOverview(&saved, record, 1, 0, job->background != 0);
  PushSongContext();
  // The main program may have closed the song or changed the track during a yield; a null record
  // tells StoreOverviewResult that there is nowhere to put the chain.
  if (!RestoreOverviewContext(job->song, job->entry) || GetTrackAudio() != record) record = Handle();
  StoreOverviewResult(record, chain);
  RedrawOverviewWindows();
  PopSongContext();
}

void UpdateOverviewRangeJob(OverviewJob* job) {
  if (!SelectJobTrack(*job)) return;
  Handle record = GetTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  if (gOverviewWaitRequest) {  // the range stays stale: the overview is made anew when drawn
    ClearOverviewDirty();
    return;
  }
  v.SetOverviewState(kOverviewQueued);
  int32_t start = std::max<int32_t>(int32_t(job->startTick), 1);
  // For example, a start of 1 and an end of 0, with audio ending at tick 900, removes 899 ticks
  // before the new piece is computed.
  DeleteOverviewTicks(start, RangeEnd(record, *job) - start);
  OverviewContext saved;
  Handle piece = ComputeOverview(&saved, record, start, int32_t(job->endTick), job->background != 0);
  PushSongContext();
  bool same = RestoreOverviewContext(job->song, job->entry) && GetTrackAudio() == record;
  if (!same) {
    DisposeOverviewBlocks(piece);
  } else if (!piece) {
    ClearOverviewDirty();
  } else {
    MergeOverviewPiece(record, piece, start);
  }
  if (same) RedrawOverviewWindows();
  PopSongContext();
}

void RequestOverviewUpdate(int32_t startTick, int32_t endTick) {
  Handle record = GetTrackAudio();
  // Only the active track's record is updated.
  if (!record || GetActiveTrackAudioRecord() != record) return;
  TrackAudioView v = ViewTrackAudio(record);
  // With no overview there is nothing to patch; EnsureTrackOverview computes the whole overview
  // when it is next drawn.
  if (!v.Overview()) {
    WaitForOverviewThread();
    ClearOverviewDirty();
    return;
  }
  v.SetOverviewState(kOverviewQueued);
  OverviewJob job = JobForCurrentTrack(uint32_t(startTick), uint32_t(endTick));
  if (QueueOverviewJob(UpdateOverviewRangeJob, &job) != noErr) {
    job.background = 0;
    UpdateOverviewRangeJob(&job);
  }
}

bool EnsureTrackOverview() {
  Handle record = GetTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || !v.Regions()) return false;
  if (v.Overview()) return true;
  int8_t state = v.OverviewState();
  // A negative state computes nothing. A queued or running state while the worker is alive means a
  // job is already pending.
  if (state < kOverviewIdle || (state > kOverviewIdle && gOverviewThreadCount != 0)) return false;
  v.SetOverviewState(kOverviewQueued);
  OverviewJob job = JobForCurrentTrack(1, 0);
  // When the job is queued, drawing waits for it; only when queueing fails is the overview
  // computed here synchronously.
  if (QueueOverviewJob(ComputeWholeOverviewJob, &job) == noErr) return false;
  OverviewContext saved;
  StoreOverviewResult(record, ComputeOverview(&saved, record, 1, 0, false));
  return bool(ViewTrackAudio(record).Overview());
}

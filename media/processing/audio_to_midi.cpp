/*
 * Turns the hits of the selected audio tracks into notes on a new track. AudioToMidiEdit creates
 * the target track, clears the shared gDetector and runs DetectHitsInTrack on each selected audio
 * track, which feeds every sample of the selection to DetectHitSample. DetectHitSample follows the
 * peaks of channel 0, turns each peak's level into a velocity and, when it clearly exceeds the
 * recent average, calls AddHitNote. AddHitNote inserts a note on the target track, or strengthens
 * the last note when the hit falls very close to it. AdaptToPeak then lowers the level a hit must
 * pass after a run of weak peaks.
 */
#include "media/processing/audio_to_midi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "base/error_report.h"
#include "media/import/import_tracks.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/strip_silence.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// The device kind passed to PrepareImportTrack for the new note track.
constexpr uint8_t kHitTrackDeviceKind = 11;
// Stored as each note's release velocity (data byte 3).
constexpr uint8_t kReleaseVelocity = 64;

// One detector shared by every track of a command; AudioToMidiEdit resets it at the start.
HitDetector gDetector;

int32_t SixteenthTicks() {
  int32_t resolution = gCurrentSong ? SongHeaderView(gCurrentSong).Resolution() : 0;
  // A quarter of the song resolution, 120 without a song or with a resolution of zero or less,
  // never below 1; a resolution of 480 gives 120.
  return std::max(resolution > 0 ? resolution / 4 : 120, 1);
}

// The last placed note of the target's list (null when it is gone).
uint8_t* LastNote(const HitDetector* d) {
  Handle list = GetCurrentTrackEventList();
  // The whole long event must fit inside the list's current size, or null is returned.
  if (!list || d->lastNoteEvent < 0 || d->lastNoteEvent + kLongEventSize > GetHandleSize(list)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(list)) + d->lastNoteEvent;
}

void AddHitNote(HitOperation* op, HitDetector* d, int32_t velocity, int64_t position) {
  AudioProcessContext* ctx = op->context;
  uint32_t tick = SamplePositionToTick(position, ctx->sampleRate);
  int32_t previous = GetCurrentTrackIndex();
  // The notes go into the target track, so it is made current here and the previous track is
  // restored at the end.
  SetCurrentTrackIndex(d->targetTrack);
  // A hit within a thirteenth of a sixteenth of the last note (9 ticks at 120) only raises that
  // note's velocity. A lastNoteTick of 0 means no note yet, so a note at tick 0 never takes a
  // merge.
  int32_t near = SixteenthTicks() / 13;
  if (d->lastNoteTick != 0 && std::abs(int64_t(d->lastNoteTick) - int64_t(tick)) < near) {
    if (uint8_t* note = LastNote(d)) note[kEventData2] = uint8_t(std::max<int32_t>(note[kEventData2], velocity));
    d->noteState = 2;
  } else if (d->noteState == 0 || velocity > op->currentLevel) {
    d->noteState = 1;
    // A note-on for key 60, its velocity capped at 127, lasting a quarter of a sixteenth (30 ticks
    // at 120), at least 1.
    FillLongEvent(gEventTemplate, tick, 0x90, kHitNoteKey, uint8_t(std::min(velocity, 127)),
                  uint16_t(std::max(SixteenthTicks() / 4, 1)));
    gEventTemplate[kEventData3] = kReleaseVelocity;
    // A failed insert is stored in the context status, which makes DetectHitSample ignore every
    // later sample.
    if (OSErr err = InsertTemplateEvent(tick)) ctx->status = err;
    d->lastNoteTick = tick;
    // The byte offset the insert left, kept so that LastNote can find this note again.
    d->lastNoteEvent = gEventInsertOffset;
    op->firstSampleSeen = 0;
    ctx->level = 0;
  } else {
    op->firstSampleSeen = 0;
    ctx->level = 0;
  }
  // The current level follows every hit's velocity, whether it placed a note, strengthened one or
  // did neither.
  op->currentLevel = uint8_t(std::clamp(velocity, 0, 127));
  SetCurrentTrackIndex(previous);
}

// Weak peaks lower the level a note must pass; a run of silent ones ends the note state.
void AdaptToPeak(HitOperation* op, HitDetector* d, int32_t velocity) {
  // A peak at or above the current level resets both counters.
  if (velocity >= op->currentLevel) {
    d->quietCount = d->lowCount = 0;
    return;
  }
  if (velocity <= 1) {
    // More than 15 near-silent peaks (velocity 1 or less) return to idle, so the lower threshold
    // of 1.5 times the average applies again.
    if (++d->quietCount > 15) d->noteState = 0;
    return;
  }
  d->quietCount = 0;
  // More than 20 weak peaks pull the level halfway toward the average; an average of 40 and a
  // level of 80 give 60.
  if (++d->lowCount > 20) {
    op->currentLevel = uint8_t((d->averageVelocity + op->currentLevel) / 2);
    d->lowCount = 0;
  }
}

int32_t DetectSelectedTrack(void* arg) {
  // Tracks without regions are skipped and return 0, so they count as no failure.
  if (!IsCurrentTrackAudioReady()) return 0;
  AudioProcessContext ctx;
  HitOperation op;
  op.context = &ctx;
  op.detector = &gDetector;
  return KeepFirstStatus(arg, DetectHitsInTrack(&op));
}

// The target track becomes current when it is created; its index is kept, and the source track is
// made current again for the scan.
int32_t AudioToMidiEdit(void*) {
  SetCurrentUndoKind(kUndoAudioToMidi);
  int32_t source = GetCurrentTrackIndex();
  gDetector = HitDetector{};
  OSErr err = PrepareImportTrack(kHitTrackDeviceKind);
  if (err == noErr) err = EnsureTrackEventList();
  gDetector.targetTrack = GetCurrentTrackIndex();
  int32_t target = gDetector.targetTrack;
  SetCurrentTrackIndex(source);
  if (err == noErr) {
    SetSongModified();
    ForEachSelectedAudioTrack(DetectSelectedTrack, &err, &err);
  }
  ReportError(err);
  // The target's end is recomputed even after a failure, since some notes may already have been
  // added.
  SetCurrentTrackIndex(target);
  ComputeTrackEnd();
  SetCurrentTrackIndex(source);
  return 0;
}

}  // namespace

void DetectHitSample(ProcessOperation* op) {
  HitOperation* hit = static_cast<HitOperation*>(op);
  AudioProcessContext* ctx = op->context;
  HitDetector* d = hit->detector;
  // Only channel 0 is scanned, and nothing more happens once the status holds an error.
  if (ctx->status != noErr || ctx->currentChannel != 0) return;
  // The sample is centred on the offset; runningMaximum keeps the largest-magnitude sample since
  // the last peak.
  float v = ctx->currentSample - ctx->sampleOffset;
  int64_t position = ctx->blockStart + ctx->frameInBlock;
  ctx->previousSample[0] = v;
  if (std::fabs(v) <= gSilenceThreshold) return;
  if (std::fabs(v) > std::fabs(d->runningMaximum)) d->runningMaximum = v;
  // A peak is judged only once more than minHitDistance frames have passed since the last one.
  if (position - d->lastPeakPosition <= d->minHitDistance) return;
  float level = std::fabs(d->runningMaximum);
  d->lastPeakPosition = position;
  // A full-scale fraction turned into 0 to 127; a level of 16384 with a full scale of 32768 gives
  // 63.
  int32_t velocity = int32_t(double(level) * 127.0 / double(ctx->fullScale));
  int32_t average = hit->currentLevel;
  // The average uses up to four recent peaks in the ring, before this peak is stored; with no
  // peaks yet, the current level stands in.
  if (d->peakCount > 0) {
    uint32_t n = std::min<uint32_t>(d->peakCount, 4);
    double sum = 0;
    for (uint32_t k = 0; k < n; ++k) sum += d->recentPeaks[k];
    average = int32_t(sum * 127.0 / (double(n) * double(ctx->fullScale)));
  }
  d->recentPeaks[d->peakCount % 4] = level;
  ++d->peakCount;
  d->averageVelocity = average;
  // A hit must exceed 1.5 times the average when idle and 1.75 times it otherwise; an average of
  // 20 needs more than 30, or more than 35.
  if (velocity > 3 && velocity > MulDivRound(average, d->noteState ? 350 : 300, 200))
    AddHitNote(hit, d, velocity, position);
  AdaptToPeak(hit, d, velocity);
  hit->lastPeakLevel = level;
  // The running maximum starts again for the next peak.
  d->runningMaximum = ctx->sampleOffset;
}

OSErr DetectHitsInTrack(HitOperation* op) {
  AudioProcessContext* ctx = op->context;
  if (OSErr err = InitProcessContextForSelection(ctx, true, true, 0)) return err;
  // The detector runs on from track to track (the command clears it), so that the peaks of
  // the tracks before set the level a hit must pass; only the position of the last peak and
  // the running maximum are the track's own, its positions starting again at the selection.
  HitDetector* d = op->detector;
  d->lastPeakPosition = 0;
  d->runningMaximum = 0.0f;
  op->currentLevel = 0;
  op->lastPeakLevel = 0;
  op->status = 0;
  ctx->level = 0;
  ctx->previousSample[0] = 0;
  // The smallest gap between peaks is two ticks in samples, and never less than 150.
  op->detector->minHitDistance = int32_t(std::max<int64_t>(TickToSamplePosition(2, ctx->sampleRate), 150));
  OpenProcessProgress(ctx, kProgressAudioToMidi, ctx->operationEnd - ctx->operationStart);
  RunProcessBlocks(DetectHitSample, AdvanceProgressUnlessFailed, op, false);
  CloseProcessProgress(ctx);
  // The scan can leave the region list split, so it is merged back before returning.
  NormalizeCurrentRegionList();
  return ctx->status;
}

// The variant that adds tracks, so Undo also removes the new note track.
void AudioToMidiCommand() { RunAudioTrackCommandAddingTracks(AudioToMidiEdit); }

/*
 * Edits the current track's audio over tick ranges: inserting silence, silencing, or cutting. Each
 * edit is converted to sample positions at the record's rate, followed by normalisation, and the
 * overview is updated. Edits of the current track are bracketed with OpenCurrentAudioEdit and
 * CloseCurrentAudioEdit. The alternate list is edited without the bracket or an overview update
 * unless it is the active one.
 */
#include "audio/regions/region_track_edits.h"

#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/media_hooks.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/track_settings.h"

namespace {

constexpr int32_t kTrackAudioChannelAt = 142;  // the playing engine channel's id

// The start and end of a tick range at the track audio's rate.
void RangePositions(Handle trackAudio, uint32_t startTick, uint32_t endTick, int64_t* start, int64_t* end) {
  // Both ends use the same rate, and each tick is cast to a signed 32-bit value.
  float rate = TrackAudioRate(trackAudio);
  *start = TickToSamplePosition(int32_t(startTick), rate);
  *end = TickToSamplePosition(int32_t(endTick), rate);
}

// The whole track means a range starting at tick 0 or 1, reaching the track's length, with no
// engine channel id stored in the record.
bool CoversWholeTrack(Handle trackAudio, uint32_t startTick, uint32_t endTick) {
  return startTick <= 1 && endTick >= GetTrackLength() && !ReadU32BE(HandleData(trackAudio) + kTrackAudioChannelAt);
}

}  // namespace

Handle CurrentTrackAudio() { return GetActiveRegionList(); }

bool CurrentTrackHasAudibleRegions() { return HasAudibleRegions(TrackAudioRegionList(CurrentTrackAudio())); }

namespace {

void NormalizeTrackAudioRegions(Handle trackAudio) {
  if (Handle list = TrackAudioRegionList(trackAudio)) NormalizeRegionList(list, false);
}

}  // namespace

void NormalizeCurrentRegionList() { NormalizeTrackAudioRegions(CurrentTrackAudio()); }

void NormalizeTrackEntryRegions(uint8_t* entry) {
  NormalizeTrackAudioRegions(TrackEntryView(entry).ActiveRegionList());
}

namespace {

// Silencing keeps the list's length. Cutting removes the frames and pulls later audio back, which
// is why only a cut shifts the overview for a delete.
enum RangeEdit { kInsertRangeSilence, kCutRange, kSilenceRange };

// One record's list edited at a tick range at the record's rate and normalised; live edits
// the record a channel may be playing, inside the audio-edit bracket.
OSErr EditRecordRange(Handle trackAudio, uint32_t startTick, uint32_t endTick, RangeEdit edit, bool live) {
  Handle list = TrackAudioRegionList(trackAudio);
  // A missing list or an empty or reversed range does nothing.
  if (!list || endTick <= startTick) return noErr;
  int64_t start = 0, end = 0;
  RangePositions(trackAudio, startTick, endTick, &start, &end);
  if (live) OpenCurrentAudioEdit();
  bool removing = edit == kCutRange;
  OSErr err = edit == kInsertRangeSilence ? InsertSilence(list, start, end)
                                          : SetRegionRange(list, start, end, &removing, false);
  // The list is normalised and the bracket closed even when the edit failed.
  NormalizeRegionList(list, false);
  if (live) CloseCurrentAudioEdit();
  return err;
}

// Region-list cell 1 holds the alternate record's handle id. A missing cell gives a null handle.
Handle AlternateTrackAudio() {
  uint8_t* cell = GetRegionListCell(1);
  return cell ? Handle(ReadU32BE(cell)) : Handle();
}

}  // namespace

OSErr InsertSilenceAtTicks(uint32_t startTick, uint32_t endTick) {
  Handle trackAudio = CurrentTrackAudio();
  if (!TrackAudioRegionList(trackAudio) || endTick <= startTick) return noErr;
  OSErr err = EditRecordRange(trackAudio, startTick, endTick, kInsertRangeSilence, true);
  // The overview is shifted only after a successful insert, by the inserted tick count.
  if (err == noErr) ShiftRegionOverviewForInsert(startTick, endTick - startTick);
  return err;
}

OSErr SetRegionRangeAtTicks(uint32_t startTick, uint32_t endTick, bool remove, bool allowDispose) {
  Handle trackAudio = CurrentTrackAudio();
  if (!TrackAudioRegionList(trackAudio) || endTick <= startTick) return noErr;
  // Clearing the whole track disposes the track's media instead of editing the list, and no
  // overview update follows.
  if (allowDispose && CoversWholeTrack(trackAudio, startTick, endTick)) {
    DisposeTrackMedia();
    return noErr;
  }
  OSErr err = EditRecordRange(trackAudio, startTick, endTick, remove ? kCutRange : kSilenceRange, true);
  if (err != noErr) return err;
  if (remove) ShiftRegionOverviewForDelete(startTick, endTick - startTick);
  else RefreshRegionOverview(startTick, endTick);
  return noErr;
}

OSErr InsertAlternateSilenceAtTicks(uint32_t startTick, uint32_t endTick) {
  // An active alternate list is the current track's audio, so it takes the bracketed path with
  // overview updates.
  if (IsAlternateRegionListActive()) return InsertSilenceAtTicks(startTick, endTick);
  return EditRecordRange(AlternateTrackAudio(), startTick, endTick, kInsertRangeSilence, false);
}

OSErr SetAlternateRegionRangeAtTicks(uint32_t startTick, uint32_t endTick, bool remove) {
  // allowDispose is false here, so a whole-track range is edited rather than disposed.
  if (IsAlternateRegionListActive()) return SetRegionRangeAtTicks(startTick, endTick, remove, false);
  return EditRecordRange(AlternateTrackAudio(), startTick, endTick, remove ? kCutRange : kSilenceRange, false);
}

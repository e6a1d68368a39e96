#include "editors/scale_time/scale_time.h"

#include <algorithm>

#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "base/arithmetic.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "editing/edit_context.h"
#include "editing/insert_remove_time.h"
#include "editing/time_range_clear.h"
#include "editors/scale_time/scale_tempo.h"
#include "media/processing/resample.h"
#include "media/track_audio/audio_stretch.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_index.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/model/track_settings.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/sections/track_sections.h"
#include "sequencer/transport/transport_engine.h"
#include "toolkit/windows/info_panel.h"

ScaleTimeSettings gScaleTimeSettings;

namespace {

int32_t Scale(int32_t v, int32_t oldResolution, int32_t newResolution) {
  return MulDivRound(v, newResolution, oldResolution);
}

uint32_t ScalePosition(uint32_t tick, int32_t oldResolution, int32_t newResolution) {
  if (tick == 0) return 0;
  // A position read from a file may be any 32-bit value: no overflow around the scaling.
  int64_t t = int64_t(Scale(int32_t(tick - 1), oldResolution, newResolution)) + 1;
  return t < 1 ? 1u : t > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(t);
}

uint32_t ScaleLength(uint32_t length, uint32_t limit, int32_t oldResolution,
                     int32_t newResolution) {
  if (length == 0) return 0;
  int64_t scaled = (int64_t(length) * newResolution * 2 + oldResolution) / (2 * int64_t(oldResolution));
  if (scaled < 1) return 1;
  return scaled > limit ? limit : uint32_t(scaled);
}

}  // namespace

// Stands for the editors' scale time over the whole song (see the header).
void ScaleCurrentTrackToResolution(int32_t oldResolution, int32_t newResolution) {
  if (!gCurrentSong || !gCurrentTrack || oldResolution <= 0 || newResolution <= 0) return;
  TrackEntryView track(gCurrentTrack);
  track.SetTickLength(ScalePosition(track.TickLength(), oldResolution, newResolution));
  Handle list = track.EventList();
  if (!list || !IsValidHandle(list)) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t size = uint32_t(GetHandleSize(list));
  for (uint32_t offset = 0; offset < size;) {
    uint8_t* e = base + offset;
    uint32_t length = SeqEventLengthWithin(e, size - offset);
    if (length == 0 || SeqEventTime(e) == 0) break;
    SetSeqEventTime(e, ScalePosition(SeqEventTime(e), oldResolution, newResolution));
    if (SeqEventKind(e) == kKindNote)
      SetNoteDuration(e, uint16_t(ScaleLength(GetNoteDuration(e), 0xFFFF, oldResolution,
                                              newResolution)));
    else if (SeqEventKind(e) == kKindSequenceRef)
      SetEventLongDuration(e, ScaleLength(GetEventLongDuration(e), 0xFFFFFF, oldResolution,
                                          newResolution));
    offset += length;
  }
}

namespace {

constexpr uint32_t kMaxLongLength = 0xFFFFFF;

uint32_t ScaleTime(uint32_t t, const ScaleTrackStep& step) {
  int64_t scaled = int64_t(step.start) + (int64_t(t) - int64_t(step.start)) * step.numerator / step.denominator;
  return uint32_t(std::clamp<int64_t>(scaled, 1, INT32_MAX));
}

uint32_t ScaleTick(uint32_t t, const void* step) { return ScaleTime(t, *static_cast<const ScaleTrackStep*>(step)); }

uint32_t ScaleLength(uint32_t length, uint32_t limit, const ScaleTrackStep& step) {
  return uint32_t(std::clamp<int64_t>(int64_t(length) * step.numerator / step.denominator, 1, limit));
}

bool InStep(uint32_t t, const ScaleTrackStep& step) { return t >= step.start && t < step.end; }

void ScaleEvent(uint8_t* e, const ScaleTrackStep& step) {
  SetSeqEventTime(e, ScaleTime(SeqEventTime(e), step));
  if (SeqEventKind(e) == kKindNote && GetNoteDuration(e) != 0)
    SetNoteDuration(e, uint16_t(ScaleLength(GetNoteDuration(e), 0xFFFF, step)));
  else if (SeqEventKind(e) == kKindSequenceRef && GetEventLongDuration(e) != 0)
    SetEventLongDuration(e, ScaleLength(GetEventLongDuration(e), kMaxLongLength, step));
}

void ScaleTrackEvents(const ScaleTrackStep& step) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  auto* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t size = uint32_t(GetHandleSize(list));
  for (uint32_t at = 0; at < size;) {
    uint8_t* e = base + at;
    uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0 || SeqEventTime(e) == 0 || SeqEventTime(e) >= step.end) break;
    if (InStep(SeqEventTime(e), step) && EventPassesFilter(gCopyFilterProc, e)) ScaleEvent(e, step);
    at += length;
  }
  SortTrackEvents();
}

// The time selection is [from, to) while edit runs on the current track.
template <typename Edit>
void WithSelection(uint32_t from, uint32_t to, Edit edit) {
  TimeSelection saved = gTimeSelection;
  SetTimeRange(from, to);
  edit();
  gTimeSelection = saved;
}

// A longer range: the material behind the old end moves back by the difference.
void OpenTimeBehind(const ScaleTrackStep& step) {
  if (!(step.flags & kScaleMovesLaterMaterial) || step.newEnd <= step.end) return;
  WithSelection(step.end, step.newEnd, [&] {
    bool reported = false;
    ReportInsertTimeError(InsertTimeInSong(int32_t(step.newEnd - step.end), &reported), reported);
  });
}

// A shorter range: the time between the scaled end and the old one is taken out.
void CloseTimeBehind(const ScaleTrackStep& step) {
  if (!(step.flags & kScaleMovesLaterMaterial) || step.newEnd >= step.end) return;
  WithSelection(step.newEnd, step.end, [&] {
    ClearRequest request;
    request.shift = int32_t(step.newEnd) - int32_t(step.end);
    request.flags = kClearFlagsClear;
    ShiftSections(request.shift);
    ClearTrackRange(&request);
  });
}

// The audio of the range resampled to frames frames (its pitch follows the speed); a shorter
// result keeps the range's length, as the time behind it is closed with the events' (or
// stays); a failure here does not stop the other tracks.
OSErr ResampleTrackRange(const ScaleTrackStep& step, int64_t a, int64_t b, int64_t frames) {
  OSErr err = noErr;
  uint8_t abort = gIterationAbort;
  WithSelection(step.start, step.end, [&] { err = ResampleCurrentTrackSelection(double(b - a) / double(frames), true); });
  gIterationAbort = abort;
  return err;
}

// The track's audio of the range follows its events: stretched to the samples the scaled
// range lasts, keeping its pitch, or resampled, with the pitch following the speed.
void StretchTrackAudio(const ScaleTrackStep& step) {
  if (!(step.flags & kScaleStretchesAudio) || !step.stretchesAudio || !IsAudioAreaContext() ||
      IsAlternateRegionListActive() || !CurrentTrackHasAudibleRegions())
    return;
  float rate = TrackAudioRate(CurrentTrackAudio());
  if (!(rate > 0)) return;
  int64_t a = TickToSamplePosition(int32_t(step.start), rate), b = TickToSamplePosition(int32_t(step.end), rate);
  int64_t frames = TickToSamplePosition(int32_t(step.newEnd), rate) - a;
  if (frames == b - a || frames <= 0) return;
  OSErr err = (step.flags & kScaleAudioKeepsPitch) ? StretchCurrentTrackAudio(step.start, a, b, frames, true)
                                                    : ResampleTrackRange(step, a, b, frames);
  if (err != noErr) ReportError(err);
}

int32_t ScaleSelectedTrack(void* context) {
  ScaleTrackTime(*static_cast<const ScaleTrackStep*>(context));
  return 0;
}

int32_t RecomputeEnd(void*) {
  ComputeTrackEnd();
  return 0;
}

float SelectionRate() {
  float rate = gTimeSelection.start.rate;
  return rate > 0 ? rate : kDefaultSampleRate;
}

ScaleTrackStep MakeStep(int32_t numerator, int32_t denominator, uint16_t flags) {
  if (!(flags & kScaleKeepsRatioOrder)) std::swap(numerator, denominator);
  ScaleTrackStep step{gTimeSelection.start.tick, gTimeSelection.end.tick, numerator, denominator};
  step.flags = flags;
  step.newEnd = std::max(ScaleTime(step.end, step), step.start + 1);
  return step;
}

// With the material behind the range moving, its conductor records and markers move too,
// and the markers of the range scale with its events.
void MoveSongTimeBehind(const ScaleTrackStep& step) {
  if (!(step.flags & kScaleMovesLaterMaterial)) return;
  int32_t delta = int32_t(step.newEnd) - int32_t(step.end);
  MoveConductorRecordsBehind(step.end, delta);
  ScaleMarkersInSelection(double(step.numerator) / double(step.denominator));
  if (delta > 0) ShiftMarkers(step.end, step.newEnd, delta);
  else ShiftMarkers(step.newEnd, step.end, delta);
}

// The tempo in force behind the scaled range: what was in force at the old end, or, when
// the range grows over material that stays, at the new end.
int32_t TempoBehind(const ScaleTrackStep& step) {
  bool staysOver = step.newEnd > step.end && !(step.flags & kScaleMovesLaterMaterial);
  ConductorState state;
  GetConductorStateAtInSong(int32_t(staysOver ? step.newEnd : step.end), gCurrentSong, &state);
  return int32_t(state.tempo & 0xFFFF);
}

// The song stands at the range's start, which its new tempi keep, and the counters show it.
void LocateToRangeStart(uint32_t start) {
  SetLocatePoint(std::max<uint32_t>(start, 1));
  StoreClockLocatePosition(gLocatePoint.tick);
  ShowLocateInClock(gLocatePoint.tick);
  RedrawCounterWindow();
}

void FinishScale(const ScaleTrackStep& step) {
  SetTimeRange(step.start, step.newEnd);
  UpdateSongEnd();
  RedrawAll(0);
  SetSongModified();
}

}  // namespace

void ScaleTrackTime(const ScaleTrackStep& step) {
  if (step.denominator <= 0 || step.numerator <= 0 || !HasValidCurrentTrack() || BeginTrackEdit() != noErr) return;
  OpenTimeBehind(step);
  StretchTrackAudio(step);
  ScaleTrackEvents(step);
  CloseTimeBehind(step);
  uint32_t trackEnd = GetTrackLength();
  if (InStep(trackEnd, step)) {
    ClearTrackLengthFlag();
    StoreTrackLength(ScaleTime(trackEnd, step));
  } else {
    ComputeTrackEnd();
  }
  // The sections that start in the selection follow the events; the overview's index of the
  // track is made again when it is next drawn.
  ScaleSections(double(step.numerator) / double(step.denominator));
  DisposeTrackEventIndex();
  EndTrackEdit();
}

void ScaleTimeSelection(int16_t mode, int32_t numerator, int32_t denominator, uint16_t flags) {
  if (numerator <= 0 || denominator <= 0 || !gCurrentSong) return;
  ScaleTrackStep step = MakeStep(numerator, denominator, flags);
  if (step.end <= step.start) return;
  step.stretchesAudio = mode == 0;
  float rate = SelectionRate();
  std::vector<TempoPoint> points;
  int32_t tempoBehind = 0;
  if (mode != 0) {
    points = TakeTempoPoints(step.start, step.end, rate);
    tempoBehind = TempoBehind(step);
  }
  MoveSongTimeBehind(step);
  ForEachSelectedTrackWithData(ScaleSelectedTrack, &step);
  if (mode != 0) {
    GetConductorStateAt(int32_t(step.start) + 1);
    RefitTempoMap(points, ScaleTick, &step, tempoBehind, rate);
    StoreConductorEndTickAtLeast(int32_t(std::min<uint32_t>(step.newEnd, INT32_MAX)));
    if (mode & kScaleRetimesTracks) ForEachTrack(RecomputeEnd, nullptr);
    else RefreshMarkers(1);
    LocateToRangeStart(step.start);
  }
  FinishScale(step);
}

// The tempo dialog's fit: the events scale and the tempo changes of the range move with
// them, their values kept, so the range's real time scales by the same ratio.
void FitSelectionToTime(uint32_t currentTime, uint32_t newTime) {
  if (currentTime == 0 || newTime == 0 || !gCurrentSong) return;
  auto ratioTerm = [](uint32_t t) { return int32_t(std::min<uint32_t>(t, INT32_MAX)); };
  ScaleTrackStep step = MakeStep(ratioTerm(newTime), ratioTerm(currentTime), kScaleKeepsRatioOrder);
  if (step.end <= step.start) return;
  ForEachSelectedTrackWithData(ScaleSelectedTrack, &step);
  for (uint8_t* r = GetConductorMap(); r && ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    ConductorRecordView record(r);
    if (record.Kind() == kConductorTempo && InStep(uint32_t(record.Tick()), step))
      record.SetTick(int32_t(ScaleTime(uint32_t(record.Tick()), step)));
  }
  SortConductorMap();
  NoteConductorMapChanged();
  StoreConductorEndTickAtLeast(int32_t(std::min<uint32_t>(step.newEnd, INT32_MAX)));
  FinishScale(step);
}

/*
 * Turns the volume and pan controller events of a recorded take into automation points of the
 * current track's rack. The recorder hook calls KeepTakeMixAsPoints, which asks
 * GetTakeAutomationRate whether the take keeps its mix as points and at which rate.
 * MoveMixControllersToPoints then copies every other event into a new buffer. It swaps that buffer
 * in only when at least one point was added, and only then is the engine's copy refreshed.
 */
#include "editors/automation/recorded_mix_points.h"

#include <algorithm>

#include "audio/engine/automation_records.h"
#include "editors/automation/automation_playback.h"
#include "editors/automation/automation_points.h"
#include "sequencer/midi/recording/recorder_hooks.h"
#include "sequencer/transport/song_modes.h"
#include "song/conductor/sample_position.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/sequence_references/track_event_replacement.h"

namespace {

constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kPanController = 10;

bool IsMixController(const uint8_t* e) {
  return SeqEventKind(e) == kKindController && (e[kEventData1] == kVolumeController || e[kEventData1] == kPanController);
}

// The point of one controller event; 0 or the error of adding it.
OSErr AddControllerPoint(const uint8_t* e, float rate) {
  // Tick 0 counts as tick 1, and a negative sample position is raised to 0.
  int64_t position = TickToSamplePosition(int32_t(std::max<uint32_t>(SeqEventTime(e), 1)), rate);
  uint64_t at = uint64_t(std::max<int64_t>(position, 0));
  // Only the low seven bits count. Volume passes the curve's gain for the value, and pan passes
  // the raw 0..127 value in its own argument.
  uint8_t value = e[kEventData2] & 0x7F;
  if (e[kEventData1] == kVolumeController)
    return AddTrackAutomationPoint(at, int32_t(VolumeCurveValue(value)), 0, kAutomationVolume, 0);
  return AddTrackAutomationPoint(at, 0, int16_t(value), kAutomationPan, 0);
}

void KeepTakeMixAsPoints(std::vector<uint8_t>* records) {
  float rate = GetTakeAutomationRate();
  if (rate > 0.0f && MoveMixControllersToPoints(records, rate) > 0) RefreshAutomationPlayback(GetTrackInsertRack());
}

}  // namespace

float GetTakeAutomationRate() {
  if (!IsSongModeOne() || IsSongStepOrRecordMode()) return 0.0f;
  Handle rack = GetTrackInsertRack();
  return RackHasAutomationFields(rack) ? GetRackSampleRate(rack) : 0.0f;
}

int32_t MoveMixControllersToPoints(std::vector<uint8_t>* records, float rate) {
  std::vector<uint8_t> kept;
  kept.reserve(records->size());
  int32_t moved = 0;
  // The walk ends where RecordLengthAt answers 0.
  for (size_t at = 0; uint32_t n = RecordLengthAt(*records, at); at += n) {
    const uint8_t* e = records->data() + at;
    if (IsMixController(e) && AddControllerPoint(e, rate) == noErr) {
      ++moved;
      continue;
    }
    kept.insert(kept.end(), e, e + n);
  }
  // With nothing moved, the caller's buffer is left as it was.
  if (moved > 0) records->swap(kept);
  return moved;
}

void InstallRecordedMixPointHooks() { gRecorderHooks.takeMixControllers = KeepTakeMixAsPoints; }

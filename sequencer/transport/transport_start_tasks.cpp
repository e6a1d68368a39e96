#include "sequencer/transport/transport_start_tasks.h"

#include <utility>

#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_tempo.h"
#include "base/error_report.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/events/play_range.h"
#include "song/instruments/instrument_record.h"
#include "song/model/songs.h"
#include "song/model/window_redraw.h"

uint16_t gVarispeedState = 0;
uint8_t gClickOutputPrepared = 0;

namespace {

constexpr int32_t kEqualLocatorsText = 5;

}  // namespace

void StartPlayTasks() { Play(gLocatePoint.tick); }

void StartRecordTasks() { RecordCommand(); }

bool SetCycleFromLocators() {
  uint32_t left = gClockPlayRange[0].tick, right = gClockPlayRange[1].tick;
  if (left == right) {
    ReportAppErrorText(kEqualLocatorsText);
    return false;
  }
  if (right < left) std::swap(left, right);
  SetCycleStart(left);
  SetCycleStop(right);
  return true;
}

void StartCycleTasks() {
  if (!SetCycleFromLocators()) return;
  uint32_t left = gCycleStartPoint.tick;
  SetCycleMode(true);
  SetLocatePoint(left);
  Play(left);
}

void SetTransportStartTick(uint32_t tick) {
  uint32_t start = gCycleStartPoint.tick, stop = gCycleStopPoint.tick;
  if ((GetTransportRequestByte() & kRequestCycle) && start < stop && (tick < start || tick >= stop))
    tick = start + (tick < start ? 0 : (tick - start) % (stop - start));
  gTransportClock.startTick = tick;
}

bool IsVarispeedHeld() { return (gVarispeedState & 0x4) != 0; }

void ToggleTransportOption(int16_t n) {
  if (n < 0 || n > 7) return;
  gClockOptionByte ^= uint8_t(1u << n);
  InvalidateInfoPanel();
}

void InvalidateLocatorButtons(uint32_t bits) {
  if (bits & 0x1F) InvalidateInfoPanel();
}

// Only an idle engine is prepared (or one that lacks an instrument the song now plays):
// preparing a prepared one again stops it and resumes every plug-in, cutting what they sound
// (a held note, a reverb's tail). Play prepares at its own start. Stopped, a failure is only reported: halting the ticks here would refuse the next Play.
// The prepared engine renders while stopped, so that a key played into an instrument is heard.
void PrepareAudioAtLocatePoint() {
  if (AudioEngineNeedsPreparation()) {
    if (OSErr err = PrepareAudioForPlay(gLocatePoint.tick)) {
      ReportError(err);
      return;
    }
  }
  if (IsClockTaskPlaying()) return;
  if (OSErr err = RenderEngineWhileStopped()) ReportError(err);
}

// The QuickTime Music kind opens its note channels; the plug-in and the ReWire kinds prepare
// the audio engine at the locate point (not while the clock plays), and the engine's output
// counts as prepared from then on.
void PrepareOutputForDeviceKind(uint8_t deviceKind) {
  if (gSectionMode) return;
  if (deviceKind == kDeviceKindQuickTimeMusic) PrepareQuickTimeMusicPorts();
  if (deviceKind != kDeviceKindPlugin && deviceKind != kDeviceKindReWire) return;
  gClickOutputPrepared = 1;
  if (!IsClockTaskPlaying()) PrepareAudioAtLocatePoint();
}

/*
 * Blinks a beat lamp in the info panel while the clock task plays. UpdateBeatIndicator, called
 * again and again, takes one of three ways: the lamp stays lit while input polling is suspended
 * and no tempo was tapped; with a sync source of 2 or more it flips on a timer taken from the
 * tempo; otherwise it follows the transport clock's half-beat phase, lit in the first half of each
 * beat. The lamp's state is a bit of gDisplayWord, and ShowIndicator redraws only when that bit
 * changes.
 */
#include "editors/follow/beat_indicator.h"

#include <algorithm>

#include "platform/system/host_time.h"
#include "platform/quickdraw/ports.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/transport/transport_tempo.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/info_panel.h"
#include "toolkit/windows/window_activation.h"

namespace {

constexpr uint16_t kBeatIndicatorBit = 0x100;
constexpr int32_t kBeatIndicatorLamp = 1;
uint32_t gLastPhase = UINT32_MAX;
uint32_t gLastChangeTicks = 0;

// The current port is set to the info panel just for the invalidation and is then put back.
// Without a panel window only the bit changes.
void ShowIndicator(bool on) {
  bool was = (gDisplayWord & kBeatIndicatorBit) != 0;
  if (was == on) return;
  gDisplayWord = on ? uint16_t(gDisplayWord | kBeatIndicatorBit) : uint16_t(gDisplayWord & ~kBeatIndicatorBit);
  if (!GetAppWindowRef(&gInfoPanelRecord)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortToAppWindow(&gInfoPanelRecord);
  Rect lamp;
  GetInfoPanelLampRect(kBeatIndicatorLamp, &lamp);
  InvalPortRect(&lamp);
  if (saved) SetPort(saved);
}

}  // namespace

// Counts half-beats from the song start. For example, bar 2 of 4 beats, beat 1, tick 240 of 480
// gives 9 beats and phase 19, which is odd, so the lamp is off. With 0 ticks per beat the phase
// stays even.
uint32_t BeatIndicatorPhase(uint32_t bar, uint32_t beatsPerBar, uint32_t beat, uint32_t tickInBeat,
                            uint32_t ticksPerBeat) {
  uint32_t beats = bar * beatsPerBar + beat;
  return 2 * beats + (ticksPerBeat > 0 && tickInBeat * 2 >= ticksPerBeat ? 1 : 0);
}

// A tempo of 120 gives 300 ticks and a tempo of 0 is taken as 1, so 36000. The result is never
// below 1.
uint32_t BeatIndicatorTimeout(uint32_t tempo) { return std::max<uint32_t>(36000 / std::max<uint32_t>(tempo, 1), 1); }

void UpdateBeatIndicator() {
  if (!IsClockTaskPlaying()) {
    // The next play shows its first phase even when it equals the last one seen.
    gLastPhase = UINT32_MAX;
    return;
  }
  if ((gMidiInputFlags & kInputPollSuspended) && !(gMidiInputOptions & kInputTempoTapped)) {
    ShowIndicator(true);
    return;
  }
  const TransportClock& c = gTransportClock;
  if (gClockSyncSource >= 2) {
    uint32_t now = TickCount();
    // Unsigned subtraction keeps the wait right when TickCount wraps.
    if (now - gLastChangeTicks < BeatIndicatorTimeout(c.tempo)) return;
    gLastChangeTicks = now;
    ShowIndicator((gDisplayWord & kBeatIndicatorBit) == 0);
    return;
  }
  uint32_t phase = BeatIndicatorPhase(c.bar, c.beatsPerBar, c.beatInBar, c.tickInBeat, c.ticksPerBeat);
  if (phase == gLastPhase) return;
  gLastPhase = phase;
  ShowIndicator((phase & 1) == 0);
}

/*
 * Switches the transport between normal rate, varispeed and fast forward, and handles the
 * counter's tempo-mode menu. A rate change goes to the clock's varispeedRate and flags, and to the
 * engine and movie through SetPlaybackRate. When the sync source is neither the movie nor the
 * sample clock, the tempo is also applied through ApplyTempo. ShowTempoModeMenu records the menu
 * choice through ChooseTempoMode and then runs the counter button with gClickFromTempoMenu set, a
 * flag FastForwardWhileDown reads to keep the rate on release. UpdateEngineVarispeed derives the
 * engine's rate from the clock rate and the option bits.
 */
#include "sequencer/transport/varispeed.h"

#include "platform/events/classic_events.h"
#include "platform/menus/menus.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/movie_sync_hooks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/model/window_redraw.h"

uint32_t gCounterTempoMode = kTempoModeTempo;
uint16_t gCounterOptionWord = 0;
int16_t gVarispeedTempo = 1200;
uint8_t gEngineVarispeedActive = 0;
uint8_t gVarispeedOptions = 0;

namespace {

TransportClock& C() { return gTransportClock; }

constexpr int16_t kTempoModeMenu = 207;
constexpr int32_t kDeviceVarispeedOn = 4, kDeviceVarispeedOff = 6;
// Set while the tempo menu's click runs the button: its rate stays.
bool gClickFromTempoMenu = false;

// For these two sources the engine owns the rate, so rate changes go to the engine and the clock's
// tempo is not reapplied.
bool RateIsTheEngines() { return gClockSyncSource == kSyncSourceMovie || gClockSyncSource == kSyncSourceSampleClock; }

}  // namespace

void SetPlaybackRate(uint32_t rate) {
  SetEnginePlayRate(int32_t(rate));
  SetMovieRate(int32_t(rate));
}

// The counter's display option is the user's and stays: menu 207 sets it and then resets
// the rate.
void ResetPlaybackRate() {
  ClearTransportRequestBits(kRequestVarispeed);
  C().flags.fetch_and(~kClockFlagVarispeed);
  // A new rate is written and handed on only when the rate differs from 1.0, so a reset at normal
  // speed makes no engine or movie call.
  if (C().varispeedRate != kNormalPlaybackRate) {
    C().varispeedRate = kNormalPlaybackRate;
    SetPlaybackRate(kNormalPlaybackRate);
  }
  if (!RateIsTheEngines()) ApplyTempo(GetScaledTempo());
  InvalidateInfoPanel();
}

void UpdateEngineVarispeed() {
  // Worked example: at clock rate 0x10000 the engine gets 0x20000; with kVarispeedSlow it gets
  // 0x8000, with Slow and Double together 0x10000, and Freeze gives 0 whatever the other bits say.
  uint32_t rate = 2 * C().varispeedRate;
  if (gVarispeedOptions & kVarispeedSlow) rate /= 4;
  if (gVarispeedOptions & kVarispeedDouble) rate *= 2;
  if (gVarispeedOptions & kVarispeedFreeze) rate = 0;
  SetEnginePlayRate(int32_t(rate));
  // The engine's rate at normal speed is twice the clock's: varispeed is on when it differs.
  uint8_t on = rate != 2 * kNormalPlaybackRate ? 1 : 0;
  // Devices hear only transitions, so repeated calls in the same state send nothing.
  if (on != gEngineVarispeedActive) {
    gEngineVarispeedActive = on;
    PassDeviceTransportMessage(on ? kDeviceVarispeedOn : kDeviceVarispeedOff);
  }
}

void SetVarispeedFlag(bool on) {
  if (on) C().flags.fetch_or(kClockFlagVarispeed);
  else C().flags.fetch_and(~kClockFlagVarispeed);
  InvalidateInfoPanel();
}

void FastForwardWhileDown(int16_t) {
  if (RateIsTheEngines()) {
    UpdateEngineVarispeed();
  } else if (C().varispeedRate == kNormalPlaybackRate) {
    gVarispeedTempo = kFastForwardTempo;
    ApplyTempo(gVarispeedTempo);
    C().varispeedRate = 2 * kNormalPlaybackRate;
    while (StillDown()) RunIdleTask(true);
  }
  if (!gClickFromTempoMenu) ResetPlaybackRate();
  C().tickDebt = 0;
  if (gClockSecondSyncByte) StartMtcFollow();
}

void ChooseTempoMode(int16_t item) {
  switch (item) {
    // Item 1 toggles the display bit instead of choosing a mode; items 3 to 5 replace the mode;
    // any other item returns without resetting the rate.
    case 1: gCounterOptionWord ^= kCounterOptionTempoDisplay; break;
    case 3: gCounterTempoMode = kTempoModeOff; break;
    case 4: gCounterTempoMode = kTempoModeTempo; break;
    case 5: gCounterTempoMode = kTempoModeVarispeed; break;
    default: return;
  }
  ResetPlaybackRate();
}

bool ShowTempoModeMenu(const EventRecord* event, int16_t button) {
  // Any other click, or a menu that cannot be loaded, returns false before anything changes.
  if (!event || !IsShowContextualMenuClick(event)) return false;
  MenuRef menu = GetMenu(kTempoModeMenu);
  if (!menu) return false;
  uint32_t before = gCounterTempoMode;
  CheckMenuItem(menu, 1, (gCounterOptionWord & kCounterOptionTempoDisplay) != 0);
  CheckMenuItem(menu, 3, before == kTempoModeOff);
  CheckMenuItem(menu, 4, before == kTempoModeTempo);
  CheckMenuItem(menu, 5, before == kTempoModeVarispeed);
  int32_t chosen = PopUpMenuSelect(menu, event->where.v, event->where.h, 0);
  // PopUpMenuSelect packs the menu id in the high 16 bits and the item in the low 16. A result
  // whose high half is not this menu's id, as when nothing is chosen, skips the choice, but the
  // button still runs below.
  if ((chosen >> 16) == kTempoModeMenu) ChooseTempoMode(int16_t(chosen & 0xFFFF));
  // The button acts as the (possibly new) choice makes it: fast forward for varispeed, which
  // stays on after this click until Stop; a bar's wind otherwise.
  gClickFromTempoMenu = true;
  CounterButtonAction(button);
  gClickFromTempoMenu = false;
  return true;
}

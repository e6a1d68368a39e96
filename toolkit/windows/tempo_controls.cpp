/*
 * Handles mouse presses on the info panel's tempo arrows and slider. ClickTempoControls tests
 * where the click landed, switches to the panel's port, and then either follows the arrow press or
 * drags the slider until the button is released. Each change goes through the tempo factor, is
 * drawn, and is both sent to the outputs and applied. The markers are re-timed once the button
 * comes up.
 */
#include "toolkit/windows/tempo_controls.h"

#include <algorithm>

#include "audio/engine/engine_play_state.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/system/host_time.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/tempo_factor.h"
#include "base/arithmetic.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/tempo_display.h"
#include "song/conductor/markers.h"
#include "song/conductor/tempo_scaling.h"

namespace {

// Whole beats per minute across the slider.
constexpr int32_t kSliderBeats = 288;

void SendAndApply(int32_t scaled) {
  // The same scaled value is sent to the outputs and then applied to the transport.
  SendTempoToOutputs(scaled);
  ApplyTempo(scaled);
}

// One arrow step: the factor stepped until the shown tempo moved by step, unless that leaves
// 12.0..450.0.
void StepArrowTempo(int32_t step) {
  int32_t target = GetScaledTempo() + step;
  // A step that would leave the allowed range does nothing, so a held arrow stops at the end of
  // the range.
  if (target < kMinTempo || target > kMaxTempo) return;
  StepTempoFactorTo(target, step);
  RedrawTempoDisplay();
  SendAndApply(GetScaledTempo());
}

bool MouseInArrow(int16_t which) {
  Point mouse{};
  GetMouse(&mouse);
  // SetTempoArrowRect writes the arrow's rectangle into gScratchRect, and the test reads it from
  // there.
  SetTempoArrowRect(which);
  return PtInRect(mouse, &gScratchRect);
}

// The slider followed while the button is held: the knob goes where the mouse is.
void TrackTempoSlider(Point where) {
  Rect slider;
  GetTempoSliderRect(&slider);
  do {
    // Half the knob's width is subtracted so that the knob centres under the mouse; the result is
    // clamped to 0 through the slider width.
    int32_t position = where.h - slider.left - kTempoKnobWidth / 2;
    SetTempoFromSlider(int16_t(std::clamp<int32_t>(position, 0, std::max<int16_t>(gTempoSliderWidth, 1))));
    // The position is applied before the button is tested, so a click that is released at once
    // still moves the knob.
    if (!StillDown()) break;
    Delay(1, nullptr);
    GetMouse(&where);
  } while (true);
  RefreshMarkers(1);
}

}  // namespace

void SetCounterPosition(int32_t tempo, int32_t full) {
  if (full) CallIdleHook();
  RedrawCounter(FactorForTempo(tempo));
  SendAndApply(GetScaledTempo());
  RefreshMarkers(full);
}

void SetTempoFromSlider(int16_t position) {
  // A position equal to the knob's current one is skipped, which spares a redraw and a repeated
  // send while the mouse stands still.
  if (position == gTempoKnobPosition || IsFollowingExternalTempo()) return;
  MoveTempoKnob(position);
  // Whole beats are scaled to tenths and shifted by the lowest tempo. With width 72 and position
  // 36: 36·288/72 = 144, then 1440 + 120 = 1560, which is 156.0 beats per minute.
  int32_t tempo = MulDivRound(position, kSliderBeats, std::max<int16_t>(gTempoSliderWidth, 1)) * 10 + kSliderLowestTempo;
  SetTempoFactor(FactorForTempo(tempo));
  int32_t scaled = GetScaledTempo();
  DrawCounter(scaled);
  SendAndApply(scaled);
}

void TrackTempoArrows(int16_t which) {
  if (IsFollowingExternalTempo()) return;
  int32_t step = which == kTempoArrowDown ? -1 : 1;
  DrawTempoArrow(which, true);
  CallIdleHook();
  StepArrowTempo(step);  // the press itself is a step, however short
  uint32_t due = TickCount() + kArrowFirstRepeatTicks;
  while (StillDown()) {
    // A signed difference is used so the comparison still holds when TickCount wraps. Repeats
    // happen only while the mouse is inside the arrow; outside it the press waits.
    if (int32_t(TickCount() - due) >= 0 && MouseInArrow(which)) {
      StepArrowTempo(step);
      due = TickCount() + kArrowRepeatTicks;
    }
    Delay(1, nullptr);
  }
  DrawTempoArrow(which, false);
  RedrawTempoDisplay();
  RefreshMarkers(1);
}

bool ClickTempoControls(Point local) {
  Rect slider;
  GetTempoSliderRect(&slider);
  int16_t arrow = 0;
  for (int16_t which : {kTempoArrowDown, kTempoArrowUp}) {
    SetTempoArrowRect(which);
    if (PtInRect(local, &gScratchRect)) arrow = which;
  }
  if (!arrow && !PtInRect(local, &slider)) return false;
  // Without the panel's window the click is not handled, and false lets the panel treat it
  // elsewhere.
  if (!GetAppWindowRef(&gInfoPanelRecord)) return false;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortToAppWindow(&gInfoPanelRecord);
  BeginScreenDrawing();
  if (arrow) TrackTempoArrows(arrow);
  else TrackTempoSlider(local);
  EndScreenDrawing();
  // The port is restored only when one was current before the call.
  if (saved) SetPort(saved);
  return true;
}

/*
 * Converts between a song tick and three dialog numbers (bar, beat, tick) through the conductor's
 * bar/beat conversion, for classic dialog items and for nib window fields. It also steps the
 * focused number of the triple with the arrows. Bars and beats are shown one higher than the
 * 0-based values the conversion works in, and ticks are shown as they are.
 */
#include "editing/position_fields.h"

#include <algorithm>

#include "editing/transforms/event_dialog_fields.h"
#include "song/conductor/conductor_map.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"

void SetItemsBarBeatTick(int32_t bar, int32_t beat, int32_t tick, int16_t first) {
  SetDialogItemNumber(bar, first);
  SetDialogItemNumber(beat, int16_t(first + 1));
  SetDialogItemNumber(tick, int16_t(first + 2));
}

void SetItemsPosition(int32_t tick, int16_t first) {
  int32_t bar = 0, beat = 0, inBeat = 0;
  // A tick of 0 or less is shown as tick 1.
  TickToBarBeatTick(std::max(tick, 1), &bar, &beat, &inBeat);
  SetItemsBarBeatTick(bar + 1, beat + 1, inBeat, first);
}

int32_t GetItemsPosition(int16_t first) {
  return BarBeatTickToTick(GetDialogItemNumber(first) - 1, GetDialogItemNumber(int16_t(first + 1)) - 1,
                           GetDialogItemNumber(int16_t(first + 2)));
}

bool StepItemsPosition(int16_t hit, int16_t arrows, int16_t first) {
  if (hit != arrows) return false;
  int32_t focus = int32_t(gDialogFocusItem);
  // When the focus lies outside the triple, the bar item takes it, so the arrows always step one
  // of the three items.
  if (focus < first || focus > first + 2) gDialogFocusItem = uint32_t(focus = first);
  // The meter is read at the position the items give now (at least tick 1), so the beat and tick
  // limits follow the bar that was typed.
  EventMeter meter = GetEventMeter(uint32_t(std::max(GetItemsPosition(first), 1)));
  if (focus == first) RunRepeatButtonForFocus(1, kMaxPositionBar);
  else if (focus == first + 1) RunRepeatButtonForFocus(1, meter.beatsPerBar);
  else RunRepeatButtonForFocus(0, meter.ticksPerBeat - 1);
  return true;
}

void SetDialogBarBeatTick(NibDialog* dialog, int32_t bar, int32_t beat, int32_t tick, int32_t first) {
  SetDialogFieldNumber(dialog, bar, first);
  SetDialogFieldNumber(dialog, beat, first + 1);
  SetDialogFieldNumber(dialog, tick, first + 2);
}

void SetDialogPosition(NibDialog* dialog, int32_t tick, int32_t first) {
  int32_t bar = 0, beat = 0, inBeat = 0;
  TickToBarBeatTick(std::max(tick, 1), &bar, &beat, &inBeat);
  SetDialogBarBeatTick(dialog, bar + 1, beat + 1, inBeat, first);
}

int32_t GetDialogPosition(WindowRef window, int32_t first) {
  return BarBeatTickToTick(GetDialogNumber(window, first) - 1, GetDialogNumber(window, first + 1) - 1,
                           GetDialogNumber(window, first + 2));
}

void SetDialogLength(NibDialog* dialog, uint32_t start, int32_t ticks, int32_t first) {
  EventMeter meter = GetEventMeter(start);
  ticks = std::max(ticks, 0);
  // Example with 4 beats of 480 ticks (1920 per bar): 2500 ticks show as 1 bar, 1 beat and 100
  // ticks.
  SetDialogBarBeatTick(dialog, ticks / meter.ticksPerBar, ticks % meter.ticksPerBar / meter.ticksPerBeat,
                       ticks % meter.ticksPerBeat, first);
}

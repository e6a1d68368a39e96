// Song positions typed as three numbers in consecutive dialog items: bar and beat counted
// from 1, tick from 0. The classic-dialog forms address page items of the current dialog,
// the nib forms the fields of a nib window; the arrows step the focused item of the triple
// within the meter in force.
#pragma once

#include <cstdint>

#include "toolkit/dialogs/nib_dialog.h"

// The highest bar a position field takes.
constexpr int32_t kMaxPositionBar = 9999;

// Classic dialogs (items first, first + 1, first + 2 of the current dialog).
void SetItemsBarBeatTick(int32_t bar, int32_t beat, int32_t tick, int16_t first);
void SetItemsPosition(int32_t tick, int16_t first);
// The tick the three items give (bar and beat from 1).
int32_t GetItemsPosition(int16_t first);
// When hit is the arrows' item, the focused item of the triple steps: the bar 1..9999, the
// beat 1..beats per bar, the tick 0..ticks per beat - 1. True when it was the arrows.
bool StepItemsPosition(int16_t hit, int16_t arrows, int16_t first);

// Nib dialogs (fields first, first + 1, first + 2 of the window).
void SetDialogBarBeatTick(NibDialog* dialog, int32_t bar, int32_t beat, int32_t tick, int32_t first);
void SetDialogPosition(NibDialog* dialog, int32_t tick, int32_t first);
int32_t GetDialogPosition(WindowRef window, int32_t first);
// A length in ticks split into bars, beats and ticks (all from 0) by the meter at start.
void SetDialogLength(NibDialog* dialog, uint32_t start, int32_t ticks, int32_t first);

/*
 * Idle work for the mixer: the meters' refresh pass, and the instrument meter timer only while the
 * instrument window is visible.
 */
#include "mixer/mixer_idle.h"

#include "mixer/meters/instrument_meters.h"
#include "mixer/window/mixer_drawing.h"
#include "toolkit/windows/app_windows.h"

void MixerMetersIdle() { MixerRefreshIdle(); }

void InstrumentWindowIdle() {
  if (IsAppWindowVisible(GetWindowForKind(kInstrumentWindowKindId))) InstrumentMeterTimer();
}

/*
 * Ties the track window's horizontal scroll bar, whose value counts bars, to song ticks. Scrolling
 * turns the bar's new value into a tick through TickOfBar and passes it to ScrollTrackWindowTo.
 * After the song's length changes, RefreshSongPositionFields sets the bar's maximum to the length
 * in bars and asks EnableSongLengthControl whether the bar should be active. Every entry point
 * returns early, or answers 1, when the track window is not open.
 */
#include "toolkit/windows/track_window_scroll.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/track_time_formats.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"

namespace {

// Null while the track window is not open, so each caller returns early or falls back to tick 1.
ControlRef TrackWindowScrollBar() { return gTrackWindowRecord.window ? gTrackWindowRecord.hScrollBar : nullptr; }

// Never below 1: a bar whose BarToTick is 0 or negative still maps to tick 1.
int32_t TickOfBar(int32_t bar) {
  int32_t tick = BarToTick(bar);
  return tick < 1 ? 1 : tick;
}

uint32_t SongEnd() { return gCurrentSong ? ReadU32BE(gCurrentSong + kSongEndTick) : 0; }

// The end is capped at INT32_MAX for the signed conversion, and the bar count is clamped to
// 0..INT16_MAX to fit the control's 16-bit value.
int16_t SongLengthInBars() {
  uint32_t end = SongEnd();
  if (end == 0) return 0;
  int32_t bars = TickToBarRoundedUp(int32_t(std::min<uint32_t>(end, INT32_MAX)));
  return int16_t(std::clamp<int32_t>(bars, 0, INT16_MAX));
}

}  // namespace

int32_t GetTrackWindowScrollTick() {
  ControlRef bar = TrackWindowScrollBar();
  return bar ? TickOfBar(GetControlValue(bar)) : 1;
}

void SetTrackWindowScroll(int16_t delta) {
  ControlRef bar = TrackWindowScrollBar();
  if (!bar) return;
  // The sum is taken in 32 bits so a large delta cannot wrap before clamping; with value 10, delta
  // -20 and minimum 1, the bar goes to 1.
  int32_t value = std::clamp<int32_t>(GetControlValue(bar) + delta, GetControlMinimum(bar),
                                      GetControlMaximum(bar));
  SetControlValue(bar, int16_t(value));
  ScrollTrackWindowTo(TickOfBar(value));
}

void EnableSongLengthControl() {
  ControlRef bar = TrackWindowScrollBar();
  if (!bar) return;
  bool active = SongEnd() > 0 && IsWindowActive(gTrackWindowRecord.window);
  if (active) ActivateControl(bar);
  else DeactivateControl(bar);
}

void RefreshSongPositionFields(int16_t what) {
  ControlRef bar = TrackWindowScrollBar();
  if ((what & kRefreshSongLengthBar) && bar) {
    // The maximum is never set below the minimum, so a song with no end leaves a range of a single
    // value.
    SetControlMaximum(bar, std::max<int16_t>(GetControlMinimum(bar), SongLengthInBars()));
    SetControlValue(bar, GetControlValue(bar));  // kept inside the new range
    EnableSongLengthControl();
  }
  if (what & kRefreshPositionCounters) {
    // Marks the counter as showing no position, so the info panel's next drawing does not treat
    // the current position as already shown.
    gCounterShownPosition = kCounterPositionUnshown;
    InvalidateInfoPanel();
  }
}

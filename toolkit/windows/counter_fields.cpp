/*
 * Opens number fields on the counter's bar:beat:tick and time read-outs, and turns a committed
 * value into a new locate point. An opener reads the current value (the locate point split through
 * the conductor map, or the clock's time code), sets the field's rectangle in the info panel's
 * port and hands a commit proc to the value-drag tracker; the read-outs bit of
 * gCounterDisplayFlags stays clear while the field is open. Each commit rebuilds the whole
 * position from the typed part plus the parts left as they were, converts it to a tick, and lets
 * window key actions take that tick or else sets and stores the locate point. It then picks the
 * next or previous field after a Tab and redraws the panel.
 */
#include "toolkit/windows/counter_fields.h"

#include <algorithm>

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/ports.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "base/modifier_keys.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/value_drag.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/window_appearance.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/song_start_offset.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/editor_hooks.h"
#include "song/model/songs.h"

namespace {

// A length-prefixed literal ("\003abc").
ConstStr255Param P(const char* text) { return reinterpret_cast<ConstStr255Param>(text); }

constexpr EventMask kUpdateAndActivate = 0x140;
constexpr int16_t kFieldForeColour = 22;
// Upper bounds of the typed fields; kMaxBar also caps the bar CounterPositionTick accepts
// (0..9998, counted from 0).
constexpr int32_t kMaxBar = 9999, kMaxHours = 99, kMaxMinutesSeconds = 59;
constexpr int16_t kFieldTop = 20, kFieldBottom = 3;
// Used when the clock reports 0 frames per second, so the frames field still gets a maximum (29).
constexpr uint16_t kDefaultFramesPerSecond = 30;
// Rate code 2 is drop frame, in which frames 0 and 1 are missing at second 0 of each minute that
// is not a multiple of ten.
constexpr uint8_t kDropFrameRateCode = 2, kFirstFrameOfDroppedMinute = 2;

// The current port goes into *saved before the window check, so callers can restore it even when
// false is returned and the port was not switched.
bool SetPortToInfoPanelWindow(GrafPtr* saved) {
  GetPort(saved);
  if (!GetAppWindowRef(&gInfoPanelRecord)) return false;
  SetPortToAppWindow(&gInfoPanelRecord);
  return true;
}

// The locate point split into bar, beat and tick (bar and beat from 0); the meter there is
// left in gConductorState.
void SplitLocateTick(int32_t* bar, int32_t* beat, int32_t* tick) {
  // The locate tick is unsigned; values above INT32_MAX are held at INT32_MAX rather than turning
  // negative.
  TickToBarBeatTick(int32_t(std::min<uint32_t>(gLocatePoint.tick, INT32_MAX)), bar, beat, tick);
}

// After a Tab commit (the field's Tab bit clear) the next field opens, the previous one with
// Shift.
void ChainAfterTab(ValueAfterProc next, ValueAfterProc previous) {
  // A set bit returns at once, and the bit is set before afterProc is chosen, so only the first
  // call after a Tab commit picks the follow-up field.
  if (gValueField.flags & kValueFieldTabBit) return;
  gValueField.flags |= kValueFieldTabBit;
  gValueField.afterProc = IsShiftModifierDown() ? previous : next;
}

// Sets again the read-outs bit that EditCounterField cleared, and redraws the whole panel so every
// read-out shows the new position.
void FinishCounterCommit() {
  gCounterDisplayFlags |= kCounterShowsReadouts;
  RedrawAppWindow(&gInfoPanelRecord);
}

// The shown position is invalidated so the bar:beat:tick read-out is drawn again even when the new
// value equals the cached one.
void LocateFromField(int32_t bar, int32_t beat, int32_t tick) {
  GrafPtr saved = nullptr;
  SetPortToInfoPanelWindow(&saved);
  gCounterShownPosition = kCounterValueUnshown;
  ShowPositionInEditor(bar, beat, tick);
  if (saved) SetPort(saved);
}

uint16_t FramesPerSecond() {
  uint16_t fps = gTransportClock.framesPerSecond;
  return fps == 0 ? kDefaultFramesPerSecond : fps;
}

// The time read-out's rectangle with its field band (top 20 and bottom 3 above its bottom),
// and the width of one ":00".
void TimeFieldBand(Rect* r, int16_t* cell) {
  // The counter font is set before measuring, so the cell is the width of ":00" in the font the
  // read-out draws with.
  SetCounterFont();
  GetStyleRect(kStyleTimeRect, r);
  r->top = int16_t(r->bottom - kFieldTop);
  r->bottom = int16_t(r->bottom - kFieldBottom);
  *cell = MeasurePString(P("\003:00"));
}

// Field n of the time read-out (0 hours .. 3 frames): hours from the left edge to the right
// edge less ":00:00:00", then one ":00" each.
void SetTimeFieldRect(int32_t n) {
  Rect r;
  int16_t cell = 0;
  TimeFieldBand(&r, &cell);
  // Three cells are kept right of the hours for minutes, seconds and frames. Example: right edge
  // 200, cell 18: hours end at 146, minutes 146-164, seconds 164-182, frames 182-200.
  int16_t hoursRight = int16_t(r.right - 3 * cell);
  gScratchRect = r;
  if (n == 0) {
    gScratchRect.right = hoursRight;
    return;
  }
  gScratchRect.left = int16_t(hoursRight + (n - 1) * cell);
  gScratchRect.right = int16_t(gScratchRect.left + cell);
}

void CommitHours(int32_t v) { CommitTimeCounterField(v, 0); }
void CommitMinutes(int32_t v) { CommitTimeCounterField(v, 1); }
void CommitSeconds(int32_t v) { CommitTimeCounterField(v, 2); }
void CommitFrames(int32_t v) { CommitTimeCounterField(v, 3); }

// The typed time in subframes. The hours count in full (the record keeps 5 bits of them, which
// would take 40 typed hours for 8), and the frames 0 and 1 that drop-frame leaves out of a
// minute are taken as its first frame, 2, rather than reaching back into the minute before.
uint32_t TypedTimeSubframes(TimeCodeRecord record) {
  // Example: at drop frame, 00:01:00:00 is taken as 00:01:00:02, while 00:10:00:00 and 00:01:01:00
  // stay as typed.
  bool dropped = gSmpteRateCode == kDropFrameRateCode && record.minutes % 10 != 0 && record.seconds == 0;
  if (dropped && record.frames < kFirstFrameOfDroppedMinute) record.frames = kFirstFrameOfDroppedMinute;
  // The hours are taken out of the record and multiplied by the subframes of one hour instead; the
  // sum is held at UINT32_MAX rather than wrapping.
  uint64_t hours = record.hours;
  record.hours = 0;
  TimeCodeRecord oneHour;
  oneHour.hours = 1;
  uint64_t total = TimecodeToSubframes(record) + hours * TimecodeToSubframes(oneHour);
  return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

// Indexed by field byte 0-3; a commit opens (n + 1) % 4 after Tab and (n + 3) % 4 after Shift-Tab,
// so frames wrap to hours and hours back to frames.
constexpr ValueAfterProc kTimeFieldOpeners[4] = {EditTimeHoursField, EditTimeMinutesField, EditTimeSecondsField,
                                                 EditTimeFramesField};

}  // namespace

// Returns before touching the port in section mode or when the panel has no window. A maximum
// below the minimum is raised to it and the start value clamped into the range, so a meter with no
// beats or ticks still gives a one-value range.
void EditCounterField(CounterRectProc rectProc, ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                      int32_t value, int32_t maxTextLength) {
  if (gSectionMode) return;
  PollEvents(kUpdateAndActivate);
  GrafPtr saved = nullptr;
  if (!SetPortToInfoPanelWindow(&saved)) return;
  SetCounterFont();
  rectProc();
  // The rectangle grows 3 up and 1 down and loses 3 on the right to frame the number field.
  gScratchRect.top = int16_t(gScratchRect.top - 3);
  gScratchRect.bottom = int16_t(gScratchRect.bottom + 1);
  gScratchRect.right = int16_t(gScratchRect.right - 3);
  BackColor(whiteColor);  // the typed number stands out of the read-out's well
  SetForeColorIndex(kFieldForeColour);
  TrackValueDragDefault(changeProc, minimum, std::max(minimum, maximum), std::clamp(value, minimum, std::max(minimum, maximum)),
                        maxTextLength);
  // Cleared after the field opens so the position and meter read-outs do not draw over it until
  // the commit.
  gCounterDisplayFlags &= uint16_t(~kCounterShowsReadouts);
}

void EditCounterBarField() {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  // The locate split counts bars from 0, the field from 1; four digits cover kMaxBar.
  EditCounterField(SetCounterBarFieldRect, CommitCounterBarField, 1, kMaxBar, bar + 1, 4);
}

void EditCounterBeatField() {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  // SplitLocateTick leaves the locate point's meter in gConductorState, which this range and the
  // tick field's range read.
  EditCounterField(SetCounterBeatFieldRect, CommitCounterBeatField, 1, std::max(gConductorState.beatsPerBar, 1),
                   beat + 1, 2);
}

void EditCounterTickField() {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  EditCounterField(SetCounterTickFieldRect, CommitCounterTickField, 0, std::max(gConductorState.ticksPerBar, 0), tick,
                   3);
}

void EditCounterBarFieldAtBarStart() {
  // The clock's bar counts from 1; a bar of 0 or less gives bar index 0. Example: clock bar 5
  // locates to BarToTick(4), or tick 1 when that is 0.
  int32_t bar = gTransportClock.bar > 0 ? int32_t(gTransportClock.bar) - 1 : 0;
  SetLocatePoint(uint32_t(std::max(BarToTick(bar), 1)));
  EditCounterBarField();
}

void SetTimeHoursFieldRect() { SetTimeFieldRect(0); }
void SetTimeMinutesFieldRect() { SetTimeFieldRect(1); }
void SetTimeSecondsFieldRect() { SetTimeFieldRect(2); }
void SetTimeFramesFieldRect() { SetTimeFieldRect(3); }

void EditTimeHoursField() {
  EditCounterField(SetTimeHoursFieldRect, CommitHours, 0, kMaxHours, gTransportClock.timeCode[0], 2);
}
void EditTimeMinutesField() {
  EditCounterField(SetTimeMinutesFieldRect, CommitMinutes, 0, kMaxMinutesSeconds, gTransportClock.timeCode[1], 2);
}
void EditTimeSecondsField() {
  EditCounterField(SetTimeSecondsFieldRect, CommitSeconds, 0, kMaxMinutesSeconds, gTransportClock.timeCode[2], 2);
}
void EditTimeFramesField() {
  // The frames maximum is one below the rate, 29 at the default 30.
  EditCounterField(SetTimeFramesFieldRect, CommitFrames, 0, FramesPerSecond() - 1, gTransportClock.timeCode[3], 2);
}

void ClickTimeCounter() {
  constexpr CounterRectProc kRects[4] = {SetTimeHoursFieldRect, SetTimeMinutesFieldRect, SetTimeSecondsFieldRect,
                                         SetTimeFramesFieldRect};
  // Fields are tried from hours to frames and the first holding the mouse opens; each rectangle is
  // recomputed since it depends on the font and the style.
  for (int32_t i = 0; i < 4; ++i) {
    kRects[i]();
    if (IsMouseInScratchRect()) {
      kTimeFieldOpeners[i]();
      return;
    }
  }
}

void CommitCounterBarField(int32_t value) {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  // The typed bar counts from 1, the split from 0; beat and tick keep their current values. Tab
  // goes on to beat, Shift-Tab back to tick.
  LocateFromField(value - 1, beat, tick);
  ChainAfterTab(EditCounterBeatField, EditCounterTickField);
  FinishCounterCommit();
}

void CommitCounterBeatField(int32_t value) {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  LocateFromField(bar, value - 1, tick);
  ChainAfterTab(EditCounterTickField, EditCounterBarField);
  FinishCounterCommit();
}

void CommitCounterTickField(int32_t value) {
  int32_t bar = 0, beat = 0, tick = 0;
  SplitLocateTick(&bar, &beat, &tick);
  LocateFromField(bar, beat, value);
  ChainAfterTab(EditCounterBarField, EditCounterBeatField);
  FinishCounterCommit();
}

void CommitTimeCounterField(int32_t value, int32_t fieldByte) {
  // An out-of-range byte edits hours (below 0) or frames (above 3), and keeps the openers index
  // inside the table.
  fieldByte = std::clamp<int32_t>(fieldByte, 0, 3);
  const uint8_t* tc = gTransportClock.timeCode;
  TimeCodeRecord record;
  record.hours = tc[0], record.minutes = tc[1], record.seconds = tc[2], record.frames = tc[3];
  record.subframes = 0;
  uint8_t typed = uint8_t(value & 0xFF);
  if (fieldByte == 0) record.hours = typed;
  else if (fieldByte == 1) record.minutes = typed;
  else if (fieldByte == 2) record.seconds = typed;
  else record.frames = typed;
  // The other parts come from the clock's time code: typing minutes 5 at 01:02:03:04 asks for
  // 01:05:03:04.
  int32_t tick = CounterTimeTick(TypedTimeSubframes(record));
  GrafPtr saved = nullptr;
  SetPortToInfoPanelWindow(&saved);
  gCounterShownPosition = kCounterValueUnshown;
  // Window key actions get the tick first; only when none takes it are the locate point set and
  // stored in the clock.
  if (!RunWindowKeyActions(uint32_t(tick), kAllWindowKinds)) {
    SetLocatePoint(uint32_t(tick));
    StoreClockLocatePosition(gLocatePoint.tick);
  }
  if (saved) SetPort(saved);
  ChainAfterTab(kTimeFieldOpeners[(fieldByte + 1) % 4], kTimeFieldOpeners[(fieldByte + 3) % 4]);
  FinishCounterCommit();
}

int32_t CounterPositionTick(int32_t bar, int32_t beat, int32_t tick) {
  // Example at 4/4 with 480 ticks per beat: beat 9 is held at 3, offset 3 * 480 + 100 = 1540 for
  // tick 100, inside the bar's 1920; tick 5000 on beat 0 is held at 1919, the bar's last tick.
  bar = std::clamp<int32_t>(bar, 0, kMaxBar - 1);
  int32_t start = BarToTick(bar);  // leaves the bar's meter in gConductorState
  beat = std::clamp<int32_t>(beat, 0, std::max(gConductorState.beatsPerBar - 1, 0));
  int64_t offset = int64_t(beat) * gConductorState.ticksPerBeat + std::max(tick, 0);
  // The offset is summed in 64 bits; a bar reporting no ticks counts as one tick, so the offset
  // becomes 0.
  int64_t barTicks = std::max<int64_t>(gConductorState.ticksPerBar, 1);
  offset = std::min<int64_t>(offset, barTicks - 1);
  return int32_t(std::min<int64_t>(int64_t(start) + offset, INT32_MAX));
}

int32_t CounterTimeTick(uint32_t subframes) {
  // Subframes before the song start offset count as time 0.
  uint32_t time = subframes > gSongStartOffset ? subframes - gSongStartOffset : 0;
  // TimeToTick counts from the song's tick 1 already: one tick more would land past a bar line
  // typed as its time, and Play would leave out the notes on it.
  return std::max(TimeToTick(int32_t(std::min<uint32_t>(time, INT32_MAX))), 1);
}

void ShowPositionInEditor(int32_t bar, int32_t beat, int32_t tick) {
  // Held at tick 1 or later, like every locate in this file.
  int32_t position = std::max(CounterPositionTick(bar, beat, tick), 1);
  if (RunWindowKeyActions(uint32_t(position), kAllWindowKinds)) return;
  SetLocatePoint(uint32_t(position));
  StoreClockLocatePosition(gLocatePoint.tick);
}

/*
 * Moves the selected markers by the difference between a typed time code and the first selected
 * marker's time. The dialog shows that marker's time split into hours, minutes, seconds, frames
 * and subframes in items 3 to 7, and the arrows item steps the focused field. On OK the fields are
 * clamped and turned back into a time, and ShiftSelectedMarkers runs ShiftMarkers as one undoable
 * edit. ShiftMarkers adds the same delta to each selected marker's time, keeps unlocked markers'
 * ticks in step and sorts the markers. gStepField carries the stepped field between the loop and
 * StepField.
 */
#include "editing/marker_list/marker_move_dialog.h"

#include <algorithm>

#include "editing/marker_list/marker_list_rows.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/time_code_format.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/markers.h"
#include "song/model/song_context.h"
#include "song/model/track_length.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "song_dialogs/marker_dialog_fields.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kMoveDialogId = 525;
constexpr int16_t kHoursItem = 3;
constexpr int16_t kSubframesItem = 7;
constexpr int16_t kArrowsItem = 8;
constexpr int32_t kUndoKindMarkerChange = 18;
// Upper limits in field order from hours: hours 31, minutes and seconds 59, frames 29, subframes
// 79; every lower limit is 0.
constexpr int32_t kTimeLimits[5] = {31, 59, 59, 29, 79};

int16_t gStepField = kHoursItem;

// Passed to ShiftMarkers through RunUndoableEdit's context pointer.
struct Shift {
  int64_t delta;
};

int32_t ShiftMarkers(void* context) {
  int64_t delta = static_cast<Shift*>(context)->delta;
  SetCurrentUndoKind(kUndoKindMarkerChange);
  for (int32_t n = 0; n < CountMarkers(); ++n) {
    if (!IsMarkerSelectedAt(n)) continue;
    uint8_t* r = GetMarkerAt(n);
    // The delta is signed 64-bit so a move earlier cannot wrap, and the result is clamped to 0
    // through INT32_MAX: time 100 with delta -250 becomes 0.
    uint32_t time = uint32_t(std::clamp<int64_t>(int64_t(MarkerTime(r)) + delta, 0, INT32_MAX));
    WriteU32BE(r + kMarkerTimeOffset, time);
    // Locked markers keep their tick; the others take the tick at their new time, at least 1.
    if (!IsMarkerLockedToTime(r)) WriteU32BE(r + kMarkerTickOffset, uint32_t(std::max(TimeToTick(int32_t(time)), 1)));
  }
  // The moves can change the markers' order, so they are sorted once after all of them.
  SortMarkers();
  return 1;
}

int32_t FirstSelectedMarker() {
  for (int32_t n = 0; n < CountMarkers(); ++n)
    if (IsMarkerSelectedAt(n)) return n;
  return -1;
}

void StepField(bool up) {
  int16_t field = gStepField;
  // Stepping never carries: minutes at 59 stepped up stay 59, and field - kHoursItem indexes
  // kTimeLimits.
  int32_t value = GetDialogItemNumber(field) + (up ? 1 : -1);
  SetDialogItemNumber(std::clamp(value, 0, kTimeLimits[field - kHoursItem]), field);
}

// The loop until OK or Cancel; the arrows step the field that has the focus.
bool RunLoop() {
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == 1) return true;
    // Item 0 ends the dialog like Cancel.
    if (item == 2 || item == 0) return false;
    if (item != kArrowsItem) continue;
    // The focus is made relative to the dialog's item base; only the five time fields become the
    // stepped field, otherwise the last one stays.
    int16_t focus = int16_t(GetDialogKeyboardFocusItem(gCurrentDialog) - gDialogIdBase);
    if (focus >= kHoursItem && focus <= kSubframesItem) gStepField = focus;
    RunRepeatStepsOnField(gStepField, StepField);
  }
}

}  // namespace

int32_t ShiftSelectedMarkers(uint32_t newTime, uint32_t oldTime) {
  // Nothing happens without a song, a selected marker or an actual move; 1 only when the undoable
  // edit ran.
  if (!gCurrentSong || FirstSelectedMarker() < 0 || newTime == oldTime) return 0;
  Shift shift{int64_t(newTime) - int64_t(oldTime)};
  if (!RunUndoableEdit(ShiftMarkers, &shift)) return 0;
  SetSongModified();
  RedrawMarkerViews();
  UpdateSongEnd();
  return 1;
}

bool RunMoveMarkersDialog() {
  int32_t first = FirstSelectedMarker();
  if (first < 0 || !OpenDialogById(kMoveDialogId)) return false;
  // The first selected marker's time is the reference: that marker moves to the typed time and the
  // others move by the same amount.
  uint32_t oldTime = GetMarkerTime(first);
  TimeCodeFields f;
  FormatTimeFromStart(oldTime, &f);
  const int32_t parts[5] = {f.hours, f.minutes, f.seconds, f.frames, f.subframes};
  for (int16_t i = 0; i < 5; ++i) SetDialogItemNumber(parts[i], int16_t(kHoursItem + i));
  InstallDialogUserItem(kArrowsItem);
  ShowCurrentDialog();
  SelectDialogItemAllText(kHoursItem);
  gStepField = kHoursItem;
  gDialogFocusItem = uint32_t(kHoursItem);
  bool ok = RunLoop();
  int32_t typed[5];
  // The fields are read before the dialog closes and clamped to their limits, since typed values
  // can lie outside them.
  for (int16_t i = 0; i < 5; ++i) typed[i] = std::clamp(GetDialogItemNumber(int16_t(kHoursItem + i)), 0, kTimeLimits[i]);
  CloseCurrentDialog();
  if (!ok) return false;
  uint32_t tick = 0, newTime = 0;
  // The tick is computed as well, but only the new time is used.
  TimeCodeFieldsToTime(typed, &tick, &newTime);
  return ShiftSelectedMarkers(newTime, oldTime) != 0;
}

/*
 * Runs the selection-range dialog, which shows the time selection three ways: start and end as
 * bars, beats and ticks; the length as bars, beats and ticks; and start, end and length in
 * samples. Before each edit is applied, the selection saved at opening is put back, so
 * gTimeSelection serves only as scratch for the conversions while the dialog is up. OK applies the
 * last field and commits it, and Cancel restores the opening selection. The arrows find the dialog
 * through their control reference, and the window's place is kept between openings.
 */
#include "editing/selection_range_dialog.h"

#include <algorithm>

#include "editing/position_fields.h"
#include "editing/transforms/event_dialog_fields.h"
#include "platform/events/key_codes.h"
#include "song/events/time_selection.h"
#include "song/model/track_selection.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

RememberedRange gRememberedRange;

namespace {

enum : int32_t {
  kStartBar = 3,
  kEndBar = 6,
  kEndTick = 8,
  kTimeArrows = 9,
  kCurrentSelection = 10,
  kLengthBars = 18,
  kLengthBeats = 19,
  kLengthTicks = 20,
  kSampleArrows = 21,
  kStartSample = 25,
  kEndSample = 26,
  kSampleLength = 27,
};
constexpr int16_t kSelectionRangeHelp = 0;
constexpr int64_t kMaxSample = 0x7fffffff;

// A place of (0, 0) counts as no place kept yet, so the first opening leaves the window where the
// nib puts it.
Point gWindowPlace{0, 0};

struct SelectionRangeDialog {
  NibDialog base;
  TimeSelection atOpening;
  int32_t lastField = kStartBar;        // the field whose edit applies next
  // This is the sample field the sample arrows step, whatever field holds the focus when they are
  // clicked.
  int32_t lastSampleField = kStartSample;
};

float SelectionRate() { return gTimeSelection.start.rate > 0 ? gTimeSelection.start.rate : kDefaultSampleRate; }

void ShowSamples(SelectionRangeDialog* d) {
  SetDialogFieldNumber64(&d->base, int64_t(gTimeSelection.start.sample), kStartSample);
  SetDialogFieldNumber64(&d->base, int64_t(gTimeSelection.end.sample), kEndSample);
  // The length is computed as signed numbers so that an end before the start shows 0 instead of
  // wrapping around.
  int64_t length = int64_t(gTimeSelection.end.sample) - int64_t(gTimeSelection.start.sample);
  SetDialogFieldNumber64(&d->base, std::max<int64_t>(length, 0), kSampleLength);
}

void ShowLength(SelectionRangeDialog* d) {
  int32_t length = int32_t(gTimeSelection.end.tick) - int32_t(gTimeSelection.start.tick);
  SetDialogLength(&d->base, gTimeSelection.start.tick, length, kLengthBars);
}

void ShowTicks(SelectionRangeDialog* d) {
  SetDialogPosition(&d->base, int32_t(gTimeSelection.start.tick), kStartBar);
  SetDialogPosition(&d->base, int32_t(gTimeSelection.end.tick), kEndBar);
}

void ShowAll(SelectionRangeDialog* d) {
  ShowTicks(d);
  ShowSamples(d);
  ShowLength(d);
}

// The range the bar/beat/tick fields give, the sample fields following.
void ApplyTickFields(SelectionRangeDialog* d, bool showLength) {
  WindowRef w = d->base.window;
  int32_t start = std::max(GetDialogPosition(w, kStartBar), 1);
  // The start is at least 1 and the end at least the start, so a typed end before the start
  // collapses the range onto the start.
  int32_t end = std::max(GetDialogPosition(w, kEndBar), start);
  SetTimeRange(uint32_t(start), uint32_t(end));
  ShowSamples(d);
  if (showLength) ShowLength(d);
}

// The end moved to the start plus the typed length.
void ApplyLengthFields(SelectionRangeDialog* d) {
  WindowRef w = d->base.window;
  int32_t start = std::max(GetDialogPosition(w, kStartBar), 1);
  EventMeter meter = GetEventMeter(uint32_t(start));
  // Example with 1920 ticks per bar and 480 per beat: start 1921 and a length of 1 bar, 2 beats
  // and 10 ticks give the end 1921 + 1920 + 960 + 10 = 4811.
  int64_t end = int64_t(start) + int64_t(GetDialogNumber(w, kLengthBars)) * meter.ticksPerBar +
                int64_t(GetDialogNumber(w, kLengthBeats)) * meter.ticksPerBeat + GetDialogNumber(w, kLengthTicks);
  // The end is written into the end fields and read back by ApplyTickFields. Passing false there
  // keeps the typed length fields as they are.
  SetDialogPosition(&d->base, int32_t(std::clamp<int64_t>(end, start, INT32_MAX)), kEndBar);
  ApplyTickFields(d, false);
}

void ApplySampleFields(SelectionRangeDialog* d, int32_t field) {
  WindowRef w = d->base.window;
  int64_t start = std::clamp<int64_t>(GetDialogNumber64(w, kStartSample), 0, kMaxSample);
  int64_t end = std::clamp<int64_t>(GetDialogNumber64(w, kEndSample), 0, kMaxSample);
  // Typing a sample length moves the end to start + length, held at the sample limit.
  if (field == kSampleLength) {
    end = std::min(start + std::max<int64_t>(GetDialogNumber64(w, kSampleLength), 0), kMaxSample);
    SetDialogFieldNumber64(&d->base, end, kEndSample);
  }
  // An end before the start becomes the start, so the length shown is never negative.
  end = std::max(end, start);
  SetDialogFieldNumber64(&d->base, end - start, kSampleLength);
  SetTimeRangeFromSamples(uint64_t(start), uint64_t(end), SelectionRate());
  // A start that the samples convert to below tick 1 is raised to 1, the lowest start the
  // selection takes.
  if (gTimeSelection.start.tick < 1) gTimeSelection.start.tick = 1;
  ShowTicks(d);
  ShowLength(d);
}

// The edit of a field: the others follow it.
void ApplyField(SelectionRangeDialog* d, int32_t field) {
  if (field >= kStartBar && field <= kEndTick) ApplyTickFields(d, true);
  else if (field >= kLengthBars && field <= kLengthTicks) ApplyLengthFields(d);
  else if (field >= kStartSample && field <= kSampleLength) ApplySampleFields(d, field);
}

bool IsField(int32_t id) {
  return (id >= kStartBar && id <= kEndTick) || (id >= kLengthBars && id <= kLengthTicks) ||
         (id >= kStartSample && id <= kSampleLength);
}

// The field's step range by the meter at the start.
void StepRange(SelectionRangeDialog* d, int32_t field, int64_t* lo, int64_t* hi) {
  EventMeter meter = GetEventMeter(uint32_t(std::max(GetDialogPosition(d->base.window, kStartBar), 1)));
  *lo = 0;
  // Bars and beats of the start and end count from 1, while the length fields, ticks and samples
  // count from 0. The tick fields (kStartBar + 2 and kEndBar + 2) and kLengthTicks fall through to
  // the last branch.
  if (field == kStartBar || field == kEndBar) *lo = 1, *hi = kMaxPositionBar;
  else if (field == kStartBar + 1 || field == kEndBar + 1) *lo = 1, *hi = meter.beatsPerBar;
  else if (field == kLengthBars) *hi = kMaxPositionBar;
  else if (field == kLengthBeats) *hi = meter.beatsPerBar;
  else if (field >= kStartSample) *hi = kMaxSample;
  else *hi = meter.ticksPerBeat - 1;
}

void StepField(ControlRef control, ControlPartCode part) {
  auto* d = reinterpret_cast<SelectionRangeDialog*>(GetControlReference(control));
  int32_t delta = ArrowPartToDelta(part);
  if (!d || delta == 0) return;
  int32_t field = int32_t(gDialogFocusItem);
  ControlRef samples = nullptr;
  FindDialogView(d->base.window, kSampleArrows, &samples);
  // The sample arrows step the last sample field edited rather than the focused field.
  if (control == samples) field = d->lastSampleField;
  if (!IsField(field)) return;
  int64_t lo = 0, hi = 0;
  StepRange(d, field, &lo, &hi);
  int64_t value = std::clamp<int64_t>(GetDialogNumber64(d->base.window, field) + delta, lo, hi);
  SetDialogFieldNumber64(&d->base, value, field);
  // Restoring the opening selection first makes each step a fresh conversion from the fields, not
  // a build-up on the previous step's result.
  gTimeSelection = d->atOpening;
  ApplyField(d, field);
}

ControlKeyFilterResult DigitsOnly(ControlRef, SInt16*, SInt16* charCode, EventModifiers* modifiers) {
  // Command and control shortcuts and control characters such as backspace, return and the arrow
  // keys pass through; of the printable characters, only digits get in.
  if (modifiers && (*modifiers & (cmdKey | controlKey))) return kControlKeyFilterPassKey;
  if (*charCode < 0x20 || *charCode == 0x7F) return kControlKeyFilterPassKey;
  return *charCode >= '0' && *charCode <= '9' ? kControlKeyFilterPassKey : kControlKeyFilterBlockKey;
}

void HandleCommand(SelectionRangeDialog* d, UInt32 command) {
  gTimeSelection = d->atOpening;
  // The current-selection button shows the opening selection again in every field.
  if (command == kCurrentSelection) {
    ShowAll(d);
    return;
  }
  // The field being left is applied before the focus moves, so its edit reaches the other fields.
  ApplyField(d, d->lastField);
  if (!IsField(int32_t(command))) return;
  d->lastField = int32_t(command);
  if (command >= UInt32(kStartSample)) d->lastSampleField = int32_t(command);
  gDialogFocusItem = command;
}

OSStatus HandleSelectionRangeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<SelectionRangeDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  // OK applies the last field and then returns not handled, so the OK command still goes on to the
  // next handler.
  if (command == FourCC("ok  ")) {
    gTimeSelection = d->atOpening;
    ApplyField(d, d->lastField);
    return eventNotHandledErr;
  }
  if (command == FourCC("not!")) return eventNotHandledErr;
  HandleCommand(d, command);
  return noErr;
}

void AttachArrows(SelectionRangeDialog* d) {
  for (int32_t id : {kTimeArrows, kSampleArrows}) {
    ControlRef arrows = nullptr;
    if (FindDialogView(d->base.window, id, &arrows) == noErr) {
      SetDialogControlAction(&d->base, arrows, StepField);
      SetControlReference(arrows, SRefCon(d));
    }
  }
}

void PlaceWindow(WindowRef window) {
  if (gWindowPlace.h != 0 || gWindowPlace.v != 0) MoveWindow(window, gWindowPlace.h, gWindowPlace.v, false);
}

void KeepWindowPlace(WindowRef window) {
  Rect bounds{};
  // Point holds the vertical value first, so this keeps the content area's top-left corner for
  // MoveWindow at the next opening.
  if (window && GetWindowBounds(window, kWindowContentRgn, &bounds) == noErr) gWindowPlace = Point{bounds.top, bounds.left};
}

void CommitSelection() {
  RememberSelectionRange();
  CommitTimeSelection();
  StoreSelectionInSong();
  MarkEditorPanesDirty();
  InvalidateTrackWindow();
  RedrawAll(0);
}

}  // namespace

void RememberSelectionRange() {
  gRememberedRange.startTick = gTimeSelection.start.tick;
  gRememberedRange.endTick = gTimeSelection.end.tick;
  gRememberedRange.startSample = gTimeSelection.start.sample;
  gRememberedRange.endSample = gTimeSelection.end.sample;
}

bool OpenSelectionRangeDialog() {
  SelectionRangeDialog d;
  d.atOpening = gTimeSelection;
  // A negative remembered start means no range has been remembered yet, so the current selection
  // is remembered.
  if (gRememberedRange.startTick < 0) RememberSelectionRange();
  OSStatus err = CreateNibDialog("setsel", &d.base, HandleSelectionRangeEvent, kSelectionRangeHelp);
  int32_t result = err;
  if (err == noErr) {
    d.base.keyFilterUPP = NewControlKeyFilterUPP(DigitsOnly);
    NewNibDialogEventUPP(&d.base);
    // The fields first show the remembered range. The selection then goes back to the opening one,
    // so the dialog starts from the last range entered while the real selection stays unchanged
    // until OK.
    SetTimeRange(uint32_t(std::max<int64_t>(gRememberedRange.startTick, 1)),
                 uint32_t(std::max<int64_t>(gRememberedRange.endTick, 1)));
    ShowAll(&d);
    gTimeSelection = d.atOpening;
    AttachArrows(&d);
    PlaceWindow(d.base.window);
    gDialogFocusItem = kStartBar;
    result = RunNibDialogModal(&d.base, kStartBar, TrackNibDialogCursor);
    KeepWindowPlace(d.base.window);
  }
  // Cancel, or a failure to create the dialog, restores the selection that the field edits
  // changed.
  if (result != 1) gTimeSelection = d.atOpening;
  DisposeNibDialog(&d.base);
  // The commit runs after disposal; it remembers the new range, stores it in the song and redraws.
  if (result == 1) CommitSelection();
  return result == 1;
}

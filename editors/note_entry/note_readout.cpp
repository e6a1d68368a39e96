/*
 * Draws the main editor's readout box: the position, length, velocity and note name of a note just
 * entered, or the snapped time and pitch under the pointer. UpdateReadoutAtMouse polls the pointer
 * in the main editor window, finds the pane under it, takes time and value there through
 * ReadoutValuesAt, and hands them to DrawNoteReadout. DrawNoteReadout builds the text with
 * ComposeNoteReadout and draws it in the window's port, then restores the caller's port. The last
 * value, time and end shown are kept, and gReadoutMode changes where time and value come from.
 * Data lanes get an extra readout through a callback set with SetLaneReadoutProc.
 */
#include "editors/note_entry/note_readout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/pane_content.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"

// An empty box makes DrawNoteReadout only record the values and draw nothing.
Rect gNoteReadoutBox = {0, 0, 0, 0};
// UpdateReadoutAtMouse answers this when the pointer has not moved, is outside every pane, or
// there is no editor window.
int32_t gReadoutLastValue = -1;
int32_t gReadoutLastTime = 0;
int32_t gReadoutLastEnd = kNoReadoutEnd;
// Modes 1 and 5 replace a pointer pitch with the event template's pitch; mode 2 takes the time
// from the template.
int16_t gReadoutMode = 0;

namespace {

// Offsets from the box's top left corner.
constexpr int16_t kReadoutLine = 10;
constexpr int16_t kReadoutLeft = 4;
constexpr int16_t kVelocityLeft = 24;
constexpr int16_t kSampleLine = 32;
constexpr int16_t kSampleReadoutView = 9;  // the audio view

// Builds a length-prefixed string, cutting text longer than 255 characters.
void SetText(StringPtr text, const char* c) {
  size_t n = std::min<size_t>(std::strlen(c), 255);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, c, n);
}

void DrawAt(const Rect& box, int16_t h, int16_t v, ConstStr255Param text) {
  // An empty string draws nothing, so fields that ComposeNoteReadout left zeroed stay blank.
  if (text[0] == 0) return;
  MoveTo(int16_t(box.left + h), int16_t(box.top + v));
  DrawString(text);
}

LaneReadoutProc gLaneReadoutProc = nullptr;

bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

// The time and value the readout mode takes from the pointer at mouse in pane.
void ReadoutValuesAt(Point mouse, int16_t pane, int32_t* time, int32_t* value) {
  int16_t savedPane = gCurrentPaneIndex;
  SelectPaneForDrawing(pane);
  *time = SnappedTimeAtX(mouse.h);
  *value = IsNoteOrDrumView(gCurrentViewMode) ? PitchAtPointerY(mouse.v) : kNoReadoutValue;
  if (*value < 0) *value = kNoReadoutValue;  // off a drum view's rows
  // In a drum view the row under the pointer lights up in the list, over the lane too.
  if (PaneShowsDrumMap()) HighlightDrumRowAt(mouse.v);
  // The pane is restored only when the saved index names a pane.
  if (savedPane >= 0 && savedPane < gEditorPaneCount) SelectPaneForDrawing(savedPane);
  if (gReadoutMode == 1 || gReadoutMode == 5) {
    // Only a real pitch is replaced; kNoReadoutValue stays.
    if (*value < kNoReadoutValue) *value = gEventTemplate[kEventData1];
  } else if (gReadoutMode == 2) {
    *time = int32_t(SeqEventTime(gEventTemplate));
  }
}

// The lane value under the pointer when pane is a data lane.
void ShowLaneReadoutAt(Point mouse, int16_t pane) {
  if (!gLaneReadoutProc) return;
  int16_t savedPane = gCurrentPaneIndex;
  SelectPaneForDrawing(pane);
  // The callback gets only the pointer's vertical position, and only for a data lane.
  if (GetPaneDrawingClass() == kLaneClass) gLaneReadoutProc(mouse.v);
  if (savedPane >= 0 && savedPane < gEditorPaneCount) SelectPaneForDrawing(savedPane);
}

}  // namespace

void SetLaneReadoutProc(LaneReadoutProc proc) { gLaneReadoutProc = proc; }

void FormatReadoutLength(int32_t time, int32_t end, StringPtr text) {
  int32_t length = std::max(end - time, 1);
  int32_t bar = 0, beat = 0, tick = 0;
  TickToBarBeatTick(std::max(time, 1), &bar, &beat, &tick);  // the meter in force at time
  int32_t barLength = std::max(gConductorState.ticksPerBar, 1);
  int32_t beatLength = std::max(gConductorState.ticksPerBeat, 1);
  int32_t rest = length % barLength;
  // With 1920 ticks a bar and 480 a beat, length 2500 gives 2500 / 1920 - 1 = 0, rest 580, 580 /
  // 480 - 1 = 0 and tick 100.
  FormatBarBeatTick(text, length / barLength - 1, rest / beatLength - 1, rest % beatLength);
}

void ComposeNoteReadout(int32_t time, int32_t value, int32_t end, int32_t velocity, NoteReadoutText* out) {
  // Clears every field, so an unset field is an empty string.
  std::memset(out, 0, sizeof *out);
  if (velocity >= 0) FormatNumberZeroPadded(out->velocity, velocity, 3);
  if (end < 0) {
    // A negative end shows only this message and the velocity.
    SetText(out->position, end == kReadoutLongNote ? "Long note!" : "Frozen!");
    return;
  }
  if (end > 0) FormatReadoutLength(time, end, out->length);
  if (value >= 0 && value < kNoReadoutValue) MakeNoteName(out->noteName, value, 0);
  // A note with an end shows the end's position, else the start's; a time of 0 or less shows none.
  int32_t shown = end > 0 ? end : time;
  if (shown <= 0) return;
  int32_t bar = 0, beat = 0, tick = 0;
  TickToBarBeatTick(shown, &bar, &beat, &tick);
  FormatBarBeatTick(out->position, bar, beat, tick);
}

void DrawNoteReadout(int32_t time, int32_t value, int32_t end, int32_t velocity) {
  // The end is always recorded, but value and time only for a note, so the message readouts keep
  // the last note's values.
  gReadoutLastEnd = end;
  if (end >= 0) {
    gReadoutLastValue = value;
    gReadoutLastTime = time;
  }
  if (EmptyRect(&gNoteReadoutBox) || !gMainEditorRecord.window) return;
  NoteReadoutText text;
  ComposeNoteReadout(time, value, end, velocity, &text);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gMainEditorRecord.window);
  const Rect& box = gNoteReadoutBox;
  // The box is split into thirds: the position on the first line, the name centred on the second,
  // length and velocity on the third.
  int16_t line = int16_t((box.bottom - box.top) / 3);
  EraseRect(&box);
  DrawAt(box, kReadoutLeft, kReadoutLine, text.position);
  DrawAt(box, kReadoutLeft, int16_t(2 * line + 8), text.length);
  DrawAt(box, kVelocityLeft, int16_t(2 * line + 8), text.velocity);
  int16_t nameLeft = int16_t((box.right - box.left - StringWidth(text.noteName)) / 2);
  DrawAt(box, nameLeft, int16_t(line + 9), text.noteName);
  // The audio view's readout also tells the sample position under the pointer.
  if (end == kNoReadoutEnd && gCurrentViewMode == kSampleReadoutView) {
    Point mouse{};
    GetMouse(&mouse);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(XToSamplePosition(mouse.h)));
    Str255 samples;
    SetText(samples, digits);
    DrawAt(box, kReadoutLeft, kSampleLine, samples);
  }
  SetPort(saved);
}

void ShowFrozenReadout() { DrawNoteReadout(0, kNoReadoutValue, kReadoutFrozen, kNoReadoutVelocity); }

void ShowLongNoteReadout() { DrawNoteReadout(0, kNoReadoutValue, kReadoutLongNote, kNoReadoutVelocity); }

int32_t UpdateReadoutAtMouse() {
  // Starts at a point the mouse cannot report, so the first call always reads the pointer.
  static Point last{-32768, -32768};
  if (!gMainEditorRecord.window) return gReadoutLastValue;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gMainEditorRecord.window);
  Point mouse{};
  GetMouse(&mouse);
  // The caller's port comes back at once; the pointer stays in the window's coordinates.
  SetPort(saved);
  if (SamePoint(mouse, last)) return gReadoutLastValue;
  last = mouse;
  int16_t pane = FindEditorPaneAt(mouse.v);
  if (pane < 0 || pane >= gEditorPaneCount) return gReadoutLastValue;
  int32_t time = 0, value = kNoReadoutValue;
  ReadoutValuesAt(mouse, pane, &time, &value);
  DrawNoteReadout(time, value, kNoReadoutEnd, kNoReadoutVelocity);
  ShowLaneReadoutAt(mouse, pane);
  return value;
}

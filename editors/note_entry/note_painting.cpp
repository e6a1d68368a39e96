#include "editors/note_entry/note_painting.h"

#include <algorithm>

#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/drum_list_names.h"
#include "editors/timeline/timeline_axis.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_settings.h"
#include "platform/events/classic_events.h"
#include "platform/system/host_time.h"
#include "base/modifier_keys.h"
#include "base/random_numbers.h"
#include "toolkit/drawing/row_metrics.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

NotePaintSettings gNotePaintSettings;

namespace {

constexpr int32_t kUndoKindInsert = 14;

struct PaintStroke {
  Point where;
  int32_t painted = 0;
  int32_t length = 0;
  int32_t time = 0;
  int32_t pitch = -1;
  int32_t row = 0;  // in a drum view, the previous note's row
  int16_t lastY = 0;
  uint32_t lastNoteTicks = 0;
  int32_t savedNoteValue = 0;  // the note value before the painting, back at each round's start
};

int32_t RoundLength(PaintStroke* s) {
  const NotePaintSettings& p = gNotePaintSettings;
  if ((p.flags & kPaintHoldFirstTime) && s->length > 0) return s->length;
  int32_t length = (p.flags & kPaintWeightedLengths) ? PickPaintNoteLength()
                                                      : RandomInRange(p.lengthMinimum, p.lengthMaximum);
  return std::max(length, 1);
}

int32_t RoundTime(const PaintStroke& s, Point mouse) {
  const NotePaintSettings& p = gNotePaintSettings;
  // Only the low 16 bits of the start spread count.
  int32_t time = ClampToTickRange(int64_t(XToTime(mouse.h)) + RandomBelow(uint32_t(p.startSpread) & 0xFFFF));
  if (p.flags & kPaintSnapTimes) time = SnapTimeToGrid(time, std::min(s.length, GetSnapGrid()), true, false, nullptr);
  return ClampToTickRange(int64_t(time) + RandomBelow(p.timeJitter));
}

// In a drum view with a drum map: the row under the pointer, stepping (as the pitch does on
// the keyboard) by rows of the map, the step at most the map's rows; 0 off the rows.
int32_t RoundDrumRow(const PaintStroke& s, Point mouse) {
  const NotePaintSettings& p = gNotePaintSettings;
  int32_t row = DrumRowAtY(mouse.v), count = DrumRowCount();
  if (row <= 0) return 0;
  int32_t step = std::min<int32_t>(p.maximumStep, count);
  if ((p.flags & kPaintWeightedLengths) && s.row > 0 && mouse.v != s.lastY)
    row = s.row + std::clamp(row - s.row, -step, step);
  if (!(p.flags & kPaintNoScaleSteps) && step > 0) row += RandomSigned(step) >> 1;
  return std::clamp(row, int32_t(1), count);
}

// The pitch under the pointer; a random step on the scale unless the settings turn it off.
// The step is signed, so that painted notes spread both ways around the pointer.
int32_t RoundPitch(const PaintStroke& s, Point mouse) {
  const NotePaintSettings& p = gNotePaintSettings;
  int32_t pitch = PitchAtPointerY(mouse.v);
  if ((p.flags & kPaintWeightedLengths) && s.pitch >= 0 && mouse.v != s.lastY)
    pitch = s.pitch + std::clamp(pitch - s.pitch, -int32_t(p.maximumStep), int32_t(p.maximumStep));
  if (!(p.flags & kPaintNoScaleSteps) && p.maximumStep > 0) {
    bool avoid = (p.state & kSprayNoRepeat) || (IsCommandModifierDown() && !IsShiftModifierDown());
    pitch = SprayPitch(pitch, s.pitch, p.maximumStep, avoid);
  }
  return pitch;
}

void PaintOneNote(PaintStroke* s, Point mouse) {
  const NotePaintSettings& p = gNotePaintSettings;
  if (s->painted > 0 && TickCount() - s->lastNoteTicks < uint32_t(PaintDelayTicks())) return;
  int32_t row = PaneShowsDrumMap() ? RoundDrumRow(*s, mouse) : 0;
  if (PaneShowsDrumMap() && row == 0) return;  // nothing is painted off the drum rows
  gNoteValueState.noteValue = s->savedNoteValue;
  s->length = RoundLength(s);
  int32_t time = RoundTime(*s, mouse);
  int32_t pitch = row ? DrumNoteOfRow(row) : RoundPitch(*s, mouse);
  int32_t velocity = ClampMidiByte(RandomInRange(p.velocityMinimum, p.velocityMaximum));
  s->lastY = mouse.v;
  s->pitch = pitch;
  s->row = row;
  s->lastNoteTicks = TickCount();
  uint16_t duration = uint16_t(std::clamp<int32_t>(s->length, 1, kMaxNoteDuration));
  gNoteValueState.noteValue = duration;  // the entered note's length is the note value
  if (!HasNoteStartingAt(time, pitch) && InsertNoteAt(time, pitch, velocity, duration) == noErr) {
    ++s->painted;
    DrawNoteReadout(time, pitch, kNoReadoutEnd, velocity);
  }
  // A length code of the settings editor's own map asks the stroke to start again from here.
  if (gNotePaintSettings.state & kPaintStopRequested) {
    gNotePaintSettings.state &= uint8_t(~kPaintStopRequested);
    SetTimeRange(uint32_t(std::max(time, 1)), std::max(gTimeSelection.end.tick, uint32_t(std::max(time, 1))));
    if (gEditorClickRoutes.resetEventTemplate) gEditorClickRoutes.resetEventTemplate();
  }
}

int32_t RunPainting(void* context) {
  auto* s = static_cast<PaintStroke*>(context);
  if (BeginTrackEdit() != noErr) return 1;
  SetCurrentUndoKind(kUndoKindInsert);
  gNotePaintSettings.state &= uint8_t(~kPaintFirstNotePending);
  PaintOneNote(s, s->where);
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    PaintOneNote(s, mouse);
  }
  EndTrackEdit();
  return 0;
}

}  // namespace

int32_t SprayPitch(int32_t pitch, int32_t previous, int32_t spread, bool avoidRepeat) {
  constexpr int32_t kRepeatDraws = 32;
  avoidRepeat = avoidRepeat && spread > 1 && previous >= 0;
  int32_t result = pitch;
  for (int32_t draw = 0; draw < kRepeatDraws; ++draw) {
    // The step is halved rounding down, so that -1 is a step down as 1 is none.
    result = FoldIntoMidiRange(TransposeByScaleSteps(pitch, RandomSigned(spread) >> 1));
    if (!avoidRepeat || result != previous) break;
  }
  return result;
}

int32_t PaintDelayTicks() { return (gNotePaintSettings.flags >> 1) & 0x30; }

int32_t RandomInRange(int32_t lo, int32_t hi) {
  if (hi < lo) std::swap(lo, hi);
  return lo + int32_t(RandomBelow(uint32_t(hi - lo)));
}

int32_t PickPaintNoteLength() {
  NotePaintSettings& p = gNotePaintSettings;
  p.state &= uint8_t(~kPaintStopRequested);
  int32_t r = int32_t(RandomBelow(100));
  for (const PaintLengthSlot& slot : p.lengths) {
    if (slot.weight > r) {
      int32_t code = slot.code >> 8;
      if (code < kNoteValueCount) return std::max(gNoteValueTicks[code], 1);
      p.state |= kPaintStopRequested;  // a code of the settings editor's own map
      return GetNoteValue();
    }
    r -= slot.weight;
  }
  return GetNoteValue();
}

int32_t PaintNotes(Point where) {
  PaintStroke stroke;
  stroke.where = where;
  stroke.lastY = where.v;
  stroke.savedNoteValue = GetNoteValue();
  if (!RunUndoableEditForCurrentTrack(RunPainting, &stroke)) return 0;
  // What comes next goes after the painting: the selection is the one position at its end.
  SetTimeRangeAt(gTimeSelection.end.tick);
  ClearEventSelection();
  InvalidateEditorWindow();
  if (stroke.painted > 0) {
    SetSongModified();
    InvalidateEditorWindow();
    RedrawEventListWindow();
  }
  return stroke.painted;
}

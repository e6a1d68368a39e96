#include "editors/note_entry/spray_stroke.h"

#include <algorithm>
#include <cstring>

#include "editing/marker_list/marker_chords.h"
#include "editors/editor_key_routes.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_brush.h"
#include "performance/spray_settings.h"
#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/windows/editor_panes.h"

namespace {

constexpr int16_t kUndoKindInsert = 14;

struct SprayStroke {
  Point where;
  int32_t t0 = 0;
  Handle atClick = nullptr;  // the track's events as they were at the click
  Handle brush = nullptr;
  bool changed = false;
};

// What the stroke changes for its duration: the key byte, the scale and the snapping.

Handle CopyEvents(Handle list) {
  Size size = GetHandleSize(list);
  Handle copy = NewHandle(size);
  if (!copy || MemError() != noErr) return nullptr;
  std::memcpy(HandleData(copy), HandleData(list), size_t(size));
  return copy;
}

bool RestoreEvents(Handle list, Handle copy) {
  Size size = GetHandleSize(copy);
  SetHandleSize(list, size);
  if (MemError() != noErr || GetHandleSize(list) != size) return false;
  std::memcpy(HandleData(list), HandleData(copy), size_t(size));
  return true;
}

// The panes drawn again at once (the stroke runs before any update event): backgrounds first,
// so that a note the brush took back goes from the screen too.
void DrawPanesNow() {
  int16_t current = gCurrentPaneIndex;
  DrawAllPaneBackgrounds();
  DrawAllPanes(current, true);
  SelectEditorPaneIndex(current);
  SelectCurrentPaneTrack();
}

// The keys that set the note value also work while the button is held: '1' '2' '4' '8' '6'
// (whole to sixteenth), '.' (dotted) and '3' '5' '7' (tuplets). Other keys wait for the end of
// the stroke. The answer is the old less the new note value (0 when it did not change), the
// correction by which the brush's place moves, so that its next note keeps to where the
// notes drawn so far end.
int32_t TakeNoteLengthKeys() {
  const int32_t before = GetNoteValue();
  EventRecord event;
  while (EventAvail(keyDownMask | autoKeyMask, &event) && !(event.modifiers & cmdKey)) {
    const char ch = char(event.message & charCodeMask);
    switch (ch) {
      case '1': case '2': case '4': case '8': SetNoteValueFromKey(int16_t(ch - '0'), event.modifiers & shiftKey); break;
      case '6': SetNoteValueFromKey(16, event.modifiers & shiftKey); break;
      case '3': case '5': case '7': ToggleTupletFromKey(int16_t(ch - '0'), false); break;
      case '.': ToggleTupletBitFor(kTupletDotted, false); break;
      default: return before - GetNoteValue();
    }
    GetNextEvent(keyDownMask | autoKeyMask, &event);
  }
  return before - GetNoteValue();
}

// One call of the engine for the mouse at mouse.
void SprayAt(SprayStroke* s, Point mouse, int32_t tickCorrection) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !RestoreEvents(list, s->atClick)) return;
  if (BeginTrackEdit() != noErr) return;
  const NotePaintSettings& p = gNotePaintSettings;
  int32_t t1 = XToTime(mouse.h);
  int32_t held = PaintNotesWithBrush(s->brush, s->where.v, mouse.v, s->t0, t1, p.velocityMinimum,
                                     uint16_t(p.velocityMaximum), CurrentPatternSwing(), tickCorrection);
  if (held > 0) UpdateTrackEnd(uint32_t(held));
  EndTrackEdit();
  s->changed = true;
  DrawPanesNow();
}

int32_t RunSprayStroke(void* context) {
  auto* s = static_cast<SprayStroke*>(context);
  if (EnsureTrackEventList() != noErr) return 1;
  s->atClick = CopyEvents(GetCurrentTrackEventList());
  if (!s->atClick) return 1;
  SetCurrentUndoKind(kUndoKindInsert);
  if (GetSprayMode() == kSprayBrush) s->brush = NewHandle(0);
  s->t0 = SnapTimeToGrid(XToTime(s->where.h), GetSnapGrid(), true, false, nullptr);
  SprayStrokeScale saved = EnterSprayStrokeScale(s->t0);
  Point last{-32768, -32768};
  do {
    Point mouse;
    GetMouse(&mouse);
    const int32_t correction = TakeNoteLengthKeys();
    if (s->brush || correction != 0 || mouse.h != last.h || mouse.v != last.v) SprayAt(s, mouse, correction);
    last = mouse;
  } while (StillDown());
  LeaveSprayStrokeScale(saved);
  if (s->brush) DisposeHandle(s->brush);
  DisposeHandle(s->atClick);
  return 0;
}

}  // namespace

SprayStrokeScale EnterSprayStrokeScale(int32_t tick) {
  SprayStrokeScale saved{gConductorState.key, gScale, gEditPrefFlags};
  const NotePaintSettings& p = gNotePaintSettings;
  gScalePtr = &gScale;
  if (p.flags & kSprayOwnScale) {
    gConductorState.key = p.conductorByte;
    gScale.currentPreset = p.scalePreset;
    LoadScalePreset();
  } else if (FindChordAtPosition(uint32_t(std::max(tick, 1)), false) == kNoChordAtPosition) {
    LoadScalePreset();
  }
  gEditPrefFlags |= kEditPrefSnapToScale;
  return saved;
}

void LeaveSprayStrokeScale(const SprayStrokeScale& saved) {
  gConductorState.key = saved.key;
  gScale = saved.scale;
  gScalePtr = &gScale;
  SetMajorScale();
  gEditPrefFlags = saved.editFlags;
}

int32_t SprayNotes(Point where) {
  SprayStroke stroke;
  stroke.where = where;
  if (!RunUndoableEditForCurrentTrack(RunSprayStroke, &stroke)) return 0;
  if (!stroke.changed) return 0;
  SetSongModified();
  InvalidateEditorWindow();
  RedrawEventListWindow();
  return 1;
}

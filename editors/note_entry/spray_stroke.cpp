#include "editors/note_entry/spray_stroke.h"

#include <algorithm>
#include <cstring>

#include "editing/marker_list/marker_chords.h"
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

// One call of the engine for the mouse at mouse.
void SprayAt(SprayStroke* s, Point mouse) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !RestoreEvents(list, s->atClick)) return;
  if (BeginTrackEdit() != noErr) return;
  const NotePaintSettings& p = gNotePaintSettings;
  int32_t t1 = XToTime(mouse.h);
  int32_t held = PaintNotesWithBrush(s->brush, s->where.v, mouse.v, s->t0, t1, p.velocityMinimum,
                                     uint16_t(p.velocityMaximum), CurrentPatternSwing(), 0);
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
    if (s->brush || mouse.h != last.h || mouse.v != last.v) SprayAt(s, mouse);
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

/*
 * Finds what the mouse in the main editor's panes rests on: a section marker, a note or its
 * velocity handle, a sequence block or a system-exclusive label. HitTestEditorEvents selects the
 * pane under the mouse, tests the section markers, and then walks the current track's event list
 * backwards from the click time. Each event answers a hit, a step on, or an end to the walk. On a
 * hit, the event's byte offset is left in gHitEventOffset and a note's rectangle in gNoteRect for
 * callers such as ClickOnNote. Further helpers walk every note of the track to find one by tick
 * and pitch or to rescale velocities at a tick.
 */
#include "editors/selection/event_hit_test.h"

#include <algorithm>

#include "editors/note_drawing/event_labels.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_lane.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/pane_stack.h"
#include "editors/sections/section_dialog.h"
#include "editors/sections/section_markers.h"
#include "editors/selection/note_rectangle_selection.h"
#include "editors/selection/selection_hooks.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/geometry.h"
#include "platform/windows/windows.h"
#include "base/event_records.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/model/utility_track_access.h"
#include "platform/memory/memory.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// This is the byte offset from the list head of the event last hit, or -1; every
// HitTestEditorEvents call resets it.
int32_t gHitEventOffset = -1;

namespace {

constexpr int16_t kScrollBarInset = 15;
constexpr int16_t kNoteLeftSlack = 2;

// Holds the top-left corner of the last clicked note's rectangle and starts at the lowest
// coordinates, so that ClickOnNote can tell a second click on the same note.
Point gLastNoteClicked{-32768, -32768};

uint8_t* CurrentEvents(uint32_t* bytes) {
  Handle list = GetCurrentTrackEventList();
  *bytes = list ? uint32_t(GetHandleSize(list)) : 0;
  // A list too short to hold the end record counts as having no events, although *bytes still
  // reports its size.
  return list && *bytes >= kEndRecordSize ? reinterpret_cast<uint8_t*>(HandleData(list)) : nullptr;
}

// The note's rectangle as the hit test takes it: its left not left of the origin x less 2, its
// bottom one pixel lower.
// A drum note's place by its track's drum map (a view without one keeps the pitch rows): its
// bar in the wide view, a row-high square at its start in the narrow one (where it is drawn as
// a mark).
void ComputeDrumNoteHitRect(const uint8_t* event) {
  // The loop draw offset moves the note as it is drawn, and the sum is capped at INT32_MAX.
  int32_t tick = int32_t(std::min<int64_t>(int64_t(SeqEventTime(event)) + gLoopDrawOffset, INT32_MAX));
  GetDrumNoteRect(gCurrentTrack, tick, 127, event[kEventData1], GetNoteDuration(event), &gNoteRect);
  // The square spans the row height rounded down to an even number and is centred on the note's
  // start; a row height of 9 gives left-4 to left+4.
  if (gCurrentViewMode == kDrumViewMode)
    gNoteRect = Rect{gNoteRect.top, int16_t(gNoteRect.left - GetDrumRowHeight() / 2), gNoteRect.bottom,
                     int16_t(gNoteRect.left + GetDrumRowHeight() / 2)};
}

Rect NoteHitRect(const uint8_t* event) {
  if (IsDrumViewMode(gCurrentViewMode) && GetTrackDrumMap(gCurrentTrack)) ComputeDrumNoteHitRect(event);
  else ComputeNoteRect(event);
  Rect r = gNoteRect;
  r.left = std::max<int16_t>(r.left, int16_t(gTimelineFrame.originX - kNoteLeftSlack));
  // A note of zero width still gets one clickable pixel.
  r.right = std::max<int16_t>(r.right, int16_t(r.left + 1));
  r.bottom = int16_t(r.bottom + 1);
  return r;
}

Rect VelocityHandleRect(const Rect& note) {
  // The handle is a 4 px wide strip standing on the note's top, centred on its left edge.
  return Rect{int16_t(note.top - kVelocityHandleHeight), int16_t(note.left - 2), note.top, int16_t(note.left + 2)};
}

// 1 or 8 when event (a note) is under the mouse, 0 when not.
int16_t HitTestNote(const uint8_t* event, int16_t flags, bool drum) {
  Rect r = NoteHitRect(event);
  // In a drum view with handles asked for, the note's body itself counts as its velocity handle.
  if (PtInRect(gLastMousePoint, &r)) return drum && (flags & kHitVelocityHandles) ? kHitVelocityHandles : kHitNotes;
  if (drum || !(flags & kHitVelocityHandles)) return 0;
  Rect handle = VelocityHandleRect(r);
  return PtInRect(gLastMousePoint, &handle) ? kHitVelocityHandles : 0;
}

// A sequence block (2, its part in *part) or a system-exclusive label (4, its dialog run) under
// the mouse; 0 when not.
int16_t HitTestLabelOrBlock(uint8_t* e, int32_t offset, int16_t flags, int16_t* part) {
  int32_t tick = ClampToTickRange(SeqEventTime(e));
  if (SeqEventKind(e) == kKindSequenceRef) {
    int16_t hit = HitTestSequenceBlock(flags & kHitActOnBlock, SequenceBlockRect(tick, e));
    // *part is written only on a hit.
    if (hit && part) *part = hit;
    return hit ? kHitSequenceBlocks : 0;
  }
  Rect foot, label;
  GetSysExLabelRects(tick, &foot, &label);
  if (!PtInRect(gLastMousePoint, &foot) && !PtInRect(gLastMousePoint, &label)) return 0;
  if (!CallOpenSysExEventDialog(offset)) return 0;  // no dialog: the label takes no click
  // The view is redrawn so that any change made in the dialog shows.
  InvalAppWindowPort(&gMainEditorRecord);
  return kHitSysExLabels;
}

// What one event answers: its hit, 0 to walk on, -1 to end the walk.
int16_t HitTestOneEvent(uint8_t* e, int32_t offset, int16_t flags, bool drum, int16_t* part) {
  uint8_t kind = SeqEventKind(e);
  // Pressure, controller and bend kinds in this range are stepped over.
  if (kind >= kKindPolyPressure && kind <= kKindPitchBend) return 0;
  if (kind == kKindNote) return HitTestNote(e, flags, drum);
  if ((kind == kKindSequenceRef && (flags & kHitSequenceBlocks)) ||
      (kind == kKindVariable && (flags & kHitSysExLabels) && gShowSysExLabels))
    return HitTestLabelOrBlock(e, offset, flags, part);
  // Any other kind, or a block or label kind whose flag was not asked for, ends the walk. The walk
  // therefore crosses only notes and the stepped-over kinds.
  return -1;
}

// Backwards from the first event at or after the test time, so that of overlapping notes the
// one starting last is found first.
int16_t WalkBackForHit(uint8_t* head, uint32_t bytes, int16_t flags, bool drum, int16_t* part) {
  // The walk starts just before the first event at or after the test time. A null result means
  // that no event is tested.
  uint8_t* at = SeekEventListWithin(head, bytes, HitTestTime(gClickX));
  if (!at) return 0;
  while (at > head) {
    uint8_t* e = PrevEventStartWithin(at, head);
    // The walk stops when there is no earlier event or the step does not move backwards.
    if (!e || e >= at) return 0;
    at = e;
    int16_t hit = HitTestOneEvent(e, int32_t(e - head), flags, drum, part);
    if (hit < 0) return 0;
    if (hit) {
      gHitEventOffset = int32_t(e - head);
      return hit;
    }
  }
  return 0;
}

struct ToggleRequest {
  int32_t offset;
};

int32_t ToggleNoteSelection(void* context) {
  uint32_t bytes = 0;
  uint8_t* head = CurrentEvents(&bytes);
  int32_t offset = static_cast<ToggleRequest*>(context)->offset;
  // The offset must leave room for a long event within the list; if it does not, nothing changes
  // and 0 is returned.
  if (!head || offset < 0 || uint32_t(offset) + kLongEventSize > bytes) return 0;
  SetCurrentUndoKind(kSelectionUndoKind);
  // The flip toggles the note between selected and not.
  head[offset + kEventFlags] ^= kEventSelected;
  InvalAppWindowPort(&gMainEditorRecord);
  return 1;
}

}  // namespace

bool IsMouseInPaneArea() {
  if (!gMainEditorRecord.window) return false;
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  // The 15 px scroll bars along the right and bottom edges are left out, as is the area above the
  // panes' top margin.
  bounds.right = int16_t(bounds.right - kScrollBarInset);
  bounds.bottom = int16_t(bounds.bottom - kScrollBarInset);
  bounds.top = std::max<int16_t>(bounds.top, gPaneTopMargin);
  return PtInRect(gLastMousePoint, &bounds);
}

bool SelectPaneAtMouse() {
  int16_t pane = FindEditorPaneAt(gLastMousePoint.v);
  if (pane < 0 || pane >= gEditorPaneCount) return false;
  SelectPaneForDrawing(pane);
  return true;
}

// The time is taken 2 px right of the click, plus one tick. Because the walk starts before the
// first event at or after this time, notes starting just under or slightly right of the pointer
// are tested.
int32_t HitTestTime(int32_t clickX) { return ClampToTickRange(int64_t(XToTime(clickX + 2)) + 1); }

int16_t HitTestEditorEvents(int16_t flags, int16_t* part) {
  if (part) *part = 0;
  gHitEventOffset = -1;
  if (!IsMouseInPaneArea() || !SelectPaneAtMouse()) return 0;
  // Section markers take the click first and open their dialog at once, without checking the
  // notes.
  if (flags & kHitSections) {
    int32_t section = HitTestSectionMarkers(gLastMousePoint);
    if (section >= 0) {
      RunSectionDialog(false, section);
      return kHitSections;
    }
  }
  bool drum = IsDrumViewMode(gCurrentViewMode);
  if (drum) flags = int16_t(flags & ~kHitSequenceBlocks);
  uint32_t bytes = 0;
  uint8_t* head = CurrentEvents(&bytes);
  // A first event time of 0 marks an empty list, just as the loop in ForEachCurrentTrackNote reads
  // time 0 as the end.
  if (!(flags & kHitNotes) || !head || SeqEventTime(head) == 0) return 0;
  return WalkBackForHit(head, bytes, flags, drum, part);
}

bool HandleNoteAreaClick() {
  int16_t hit = HitTestEditorEvents(kHitNotes | kHitVelocityHandles, nullptr);
  // A velocity handle counts only outside drum views, where it is a strip of its own.
  return hit == kHitVelocityHandles && !IsDrumViewMode(gCurrentViewMode);
}

void ForEachCurrentTrackNote(NoteVisit visit, void* context) {
  uint32_t bytes = 0;
  uint8_t* head = CurrentEvents(&bytes);
  for (uint8_t* e = head; e && SeqEventTime(e) != 0;) {
    // Each length is bounded by the bytes left, and a length of 0 ends the walk so that it cannot
    // stall.
    uint32_t length = SeqEventLengthWithin(e, uint32_t(head + bytes - e));
    if (length == 0) break;
    if (SeqEventKind(e) == kKindNote) visit(e, context);
    e += length;
  }
}

int16_t FindNoteAtTickAndPitch(int32_t tick, int32_t pitch) {
  struct Search {
    int32_t tick, pitch;
    int16_t found;
  } search{tick, pitch, 0};
  ForEachCurrentTrackNote(
      [](uint8_t* e, void* c) {
        auto* s = static_cast<Search*>(c);
        // The walk goes on past a match; found only records that some note matched.
        if (int32_t(SeqEventTime(e)) == s->tick && e[kEventData1] == s->pitch) s->found = 1;
      },
      &search);
  return search.found;
}

// There are two passes. The first finds the loudest velocity at the tick, counting its low 7 bits.
// The second lowers every note there by that velocity minus the given one, so the loudest lands on
// the given velocity and the others keep their distance below it, clamped to 0..127. For example,
// notes at 100 and 80 set to 60 become 60 and 40; set to 110, they become 110 and 90.
void SetVelocityOfNotesAt(int32_t velocity, int32_t tick) {
  struct Change {
    int32_t tick, loudest;
  } change{tick, -1};
  ForEachCurrentTrackNote(
      [](uint8_t* e, void* c) {
        auto* ch = static_cast<Change*>(c);
        if (int32_t(SeqEventTime(e)) == ch->tick) ch->loudest = std::max<int32_t>(ch->loudest, e[kEventData2] & 0x7F);
      },
      &change);
  // With no note at the tick, nothing changes.
  if (change.loudest < 0) return;
  change.loudest -= velocity;  // from here: how much each note comes down
  ForEachCurrentTrackNote(
      [](uint8_t* e, void* c) {
        auto* ch = static_cast<Change*>(c);
        if (int32_t(SeqEventTime(e)) == ch->tick)
          e[kEventData2] = uint8_t(std::clamp<int32_t>((e[kEventData2] & 0x7F) - ch->loudest, 0, 127));
      },
      &change);
}

// Only notes are hit-tested here. A double click on the same note (matched by rectangle corner) or
// a Control click opens the note dialog and returns 2. Command without Option or Shift toggles the
// note's selection as an undoable edit. Any other click on a note returns 1, and no note hit
// returns 0.
int16_t ClickOnNote(int16_t flags, uint32_t modifiers, bool doubleClick) {
  if (!(flags & kHitNotes)) return 0;
  if (HitTestEditorEvents(kHitNotes, nullptr) != kHitNotes) return 0;
  Point corner{gNoteRect.top, gNoteRect.left};
  bool sameNote = corner.v == gLastNoteClicked.v && corner.h == gLastNoteClicked.h;
  gLastNoteClicked = corner;
  if ((doubleClick && sameNote) || (modifiers & controlKey)) {
    CallOpenNoteEventDialog(gHitEventOffset);
    InvalAppWindowPort(&gMainEditorRecord);
    return 2;
  }
  if ((modifiers & cmdKey) && !(modifiers & (optionKey | shiftKey))) {
    ToggleRequest request{gHitEventOffset};
    RunUndoableEditForCurrentTrack(ToggleNoteSelection, &request);
  }
  return 1;
}

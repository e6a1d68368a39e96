/*
 * Appends one "note" line for each note of the current track as the main editor's first pane shows
 * it, with the note's box turned into global coordinates. AppendPaneNotes saves the current pane,
 * track and timeline frame, selects pane 0 for drawing so ComputeNoteRect measures against that
 * pane, and walks the notes with AppendNote. It then puts all three back, so the dump leaves the
 * editor as it found it. NoteLines carries the output string and the editor window to the
 * callback.
 */
#include "application/state_dump/state_dump_notes.h"

#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/pane_stack.h"
#include "editors/selection/event_hit_test.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"

namespace {

struct NoteLines {
  std::string* out;
  WindowRef editor;
};

void AppendNote(uint8_t* e, void* context) {
  auto* lines = static_cast<NoteLines*>(context);
  ComputeNoteRect(e);
  // QuickDraw's Point holds v before h, so each corner takes its top or bottom first; the two
  // corners are converted one at a time because the conversion works on points.
  Point topLeft{gNoteRect.top, gNoteRect.left}, bottomRight{gNoteRect.bottom, gNoteRect.right};
  // Converts through the editor window's own port, so the result does not depend on which port is
  // current.
  QDLocalToGlobalPoint(GetWindowPort(lines->editor), &topLeft);
  QDLocalToGlobalPoint(GetWindowPort(lines->editor), &bottomRight);
  *lines->out += "note " + std::to_string(SeqEventTime(e)) + " " + std::to_string(e[kEventData1]) + " " +
                 std::to_string(e[kEventData2]) + " " + std::to_string(GetNoteDuration(e)) + " " +
                 ((e[kEventFlags] & kEventSelected) ? "1 " : "0 ") + std::to_string(topLeft.h) + " " +
                 std::to_string(topLeft.v) + " " + std::to_string(bottomRight.h) + " " + std::to_string(bottomRight.v) +
                 "\n";
}

}  // namespace

void AppendPaneNotes(std::string* out) {
  WindowRef editor = GetAppWindowRef(&gMainEditorRecord);
  // With no editor window or no pane, nothing is appended.
  if (!editor || gEditorPaneCount <= 0) return;
  int16_t pane = gCurrentPaneIndex;
  int32_t track = GetCurrentTrackIndex();
  TimelineFrame frame = gTimelineFrame;
  SelectPaneForDrawing(0);
  NoteLines lines{out, editor};
  ForEachCurrentTrackNote(AppendNote, &lines);
  // A saved pane index outside 0..count-1 (for example -1) is not reselected, so pane 0 stays
  // selected.
  if (pane >= 0 && pane < gEditorPaneCount) SelectEditorPaneIndex(pane);
  SetCurrentTrackIndex(track);
  gTimelineFrame = frame;
}

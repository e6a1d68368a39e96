/*
 * Draws the contents of the current pane according to its drawing class, which comes from the
 * pane's kind, its slot and the current view mode. DrawPaneByViewMode loads the pane rect into the
 * shared scratch rect and clips to it. When that rect is not visible it draws only the left
 * column. Otherwise it locks the current track's event list while the class-specific drawer runs,
 * then draws the section markers and restores the pen, colour and handle state. Note rows route
 * every note through the shared gNoteDrawProc, set to the bent or boxed drawer.
 */
#include "editors/panes/pane_content.h"

#include <algorithm>

#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_drawing.h"
#include "editors/note_drawing/bent_notes.h"
#include "editors/panes/drum_lane.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_drawing/track_note_walk.h"
#include "editors/panes/pane_stack.h"
#include "editors/sections/section_markers.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/waveforms/track_waveform.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// True only when a current track exists and its flags carry kTrackFlag40.
bool IsPatternTrack() { return gCurrentTrack && (TrackEntryView(gCurrentTrack).Flags() & kTrackFlag40); }

// True when the notes were drawn bent.
bool DrawNoteRowsContent() {
  bool bent = IsBendDisplayOn();
  // The proc is set before any walk, so every note drawn below goes through the drawer chosen
  // here.
  gNoteDrawProc = bent ? DrawBentNote : DrawNoteBox;
  if (bent) {
    BuildBendReferenceColumns();
    // The bend columns point into the storage of gLaneColumns.reference, so they hold only until
    // that vector is rebuilt or resized.
    gBendColumns = gLaneColumns.reference.data();
    gBendColumnCount = int32_t(gLaneColumns.reference.size());
    // The pen height follows gNoteMetric but is at least 1, so a zero metric still draws.
    PenSize(1, std::max<int16_t>(gNoteMetric, 1));
  }
  // A track without the flag has its notes drawn straight, one with the flag but no section list
  // has them drawn looped, and one with a section list has them drawn per section.
  if (!IsPatternTrack()) DrawTrackNotes();
  else if (!TrackEntryView(gCurrentTrack).SectionList()) DrawLoopedTrackNotes();
  else DrawSectionedTrackNotes();
  return bent;
}

// The waveform of the pane's audio track, its left edge at the timeline's origin.
void DrawAudioRow() {
  // gScratchRect is shared, so its left edge is moved to the timeline origin only for the overview
  // and labels, then restored.
  Rect saved = gScratchRect;
  gScratchRect.left = gTimelineFrame.originX;
  DrawTrackOverview(gTimelineLeftTick, GetTimelineRightTick(), gZoomLevel, kWavePassAfter, nullptr);
  DrawChannelLabels();
  gScratchRect = saved;
}

}  // namespace

// Instrument panes always draw as lanes. Otherwise modes 2..8 and 10..15 fold into kLaneClass, and
// any other mode is returned as its own class, e.g. mode 9 gives 9.
int16_t GetPaneDrawingClass() {
  const EditorPane& pane = gEditorPanes[gCurrentPaneIndex];
  if (pane.kind >= kPaneKindPluginBase || gCurrentPaneSlot > 0) return kLaneClass;  // instrument panes
  int16_t mode = gCurrentViewMode;
  if ((mode >= 2 && mode <= 8) || (mode >= 10 && mode <= 15)) return kLaneClass;
  return mode;
}

bool DrawPaneByViewMode(bool withLeftColumn, bool isCurrentPane) {
  (void)isCurrentPane;  // the lanes' column rebuild asks for it
  gGhostDrawing = 0;
  LoadCurrentPaneRect();
  // The pane rect loses one bottom pixel before clipping, so content stops above the pane's last
  // row.
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  ClipToScratchRect();
  if (!IsSharedRectVisible()) {
    if (withLeftColumn) DrawPaneLeftColumn();
    return false;
  }
  gLoopDrawOffset = 0;
  // Restoring the saved handle state, rather than unlocking, leaves an already locked list locked.
  Handle list = gCurrentTrack ? TrackEntryView(gCurrentTrack).EventList() : Handle();
  int8_t state = list ? HGetState(list) : 0;
  if (list) HLock(list);
  int16_t drawingClass = GetPaneDrawingClass();
  // DrawNoteRowsContent runs only for note rows with a current track, and its result becomes the
  // return value.
  bool bent = drawingClass == kNoteRowsClass && gCurrentTrack && DrawNoteRowsContent();
  if (drawingClass == kDrumRowsClass || drawingClass == kDrumRowsClass2) DrawDrumLane();
  if (drawingClass == kAudioClass) DrawAudioRow();
  if (drawingClass == kLaneClass) DrawLaneContents(false, gTimelineFrame.originX, gScratchRect.right);
  DrawSectionMarkers();
  PenNormal();
  ForeColor(blackColor);
  if (list) HSetState(list, state);
  if (withLeftColumn) DrawPaneLeftColumn();
  gLoopDrawOffset = 0;
  return bent;
}

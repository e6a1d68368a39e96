/*
 * Builds the main editor's lines of the state dump and appends them to the caller's string.
 * AppendEditorState writes the timeline and its sample positions, then calls the helpers in a
 * fixed order: note rows, panes, toolbar, ruler, note value, time selection, channel colours, the
 * last drawn lane and the current track's notes. The pane walk makes each pane current in turn to
 * read its header and then puts the current pane back. Notes are gathered by a callback that fills
 * a NoteLines context. All selectednote lines are written before all shownnote lines.
 */
#include "application/state_dump/editor_state_dump.h"

#include <cstdio>

#include "editors/automation/focused_plugin.h"
#include "editors/lanes/lane_drawing.h"
#include "editors/lanes/lane_scale.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/pane_headers.h"
#include "editors/panes/pane_stack.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/selection/event_hit_test.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "editors/timeline/click_state.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"

namespace {

// Caps only the selectednote lines. The selectednotes count still counts every selected note, so
// with 250 selected the count reads 250 but only 200 lines follow.
constexpr int32_t kMostSelectedNotesListed = 200;

// Each value gets a leading space, so Numbers({3, 40}) gives " 3 40" and can follow a line's
// keyword directly. An empty list gives an empty string.
std::string Numbers(std::initializer_list<int64_t> values) {
  std::string text;
  for (int64_t v : values) text.append(" ").append(std::to_string(v));
  return text;
}

// Song order from 1 of the track with that number; 0 for none.
int32_t TrackOrderOfNumber(int32_t number) {
  // FindTrackWithNumber gives an index from 0, and adding 1 makes the order count from 1, so index
  // 2 becomes 3. With no current song, or no track of that number, the result is 0.
  int32_t index = -1;
  return gCurrentSong && FindTrackWithNumber(number, &index) ? index + 1 : 0;
}

void AppendNoteRows(std::string* out) {
  *out += "noterows" + Numbers({gNoteMetric, gOctaveHeight});
  // One number for every entry of gNoteRowBoundary, in array order.
  for (int16_t boundary : gNoteRowBoundary) out->append(" ").append(std::to_string(boundary));
  *out += "\n";
}

// Each pane header's view-mode field, its row (the pane's kind, its lane and the lane field,
// window coordinates) and the drawn pop-ups' row height and margin as the last pop-up laid
// them out.
void AppendViewModeFields(std::string* out) {
  // The loop below selects each pane in turn, because GetPaneHeaderModeField takes no pane
  // argument and so reads the selected pane. The current pane is kept here so it can be restored.
  int16_t saved = gCurrentPaneIndex;
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    SelectEditorPaneIndex(k);
    Rect r = GetPaneHeaderModeField();
    *out += "viewmodefield" + Numbers({k, r.left, r.top, r.right, r.bottom}) + "\n";
    Rect strip{};
    GetPaneHeaderRectOf(k, &strip);
    // The header's title column, taken at the standard line height, is what the panerow line
    // reports as the lane field.
    Rect lane = GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderTitleColumn);
    *out += "panerow" + Numbers({k, gEditorPanes[k].kind, gEditorPanes[k].lane, lane.left, lane.top, lane.right, lane.bottom}) + "\n";
  }
  // Restores only when the loop ran. With no panes nothing was selected, so there is nothing to
  // undo.
  if (gEditorPaneCount > 0) SelectEditorPaneIndex(saved);
  *out += "popuprows" + Numbers({gPopUp.lineHeight, gPopUp.margin, int32_t(gPopUp.rowsPerColumn), gPopUp.firstShown}) + "\n";
}

void AppendPanes(std::string* out) {
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    Rect r;
    GetPaneContentRect(k, &r);
    *out += "editorpane" +
            Numbers({k, TrackOrderOfNumber(gEditorPanes[k].track), gEditorPanes[k].viewMode, PaneRowsTop(k), r.left,
                     r.top, r.right, r.bottom}) +
            "\n";
    *out += "paneplugin" + Numbers({k, GetPanePluginIndexOf(k)}) + "\n";
  }
  AppendViewModeFields(out);
  // The current track is written in song order, like each pane's track. It is 0 when there is no
  // current track.
  int32_t current = gCurrentTrack ? TrackOrderOfNumber(TrackEntryView(gCurrentTrack).Number()) : 0;
  *out += "editor" + Numbers({gCurrentPaneIndex, current, gNoteTool}) + "\n";
}

// The last data lane drawn: its rectangle (values map to y inside it), the lane controller and
// the graph's colour as the screen shows it.
void AppendLaneGraph(std::string* out) {
  const Rect& r = gLastDrawnLaneRect;
  char hex[8];
  // The colour is turned into a pixel value and masked to its low 24 bits, then printed as six
  // uppercase hex digits. Those six digits plus the terminator fit in hex[8].
  std::snprintf(hex, sizeof hex, "%06X", unsigned(PixelFromRGB(GetLaneGraphColour()) & 0xFFFFFF));
  *out += "lanegraph" + Numbers({r.left, r.top, r.right, r.bottom, gLaneController, GetLaneRange(GetCurrentLaneKind())}) +
          " " + hex + "\n";
}

void AppendNoteColours(std::string* out) {
  *out += "notecolours";
  for (const RGBColor& c : gChannelColors) {
    char hex[8];
    // Each channel colour is converted in the same way, in array order.
    std::snprintf(hex, sizeof hex, "%06X", unsigned(PixelFromRGB(c) & 0xFFFFFF));
    *out += std::string(" ") + hex;
  }
  *out += "\n";
}

// Context passed through ForEachCurrentTrackNote's void pointer. The selected and shown lines are
// kept in separate strings so each group comes out together.
struct NoteLines {
  std::string selected, shown;
  int32_t selectedCount = 0;
  // The shown time window, copied from the timeline before the walk starts.
  int32_t leftTick = 0, rightTick = 0;
};

void VisitNote(uint8_t* e, void* context) {
  auto* lines = static_cast<NoteLines*>(context);
  int64_t tick = SeqEventTime(e), duration = GetNoteDuration(e);
  bool selected = e[kEventFlags] & kEventSelected;
  // The post-increment counts every selected note, but only the first kMostSelectedNotesListed
  // notes get a line.
  if (selected && lines->selectedCount++ < kMostSelectedNotesListed)
    lines->selected += "selectednote" + Numbers({tick, e[kEventData1], duration}) + "\n";
  // A note is shown when it ends after the left tick and starts at or before the right tick. With
  // a left tick of 960, a note at 480 lasting 480 ends at 960 and is left out; one lasting 481 is
  // listed.
  if (tick + duration > lines->leftTick && tick <= lines->rightTick)
    lines->shown += "shownnote" + Numbers({tick, e[kEventData1], duration, e[kEventData2] & 0x7F, selected}) + "\n";
}

void AppendCurrentTrackNotes(std::string* out) {
  NoteLines lines;
  lines.leftTick = gTimelineLeftTick;
  lines.rightTick = GetTimelineRightTick();
  // With no current track the count stays 0 and no note lines follow, but the selectednotes line
  // is still written.
  if (gCurrentTrack) ForEachCurrentTrackNote(VisitNote, &lines);
  *out += "selectednotes " + std::to_string(lines.selectedCount) + "\n" + lines.selected + lines.shown;
}

}  // namespace

void AppendEditorState(std::string* out) {
  *out += "timeline" +
          Numbers({gZoomLevel, gTimelineLeftTick, GetTimelineRightTick(), gTimelineFrame.originX, gTicksPerQuarter}) +
          "\n";
  // The audio levels' left sample, and the sample positions of the left and right ticks at
  // the timeline's rate.
  float rate = GetTimelineSampleRate();
  *out += "timelinesamples" +
          Numbers({int64_t(gTimelineLeftSample), int64_t(rate), TickToSamplePosition(gTimelineLeftTick, rate),
                   TickToSamplePosition(GetTimelineRightTick(), rate)}) +
          "\n";
  AppendNoteRows(out);
  AppendPanes(out);
  *out += "toolbar" + Numbers({gEditorToolbarLeft, gEditorToolbarTop}) + "\n";
  // The ruler rectangle is laid out for the main window's current right edge.
  Rect ruler = GetMainRulerRect(GetMainWindowRight());
  *out += "ruler" + Numbers({ruler.left, ruler.top, ruler.right, ruler.bottom}) + "\n";
  *out += "notevalue" + Numbers({GetNoteValue(), GetSnapGrid()}) + "\n";
  *out += "timeselection" +
          Numbers({gTimeSelection.start.tick, gTimeSelection.end.tick, gFilterLowNote, gFilterHighNote}) + "\n";
  AppendNoteColours(out);
  AppendLaneGraph(out);
  AppendCurrentTrackNotes(out);
}

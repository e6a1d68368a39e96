/*
 * Maps a point of the main editor window to a help tag. GetEditorHelpItem hit-tests the new-pane
 * box, the pane headers, the tool strip and the strip below the panes, in that order. It returns a
 * string-pair index and leaves the part's rectangle in gScratchRect. GetEditorHelpTag uses that
 * index for a stock tag. Over a pane's content it instead lets PanePositionTag compose the pitch
 * or drum row with the snapped bar, beat and tick. It restores gScratchRect afterwards, so its
 * callers see the rectangle unchanged.
 */
#include "editors/editor_help_tags.h"

#include "editors/note_entry/editor_clicks.h"
#include "editors/panes/drum_list_names.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/pane_headers.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/toolbar/toolbar_layout.h"
#include "editors/views/pane_header_clicks.h"
#include "platform/quickdraw/geometry.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/help_tag_strings.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"

namespace {

constexpr int16_t kLaneViewToolItem = 7;  // the box and velocity tools outside the note views
// Pair 16 covers the new-pane box and the strip below the panes, and pairs from 17 on are header
// columns.
constexpr int16_t kPaneStripItem = 16;
constexpr int16_t kPaneHeaderItemBase = 17;
// Height of the strip at the first pane header's bottom that answers as pair 17.
constexpr int16_t kFirstDividerStrip = 4;

bool Inside(Point p, const Rect& r) { return PtInRect(p, &r) != 0; }

int16_t ToolItem(int16_t tool) {
  // The cell's rectangle is taken before the remap, so a remapped tool still reports its own cell.
  gScratchRect = GetToolCellRect(tool);
  if ((tool == kRectangleTool || tool == kVelocityTool) && !IsNoteOrDrumView(gCurrentViewMode)) return kLaneViewToolItem;
  return tool;
}

// The buttons and fields beside the tools.
int16_t ToolbarFieldItem(Point local) {
  ToolbarField field = HitTestToolbarFields(local);
  // kToolbarFieldCount means no field was hit.
  if (field == kToolbarFieldCount) return -1;
  gScratchRect = GetToolbarFieldRect(field);
  switch (field) {
    case kZoomOutButton:
    case kZoomInButton: return 8;
    case kBendButton: return 9;
    case kResetTemplateButton: return 10;
    case kNoteValuePopUpField:
    case kNoteTicksField: return 11;
    // The length and velocity fields have tags only in note, drum or audio views.
    case kLengthPercentField: return IsNoteDrumOrAudioView(gCurrentViewMode) ? 12 : -1;
    case kVelocityField: return IsNoteDrumOrAudioView(gCurrentViewMode) ? 13 : -1;
    case kSwingField: return 14;
    case kChannelField: return 15;
    default: return -1;
  }
}

// A header column: 17 + its code; the first pane's header has no divider to drag, so its
// free part is 17 itself, along a strip at the header's bottom.
int16_t PaneHeaderItem(Point local, int16_t code, int16_t pane) {
  GetPaneHeaderRectOf(pane, &gScratchRect);
  // Codes other than the divider, and the dividers of later panes, map directly to 17 + code.
  if (code != kHeaderHitDivider) return int16_t(kPaneHeaderItemBase + code);
  if (pane > 0) return int16_t(kPaneHeaderItemBase + code);
  // For pane 0 only the bottom rows of its header count. For example, a header with bottom 120
  // answers for v 116 through 119, since PtInRect excludes the bottom edge.
  gScratchRect.top = int16_t(gScratchRect.bottom - kFirstDividerStrip);
  return Inside(local, gScratchRect) ? kPaneHeaderItemBase : -1;
}

// "C3, 2:01:000" over a note pane, "Snare, 2:01:000" over a drum row, the position alone
// elsewhere in a drum pane.
bool PanePositionTag(Point local, int16_t pane, HMHelpContentRec* tag) {
  // Any other pane's content gets no tag at all, because GetEditorHelpTag does not fall back to
  // the strings for it.
  if (pane != gCurrentPaneIndex || !IsNoteOrDrumView(gCurrentViewMode)) return false;
  GetPaneContentRect(pane, &gScratchRect);
  Str255 text{}, part;
  if (gCurrentViewMode == 0) {
    // The timeline frame's top is moved to this pane's rows for GetPitchAtY and restored
    // afterwards, so other code sees the frame unchanged.
    TimelineFrame saved = gTimelineFrame;
    gTimelineFrame.top = PaneRowsTop(pane);
    MakeNoteName(text, GetPitchAtY(local.v), 0);
    gTimelineFrame = saved;
  } else {
    GetDrumRowLabelAt(local.v, text);
  }
  // The ", " separator is added only when a name was found, so an empty drum row gives the
  // position alone.
  if (text[0] > 0) {
    text[++text[0]] = ',';
    text[++text[0]] = ' ';
  }
  int32_t bar = 0, beat = 0, tick = 0;
  TickToBarBeatTick(SnappedTimeAtX(local.h), &bar, &beat, &tick);
  FormatBarBeatTick(part, bar, beat, tick);
  // Appending stops at 255 characters, the Pascal string's limit.
  for (int i = 1; i <= part[0] && text[0] < 255; ++i) text[++text[0]] = part[i];
  FillHelpTagFromText(tag, text);
  return true;
}

}  // namespace

// The new-pane box lies in the bottom scroll-bar strip, over the last pane's band: it comes
// first, as for the clicks.
bool InNewPaneBox(Point local) {
  Rect box;
  GetNewPaneBoxRect(&box);
  // The box counts only while at least one pane exists, and on a hit gScratchRect takes the box.
  if (gEditorPaneCount <= 0 || !Inside(local, box)) return false;
  gScratchRect = box;
  return true;
}

int16_t GetEditorHelpItem(Point local) {
  if (InNewPaneBox(local)) return kPaneStripItem;
  int16_t pane = -1;
  int16_t code = HitPaneHeader(local, nullptr, &pane);
  if (code != kHeaderHitContent && pane >= 0) return PaneHeaderItem(local, code, pane);
  // A hit on a pane's content has no string pair.
  if (pane >= 0) return -1;
  if (local.v >= gEditorToolbarTop && local.v < gEditorToolbarTop + kToolStripHeight) {
    int16_t tool = ToolAtToolbarPoint(local);
    return tool >= 0 ? ToolItem(tool) : ToolbarFieldItem(local);
  }
  // Points at or below the top of gEditorPanes[gEditorPaneCount] count as the pane strip, and
  // gScratchRect spans from that top to the coordinate extremes.
  if (gEditorPaneCount > 0 && local.v >= gEditorPanes[gEditorPaneCount].top) {
    gScratchRect = Rect{int16_t(gEditorPanes[gEditorPaneCount].top), -32767, 32767, 32767};
    return kPaneStripItem;
  }
  return -1;
}

bool GetEditorHelpTag(Point local, HMHelpContentRec* tag) {
  // The hit tests overwrite gScratchRect, so it is saved here and restored before returning.
  Rect saved = gScratchRect;
  int16_t pane = -1;
  bool filled = false;
  // A pane's content gets the position tag, while headers, tools and strips use the string pairs
  // of resource 187.
  if (!InNewPaneBox(local) && HitPaneHeader(local, nullptr, &pane) == kHeaderHitContent && pane >= 0)
    filled = PanePositionTag(local, pane, tag);
  else
    filled = FillHelpTagFromStrings(tag, GetEditorHelpItem(local), kEditorHelpStrings);
  gScratchRect = saved;
  return filled;
}

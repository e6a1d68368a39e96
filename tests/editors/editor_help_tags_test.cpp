// The main editor's help tags: the pair of 'STR#' 187 each part of the window picks, and the
// pitch and position tag over a note pane.
#include "editors/editor_help_tags.h"

#include <string>

#include "editors/editor_hooks.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/note_names.h"
#include "song/conductor/conductor_map.h"
#include "editors/panes/pane_headers.h"
#include "editors/panes/pane_stack.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/toolbar/toolbar_layout.h"
#include "editors/views/pane_header_clicks.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/editors/toolbar_editor_fixture.h"

namespace editors_test {
namespace {

// Centre by integer halves, in {v, h} order.
Point Middle(const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }

class EditorHelpTagTest : public ToolbarEditorTest {
 protected:
  static Rect HeaderStrip() {
    Rect strip{};
    GetPaneHeaderRectOf(0, &strip);
    return strip;
  }
};

TEST_F(EditorHelpTagTest, EachPartOfTheWindowPicksItsPair) {
  Rect strip = HeaderStrip();
  ASSERT_FALSE(EmptyRect(&strip));
  Rect box;
  GetNewPaneBoxRect(&box);
  // A point of the first header's bottom edge outside every field.
  Point edge{int16_t(strip.bottom - 2), strip.left};
  // Walks the header's bottom row left to right until HitPaneHeader reports the divider; the
  // assert below fails if none is found before the right edge.
  for (int16_t pane = -1; edge.h < strip.right; ++edge.h)
    if (HitPaneHeader(edge, nullptr, &pane) == kHeaderHitDivider) break;
  ASSERT_LT(edge.h, strip.right);
  struct Case {
    const char* what;
    Point where;
    int16_t viewMode;
    int16_t item;
  };
  // Each case gives a point, the view mode to set and the expected pair item; -1 means no tag.
  // View mode 2 turns the box and velocity tools to item 7 and the velocity field to none.
  const Case kCases[] = {
      {"pencil", Middle(GetToolCellRect(kPencilTool)), 0, 1},
      {"box tool, note view", Middle(GetToolCellRect(kRectangleTool)), 0, 3},
      {"box tool, lane view", Middle(GetToolCellRect(kRectangleTool)), 2, 7},
      {"velocity tool, lane view", Middle(GetToolCellRect(kVelocityTool)), 2, 7},
      {"zoom in", Middle(GetToolbarFieldRect(kZoomInButton)), 0, 8},
      {"bend", Middle(GetToolbarFieldRect(kBendButton)), 0, 9},
      {"note value pop-up", Middle(GetToolbarFieldRect(kNoteValuePopUpField)), 0, 11},
      {"note value ticks", Middle(GetToolbarFieldRect(kNoteTicksField)), 0, 11},
      {"velocity field, note view", Middle(GetToolbarFieldRect(kVelocityField)), 0, 13},
      {"velocity field, lane view", Middle(GetToolbarFieldRect(kVelocityField)), 2, -1},
      {"swing", Middle(GetToolbarFieldRect(kSwingField)), 0, 14},
      {"mute column", Middle(GetPaneHeaderButtonRect(strip, gStandardLineHeight, 1)), 0, 17 + kHeaderHitMute},
      {"view mode column", Middle(GetPaneHeaderColumnRect(strip, gStandardLineHeight, kHeaderModeColumn)), 0,
       17 + kHeaderHitViewMode},
      {"first header's bottom edge", edge, 0, 17},
      {"first header above its edge", Point{int16_t(strip.bottom - 6), edge.h}, 0, -1},
      {"new pane box", Middle(box), 0, 16},
  };
  for (const Case& c : kCases) {
    gCurrentViewMode = c.viewMode;
    // The item comes from the point and gCurrentViewMode, set just above.
    EXPECT_EQ(GetEditorHelpItem(c.where), c.item) << c.what;
    HMHelpContentRec tag{};
    bool filled = GetEditorHelpTag(c.where, &tag);
    EXPECT_EQ(filled, c.item >= 0) << c.what;
    if (!filled) continue;
    // A pair's strings sit at 2 * item + 1 and 2 * item + 2 in kEditorHelpStrings; bend, item 9,
    // uses 19 and 20.
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(tag.content[k].contentType, kHMStringResContent) << c.what;
      EXPECT_EQ(tag.content[k].u.tagStringRes.hmmResID, kEditorHelpStrings) << c.what;
      EXPECT_EQ(tag.content[k].u.tagStringRes.hmmIndex, 2 * c.item + 1 + k) << c.what;
    }
    // The hot rectangle is in global coordinates, so the local point is converted in the current
    // port before the check.
    Point global = c.where;
    LocalToGlobal(&global);
    EXPECT_TRUE(PtInRect(global, &tag.absHotRect)) << c.what << ": the hot rectangle is global and holds the point";
  }
}

TEST_F(EditorHelpTagTest, OverANotePaneTheTagTellsPitchAndSnappedPosition) {
  Rect content;
  GetPaneContentRect(0, &content);
  SelectPaneForDrawing(0);
  // A point 20 down and 40 in, inside pane 0's content.
  Point where{int16_t(content.top + 20), int16_t(content.left + 40)};
  HMHelpContentRec tag{};
  ASSERT_TRUE(GetEditorHelpTag(where, &tag));
  ASSERT_EQ(tag.content[0].contentType, kHMPascalStrContent);
  EXPECT_EQ(tag.content[1].contentType, kHMNoContent);
  // A Pascal string: the first byte is the length, the characters follow.
  std::string text(reinterpret_cast<const char*>(tag.content[0].u.tagString + 1), tag.content[0].u.tagString[0]);
  Str255 note;
  MakeNoteName(note, GetPitchAtY(where.v), 0);
  std::string name(reinterpret_cast<const char*>(note + 1), note[0]);
  int32_t bar = 0, beat = 0, tick = 0;
  TickToBarBeatTick(SnappedTimeAtX(where.h), &bar, &beat, &tick);
  Str255 position;
  FormatBarBeatTick(position, bar, beat, tick);
  // The expected text is built with the same helpers: the note name at that height, a comma and
  // space, then the bar, beat and tick of the snapped time at that x.
  EXPECT_EQ(text, name + ", " + std::string(reinterpret_cast<const char*>(position + 1), position[0]));

  // Mode 2 makes the same pane a lane view, whose content gives no tag.
  gCurrentViewMode = 2;
  EXPECT_FALSE(GetEditorHelpTag(where, &tag)) << "a lane pane's content has no tag";
}

}  // namespace
}  // namespace editors_test

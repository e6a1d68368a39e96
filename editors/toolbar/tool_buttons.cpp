/*
 * Draws the editor toolbar's buttons with QuickDraw in black on white. There is one button per
 * edit tool, with the current tool inverted. In note, drum and audio views four tuplet buttons
 * follow, each showing a bit from the high byte of the note mask. The zoom, bend and reset buttons
 * come last, and the default text font is restored afterwards. Labels are Pascal strings, with
 * their length in the first byte.
 */
#include "editors/toolbar/tool_buttons.h"

#include "editors/note_drawing/bent_notes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_values.h"
#include "editors/toolbar/toolbar_layout.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

constexpr int16_t kLabelSize = 9;
constexpr int16_t kLabelBaselineGap = 3;
// Literals such as "\x03" "Box" are split so that the following letter is not read as another hex
// digit of the length escape.
const unsigned char* const kToolLabels[kEditToolCount] = {
    reinterpret_cast<const unsigned char*>("\x03Sel"), reinterpret_cast<const unsigned char*>("\x03Pen"),
    reinterpret_cast<const unsigned char*>("\x04Play"), reinterpret_cast<const unsigned char*>("\x03" "Box"),
    reinterpret_cast<const unsigned char*>("\x03Vel"), reinterpret_cast<const unsigned char*>("\x03" "Bar"),
    reinterpret_cast<const unsigned char*>("\x03Spr"),
};
constexpr uint8_t kTupletBitsInOrder[] = {kTupletTriplet, kTupletDotted, kTupletQuintuplet, kTupletSeptuplet};
// This array runs parallel to kTupletBitsInOrder: the k-th glyph labels the k-th bit.
constexpr char kTupletGlyphs[] = {'3', '.', '5', '7'};

// A framed button with its label centred, inverted when pressed.
void DrawButton(Rect r, const unsigned char* label, bool pressed) {
  // Taking one pixel off the right and bottom leaves a gap between neighbouring buttons.
  r.right = int16_t(r.right - 1);
  r.bottom = int16_t(r.bottom - 1);
  EraseRect(&r);
  FrameRect(&r);
  int16_t width = StringWidth(label);
  // The label is centred horizontally, with its baseline kLabelBaselineGap pixels above the
  // shrunken bottom.
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t(r.bottom - kLabelBaselineGap));
  DrawString(label);
  if (pressed) {
    Rect inside = r;
    InsetRect(&inside, 1, 1);
    // Only the inside is inverted, so the black frame stays as it is.
    InvertRect(&inside);
  }
}

}  // namespace

const unsigned char* GetToolLabel(int16_t tool) {
  // A tool number out of range gets the first tool's label.
  return tool >= 0 && tool < kEditToolCount ? kToolLabels[tool] : kToolLabels[0];
}

void DrawToolButtons() {
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  TextSize(kLabelSize);
  int16_t current = GetCurrentEditTool();
  for (int16_t tool = 0; tool < kEditToolCount; ++tool) DrawButton(GetToolCellRect(tool), GetToolLabel(tool), tool == current);
  if (IsNoteDrumOrAudioView(gCurrentViewMode)) {
    for (int k = 0; k < 4; ++k) {
      // A one-character Pascal string built on the stack.
      unsigned char glyph[2] = {1, static_cast<unsigned char>(kTupletGlyphs[k])};
      // The tuplet bits sit in bits 8 and up of noteMask, so the mask is shifted down before each
      // bit is tested.
      bool set = (gNoteValueState.noteMask >> 8) & kTupletBitsInOrder[k];
      DrawButton(GetTupletButtonRect(kTupletBitsInOrder[k]), glyph, set);
    }
  }
  DrawButton(GetToolbarFieldRect(kZoomOutButton), reinterpret_cast<const unsigned char*>("\x01-"), false);
  DrawButton(GetToolbarFieldRect(kZoomInButton), reinterpret_cast<const unsigned char*>("\x01+"), false);
  DrawButton(GetToolbarFieldRect(kBendButton), reinterpret_cast<const unsigned char*>("\x04" "Bend"), IsBendDisplayOn());
  DrawButton(GetToolbarFieldRect(kResetTemplateButton), reinterpret_cast<const unsigned char*>("\x01R"), false);
  // TextSize was changed above, so the default font is put back for later drawing.
  RestoreDefaultTextFont();
}

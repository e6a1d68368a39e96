/*
 * Draws a note-value symbol in a box: a head, a stem with flags, and a dot or a triplet "3".
 * kShapes gives each index of the timebase's note values a base level and a mark. The base decides
 * whether the head is hollow, whether there is a stem and how many flags there are.
 * InstallNoteValuePicture makes a dialog's user pane draw gStepNoteValueIndex through
 * DrawCurrentNoteValue.
 */
#include "editing/transforms/note_value_picture.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/conductor/timebase.h"

namespace {

// In the timebase's order (kNoteValueBase): whole, dotted half, whole triplet, half, dotted
// quarter, half triplet, quarter, ... thirty-second triplet, sixty-fourth.
constexpr NoteValueShape kShapes[kNoteValueCount] = {
    {0, kNotePlain},   {1, kNoteDotted}, {0, kNoteTriplet}, {1, kNotePlain},   {2, kNoteDotted},
    {1, kNoteTriplet}, {2, kNotePlain},  {3, kNoteDotted},  {2, kNoteTriplet}, {3, kNotePlain},
    {4, kNoteDotted},  {3, kNoteTriplet}, {4, kNotePlain},  {5, kNoteDotted},  {4, kNoteTriplet},
    {5, kNotePlain},   {5, kNoteTriplet}, {6, kNotePlain},
};

constexpr short kHeadWidth = 8;
constexpr short kHeadHeight = 6;
constexpr short kStemLength = 16;
constexpr short kFlagStep = 3;

void DrawHead(const Rect& head, bool hollow) {
  if (hollow) FrameOval(&head);
  else PaintOval(&head);
}

// The stem rises from the head's right edge; each flag hangs from its top to the right.
void DrawStemAndFlags(const Rect& head, int32_t flags) {
  const short x = short(head.right - 1);
  // The stem top lies kStemLength above the head's vertical centre.
  const short top = short(head.top + kHeadHeight / 2 - kStemLength);
  MoveTo(x, short(head.top + kHeadHeight / 2));
  LineTo(x, top);
  for (int32_t i = 0; i < flags; ++i) {
    // Flags are stacked downwards 3 pixels apart, each a short diagonal 4 pixels right and down.
    const short y = short(top + i * kFlagStep);
    MoveTo(x, y);
    LineTo(short(x + 4), short(y + 4));
  }
}

void DrawMark(const Rect& head, uint8_t mark) {
  if (mark == kNoteDotted) {
    // A 2-pixel dot 2 pixels right of the head.
    const Rect dot = {short(head.top + 2), short(head.right + 2), short(head.top + 4), short(head.right + 4)};
    PaintOval(&dot);
  } else if (mark == kNoteTriplet) {
    TextSize(9);
    // The "3" sits above and to the left of the head.
    MoveTo(short(head.left - 7), short(head.top - 6));
    DrawChar('3');
  }
}

void DrawCurrentNoteValue(ControlRef pane, SInt16) {
  Rect box;
  GetControlBounds(pane, &box);
  // The global index is read at each draw, so every redraw shows the current value.
  DrawNoteValuePicture(box, int32_t(gStepNoteValueIndex));
}

}  // namespace

NoteValueShape GetNoteValueShape(int32_t index) {
  // An out-of-range index is clamped to the first or last shape.
  return kShapes[std::clamp(index, 0, kNoteValueCount - 1)];
}

void DrawNoteValuePicture(const Rect& box, int32_t index) {
  EraseRect(&box);
  FrameRect(&box);
  const NoteValueShape shape = GetNoteValueShape(index);
  const short centreH = short((box.left + box.right) / 2);
  const short bottom = short(box.bottom - 4);
  const Rect head = {short(bottom - kHeadHeight), short(centreH - kHeadWidth / 2), bottom,
                     short(centreH + kHeadWidth / 2)};
  PenSize(1, 1);
  // Bases 0 and 1 have hollow heads.
  DrawHead(head, shape.base <= 1);
  // Base 0 has no stem, and bases 1 and 2 have a stem without flags; base 6 gets 4 flags.
  if (shape.base >= 1) DrawStemAndFlags(head, std::max(0, shape.base - 2));
  DrawMark(head, shape.mark);
}

void InstallNoteValuePicture(WindowRef window, int32_t viewId) {
  ControlRef pane = nullptr;
  // Nothing is installed if the view is not found.
  if (FindDialogView(window, viewId, &pane) != noErr) return;
  ControlUserPaneDrawUPP draw = DrawCurrentNoteValue;
  SetControlData(pane, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof draw, &draw);
}

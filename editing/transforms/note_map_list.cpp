/*
 * Draws and edits a note map as a list of rows, one per note, with notes falling from topNote
 * downwards. NoteMapRowNote reverses that layout for hit testing, and DraggedMapTarget turns
 * vertical mouse movement into a target note. AddTypedTargetChar collects a target typed into a
 * length-prefixed string, which TypedTargetNote reads back as a note, and DrawNoteMapRows shows
 * that text in place of the current row's target.
 */
#include "editing/transforms/note_map_list.h"

#include <algorithm>
#include <cctype>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/appearance.h"
#include "toolkit/dialogs/note_names.h"

namespace {

constexpr int32_t kNoteCount = 128;
constexpr int16_t kArrowX = 30, kTargetX = 50, kTextInset = 2, kBaselineLift = 3;
constexpr int32_t kNameStyle = 0;
const unsigned char kArrow[] = "\x02->";

// The target's name, or the text being typed for it.
void DrawRow(const Rect& row, int32_t note, int32_t target, const unsigned char* typed) {
  Str255 name;
  MoveTo(short(row.left + kTextInset), short(row.bottom - kBaselineLift));
  DrawString(MakeNoteName(name, note, kNameStyle));
  MoveTo(short(row.left + kArrowX), short(row.bottom - kBaselineLift));
  DrawString(kArrow);
  MoveTo(short(row.left + kTargetX), short(row.bottom - kBaselineLift));
  TextFace(bold);
  // The typed text replaces the target's name only when it has at least one character.
  DrawString(typed && typed[0] ? typed : MakeNoteName(name, target, kNameStyle));
  TextFace(normal);
}

}  // namespace

int32_t CountVisibleMapRows(const Rect& view) {
  return std::clamp((view.bottom - view.top) / kNoteMapRowHeight, 1, kNoteCount);
}

int32_t NoteMapRowNote(const Rect& view, int32_t topNote, int16_t y) {
  if (y < view.top || y >= view.bottom) return -1;
  // With view.top 20 and y 50, row is 2 and the note is topNote - 2.
  int32_t row = (y - view.top) / kNoteMapRowHeight;
  // CountVisibleMapRows rounds down, so a partly shown row at the bottom is treated as outside.
  if (row >= CountVisibleMapRows(view)) return -1;
  int32_t note = topNote - row;
  return note >= 0 && note < kNoteCount ? note : -1;
}

int32_t DraggedMapTarget(int32_t startTarget, int16_t startY, int16_t y) {
  // Integer division truncates, so a rise of 12 pixels adds 3 and a movement under 4 pixels
  // changes nothing.
  return std::clamp(startTarget + (startY - y) / kNoteMapDragPixels, 0, kNoteCount - 1);
}

void DrawNoteMapRows(const Rect& view, const uint8_t* map, int32_t topNote, int32_t currentNote,
                     const unsigned char* typed, bool focused) {
  EraseRect(&view);
  const int32_t rows = CountVisibleMapRows(view);
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t note = topNote - k;
    // The list stops early when topNote is too low to fill every row.
    if (note < 0 || note >= kNoteCount) break;
    const short top = short(view.top + k * kNoteMapRowHeight);
    const Rect row{top, view.left, short(top + kNoteMapRowHeight), view.right};
    DrawRow(row, note, map[note], note == currentNote ? typed : nullptr);
    // The highlight is inverted after the row is drawn, so it covers the text as well.
    if (note == currentNote) InvertRect(&row);
  }
  FrameRect(&view);
  if (focused) DrawThemeFocusRect(&view, true);
}

bool AddTypedTargetChar(unsigned char* text, uint8_t ch) {
  constexpr uint8_t kBackspace = 8;
  if (ch == kBackspace) {
    // Backspace on an empty text changes nothing and returns false.
    if (text[0] == 0) return false;
    --text[0];
    return true;
  }
  // tolower accepts note letters in either case.
  bool takes = std::isdigit(ch) || (std::tolower(ch) >= 'a' && std::tolower(ch) <= 'g') || ch == '#' || ch == '-';
  if (!takes || text[0] >= kTypedTargetLength) return false;
  // The length byte is raised first, and the character is then stored at the new last position.
  text[++text[0]] = ch;
  return true;
}

int32_t TypedTargetNote(const unsigned char* text) {
  int32_t note = ParseNoteOrNumber(text, nullptr);
  return note >= 0 && note < kNoteCount ? note : -1;
}

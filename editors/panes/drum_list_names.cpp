#include "editors/panes/drum_list_names.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/song_layout.h"
#include "song/prefs/drum_sets.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"

namespace {

constexpr int16_t kLabelIndent = 4;
// The two mark boxes at the left of each row, then the label.
constexpr int16_t kBoxSize = 7;
constexpr int16_t kBoxStep = 10;
constexpr int16_t kRowLabelIndent = kLabelIndent + 2 * kBoxStep;
constexpr int16_t kMaxRows = 127;
// The list's caption above its first row: the drum set's name.
constexpr int16_t kCaptionHeight = 12;

void GetRowLabel(Handle map, Handle names, uint8_t note, Str255 label) {
  if (!GetDrumMapNoteName(map, names, note, label)) MakeNoteName(label, note, 0);
}

// The set's name, bold, in the caption band.
void DrawCaption(const uint8_t* map, const Rect& column, const FontInfo& info) {
  Str255 name;
  name[0] = map[kDrumMapName] > 31 ? 31 : map[kDrumMapName];
  std::memcpy(name + 1, map + kDrumMapName + 1, name[0]);
  TextFace(bold);
  MoveTo(int16_t(column.left + kLabelIndent), int16_t(column.top + kCaptionHeight - info.descent - 1));
  DrawPString(name);
  TextFace(normal);
}

Rect RowBoxRect(int16_t left, int32_t top, int16_t height, int16_t box) {
  int16_t boxTop = int16_t(top + (height - kBoxSize) / 2);
  int16_t boxLeft = int16_t(left + kLabelIndent / 2 + (box - 1) * kBoxStep);
  return Rect{boxTop, boxLeft, int16_t(boxTop + kBoxSize), int16_t(boxLeft + kBoxSize)};
}

// A row's boxes: the first filled while the note is silenced, the second while it is soloed.
void DrawRowBoxes(const uint8_t* map, bool filtered, uint8_t note, int16_t left, int32_t top, int16_t height) {
  uint8_t flags = map[kDrumMapNoteFlags + note];
  bool filled[2] = {filtered && !(flags & kDrumNoteSounds), (flags & kDrumNoteSolo) != 0};
  for (int16_t box = 1; box <= 2; ++box) {
    Rect r = RowBoxRect(left, top, height, box);
    if (filled[box - 1]) PaintRect(&r);
    else FrameRect(&r);
  }
}

}  // namespace

int16_t GetDrumRowHeight() { return int16_t(gStandardLineHeight > 2 ? gStandardLineHeight - 1 : 1); }

void DrawDrumListNames(const Rect& column) {
  if (!gCurrentTrack || !GetTrackDrumMap(gCurrentTrack)) return;
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  Handle names = GetResource(FourCC("DRUM"), 128);
  SetSmallTextFont();
  FontInfo info{};
  GetFontInfo(&info);
  int16_t height = GetDrumRowHeight();
  const uint8_t* bytes = GetTrackDrumMap(gCurrentTrack);
  int16_t count = bytes[kDrumMapRowCount] > kMaxRows ? kMaxRows : bytes[kDrumMapRowCount];
  for (int16_t row = 1; row <= count; ++row) {
    int32_t top = column.top + kCaptionHeight + (row - 1) * height;
    if (top >= column.bottom) break;
    Str255 label;
    uint8_t note = bytes[kDrumMapNoteOfRow + row] & 0x7F;
    GetRowLabel(map, names, note, label);
    DrawRowBoxes(bytes, (gCurrentTrack[kTrackModeFlags] & kTrackModeHandlesBit) != 0, note, column.left, top, height);
    MoveTo(int16_t(column.left + kRowLabelIndent), int16_t(top + info.ascent));
    DrawPString(label);
    // A selected row's label shows inverted.
    if (IsNoteInSelectedDrumRow(gCurrentTrack, bytes[kDrumMapNoteOfRow + row])) {
      Rect band{int16_t(top), column.left, int16_t(std::min<int32_t>(top + height, column.bottom)), column.right};
      InvertRect(&band);
    }
  }
  DrawCaption(bytes, column, info);
  RestoreDefaultTextFont();
}

DrumListPart FindDrumListPart(int16_t y, int16_t* row) {
  *row = 0;
  if (!gCurrentTrack || !GetTrackDrumMap(gCurrentTrack)) return kDrumListNone;
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  if (y < pane.top || y >= pane.bottom) return kDrumListNone;
  if (y < pane.top + kCaptionHeight) return kDrumListCaption;
  int16_t height = GetDrumRowHeight();
  int16_t count = GetTrackDrumMap(gCurrentTrack)[kDrumMapRowCount];
  int32_t r = (y - pane.top - kCaptionHeight) / height + 1;
  if (r <= count) {
    *row = int16_t(r);
    return kDrumListRow;
  }
  return r == count + 1 ? kDrumListAddRow : kDrumListNone;
}

int16_t FindDrumRowBox(Point where, int16_t* row) {
  if (FindDrumListPart(where.v, row) != kDrumListRow) return 0;
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  int16_t height = GetDrumRowHeight();
  int32_t top = pane.top + kCaptionHeight + (*row - 1) * height;
  for (int16_t box = 1; box <= 2; ++box) {
    Rect r = RowBoxRect(pane.left, top, height, box);
    // The whole row's height counts, so that a short row's box is easy to hit.
    if (where.h >= r.left && where.h < r.right + 2 && where.v >= top && where.v < top + height) return box;
  }
  return 0;
}

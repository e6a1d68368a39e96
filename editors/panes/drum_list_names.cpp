#include "editors/panes/drum_list_names.h"

#include "platform/memory/memory.h"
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

namespace {

constexpr int16_t kLabelIndent = 4;
constexpr int16_t kMaxRows = 127;

void GetRowLabel(Handle map, Handle names, uint8_t note, Str255 label) {
  if (!GetDrumMapNoteName(map, names, note, label)) MakeNoteName(label, note, 0);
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
    int32_t top = column.top + (row - 1) * height;
    if (top >= column.bottom) break;
    Str255 label;
    GetRowLabel(map, names, bytes[kDrumMapNoteOfRow + row], label);
    MoveTo(int16_t(column.left + kLabelIndent), int16_t(top + info.ascent));
    DrawPString(label);
  }
  RestoreDefaultTextFont();
}

#include "toolkit/windows/list_font.h"

#include <algorithm>
#include <cstring>

#include "platform/quickdraw/text.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/track_row_font.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/window_redraw.h"

unsigned char gListFontName[kMaxListFontName + 1] = {0};

namespace {

// The extra pixels of a track row over the font's line height.
constexpr int16_t kTrackRowExtra = 3;

}  // namespace

int16_t ListFontSize(int16_t size) {
  if (size <= 0) return kListFontDefaultSize;
  return std::min(size, kListFontMaxSize);
}

void SetListFont(int16_t fontId, int16_t size, bool relayout) {
  if (fontId == 0) {
    fontId = 1;
    size = kListFontDefaultSize;
  }
  gDefaultFontId = fontId;
  gDefaultFontSize = ListFontSize(size);
  UpdateDefaultFontInfo();
  SetTrackRowFont(kTrackRowExtra);
  SetTrackRowHeight(std::max(gTrackRowHeight, gStandardLineHeight));
  if (!relayout) return;
  LayoutEditorPanes();
  RedrawAll(1);
}

void SetListFontByName(ConstStr255Param name, int16_t size, bool relayout) {
  uint8_t length = name ? std::min<uint8_t>(name[0], kMaxListFontName) : 0;
  gListFontName[0] = length;
  if (length) std::memcpy(gListFontName + 1, name + 1, length);
  short font = 0;
  if (length) GetFNum(gListFontName, &font);
  SetListFont(font == 0 ? 1 : font, size, relayout);
}

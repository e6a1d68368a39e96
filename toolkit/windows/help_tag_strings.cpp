/*
 * Fills Mac help-tag records. The hot rectangle is gScratchRect converted from the current port's
 * local coordinates to global ones. The content is either a title and text pair of items from a
 * string list, or one literal Pascal title with no text.
 */
#include "toolkit/windows/help_tag_strings.h"

#include <cstring>

#include "platform/quickdraw/quickdraw.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

void SetHotRectFromScratch(HMHelpContentRec* tag) {
  Rect r = gScratchRect;
  // Point fields are vertical first, so the two corners are built separately and each is converted
  // on its own before the rectangle is put back together.
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  tag->absHotRect = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  tag->version = kMacHelpVersion;
  tag->tagSide = kHMDefaultSide;
}

}  // namespace

bool FillHelpTagFromStrings(HMHelpContentRec* tag, int16_t n, int16_t resId) {
  if (!tag || n < 0) return false;
  SetHotRectFromScratch(tag);
  for (int16_t k = 0; k < 2; ++k) {
    tag->content[k].contentType = kHMStringResContent;
    // For n = 2 the items are 5 (k = 0, the title) and 6 (k = 1, the text).
    tag->content[k].u.tagStringRes = HMStringResType{resId, int16_t(2 * n + 1 + k)};
  }
  return true;
}

void FillHelpTagFromText(HMHelpContentRec* tag, ConstStr255Param title) {
  SetHotRectFromScratch(tag);
  tag->content[kHMMinimumContentIndex].contentType = kHMPascalStrContent;
  std::memcpy(tag->content[kHMMinimumContentIndex].u.tagString, title, size_t(title[0]) + 1);
  tag->content[kHMMaximumContentIndex].contentType = kHMNoContent;
}

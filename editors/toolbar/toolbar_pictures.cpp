/*
 * Draws the tool bar's background picture, whose ID is the layout's pictureBase, inside the tool
 * bar rect. Outside the note and drum views it also draws the lane fields picture, which is wider
 * or narrower depending on whether the audio view is showing.
 */
#include "editors/toolbar/toolbar_pictures.h"

#include "editors/rulers/bar_ruler.h"
#include "editors/toolbar/toolbar_layout.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pictures.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

// The picture with its frame's top left at r's, shown only inside r and the port's clip.
void DrawPictureInside(int16_t id, const Rect& r) {
  PicHandle picture = GetPicture(id);
  Rect frame{};
  // Does nothing when the picture or its frame can't be had, or when r is empty.
  if (!picture || !GetPictureFrame(picture, &frame) || EmptyRect(&r)) return;
  OffsetRect(&frame, int16_t(r.left - frame.left), int16_t(r.top - frame.top));
  RgnHandle saved = NewRgn(), inside = NewRgn();
  GetClip(saved);
  RectRgn(inside, &r);
  // The clip becomes r intersected with the current clip. It is restored after drawing, and both
  // regions are disposed.
  SectRgn(inside, saved, inside);
  SetClip(inside);
  DrawPicture(picture, &frame);
  SetClip(saved);
  DisposeRgn(inside);
  DisposeRgn(saved);
}

}  // namespace

Rect GetLaneFieldsPictureRect(int16_t viewMode) {
  // The note and drum views get an empty rect, so DrawToolbarPictures skips the picture.
  if (IsNoteOrDrumView(viewMode)) return Rect{0, 0, 0, 0};
  Point o = GetToolbarOrigin();
  int16_t left = int16_t(o.h + kLaneFieldsPictureLeft), top = int16_t(o.v + kLaneFieldsPictureTop);
  int16_t width = viewMode == kAudioViewMode ? kAudioViewPictureWidth : kLaneFieldsPictureWidth;
  return Rect{top, left, int16_t(top + kLaneFieldsPictureHeight), int16_t(left + width)};
}

void DrawToolbarPictures() {
  DrawPictureInside(gEditorLayout.pictureBase, gEditorLayout.toolbar);
  Rect lane = GetLaneFieldsPictureRect(gCurrentViewMode);
  if (!EmptyRect(&lane)) DrawPictureInside(kLaneFieldsPictureId, lane);
}

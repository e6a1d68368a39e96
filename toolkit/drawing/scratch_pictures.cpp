/*
 * Draws a picture resource scaled into gScratchRect of the current port and returns its handle; id
 * 0 draws nothing and returns null.
 */
#include "toolkit/drawing/scratch_pictures.h"

#include "platform/quickdraw/pictures.h"
#include "toolkit/drawing/scratch_rect.h"

PicHandle DrawPictureInScratchRect(int16_t id) {
  if (id == 0) return nullptr;
  PicHandle picture = GetPicture(id);
  if (picture) DrawPicture(picture, &gScratchRect);
  return picture;
}

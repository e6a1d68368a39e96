/*
 * Builds and sets short length-prefixed strings for the track views. TruncatePStringToWidth
 * shortens a text by measuring each try with MeasurePString. FormatTrackLengthText and
 * DrawTrackLengthNumber show a track's length in bars, and SetControlTitleIfChanged sets a title
 * only when it differs. Truncation works from a private copy of the source, so dest may alias
 * source.
 */
#include "toolkit/drawing/track_text.h"

#include <cstring>

#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/drawing/text_drawing.h"
#include "song/conductor/conductor_map.h"
#include "song/model/track_length.h"

bool gTruncateWithThreeDots = true;

namespace {

// memmove because dest and source may be the same buffer; it copies the length byte plus every
// character.
void CopyPString(ConstStr255Param source, Str255 dest) {
  if (dest != source) std::memmove(dest, source, size_t(source[0]) + 1);
}

// Ends text (already cut to n characters) with the dots.
void AppendDots(Str255 text, uint8_t n) {
  // Writes at n+1..n+3, or at n+1 only, then sets the length byte. Callers keep n at or below 252,
  // so the result stays within 255.
  uint8_t at = n;
  if (gTruncateWithThreeDots) {
    for (int i = 0; i < 3; ++i) text[++at] = '.';
  } else {
    text[++at] = kEllipsisCharacter;
  }
  text[0] = at;
}

}  // namespace

void TruncatePStringToWidth(ConstStr255Param source, Str255 dest, int16_t width, int16_t mode) {
  CopyPString(source, dest);
  if (MeasurePString(dest) <= width) return;
  if (mode == kTruncateToFirstCharacter) {
    // Only the first character stays, with no dots; an empty string stays empty.
    dest[0] = dest[0] > 0 ? 1 : 0;
    return;
  }
  Str255 original;
  CopyPString(dest, original);
  // Capping at 252 leaves room for three dots within the 255-byte limit.
  uint8_t keep = original[0] > 252 ? 252 : original[0];  // room for three dots
  // Each try copies keep characters, adds the ending and measures the result, then drops one
  // character. For example, "Drums" gives "Drums...", then "Drum...", and so on. At keep 0 the
  // bare "..." is returned even if it is still wider than width.
  for (;;) {
    std::memcpy(dest + 1, original + 1, keep);
    AppendDots(dest, keep);
    if (keep == 0 || MeasurePString(dest) <= width) return;
    --keep;
  }
}

void SetControlTitleIfChanged(ControlRef control, ConstStr255Param title) {
  if (!control || !title) return;
  Str255 current;
  GetControlTitle(control, current);
  // The comparison covers title's length byte and characters, so a length difference is caught at
  // the first byte.
  if (std::memcmp(current, title, size_t(title[0]) + 1) != 0) SetControlTitle(control, title);
}

void FormatTrackLengthText(int32_t bars, Str255 text) {
  // Negative counts and counts above 9999 both show as "...".
  if (bars < 0 || bars > kMaxShownTrackBars) {
    text[0] = 3;
    text[1] = text[2] = text[3] = '.';
    return;
  }
  NumToString(bars, text);
}

void DrawTrackLengthNumber() {
  Str255 text;
  uint32_t length = GetTrackLength();
  // A length above 0x7fffffff is passed as -1, so it shows as "..." and GetTrackLengthBars is not
  // asked.
  FormatTrackLengthText(length > 0x7fffffff ? -1 : GetTrackLengthBars(), text);
  DrawPString(text);
}

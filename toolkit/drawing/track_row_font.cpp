/*
 * Fits the default text font's size so that its line height lies in the allowed row range, then
 * derives the track window's row height and several header heights from that one line height.
 * SetTrackRowFont writes all of these globals together, so a caller sees them change at once.
 * Alongside, one bar header icon is kept for the track rows' height. SetBarHeaderIcon releases the
 * previous copy before loading a new one, so gBarHeaderIcon holds at most one handle.
 */
#include "toolkit/drawing/track_row_font.h"

#include <algorithm>

#include "platform/memory/memory.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"

// Starting values that match a 12-pixel line (2*12+13 = 37, 3*12+21 = 57, 3*12+19 = 55) until
// SetTrackRowFont derives the first three.
int16_t gMarkerListHeaderHeight = 37;
int16_t gRemoteHeaderHeight = 57;
int16_t gEventListHeaderHeight = 55;
int16_t gPaneRulerHeight = 42;
// The empty icon: null family, its type, id and variant 0.
BarHeaderIcon gBarHeaderIcon = {Handle(), kBarHeaderIconType, 0, 0};

namespace {

constexpr int16_t kMinFontSize = 1;
constexpr int16_t kMaxFontSize = 127;
constexpr int16_t kMaxVariant = 8;
constexpr int16_t kLargeIconVariant = 4;

// Measures the default font at size; the line height is ascent + descent + leading.
int16_t LineHeightAt(int16_t size) {
  FontInfo info{};
  GetFontInfoFor(gDefaultFontId, size, 0, &info);
  return int16_t(info.ascent + info.descent + info.leading);
}

// One point at a time towards 5..23; a size at the end of the range stops the walk.
int16_t FitDefaultFontSize() {
  // The size is clamped to 1..127 first, so both walks start and stay inside that range.
  int16_t size = std::clamp(gDefaultFontSize, kMinFontSize, kMaxFontSize);
  int16_t line = LineHeightAt(size);
  while (line < kMinRowLineHeight && size < kMaxFontSize) line = LineHeightAt(++size);
  while (line > kMaxRowLineHeight && size > kMinFontSize) line = LineHeightAt(--size);
  // The fitted size is written back and gDefaultFontInfo is measured again, so other text drawing
  // uses the same font.
  gDefaultFontSize = size;
  UpdateDefaultFontInfo();
  return line;
}

}  // namespace

int16_t SetTrackRowFont(int16_t extra) {
  int16_t line = FitDefaultFontSize();
  if (AppWindow* track = GetWindowForKind(kTrackWindowKind); GetAppWindowRef(track)) UpdateWindowScrollers(track);
  gStandardLineHeight = int16_t(line + extra);
  gMarkerListHeaderHeight = int16_t(2 * line + 13);
  gRemoteHeaderHeight = int16_t(3 * line + 21);
  gEventListHeaderHeight = int16_t(3 * line + 19);
  gPaneTopMargin = int16_t(gPaneRulerHeight + 2 * line + 7);
  return line;
}

void ReleaseBarHeaderIcon() {
  if (gBarHeaderIcon.family) DisposeHandle(gBarHeaderIcon.family);
  gBarHeaderIcon = {Handle(), kBarHeaderIconType, 0, 0};
}

void SetBarHeaderIcon(int16_t rowHeight) {
  ReleaseBarHeaderIcon();
  // The subtraction is done in 32 bits before clamping to 0..8. A row 3 above kMinTrackRowHeight
  // gives variant 3 and the small icon; 9 above is clamped to 8 and takes the large one.
  int16_t variant = int16_t(std::clamp<int32_t>(rowHeight - kMinTrackRowHeight, 0, kMaxVariant));
  int16_t id = variant < kLargeIconVariant ? kSmallBarHeaderIcon : kLargeBarHeaderIcon;
  // The id and variant are recorded even when the resource is missing; the family then stays null.
  gBarHeaderIcon.id = id;
  gBarHeaderIcon.variant = variant;
  Handle res = GetResource(FourCC("icns"), id);
  if (!res) return;
  // HandToHand puts a new duplicate handle in copy, so the resource can be released and
  // gBarHeaderIcon owns its own copy. If the copy fails, the family stays null.
  Handle copy = res;
  if (HandToHand(&copy) == noErr) gBarHeaderIcon.family = copy;
  ReleaseResource(res);
}

/*
 * Creates and places the track window's two child-sequence buttons. CreateTrackSequenceButtons
 * loads any button that is not live from its CNTL resource, hides it, records the width the
 * resource gives, and sets its height. PlaceTrackSequenceButtons uses those recorded widths: it
 * moves the upper button to a header position and sets its visibility, then fits the lower button
 * into the bottom-left strip. The two calls share gButtonWidths, so placing the lower button
 * depends on its having been created first.
 */
#include "toolkit/windows/track_sequence_buttons.h"

#include <algorithm>

#include "toolkit/windows/app_windows.h"

ControlRef gTrackChildSequenceButtons[2] = {};

namespace {

// The strip left of the horizontal scroll bar.
constexpr int16_t kBottomStripHeight = 16;
// The widths the CNTLs give.
int16_t gButtonWidths[2] = {};

// A button counts as live only when it is non-null and its handle is still a valid control.
bool IsLive(ControlRef button) { return button && IsValidControlHandle(button); }

// Visibility is changed only when it differs, which avoids needless show and hide calls.
void ShowOrHide(ControlRef button, bool shown) {
  if (shown && !IsControlVisible(button)) ShowControl(button);
  if (!shown && IsControlVisible(button)) HideControl(button);
}

}  // namespace

void CreateTrackSequenceButtons() {
  WindowRef window = GetAppWindowRef(&gTrackWindowRecord);
  if (!window) return;
  for (int32_t k = 0; k < 2; ++k) {
    ControlRef& button = gTrackChildSequenceButtons[k];
    // A button that is already live is kept and only resized; a missing one is loaded again from
    // its resource.
    if (!IsLive(button)) button = GetNewControl(kTrackSequenceButtonIds[k], window);
    // When loading fails, the slot stays null and that button's recorded width is left unchanged.
    if (!button) continue;
    HideControl(button);
    Rect bounds{};
    GetControlBounds(button, &bounds);
    // The width is read before SizeControl, which keeps the width and changes only the height.
    gButtonWidths[k] = int16_t(bounds.right - bounds.left);
    SizeControl(button, gButtonWidths[k], kTrackSequenceButtonHeight);
  }
}

void PlaceTrackSequenceButtons(int16_t headerLeft, int16_t listWidth, bool shown) {
  WindowRef window = GetAppWindowRef(&gTrackWindowRecord);
  if (!window) return;
  Rect port{};
  GetWindowPortBounds(window, &port);
  // The upper button is placed independently; when it is missing, the lower one is still placed.
  if (ControlRef upper = gTrackChildSequenceButtons[0]; IsLive(upper)) {
    MoveControl(upper, headerLeft, kTrackSequenceButtonTop);
    ShowOrHide(upper, shown);
  }
  ControlRef lower = gTrackChildSequenceButtons[1];
  if (!IsLive(lower)) return;
  // The lower button is cut to the track list's width, clamped at zero, and hidden when no width
  // remains, even if shown is set.
  int16_t width = std::min<int16_t>(gButtonWidths[1], listWidth);
  MoveControl(lower, port.left, int16_t(port.bottom - kBottomStripHeight));
  SizeControl(lower, std::max<int16_t>(width, 0), kBottomStripHeight);
  ShowOrHide(lower, shown && width > 0);
}

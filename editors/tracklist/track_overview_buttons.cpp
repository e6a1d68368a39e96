/*
 * Draws and runs the overview's buttons and its bar.beat readout, all placed left of the
 * overview's origin. Button 0 opens the resolution pop-up, button 1 the snap pop-up, and button 2
 * selects all tracks. Button rectangles come from the OverviewFrame's originX, so drawing, hit
 * testing and pop-up placement share one geometry. A resolution choice sets gOverviewZoomShift and
 * rebuilds the event indexes, while a snap choice sets gOverviewSnapMode; both then redraw the
 * track window. UpdateOverviewReadout polls the mouse and redraws the readout only when the
 * snapped tick under it changes, which it tracks in a function-level value.
 */
#include "editors/tracklist/track_overview_buttons.h"

#include <algorithm>

#include "toolkit/drawing/screen_bounds.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "platform/text/pascal_strings.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/track_view_buttons.h"
#include "toolkit/windows/window_appearance.h"

namespace {

constexpr int16_t kButtonsTop = 0;
constexpr int16_t kReadoutWidth = 54;
constexpr int16_t kReadoutColour = 23;
constexpr int16_t kReadoutPanelText = 42, kReadoutPanel = 58;
// The same formula maps both ways: resolution 4 is item 5.
constexpr int16_t kResolutionItems = 9;  // the resolution is 9 - the item

// A small picture on each button: three bars (resolution), a row of grid ticks (snap), a
// filled box (all tracks).
void DrawButtonFace(int16_t n, const Rect& r) {
  // The face is inset 4 pixels on each side.
  const int16_t l = int16_t(r.left + 4), t = int16_t(r.top + 4), w = int16_t(r.right - r.left - 8);
  if (n == 0) {
    for (int16_t i = 0; i < 3; ++i) {
      // Three bars, 2 pixels tall and 3 apart, each 2 pixels shorter than the one above.
      Rect bar{int16_t(t + 3 * i), l, int16_t(t + 3 * i + 2), int16_t(l + w - 2 * i)};
      PaintRect(&bar);
    }
  } else if (n == 1) {
    MoveTo(l, int16_t(t + 7));
    LineTo(int16_t(l + w), int16_t(t + 7));
    // A tick every 3 pixels rises from the baseline at t + 7.
    for (int16_t x = l; x <= l + w; x = int16_t(x + 3)) {
      MoveTo(x, int16_t(t + 3));
      LineTo(x, int16_t(t + 7));
    }
  } else {
    Rect box{t, l, int16_t(t + 8), int16_t(l + w)};
    PaintRect(&box);
  }
}

void RunPopUpOf(int16_t list, int32_t marked, const OverviewFrame& f, int16_t n) {
  const Rect r = GetOverviewButtonRect(f, n);
  // The button shows pressed while the pop-up is open; the final invalidation redraws it released.
  DrawOverviewButtons(f, n);
  // The pop-up opens at the button's bottom-left corner, in global coordinates.
  Point at{r.bottom, r.left};
  LocalToGlobal(&at);
  BeginPopUpMenu();
  const int32_t count = CountStrListItems(list);
  for (int32_t i = 1; i <= count; ++i) {
    Str255 text;
    GetIndString(text, list, int16_t(i));
    AddPopUpItem(text);
  }
  if (marked >= 1 && marked <= count) MarkPopUpItem(marked - 1);
  // A choice needs a nonzero return and gPopUpChoice of 0 or more. The item counts from 1, and 0
  // means none.
  const bool chosen = PopUpMenuAtPoint(at.v, at.h, std::max<int32_t>(marked - 1, 0)) != 0 && gPopUpChoice >= 0;
  const int32_t item = chosen ? gPopUpChoice + 1 : 0;
  if (list == kOverviewResolutionTexts && item > 0) {
    gOverviewZoomShift = std::clamp(OverviewResolutionForItem(item), kMinOverviewZoomShift, kMaxOverviewZoomShift);
    RebuildEventIndexes();
  } else if (list == kOverviewSnapTexts && item > 0) {
    // Snap item n gives mode n - 1, held to 0..kOverviewSnapBar.
    gOverviewSnapMode = uint8_t(std::clamp<int32_t>(item - 1, 0, kOverviewSnapBar));
  }
  // The window is redrawn even on cancel.
  InvalidateTrackWindow();
}

}  // namespace

Rect GetOverviewButtonRect(const OverviewFrame& f, int16_t n) {
  // Button n sits n spacings right of the row's start, and the row lies left of originX -
  // kOverviewGap.
  const int16_t left = int16_t(f.originX - kOverviewGap - kOverviewButtonCount * kOverviewButtonSpacing + n * kOverviewButtonSpacing);
  return Rect{kButtonsTop, left, int16_t(kButtonsTop + kOverviewButtonSize), int16_t(left + kOverviewButtonSize)};
}

int16_t FindOverviewButton(Point local, const OverviewFrame& f) {
  for (int16_t n = 0; n < kOverviewButtonCount; ++n) {
    const Rect r = GetOverviewButtonRect(f, n);
    if (PtInRect(local, &r)) return n;
  }
  return -1;
}

void DrawOverviewButtons(const OverviewFrame& f, int16_t pressed) {
  for (int16_t n = 0; n < kOverviewButtonCount; ++n) {
    Rect r = GetOverviewButtonRect(f, n);
    // A button that would start left of the window is not drawn.
    if (r.left < 0) continue;
    // The pressed button is drawn inverted, with a black fill and a white face; every frame is
    // black.
    ForeColor(n == pressed ? whiteColor : blackColor);
    BackColor(n == pressed ? blackColor : whiteColor);
    EraseRect(&r);
    ForeColor(blackColor);
    FrameRect(&r);
    if (n == pressed) ForeColor(whiteColor);
    DrawButtonFace(n, r);
  }
  // The port is left black on white for the drawing that follows.
  ForeColor(blackColor);
  BackColor(whiteColor);
}

int16_t OverviewResolutionForItem(int32_t item) { return int16_t(kResolutionItems - item); }

int32_t OverviewItemForResolution(int16_t resolution) { return kResolutionItems - resolution; }

void RunOverviewButton(int16_t n, const OverviewFrame& f) {
  if (n == 0) {
    RunPopUpOf(kOverviewResolutionTexts, OverviewItemForResolution(gOverviewZoomShift), f, n);
  } else if (n == 1) {
    // The snap pop-up marks item mode + 1.
    RunPopUpOf(kOverviewSnapTexts, gOverviewSnapMode + 1, f, n);
  } else if (n == 2) {
    // Selects every track and keeps the selection in the song. Any n other than 0, 1 or 2 does
    // nothing.
    DrawOverviewButtons(f, n);
    SelectAllTracks();
    StoreSelectionInSong();
    InvalidateEditorWindow();
    InvalidateTrackWindow();
  }
}

Rect GetOverviewReadoutRect(const OverviewFrame& f) {
  // The readout spans kReadoutWidth up to kOverviewGap left of the origin, over the ruler's
  // height.
  const int16_t right = int16_t(f.originX - kOverviewGap);
  return Rect{kOverviewRulerTop, int16_t(right - kReadoutWidth), kOverviewRulerBottom, right};
}

void DrawOverviewReadout(const OverviewFrame& f, int32_t tick) {
  Rect r = GetOverviewReadoutRect(f);
  // Nothing is drawn when the readout would start left of the window or there is no song.
  if (r.left < 0 || !gCurrentSong) return;
  // Panel fill chooses the panel background and colour index 42; otherwise it is white with index
  // 23.
  const bool panel = (gEditorLayout.flags & kLayoutPanelFill) != 0;
  if (panel) SetPanelBackColor(kReadoutPanel);
  else BackColor(whiteColor);
  EraseRect(&r);
  ForeColor(blackColor);
  FrameRect(&r);
  int32_t bar = 0, beat = 0, within = 0;
  // The tick is held to at least 1. Bar and beat count from 0 but are shown from 1, so bar 3, beat
  // 0 reads "4.1".
  TickToBarBeatTick(std::max(tick, 1), &bar, &beat, &within);
  Str255 text, part;
  NumToString(bar + 1, text);
  AppendPChar(text, '.');
  NumToString(beat + 1, part);
  PLstrcat(text, part);
  SetForeColorIndex(panel ? kReadoutPanelText : kReadoutColour);
  SetSmallTextFont();
  MoveTo(int16_t(r.left + 4), int16_t(r.bottom - 4));
  DrawString(text);
  RestoreDefaultTextFont();
  ForeColor(blackColor);
  BackColor(whiteColor);
}

void UpdateOverviewReadout() {
  // Starts at -1, so the first hover always draws.
  static int32_t shownTick = -1;
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!GetAppWindowRef(w) || !gCurrentSong) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  const OverviewFrame f = GetOverviewFrame();
  Point mouse{};
  GetMouse(&mouse);
  // Only the overview's area counts, excluding the scroll bar; elsewhere the readout keeps its
  // last value.
  if (mouse.h >= f.originX && mouse.h < f.right - kOverviewScrollBarWidth && mouse.v >= 0 && mouse.v < f.bottom) {
    const int32_t tick = OverviewSnappedTickAtX(mouse.h, f);
    if (tick != shownTick) {
      struct Readout {
        OverviewFrame f;
        int32_t tick;
      } readout{f, tick};
      // The lambda captures nothing, so it converts to a plain function pointer; the frame and
      // tick travel through the void pointer.
      DrawWithDeviceLoop([](void* arg) {
        const Readout* r = static_cast<const Readout*>(arg);
        DrawOverviewReadout(r->f, r->tick);
      }, &readout);
    }
    shownTick = tick;
  }
  if (saved) SetPort(saved);
}

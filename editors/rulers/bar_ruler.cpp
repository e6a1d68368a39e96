/*
 * Lays out the main editor's tool bar, marker strip and bar ruler, and draws and hit-tests the
 * ruler. DrawBarRuler walks the bars from the left edge, bringing each bar's meter into
 * gConductorState, and frames a label per bar, or per BarsPerLabel bars at the wide levels, with
 * beat ticks along its bottom. A label shows the bar number, or the time when the time code source
 * answers true. HitTestBarLabel finds the label box under a click, sized as if every digit were an
 * 8, with its lower right corner cut off.
 */
#include "editors/rulers/bar_ruler.h"

#include <algorithm>

#include "editors/panes/grid_lines.h"
#include "editors/panes/pane_colours.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "sequencer/clock/time_code_format.h"
#include "base/position_formats.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

EditorLayout gEditorLayout;

namespace {

constexpr int32_t kToolbarLend = 4;  // the ruler is line + 4 high

// From this level on, only every step-th bar gets a label spanning step bars, with a tick at each
// bar start instead of each beat.
constexpr int32_t kUnlabelledZoom = 7;
constexpr int16_t kBeatTickHeight = 4;
constexpr int16_t kLabelTextInset = 2;
// A click whose horizontal plus vertical distance from the label box's bottom right corner is at
// most 10 misses the label.
constexpr int16_t kPennantCut = 10;
constexpr int16_t kSongEndGap = 2;
constexpr int16_t kSmallFontSize = 12;
constexpr uint8_t kSubframeDigits = 3;  // ".ss" dropped from a time label

TimeCodeDisplayProc gTimeCodeSource = nullptr;

// Digits of number, with negatives counted as 0: 1234 gives 4, and -5 gives 1.
int32_t DecimalDigits(int32_t number) {
  int32_t n = 1;
  for (uint32_t v = uint32_t(std::max(number, 0)); v >= 10; v /= 10) ++n;
  return n;
}

void TimeLabel(int32_t tick, Str255 text) {
  TimeCodeFields f;
  FormatTimeFromStart(TickToTime(tick), &f);
  FormatSmpteTime(text, f.hours, f.minutes, f.seconds, f.frames, f.subframes);
  text[0] = uint8_t(text[0] > kSubframeDigits ? text[0] - kSubframeDigits : 0);
}

// The tick at which bar starts, leaving the walk's meter in gConductorState alone.
int32_t BarStart(int32_t bar) {
  ConductorState state;
  return BarToTickInSong(gCurrentSong, &state, bar);
}

// The beat ticks of a label: one per beat, or one per bar the label spans.
void DrawBeatTicks(int32_t bar, int32_t tick, int32_t span, int32_t rightTick, int16_t bottom) {
  bool perBar = gZoomLevel >= kUnlabelledZoom;
  // With 4 beats a bar, ticks fall at tick, tick + beat, tick + 2 beats and tick + 3 beats; any
  // past rightTick are not drawn.
  int32_t count = perBar ? span : gConductorState.beatsPerBar;
  int32_t beat = std::max(gConductorState.ticksPerBeat, 1);
  for (int32_t k = 0; k < count; ++k) {
    int32_t t = perBar ? (k == 0 ? tick : BarStart(bar + k)) : OffsetTick(tick, int64_t(k) * beat);
    if (t > rightTick) break;
    int16_t x = TickToClampedPixel(t);
    MoveTo(x, int16_t(bottom - kBeatTickHeight));
    LineTo(x, int16_t(bottom - 1));
  }
}

void DrawBarLabel(int32_t bar, int32_t tick, int32_t span, int32_t leftTick, const Rect& strip) {
  int16_t x = TickToClampedPixel(tick);
  // The frame ends at the next labelled bar, one pixel wider so that adjacent frames share a
  // border, and stops at the strip's right.
  int16_t end = TickToClampedPixel(span == 1 ? OffsetTick(tick, gConductorState.ticksPerBar) : BarStart(bar + span));
  Rect frame{strip.top, x, strip.bottom, int16_t(std::min<int32_t>(end + 1, strip.right))};
  FrameRect(&frame);
  Rect label = frame;
  // When the bar begins off screen, the text starts at the left edge, so a partly scrolled label
  // stays readable.
  label.left = std::max(x, TickToClampedPixel(leftTick));
  Str255 text;
  if (IsTimeCodeDisplay()) TimeLabel(tick, text);
  else FormatNumberZeroPadded(text, bar + 1, 0);
  DrawCounterLabel(text, label);
}

}  // namespace

void LayoutEditorToolbar(const Rect& window) {
  int16_t line = gStandardLineHeight;
  // The margin is reckoned from the font's line, the strips from the standard line, which may
  // be a few pixels taller: the tool bar takes back up to kToolbarLend pixels from the ruler
  // so that its buttons fit, the ruler keeping at least one line.
  int32_t bottom = gPaneTopMargin - 2 * line - 5;
  // If the tool bar needs 3 more pixels to reach kToolbarFullHeight it gets 3, if it needs 10 it
  // gets only 4, and if it needs none it gets 0.
  bottom += std::clamp<int32_t>(window.top + kToolbarFullHeight - bottom, 0, kToolbarLend);
  gEditorLayout.toolbar = Rect{window.top, window.left, int16_t(bottom),
                               int16_t(std::min<int32_t>(window.right, window.left + kToolbarWidth))};
  gEditorLayout.originY = window.top;
  gEditorLayout.originX = 0;
}

Rect GetMarkerStripRect(int16_t right) {
  int16_t top = int16_t(gEditorLayout.toolbar.bottom - 1);
  return Rect{top, gEditorLayout.toolbar.left, int16_t(top + gStandardLineHeight + 3), right};
}

Rect GetMainRulerRect(int16_t right) {
  // The ruler starts one pixel above the marker strip's bottom and runs down to the panes' top
  // margin.
  int16_t top = int16_t(GetMarkerStripRect(right).top + gStandardLineHeight + 2);
  return Rect{top, gTimelineFrame.originX, gPaneTopMargin, right};
}

void SetTimeCodeDisplaySource(TimeCodeDisplayProc proc) { gTimeCodeSource = proc; }

bool IsTimeCodeDisplay() { return gTimeCodeSource && gTimeCodeSource(); }

int16_t SizeCounterBox(Rect* rect, int32_t number) {
  Str255 eights;
  int32_t n = DecimalDigits(number);
  eights[0] = uint8_t(n);
  std::fill(eights + 1, eights + 1 + n, uint8_t('8'));
  int16_t w = StringWidth(eights);
  // The width of n eights plus a quarter: three digits at 7 pixels each give 21, so right = left +
  // 26.
  rect->right = int16_t(std::min<int32_t>(rect->left + w + w / 4, kQDCoordLimit));
  return w;
}

void DrawCounterLabel(ConstStr255Param text, const Rect& rect) {
  FontInfo info;
  GetFontInfo(&info);
  int16_t baseline = int16_t(rect.bottom - info.descent - (info.ascent + info.descent <= kSmallFontSize ? 1 : 0));
  MoveTo(int16_t(rect.left + kLabelTextInset), baseline);
  DrawString(text);
}

void DrawBarRuler(int16_t top, int32_t firstBar, int32_t leftTick, int32_t rightTick, int16_t bottom, int16_t right) {
  Handle map = gCurrentSong ? SongHeaderView(gCurrentSong).ConductorMap() : Handle();
  if (!map) return;
  // The map is locked while the meter walk reads through it; its previous state is restored at the
  // end.
  int8_t state = HGetState(map);
  HLock(map);
  Rect strip{top, gTimelineFrame.originX, bottom, right};
  ClipRect(&strip);
  SetRulerPen();
  TextMode(srcOr);
  int32_t step = BarsPerLabel(gZoomLevel), limit = GetTimelineBarLimit();
  int32_t bar = std::max(firstBar, 0), tick = BarToTick(bar);
  uint8_t* record = SeekMeterChangeAt(tick, &gConductorState);
  for (; bar < limit && tick <= rightTick; ++bar) {
    // The meter in force at tick comes into gConductorState before the bar is drawn, so the label
    // and its beat ticks use that bar's meter.
    record = AdvanceMeterChange(record, &gConductorState, tick);
    bool labelled = gZoomLevel < kUnlabelledZoom || bar % step == 0;
    int32_t span = gZoomLevel < kUnlabelledZoom ? 1 : step;
    if (labelled) {
      DrawBarLabel(bar, tick, span, leftTick, strip);
      DrawBeatTicks(bar, tick, span, rightTick, bottom);
    }
    int32_t next = OffsetTick(tick, std::max(gConductorState.ticksPerBar, 1));
    // When the tick no longer advances, the loop ends rather than repeat the same bar.
    if (next == tick) break;
    tick = next;
  }
  int16_t end = TickToClampedPixel(tick);
  // Only a walk that reached the bar limit, with that end in view, draws the end line, 2 pixels
  // right of the last bar and 2 below the strip.
  if (bar >= limit && end <= right) {
    MoveTo(ClampToQDRange(end + kSongEndGap), top);
    LineTo(ClampToQDRange(end + kSongEndGap), int16_t(bottom + 2));
  }
  TextFace(normal);
  TextMode(srcOr);
  HSetState(map, state);
}

void DrawMainRuler() {
  int16_t right = GetMainWindowRight();
  Rect ruler = GetMainRulerRect(right);
  if (ruler.bottom <= ruler.top || ruler.right <= ruler.left) return;
  EraseRect(&ruler);
  DrawBarRuler(ruler.top, TickToBar(gTimelineLeftTick), gTimelineLeftTick, GetTimelineRightTick(), ruler.bottom,
               right);
  // Undoes the strip clip that DrawBarRuler set.
  ClipToPortBounds();
}

uint8_t HitTestRuler(Point mouse) {
  Rect ruler = GetMainRulerRect(GetMainWindowRight());
  // Every call sets gClickInRuler, so a miss clears it.
  gClickInRuler = PtInRect(mouse, &ruler) ? 1 : 0;
  if (gClickInRuler) HitTestBarLabel(XToTime(mouse.h), mouse);
  return gClickInRuler;
}

uint8_t HitTestBarLabel(int32_t tick, Point mouse) {
  gBarLabelHit = 0;
  if (IsTimeCodeDisplay() || !gCurrentSong) return 0;
  int32_t bar = TickToBar(tick), step = BarsPerLabel(gZoomLevel);
  // A click falls to its labelled bar: with a step of 4, bar 10 becomes 8.
  if (step > 1) bar -= bar % step;
  Rect ruler = GetMainRulerRect(GetMainWindowRight());
  Rect box{ruler.top, TickToClampedPixel(BarToTick(bar)), ruler.bottom, 0};
  SizeCounterBox(&box, bar + 1);
  bool inBox = PtInRect(mouse, &box);
  bool cut = (box.right - mouse.h) + (box.bottom - mouse.v) <= kPennantCut;
  gBarLabelHit = inBox && !cut ? 255 : 0;
  return gBarLabelHit;
}

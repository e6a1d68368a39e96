// The track window's overview axis: one strip per track row right of the meters, one pixel
// for 1 << gOverviewZoomShift ticks from gOverviewLeftTick, the bar ruler and the marker band
// above the strips; pixels to ticks, rows and bars and back.
#pragma once

#include <cstdint>

// The tick at the strips' left edge (at least 1).
extern int32_t gOverviewLeftTick;
// The strips' gap right of the meter column.
constexpr int16_t kOverviewGap = 6;
// The marker band (0..15) and the ruler (16..31) above the rows; the scroll bar's width at the right.
constexpr int16_t kOverviewRulerTop = 16;
constexpr int16_t kOverviewRulerBottom = 31;
constexpr int16_t kOverviewScrollBarWidth = 15;
// Coordinates outside QuickDraw's range are drawn here, off the visible area.
constexpr int16_t kOverviewOffscreen = 16384;

struct OverviewFrame {
  int16_t originX = 0;    // the x of gOverviewLeftTick
  int16_t right = 0;      // the window's right edge
  int16_t rowTop = 31;    // the y of the first row shown
  int16_t rowHeight = 16;
  int32_t firstRow = 0;   // the first track shown
  int16_t shift = 0;      // one pixel is 1 << shift ticks
  int32_t leftTick = 1;
  int16_t bottom = 0;     // the content's bottom edge
};

// The track window's overview frame (zeroes without the window).
OverviewFrame GetOverviewFrame();

int16_t OverviewTickToX(int64_t tick, const OverviewFrame& f);
// The tick at x, at least 1 (1 for any x left of the origin).
int32_t OverviewXToTick(int32_t x, const OverviewFrame& f);
// The tick at the strips' right edge (left of the scroll bar), at least 1.
int32_t OverviewRightTick(const OverviewFrame& f);
int16_t OverviewRowTop(int32_t track, const OverviewFrame& f);
// The track row at y (may lie outside 0..47: the callers clamp).
int32_t OverviewTrackAtY(int32_t y, const OverviewFrame& f);
// The x of an event index entry's scaled time (the index keeps times shifted by the zoom).
int16_t OverviewIndexToX(uint32_t scaled, const OverviewFrame& f);
// The nearest bar line of the current song: the next bar once past half the bar.
int32_t SnapOverviewTickToBar(int32_t tick);

// How the overview's mouse snaps a tick (the second corner button's pop-up): 0 not at all,
// 1 down to a sixteenth within the bar, 2 to an eighth, 3 to a beat (a quarter), 4 to the
// nearest bar line.
enum : uint8_t { kOverviewSnapNone = 0, kOverviewSnapFirst = 1, kOverviewSnapHalfSecond = 2,
                 kOverviewSnapSecond = 3, kOverviewSnapBar = 4 };
// The preferences' layout block keeps it (gWindowLayout.trackOverview).
extern uint8_t& gOverviewSnapMode;
// The two snap lengths of the current song: a sixteenth and a quarter (at least 1 tick).
int32_t OverviewFirstSnapLength();
int32_t OverviewSecondSnapLength();
// The tick snapped by gOverviewSnapMode (modes 1..3 down to a multiple of the length counted
// from the bar's start), at least 1.
int32_t SnapOverviewTick(int32_t tick);
// The tick under x, snapped.
int32_t OverviewSnappedTickAtX(int32_t x, const OverviewFrame& f);

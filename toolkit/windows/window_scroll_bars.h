// The scroll bars a window record owns. Each call takes the record, a ControlRef that wins
// when non-null, and which bar: horizontal true, vertical false.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"
#include "toolkit/windows/app_windows.h"

// Makes a control from 'CNTL' id in the record's window and keeps it in the record's bar
// (horizontal or vertical) and in *global when given; the action procedure becomes its
// reference and its own action, which a click on the control is tracked with. Null, nothing
// stored, when the window or the resource is missing.
ControlRef NewAppWindowControl(AppWindow* w, int16_t id, bool horizontal, ControlRef* global,
                               ControlActionUPP action);
// The action procedure kept as the control's reference; null for none.
ControlActionUPP GetAppWindowControlAction(ControlRef control);

void SetWindowScrollValue(const AppWindow* w, ControlRef control, bool horizontal, int16_t value);
int16_t GetWindowScrollValue(const AppWindow* w, ControlRef control, bool horizontal);
void SetWindowScrollMaximum(const AppWindow* w, ControlRef control, bool horizontal, int16_t value);
int16_t GetWindowScrollMaximum(const AppWindow* w, ControlRef control, bool horizontal);
void SetWindowScrollMinimum(const AppWindow* w, ControlRef control, bool horizontal, int16_t value);
// View size amount + 16, only with an Appearance Manager of version 0x0110 or later.
void SetWindowScrollViewSize(const AppWindow* w, ControlRef control, bool horizontal, int32_t amount);
// Activates on bit 0 of flags, else deactivates.
void SetWindowScrollEnabled(const AppWindow* w, ControlRef control, bool horizontal, int32_t flags);

int16_t GetInstrumentScrollValue();
void SetInstrumentScrollValue(int16_t value);
int16_t GetTrackWindowVScroll();
int16_t GetTrackWindowHScroll();
// Sets the value again so that it is clamped to a changed range.
void ReclampControlValue(ControlRef control);

// How far a click on a bar's part moves it: -1 and +1 for the arrows, -page and +page for the
// page areas, 0 for any other part (the thumb).
int32_t ScrollPartStep(ControlPartCode part, int32_t page);

// The list windows' vertical range: maximum = max(0, count - visible rows), view size =
// visible rows.
void SetListScrollRange(ControlRef control, int32_t count, int16_t visibleRows);
// A range beyond 32767 is kept by steps of scale = ceil(range / 32767) rows; 1 otherwise.
int32_t ScrollRangeScale(int32_t range);
// The event and conductor lists' range by scaled steps; returns the scale. The row a value
// stands for is value x scale. A range of exactly 32768 rows, one more than a bar counts up
// to, is kept one row a step in the bar's negative half (minimum -32768, maximum 0): the
// scale is then kNegatedRowScale and the bar's value is the negated row.
constexpr int32_t kNegatedRowScale = -1;
int32_t SetEventListScrollRange(ControlRef control, int32_t count, int16_t visibleRows);
// The row a list's bar shows at the top, and the bar set to show a row (clamped to its range;
// rows between two steps go to the step before), by the scale the range gave.
int32_t GetScrollBarRow(ControlRef control, int32_t scale);
void SetScrollBarRow(ControlRef control, int32_t scale, int32_t row);
// Rows one step of the bar moves.
int32_t ScrollBarStepRows(int32_t scale);
// The bar's value that stands for a row (unclamped).
int32_t ScrollBarValueForRow(int32_t scale, int32_t row);
// How a list window scrolls by its bar: its top row, the song-position marker taken off before
// a scroll, the top row set (the bar and whatever the list keeps), the drawn rows moved one
// line (+1: the list moved down a row), all rows drawn.
struct ListScrollProcs {
  int32_t (*topRow)();
  void (*eraseMarker)();
  void (*setTopRow)(int32_t row);
  void (*shiftRows)(int32_t moved);
  void (*drawRows)();
};
// The list windows' scroll parts (20 line up, 21 line down, 22 page up, 23 page down, 129 the
// thumb): a line is lineRows rows, a page the visible rows less one in whole lines; the top
// row is set and a line that moved one row shifts the drawn rows, any other move or the
// thumb draws them all. Nothing for another part or when the top row stays.
void ScrollListByPart(int16_t part, int32_t lineRows, int32_t visibleRows, const ListScrollProcs& procs);

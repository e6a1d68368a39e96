/*
 * Maps a point in the event list window to a pair of help strings and fills a help tag from them.
 * GetEventListHelpPair turns the point into a row and a column and picks the pair from the row's
 * event kind and the column. GetEventListHelpTag repeats that lookup to bound the hot rectangle to
 * the cell under the point.
 */
#include "editing/event_list/event_list_help_tags.h"

#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "song/events/seq_event.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/help_tag_strings.h"

namespace {

// Tag numbers used by PairForKind; each selects a title and text pair in the help strings.
constexpr int16_t kNoTag = -1;
constexpr int16_t kValueTag = 19;
constexpr int16_t kControllerTagOffset = 10;
constexpr int16_t kTimeCodeTagOffset = 14;
constexpr int16_t kNamedControllerTag = 18;

// The first column whose right edge lies beyond h; -1 past the last.
int16_t ColumnUnder(int16_t h) {
  // Relies on the column right edges rising from left to right.
  for (int16_t c = 0; c < kEventListColumnCount; ++c)
    if (gEventListState.columnRight[c] > h) return c;
  return -1;
}

int16_t PairForKind(const uint8_t* event, int16_t column) {
  uint8_t kind = SeqEventKind(event);
  // In time code the hours, minutes and seconds have tags of their own; frames and subframes
  // take those of columns 4 and 5.
  if (gEventListState.timeCode && column >= kEventListHoursColumn && column <= kEventListTickColumn)
    return int16_t(column + kTimeCodeTagOffset);
  // Notes, and any kind's columns left of the first data column, use the column's own tag.
  if (kind == kKindNote || column < kEventListData1Column) return column;
  if (kind == kKindPolyPressure) return column == kEventListData1Column ? column : kValueTag;
  // A named controller must be tested before the plain controller case, which would otherwise
  // catch it.
  if (kind == kKindController && IsEventListNamedController(event))
    return column <= kEventListData3Column ? kNamedControllerTag : kValueTag;
  if (kind == kKindController)
    return column <= kEventListData3Column ? int16_t(column + kControllerTagOffset) : kNoTag;
  return kValueTag;
}

}  // namespace

int16_t GetEventListHelpPair(Point local) {
  EventListGeometry g = GetEventListGeometry();
  // A non-positive line height yields no tag, which also guards the division below.
  if (local.v < g.listTop || g.lineHeight <= 0) return kNoTag;
  int32_t row = (local.v - g.listTop) / g.lineHeight;
  if (row >= CountVisibleEventListRows()) return kNoTag;
  const uint8_t* event = EventAtRow(row);
  int16_t column = ColumnUnder(local.h);
  // Rows with no event, a record of time 0, or a point right of every column give no tag.
  if (!event || SeqEventTime(event) == 0 || column < 0) return kNoTag;
  return PairForKind(event, column);
}

bool GetEventListHelpTag(Point local, HMHelpContentRec* tag) {
  int16_t pair = GetEventListHelpPair(local);
  if (pair < 0) return false;
  EventListGeometry g = GetEventListGeometry();
  // A non-negative pair implies a positive line height and a column found, so the row and column
  // recomputed here are valid.
  int32_t row = (local.v - g.listTop) / g.lineHeight;
  int16_t column = ColumnUnder(local.h);
  gScratchRect = GetEventListRowRect(row);
  gScratchRect.left = gEventListState.columnLeft[column];
  gScratchRect.right = gEventListState.columnRight[column];
  return FillHelpTagFromStrings(tag, pair, kEventListHelpStrings);
}

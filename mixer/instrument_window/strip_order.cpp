/*
 * Reorders the instrument table by dragging the selected strips sideways in the instrument window.
 * DragSelectedStrips follows the mouse while the button is down, with an XOR outline of the
 * selected strips, and scrolls the window when the pointer leaves the strip columns. On release it
 * turns the drop point into a display position and calls MoveSelectedInstrumentsTo. That function
 * runs MoveStep through RunInstrumentTableStep, which builds the new order with
 * OrderWithSelectionAt, rewrites the records in that order and renumbers references to the old
 * indices.
 */
#include "mixer/instrument_window/strip_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/strip_values.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "base/event_records.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/output_bindings.h"
#include "song/model/window_redraw.h"

namespace {

constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr uint32_t kScrollPause = 6;  // ticks between two scroll steps of a drag

bool IsHidden(int32_t i) { return GetInstrumentRecord(i)[kInstNoDisplayNumber] != 0; }

// The new order (order[new] = old): the instruments left in place keep their order, and the
// selected ones follow the first `position` shown ones of them.
std::vector<int32_t> OrderWithSelectionAt(int32_t position) {
  std::vector<int32_t> order, block;
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (IsStripSelected(i)) block.push_back(i);
  int32_t shownBefore = 0;
  bool placed = false;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    if (IsStripSelected(i)) continue;
    // The block goes just before the first shown unselected instrument that has position shown
    // ones ahead of it, so hidden ones in between stay ahead of the block. Example: five shown
    // instruments, 1 selected, position 3 give 0, 2, 3, 1, 4; a position past the end appends the
    // block.
    if (!placed && !IsHidden(i) && shownBefore >= position) {
      order.insert(order.end(), block.begin(), block.end());
      placed = true;
    }
    order.push_back(i);
    if (!IsHidden(i)) ++shownBefore;
  }
  if (!placed) order.insert(order.end(), block.begin(), block.end());
  return order;
}

int32_t MoveStep(void* context) {
  const int32_t count = gInstrumentCount;
  std::vector<int32_t> order = OrderWithSelectionAt(*static_cast<int32_t*>(context));
  std::vector<int32_t> newIndex(size_t(count), 0);
  bool moved = false;
  // newIndex is the inverse map, newIndex[old] = new. The reference renumbering and the current
  // instrument both need it.
  for (int32_t n = 0; n < count; ++n) {
    newIndex[size_t(order[size_t(n)])] = n;
    moved |= order[size_t(n)] != n;
  }
  if (!moved) return 1;
  // The records are copied out first because writing them back in place would overwrite records
  // not yet read; the copy takes count records from record 0 onward as one block.
  std::vector<uint8_t> records(size_t(count) * kInstrumentSize);
  std::memcpy(records.data(), GetInstrumentRecord(0), records.size());
  for (int32_t n = 0; n < count; ++n)
    std::memcpy(GetInstrumentRecord(n), &records[size_t(order[size_t(n)]) * kInstrumentSize], kInstrumentSize);
  RenumberInstrumentReferencesForOrder(newIndex.data(), count);
  if (gCurrentInstrument >= 0 && gCurrentInstrument < count) gCurrentInstrument = newIndex[size_t(gCurrentInstrument)];
  RebuildLinkGroups();
  RebuildInstrumentState();
  return 1;
}

int16_t LastStripRight() {
  int16_t right = kStripColumnLeft;
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (IsStripShown(i)) right = std::max<int16_t>(right, int16_t(GetStripLeft(i) + gInstrumentStripWidth));
  return right;
}

// The outline of the selected strips' names and bodies, moved by dh.
void FrameSelection(int16_t dh) {
  int32_t saved = gCurrentInstrument;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    if (!IsStripSelected(i) || !IsStripShown(i)) continue;
    gCurrentInstrument = i;
    // StripRect works on gCurrentInstrument and leaves its rectangle in gScratchRect, hence the
    // temporary switch.
    StripRect();
    Rect r = gScratchRect;
    OffsetRect(&r, dh, 0);
    FrameRect(&r);
  }
  gCurrentInstrument = saved;
}

}  // namespace

bool MoveSelectedInstrumentsTo(int32_t position) {
  if (gInstrumentCount <= 0 || CountFlaggedInstruments(7) == 0) return false;
  // A negative position counts as the first one.
  position = std::max(position, 0);
  RunInstrumentTableStep(MoveStep, &position);
  InvalidateInstrumentWindow();
  InvalidateTrackWindow();
  return true;
}

void DragSelectedStrips() {
  const int16_t startH = gLastMousePoint.h;
  // Positions are display orders: the window may scroll while the strips are dragged.
  const int32_t startPosition =
      (startH - kStripColumnLeft) / std::max<int16_t>(gInstrumentStripWidth, 1) + GetInstrumentScrollValue();
  // In XOR mode a second drawing of the same outline erases it, so every change draws the old
  // offset once and the new one once.
  PenMode(patXor);
  PenPat(&kGray);
  int16_t dh = 0;
  FrameSelection(dh);
  Point mouse = gLastMousePoint;
  uint32_t nextScroll = 0;
  while (StillDown()) {
    GetMouse(&mouse);
    int16_t now = int16_t(mouse.h - startH);
    // Outside the columns the window scrolls one strip toward the pointer, at most once every
    // kScrollPause ticks. The outline is erased before the redraw and drawn again after it.
    if ((mouse.h < kStripColumnLeft || mouse.h > LastStripRight()) && TickCount() >= nextScroll) {
      nextScroll = TickCount() + kScrollPause;
      int16_t step = mouse.h < kStripColumnLeft ? -1 : 1;
      FrameSelection(dh);
      SetInstrumentScrollValue(int16_t(GetInstrumentScrollValue() + step));
      RedrawAppWindow(GetWindowForKind(kInstrumentWindowKindId));
      FrameSelection(dh);
    }
    if (now == dh) continue;
    FrameSelection(dh);
    dh = now;
    FrameSelection(dh);
  }
  FrameSelection(dh);
  PenNormal();
  // Releasing left of the strip column cancels the move.
  if (mouse.h < kStripColumnLeft) return;
  // Example: column left 100, width 40, scroll value 2, release at h 190 gives 90 / 40 + 2 = 4.
  // The max with 1 avoids a division by zero.
  int32_t position =
      (mouse.h - kStripColumnLeft) / std::max<int16_t>(gInstrumentStripWidth, 1) + GetInstrumentScrollValue();
  if (position == startPosition) return;
  MoveSelectedInstrumentsTo(position);
}

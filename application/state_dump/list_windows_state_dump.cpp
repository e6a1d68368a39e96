/*
 * Appends the conductor list and marker list sections; each is skipped while its window is hidden.
 * The conductor section writes a summary, then each header field's text and rectangle, the insert
 * button, and the insert pop-up's items where its menu would open. After those come the repeat
 * box, the column bounds shared with the event list, and each visible row formatted like an event
 * list row. The marker section writes a summary, the pop-up's rectangle and one row per visible
 * marker.
 */
#include "application/state_dump/list_windows_state_dump.h"

#include <algorithm>

#include "editing/conductor_list/conductor_list_edit.h"
#include "editing/conductor_list/conductor_list_header.h"
#include "editing/conductor_list/conductor_list_rows.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_state.h"
#include "editing/marker_list/marker_list_rows.h"
#include "editing/marker_list/marker_list_window.h"
#include "editors/rulers/bar_ruler.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "song/conductor/markers.h"
#include "toolkit/windows/app_windows.h"

namespace {

std::string Text(const unsigned char* cell) { return std::string(reinterpret_cast<const char*>(cell + 1), cell[0]); }

// Printed in left, top, right, bottom order.
std::string RectText(const Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
}

// The insert pop-up's items where its menu opens (the title over the pop-up), in screen
// coordinates.
void AppendConductorInsertItems(std::string* out) {
  ControlRef popUp = GetConductorInsertPopUp();
  MenuRef menu = popUp ? GetControlPopupMenuHandle(popUp) : nullptr;
  // Without a pop-up or its menu, no item lines are written.
  if (!menu) return;
  Rect bounds;
  GetControlBounds(popUp, &bounds);
  Point at{bounds.top, bounds.left};
  // Converts the control's top-left corner from its owning window's port to global coordinates.
  QDLocalToGlobalPoint(GetWindowPort(GetControlOwner(popUp)), &at);
  // The control's value picks the item the open menu lines up with the title. Values below 1 fall
  // back to item 1.
  Point topLeft = GetPopUpMenuTopLeft(menu, at.v, at.h, int16_t(std::max<int32_t>(GetControl32BitValue(popUp), 1)));
  for (MenuItemIndex item = 1; item <= CountMenuItems(menu); ++item) {
    Rect r;
    GetMenuItemBoundsAt(menu, topLeft, item, &r);
    Str255 text;
    GetMenuItemText(menu, item, text);
    *out += "conductorinsertitem " + std::to_string(item) + " " + RectText(r) + " " + Text(text) + "\n";
  }
}

void AppendConductorList(std::string* out) {
  if (!IsAppWindowVisible(GetWindowForKind(kConductorListKind))) return;
  ConductorListGeometry g = GetConductorListGeometry();
  int32_t visible = CountVisibleConductorListRows(), top = GetConductorListTopRow();
  *out += "conductorlist " + std::to_string(visible) + " " + std::to_string(top) + " " +
          std::to_string(CountConductorListRows()) + " " + std::to_string(g.listTop) + " " +
          std::to_string(g.lineHeight) + " " + (gConductorListEdit.open ? "1" : "0") + "\n";
  // Walks the header views from numerator to mode inclusive; g.field is indexed by view.
  for (int16_t view = kConductorHeaderNumerator; view <= kConductorHeaderMode; ++view) {
    Str255 text;
    GetConductorHeaderText(view, text);
    *out += "conductorheader " + std::to_string(view) + " " + RectText(g.field[view]) + " " + Text(text) + "\n";
  }
  *out += "conductorinsert " + RectText(g.insertButton) + "\n";
  AppendConductorInsertItems(out);
  *out += "conductorrepeat " + RectText(g.repeatBox) + " " + (IsSongRepeatOn() ? "1" : "0") + "\n";
  // The column bounds come from the event list's state, the same numbers the event list section
  // writes.
  for (int16_t c = 0; c < kEventListColumnCount; ++c)
    *out += "conductorcolumn " + std::to_string(c) + " " + std::to_string(gEventListState.columnLeft[c]) + " " +
            std::to_string(gEventListState.columnRight[c]) + "\n";
  for (int32_t row = 0; row < visible; ++row) {
    // Offsetting by the top row makes row 0 the first row drawn. The loop stops at the first
    // missing record.
    const uint8_t* record = ConductorRecordAtRow(top + row);
    if (!record) break;
    EventListRowText text;
    FormatConductorListRow(record, &text);
    std::string line = "conductorrow " + std::to_string(row) + " ";
    // Joins columns 1 onward with '|', skipping column 0, as the event list rows do.
    for (int16_t c = 1; c < kEventListColumnCount; ++c) line.append(c > 1 ? "|" : "").append(Text(text.cell[c]));
    *out += line + "\n";
  }
}

void AppendMarkerList(std::string* out) {
  if (!IsAppWindowVisible(GetWindowForKind(kMarkerListKind))) return;
  MarkerListGeometry g = GetMarkerListGeometry();
  int32_t visible = CountVisibleMarkerRows(), top = GetMarkerListTopRow();
  *out += "markerlist " + std::to_string(visible) + " " + std::to_string(top) + " " + std::to_string(CountMarkers()) + " " +
          std::to_string(g.listTop) + " " + std::to_string(g.lineHeight) + " " + std::to_string(GetCurrentListMarker()) + "\n";
  *out += "markerpopup " + RectText(g.popUp) + "\n";
  // Also bounded by the marker count, so a list scrolled near its end yields fewer rows than the
  // visible count.
  for (int32_t row = 0; row < visible && top + row < CountMarkers(); ++row) {
    uint8_t* marker = GetMarkerAt(top + row);
    Str255 time;
    // The time is formatted by marker index, as timecode or not depending on IsTimeCodeDisplay.
    FormatMarkerTime(top + row, IsTimeCodeDisplay(), time);
    *out += "markerrow " + std::to_string(row) + " " + Text(time) + "|" + Text(GetMarkerName(marker)) + "|" +
            std::to_string(MarkerFlags(marker)) + "\n";
  }
}

}  // namespace

// The conductor list always comes before the marker list.
void AppendListWindowsStateDump(std::string* out) {
  AppendConductorList(out);
  AppendMarkerList(out);
}

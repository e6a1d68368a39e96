#include "application/state_dump/event_list_state_dump.h"

#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "song/model/track_length.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"

namespace {

std::string CellText(const unsigned char* cell) { return std::string(reinterpret_cast<const char*>(cell + 1), cell[0]); }

}  // namespace

void AppendEventListStateDump(std::string* out) {
  if (!IsAppWindowVisible(GetWindowForKind(kEventListKind))) return;
  EventListGeometry g = GetEventListGeometry();
  EventListSpan span = GetShownEventList();
  int32_t visible = CountVisibleEventListRows();
  *out += "eventlist " + std::to_string(visible) + " " + std::to_string(GetEventListTopRow()) + " " +
          std::to_string(span.first ? CountListedEvents(span) : 0) + " " + std::to_string(g.listTop) + " " +
          std::to_string(g.lineHeight) + " " + (gEventListEdit.open ? "1" : "0") + "\n";
  for (int16_t c = 0; c < kEventListColumnCount; ++c)
    *out += "eventcolumn " + std::to_string(c) + " " + std::to_string(gEventListState.columnLeft[c]) + " " +
            std::to_string(gEventListState.columnRight[c]) + "\n";
  std::string header = "eventheader";
  for (const Rect& r : {g.insertButton, g.filterButton})
    for (int16_t v : {r.left, r.top, r.right, r.bottom}) header += " " + std::to_string(v);
  *out += header + "\n";
  if (IsValueFieldActive() && GetOpenEventListField() != kEventFieldNone)
    *out += "eventfield " + std::to_string(GetOpenEventListField()) + " " + std::to_string(gValueField.value) + "\n";
  for (int32_t row = 0; row < visible; ++row) {
    const uint8_t* event = EventAtRow(row);
    if (!event) break;
    EventListRowText text;
    FormatEventListRow(event, GetTrackLength(), GetEventListProgramBase(), &text);
    std::string line = "eventrow " + std::to_string(row) + " ";
    for (int16_t c = 1; c < kEventListColumnCount; ++c) line += (c > 1 ? "|" : "") + CellText(text.cell[c]);
    *out += line + "\n";
  }
}

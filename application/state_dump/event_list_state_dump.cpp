/*
 * Appends the event list window's lines, but only while that window is visible. It writes a
 * summary, the column bounds, the header buttons' rectangles, an open field's value, the visible
 * rows' texts, the track line, and then every listed record with the end row last. Each row's text
 * comes from FormatEventListRow; RowText joins columns 1 onward with '|'. The cells are
 * length-prefixed strings that CellText unpacks.
 */
#include "application/state_dump/event_list_state_dump.h"

#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "platform/memory/byte_order.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"

namespace {

// cell[0] holds the length and the characters follow it.
std::string CellText(const unsigned char* cell) { return std::string(reinterpret_cast<const char*>(cell + 1), cell[0]); }

// Columns 1..11 of the event's row, joined by '|'.
std::string RowText(const uint8_t* event) {
  EventListRowText text;
  FormatEventListRow(event, GetTrackLength(), GetEventListProgramBase(), &text);
  std::string line;
  // Column 0 is skipped. The separator goes only before columns after the first, so there is no
  // leading '|'.
  for (int16_t c = 1; c < kEventListColumnCount; ++c) line.append(c > 1 ? "|" : "").append(CellText(text.cell[c]));
  return line;
}

}  // namespace

void AppendEventListStateDump(std::string* out) {
  // With the window hidden, this function writes no lines at all.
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
  // Each of the three rectangles gives four numbers, so twelve follow eventheader.
  for (const Rect& r : {g.insertButton, g.filterButton, g.barField})
    for (int16_t v : {r.left, r.top, r.right, r.bottom}) {
      header += ' ';
      header += std::to_string(v);
    }
  *out += header + "\n";
  // Written only while a value field is active and the list has a field open.
  if (IsValueFieldActive() && GetOpenEventListField() != kEventFieldNone)
    *out += "eventfield " + std::to_string(GetOpenEventListField()) + " " + std::to_string(gValueField.value) + "\n";
  for (int32_t row = 0; row < visible; ++row) {
    const uint8_t* event = EventAtRow(row);
    // Stops at the first row without an event, so fewer rows than the visible count can be
    // written.
    if (!event) break;
    *out += "eventrow " + std::to_string(row) + " " + RowText(event) + "\n";
  }
  // Every row the list holds, the end row last, as its rows draw them.
  *out += "eventtrack " + std::to_string(gCurrentTrackNumber + 1) + " " +
          std::to_string(gCurrentSong ? ReadU16BE(gCurrentSong + kSongResolution) : 0) + "\n";
  // Numbers listed rows from 0. It counts only the records IsListedEvent accepts, not every record
  // the walk visits.
  int32_t n = 0;
  for (uint8_t* p = span.first; p && p < span.end; p = NextListedRecord(span, p))
    if (IsListedEvent(p)) *out += "eventlisted " + std::to_string(n++) + " " + RowText(p) + "\n";
  // The end record follows the listed rows, with the next number after them.
  if (span.end) *out += "eventlisted " + std::to_string(n) + " " + RowText(span.end) + "\n";
}

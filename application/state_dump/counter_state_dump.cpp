/*
 * Builds the state dump's counter lines: the two read-out texts, the rectangle of each transport
 * button and mode indicator, then the bar, beat, tick and four time-code field rectangles, and
 * lastly whether a value field is being typed with its number. AppendFieldRects measures in the
 * info panel's port with the counter font and takes its results from the shared gScratchRect, so
 * it saves the current port and that rectangle first and restores both afterwards.
 */
#include "application/state_dump/counter_state_dump.h"

#include "platform/quickdraw/ports.h"
#include "sequencer/transport/counter_buttons.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/counter_fields.h"
#include "toolkit/windows/counter_window.h"

namespace {

// The first byte of a Pascal string is its length; an empty string is written as "-" rather than
// nothing.
std::string Text(ConstStr255Param p) { return p[0] ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "-"; }

std::string RectLine(const std::string& head, const Rect& r) {
  // Written as left, top, right, bottom, which is not the order of Rect's own fields.
  return head + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom) + "\n";
}

// The fields are measured in the counter font, in the panel's port.
void AppendFieldRects(std::string* out) {
  // Without the panel's window, no counterfield lines are appended at all.
  if (!GetAppWindowRef(&gInfoPanelRecord)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortToAppWindow(&gInfoPanelRecord);
  SetCounterFont();
  // Each Set...FieldRect call leaves its result in gScratchRect, so the caller's value is kept
  // here and put back once all seven fields are measured.
  Rect keep = gScratchRect;
  SetCounterBarFieldRect();
  *out += RectLine("counterfield bar", gScratchRect);
  SetCounterBeatFieldRect();
  *out += RectLine("counterfield beat", gScratchRect);
  SetCounterTickFieldRect();
  *out += RectLine("counterfield tick", gScratchRect);
  // The names and the rectangle setters are paired by index, so the two arrays must keep the same
  // order.
  const char* const kTimeFields[4] = {"hours", "minutes", "seconds", "frames"};
  void (*const kTimeRects[4])() = {SetTimeHoursFieldRect, SetTimeMinutesFieldRect, SetTimeSecondsFieldRect,
                                   SetTimeFramesFieldRect};
  for (int32_t i = 0; i < 4; ++i) {
    kTimeRects[i]();
    *out += RectLine(std::string("counterfield ") + kTimeFields[i], gScratchRect);
  }
  gScratchRect = keep;
  if (saved) SetPort(saved);
}

}  // namespace

void AppendCounterStateDump(std::string* out) {
  *out += "counter " + Text(gCounterPositionText) + " " + Text(gCounterTimeText) + "\n";
  for (int16_t i = 0; i < kCounterButtonCount; ++i) {
    Rect r;
    GetCounterButtonRect(i, &r);
    *out += RectLine("counterbutton " + std::to_string(i), r);
  }
  for (int16_t i = 0; i < kCounterIndicatorCount; ++i) {
    Rect r;
    GetCounterIndicatorRect(i, &r);
    *out += RectLine("counterindicator " + std::to_string(i), r);
  }
  AppendFieldRects(out);
  *out += "counterfieldopen " + std::to_string(IsValueFieldActive() ? 1 : 0) + " " + std::to_string(gValueField.value) +
          "\n";
}

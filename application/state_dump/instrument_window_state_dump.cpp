/*
 * Appends the instrument window's lines. The summary line is always written; each shown strip is
 * added only while the window is visible and an instrument table exists. The port is saved and the
 * window focused so that LocalToGlobal converts from that window's coordinates. The element
 * rectangle helpers take no strip argument, so gCurrentInstrument is set to each strip before its
 * rectangles are read. The current instrument and the port are restored afterwards.
 */
#include "application/state_dump/instrument_window_state_dump.h"

#include "mixer/instrument_window/strip_drawing.h"
#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/strip_patch_lists.h"
#include "mixer/instrument_window/strip_values.h"
#include "mixer/meters/instrument_meters.h"
#include "mixer/outputs/instrument_values.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"

namespace {

// Converts both corners through the current port and prints them as left, top, right, bottom.
std::string Global(Rect r) {
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  return " " + std::to_string(topLeft.h) + " " + std::to_string(topLeft.v) + " " + std::to_string(bottomRight.h) +
         " " + std::to_string(bottomRight.v);
}

std::string Element(int16_t element) {
  // ElementRect leaves its result in gScratchRect, which must be read before the next layout call
  // overwrites it.
  ElementRect(element);
  return Global(gScratchRect);
}

void AppendStrip(std::string* out, int32_t index) {
  const uint8_t* r = GetInstrumentRecord(index);
  *out += "strip " + std::to_string(index) + " " + std::to_string(GetInstrumentVolume(r)) + " " +
          std::to_string(r[kInstPan]) + " " + std::to_string(r[kInstFlags]) + " " + std::to_string(r[kInstOptions]) +
          " " + std::to_string(r[kInstChannels]) + " " + std::to_string(r[kInstPorts]);
  *out += Global(FaderThumbRect(GetCurrentStripVolume())) + Element(kStripPanKnob) + Element(kStripMuteLamp) +
          Element(kStripSoloLamp);
  // Also leaves its result in gScratchRect, which is read at once.
  StripNameRect();
  *out += Global(gScratchRect) + " " + std::to_string(GetShownLevel(r, 0)) + " " + std::to_string(GetShownLevel(r, 1)) + "\n";
}

// The program and patch-list fields of a strip, its program and the patch list's name (the
// rest of the line).
void AppendStripPatchFields(std::string* out, int32_t index) {
  const uint8_t* r = GetInstrumentRecord(index);
  Str255 name;
  GetStripPatchListName(index, name);
  *out += "strippatch " + std::to_string(index) + Element(kStripProgram) + Element(kStripPatchList) + " " +
          std::to_string(int8_t(r[kInstProgram])) + " " + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\n";
}

}  // namespace

void AppendInstrumentWindowState(std::string* out) {
  *out += "instrumentwindow " + std::to_string(gInstrumentWindowPart) + " " + std::to_string(gInstrumentCount) + " " +
          std::to_string(gAuxBusCount) + " " + std::to_string(gFaderTravel) + "\n";
  AppWindow* w = GetWindowForKind(kInstrumentWindowKindId);
  // Returns before touching the port, so a hidden window or a missing table yields only the
  // summary line.
  if (!IsAppWindowVisible(w) || !gInstruments) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  int32_t current = gCurrentInstrument;
  // The range includes the master index. Indexes at or past gInstrumentCount get a strip line but
  // no strippatch line.
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    if (!IsStripShown(i)) continue;
    gCurrentInstrument = i;
    AppendStrip(out, i);
    if (i < gInstrumentCount) AppendStripPatchFields(out, i);
  }
  if (IsSendButtonShown()) {
    // The send button's rectangle is read with the master strip made current.
    gCurrentInstrument = GetMasterIndex();
    *out += "sendbutton" + Element(kStripSendButton) + "\n";
  }
  gCurrentInstrument = current;
  // The port is restored only if one was set before.
  if (saved) SetPort(saved);
}

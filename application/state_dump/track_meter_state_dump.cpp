/*
 * Appends the track window's meter layout and zone colours, its zoom shift and visible buttons,
 * and one "meter" line per track row, with rectangles in global coordinates. GlobalRectText
 * converts through whichever QuickDraw port is current. For that reason, the port is set to the
 * track window for the buttons and is focused on that window for the rows. The caller's port is
 * saved first and put back on every return.
 */
#include "application/state_dump/track_meter_state_dump.h"

#include "editors/track_meters.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "platform/controls/controls.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"

namespace {

// Goes through LocalToGlobal, which uses the current port, so callers must set the port before
// calling.
std::string GlobalRectText(const Rect& r) {
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  return std::to_string(topLeft.h) + " " + std::to_string(topLeft.v) + " " + std::to_string(bottomRight.h) + " " +
         std::to_string(bottomRight.v);
}

// The overview's zoom shift, and each of the track window's four buttons where it is shown.
void AppendTrackViewButtons(std::string* out, AppWindow* w) {
  *out += "trackzoom " + std::to_string(gOverviewZoomShift) + "\n";
  // The "trackzoom" line is always written, even for a hidden window; only the buttons need the
  // window to be visible.
  if (!IsAppWindowVisible(w)) return;
  for (int16_t k = 0; k < 4; ++k) {
    // Missing or hidden buttons are skipped, so fewer than four lines can appear.
    if (!gTrackButtons[k] || !IsControlVisible(gTrackButtons[k])) continue;
    Rect bounds{};
    GetControlBounds(gTrackButtons[k], &bounds);
    *out += "trackbutton " + std::to_string(k) + " " + GlobalRectText(bounds) + "\n";
  }
}

}  // namespace

void AppendTrackMeterState(std::string* out) {
  *out += "metergeometry " + std::to_string(gMeterGeometry.segments) + " " + std::to_string(gMeterGeometry.greenLimit) +
          " " + std::to_string(gMeterGeometry.redStart) + "\n";
  *out += "meterzones";
  for (const RGBColor& c : gMeterZoneColors)
    *out += " " + std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
  *out += "\n";
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (WindowRef window = GetAppWindowRef(w)) {
    SetPortWindowPort(window);
    AppendTrackViewButtons(out, w);
  }
  // Without a visible window or a song, only the geometry, colours and possibly the zoom lines are
  // written.
  if (!IsAppWindowVisible(w) || !gCurrentSong) {
    if (saved) SetPort(saved);
    return;
  }
  FocusAppWindow(w);
  // Each track uses two state records of kMeterStateSize bytes, so track n starts at
  // 2*n*kMeterStateSize (track 3 at 6*kMeterStateSize). The bound kMeterStateCount/2 keeps that
  // pair inside the array.
  for (int32_t track = 0; track < GetSongTrackCount() && track < kMeterStateCount / 2; ++track) {
    // Rows for which this answers false get no line; the rectangle printed below is gScratchRect
    // as this call leaves it.
    if (!LoadTrackMeterRowRect(track)) continue;
    MeterStateView state(gMeterStates + 2 * track * kMeterStateSize);
    *out += "meter " + std::to_string(track) + " " + std::to_string(state.Current()) + " " +
            std::to_string(state.Drawn()) + " " + std::to_string(state.Peak()) + " " + std::to_string(state.Stereo()) +
            " " + GlobalRectText(gScratchRect) + "\n";
  }
  if (saved) SetPort(saved);
}

// The value under the mouse in a data lane, shown in the readout box of the editor's tool bar.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/automation/focused_plugin.h"
#include "editors/lanes/lane_scale.h"
#include "editors/note_entry/note_readout.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/lane_values.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "base/app_strings.h"
#include "base/pen_numbers.h"
#include "base/position_formats.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "song/conductor/conductor_map.h"
#include "song/instruments/instrument_table.h"

namespace {

constexpr int32_t kMidiByteMax = 127;
constexpr int16_t kReadoutLeft = 4;
constexpr int16_t kValueBaseline = 9;    // below the box's second line

// Writes n as decimal digits into a Pascal string.
void SetNumber(StringPtr text, int32_t n) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", n);
  CopyCStringToPascal(number, text);
}

// Cents of the bend range: the lane's 0..16383 spans -100·n..+100·n.
void ComposeBendReadout(int32_t value, LaneReadoutText* out) {
  int64_t cents = 100 * int64_t(GetCurrentPitchBendRange());
  // For example, with a bend range of 2, cents is 200, so lane value 8192 reads 8192·400/16384 −
  // 200 = 0 and value 0 reads −200. The 64-bit product avoids overflow.
  SetNumber(out->number, int32_t(int64_t(value) * cents * 2 / GetLaneRange(kLanePitchBend) - cents));
  std::memcpy(out->suffix, GetAppString(kCentsUnitText), sizeof(Str255));
  // digits is the width, in digit widths, that the number is right-aligned within.
  out->digits = 5;
}

// The parameter's own text of the value as a part of the lane's height (0..1).
void ComposeParameterReadout(int32_t value, int32_t maximum, LaneReadoutText* out) {
  // maximum + 1 is the lane's range; a range that is not positive reads as 0.
  float part = maximum + 1 > 0 ? std::clamp(float(value) / float(maximum + 1), 0.0f, 1.0f) : 0.0f;
  // Entry -1 shows a state name, the first below half height. digits stays 0, so the name is drawn
  // left-aligned.
  if (gLaneController == -1) {
    GetIndString(out->number, kTwoStateLaneStrList, part < 0.5f ? 1 : 2);
    return;
  }
  PluginInstance* plugin = GetFocusedPluginObject();
  char text[64] = {};
  // The plug-in's own text is used only when it is non-empty; otherwise the part is shown with
  // four decimals.
  if (plugin && gLaneController >= 0 && uint32_t(gLaneController) < plugin->parameterCount &&
      GetParameterValueText(plugin, gLaneController, text, int32_t(sizeof text), &part) == noErr && text[0]) {
    CopyCStringToPascal(text, out->number);
    return;
  }
  std::snprintf(text, sizeof text, "%.4f", double(part));
  CopyCStringToPascal(text, out->number);
  out->digits = 6;
}

}  // namespace

LaneReadoutText gLaneReadoutShown;

void ComposeLaneValueReadout(int32_t kind, int32_t value, int32_t maximum, LaneReadoutText* out) {
  // Everything is cleared first, so a kind that writes nothing, such as 7, shows an empty readout.
  out->number[0] = out->suffix[0] = 0;
  out->digits = 0;
  switch (kind) {
    case kLanePitchBend: ComposeBendReadout(value, out); return;
    case kLaneTempo:
      FormatTenths(ClampTempo(value), out->number);
      out->digits = 5;
      return;
    case 7: return;
    case kLaneVolumeAutomation:
    case kLaneControllerAutomation:
      // 32768 is unity gain, so that value reads 0.0 dB.
      FormatGainDecibels(double(value) / 32768.0, 5, out->number);
      out->digits = 5;
      return;
    case kLanePluginParameter: ComposeParameterReadout(value, maximum, out); return;
    default:
      SetNumber(out->number, std::clamp(value, 0, kMidiByteMax));
      out->digits = 4;
  }
}

void DrawLaneValueReadout(int32_t kind, int16_t y, bool tableRange) {
  // With tableRange the fixed range of the kind is used; otherwise the scale range that the last
  // ComputeLaneScale stored.
  int32_t range = tableRange ? GetLaneRange(kind) : int32_t(gLaneScale.scaleRange);
  int32_t maximum = std::max(range - 1, 0);
  LaneReadoutText& text = gLaneReadoutShown;
  // gLaneReadoutShown is updated even when there is no box or window to draw into.
  ComposeLaneValueReadout(kind, LaneYToValue(y, maximum, 0), maximum, &text);
  if (EmptyRect(&gNoteReadoutBox) || !gMainEditorRecord.window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gMainEditorRecord.window);
  const Rect& box = gNoteReadoutBox;
  // The box is split into thirds, and the value is drawn in the middle one.
  int16_t line = int16_t((box.bottom - box.top) / 3);
  Rect band{int16_t(box.top + line), box.left, int16_t(box.top + 2 * line), box.right};
  EraseRect(&band);
  MoveTo(int16_t(box.left + kReadoutLeft), int16_t(box.top + line + kValueBaseline));
  CacheDigitWidth();
  // CacheDigitWidth must run before gDigitMetrics is read.
  if (text.digits > 0) DrawStringRightAligned(text.number, int16_t(text.digits * gDigitMetrics.digitWidth));
  else DrawString(text.number);
  DrawString(text.suffix);
  SetPort(saved);
}

void ShowCurrentLaneValueAt(int16_t y) {
  // LoadCurrentPaneRect overwrites gScratchRect, so the caller's rectangle is saved here and
  // restored at the end.
  Rect saved = gScratchRect;
  LoadCurrentPaneRect();
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);  // as the pane's content is drawn
  int32_t kind = GetCurrentLaneKind();
  // This refreshes gLaneScale, whose scaleRange the readout reads because tableRange is false.
  ComputeLaneScale(kind);
  DrawLaneValueReadout(kind, y, false);
  gScratchRect = saved;
}

void InstallLaneScaleHooks() {
  SetLaneScaleColumnProc(DrawCurrentLaneScaleColumn);
  SetLaneReadoutProc(ShowCurrentLaneValueAt);
}

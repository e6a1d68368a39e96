/*
 * Runs the modal range dialog of the plug-in parameter lane and applies what OK returns.
 * RunLaneParameterDialog fills a RangeDialog with the focused plug-in and gLaneController's index,
 * sets up the minimum and maximum fields, the mode pop-up, the slider and the title, then reruns
 * the modal loop until Cancel or a valid range. While the dialog is open, the slider writes the
 * parameter at once, through HandleRangeDialog's command path and StepSlider's control action,
 * both ending in PlayValue. Cancel puts back the value saved at opening, and OK hands the range
 * and mode to ApplyLaneParameterRange. The parameter is read or written only after HasParameter
 * accepts the plug-in and index.
 */
#include "editors/lanes/lane_parameter_dialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "editors/automation/focused_plugin.h"
#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/timeline/lane_values.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int32_t kMinimumField = 3, kMaximumField = 4, kModePopup = 5, kValueSlider = 6, kTitleText = 7;
constexpr int16_t kHelpId = 1583;
// The slider spans 0..65536 for parameter values 0..1, so an arrow moves it by 1/256 and a page by
// 1/16.
constexpr int32_t kSliderTop = 65536, kSliderStep = 256, kSliderPage = 4096;
constexpr MenuID kModeMenuId = 31928;
// The dialog's texts: the three display modes.
constexpr int16_t kLaneRangeTexts = 1583;
// The maximum shown when no plug-in is in focus.
constexpr float kDefaultParameterMaximum = 1.0f;
// Both fields must lie within plus or minus this bound.
constexpr double kLargestBound = 1.0e9;

struct RangeDialog {
  NibDialog base;
  PluginInstance* plugin = nullptr;
  // -1 marks no parameter until RunLaneParameterDialog copies gLaneController in.
  int32_t index = -1;
};

// The index is cast to unsigned only after the non-negative test, so a negative index cannot wrap
// past the count.
bool HasParameter(const PluginInstance* plugin, int32_t index) {
  return plugin && index >= 0 && uint32_t(index) < plugin->parameterCount;
}

// The slider moves the parameter to its value.
void PlayValue(RangeDialog* d) {
  if (!HasParameter(d->plugin, d->index)) return;
  // The slider value is scaled to 0..1; for example, 32768 gives 0.5.
  float value = float(GetDialogViewValue(d->base.window, kValueSlider)) / kSliderTop;
  SetPluginParameterChecked(d->plugin, d->index, value, kSetParameterRedrawStrip);
}

// The slider's arrows, its track either side of the thumb and the mouse wheel step it.
void StepSlider(ControlRef control, ControlPartCode part) {
  auto* d = reinterpret_cast<RangeDialog*>(GetControlReference(control));
  int32_t delta = 0;
  switch (part) {
    case kControlUpButtonPart: delta = -kSliderStep; break;
    case kControlDownButtonPart: delta = kSliderStep; break;
    case kControlPageUpPart: delta = -kSliderPage; break;
    case kControlPageDownPart: delta = kSliderPage; break;
    // Any other part goes through ArrowPartToDelta; a part that yields no delta, or a control
    // without a dialog, changes nothing.
    default: delta = ArrowPartToDelta(part) * kSliderStep; break;
  }
  if (!d || delta == 0) return;
  // Clamping keeps the slider within its range; for example, 65000 plus a page of 4096 stops at
  // 65536.
  SetControl32BitValue(control, std::clamp(GetControl32BitValue(control) + delta, 0, kSliderTop));
  PlayValue(d);
}

OSStatus HandleRangeDialog(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<RangeDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  // A paramErr from the shared handler is answered as not handled, so the event goes on to the
  // next handler.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  // Only a command from the slider moves the parameter; other events keep the shared handler's
  // answer.
  if (d->base.command.commandID != UInt32(kValueSlider)) return result;
  PlayValue(d);
  return noErr;
}

// "<plug-in>:<parameter>" in the title text.
void ShowTitle(WindowRef window, PluginInstance* plugin, int32_t index) {
  Str255 title = {0};
  // Without a plug-in, the title is just a colon and the parameter name.
  if (const PluginInfo* info = plugin ? PluginInfoAt(int32_t(plugin->tableIndex)) : nullptr) {
    PluginShownName(info, title);
    // The plug-in name is cut to 200 characters, leaving room for the colon and the parameter name
    // within 255.
    if (title[0] > 200) title[0] = 200;
  }
  AppendPChar(title, ':');
  AppendPString(title, GetLaneParameterName(index));
  SetDialogText(window, title, kTitleText);
}

MenuRef AttachModeMenu(WindowRef window, int16_t mode) {
  ControlRef popup = nullptr;
  if (FindDialogView(window, kModePopup, &popup) != noErr) return nullptr;
  Str255 title = {0};
  MenuRef menu = NewMenu(kModeMenuId, title);
  if (!menu) return nullptr;
  // Items are appended in mode order, so the pop-up's value equals the mode number 1..3.
  for (int16_t item = kLaneShowsContinuous; item <= kLaneShowsOnOff; ++item) {
    Str255 text;
    GetIndString(text, kLaneRangeTexts, item);
    AppendMenuItemTextLiteral(menu, text);
  }
  SetControlPopupMenuHandle(popup, menu);
  SetControl32BitMaximum(popup, kLaneShowsOnOff);
  SetControl32BitValue(popup, mode);
  return menu;
}

void FillFields(RangeDialog* d) {
  ParameterDescription info;
  info.maximum = kDefaultParameterMaximum;
  // Without a parameter, the maximum field shows 1 and the slider shows 0.
  if (HasParameter(d->plugin, d->index)) GetParameterInfo(d->plugin, d->index, &info);
  SetDialogDouble(&d->base, kMinimumField, true, info.minimum);
  SetDialogDouble(&d->base, kMaximumField, true, info.maximum);
  float value = HasParameter(d->plugin, d->index) ? GetPluginParameterChecked(d->plugin, d->index) : 0.0f;
  // For example, a value of 0.25 puts the slider at 16384.
  SetDialogViewValue(d->base.window, kValueSlider, int32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * kSliderTop)));
  ShowTitle(d->base.window, d->plugin, d->index);
}

// The two fields, the maximum above the minimum; an error is shown and false answered otherwise.
bool ReadRange(WindowRef window, double* minimum, double* maximum) {
  gDialogInputValid = 1;
  if (!GetDialogDoubleInRange(window, -kLargestBound, kLargestBound, minimum, kMinimumField)) return false;
  // The maximum's lower bound is the next double above the minimum, so a maximum equal to the
  // minimum is refused.
  return GetDialogDoubleInRange(window, std::nextafter(*minimum, kLargestBound), kLargestBound, maximum, kMaximumField);
}

}  // namespace

bool ApplyLaneParameterRange(PluginInstance* plugin, int32_t index, float minimum, float maximum, int16_t mode) {
  if (!HasParameter(plugin, index)) return false;
  bool stored = false;
  if (KeepsParameterLaneRanges(plugin)) {
    // The mode is clamped to 1..3 and lowered by one, giving a unit of 0..2.
    uint32_t unit = uint32_t(std::clamp<int16_t>(mode, kLaneShowsContinuous, kLaneShowsOnOff) - 1);
    stored = SetParameterLaneRange(plugin, index, minimum, maximum, unit);
    RequestPluginWindowRefresh(kRefreshMixer);
  } else {
    // Other plug-ins ignore the range and mode and only rebuild their ranges, so false is
    // returned.
    RebuildParameterRanges(plugin);
  }
  ResetLaneDragState();
  InvalidateEditorAndLanes();
  return stored;
}

int32_t RunLaneParameterDialog() {
  RangeDialog d;
  d.plugin = GetFocusedPluginObject();
  d.index = gLaneController;
  OSStatus err = CreateNibDialog("vstplugparms", &d.base, HandleRangeDialog, kHelpId);
  int32_t result = int32_t(err);
  if (err == noErr) {
    // This is the value Cancel restores.
    float before = HasParameter(d.plugin, d.index) ? GetPluginParameterChecked(d.plugin, d.index) : 0.0f;
    NewNibDialogEventUPP(&d.base);
    ParameterDescription info;
    if (HasParameter(d.plugin, d.index)) GetParameterInfo(d.plugin, d.index, &info);
    // The unit is capped at 2 and raised by one to select pop-up item 1..3.
    MenuRef modes = AttachModeMenu(d.base.window, int16_t(std::min<uint32_t>(info.unit, 2) + 1));
    FillFields(&d);
    ControlRef slider = nullptr;
    if (FindDialogView(d.base.window, kValueSlider, &slider) == noErr)
      SetDialogControlAction(&d.base, slider, NewControlActionUPP(StepSlider));
    gDialogFocusItem = kMinimumField;
    double minimum = 0, maximum = 0;
    do {
      result = RunNibDialogModal(&d.base, kMinimumField, nullptr);
    } while (result == 1 && !ReadRange(d.base.window, &minimum, &maximum));
    // The mode is read while the window still exists.
    int16_t mode = int16_t(GetDialogViewValue(d.base.window, kModePopup));
    // The parameter is written back only if the slider changed it.
    if (result != 1 && HasParameter(d.plugin, d.index) && GetPluginParameterChecked(d.plugin, d.index) != before)
      SetPluginParameterChecked(d.plugin, d.index, before, kSetParameterRedrawStrip);
    if (result == 1) ApplyLaneParameterRange(d.plugin, d.index, float(minimum), float(maximum), mode);
    if (modes) {
      DeleteMenu(kModeMenuId);
      DisposeMenu(modes);
    }
  }
  // This runs whatever CreateNibDialog returned, and the result is 1 for OK, otherwise the modal
  // result or the creation error.
  DisposeNibDialog(&d.base);
  return result;
}

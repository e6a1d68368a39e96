#include "mixer/window/mixer_clicks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "editing/context_delete_hooks.h"
#include "editing/edit_context.h"
#include "editors/lanes/lane_controllers.h"
#include "mixer/knobs/knob_geometry.h"
#include "mixer/menus/mixer_menus.h"
#include "mixer/menus/plugin_dialogs.h"
#include "mixer/menus/mixer_undo_steps.h"
#include "mixer/menus/plugin_moves.h"
#include "mixer/presets/program_lists.h"
#include "mixer/presets/program_popup.h"
#include "mixer/window/instrument_redraw_range.h"
#include "mixer/window/mixer_drawing.h"
#include "mixer/window/mixer_header.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "mixer/window/mixer_selection.h"
#include "mixer/window/mixer_values.h"
#include "mixer/window/plugin_chooser.h"
#include "mixer/window/plugin_placing.h"
#include "base/error_report.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pascal_strings.h"
#include "platform/system/sys_beep.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/audio_unit_layouts.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/audio_unit_listeners.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/library/insert_menu.h"
#include "sequencer/transport/transport_engine.h"
#include "base/app_strings.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_sharing.h"
#include "base/event_records.h"
#include "base/modifier_keys.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/redraw_requests.h"
#include "toolkit/windows/window_clicks.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "platform/memory/byte_order.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kInstrumentChoiceBase = 2256;
constexpr int16_t kSoundBankDialogKind = 18;
constexpr uint32_t kBooleanUnit = 2;
constexpr uint32_t kIndexedUnit = 1;

bool In(const Rect& r, Point p) { return PtInRect(p, &r); }

void RedrawMixer() { RedrawAppWindow(GetWindowForKind(kMixerKind)); }

// Follows the mouse until release; true when released inside the rectangle.
bool TrackReleaseInside(const Rect& r) {
  while (TrackMouseUntilRelease(false)) {
  }
  return In(r, gLastMousePoint);
}

bool IsContextualClick() { return IsControlModifierDown(); }

// The click in screen coordinates, through the mixer's own port: the current port may be
// another one by now (a pop-up being built measures its items in the pop-up's port).
Point GlobalClickPoint() {
  Point where = gLastMousePoint;
  AppWindow* w = GetWindowForKind(kMixerKind);
  if (w && w->window) QDLocalToGlobalPoint(GetWindowPort(w->window), &where);
  else LocalToGlobal(&where);
  return where;
}

MixerChannel SelectedChannel() {
  MixerChannel channel;
  channel.kind = GetMixerSelectionKind();
  channel.item = GetMixerSelectionItem();
  return channel;
}

void ToggleExpanded() {
  gMixerExpanded = gMixerExpanded ? 0 : 1;
  UpdateMixerInsertArea();
}

// --- header --------------------------------------------------------------------------------

// The pop-up's row of the selected channel: the track first, then the aux busses and the
// master, then the instruments.
int32_t CurrentChannelChoice() {
  const int32_t item = GetMixerSelectionItem();
  switch (GetMixerSelectionKind()) {
    case kMixerSelectsAuxBus: return item;
    case kMixerSelectsInstrument: return item + gAuxBusCount + 2;
    default: return 0;
  }
}

void RunChannelPopUp() {
  int32_t track = HasValidCurrentTrack() ? gCurrentTrack[kTrackNumber] : 0;
  BeginPopUpMenu();
  GetTrackNameText(gCurrentTrack, gStringBuffer);
  AddPopUpItem(gStringBuffer);
  for (int32_t b = 0; b <= gAuxBusCount; ++b) AddPopUpItem(GetInstrumentDefaultName(b));
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    Str255 name;
    name[0] = std::min<uint8_t>(record[kInstName], kInstrumentNameMax);
    std::memcpy(name + 1, record + kInstName + 1, name[0]);
    AddPopUpItem(name);
  }
  Point where = GlobalClickPoint();
  // A cancelled pop-up changes nothing, but the track number is claimed all the same.
  if (PopUpMenuAtPoint(where.v, where.h, CurrentChannelChoice()) && gPopUpChoice >= 0) {
    int32_t choice = gPopUpChoice;
    int32_t result = choice == 0 ? -1 : choice <= gAuxBusCount + 1 ? choice - 1 + 5 : choice - gAuxBusCount - 2 - kInstrumentChoiceBase;
    if (ApplyMixerChannelChoice(result, track)) RedrawMixer();
  }
  ClaimTrackNumber();
}

void ToggleRackPower(const MixerRows& rows) {
  gRackPower = gRackPower ? 0 : 1;
  if (rows.head) {
    if (gRackPower) PrepareChainPlugins(rows.head);
    else SuspendRackPlugins(nullptr, rows.head);
  }
  RedrawMixer();
}

void ToggleChannelLabel(const MixerRows& rows, int32_t bus) {
  PluginInstance* first = rows.plugins[0];
  OutputBusLayout layout;
  uint8_t count = 0;
  GetPluginIOConfig(first, &layout.stereo, &count);
  layout.count = std::max<int32_t>(count, 1);
  int32_t firstIn, firstOut, largestOut, lastOut, largestIn;
  GetChainChannelCounts(rows.head, &firstIn, &firstOut, &largestOut, &lastOut, &largestIn);
  layout = ToggleOutputBus(layout, bus, lastOut);
  struct Change {
    PluginInstance* first;
    OutputBusLayout layout;
  } change{first, layout};
  // The song playing goes on sounding through the new layout.
  RunChainEditWhilePlaying([](void* c) {
    auto* change = static_cast<Change*>(c);
    SetSongModified();
    SetPluginIOConfig(change->first, change->layout.stereo, uint8_t(change->layout.count));
    return int32_t(1);
  }, &change);
  RedrawMixer();
}

// Output label i of a track opens its output menu, send label i of an aux bus (not the
// master) its send menu.
void RunRoutingMenu(const MixerLabels& labels, int32_t i) {
  const bool track = labels.what == kMixerLabelsBusses || labels.what == kMixerLabelsTrackOutput;
  if (track && GetMixerSelectionKind() == kMixerSelectsTrack) {
    int32_t index = FindTrackIndexByNumber(GetMixerSelectionItem());
    if (index < 0) return;
    int32_t saved = GetCurrentTrackIndex();
    SetCurrentTrackIndex(index);
    RunTrackOutputMenu(i, GlobalClickPoint());
    SetCurrentTrackIndex(saved);
  } else if (labels.what == kMixerLabelsSends) {
    RunSendTargetMenu(GetMixerSelectionItem() - 1, i, GlobalClickPoint());
  } else {
    return;
  }
  RedrawMixer();
}

bool HeaderClick(const MixerRows& rows, Point p, bool expanded) {
  if (p.v >= MixerHeaderHeight(false)) return false;
  if (IsContextualClick()) {
    if (RunMixerHeaderMenu(SelectedChannel(), expanded, GlobalClickPoint())) ToggleExpanded();
    return true;
  }
  if (In(MixerHeaderNameRect(expanded), p)) {
    RunChannelPopUp();
    return true;
  }
  if (In(RackPowerSwitchRect(), p)) {
    ToggleRackPower(rows);
    return true;
  }
  MixerLabels labels = GetMixerLabels(rows);
  for (int32_t i = 0; i < labels.count; ++i) {
    if (In(MixerOutputLabelRect(expanded, i), p)) {
      RunRoutingMenu(labels, i);
      return true;
    }
    if (labels.channelLabels && In(MixerChannelLabelRect(expanded, i), p)) {
      ToggleChannelLabel(rows, i);
      return true;
    }
  }
  return true;
}

// --- rack faders -----------------------------------------------------------------------------

int32_t FaderDragTravel() {
  if (gFaderTravel <= 0) LayoutInstrumentStrip();
  return gFaderTravel > 0 ? gFaderTravel : kRackFaderTravel;
}

void DragRackFader(PluginInstance* first, int32_t fader) {
  double values[3];
  ReadRackFaders(first, values);
  double start = values[fader];
  int32_t startV = gLastMousePoint.v;
  int32_t travel = FaderDragTravel();
  bool linked = (GetPluginMixerFlags(first) & kMixerFlagLink) != 0;
  gInstrumentRedrawRange.Reset();
  while (TrackMouseUntilRelease(false)) {
    double old = values[fader];
    values[fader] = DragFaderValue(start, startV, gLastMousePoint.v, kRackFaderMaxima[fader], travel);
    if (fader == 1) values[1] = std::trunc(values[1]);
    if (values[fader] == old) continue;
    SetSongModified();
    double before[3] = {values[0], values[1], values[2]};
    before[fader] = old;
    if (linked) ApplyRackFaderLink(fader, old, values);
    StoreRackFaders(first, values, before);
    RedrawRackFader(fader);
    if (linked && fader != 0) RedrawRackFader(fader == 1 ? 2 : 1);
  }
  gInstrumentRedrawRange.Redraw();
}

void ToggleLink(PluginInstance* first) {
  uint32_t flags = GetPluginMixerFlags(first) ^ kMixerFlagLink;
  SetPluginMixerFlags(first, flags);
  if (flags & kMixerFlagLink) {
    double values[3], before[3];
    ReadRackFaders(first, values);
    std::copy(values, values + 3, before);
    values[1] = LinkedFaderOne(values[2]);
    StoreRackFaders(first, values, before);
  }
  RedrawMixer();
}

bool FaderClick(const MixerRows& rows, Point p, bool expanded) {
  if (rows.count == 0) return false;
  if (In(RackLinkSwitchRect(expanded), p)) {
    ToggleLink(rows.plugins[0]);
    return true;
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (!In(RackFaderColumn(expanded, i), p)) continue;
    DragRackFader(rows.plugins[0], i);
    return true;
  }
  return false;
}

// --- plug-in rows ----------------------------------------------------------------------------

bool DeselectAll(const MixerRows& rows, const PluginInstance* except) {
  bool changed = false;
  for (int32_t i = 0; i < rows.count; ++i) {
    PluginInstance* p = rows.plugins[i];
    uint32_t flags = GetPluginMixerFlags(p);
    if (p == except || !(flags & kMixerFlagSelected)) continue;
    SetPluginMixerFlags(p, flags & ~kMixerFlagSelected);
    changed = true;
  }
  return changed;
}

bool SelectPlugin(const MixerRows& rows, PluginInstance* p) {
  uint32_t flags = GetPluginMixerFlags(p);
  bool changed = false;
  if (IsCommandModifierDown()) {
    SetPluginMixerFlags(p, flags ^ kMixerFlagSelected);
    changed = true;
  } else if (!(flags & kMixerFlagSelected)) {
    SetPluginMixerFlags(p, flags | kMixerFlagSelected);
    changed = true;
    if (!IsShiftModifierDown()) DeselectAll(rows, p);
  }
  if (changed) RedrawMixer();
  return changed;
}


// The MIDI filter dialog; a changed flag changes which plug-ins take MIDI, so the devices
// are registered again and the program names looked at.
void RunMidiFilterOptions(PluginInstance* plugin) {
  if (!RunPluginMidiFilterDialog(plugin)) return;
  RebuildDeviceTable();
  RefreshProgramNames(plugin);
  RedrawMixer();
}

// Item 5 of the contextual menu: the plug-in's MIDI output is used, or no longer. The MIDI
// input's source menu lists it while it is; the song keeps the choice.
void ToggleMidiOutput(PluginInstance* plugin) {
  SetPluginMidiOutputUsed(plugin, !(plugin->openFlags & kPluginOpenMidiOutput));
  SetSongModified();
}

void RemoveOnly(const MixerRows& rows, PluginInstance* plugin) {
  DeselectAll(rows, plugin);
  SetPluginMixerFlags(plugin, GetPluginMixerFlags(plugin) | kMixerFlagSelected);
  ClearSelectedMixerPlugins(kUndoKindClear);  // as Clear with the mixer in front
}

// The plug-in's contextual menu and its command.
void RunRowContextMenu(const MixerRows& rows, int32_t row) {
  PluginInstance* plugin = rows.plugins[row];
  int16_t command = RunPluginContextMenu(plugin, gMixerExpanded != 0, GlobalClickPoint());
  if (command == kPluginCommandRemove) RemoveOnly(rows, plugin);
  if (command == kPluginCommandClearAutomation) ClearRackPluginAutomation(rows.rack, row);
  if (command == kPluginCommandOptions) RunMidiFilterOptions(plugin);
  if (command == kPluginCommandInformation) ShowPluginInfoDialog(rows.head, row, GlobalClickPoint());
  if (command == kPluginCommandEditor) OpenPluginEditorWindow(plugin);
  if (command == kPluginCommandDisplayOption) ToggleMidiOutput(plugin);
  RedrawMixer();
  // The chooser lists every plug-in (it has no search text to clear yet): it only comes to
  // the front.
  if (command == kPluginCommandShowInChooser) BringWindowToFront(kPluginChooserKind);
}

// A press that moves before the button comes up drags the row's plug-in.
void DragRow(const MixerRows& rows, int32_t row) {
  if (!WaitForMouseMoveOrTimeout(EventTicksNow() + 30, 3, true)) return;
  int16_t top = MixerRowTopOf(rows, row);
  Rect bounds{top, MixerRowsLeft(gMixerExpanded != 0), int16_t(top + rows.heights[row]), kMixerWidth};
  Point topLeft{bounds.top, bounds.left}, bottomRight{bounds.bottom, bounds.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  StartRackPluginDrag(rows.rack, row, rows.count, Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, &gLastEvent);
}

// Selection (the plug-in becomes the one the current editor pane shows when the pane's rack
// is this one), then the contextual menu or a drag of the plug-in.
void RowNameClick(const MixerRows& rows, int32_t row) {
  SelectPlugin(rows, rows.plugins[row]);
  ChoosePanePlugin(rows.rack, row);
  if (IsContextualClick()) RunRowContextMenu(rows, row);
  else DragRow(rows, row);
}

// The engine lets go of the chain while its plug-in is suspended or resumed (a plug-in resumed
// inside its own render stays silent), and takes the song playing up again after.
void ToggleBypass(PluginInstance* p) {
  RunChainEditWhilePlaying([](void* plugin) {
    auto* p = static_cast<PluginInstance*>(plugin);
    SetPluginBypass(p, GetBypassState(p) ? 0 : 1, 0);
    // The bus leaves its automatic bypass before the engine is prepared again, which would
    // otherwise set every plug-in of the bus back to it.
    if (GetMixerSelectionKind() == kMixerSelectsAuxBus)
      if (uint8_t* bus = GetInstrumentRecord(gInstrumentCount + GetMixerSelectionItem() - 1)) bus[kInstFlags] &= uint8_t(~kInstFlagAutoBypass);
    return int32_t(1);
  }, p);
  SetSongModified();
  RedrawMixer();
}

// The bank chosen is kept with the plug-in (and saved with the song) even when the plug-in
// refuses to load it.
void ChooseSoundBank(PluginInstance* p) {
  FSSpec file;
  if (RunNavGetFileDialog(0, nullptr, &file, kSoundBankDialogKind, 0) != noErr) return;
  uint8_t bank[kSoundBankSpecBytes];
  FileToSoundBankImage(&file, bank);
  AccessSoundBank(p, 0, bank);
  SetSongModified();
  RegisterPluginPatchNames(p->id);
  RedrawMixer();
}

// The page of knobs shown is the window's view only: the song does not keep it.

void PageRow(PluginInstance* p, const MixerRowShape& shape, bool forward) {
  int32_t first = shape.firstVisible;
  int32_t next = PageFirstVisible(first, shape.parameters, MixerKnobsPerLine(gMixerExpanded != 0), forward);
  if (next == first) return;
  SetFirstVisibleParameter(p, next);
  RedrawMixer();
}

// A parameter value set in the mixer: the song keeps the plug-in's values.
void SetMixerParameter(PluginInstance* p, int32_t index, float value, int32_t mode) {
  SetPluginParameterChecked(p, index, value, mode);
  SetSongModified();
}

void TrackKnob(const MixerRows& rows, int32_t row, int32_t k, const Rect& knob) {
  PluginInstance* p = rows.plugins[row];
  int32_t index = rows.shapes[row].firstVisible + k;
  ParameterDescription info;
  bool boolean = GetParameterInfo(p, index, &info) == noErr && info.unit == kBooleanUnit;
  if (boolean) {
    SetMixerParameter(p, index, ToggledBooleanValue(GetPluginParameterChecked(p, index)), kSetParameterNormal);
    RedrawMixerParameters(row);
    return;
  }
  do {
    float value = float(ParameterValueFromKnobAngle(KnobAngleFromMouse(&knob))) / float(kParameterKnobMaximum);
    if (value != GetPluginParameterChecked(p, index)) {
      SetMixerParameter(p, index, value, kSetParameterNormal);
      DrawMixerKnobCell(p, row, k, rows);
    }
  } while (TrackMouseUntilRelease(false));
}

// The value typed for a parameter, in its own units: the plug-in's reading of the text, else
// the text as a decimal number; clamped to the parameter's range.
void RunParameterEntryDialog(PluginInstance* p, int32_t index, const ParameterDescription& info) {
  char text[72] = {};
  GetParameterValueText(p, index, text, int32_t(sizeof text), nullptr);
  Str255 name;
  CopyCStringToPascal(text, name);
  Point where{gLastMousePoint.v, gLastMousePoint.h};
  LocalToGlobal(&where);
  if (!EditNameInDialog(where, name, 63)) return;
  char typed[256];
  std::memcpy(typed, name + 1, name[0]);
  typed[name[0]] = 0;
  float normalised = 0.0f;
  float value = 0.0f;
  if (ParseParameterValue(p, index, typed, &normalised) == noErr) value = MapLinearToParameter(p, index, normalised);
  else value = std::strtof(typed, nullptr);
  value = std::clamp(value, std::min(info.minimum, info.maximum), std::max(info.minimum, info.maximum));
  SetMixerParameter(p, index, value, kSetParameterUnits);
}

void EnterParameterValue(PluginInstance* p, int32_t index) {
  ParameterDescription info;
  if (!(GetPluginStateFlags(p) & 1) || GetParameterInfo(p, index, &info) != noErr) return;
  if (info.unit == kIndexedUnit) {
    SysBeep(5);
    return;
  }
  RunParameterEntryDialog(p, index, info);
}

bool KnobClick(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  const MixerRowShape& shape = rows.shapes[row];
  int16_t top = MixerRowTopOf(rows, row);
  int32_t shown = MixerVisibleKnobs(shape, expanded);
  for (int32_t k = 0; k < shown; ++k) {
    Rect knob = MixerKnobRect(shape, expanded, top, k);
    if (In(knob, p)) {
      TrackKnob(rows, row, k, knob);
      return true;
    }
    if (In(MixerValueTextRect(knob), p)) {
      EnterParameterValue(rows.plugins[row], shape.firstVisible + k);
      RedrawMixerParameters(row);
      return true;
    }
  }
  return false;
}

bool RowButtonClick(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  PluginInstance* plugin = rows.plugins[row];
  int16_t top = MixerRowTopOf(rows, row);
  if (plugin->receivesMidi && In(MixerOptionsButtonRect(expanded, top), p)) {
    if (TrackReleaseInside(MixerOptionsButtonRect(expanded, top))) RunMidiFilterOptions(plugin);
    return true;
  }
  if (expanded && In(MixerRemoveButtonRect(true, top), p)) {
    if (TrackReleaseInside(MixerRemoveButtonRect(true, top))) RemoveOnly(rows, plugin);
    return true;
  }
  if (In(MixerBypassRect(expanded, top), p)) {
    ToggleBypass(plugin);
    return true;
  }
  if (RowHasProgramLine(rows.shapes[row]) && In(MixerProgramRect(expanded, top), p)) {
    Rect r = MixerProgramRect(expanded, top);
    Point where{r.bottom, r.left};
    LocalToGlobal(&where);
    if (RunProgramPopup(plugin, where)) RedrawMixer();
    return true;
  }
  if (RowHasSoundBankLine(rows.shapes[row]) && In(MixerSoundBankRect(rows.shapes[row], expanded, top), p)) {
    if (TrackReleaseInside(MixerSoundBankRect(rows.shapes[row], expanded, top))) ChooseSoundBank(plugin);
    return true;
  }
  if (In(MixerEditorButtonRect(expanded, top), p)) {
    if (TrackReleaseInside(MixerEditorButtonRect(expanded, top))) OpenPluginEditorWindow(plugin);
    return true;
  }
  return false;
}

bool PageClick(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  const MixerRowShape& shape = rows.shapes[row];
  if (shape.parameters <= 0 || shape.withoutParameters) return false;
  int16_t top = MixerRowTopOf(rows, row);
  if (In(MixerPageArrowRect(expanded, top, false), p)) {
    PageRow(rows.plugins[row], shape, false);
    return true;
  }
  if (In(MixerPageArrowRect(expanded, top, true), p)) {
    PageRow(rows.plugins[row], shape, true);
    return true;
  }
  return false;
}

void CycleInputChannels(PluginInstance* p) {
  if (p->inputChannels >= 3 || p->inputChannels == 0) return;
  // The song playing goes on sounding through the new layout.
  RunChainEditWhilePlaying([](void* plugin) {
    auto* p = static_cast<PluginInstance*>(plugin);
    p->inputChannels = p->inputChannels == 1 ? 2 : 1;
    return int32_t(1);
  }, p);
  SetSongModified();
  RedrawMixer();
}

// A plain click on the input bullets or the output count of the name line: the plug-in's
// channel-count pop-up of that side.
bool ChannelCountClick(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  if (IsContextualClick()) return false;
  Rect inputs, outputs;
  MixerRowChannelRects(rows.plugins[row], expanded && rows.shapes[row].withoutParameters, MixerRowTopOf(rows, row),
                       &inputs, &outputs);
  const bool input = In(inputs, p);
  if (!input && !In(outputs, p)) return false;
  PluginInstance* plugin = rows.plugins[row];
  const uint32_t inputsBefore = plugin->inputChannels, outputsBefore = plugin->outputChannels;
  if (ChooseChannelCountMenu(input ? 0 : 1, plugin) < 0) return true;
  // The song keeps the plug-in's channel counts in its rack.
  if (plugin->inputChannels != inputsBefore || plugin->outputChannels != outputsBefore) SetSongModified();
  UpdateMixerInsertArea();
  return true;
}

void RowClick(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  PluginInstance* plugin = rows.plugins[row];
  if (RowButtonClick(rows, row, p, expanded)) return;
  if (In(MixerNameRect(expanded, MixerRowTopOf(rows, row)), p)) {
    if (!ChannelCountClick(rows, row, p, expanded)) RowNameClick(rows, row);
    return;
  }
  if (PageClick(rows, row, p, expanded) || KnobClick(rows, row, p, expanded)) return;
  if (IsOptionModifierDown()) {
    CycleInputChannels(plugin);
    return;
  }
  if (expanded) RowNameClick(rows, row);
}

bool SelectsTrack() {
  int32_t kind = GetMixerSelectionKind();
  return kind == kMixerSelectsTrack || kind == kMixerSelectsTrackToo;
}


// The selected channel's rack for an insert; a track without one gets one (*made set).
Handle RackForInsert(const MixerRows& rows, bool* made) {
  *made = false;
  if (rows.rack || rows.locked) return rows.rack;
  uint8_t* cell = GetMixerSelectionRack(nullptr);
  if (!cell || !SelectsTrack() || ReadU32BE(cell) != 0) return Handle();
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(cell, gCoreAudioDriver.sampleRate > 0.0f ? gCoreAudioDriver.sampleRate : 0.0f, false, &err);
  *made = bool(rack);
  return rack;
}

// After an insert: a made rack is kept only when a plug-in went into it.
void FinishInsert(Handle rack, bool made) {
  if (CountChainPlugins(GetRackChainHead(rack)) > 0) {
    if (SelectsTrack()) AssignPluginToTarget(rack);  // a track plays the instrument its rack took
  } else if (made) {
    if (uint8_t* cell = GetMixerSelectionRack(nullptr); cell && ReadU32BE(cell) == rack.id) WriteU32BE(cell, 0);
    DisposePluginRecord(rack);
  }
}

// The insert menu for a new slot below the rows. An instrument's or aux bus's strip places
// the chosen plug-in in itself (its rack made when it has none).
OSErr InsertBelowRows(const MixerRows& rows) {
  bool made = false;
  Handle rack = RackForInsert(rows, &made);
  int32_t strip = -1;
  if (!SelectsTrack() && !rows.locked) GetMixerSelectionRack(&strip);
  if (!rack && strip < 0) return noErr;
  // A selected track is the current one while its menu runs: a plug-in that asks for an
  // instrument of its own gets one, and the track plays it.
  int32_t track = SelectsTrack() ? FindTrackIndexByNumber(GetMixerSelectionItem()) : -1;
  int32_t current = GetCurrentTrackIndex();
  if (track >= 0) SetCurrentTrackIndex(track);
  OSErr err = RunInsertMenu(rack, rows.count, kPluginClassAll, GlobalClickPoint(), track >= 0, strip);
  if (track >= 0) SetCurrentTrackIndex(current);
  FinishInsert(rack, made);
  return err;
}

}  // namespace

bool ApplyMixerChannelChoice(int32_t result, int32_t track) {
  int32_t kind = GetMixerSelectionKind();
  int32_t item = GetMixerSelectionItem();
  if (result <= -2001) StoreMixerSelection(kMixerSelectsInstrument, result + kInstrumentChoiceBase);
  else if (result >= -2000 && result <= -1000) return false;
  else SetMixerSelection(result - 5, track);
  return kind != GetMixerSelectionKind() || item != GetMixerSelectionItem();
}

namespace {

struct MixerRemoval {
  MixerRows* rows;
  int16_t undoKind;
};

int32_t RemoveSelectedPlugins(void* context) {
  const MixerRemoval& removal = *static_cast<const MixerRemoval*>(context);
  SetCurrentUndoKind(removal.undoKind);
  // The song playing goes on sounding without them.
  RunChainEditWhilePlaying([](void* r) {
    const MixerRows& rows = *static_cast<const MixerRows*>(r);
    for (int32_t i = rows.count - 1; i >= 0; --i)
      if (GetPluginMixerFlags(rows.plugins[i]) & kMixerFlagSelected) RemoveRackPlugin(rows.rack, i);
    SetSongModified();
    return int32_t(1);
  }, removal.rows);
  return 1;
}

}  // namespace

void ClearSelectedMixerPlugins(int16_t undoKind) {
  MixerRows rows;
  CollectMixerRows(&rows);
  if (!rows.rack || rows.locked) return;
  bool any = false;
  for (int32_t i = 0; i < rows.count; ++i) any = any || (GetPluginMixerFlags(rows.plugins[i]) & kMixerFlagSelected);
  MixerRemoval removal{&rows, undoKind};
  if (!any || !MixerHelper(rows.rack, RemoveSelectedPlugins, &removal)) return;
  UpdateMixerInsertArea();
}

OSErr InsertPluginInMixerChannel(int32_t index) {
  MixerRows rows;
  CollectMixerRows(&rows);
  bool made = false;
  Handle rack = RackForInsert(rows, &made);
  if (!rack) return paramErr;
  OSErr err = LoadPluginIntoRack(rack, rows.count, index);
  FinishInsert(rack, made);
  ResumeAudioWhilePlaying();
  UpdateMixerInsertArea();
  return err;
}

void HandleMixerClick(int32_t content) {
  CommitValueFieldEdit();
  if (!content) return;
  Point p = gLastMousePoint;
  bool expanded = gMixerExpanded != 0;
  MixerRows rows;
  CollectMixerRows(&rows);
  if (HeaderClick(rows, p, expanded)) return;
  if (FaderClick(rows, p, expanded)) return;
  int32_t row = FindMixerRowAt(p.v, rows.heights, rows.count, expanded, false);
  if (row >= 0 && p.h >= MixerRowsLeft(expanded)) {
    RowClick(rows, row, p, expanded);
    return;
  }
  if (expanded && !rows.locked && p.v >= MixerRowsBottom(rows)) {
    if (InsertBelowRows(rows) != noErr) return;
    UpdateMixerInsertArea();
    return;
  }
  if (DeselectAll(rows, nullptr)) RedrawMixer();
}

namespace {

// A plug-in dropped on the mixer moves to the row under the drop (the last row below them); one
// from the chooser joins the strip's rack.
OSErr ReceiveMixerDrop(WindowRef window, void*, DragRef drag) {
  if (int32_t index = GetChooserDragIndex(drag); index >= 0) {
    // A plug-in from the chooser goes into the strip the mixer shows.
    OSErr err = InsertPluginInMixerChannel(index);
    if (err != noErr) ReportError(err);
    RedrawAppWindow(GetWindowForKind(kMixerKind));
    return err == noErr ? OSErr(noErr) : OSErr(kDropNotAcceptedErr);
  }
  MixerRows rows;
  CollectMixerRows(&rows);
  if (!rows.rack || rows.locked || rows.count == 0) return kDropNotAcceptedErr;
  Point mouse{}, pinned{};
  GetDragMouse(drag, &mouse, &pinned);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  GlobalToLocal(&mouse);
  if (saved) SetPort(saved);
  int32_t row = FindMixerRowAt(mouse.v, rows.heights, rows.count, gMixerExpanded != 0, true);
  if (row < 0) return kDropNotAcceptedErr;
  OSErr err = ReceiveRackPluginDrop(drag, rows.rack, row);
  if (err == noErr) UpdateMixerInsertArea();
  return err;
}

}  // namespace

void InstallMixerDropHandler() {
  static WindowRef installed = nullptr;
  AppWindow* w = GetWindowForKind(kMixerKind);
  if (!w || !w->window || w->window == installed) return;
  if (InstallReceiveHandler(ReceiveMixerDrop, w->window, nullptr) == noErr) installed = w->window;
}

int32_t MixerWindowClick(AppWindow*, Point local, EventRecord*) {
  gLastMousePoint = local;
  HandleMixerClick(1);
  return 1;
}

void InstallMixerWindow() {
  SetWindowClickProc(kMixerKind, MixerWindowClick);
  gPluginHostHooks.redrawMixerRange = RedrawMixerRange;
  gAudioUnitListenerHooks.resetMixerRedrawRange = ResetMixerRedrawRange;
  gContextDeleteHooks.deleteWindow14Selection = ClearSelectedMixerPlugins;
}

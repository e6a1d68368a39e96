#include "application/settings/click_settings_dialog.h"

#include <algorithm>
#include <cstring>

#include "application/app/general_settings.h"
#include "editing/transforms/transform_frame.h"
#include "media/metronome_output.h"
#include "mixer/destinations/destination_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/theme_text.h"
#include "platform/text/cf_string.h"
#include "platform/windows/appearance.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/library/click_plugin.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song_dialogs/output_choices.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_engine.h"
#include "base/error_report.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/dialogs/note_names.h"

namespace {

constexpr int32_t kOutputPopup = 4;
constexpr int32_t kOutputView = 5;
constexpr int32_t kBuiltInCommand = 6;
constexpr int32_t kOptionBox = 36;
constexpr int32_t kBarFields = 7;      // 7..10: channel, note, length, level of the bar click
constexpr int32_t kBeatFields = 11;    // 11..14: the same of the other beats
constexpr int32_t kAccentBoxes = 15;   // 15..17
constexpr int32_t kAccentBeats = 18;   // 18..20
constexpr int32_t kAccentLevels = 21;  // 21..23
constexpr int32_t kArrows = 25;
constexpr int32_t kLastField = 23;

// The values being edited; the settings take them on OK.
ClickFieldValues gEdited;

const TransformField kNumberFields[] = {
    {7, 1, 16, &gEdited.channel[0]},        {9, 0, kClickMaxLength, &gEdited.length[0]},
    {10, 0, 127, &gEdited.level[0]},        {11, 1, 16, &gEdited.channel[1]},
    {13, 0, kClickMaxLength, &gEdited.length[1]}, {14, 0, 127, &gEdited.level[1]},
    {18, 1, kClickMaxAccentBeat, &gEdited.accentBeat[0]}, {19, 1, kClickMaxAccentBeat, &gEdited.accentBeat[1]},
    {20, 1, kClickMaxAccentBeat, &gEdited.accentBeat[2]}, {21, 0, 127, &gEdited.accentLevel[0]},
    {22, 0, 127, &gEdited.accentLevel[1]}, {23, 0, 127, &gEdited.accentLevel[2]},
};
constexpr int32_t kNumberFieldCount = int32_t(sizeof kNumberFields / sizeof kNumberFields[0]);

// The built-in click: channel 1, notes 75 and 85 (Clickvox's bar and beat samples), length
// 40, levels 127 and 40, played by the click plug-in.
constexpr ClickFieldValues kBuiltIn = {{1, 1}, {75, 85}, {40, 40}, {127, 40}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0},
                                       kDeviceKindPlugin, int32_t(kClickPluginDeviceId), 0};

// The dialog's window while it is up, for its output view's procedures.
WindowRef gClickDialogWindow = nullptr;
// The click plug-in as the dialog found it: its editor, opened from the output view, may change
// it, and Cancel puts it back.
ClickPluginState gSavedClickPlugin;

// The output pop-up shows the output being edited (none of its rows while that is the click
// plug-in, which the view beside it names).
void ShowOutputPopup(WindowRef w) {
  gOutputChoiceKind = uint8_t(gEdited.outputKind);
  gOutputChoicePort = uint8_t(gEdited.outputId);
  FillOutputPopup(w, kOutputPopup, kClickOutputChoices);
  RedrawDialogView(w, kOutputView);
}

// A row chosen in the pop-up becomes the output being edited.
void TakeOutputChoice(WindowRef w) {
  gOutputChoiceMask = kClickOutputChoices;  // the windows' drawing may have listed another mask since
  if (TakeOutputPopupChoice(w, kOutputPopup)) {
    gEdited.outputKind = gOutputChoiceKind;
    gEdited.outputId = gOutputChoicePort;
  }
  RedrawDialogView(w, kOutputView);
}

// The output view: a frame with the click plug-in's name while the click plays through it
// (active), else empty (inactive).
void DrawOutputView(ControlRef control, SInt16) {
  Rect r;
  GetControlBounds(control, &r);
  const bool plugin = IsClickPluginOutput(gEdited.outputKind, gEdited.outputId);
  const ThemeDrawState state = plugin ? kThemeStateActive : kThemeStateInactive;
  EraseRect(&r);
  DrawThemeEditTextFrame(&r, state);
  if (!plugin) return;
  Str255 name;
  GetClickOutputName(gEdited.outputKind, gEdited.outputId, name);
  CFStringRef text = name[0] ? CFStringCreateWithPascalString(nullptr, name, kCFStringEncodingMacRoman) : nullptr;
  if (!text) return;
  Point size{0, int16_t(r.right - r.left - 8)};
  SInt16 baseline = 0;
  GetThemeTextDimensions(text, kThemeSmallSystemFont, state, false, &size, &baseline);
  const int16_t top = int16_t(r.top + (r.bottom - r.top - size.v) / 2);
  Rect box{top, int16_t(r.left + 4), int16_t(top + size.v), int16_t(r.right - 4)};
  DrawThemeTextBox(text, kThemeSmallSystemFont, state, false, &box, teCenter, nullptr);
  CFRelease(text);
}

ControlPartCode HitOutputView(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

// A click on the view opens the click plug-in's editor while the click plays through it.
ControlPartCode OpenClickPluginEditor(ControlRef, Point, ControlActionUPP) {
  if (!IsClickPluginOutput(gEdited.outputKind, gEdited.outputId)) return kControlNoPart;
  PluginInstance* click = GetClickPluginInstance();
  if (!click) return kControlNoPart;
  OpenPluginEditorWindow(click);
  if (gClickDialogWindow) RedrawDialogView(gClickDialogWindow, kOutputView);
  return kControlButtonPart;
}

void InstallOutputView(WindowRef w) {
  ControlRef view = nullptr;
  if (FindDialogView(w, kOutputView, &view) == noErr) SetUserPaneProcs(view, DrawOutputView, HitOutputView, OpenClickPluginEditor);
}

void ShowFields(TransformDialog* d, const ClickFieldValues& v) {
  gEdited = v;
  ShowTransformFields(d, kNumberFields, kNumberFieldCount);
  SetDialogNoteName(&d->base, v.note[0], kBarFields + 1);
  SetDialogNoteName(&d->base, v.note[1], kBeatFields + 1);
  for (int32_t k = 0; k < 3; ++k) SetDialogViewValue(d->base.window, kAccentBoxes + k, v.accentOn[k]);
  SetDialogViewValue(d->base.window, kOptionBox, v.option);
  ShowOutputPopup(d->base.window);
}

// The fields read back: a number out of its field's range is held at the nearer end without a
// word (a channel of 0 becomes 1, a level of 300 becomes 127); a note field that names no note
// keeps the note it showed.
void ReadClickFields(WindowRef w) {
  for (const TransformField& f : kNumberFields) *f.value = std::clamp(GetDialogNumber(w, f.id), f.min, f.max);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t note = GetDialogNoteValue(w, (i == 0 ? kBarFields : kBeatFields) + 1);
    if (note != kNoNote) gEdited.note[i] = std::clamp(note, 0, 127);
  }
}

OSStatus Confirm(TransformDialog* d) {
  WindowRef w = d->base.window;
  BeginTransformConfirm();
  ReadClickFields(w);
  for (int32_t k = 0; k < 3; ++k) gEdited.accentOn[k] = GetDialogViewValue(w, kAccentBoxes + k) != 0;
  gEdited.option = GetDialogViewValue(w, kOptionBox) != 0;
  TakeOutputChoice(w);
  const bool wasPlugin = IsClickPluginOutput(gClickSettings.deviceKind, gClickSettings.deviceId);
  ClickSettingsFromFields(gEdited, &gClickSettings);
  RefreshBarBeatState();
  ResetClickPluginProgram();
  // The click moved to or from its plug-in: the next start prepares its channel afresh.
  if (wasPlugin != IsClickPluginOutput(gClickSettings.deviceKind, gClickSettings.deviceId)) ResetPlaybackState(1);
  if (OSErr err = SaveClickSettings(); err != noErr) ReportError(err);
  SaveSetupResource();
  UpdateMetronomeOutput();
  return EndTransformConfirm(d);
}

OSStatus HandleClickSettingsEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  TransformDialog* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformValidates, &command);
  if (result != kTransformCommandPending) return result;
  if (command >= UInt32(kBarFields) && command <= UInt32(kLastField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  if (command == UInt32(kBuiltInCommand)) {
    ClickFieldValues v = kBuiltIn;
    for (int32_t k = 0; k < 3; ++k) v.accentBeat[k] = gEdited.accentBeat[k], v.accentLevel[k] = gEdited.accentLevel[k];
    v.option = GetDialogViewValue(d->base.window, kOptionBox) != 0;
    if (const uint8_t id = FindClickPlugin(false)) v.outputId = id;
    ShowFields(d, v);
    return noErr;
  }
  if (command == UInt32(kOutputPopup)) {
    TakeOutputChoice(d->base.window);
    return noErr;
  }
  if (command == kHICommandOK) return Confirm(d);
  if (command == kHICommandCancel) {
    RestoreClickPluginState(gSavedClickPlugin);
    return EndTransformDialog(d);
  }
  return eventNotHandledErr;
}

// The arrows step the focus field: notes by name, the others within their field's range.
void StepClickField(ControlRef control, ControlPartCode part) {
  NibDialog* dialog = static_cast<NibDialog*>(GetControlReference(control));
  if (dialog && (gDialogFocusItem == uint32_t(kBarFields + 1) || gDialogFocusItem == uint32_t(kBeatFields + 1))) {
    StepDialogMidiValue(dialog, int32_t(gDialogFocusItem), part, false);
    return;
  }
  StepTransformArrowField(control, part, kNumberFields, kNumberFieldCount);
}

// A note played on the MIDI input goes into the bar's or the beat's note field while it has the
// focus; played while another field has it, the note is dropped, so that it does not turn up
// later in a note field.
void ClickNoteInputIdle(NibDialog* dialog) {
  const bool noteField = gDialogFocusItem == uint32_t(kBarFields + 1) || gDialogFocusItem == uint32_t(kBeatFields + 1);
  if (noteField) {
    NibDialogNoteInputIdle(dialog);
    return;
  }
  TrackNibDialogCursor(dialog);
  uint8_t note = 0, velocity = 0;
  uint32_t tick = 0;
  while (gRealtimeProcessors && ReadProcessorNote(nullptr, &note, &velocity, &tick)) {
  }
}

// The first instrument slot one of whose parts plays through the device, or -1.
int32_t FindInstrumentOnDevice(uint8_t kind, uint8_t device) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    if (!record) break;
    const InstrumentView v(const_cast<uint8_t*>(record));
    for (int32_t p = 0; p < kInstrumentParts; ++p)
      if ((v.PartMask() & (1 << p)) && v.DeviceKind(p) == kind && v.Port(p) == device) return i;
  }
  return -1;
}

}  // namespace

void GetClickOutputName(int32_t kind, int32_t id, Str255 name) {
  name[0] = 0;
  if (!IsClickPluginOutput(kind, id)) return;
  const uint8_t* source = nullptr;
  const int32_t slot = FindInstrumentOnDevice(kDeviceKindPlugin, uint8_t(id));
  if (slot >= 0) source = GetInstrumentRecord(slot) + kInstName;
  if (!source || source[0] == 0) source = GetDeviceDisplayName(kDeviceKindPlugin, uint32_t(id), 0);
  if (!source) return;
  name[0] = source[0];
  std::memcpy(name + 1, source + 1, name[0]);
}

void ClickFieldsFromSettings(const ClickSettings& s, ClickFieldValues* v) {
  const ClickNote* notes[2] = {&s.bar, &s.beat};
  for (int32_t i = 0; i < 2; ++i) {
    v->channel[i] = (notes[i]->status & 0x0F) + 1;
    v->note[i] = notes[i]->note;
    v->length[i] = notes[i]->length > kClickMaxLength ? kClickMaxLength : notes[i]->length;
    v->level[i] = notes[i]->velocity;
  }
  v->outputKind = s.deviceKind;
  v->outputId = s.deviceId;
  v->option = (s.flags & kClickOptionBit) != 0;
  for (int32_t k = 0; k < kClickAccentSlots; ++k) {
    const ClickAccent& a = s.accents[k];
    v->accentOn[k] = !a.off && a.beat != 0;
    v->accentBeat[k] = a.beat == 0 ? 1 : a.beat;
    v->accentLevel[k] = a.velocity;
  }
}

void ClickSettingsFromFields(const ClickFieldValues& v, ClickSettings* s) {
  ClickNote* notes[2] = {&s->bar, &s->beat};
  for (int32_t i = 0; i < 2; ++i)
    *notes[i] = ClickNote{uint8_t(0x90 | std::clamp(v.channel[i] - 1, 0, 15)), uint8_t(v.note[i]), uint8_t(v.level[i]),
                          uint16_t(v.length[i])};
  s->deviceKind = uint8_t(v.outputKind);
  s->deviceId = uint8_t(v.outputId);
  s->flags = uint16_t(v.option ? s->flags | kClickOptionBit : s->flags & ~kClickOptionBit);
  for (int32_t k = 0; k < kClickAccentSlots; ++k)
    s->accents[k] = ClickAccent{uint8_t(v.accentBeat[k]), uint8_t(v.accentLevel[k]), v.accentOn[k] == 0};
}

int32_t OpenClickSettingsWindow() {
  TransformDialog d;
  OSStatus err = CreateTransformDialog("zarin", &d, HandleClickSettingsEvent, kClickSettingsHelpTopic);
  int32_t result = err;
  if (err == noErr) {
    ClickFieldValues v;
    ClickFieldsFromSettings(gClickSettings, &v);
    gClickDialogWindow = d.base.window;
    GetClickPluginState(&gSavedClickPlugin);
    SetClickDeviceSong(1);  // the click's plug-in device belongs to the current song while the dialog is up
    InstallOutputView(d.base.window);
    ShowFields(&d, v);
    InstallTransformArrows(&d, kArrows, StepClickField);
    gDialogFocusItem = uint32_t(kBarFields + 1);
    result = RunNibDialogModal(&d.base, kBarFields + 1, ClickNoteInputIdle) == 1 ? 1 : 0;
  }
  if (d.base.window) DisposeOutputPopupMenu(d.base.window, kOutputPopup);
  if (err == noErr) SetClickDeviceSong(0);
  gClickDialogWindow = nullptr;
  gSavedClickPlugin = ClickPluginState();
  DisposeNibDialog(&d.base);
  return result;
}

bool IsClickPluginOutput(int32_t kind, int32_t id) {
  return kind == kDeviceKindPlugin && id == int32_t(kClickPluginDeviceId);
}

void InstallClickSettingsRoutes() {
  // The click output's "go to" in the destination menus opens this window, as the Options
  // menu does.
  gDestinationRoutes.openClickSettingsWindow = [] { OpenClickSettingsWindow(); };
}

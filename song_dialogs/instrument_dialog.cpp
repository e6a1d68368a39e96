/*
 * Runs the nib-based instrument dialog on the current instrument. The fields are filled from the
 * instrument record on open, the event handler reacts to commands while the dialog is up (focus,
 * program numbering, reset-option toggles, volume and pan assignments), and the record is written
 * only when the modal run ends with 1. gOpenInstrumentDialog points at the stack-held dialog while
 * it runs and keeps a second one from opening. SummarizeCheckedItems sits outside the anonymous
 * namespace, so other code can summarize a bevel button's checked menu items the same way.
 */
#include "song_dialogs/instrument_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/cursors.h"
#include "platform/text/pascal_strings.h"
#include "platform/text/text_case.h"
#include "base/app_strings.h"
#include "base/arithmetic.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/drawing/track_text.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/timeline/lane_values.h"
#include "mixer/outputs/instrument_values.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song_dialogs/controller_assign_dialog.h"
#include "song_dialogs/output_choices.h"
#include "song_dialogs/part_outputs.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "base/audio_driver_lookup.h"

namespace {

constexpr int16_t kInstrumentHelpId = 508;
// The handler claims every command from 5 to 23, so these view IDs must stay in that range.
enum : int32_t {
  kNameField = 5, kOutputPopup = 7, kChannelField = 10, kProgramField = 11,
  kOptionBox = 12, kFromZeroRadio = 13, kFromOneRadio = 14, kBendField = 16, kBendArrows = 17,
  kChannelArrows = 18, kProgramArrows = 20, kResetBevel = 23, kResetSummary = 24,
  kVolumeButton = 8, kPanButton = 19,
};
constexpr int32_t kNameMax = 15;
constexpr int32_t kBendMax = 48;

struct InstrumentDialog {
  NibDialog base;
  int32_t index;
  // Reset options, one bit per reset menu item: bit k is item k + 1, for up to seven items.
  uint8_t mask;
  int32_t programBase;  // 0 or 1: the numbering the program field shows
};

InstrumentDialog* gOpenInstrumentDialog = nullptr;

void ShowProgram(InstrumentDialog* d, int32_t program) {
  Str255 text;
  PLstrcpy(text, FormatProgramNumber(program, d->programBase == 1));
  SetDialogFieldText(&d->base, text, kProgramField);
}

// The program the field names: -1 for the "none" text it shows or a text beginning with '-',
// else the number less the numbering base, kept within 0..127 (a beep when it was outside).
int32_t ReadProgram(InstrumentDialog* d, bool beep) {
  Str255 none;
  PLstrcpy(none, FormatProgramNumber(-1, false));
  GetDialogText(d->base.window, kProgramField);
  // A text starting with '-' means no program.
  if (gStringBuffer[0] > 0 && gStringBuffer[1] == '-') return -1;
  if (none[0] > 0 && EqualString(gStringBuffer, none, false, false)) return -1;
  // With programBase 1, a field of 1 is program 0 and a field of 200 becomes 199, then 127.
  int32_t n = GetDialogNumber(d->base.window, kProgramField) - d->programBase;
  return beep ? ClampOrBeep(0, 127, n) : std::clamp(n, 0, 127);
}

void SetProgramArrowsRange(InstrumentDialog* d) {
  ControlRef arrows = nullptr;
  if (FindDialogView(d->base.window, kProgramArrows, &arrows) != noErr) return;
  // The arrows range in the shown numbering: 0..127 from zero, 1..128 from one.
  SetControl32BitMinimum(arrows, d->programBase);
  SetControl32BitMaximum(arrows, d->programBase + 127);
}

MenuRef ResetMenu(WindowRef window) {
  ControlRef bevel = nullptr;
  MenuRef menu = nullptr;
  if (FindDialogView(window, kResetBevel, &bevel) != noErr) return nullptr;
  if (GetBevelButtonMenuHandle(bevel, &menu) != noErr) return nullptr;
  return menu;
}

void CheckResetItems(WindowRef window, uint8_t mask) {
  MenuRef menu = ResetMenu(window);
  if (!menu) return;
  int32_t items = CountMenuItems(menu);
  // Only the first seven items carry a bit.
  for (int32_t k = 0; k < items && k < 7; ++k) CheckMenuItem(menu, MenuItemIndex(k + 1), (mask >> k) & 1);
  ControlRef bevel = nullptr;
  if (FindDialogView(window, kResetBevel, &bevel) == noErr) SetControl32BitMaximum(bevel, items);
}

void StepLinked(ControlRef control, ControlPartCode part, int32_t field) {
  gDialogFocusItem = uint32_t(field);
  StepDialogArrowField(control, part);
}
void StepBend(ControlRef c, ControlPartCode part) { StepLinked(c, part, kBendField); }
void StepChannel(ControlRef c, ControlPartCode part) { StepLinked(c, part, kChannelField); }
void StepProgram(ControlRef c, ControlPartCode part) { StepLinked(c, part, kProgramField); }

void AttachArrows(InstrumentDialog* d) {
  const struct { int32_t id; ControlActionProcPtr proc; } arrows[] = {
      {kBendArrows, StepBend}, {kChannelArrows, StepChannel}, {kProgramArrows, StepProgram}};
  for (const auto& a : arrows) {
    ControlRef c = nullptr;
    if (FindDialogView(d->base.window, a.id, &c) == noErr) SetDialogControlAction(&d->base, c, a.proc);
  }
  SetProgramArrowsRange(d);
}

bool IsBusOrMaster(int32_t index) { return index >= gInstrumentCount; }

void WriteFields(InstrumentDialog* d, const uint8_t* r) {
  WindowRef w = d->base.window;
  SetDialogFieldText(&d->base, r + kInstName, kNameField);
  SetDialogFieldNumber(&d->base, r[kInstChannels] + 1, kChannelField);
  SetDialogFieldNumber(&d->base, r[kInstBendRange], kBendField);
  // The program is a signed byte, so a stored 0xFF is -1 and shows the "none" text.
  ShowProgram(d, int8_t(r[kInstProgram]));
  SetDialogViewValue(w, kOptionBox, r[kInstOptions] & kInstOptionCheckBox);
  SetDialogRadioGroup(w, kFromZeroRadio, kFromOneRadio, d->programBase ? kFromOneRadio : kFromZeroRadio);
  CheckResetItems(w, d->mask);
  SummarizeCheckedItems(w, kResetBevel, kResetSummary);
  // The output pop-up is built from these globals; a bus or the master gets the bus set of
  // outputs.
  gOutputChoiceKind = r[kInstDeviceKinds];
  gOutputChoicePort = r[kInstPorts];
  FillOutputPopup(w, kOutputPopup, IsBusOrMaster(d->index) ? kBusOutputMask : kInstrumentOutputMask);
}

void SwitchNumbering(InstrumentDialog* d, int32_t base) {
  if (base == d->programBase) return;
  // The program is read under the old base before switching, so the same program stays named: a
  // field of 5 from one is program 4, which is then shown as 4 from zero.
  int32_t program = ReadProgram(d, false);
  d->programBase = base;
  ShowProgram(d, program);
  SetProgramArrowsRange(d);
}

void ToggleResetItem(InstrumentDialog* d) {
  ControlRef bevel = nullptr;
  SInt16 item = 0;
  if (FindDialogView(d->base.window, kResetBevel, &bevel) != noErr) return;
  if (GetControlData(bevel, kControlEntireControl, kControlBevelButtonMenuValueTag, sizeof item, &item,
                     nullptr) != noErr || item < 1 || item > 7)
    return;
  // Menu item 3 toggles bit 2.
  d->mask = uint8_t(d->mask ^ (1u << (item - 1)));
  CheckResetItems(d->base.window, d->mask);
  SummarizeCheckedItems(d->base.window, kResetBevel, kResetSummary);
}

// The controller assignment of the entry's volume or pan, edited over this dialog; the focus
// and the cursor come back as they were.
void EditAssignment(InstrumentDialog* d, bool volume) {
  uint8_t* r = GetInstrumentRecord(d->index);
  if (!r) return;
  const UInt32 focus = gDialogFocusItem;
  if (volume) RunAssignDialog(r, kInstVolumeAssignment, kInstVolumeController, kVolumeThroughTemplate, kAssignVolume);
  else RunAssignDialog(r, kInstPanAssignment, kInstPanController, kPanThroughTemplate, kAssignPan);
  gDialogFocusItem = focus;
  InitCursor();
}

OSStatus HandleInstrumentDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<InstrumentDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  // paramErr from the shared handler is passed on as not handled.
  if (result == paramErr) return eventNotHandledErr;
  // Only command events that the shared handler left unhandled go on to the switch.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  switch (command) {
    case kChannelField: case kProgramField: case kBendField: gDialogFocusItem = command; break;
    case kFromZeroRadio: case kFromOneRadio:
      SetDialogRadioGroupFromRange(d->base.window, kFromZeroRadio, kFromOneRadio);
      SwitchNumbering(d, command == kFromOneRadio ? 1 : 0);
      break;
    case kResetBevel: ToggleResetItem(d); break;
    case kVolumeButton: case kPanButton: EditAssignment(d, command == kVolumeButton); break;
    default: break;
  }
  // Commands 5..23 are claimed as handled even when the switch ignores them; others go on to the
  // next handler.
  return command >= 5 && command <= 23 ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// Upper bound of the stored channel: 63 for a kind with an audio driver entry, else 15 (shown as
// 16).
uint8_t ChannelLimit(uint8_t kind) { return HasAudioDriverEntry(kind) ? 63 : 15; }

// Part 0's output takes the pop-up's choice.
void StoreOutput() {
  const int32_t part = gCurrentInstrumentPart;
  // ApplyOutputChoiceToPart works on gCurrentInstrumentPart, so part 0 is set for the call and the
  // old part restored.
  gCurrentInstrumentPart = 0;
  ApplyOutputChoiceToPart();
  gCurrentInstrumentPart = part;
}

void ReadFields(InstrumentDialog* d, uint8_t* r) {
  WindowRef w = d->base.window;
  r[kInstResetOptions] = d->mask;
  GetDialogText(w, kNameField);
  // The whole name area is zeroed first so no bytes of a longer old name stay behind the copy.
  std::memset(r + kInstName, 0, kInstrumentNameMax + 1);
  CopyPString(gStringBuffer, r + kInstName, kNameMax);
  r[kInstBendRange] = uint8_t(ClampOrBeep(0, kBendMax, GetDialogNumber(w, kBendField)));
  if (TakeOutputPopupChoice(w, kOutputPopup)) StoreOutput();
  // Only the check box and numbering bits are replaced; the other option bits are kept.
  uint8_t options = uint8_t(r[kInstOptions] & ~(kInstOptionCheckBox | kInstOptionProgramsFromOne));
  if (GetDialogViewValue(w, kOptionBox)) options |= kInstOptionCheckBox;
  if (GetDialogViewValue(w, kFromOneRadio)) options |= kInstOptionProgramsFromOne;
  r[kInstOptions] = options;
  // The field shows channels from 1: a typed 16 is stored as 15, held to 0..15 or 0..63 with a
  // beep when outside.
  r[kInstChannels] = uint8_t(ClampOrBeep(0, ChannelLimit(r[kInstDeviceKinds]), GetDialogNumber(w, kChannelField) - 1));
  // A program of -1 is stored as 0xFF.
  r[kInstProgram] = uint8_t(int8_t(ReadProgram(d, true)));
}

bool CurrentTrackIsRecordTrackOf(int32_t index) {
  if (!gCurrentSong || !gCurrentTrack) return false;
  // Both record-track numbers are compared as signed bytes.
  if (int8_t(gCurrentSong[kSongRecordTrack]) != int8_t(gCurrentTrack[kTrackNumber])) return false;
  return (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument) && GetTrackInstrument(gCurrentTrack, 0) == index;
}

void ApplySettings(InstrumentDialog* d) {
  uint8_t* r = GetInstrumentRecord(d->index);
  if (!r) return;
  ReadFields(d, r);
  // The node list is reset when the edited instrument is the one the current record track plays.
  if (CurrentTrackIsRecordTrackOf(d->index)) ResetNodeList();
  // The QuickTime Music port is chosen by the low four bits of the channel: channel 20 uses port
  // 4.
  if (r[kInstDeviceKinds] == kDeviceKindQuickTimeMusic) gQuickTimeMusicPorts[r[kInstChannels] & 15].bendRange = r[kInstBendRange];
  RebuildInstrumentState();
  SetSongModified();
  InvalidateInstrumentWindow();
  InvalidateTrackWindow();
  SelectLaneController(gLaneController);  // its name may come from this instrument's assignment
}

}  // namespace

void SummarizeCheckedItems(WindowRef window, int32_t bevelId, int32_t fieldId) {
  ControlRef bevel = nullptr, field = nullptr;
  MenuRef menu = nullptr;
  if (FindDialogView(window, bevelId, &bevel) != noErr || GetBevelButtonMenuHandle(bevel, &menu) != noErr || !menu)
    return;
  Str255 summary = {0};
  for (int32_t k = 1; k <= CountMenuItems(menu); ++k) {
    int16_t mark = 0;
    GetItemMark(menu, MenuItemIndex(k), &mark);
    if (!mark) continue;
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(k), text);
    if (summary[0]) {
      Str255 comma;
      CopyCStringToPascal(", ", comma);
      AppendPString(summary, comma);
    }
    AppendPString(summary, text);
  }
  // No checked item gives the text "--".
  if (!summary[0]) CopyCStringToPascal("--", summary);
  if (FindDialogView(window, fieldId, &field) == noErr) {
    Rect bounds;
    GetControlBounds(field, &bounds);
    // The summary is cut with an ellipsis to the field's width; if the field view is not found it
    // goes in uncut.
    TruncatePStringToWidth(summary, summary, int16_t(bounds.right - bounds.left), kTruncateWithEllipsis);
  }
  SetDialogText(window, summary, fieldId);
}

int32_t RunInstrumentDialog() {
  uint8_t* r = GetInstrumentRecord(gCurrentInstrument);
  if (!r || gOpenInstrumentDialog) return 0;
  // Records without kResetOptionsSet get the default reset options before the dialog reads them.
  if (!(r[kInstResetOptions] & kResetOptionsSet)) r[kInstResetOptions] = kResetOptionsDefault;
  InstrumentDialog d;
  OSStatus err = CreateNibDialog("ins", &d.base, HandleInstrumentDialogEvent, kInstrumentHelpId);
  int32_t result = 0;
  if (err == noErr) {
    d.index = gCurrentInstrument;
    d.mask = r[kInstResetOptions];
    d.programBase = (r[kInstOptions] & kInstOptionProgramsFromOne) ? 1 : 0;
    // The dialog lives on this stack frame; the pointer is cleared before the function returns.
    gOpenInstrumentDialog = &d;
    NewNibDialogEventUPP(&d.base);
    WriteFields(&d, r);
    AttachArrows(&d);
    gDialogFocusItem = kChannelField;
    // Only a modal result of 1 applies the fields to the record.
    result = RunNibDialogModal(&d.base, kChannelField, TrackNibDialogCursor) == 1 ? 1 : 0;
    if (result) ApplySettings(&d);
    DisposeOutputPopupMenu(d.base.window, kOutputPopup);
    gOpenInstrumentDialog = nullptr;
  }
  // The dialog is disposed even when its creation failed.
  DisposeNibDialog(&d.base);
  return result;
}

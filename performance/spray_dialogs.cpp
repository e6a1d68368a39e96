/*
 * Runs the spray tool's two modal dialogs over gNotePaintSettings. RunSprayDialog fills the
 * controls from the settings through ShowSprayChoices and ShowSprayNumbers, runs the modal loop
 * with HandleSprayDialogEvent and, on OK, writes them back through ReadSprayDialog. Its Note
 * Lengths button nests RunSprayLengthsDialog, whose note-value buttons are user panes drawn and
 * clicked through HandleMixButtonEvent. Both handlers first pass each event to TakeDialogCommand,
 * which lets the shared nib handler answer and ends the loop on OK, and on Cancel too for the
 * spray dialog. gDialogFocusItem, set by clicks on fields, tells the little arrows which field to
 * step.
 */
#include "performance/spray_dialogs.h"

#include <algorithm>

#include "editors/note_entry/note_painting.h"
#include "performance/key_name_fields.h"
#include "performance/scales/scale_popups.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_settings.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "song/conductor/timebase.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/drawing/note_value_glyphs.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr int16_t kSprayHelpId = 532;
constexpr int16_t kSprayLengthsHelpId = 534;
// The length mix has this many entries; their IDs run in pairs from 5, with the percentage field
// odd and the note-value button even.
constexpr int32_t kMixEntries = 4;
constexpr int32_t kMaxMidiValue = 127;
constexpr int32_t kMaxPercent = 100;
// Controls of the single mode, and the range fields with their labels.
constexpr uint8_t kSingleModeControls[] = {kSprayQuantiseBox, kSprayLengthsButton, kSprayStepBox, kSprayNoRepeatBox,
                                           kSprayJitterField, kSprayScatterField, kSpraySpreadField,
                                           kSprayMarkerScaleRadio};
constexpr int32_t kRangeControls[] = {kSprayLengthLowField, kSprayLengthHighField, kSprayRangeLabel,
                                      kSprayRangeToLabel};
constexpr int16_t kRangeTitle = 1, kFitTitle = 2;  // of STR# kSprayRangeTitles

// Sets or clears the bits of bit in *byte and leaves the rest: *byte 0x21 with bit 0x01 and on
// false becomes 0x20.
void SetFlagBit(uint8_t* byte, uint8_t bit, bool on) {
  *byte = on ? uint8_t(*byte | bit) : uint8_t(*byte & ~bit);
}

// Any nonzero control value counts as on, for check boxes and radios alike.
bool IsOn(WindowRef w, int32_t id) { return GetDialogViewValue(w, id) != 0; }

// ---- The spray dialog -------------------------------------------------------------------------

void ShowSprayChoices(WindowRef w) {
  const NotePaintSettings& p = gNotePaintSettings;
  SetDialogRadioGroup(w, kSprayMarkerScaleRadio, kSprayOwnScaleRadio,
                      (p.flags & kSprayOwnScale) ? kSprayOwnScaleRadio : kSprayMarkerScaleRadio);
  SetDialogRadioGroup(w, kSprayRangeRadio, kSprayFixedRadio,
                      (p.flags & kSprayFixedLengths) ? kSprayFixedRadio : kSprayRangeRadio);
  // The pause choice sits in bits 5..6 of the flags byte. A stored 3 has no radio of its own and
  // is shown as the last one, index 2.
  SetDialogRadioGroup(w, kSprayFirstPauseRadio, kSprayLastPauseRadio,
                      kSprayFirstPauseRadio + std::min((p.flags >> 5) & 3, 2));
  SetDialogCheckBox(w, kSprayQuantiseBox, p.flags & kPaintSnapTimes);
  SetDialogCheckBox(w, kSprayStepBox, p.flags & kPaintWeightedLengths);
  SetDialogCheckBox(w, kSprayNoRepeatBox, p.state & kSprayNoRepeat);
  SetDialogRadioGroup(w, kSprayFirstModeRadio, kSprayLastModeRadio, kSprayFirstModeRadio + GetSprayMode());
  // Enables and shows the controls to match the mode radio just set.
  UpdateSprayRangeControls(w);
}

void ShowSprayNumbers(NibDialog* d) {
  const NotePaintSettings& p = gNotePaintSettings;
  SetDialogFieldNumber(d, p.timeJitter, kSprayJitterField);
  SetDialogFieldNumber(d, p.startSpread, kSprayScatterField);
  SetDialogFieldNumber(d, p.maximumStep, kSpraySpreadField);
  SetDialogFieldNumber(d, p.lengthMinimum, kSprayLengthLowField);
  SetDialogFieldNumber(d, p.lengthMaximum, kSprayLengthHighField);
  SetDialogFieldNumber(d, p.velocityMinimum, kSprayVelocityLowField);
  SetDialogFieldNumber(d, p.velocityMaximum, kSprayVelocityHighField);
}

// OK: the choices and the numbers into the settings, each number cut to its width.
void ReadSprayDialog(NibDialog* d) {
  WindowRef w = d->window;
  NotePaintSettings& p = gNotePaintSettings;
  SetFlagBit(&p.flags, kSprayOwnScale, IsOn(w, kSprayOwnScaleRadio));
  SetFlagBit(&p.flags, kPaintSnapTimes, IsOn(w, kSprayQuantiseBox));
  SetFlagBit(&p.flags, kPaintWeightedLengths, IsOn(w, kSprayStepBox));
  SetFlagBit(&p.flags, kSprayFixedLengths, IsOn(w, kSprayFixedRadio));
  // The pause choice goes back into bits 5..6 after kPaintDelayBits is cleared; choice 2 gives
  // 0x40.
  int32_t pause = GetDialogRadioChoice(w, kSprayFirstPauseRadio, 3);
  p.flags = uint8_t((p.flags & ~kPaintDelayBits) | (pause << 5));
  SetFlagBit(&p.state, kSprayNoRepeat, IsOn(w, kSprayNoRepeatBox));
  // The mode radio's index 0..3 becomes the mode, so the radios must keep the order of the mode
  // constants.
  SetSprayMode(GetDialogRadioChoice(w, kSprayFirstModeRadio, 4));
  ReadKeyFromNoteField(d, &p.conductorByte, kSprayRootField);
  // OK makes the scale follow the key again. RunSprayDialog carries this cleared bit through the
  // key state it restores.
  gScalePrefFlags &= uint8_t(~kScalePrefIgnoreKey);
  // gScale.currentPreset was set from the settings when the dialog opened; whatever it holds now
  // is saved before RunSprayDialog puts gScale back.
  p.scalePreset = uint8_t(gScale.currentPreset);
  // Numbers are cut to their width, not clamped: a jitter of 70000 is stored as 4464.
  p.timeJitter = uint16_t(GetDialogNumber(w, kSprayJitterField));
  p.startSpread = int32_t(uint32_t(GetDialogNumber(w, kSprayScatterField)));
  p.maximumStep = uint8_t(GetDialogNumber(w, kSpraySpreadField));
  p.lengthMinimum = uint16_t(GetDialogNumber(w, kSprayLengthLowField));
  p.lengthMaximum = int16_t(uint16_t(GetDialogNumber(w, kSprayLengthHighField)));
  p.velocityMinimum = uint16_t(GetDialogNumber(w, kSprayVelocityLowField));
  p.velocityMaximum = int16_t(uint16_t(GetDialogNumber(w, kSprayVelocityHighField)));
}

// The common first step of both dialogs' handlers: false with *result when the event is
// answered already (by the common handler, or an ending command, which ends the modal loop);
// else the command is the dialog's own to handle.
bool TakeDialogCommand(EventHandlerCallRef callRef, EventRef event, NibDialog* d, bool cancelEnds,
                       OSStatus* result, UInt32* command) {
  *result = HandleNibDialogEvent(callRef, event, d, 0);
  // When the common handler answers paramErr, the event counts as not handled, so the dialog's own
  // handling still runs.
  if (*result == paramErr) *result = eventNotHandledErr;
  // Only command events go on. Anything the common handler took, and any other event class,
  // returns false with its result.
  if (*result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return false;
  *command = d->command.commandID;
  // With cancelEnds false, Cancel goes on to the caller's own handling like any other command.
  if (*command != kHICommandOK && !(cancelEnds && *command == kHICommandCancel)) return true;
  // The ending command is kept for the modal loop's caller before the loop is told to quit.
  d->endCommand = *command;
  QuitAppModalLoopForWindow(d->window);
  *result = noErr;
  return false;
}

OSStatus HandleSprayDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = eventNotHandledErr;
  UInt32 command = 0;
  if (!TakeDialogCommand(callRef, event, d, true, &result, &command)) return result;
  WindowRef w = d->window;
  // IDs 6..13 are all number fields. A click makes the field the focus that StepSprayDialogField
  // steps.
  if (command >= kSprayRootField && command <= kSprayVelocityHighField) {
    gDialogFocusItem = command;
  } else if (command == kSprayMarkerScaleRadio || command == kSprayOwnScaleRadio) {
    SetDialogRadioGroupFromRange(w, kSprayMarkerScaleRadio, kSprayOwnScaleRadio);
  } else if (command == kSprayRangeRadio || command == kSprayFixedRadio) {
    SetDialogRadioGroupFromRange(w, kSprayRangeRadio, kSprayFixedRadio);
  } else if (command >= kSprayFirstPauseRadio && command <= kSprayLastPauseRadio) {
    SetDialogRadioGroupFromRange(w, kSprayFirstPauseRadio, kSprayLastPauseRadio);
  } else if (command == kSprayLengthsButton) {
    // The lengths dialog runs nested inside this modal loop and stores its own settings.
    RunSprayLengthsDialog();
  } else if (command == kSprayScalePopup) {
    SelectScalePreset(w, kSprayScalePopup);
  } else if (command >= kSprayFirstModeRadio && command <= kSprayLastModeRadio) {
    // The mode radios take the command's ID directly, and then the mode-dependent controls follow.
    SetDialogRadioGroup(w, kSprayFirstModeRadio, kSprayLastModeRadio, int32_t(command));
    UpdateSprayRangeControls(w);
  } else {
    return eventNotHandledErr;
  }
  return noErr;
}

// ---- The note-length mix dialog ---------------------------------------------------------------

int32_t MixValue(int32_t entry) { return gNotePaintSettings.lengths[entry].code >> 8; }

// Replaces the note value in the high byte and keeps the low byte: code 0x0503 with value 7
// becomes 0x0703.
void SetMixValue(int32_t entry, int32_t value) {
  PaintLengthSlot& slot = gNotePaintSettings.lengths[entry];
  slot.code = uint16_t((value << 8) | (slot.code & 0xFF));
}

const RGBColor kMixButtonFrame{0x6000, 0x6000, 0x7000};

// Buttons have even IDs 6..12, so ID 10 gives entry (10 − 6) / 2 = 2. Odd IDs (the percentage
// fields), IDs outside that range, a null control or one without an ID give −1.
int32_t MixEntryOf(ControlRef control) {
  ControlID id{};
  if (!control || GetControlID(control, &id) != noErr) return -1;
  int32_t k = (id.id - kSprayMixFirstButton) / 2;
  return id.id >= kSprayMixFirstButton && id.id <= kSprayMixLastField && id.id % 2 == 0 ? k : -1;
}

// A note-value button: the entry's symbol on white, 8 pixels in and 3 above the foot, framed.
void DrawMixButton(ControlRef control, SInt16) {
  int32_t entry = MixEntryOf(control);
  if (entry < 0) return;
  Rect r;
  GetControlBounds(control, &r);
  BackColor(whiteColor);
  EraseRect(&r);
  // A value over 24, which the preferences can hold, is drawn as 24.
  int16_t value = int16_t(std::min(MixValue(entry), kSprayShownValueLimit));
  DrawNoteValueGlyph(value, Point{int16_t(r.bottom - 3), int16_t(r.left + 8)});
  RGBForeColor(&kMixButtonFrame);
  FrameRect(&r);
  ForeColor(blackColor);
}

// A press on a note-value button: the note-value pop-up over it, followed while the button is
// held; a choice is stored at once.
void ChooseMixValue(WindowRef w, ControlRef button, int32_t entry) {
  SetPortWindowPort(w);
  // The pop-up opens at most on note value 17, so a stored rest opens it on 17.
  uint32_t value = uint32_t(std::min(MixValue(entry), kSprayLastNoteValue));
  // When the pop-up returns false, the stored value and the button stay as they were.
  if (!PopUpMenuWithRect(&value, uint8_t(value), false, 1)) return;
  SetMixValue(entry, int32_t(value));
  SetPortWindowPort(w);
  DrawMixButton(button, kControlNoPart);
}

// The note-value buttons' drawing and presses; the standard handling goes on after them.
void HandleMixButtonEvent(EventRef event, NibDialog* d) {
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  int32_t entry = MixEntryOf(control);
  UInt32 kind = GetEventKind(event);
  // Only the draw and click events of the mix buttons are taken here.
  if (entry < 0 || (kind != kEventControlDraw && kind != kEventControlClick)) return;
  // gScratchRect and gDialogItemHit are set to this button before it is drawn or its pop-up runs.
  GetControlBounds(control, &gScratchRect);
  gDialogItemHit = int16_t(kSprayMixFirstButton + 2 * entry);
  if (kind == kEventControlDraw) DrawMixButton(control, kControlNoPart);
  else ChooseMixValue(d->window, control, entry);
}

OSStatus HandleSprayLengthsEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  if (GetEventClass(event) == kEventClassControl) {
    // The common handler sees control events first; only the ones it leaves are tried as
    // note-value buttons.
    if (HandleNibDialogEvent(callRef, event, d, 0) == eventNotHandledErr) HandleMixButtonEvent(event, d);
    return eventNotHandledErr;
  }
  OSStatus result = eventNotHandledErr;
  UInt32 command = 0;
  if (!TakeDialogCommand(callRef, event, d, false, &result, &command)) return result;
  WindowRef w = d->window;
  if (command == kSprayMixNoteValueRadio || command == kSprayMixRadio) {
    SetDialogRadioGroupFromRange(w, kSprayMixNoteValueRadio, kSprayMixRadio);
    return noErr;
  }
  // Percentage fields have odd IDs 5..11 and become the focus for the arrows. The even IDs between
  // them are the buttons, answered with noErr and nothing more.
  if (command < kSprayMixFirstPercent || command > kSprayMixLastField) return eventNotHandledErr;
  if (command % 2 == 1) gDialogFocusItem = command;
  return noErr;
}

// The note-value buttons draw their symbols and open the note-value pop-up when pressed.
void InstallMixButtons(NibDialog* d) {
  static const EventTypeSpec kTypes[] = {{kEventClassControl, kEventControlDraw},
                                         {kEventClassControl, kEventControlClick}};
  // The UPP is made once and shared by every later run of the dialog.
  static EventHandlerUPP handler = NewEventHandlerUPP(HandleSprayLengthsEvent);
  for (int32_t k = 0; k < kMixEntries; ++k) {
    ControlRef button = nullptr;
    // A button that cannot be found keeps its default drawing and gets no handler.
    if (FindDialogView(d->window, kSprayMixFirstButton + 2 * k, &button) != noErr) continue;
    SetUserPaneProcs(button, DrawMixButton, nullptr, nullptr);
    // The handler's data is the dialog record, which lives only while RunSprayLengthsDialog runs.
    InstallEventHandler(GetControlEventTarget(button), handler, 2, kTypes, d, nullptr);
  }
}

}  // namespace

void UpdateSprayRangeControls(WindowRef window) {
  // Index 0 of the mode radios is the single mode, kSpraySingle.
  bool single = GetDialogRadioChoice(window, kSprayFirstModeRadio, 4) == kSpraySingle;
  EnableDialogViews(window, kSingleModeControls, int32_t(sizeof kSingleModeControls), single);
  // Each range control is shown in the single mode and hidden in the others, with 0 in the unused
  // position.
  for (int32_t id : kRangeControls) ShowHideDialogViews(window, single ? id : 0, single ? 0 : id);
  ControlRef radio = nullptr;
  // Without the range radio, its title is left unchanged.
  if (FindDialogView(window, kSprayRangeRadio, &radio) != noErr) return;
  Str255 title;
  GetIndString(title, kSprayRangeTitles, single ? kRangeTitle : kFitTitle);
  SetControlTitle(radio, title);
}

void StepSprayDialogField(ControlRef control, ControlPartCode part) {
  auto* d = reinterpret_cast<NibDialog*>(GetControlReference(control));
  // The field stepped is the one last clicked, kept in gDialogFocusItem.
  int32_t field = int32_t(gDialogFocusItem);
  if (!d) return;
  if (field == kSprayRootField) {
    StepDialogMidiValue(d, field, part, true);
    return;
  }
  bool length = field == kSprayLengthLowField || field == kSprayLengthHighField;
  // At 480 ticks per quarter, lengths step within 0..1920.
  StepDialogArrowField64(control, part, 0, length ? 4 * gTicksPerQuarter : kMaxMidiValue, field);
}

void RunSprayLengthsDialog() {
  NibDialog d;
  // DisposeNibDialog runs even when creation fails.
  if (CreateNibDialog("spray2", &d, HandleSprayLengthsEvent, kSprayLengthsHelpId) == noErr) {
    NewNibDialogEventUPP(&d);
    WindowRef w = d.window;
    bool noteValue = (gNotePaintSettings.flags & kPaintFixedStep) != 0;
    SetDialogRadioGroup(w, kSprayMixNoteValueRadio, kSprayMixRadio, noteValue ? kSprayMixNoteValueRadio : kSprayMixRadio);
    for (int32_t k = 0; k < kMixEntries; ++k) {
      // Percentage field k has ID 5 + 2k: 5, 7, 9, 11.
      SetDialogFieldNumber(&d, gNotePaintSettings.lengths[k].weight, kSprayMixFirstPercent + 2 * k);
    }
    InstallMixButtons(&d);
    ControlRef arrows = nullptr;
    if (FindDialogView(w, kSprayMixArrows, &arrows) == noErr) {
      SetControl32BitMinimum(arrows, 0);
      SetControl32BitMaximum(arrows, kMaxPercent);
      SetDialogControlAction(&d, arrows, StepDialogArrowField);
    }
    // A result of 1 is OK. The note values were stored as they were chosen, so only the radio and
    // the percentages wait for OK.
    if (RunNibDialogModal(&d, int32_t(gDialogFocusItem), TrackNibDialogCursor) == 1) {
      SetFlagBit(&gNotePaintSettings.flags, kPaintFixedStep, IsOn(w, kSprayMixNoteValueRadio));
      for (int32_t k = 0; k < kMixEntries; ++k)
        gNotePaintSettings.lengths[k].weight = uint16_t(GetDialogNumber(w, kSprayMixFirstPercent + 2 * k));
    }
  }
  DisposeNibDialog(&d);
}

void RunSprayDialog() {
  NibDialog d;
  // The key fields' state and the whole scale are saved first, because the dialog works through
  // both and they are put back however it ends.
  KeyFieldState keyState = SaveKeyFieldState();
  Scale scale = gScale;
  if (CreateNibDialog("spray", &d, HandleSprayDialogEvent, kSprayHelpId) == noErr) {
    NewNibDialogEventUPP(&d);
    WindowRef w = d.window;
    ShowKeyInNoteField(&d, gNotePaintSettings.conductorByte, kSprayRootField);
    ShowSprayChoices(w);
    ShowSprayNumbers(&d);
    gDialogFocusItem = kSprayRootField;
    // The scale pop-up is set up after this, so it shows the settings' preset.
    gScale.currentPreset = gNotePaintSettings.scalePreset;
    ControlRef arrows = nullptr;
    if (FindDialogView(w, kSprayArrows, &arrows) == noErr) SetDialogControlAction(&d, arrows, StepSprayDialogField);
    SetUpScalePopup(w, kSprayScalePopup);
    bool ok = RunNibDialogModal(&d, kSprayRootField, TrackNibDialogCursor) == 1;
    // The pop-up is released before ReadSprayDialog reads gScale's preset.
    ReleaseScalePopup(w, kSprayScalePopup);
    if (ok) {
      ReadSprayDialog(&d);
      // On OK, the ignore-key bit that ReadSprayDialog cleared goes into the saved state, so the
      // restore keeps it; on Cancel the old flags come back.
      keyState.scalePrefFlags = gScalePrefFlags;
    }
  }
  DisposeNibDialog(&d);
  // The dialog showed the root through the key byte and chose the scale through gScale's
  // preset: both are the song's and the walker's again.
  RestoreKeyFieldState(keyState);
  gScale = scale;
}

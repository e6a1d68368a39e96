#include "editors/toolbar/toolbar_clicks.h"

#include "editors/note_drawing/bent_notes.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "editors/toolbar/toolbar_fields.h"
#include "editors/toolbar/toolbar_layout.h"
#include "editors/toolbar/track_bank_choice.h"
#include "editors/toolbar/track_patch_events.h"
#include "editors/toolbar/zoom_buttons.h"
#include "editors/editor_idle.h"
#include "mixer/meters/instrument_meters.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/patch_choice.h"
#include "platform/coremidi/note_allocator.h"
#include "platform/dialogs/color_picker.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_short_messages.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/value_drag.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_settings.h"
#include "song/model/window_redraw.h"

namespace {

constexpr int32_t kChannelCount = 16;
constexpr int32_t kMaxFieldText = 4;
const unsigned char* const kNoteValueNames[] = {
    reinterpret_cast<const unsigned char*>("\x05Whole"),   reinterpret_cast<const unsigned char*>("\x04Half"),
    reinterpret_cast<const unsigned char*>("\x07Quarter"), reinterpret_cast<const unsigned char*>("\x06" "Eighth"),
    reinterpret_cast<const unsigned char*>("\x09Sixteenth"), reinterpret_cast<const unsigned char*>("\x04" "32nd"),
    reinterpret_cast<const unsigned char*>("\x04" "64th"),
};
constexpr int16_t kNoteValueChoices = 7;
constexpr int16_t kChannelColourPrompt = 38;  // general text, followed by the channel 1..16
constexpr int16_t kGeneralTexts = 129;
constexpr int16_t kPickSoundPrompt = 102;  // "Select Sound For Channel"

// The volume and pan fields are there while the track plays through its instrument.
bool HasInstrumentFields() { return TrackPlaysInstrument() && GetFieldInstrumentRecord(); }

// An audio track whose audio cannot play has no channel to choose.
bool IsUnplayableAudioTrack() {
  return TrackEntryView(gCurrentTrack).OutputKind() == kAudioTrackOutputKind && !IsTrackAudioReady();
}

// The 16 channels shown 1..16; a choice becomes the current track's channel.
void ChannelPopUp() {
  if (!gCurrentTrack || IsUnplayableAudioTrack()) return;
  int32_t chosen = 0;
  int32_t shown = GetTrackChannel() + 1;
  if (!ShowNumberRangePopUp(0xFFFFFFFFu, shown, 1, kChannelCount, 0, 0, 0, &chosen)) return;
  SetCurrentChannel(chosen - 1);
  if (SetTrackChannel(uint8_t(chosen - 1)) != noErr) return;
  ChooseTrackChannel();
  InvalidateEditorWindow();
}

// The colour picker edits the colour of the current track's channel, kept at 8 bits a
// component as the channel colours are stored.
void EditChannelColour() {
  uint8_t channel = gCurrentTrack ? uint8_t(GetTrackChannel() & 15) : 0;
  Str255 prompt, number;
  PLstrcpy(prompt, GetAppString(kChannelColourPrompt));
  NumToString(channel + 1, number);
  PLstrcat(prompt, number);
  RGBColor chosen;
  if (!GetColor(Point{0, 0}, prompt, &gChannelColors[channel], &chosen)) return;
  gChannelColors[channel] = RGBColor{uint16_t((chosen.red >> 8) * 257), uint16_t((chosen.green >> 8) * 257),
                                     uint16_t((chosen.blue >> 8) * 257)};
  InvalidateEditorWindow();
}

// Each step of a drag shows the number and hands it to the field's procedure at once.
void ShowAndApplyStep(int32_t value) {
  SetValueFieldNumber(value);
  if (gValueField.changeProc) gValueField.changeProc(value);
}

// Drags the number of a field with the shell's value drag; change stores and repaints after
// every step. The field stays open for typing afterwards.
void DragField(ToolbarField field, ValueChangeProc change, int32_t minimum, int32_t maximum, int32_t value) {
  CommitValueFieldEdit();
  Rect r = GetToolbarFieldRect(field);
  SetScratchRectFrom(&r);
  gValueField.flags &= kValueFieldDecimal | kValueFieldDashAtMinimum;
  gValueField.maxTextLength = kMaxFieldText;
  gValueField.limitCheck = 1;
  TrackValueDragLoop(change, minimum, maximum, value, ShowAndApplyStep, false);
}

void ChangeNoteTicks(int32_t v) { SetNoteValueTicksField(v); }
void ChangeLengthPercent(int32_t v) { SetNoteLengthPercentField(v); }
void ChangeVelocity(int32_t v) { SetEntryVelocityField(v); }
void ChangeSwing(int32_t v) { SetSwingField(v); }

// The fields of the note, drum and audio views.
bool NoteViewFieldClick(ToolbarField field) {
  switch (field) {
    case kNoteTicksField: DragField(field, ChangeNoteTicks, 1, 9999, GetNoteValue()); return true;
    case kLengthPercentField: DragField(field, ChangeLengthPercent, 1, 200, gNoteLengthPercent); return true;
    case kVelocityField: DragField(field, ChangeVelocity, 0, 127, gNoteEntryVelocity); return true;
    default: return false;
  }
}

bool ButtonClick(ToolbarField field) {
  if (field == kZoomOutButton || field == kZoomInButton) {
    if (field == kZoomOutButton) ZoomOutButton();
    else ZoomInButton();
    return true;
  }
  Rect r = GetToolbarFieldRect(field);
  if (!TrackToolbarButton(r)) return true;
  switch (field) {
    case kBendButton:
      if (ToggleBendDisplay()) ApplyViewModeTools();
      break;
    default:
      if (gEditorClickRoutes.resetEventTemplate) gEditorClickRoutes.resetEventTemplate();
      break;
  }
  return true;
}

}  // namespace

bool TrackToolbarButton(const Rect& r) {
  Rect inside = r;
  InsetRect(&inside, 1, 1);
  Point mouse{};
  GetMouse(&mouse);
  bool hilited = PtInRect(mouse, &r);
  if (hilited) InvertRect(&inside);
  while (StillDown()) {
    GetMouse(&mouse);
    if (PtInRect(mouse, &r) != hilited) {
      hilited = !hilited;
      InvertRect(&inside);
    }
  }
  GetMouse(&mouse);
  if (hilited) InvertRect(&inside);
  return PtInRect(mouse, &r);
}

void PopUpNoteValue(int16_t which, uint32_t clickModifiers) {
  bool ownGrid = which == kGridValueField && gNoteValueState.gridValue != 0;
  int32_t current = ownGrid ? gNoteValueState.gridIndex : gNoteValueState.noteIndex;
  // The corner is taken in the editor's port: building the pop-up makes its own port current.
  Rect r = GetToolbarFieldRect(kNoteValuePopUpField);
  Point at{r.top, r.left};
  LocalToGlobal(&at);
  BeginPopUpMenu();
  for (int16_t k = 0; k < kNoteValueChoices; ++k) AddPopUpItem(kNoteValueNames[k]);
  if (current >= kNoteValueChoices) current = kNoteValueChoices - 1;
  MarkPopUpItem(current);
  if (PopUpMenuAtPoint(at.v, at.h, current) == 0 || gPopUpChoice < 0 || gPopUpChoice >= kNoteValueChoices) return;
  SetNoteValueBit(int16_t(gPopUpChoice), which, clickModifiers);
  RecomputeNoteValue(which);
  InvalidateEditorWindow();
}

namespace {

// The instrument window's strip shows the new value at once.
void RedrawInstrumentStrip(int32_t index, int16_t value, int16_t control) {
  if (auto redraw = gInstrumentMeterPlaces.redrawElement) {
    redraw(index, value);
    redraw(index, control);
  }
}

}  // namespace

void SetCurrentVolumeValue(int32_t value) {
  if (!GetFieldInstrumentRecord()) return;
  const int32_t index = GetTrackInstrument(gCurrentTrack, 0);
  SetStripVolumeAndSend(index, value);
  RedrawInstrumentStrip(index, kStripVolumeValueElement, kStripFaderElement);
  InvalidateEditorWindow();
}

void SetCurrentPanValue(int32_t value) {
  if (!GetFieldInstrumentRecord()) return;
  const int32_t index = GetTrackInstrument(gCurrentTrack, 0);
  SetStripPanAndSend(index, value);
  RedrawInstrumentStrip(index, kStripPanValueElement, kStripKnobElement);
  InvalidateEditorWindow();
}

// The last program and bank sent from the field (-1 none): the same patch is not sent twice.
int32_t gLastProgramSent = -1;
int32_t gLastBankSent = -1;

// The track's program bytes take program (0..127, -1 none); the song is changed and shows it.
void StoreTrackProgram(int32_t program) {
  gCurrentTrack[kTrackProgram] = program >= 0 ? uint8_t(program) : uint8_t(0x80);
  WriteU16BE(gCurrentTrack + kTrackLastProgram, uint16_t(program >= 0 ? program : 0xFFFF));
  SetSongModified();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

// The output a chosen program is sent to is made ready: on the built-in synth only the port
// of the channel opens.
void PrepareProgramOutput(uint8_t deviceKind, uint8_t channel) {
  if (deviceKind == kDeviceKindQuickTimeMusic) PrepareQuickTimeMusicPort(channel);
  else PrepareOutputForDeviceKind(deviceKind);
}

// The bank of the current track's instrument (MSB in bits 7..13, LSB in 0..6) as a bank
// select to the instrument's output: controller 0 with the MSB, then 32 with the LSB. The
// instrument keeps it as it keeps the bank selects a track plays to it.
void SendInstrumentBank(const uint8_t* record, int32_t bank) {
  const uint8_t status = uint8_t(kKindController | (record[kInstChannels] & 0x0F));
  const uint8_t msb = uint8_t((bank >> 7) & 127), lsb = uint8_t(bank & 127);
  SendShortMessage(ReadU32BE(record + kInstDriverProcs), record[kInstPorts], status, 0, msb);
  SendShortMessage(ReadU32BE(record + kInstDriverProcs), record[kInstPorts], status, 32, lsb);
  const int32_t instrument = GetTrackInstrument(gCurrentTrack, 0);
  TrackInstrumentController(instrument, 0, msb);
  TrackInstrumentController(instrument, 32, lsb);
}

// The chosen program (0..127, -1 none) of a track that plays an instrument becomes the
// track's: sent to the instrument's output after the bank select of bank (MSB in bits 7..13,
// LSB in 0..6), so that the output plays the program of that bank, when program or bank is
// another than the one sent last (nothing is sent for none); stored in the track and the
// instrument, and written as the track's initial program change.
void ApplyTrackProgram(uint8_t* record, int32_t program, int32_t bank) {
  const bool fromOne = record[kInstOptions] & kInstOptionProgramsFromOne;
  if (program >= 0 && (program != gLastProgramSent || bank != gLastBankSent)) {
    PrepareProgramOutput(record[kInstDeviceKinds], record[kInstChannels]);
    SendInstrumentBank(record, bank);
    SendProgramChange(record, program + (fromOne ? 1 : 0));
    gLastProgramSent = program;
    gLastBankSent = bank;
  }
  if (program < 0) record[kInstProgram] = uint8_t(0xFF);
  StoreTrackProgram(program);
  WriteTrackProgramChange(record[kInstChannels], program);
}

// The numeric pop-up over the field: "--" (no program), then the 128 programs as the field
// numbers them. -2 when nothing was chosen.
int32_t ChooseProgramNumber(bool fromOne, int32_t current) {
  Rect field = GetToolbarFieldRect(kProgramField);
  Point at{field.top, field.left};
  LocalToGlobal(&at);
  BeginPopUpMenu();
  AddPopUpItem(reinterpret_cast<const unsigned char*>("\002--"));
  for (int32_t p = 0; p < 128; ++p) {
    Str255 text;
    NumToString(p + (fromOne ? 1 : 0), text);
    AddPopUpItem(text);
  }
  const int32_t item = current >= 0 && current < 128 ? current + 1 : 0;
  MarkPopUpItem(item);
  if (PopUpMenuAtPoint(at.v, at.h, item) == 0 || gPopUpChoice < 0) return -2;
  return gPopUpChoice - 1;
}

// The sound picker of a channel of the built-in synth (port n plays MIDI channel n): the
// chosen instrument plays on the port's note channel at once, and its number is written as
// the track's bank select (bits 7.. of number - 1 low, bits 14.. high). Answers the
// number, 0 when the picker ended without a choice (its error kept in the port), or
// kNoSoundPicker when the port has no note allocator.
constexpr int32_t kNoSoundPicker = -1;
int32_t PickChannelInstrument(int32_t port) {
  QuickTimeMusicPort& p = gQuickTimeMusicPorts[port & 15];
  if (!p.allocator) return kNoSoundPicker;
  Str255 prompt;
  GetIndString(prompt, kGeneralTexts, kPickSoundPrompt);
  ToneDescription tone = p.tone;
  p.result = NAPickInstrument(p.allocator, nullptr, prompt, &tone, (port & 15) == 9 ? 29 : 28, 0, 0, 0);
  if (p.result != noErr) return 0;
  p.result = NASetInstrumentNumber(p.allocator, p.channel, tone.instrumentNumber);
  if (p.result != noErr) return 0;
  p.tone = tone;
  // Numbers count from 1 in each bank of 128: the bank bits are those of number - 1, so that
  // the last instrument of a bank (128, say) stays in it.
  const int32_t number = tone.instrumentNumber, bankBits = number - 1;
  WriteTrackBankSelect(uint8_t(port & 15), (bankBits >> 7) & 127, (bankBits >> 14) & 127);
  return number;
}

// The program of an instrument number the picker chose, and its bank as a bank word (the
// bank select PickChannelInstrument writes: MSB in bits 7..13, LSB in 0..6).
int32_t PickedProgram(int32_t number) { return (number - 1) & 127; }
int32_t PickedBank(int32_t number) {
  const int32_t bankBits = number - 1;
  return (((bankBits >> 14) & 127) << 7) | ((bankBits >> 7) & 127);
}

// The chosen program (0..127, -1 none) of a track on its own output becomes the track's
// program and its initial program change; a program is sent to the output on channel.
void ApplyOwnOutputProgram(uint8_t channel, int32_t program) {
  if (program >= 0 && program != gLastProgramSent) {
    const TrackOutput out = GetTrackOwnOutput(gCurrentTrack);
    PrepareProgramOutput(out.device, channel);
    SendShortMessage(out.send, out.port, uint8_t(kKindProgram | channel), uint8_t(program), 0);
    gLastProgramSent = program;
    gLastBankSent = -1;
  }
  StoreTrackProgram(program);
  WriteTrackProgramChange(channel, program);
}

// The program field of a track that plays its own output: the names of the output's patch
// list choose the patch, which is written as the track's bank and program records (the
// list's bank is sent first); without a list, on the built-in synth the sound picker chooses
// the instrument, else the numeric pop-up the program.
bool OwnOutputProgramFieldClick() {
  const uint8_t channel = GetTrackChannel();
  int32_t chosen = -1;
  if (ChooseTrackPatchByName(gCurrentTrack, channel, &chosen)) {
    if (chosen < 0) return true;
    gLastProgramSent = chosen;
    gLastBankSent = -1;
    StoreTrackProgram(chosen);
    WriteTrackPatch(channel, AssignmentHandle(FindTrackInstrumentAssignment(gCurrentTrack), kAssignmentBankMessages), chosen);
    return true;
  }
  const int32_t current = (gCurrentTrack[kTrackProgram] & 0x80) ? -1 : gCurrentTrack[kTrackProgram];
  if (GetTrackOwnOutput(gCurrentTrack).device == kDeviceKindQuickTimeMusic) {
    PrepareQuickTimeMusicPort(channel);
    const int32_t number = PickChannelInstrument(channel);
    if (number > 0) ApplyOwnOutputProgram(channel, PickedProgram(number));
    if (number != kNoSoundPicker) return true;
  }
  const int32_t program = ChooseProgramNumber(false, current);
  if (program >= -1) ApplyOwnOutputProgram(channel, program);
  return true;
}

// The program field: a track on its own output chooses by its output's names, by the sound
// picker on the built-in synth, else by number; a
// track that plays an instrument by the instrument's patch names when it has a list, by the
// sound picker on a QuickTime Music output, else by the numeric pop-up.
bool ProgramFieldClick() {
  if (!gCurrentTrack) return false;
  if (!TrackUsesInstrumentSlots(gCurrentTrack)) return OwnOutputProgramFieldClick();
  uint8_t* record = GetFieldInstrumentRecord();
  if (!record) return false;
  const int32_t instrument = GetTrackInstrument(gCurrentTrack, 0);
  int32_t chosen = -1;
  if (HasInstrumentFields() && ChooseInstrumentPatchByName(instrument, &chosen)) {
    if (chosen < 0) return true;
    StoreTrackProgram(chosen);
    int32_t entry = FindInstrumentEntryAssignment(instrument);
    WriteTrackPatch(record[kInstChannels], AssignmentHandle(entry, kAssignmentBankMessages), chosen);
    return true;
  }
  if (record[kInstDeviceKinds] == kDeviceKindQuickTimeMusic) {
    PrepareQuickTimeMusicPort(record[kInstChannels]);
    const int32_t number = PickChannelInstrument(record[kInstChannels]);
    if (number > 0) ApplyTrackProgram(record, PickedProgram(number), PickedBank(number));
    if (number != kNoSoundPicker) return true;
  }
  const int32_t program =
      ChooseProgramNumber(record[kInstOptions] & kInstOptionProgramsFromOne, int8_t(record[kInstProgram]));
  if (program >= -1) ApplyTrackProgram(record, program, int32_t(ReadU32BE(record + kInstBank) & 0x3FFF));
  return true;
}

// The patch name field chooses the track's patch list over the field; the list's bank is
// sent. Nothing happens (the click is left to the tool bar) when the output has no list.
bool PatchNameFieldClick() {
  if (!gCurrentTrack) return false;
  Rect field = GetToolbarFieldRect(kPatchNameField);
  Point at{field.top, field.left};
  LocalToGlobal(&at);
  return SelectBankForTrack(at, true);
}

bool HandleToolbarFieldClick(Point where, EventRecord* event) {
  ToolbarField field = HitTestToolbarFields(where);
  uint16_t modifiers = event ? event->modifiers : 0;
  switch (field) {
    case kZoomOutButton:
    case kZoomInButton:
    case kBendButton:
    case kResetTemplateButton: return ButtonClick(field);
    case kNoteValuePopUpField:
      PopUpNoteValue((modifiers & cmdKey) ? kGridValueField : kNoteValueField, modifiers);
      return true;
    case kChannelField:
      if ((modifiers & optionKey) && IsColorDrawingOn()) EditChannelColour();
      else ChannelPopUp();
      return true;
    case kSwingField: DragField(field, ChangeSwing, 20, 80, GetSwingPercent() ? GetSwingPercent() : 50); return true;
    case kProgramField: return ProgramFieldClick();
    case kPatchNameField: return PatchNameFieldClick();
    case kVolumeField:
      if (!HasInstrumentFields()) return false;
      DragField(field, SetCurrentVolumeValue, 0, 127, GetInstrumentVolume(GetFieldInstrumentRecord()));
      SetValueFieldTrackOwner();  // committed later, perhaps with another pane's track current
      return true;
    case kPanField:
      if (!HasInstrumentFields()) return false;
      DragField(field, SetCurrentPanValue, 0, 127, GetFieldInstrumentRecord()[kInstPan]);
      SetValueFieldTrackOwner();
      return true;
    default: return IsNoteDrumOrAudioView(gCurrentViewMode) && NoteViewFieldClick(field);
  }
}

void InstallToolbarClicks() { gEditorClickRoutes.toolbarFieldClick = HandleToolbarFieldClick; }

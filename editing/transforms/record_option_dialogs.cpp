/*
 * Runs two recording dialogs. "rfilter" shows the input-filter word as one box per class bit plus
 * two option boxes, and on OK merges the chosen bits into gMidiInputFlags. "rpset" shows the
 * record mode, start and snapshot radio groups, the two count-ins, the pass count and the
 * input-quantize box. It can open the quantize dialog on the input-quantize settings without
 * applying them, and on OK stores everything back into the recording globals. Its field table is a
 * global, and the pass-count limit is reset on each opening.
 */
#include "editing/transforms/record_option_dialogs.h"

#include <algorithm>

#include "editing/edit_commands.h"
#include "editing/transforms/quantize_dialog.h"
#include "editing/transforms/transform_frame.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/transport/record_options.h"
#include "sequencer/transport/transport_engine.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/window_redraw.h"

namespace {

constexpr int16_t kRfilterHelpTopic = 580;
constexpr int16_t kRpsetHelpTopic = 507;
constexpr uint32_t kPunchOptionBit = 0x400;   // bit 10

// The boxes of the filter dialog from a word, and back.
void ShowInputFilter(WindowRef w, uint32_t flags) {
  // Box k shows bit k of the word, for the first kRfilterClassBoxes bits. ChosenInputFilter
  // rebuilds the word from the same layout.
  for (int32_t k = 0; k < kRfilterClassBoxes; ++k) SetDialogCheckBox(w, kRfilterFirstClassBox + k, (flags >> k) & 1);
  SetDialogCheckBox(w, kRfilterPunchOptionBox, (flags & kPunchOptionBit) != 0);
  SetDialogCheckBox(w, kRfilterSpareOptionBox, (flags & kInputSpareOption) != 0);
}

uint32_t ChosenInputFilter(WindowRef w) {
  uint32_t bits = 0;
  for (int32_t k = 0; k < kRfilterClassBoxes; ++k)
    if (GetDialogViewValue(w, kRfilterFirstClassBox + k)) bits |= 1u << k;
  if (GetDialogViewValue(w, kRfilterPunchOptionBox)) bits |= kPunchOptionBit;
  if (GetDialogViewValue(w, kRfilterSpareOptionBox)) bits |= kInputSpareOption;
  return bits;
}

OSStatus HandleRfilterEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  // The dialog has no commands of its own, so any command left after the frame's handling is
  // passed on.
  return result == kTransformCommandPending ? OSStatus(eventNotHandledErr) : result;
}

// The number fields of "rpset": the two count-ins and the pass count.
int32_t gRpsetValues[3];
TransformField gRpsetFields[3] = {
    {kRpsetCountInField, 0, kMaxCountInBars, &gRpsetValues[0]},
    {kRpsetRecordCountInField, 0, kMaxCountInBars, &gRpsetValues[1]},
    {kRpsetPassCountField, 1, kMaxTrackNumbers, &gRpsetValues[2]},
};

void StepRpsetArrows(ControlRef control, ControlPartCode part) {
  auto* dialog = static_cast<NibDialog*>(GetControlReference(control));
  ControlRef passArrows = nullptr;
  if (dialog) FindDialogView(dialog->window, kRpsetPassCountArrows, &passArrows);
  // Both arrow controls share this action. The pass-count arrows always step the pass count. The
  // count-in arrows step the record count-in only while it has focus, and otherwise step the
  // count-in.
  if (control == passArrows) gDialogFocusItem = kRpsetPassCountField;
  else if (gDialogFocusItem != kRpsetRecordCountInField) gDialogFocusItem = kRpsetCountInField;
  StepTransformArrowField(control, part, gRpsetFields, 3);
}

bool SelectsRadio(UInt32 command, int32_t first, int32_t last) {
  return command >= UInt32(first) && command <= UInt32(last);
}

OSStatus HandleRpsetEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (FocusTransformField(command, gRpsetFields, 3)) return noErr;
  // A click inside any of the three radio ranges selects that radio in its own group only.
  for (auto [first, last] : {std::pair{kRpsetMergeRadio, kRpsetClickRadio},
                             std::pair{kRpsetStartAtOnceRadio, kRpsetWaitForNoteRadio},
                             std::pair{kRpsetSnapshotRadio, kRpsetNoSnapshotRadio}}) {
    if (!SelectsRadio(command, first, last)) continue;
    SetDialogRadioGroup(w, first, last, int32_t(command));
    return noErr;
  }
  if (command == UInt32(kRpsetQuantizeCommand)) {
    // The box is ticked whether or not the quantize dialog was confirmed.
    RunQuantizeDialog(&gInputQuantizeSettings, false);
    SetDialogCheckBox(w, kRpsetQuantizeBox, 1);
    return noErr;
  }
  return eventNotHandledErr;
}

void ShowRecordPassOptions(WindowRef w) {
  uint8_t mode = gRecordOptions & kRecordOptionModeBits;
  // Replace and click have their own bits; any other mode value shows as merge.
  int32_t modeRadio = mode == kRecordOptionReplace ? kRpsetReplaceRadio
                      : mode == kRecordOptionClick ? kRpsetClickRadio
                                                   : kRpsetMergeRadio;
  SetDialogRadioGroup(w, kRpsetMergeRadio, kRpsetClickRadio, modeRadio);
  bool wait = gRecordOptions & kRecordOptionWaitForNote;
  SetDialogRadioGroup(w, kRpsetStartAtOnceRadio, kRpsetWaitForNoteRadio, wait ? kRpsetWaitForNoteRadio : kRpsetStartAtOnceRadio);
  bool noSnapshot = gRecordOptions & kRecordOptionNoSnapshot;
  SetDialogRadioGroup(w, kRpsetSnapshotRadio, kRpsetNoSnapshotRadio, noSnapshot ? kRpsetNoSnapshotRadio : kRpsetSnapshotRadio);
  SetDialogCheckBox(w, kRpsetQuantizeBox, (gRecordQuantizeOptions & kRecordQuantizeInput) != 0);
  SetDialogCheckBox(w, kRpsetCycleBox, (gRecordOptions & kRecordOptionCycle) != 0);
}

void StoreRecordPassOptions(WindowRef w) {
  uint8_t bits = 0;
  if (GetDialogViewValue(w, kRpsetReplaceRadio)) bits |= kRecordOptionReplace;
  else if (GetDialogViewValue(w, kRpsetClickRadio)) bits |= kRecordOptionClick;
  if (GetDialogViewValue(w, kRpsetNoSnapshotRadio)) bits |= kRecordOptionNoSnapshot;
  if (GetDialogViewValue(w, kRpsetCycleBox)) bits |= kRecordOptionCycle;
  // Bits outside kRecordOptionDialogBits and the wait bit keep their old values. Merge stores no
  // mode bit.
  uint8_t kept = gRecordOptions & uint8_t(~(kRecordOptionDialogBits | kRecordOptionWaitForNote));
  gRecordOptions = uint8_t(kept | bits | (GetDialogViewValue(w, kRpsetWaitForNoteRadio) ? kRecordOptionWaitForNote : 0));
  gCountInBars = uint8_t(std::clamp(GetDialogNumber(w, kRpsetCountInField), 0, kMaxCountInBars));
  gRecordCountInBars = uint8_t(std::clamp(GetDialogNumber(w, kRpsetRecordCountInField), 0, kMaxCountInBars));
  // The pass count is clamped against a limit computed at store time from the song's current track
  // count.
  gRecordPassCount = uint8_t(std::clamp(GetDialogNumber(w, kRpsetPassCountField), 1, RecordPassCountLimit()));
  bool quantize = GetDialogViewValue(w, kRpsetQuantizeBox) != 0;
  // Only the input bit of the quantize options is replaced.
  gRecordQuantizeOptions = uint8_t((gRecordQuantizeOptions & ~kRecordQuantizeInput) | (quantize ? kRecordQuantizeInput : 0));
}

}  // namespace

// Answers the number of track numbers still unused in the song, and never less than 1. If
// kMaxTrackNumbers were 64, a 60-track song would allow 4 passes and a full song would allow 1.
int32_t RecordPassCountLimit() { return std::max(1, kMaxTrackNumbers - GetSongTrackCount()); }

uint32_t MergeInputFilterBits(uint32_t old, uint32_t chosen) {
  // Bits inside kInputFilterBits come from the dialog; every other bit keeps its value from old.
  return (chosen & kInputFilterBits) | (old & ~kInputFilterBits);
}

void RunRfilterDialog() {
  TransformDialog d;
  if (CreateTransformDialog("rfilter", &d, HandleRfilterEvent, kRfilterHelpTopic) == noErr) {
    ShowInputFilter(d.base.window, gMidiInputFlags);
    if (RunTransformDialog(&d, 0)) gMidiInputFlags = MergeInputFilterBits(gMidiInputFlags, ChosenInputFilter(d.base.window));
  }
  DisposeNibDialog(&d.base);
}

void RunRpsetDialog() {
  TransformDialog d;
  if (CreateTransformDialog("rpset", &d, HandleRpsetEvent, kRpsetHelpTopic) == noErr) {
    // The pass-count maximum is set before the values are shown. The stored count is brought into
    // the range 1 to that limit.
    gRpsetFields[2].max = RecordPassCountLimit();
    gRpsetValues[0] = gCountInBars;
    gRpsetValues[1] = gRecordCountInBars;
    gRpsetValues[2] = std::min<int32_t>(std::max<int32_t>(gRecordPassCount, 1), RecordPassCountLimit());
    ShowTransformFields(&d, gRpsetFields, 3);
    ShowRecordPassOptions(d.base.window);
    InstallTransformArrows(&d, kRpsetCountInArrows, StepRpsetArrows);
    InstallTransformArrows(&d, kRpsetPassCountArrows, StepRpsetArrows);
    if (RunTransformDialog(&d, kRpsetCountInField)) {
      StoreRecordPassOptions(d.base.window);
      InvalidateInfoPanel();
    }
  }
  DisposeNibDialog(&d.base);
}

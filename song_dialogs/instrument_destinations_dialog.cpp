/*
 * Edits the current instrument's record in place while the dialog runs. Each slot item draws and
 * picks its part's output through the shared output-choice code, each channel field writes its
 * channel into the record as it is typed, and the arrows step the focused channel field. A copy of
 * the record taken before opening is written back when the dialog ends other than by OK, followed
 * by RebuildInstrumentState, so those live changes are undone. gCurrentInstrumentPart is borrowed
 * for each slot and restored when the dialog closes.
 */
#include "song_dialogs/instrument_destinations_dialog.h"

#include <algorithm>
#include <cstring>

#include "mixer/outputs/instrument_values.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "base/arithmetic.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/scratch_rect.h"
#include "song_dialogs/output_choices.h"
#include "song_dialogs/part_outputs.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"

namespace {

enum : int16_t {
  // Part p has its output slot at item 3 + p and its channel field at item 11 + p, so the slots
  // are items 3..10 and the fields 11..18.
  kOkItem = 1, kCancelItem = 2, kFirstSlotItem = 3, kFirstChannelItem = 11, kNameItem = 33, kArrowItem = 34,
};
constexpr int16_t kSlots = 8;
// "no output", QuickTime Music and the MIDI ports.
constexpr uint8_t kDestinationsMask = kChoiceNoOutput | kChoiceQuickTime | kChoiceMidiPorts;
constexpr int32_t kNameMax = 15;

int16_t SlotOf(int16_t item) { return int16_t(item - kFirstSlotItem); }

// A slot's output label: the slot is made the current part while it is drawn.
void DrawSlot(DialogRef, DialogItemIndex item) {
  // The output-choice drawing works on gCurrentInstrumentPart, so the slot's part is put there
  // only for the drawing and then the saved value is restored.
  const int32_t saved = gCurrentInstrumentPart;
  gCurrentInstrumentPart = SlotOf(item);
  SelectCurrentOutputPort();
  DrawOutputChoiceLabel(item, false);
  gCurrentInstrumentPart = saved;
}

void InstallSlot(int16_t item) {
  // When the item cannot be found, no drawing procedure is installed for it.
  if (!GetCurrentDialogItem(item)) return;
  SetDialogItem(gCurrentDialog, int16_t(item + gDialogIdBase), userItem, UserItemHandle(DrawSlot), &gDialogItemRect);
}

void FillItems(const uint8_t* r) {
  SetDialogItemString(r + kInstName, kNameItem);
  for (int16_t p = 0; p < kSlots; ++p) {
    InstallSlot(int16_t(kFirstSlotItem + p));
    // Channels are stored from 0 and shown from 1: a stored 9 shows as 10.
    SetDialogItemNumber(r[kInstChannels + p] + 1, int16_t(kFirstChannelItem + p));
  }
  InstallDialogUserItem(kArrowItem);
}

// The channel of a field's part from its text, within 1..16 (a beep when asked and outside).
void StoreChannel(uint8_t* r, int16_t field, bool beep) {
  const int32_t n = GetDialogItemNumber(field);
  const int32_t channel = beep ? ClampOrBeep(1, 16, n) : std::clamp(n, 1, 16);
  // Field 11 is part 0's; a typed 20 is held to 16 and stored as 15.
  r[kInstChannels + field - kFirstChannelItem] = uint8_t(channel - 1);
}

bool IsChannelField(int16_t item) { return item >= kFirstChannelItem && item < kFirstChannelItem + kSlots; }

// A click on a slot: its part's output pop-up under the slot.
void ChooseSlotOutput(int16_t item) {
  // The part is left set here; RunInstrumentDestinationsDialog restores the saved one after the
  // dialog closes.
  gCurrentInstrumentPart = SlotOf(item);
  RunPartOutputChoice(item);
}

void HandleHit(uint8_t* r, int16_t item) {
  if (item >= kFirstSlotItem && item < kFirstSlotItem + kSlots) return ChooseSlotOutput(item);
  if (IsChannelField(item)) {
    gDialogFocusItem = uint32_t(item);
    // An empty field is not stored, so a channel can be cleared and typed again without being
    // forced to 1 first.
    if (GetDialogItemString(item)[0] > 0) StoreChannel(r, item, false);
    return;
  }
  if (item == kArrowItem) {
    // The arrows step the focused channel field, or part 0's when the focus is elsewhere.
    const int16_t field = IsChannelField(int16_t(gDialogFocusItem)) ? int16_t(gDialogFocusItem) : int16_t(kFirstChannelItem);
    RunRepeatButton(1, 16, field);
    StoreChannel(r, field, false);
  }
}

void StoreOnOk(uint8_t* r) {
  // Unlike the live stores, this pass beeps for a channel outside 1..16.
  for (int16_t p = 0; p < kSlots; ++p) StoreChannel(r, int16_t(kFirstChannelItem + p), true);
  // The name is copied with a limit of kNameMax (15).
  CopyPString(GetDialogItemString(kNameItem), r + kInstName, kNameMax);
  SetSongModified();
  InvalidateInstrumentWindow();
}

}  // namespace

bool RunInstrumentDestinationsDialog() {
  uint8_t* r = CurrentInstrumentRecord();
  // An index at or past gInstrumentCount is an aux bus or the master.
  if (!r || gCurrentInstrument >= gInstrumentCount || GetInstrumentDevice(r) != 0) return false;
  uint8_t saved[kInstrumentSize];
  std::memcpy(saved, r, sizeof saved);
  const int32_t savedPart = gCurrentInstrumentPart;
  if (!OpenDialogById(kDestinationsDialogId)) return false;
  // Limits the output pop-ups to no output, QuickTime Music and the MIDI ports.
  gOutputChoiceMask = kDestinationsMask;
  FillItems(r);
  ShowCurrentDialog();
  SelectDialogItemAllText(kFirstChannelItem);
  gDialogFocusItem = uint32_t(kFirstChannelItem);
  int16_t item = 0;
  for (;;) {
    item = RunModalDialog();
    // A zero item also ends the loop; it is handled like Cancel.
    if (item == kOkItem || item == kCancelItem || item == 0) break;
    HandleHit(r, item);
  }
  if (item == kOkItem) StoreOnOk(r);
  CloseCurrentDialog();
  gCurrentInstrumentPart = savedPart;
  if (item == kOkItem) return true;
  // The saved copy undoes the channels and outputs stored while the dialog ran.
  std::memcpy(r, saved, sizeof saved);
  RebuildInstrumentState();
  return false;
}

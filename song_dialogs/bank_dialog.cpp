/*
 * Runs the bank dialog of an assignment entry, and copies bank-select controllers out of the
 * current track. RunBankDialog fills the dialog through ShowBank. HandleBankEvent keeps the three
 * radio buttons exclusive while the modal loop runs. On OK, ChosenMessages builds the new message
 * list, and that list replaces the entry's old one unless ChosenMessages sets keep.
 * CopyTrackBankSelects walks the current track's event list and gathers controller 0 and 32 events
 * inside a tick range into a new handle.
 */
#include "song_dialogs/bank_dialog.h"

#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/system/sys_beep.h"
#include "base/arithmetic.h"
#include "sequencer/midi/assignment_table.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/prefs/preferences_assignments.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kBankHelpId = 145;
// The three radios are consecutive items, so any command from 3 to 5 is handled as one group.
enum : int32_t { kNoBankRadio = 3, kSelectionRadio = 4, kNumberRadio = 5, kMsbField = 6, kLsbField = 7 };

OSStatus HandleBankEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  // A paramErr from the shared handler goes back as not handled.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  const UInt32 command = d->command.commandID;
  if (command >= kNoBankRadio && command <= kNumberRadio) {
    SetDialogRadioGroupFromRange(d->window, kNoBankRadio, kNumberRadio);
    return noErr;
  }
  // Typing in either number field records that field as the focus and also selects the number
  // radio.
  if (command == kMsbField || command == kLsbField) {
    gDialogFocusItem = command;
    SetDialogRadioGroup(d->window, kNoBankRadio, kNumberRadio, kNumberRadio);
    return noErr;
  }
  return eventNotHandledErr;
}

void ShowBank(NibDialog* d, int32_t entry) {
  // A negative bank means the messages hold no readable number. For example, bank 300 shows MSB 2
  // (300 >> 7) and LSB 44 (300 & 127).
  const int32_t bank = ReadBankNumber(AssignmentHandle(entry, kAssignmentBankMessages));
  const bool none = AssignmentHandle(entry, kAssignmentBankMessages) == nullptr;
  SetDialogFieldNumber(d, bank >= 0 ? bank >> 7 : 0, kMsbField);
  SetDialogFieldNumber(d, bank >= 0 ? bank & 127 : 0, kLsbField);
  // No handle selects "no bank". Messages without a readable number select the time-selection
  // choice.
  SetDialogRadioGroup(d->window, kNoBankRadio, kNumberRadio,
                      none ? kNoBankRadio : bank >= 0 ? kNumberRadio : kSelectionRadio);
}

// The messages the dialog's choice makes; *keep when the entry's messages are to stay.
Handle ChosenMessages(NibDialog* d, bool* keep) {
  *keep = false;
  // The choice counts from 0 at kNoBankRadio. Choice 0 (no bank) falls to default and returns null
  // with keep false, so OK clears the entry's messages.
  switch (GetDialogRadioChoice(d->window, kNoBankRadio, 3)) {
    case 1: {
      // An empty or reversed time selection gives nothing to copy, so the old messages stay.
      if (gTimeSelection.end.tick <= gTimeSelection.start.tick) {
        SysBeep(5);  // the bank selects are taken from a time selection
        *keep = true;
        return nullptr;
      }
      Handle h = CopyTrackBankSelects(gTimeSelection.start.tick, gTimeSelection.end.tick);
      // Null here means the range had no bank selects or the copy failed; either way the entry
      // keeps its messages.
      if (!h) {
        SysBeep(5);
        *keep = true;
      }
      return h;
    }
    case 2: {
      // Each byte is clamped into 0..127. For example, MSB 1 and LSB 5 make bank 133.
      const int32_t msb = ClampOrBeep(0, 127, GetDialogNumber(d->window, kMsbField));
      const int32_t lsb = ClampOrBeep(0, 127, GetDialogNumber(d->window, kLsbField));
      Handle h = NewBankMessages(msb * 128 + lsb, 0);
      *keep = h == nullptr;
      return h;
    }
    default: return nullptr;
  }
}

}  // namespace

Handle CopyTrackBankSelects(uint32_t start, uint32_t end) {
  // The track entry stores its event-list handle as a big-endian 32-bit value; without a current
  // track the result is null.
  Handle list = gCurrentTrack ? Handle(ReadU32BE(gCurrentTrack + kTrackEventList)) : Handle();
  if (!list || !IsValidHandle(list)) return Handle();
  std::vector<uint8_t> events;
  const uint32_t size = uint32_t(GetHandleSize(list));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + at;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    const uint32_t t = SeqEventTime(e);
    // The walk stops at a zero-length event, at time 0, or at the first event at or after end; no
    // event beyond that point is looked at.
    if (length == 0 || t == 0 || t >= end) break;
    // Only controller events for controller 0 (bank MSB) and controller 32 (bank LSB) at or after
    // start are copied.
    if (t >= start && SeqEventKind(e) == kKindController && (e[kEventData1] == 0 || e[kEventData1] == 32)) {
      events.insert(events.end(), e, e + length);
      // Each copy is moved to tick 1 and its flags byte is cleared; the track's own events stay
      // unchanged.
      SetSeqEventTime(events.data() + events.size() - length, 1);
      events[events.size() - length + kEventFlags] = 0;
    }
    at += length;
  }
  if (events.empty()) return Handle();
  // A zeroed end record of kEndRecordSize bytes closes the list.
  events.resize(events.size() + kEndRecordSize, 0);
  Handle h;
  return PtrToHand(events.data(), &h, Size(events.size())) == noErr ? h : Handle();
}

int32_t RunBankDialog(int32_t entry) {
  // An entry not in use returns 0 without showing the dialog.
  if (!IsAssignmentInUse(entry)) return 0;
  NibDialog d;
  int32_t result = 0;
  if (CreateNibDialog("Bank", &d, HandleBankEvent, kBankHelpId) == noErr) {
    NewNibDialogEventUPP(&d);
    ShowBank(&d, entry);
    if (RunNibDialogModal(&d, kMsbField, nullptr) == 1) {
      bool keep = false;
      Handle messages = ChosenMessages(&d, &keep);
      if (!keep) {
        // The old messages are disposed before the new ones are stored; a null new list leaves the
        // entry without messages.
        if (Handle old = AssignmentHandle(entry, kAssignmentBankMessages)) DisposeHandle(old);
        SetAssignmentHandle(entry, kAssignmentBankMessages, messages);
        result = 1;
      }
    }
  }
  // This runs even when creating the dialog failed.
  DisposeNibDialog(&d);
  return result;
}

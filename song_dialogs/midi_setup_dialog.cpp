/*
 * Runs the MIDI set-up nib dialog. Three bevel-button menus list the present MIDI sources or
 * destinations, checked from the current set-up. A choice in any menu toggles or selects that
 * endpoint by unique ID, then refills all three menus and their summaries. The set-up is copied
 * before the dialog opens. OK stores the time-stamp preference and calls ApplyMidiSetup, while any
 * other end puts the copy back.
 */
#include "song_dialogs/midi_setup_dialog.h"

#include "platform/controls/controls.h"
#include "platform/coremidi/midi_services.h"
#include "platform/menus/menus.h"
#include "base/error_report.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_setup_choices.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song_dialogs/instrument_dialog.h"

namespace {

constexpr int16_t kMidiSetupHelpId = 156;
constexpr int32_t kNoMidiErr = 66;
enum : int32_t {
  kInputsBevel = 4, kSyncInputBevel = 5, kSyncOutputsBevel = 6, kRestartButton = 13, kSetupAppButton = 14,
  kTimeStampBox = 15, kInputsSummary = 16, kSyncInputSummary = 17, kSyncOutputsSummary = 18,
};

// Makes the "no MIDI" report appear only once per run of the program.
bool gReportedNoMidi = false;

MenuRef BevelMenu(WindowRef window, int32_t bevelId) {
  ControlRef bevel = nullptr;
  MenuRef menu = nullptr;
  // Returns null when the view or its menu cannot be found.
  if (FindDialogView(window, bevelId, &bevel) != noErr || GetBevelButtonMenuHandle(bevel, &menu) != noErr) return nullptr;
  return menu;
}

// One item per present source (or destination), its unique ID as the item's reference, checked
// when chosen(id) says so.
void FillEndpointMenu(WindowRef window, int32_t bevelId, bool sources, bool (*chosen)(uint32_t)) {
  MenuRef menu = BevelMenu(window, bevelId);
  if (!menu) return;
  // The old items are removed first, so each refill starts from an empty menu.
  DeleteMenuItems(menu, 1, ItemCount(CountMenuItems(menu)));
  const ItemCount count = sources ? MIDIGetNumberOfSources() : MIDIGetNumberOfDestinations();
  for (ItemCount i = 0; i < count; ++i) {
    MIDIEndpointRef endpoint = sources ? MIDIGetSource(i) : MIDIGetDestination(i);
    uint8_t name[kMidiNameSize * 2];
    GetEndpointDisplayName(endpoint, name, int32_t(sizeof name));
    AppendMenuItemTextLiteral(menu, name);
    const MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
    const uint32_t id = GetEndpointUniqueID(endpoint);
    // The unique ID rides on the item, so ChosenId can map a choice back to its endpoint without
    // relying on the item's position.
    SetMenuItemRefCon(menu, item, id);
    CheckMenuItem(menu, item, chosen(id));
  }
  ControlRef bevel = nullptr;
  // The control's maximum follows the new item count.
  if (FindDialogView(window, bevelId, &bevel) == noErr) SetControl32BitMaximum(bevel, CountMenuItems(menu));
}

// ID 0 never counts as chosen.
bool IsSyncInput(uint32_t id) { return id != 0 && gMidiDriver.syncInput.uniqueId == id; }

void ShowChoices(WindowRef window) {
  FillEndpointMenu(window, kInputsBevel, true, IsMidiInputSource);
  FillEndpointMenu(window, kSyncInputBevel, true, IsSyncInput);
  FillEndpointMenu(window, kSyncOutputsBevel, false, IsMidiSyncOutput);
  SummarizeCheckedItems(window, kInputsBevel, kInputsSummary);
  SummarizeCheckedItems(window, kSyncInputBevel, kSyncInputSummary);
  SummarizeCheckedItems(window, kSyncOutputsBevel, kSyncOutputsSummary);
}

// The unique ID of the item just chosen in a bevel's menu; 0 when none.
uint32_t ChosenId(WindowRef window, int32_t bevelId) {
  ControlRef bevel = nullptr;
  SInt16 item = 0;
  MenuRef menu = BevelMenu(window, bevelId);
  if (!menu || FindDialogView(window, bevelId, &bevel) != noErr || GetBevelButtonMenuValue(bevel, &item) != noErr)
    return 0;
  URefCon id = 0;
  // An item outside 1..count, or one without a reference, yields 0.
  if (item < 1 || item > CountMenuItems(menu) || GetMenuItemRefCon(menu, MenuItemIndex(item), &id) != noErr) return 0;
  return uint32_t(id);
}

void TakeChoice(WindowRef window, int32_t bevelId) {
  const uint32_t id = ChosenId(window, bevelId);
  // Inputs and sync outputs toggle, while the sync input is a single choice. Any bevel other than
  // the first two is treated as the sync outputs.
  if (bevelId == kInputsBevel) ToggleMidiInputSource(id);
  else if (bevelId == kSyncInputBevel) ChooseMidiSyncInput(id);
  else ToggleMidiSyncOutput(id);
  ShowChoices(window);
}

OSStatus HandleMidiSetupEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  // paramErr from the shared handler is passed on as not handled. Only command events that the
  // shared handler left unhandled reach the switch.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  switch (d->command.commandID) {
    case kInputsBevel: case kSyncInputBevel: case kSyncOutputsBevel:
      TakeChoice(d->window, int32_t(d->command.commandID));
      return noErr;
    case kRestartButton:
      RestartMidiServices();  // the device sets are read afresh whenever a drum set is loaded
      ShowChoices(d->window);
      return noErr;
    case kSetupAppButton:
      if (OSStatus s = LaunchMidiSetupApplication(); s != noErr) ReportError(s);
      return noErr;
    // The time-stamp box is left to toggle by itself; its value is read only when OK ends the
    // dialog.
    case kTimeStampBox: return noErr;
    default: return eventNotHandledErr;
  }
}

}  // namespace

int32_t RunMidiSetupDialog() {
  // Reports once when the driver has neither sources nor destinations, and the dialog still opens.
  if (gMidiDriver.sourceCount == 0 && gMidiDriver.destinationCount == 0 && !gReportedNoMidi) {
    gReportedNoMidi = true;
    ReportError(kNoMidiErr);
  }
  MidiSetupCopy before;
  CopyMidiSetup(&before);
  NibDialog d;
  int32_t result = 0;
  if (CreateNibDialog("MidiSetup", &d, HandleMidiSetupEvent, kMidiSetupHelpId) == noErr) {
    ShowChoices(d.window);
    SetDialogViewValue(d.window, kTimeStampBox, (gMidiPrefs & kMidiPrefHostTimeStamps) ? 1 : 0);
    result = RunNibDialogModal(&d, 0, nullptr) == 1 ? 1 : 0;
    if (result) {
      if (GetDialogViewValue(d.window, kTimeStampBox)) gMidiPrefs |= kMidiPrefHostTimeStamps;
      else gMidiPrefs &= uint16_t(~kMidiPrefHostTimeStamps);
      if (OSErr err = ApplyMidiSetup(); err != noErr) ReportError(err);
    } else {
      RestoreMidiSetup(before);
    }
  }
  // Disposal runs even when creation failed.
  DisposeNibDialog(&d);
  return result;
}

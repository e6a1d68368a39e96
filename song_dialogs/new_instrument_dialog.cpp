/*
 * Runs the "NewIns" dialog, which adds instruments in up to three groups plus a number of aux
 * busses, or replaces the MIDI instruments with ones made from the ports. Each group has an
 * output, a count, a name and a first channel. SetUpGroups seeds the working copy and WriteFields
 * puts it into the controls. While the dialog runs, the event handler takes pop-up choices and
 * tracks the focused number field for the arrows. On OK, ReadChoices reads everything back and
 * ApplyNewInstruments runs as one instrument-table step. gNewInstrumentDevice carries the first
 * group's output between runs, and gNewInstrumentSettings carries the radio and the group boxes.
 */
#include "song_dialogs/new_instrument_dialog.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "platform/controls/controls.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "base/arithmetic.h"
#include "base/audio_driver_lookup.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/window_sizing.h"
#include "song_dialogs/output_choices.h"
#include "sequencer/midi/port_instruments.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_bindings.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"

// Holds the device kind and port of the first group.
uint8_t gNewInstrumentDevice[2] = {kDeviceKindMidiPort, 0};

namespace {

constexpr int16_t kNewInstrumentHelpId = 137;
constexpr int32_t kGroups = 3;
enum : int32_t {
  kFirstGroupPopup = 3, kAuxPopup = 6, kAddRadio = 7, kReplaceRadio = 8, kFirstGroupBox = 9,
  kFirstCountField = 12, kArrows = 21, kReplaceTableBox = 32, kAuxCountField = 33,
};
// The kind and port arrays have four parts: the three groups, with the aux busses at index 3.
constexpr int32_t kAuxPart = 3;
constexpr int32_t kMaxCount = 64;
constexpr int32_t kChannelSlots = 64;

// The fields come in threes from 12 (count, name, channel): group 0 uses 12..14, group 1 uses
// 15..17 and group 2 uses 18..20.
int32_t CountField(int32_t g) { return kFirstCountField + 3 * g; }
int32_t NameField(int32_t g) { return kFirstCountField + 1 + 3 * g; }
int32_t ChannelField(int32_t g) { return kFirstCountField + 2 + 3 * g; }

// The dialog's working copy: per group (and the aux busses as part 3) an output, a count and
// a first channel.
struct NewInstrumentDialog {
  NibDialog base;
  uint8_t kind[4], port[4];
  uint8_t count[kGroups], channel[kGroups];
};

// Output pairs of the engine's driver of that id, -1 when there is no such driver.
int32_t DriverPairs(uint8_t kind) {
  // Walks the gOutputDevices list. A driver without CountOutputPairs counts as 0 pairs.
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->driverId == kind) return d->CountOutputPairs ? d->CountOutputPairs() : 0;
  return -1;
}

// An output the table cannot use now: a MIDI port that is absent or past the table, or a port
// past its driver's pairs.
bool IsOutputUnavailable(uint8_t kind, uint8_t port) {
  // A MIDI port is unavailable when it is past gPortCount or its name starts with '['. A kind with
  // no audio driver entry is treated as available.
  if (kind == kDeviceKindMidiPort) {
    if (port >= gPortCount) return true;
    Str255 name;
    GetPortEntryName(port, name);
    return name[0] > 0 && name[1] == '[';
  }
  if (!HasAudioDriverEntry(kind)) return false;
  int32_t pairs = DriverPairs(kind);
  return pairs >= 0 && port >= pairs;
}

void SetUpGroups(NewInstrumentDialog* d, uint8_t deviceKind, uint8_t port) {
  for (int32_t g = 0; g < kGroups; ++g) {
    d->kind[g] = gNewInstrumentDevice[0], d->port[g] = gNewInstrumentDevice[1];
    // Every group starts from the remembered output, but only the first group starts with a count
    // of 1.
    d->count[g] = g == 0 ? 1 : 0;
    d->channel[g] = 0;
  }
  d->kind[kAuxPart] = gDefaultInstrumentDevice[0], d->port[kAuxPart] = gDefaultInstrumentDevice[1];
  if (gAuxBusCount > 0) {
    // With busses present, the aux output comes from the first record after the instruments.
    const uint8_t* bus = GetInstrumentRecord(gInstrumentCount);
    d->kind[kAuxPart] = bus[kInstDeviceKinds], d->port[kAuxPart] = bus[kInstPorts];
  }
  // A device passed in overrides the first group and takes its first free channel; 64, meaning
  // none is free, leaves channel 0.
  if (deviceKind != kDeviceKindNoOutput) {
    d->kind[0] = deviceKind, d->port[0] = port;
    int32_t free = FindFreeDeviceChannel(deviceKind, port);
    if (free < kChannelSlots) d->channel[0] = uint8_t(free);
  }
  ValidateAuxOutput(&d->kind[kAuxPart], &d->port[kAuxPart]);
  // Any group output that is now unavailable falls back to the default device.
  for (int32_t g = 0; g < kGroups; ++g)
    if (IsOutputUnavailable(d->kind[g], d->port[g]))
      d->kind[g] = gDefaultInstrumentDevice[0], d->port[g] = gDefaultInstrumentDevice[1];
}

void FillPopup(NewInstrumentDialog* d, int32_t id, int32_t part, uint8_t mask) {
  gOutputChoiceKind = d->kind[part], gOutputChoicePort = d->port[part];
  FillOutputPopup(d->base.window, id, mask);
}

void WriteFields(NewInstrumentDialog* d, uint8_t deviceKind) {
  WindowRef w = d->base.window;
  bool fromMenu = deviceKind == kDeviceKindNoOutput;
  // Opened from the menu (no device passed in), the dialog uses the remembered settings; otherwise
  // 0x02, which means Add with only the first group checked. Bit 0 is the replace radio and bits
  // 1..3 are the group boxes.
  uint8_t s = fromMenu ? gNewInstrumentSettings : 0x02;
  SetDialogRadioGroup(w, kAddRadio, kReplaceRadio, (s & 1) ? kReplaceRadio : kAddRadio);
  Str255 empty = {0};
  for (int32_t g = 0; g < kGroups; ++g) {
    SetDialogViewValue(w, kFirstGroupBox + g, (s >> (g + 1)) & 1);
    SetDialogFieldNumber(&d->base, d->count[g] & 31, CountField(g));
    SetDialogFieldText(&d->base, empty, NameField(g));
    // The channel shows only its low four bits, plus 1, so a stored 17 shows as 2.
    SetDialogFieldNumber(&d->base, (d->channel[g] & 15) + 1, ChannelField(g));
    FillPopup(d, kFirstGroupPopup + g, g, kInstrumentOutputMask);
  }
  SetDialogFieldNumber(&d->base, gAuxBusCount, kAuxCountField);
  FillPopup(d, kAuxPopup, kAuxPart, kBusOutputMask);
}

// Choosing an output also moves the channel to the first free one on that output, checks the
// group's box and raises a count below 1 to 1.
void ChooseGroupOutput(NewInstrumentDialog* d, int32_t p) {
  WindowRef w = d->base.window;
  gOutputChoiceMask = kInstrumentOutputMask;
  if (!TakeOutputPopupChoice(w, kFirstGroupPopup + p)) return;
  d->kind[p] = gOutputChoiceKind, d->port[p] = gOutputChoicePort;
  int32_t free = FindFreeDeviceChannel(d->kind[p], d->port[p]);
  if (free < kChannelSlots) {
    d->channel[p] = uint8_t(free);
    SetDialogFieldNumber(&d->base, free + 1, ChannelField(p));
  }
  SetDialogViewValue(w, kFirstGroupBox + p, 1);
  if (GetDialogNumber(w, CountField(p)) < 1) SetDialogFieldNumber(&d->base, 1, CountField(p));
}

void ChooseAuxOutput(NewInstrumentDialog* d) {
  gOutputChoiceMask = kBusOutputMask;
  if (TakeOutputPopupChoice(d->base.window, kAuxPopup))
    d->kind[kAuxPart] = gOutputChoiceKind, d->port[kAuxPart] = gOutputChoicePort;
}

bool IsNumberField(UInt32 id) {
  if (id == UInt32(kAuxCountField)) return true;
  if (id < UInt32(kFirstCountField) || id > UInt32(ChannelField(kGroups - 1))) return false;
  // The aux count and ids 12..20 count as number fields, except the name fields: 13 leaves
  // remainder 1 and is a name field, while 14 leaves 2 and counts.
  return (id - kFirstCountField) % 3 != 1;
}

OSStatus HandleNewInstrumentEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NewInstrumentDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  // Commands 3..5 are the group pop-ups and 6 is the aux pop-up. Number fields only record the
  // focus, so the arrows know which field to step.
  if (command >= UInt32(kFirstGroupPopup) && command < UInt32(kFirstGroupPopup + kGroups))
    ChooseGroupOutput(d, int32_t(command) - kFirstGroupPopup);
  else if (command == UInt32(kAuxPopup)) ChooseAuxOutput(d);
  else if (IsNumberField(command)) gDialogFocusItem = command;
  else if (command == UInt32(kAddRadio) || command == UInt32(kReplaceRadio))
    SetDialogRadioGroupFromRange(d->base.window, kAddRadio, kReplaceRadio);
  else return eventNotHandledErr;
  return noErr;
}

void StepFocusedField(ControlRef control, ControlPartCode part) {
  // When the focus is not a number field, the arrows step the first count field.
  if (!IsNumberField(gDialogFocusItem)) gDialogFocusItem = kFirstCountField;
  StepDialogArrowField(control, part);
}

// The dialog's choices read back when OK ended it (numbers out of range beep and are held
// at the nearest end).
struct NewInstrumentChoices {
  NewInstrumentDialog* d;
  uint8_t settings;
  int32_t auxCount;
  bool replaceTable;
  int32_t firstNew;
  uint8_t name[kGroups][256];
};

void ReadChoices(NewInstrumentDialog* d, NewInstrumentChoices* c) {
  WindowRef w = d->base.window;
  c->d = d;
  for (int32_t g = 0; g < kGroups; ++g) {
    // Each group's pop-up is read again whether or not it was changed during the dialog.
    gOutputChoiceMask = kInstrumentOutputMask;
    if (TakeOutputPopupChoice(w, kFirstGroupPopup + g)) d->kind[g] = gOutputChoiceKind, d->port[g] = gOutputChoicePort;
  }
  ChooseAuxOutput(d);
  // Out-of-range values beep and are clamped: 0..2 aux busses, 0..64 per group, and the typed
  // 1-based channel becomes 0..63.
  c->auxCount = ClampOrBeep(0, 2, GetDialogNumber(w, kAuxCountField));
  c->settings = GetDialogViewValue(w, kReplaceRadio) ? 1 : 0;
  for (int32_t g = 0; g < kGroups; ++g) {
    if (GetDialogViewValue(w, kFirstGroupBox + g)) c->settings |= uint8_t(2 << g);
    d->count[g] = uint8_t(ClampOrBeep(0, kMaxCount, GetDialogNumber(w, CountField(g))));
    d->channel[g] = uint8_t(ClampOrBeep(0, kChannelSlots - 1, GetDialogNumber(w, ChannelField(g)) - 1));
    GetDialogText(w, NameField(g));
    // The name is cut to 255 characters.
    CopyPString(gStringBuffer, c->name[g], 255);
  }
  c->replaceTable = GetDialogViewValue(w, kReplaceTableBox) != 0;
  c->firstNew = 0;
}

uint16_t PortValueOf(uint8_t kind, uint8_t port) {
  uint16_t id = 0, state = 0;
  // Only MIDI ports have an ID; every other kind gives 0.
  if (kind == kDeviceKindMidiPort) GetPortEntry(port, &id, &state);
  return id;
}

void ReleaseEveryEntry() {
  // The loop runs to count + aux inclusive, so the aux bus records and the record after them are
  // released as well.
  for (int32_t i = 0; i <= gInstrumentCount + gAuxBusCount; ++i) DisposeInstrumentResources(GetInstrumentRecord(i));
}

constexpr int32_t kTableNotGrown = -2;

// Creates the instruments of the enabled groups after the table's instruments (or, with
// replace, in place of them); the index of the first, -1 when none was made, kTableNotGrown
// (the user told, nothing changed) when the table could not take them.
int32_t CreateInstrumentsFromDialog(const NewInstrumentChoices* c, bool replace) {
  const NewInstrumentDialog* d = c->d;
  int32_t total = 0;
  for (int32_t g = 0; g < kGroups; ++g)
    if (c->settings & (2 << g)) total += d->count[g];
  // When no enabled group has a count, -1 comes back and the table is not touched.
  if (total == 0) return -1;
  int32_t start = replace ? 0 : gInstrumentCount;
  Handle tail;
  int32_t clamped = 0;
  // Replacing, the table is first made as large as either table needs, so that a table that
  // cannot grow leaves the old instruments as they were.
  OSErr err = noErr;
  if (replace) err = ResizeInstrumentTable(std::max(total, gInstrumentCount), &tail, &clamped, gAuxBusCount);
  // The aux and master entries handed out in tail by the resize are put back after each attempt:
  // here after the first resize, on a second failure, or after the new records are written.
  if (replace) RestoreAuxAndMasterEntries(tail);
  if (err == noErr) {
    if (replace) ReleaseEveryEntry();
    err = ResizeInstrumentTable(start + total, &tail, &clamped, gAuxBusCount);
    if (err != noErr) RestoreAuxAndMasterEntries(tail);
  }
  if (err != noErr) {
    TellInstrumentTableFailed(err, "The new instruments could not be added", "The instruments stay as they were.");
    return kTableNotGrown;
  }
  int32_t slot = start;
  for (int32_t g = 0; g < kGroups; ++g) {
    if (!(c->settings & (2 << g))) continue;
    // slot stops at clamped, the size the table actually took. Channels rise from the group's
    // first channel, so channel 3 with count 4 gives 3, 4, 5 and 6. An empty name passes null.
    for (int32_t k = 0; k < d->count[g] && slot < clamped; ++k, ++slot)
      InitInstrumentRecord(GetInstrumentRecord(slot), uint8_t(d->channel[g] + k), d->kind[g], d->port[g],
                           c->name[g][0] ? c->name[g] : nullptr, PortValueOf(d->kind[g], d->port[g]));
  }
  RestoreAuxAndMasterEntries(tail);
  // Returns start only when at least one record was written.
  return slot > start ? start : -1;
}

void ReplaceMidiInstruments(NewInstrumentChoices* c) {
  Handle saved;
  // The track outputs are saved around the delete-and-recreate and put back only when the save
  // succeeded and produced a handle.
  bool kept = SaveTrackOutputs(&saved, 0) == noErr && saved;
  DeleteMidiInstruments();
  int32_t remaining = gInstrumentCount;
  CreateInstrumentsFromPorts(kDeviceKindMidiPort, 0, false);
  if (kept) RestoreTrackOutputs(saved, false);
  // firstNew is 1-based, and 0 when no instrument was added.
  c->firstNew = gInstrumentCount > remaining ? remaining + 1 : 0;
}

int32_t ApplyNewInstruments(void* context) {
  auto* c = static_cast<NewInstrumentChoices*>(context);
  int32_t oldCount = gInstrumentCount;
  // The processor flags taken here are handed back on both exits.
  uint8_t held = TakeRealtimeProcessorFlags();
  if (c->settings & 1) {
    ReplaceMidiInstruments(c);
  } else {
    int32_t first = CreateInstrumentsFromDialog(c, c->replaceTable);
    c->firstNew = first >= 0 ? first + 1 : 0;
    // When the table could not grow, the aux busses, redraw and modified mark are all skipped.
    if (first == kTableNotGrown) {
      ClampProcessorInstruments(held);
      return 1;
    }
  }
  if (OSErr err = SetAuxBusCount(c->auxCount, c->d->kind[kAuxPart], c->d->port[kAuxPart], true); err != noErr)
    TellInstrumentTableFailed(err, "The aux busses could not be added", "The busses stay as they were.");
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    ResolveInstrumentParts(r, r[kInstPartMask]);
  }
  ClampProcessorInstruments(held);
  RebuildInstrumentState();
  SetSongModified();
  SizeInstrumentWindowToContent();
  InvalidateTrackWindow();
  // Without a change in count, and without a table replace, nothing new is reported.
  if (gInstrumentCount == oldCount && !c->replaceTable) c->firstNew = 0;
  return 1;
}

int32_t RunDialog(NewInstrumentDialog* d, uint8_t deviceKind, uint8_t port) {
  SetUpGroups(d, deviceKind, port);
  NewNibDialogEventUPP(&d->base);
  WriteFields(d, deviceKind);
  ControlRef arrows = nullptr;
  if (FindDialogView(d->base.window, kArrows, &arrows) == noErr)
    SetDialogControlAction(&d->base, arrows, StepFocusedField);
  gDialogFocusItem = kFirstCountField;
  int32_t ok = RunNibDialogModal(&d->base, kFirstCountField, TrackNibDialogCursor);
  int32_t result = 0;
  if (ok == 1) {
    NewInstrumentChoices choices;
    // Playback state is reset before the choices are read and applied.
    ResetPlaybackState(0);
    ReadChoices(d, &choices);
    gNewInstrumentSettings = choices.settings;
    RunInstrumentTableStep(ApplyNewInstruments, &choices);
    result = choices.firstNew;
  }
  // The first group's output is remembered even after Cancel.
  gNewInstrumentDevice[0] = d->kind[0], gNewInstrumentDevice[1] = d->port[0];
  // Disposes the output menus of pop-ups 3..6.
  for (int32_t id = kFirstGroupPopup; id <= kAuxPopup; ++id) DisposeOutputPopupMenu(d->base.window, id);
  return result;
}

}  // namespace

// Marks the channels used by every enabled part on that kind and port, masked to 0..63, and
// returns the lowest unused one. With channels 0, 1 and 3 used, it returns 2; with all 64 used, it
// returns 64.
int32_t FindFreeDeviceChannel(uint8_t kind, uint8_t port) {
  bool used[kChannelSlots] = {};
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* r = GetInstrumentRecord(i);
    for (int32_t p = 0; p < kInstrumentParts; ++p)
      if ((r[kInstPartMask] & (1 << p)) && r[kInstDeviceKinds + p] == kind && r[kInstPorts + p] == port)
        used[r[kInstChannels + p] & (kChannelSlots - 1)] = true;
  }
  int32_t ch = 0;
  while (ch < kChannelSlots && used[ch]) ++ch;
  return ch;
}

void ValidateAuxOutput(uint8_t* kind, uint8_t* port) {
  int32_t pairs = DriverPairs(*kind);
  // An aux kind with no pairs, or no driver, is replaced by the default kind. A port past that
  // kind's pairs becomes the default port, while -1 (still no driver) leaves the port alone.
  if (pairs <= 0) {
    *kind = gDefaultInstrumentDevice[0];
    pairs = DriverPairs(*kind);
  }
  if (pairs >= 0 && *port >= pairs) *port = gDefaultInstrumentDevice[1];
}

int32_t RunNewInstrumentDialog(uint8_t deviceKind, uint8_t port) {
  NewInstrumentDialog d;
  // A second call while the dialog is running returns 0 at once.
  static bool running = false;
  if (running) return 0;
  running = true;
  OSStatus err = CreateNibDialog("NewIns", &d.base, HandleNewInstrumentEvent, kNewInstrumentHelpId);
  int32_t result = err == noErr ? RunDialog(&d, deviceKind, port) : 0;
  DisposeNibDialog(&d.base);
  running = false;
  return result;
}

/*
 * Keeps the MIDI set-up dialog's choices in the shared gMidiDriver state and gMidiPrefs, each
 * toggled by a source's or destination's unique ID. CopyMidiSetup and RestoreMidiSetup take and
 * put back a whole snapshot, so the dialog can change the live state and undo it on cancel.
 * ApplyMidiSetup commits the choices: it disconnects, resolves, saves, installs and reconnects, in
 * that order.
 */
#include "sequencer/midi/midi_setup_choices.h"

#include <cstring>
#include <string>

#include "platform/coremidi/midi_services.h"
#include "platform/system/launch_services.h"
#include "sequencer/midi/midi_setup_file.h"

namespace {

constexpr OSType kMidiSetupCreator = FourCC("AMDS");

// Empties input slot n by zeroing its entry and its name buffer, so FreeInput sees the slot as
// free.
void ClearInput(int32_t n) {
  gMidiDriver.inputs[n] = MidiEndpointEntry{};
  std::memset(gMidiDriver.names[n], 0, kMidiNameSize);
}

// The first slot whose unique ID is 0, or -1 when all kMidiInputCount are taken.
int32_t FreeInput() {
  for (int32_t n = 0; n < kMidiInputCount; ++n)
    if (gMidiDriver.inputs[n].uniqueId == 0) return n;
  return -1;
}

}  // namespace

// Copies the same fields that RestoreMidiSetup writes back.
void CopyMidiSetup(MidiSetupCopy* copy) {
  std::memcpy(copy->inputs, gMidiDriver.inputs, sizeof copy->inputs);
  std::memcpy(copy->names, gMidiDriver.names, sizeof copy->names);
  copy->syncInput = gMidiDriver.syncInput;
  std::memcpy(copy->syncOutputs, gMidiDriver.syncOutputs, sizeof copy->syncOutputs);
  copy->prefs = gMidiPrefs;
}

void RestoreMidiSetup(const MidiSetupCopy& copy) {
  std::memcpy(gMidiDriver.inputs, copy.inputs, sizeof copy.inputs);
  std::memcpy(gMidiDriver.names, copy.names, sizeof copy.names);
  gMidiDriver.syncInput = copy.syncInput;
  std::memcpy(gMidiDriver.syncOutputs, copy.syncOutputs, sizeof copy.syncOutputs);
  gMidiPrefs = copy.prefs;
}

bool IsMidiInputSource(uint32_t uniqueId) {
  for (const MidiEndpointEntry& in : gMidiDriver.inputs)
    if (uniqueId && in.uniqueId == uniqueId) return true;
  return false;
}

uint32_t NameHashId(ConstStr255Param name, bool unique) {
  constexpr uint32_t kHashFactor = 13;
  uint32_t sum = 0;
  // name is length-prefixed: for "AB", sum = 65 + 66 = 131, giving id 1703.
  for (int32_t i = 1; i <= name[0]; ++i) sum += name[i];
  uint32_t id = kHashFactor * sum;
  while (unique && IsMidiInputSource(id)) ++id;
  return id;
}

bool IsMidiSyncOutput(uint32_t uniqueId) {
  for (const MidiEndpointEntry& out : gMidiDriver.syncOutputs)
    if (uniqueId && out.uniqueId == uniqueId) return true;
  return false;
}

void ToggleMidiInputSource(uint32_t uniqueId) {
  if (uniqueId == 0) return;
  for (int32_t n = 0; n < kMidiInputCount; ++n) {
    // A source already in a slot is switched off rather than added twice.
    if (gMidiDriver.inputs[n].uniqueId != uniqueId) continue;
    ClearInput(n);
    return;
  }
  int32_t n = FreeInput();
  if (n < 0) {
    // All slots are full: slots whose source no longer resolves are cleared to make room.
    for (int32_t k = 0; k < kMidiInputCount; ++k)
      if (!FindEndpointByUniqueID(gMidiDriver.inputs[k].uniqueId, kMIDIObjectType_Source)) ClearInput(k);
    n = FreeInput();
  }
  // Still full: the last slot is overwritten.
  SetMidiInput(n < 0 ? kMidiInputCount - 1 : n, uniqueId);
}

void ToggleMidiSyncOutput(uint32_t uniqueId) {
  if (uniqueId == 0) return;
  for (MidiEndpointEntry& out : gMidiDriver.syncOutputs) {
    if (out.uniqueId != uniqueId) continue;
    out = MidiEndpointEntry{};
    return;
  }
  // Falls back to the last slot unless a free one is found.
  MidiEndpointEntry* slot = &gMidiDriver.syncOutputs[kMidiSyncOutputCount - 1];
  for (MidiEndpointEntry& out : gMidiDriver.syncOutputs)
    if (out.uniqueId == 0) {
      slot = &out;
      break;
    }
  slot->uniqueId = uniqueId;
  slot->endpoint = FindEndpointByUniqueID(uniqueId, kMIDIObjectType_Destination);
  // The new output starts with no flags; its endpoint is resolved now, not on apply.
  slot->flags = 0;
}

void ChooseMidiSyncInput(uint32_t uniqueId) {
  // Choosing the current sync input again turns it off by choosing ID 0.
  if (uniqueId != 0 && gMidiDriver.syncInput.uniqueId == uniqueId) uniqueId = 0;
  gMidiDriver.syncInput = MidiEndpointEntry{};
  gMidiDriver.syncInput.uniqueId = uniqueId;
  gMidiDriver.syncInput.endpoint = FindEndpointByUniqueID(uniqueId, kMIDIObjectType_Source);
}

OSStatus RestartMidiServices() {
  OSStatus s = MIDIRestart();
  // A set-up-changed notification is built by hand and run through the driver's own handler, which
  // then recounts the endpoints; the restart's status is returned even so.
  MIDINotification changed{kMIDIMsgSetupChanged, sizeof(MIDINotification)};
  HandleMidiNotification(&changed, &gMidiDriver);
  CountMidiEndpoints();
  return s;
}

OSStatus LaunchMidiSetupApplication() {
  std::string path;
  OSStatus s = LSFindApplicationForInfo(kMidiSetupCreator, &path);
  // A failed lookup's error is returned without launching.
  return s != noErr ? s : LaunchApplication(path);
}

OSErr ApplyMidiSetup() {
  // Sources are disconnected before endpoints change and reconnected last; the save's error is
  // returned only after the reconnect.
  DisconnectMidiSources();
  ResolveMidiEndpoints();
  OSErr saved = SaveMidiSetup();
  InstallSyncOutputs();
  ConnectMidiSources();
  return saved;
}

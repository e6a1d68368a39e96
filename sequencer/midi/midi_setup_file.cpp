/*
 * Converts the driver's MIDI set-up to and from a big-endian byte image and keeps it as a resource
 * in the preferences file. WriteMidiSetupImage and ReadMidiSetupImage fix the layout: eight
 * 12-byte input entries, the sync input, four sync outputs, the notification bits, then the input
 * names. LoadMidiSetup and LoadSavedPortTable go through TakeSettingsHandle, which switches to the
 * preferences file and always switches back. FindMovedSources runs after a load and matches inputs
 * whose unique IDs no longer resolve to a source of the same display name.
 */
#include "sequencer/midi/midi_setup_file.h"

#include <cstring>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "song/instruments/midi_port_table.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"

namespace {

// Offsets in the image: inputs 24..119 (8 × 12), sync input 120..131, sync outputs 132..179 (4 ×
// 12), the 16-bit bits at 182..183, the names from 186.
constexpr int32_t kInputsAt = 24, kSyncAt = 120, kSyncOutputsAt = 132, kBitsAt = 182, kNamesAt = 186;
constexpr int32_t kEntryBytes = 12;

void WriteEntry(uint8_t* p, const MidiEndpointEntry& e) {
  WriteU32BE(p, e.uniqueId);
  // The endpoint is written but never read back.
  WriteU32BE(p + 4, e.endpoint);
  WriteU32BE(p + 8, e.flags);
}

void ReadEntry(const uint8_t* p, MidiEndpointEntry* e) {
  e->uniqueId = ReadU32BE(p);
  // The endpoint is always reset to 0, because references from an earlier run are stale; only the
  // unique ID and the flags survive.
  e->endpoint = 0;
  e->flags = ReadU32BE(p + 8);
}

}  // namespace

void WriteMidiSetupImage(uint8_t* image) {
  // Clearing first leaves every unused byte and gap in the image at zero.
  std::memset(image, 0, kMidiSetupSize);
  for (int32_t i = 0; i < kMidiInputCount; ++i) WriteEntry(image + kInputsAt + i * kEntryBytes, gMidiDriver.inputs[i]);
  WriteEntry(image + kSyncAt, gMidiDriver.syncInput);
  for (int32_t i = 0; i < kMidiSyncOutputCount; ++i)
    WriteEntry(image + kSyncOutputsAt + i * kEntryBytes, gMidiDriver.syncOutputs[i]);
  WriteU16BE(image + kBitsAt, gMidiDriver.notificationBits.load());
  for (int32_t i = 0; i < kMidiInputCount; ++i) {
    const uint8_t* name = gMidiDriver.names[i];
    uint8_t* out = image + kNamesAt + i * kMidiNameSize;
    // Clamps the length so a name never overruns its kMidiNameSize slot.
    uint8_t n = name[0] < kMidiNameSize ? name[0] : kMidiNameSize - 1;
    out[0] = n;
    std::memcpy(out + 1, name + 1, n);
  }
}

bool ReadMidiSetupImage(const uint8_t* image, int32_t size) {
  // Any size other than the two known ones is refused before the driver state is touched.
  if (!image || (size != kMidiSetupSize && size != kMidiSetupOldSize)) return false;
  for (int32_t i = 0; i < kMidiInputCount; ++i) ReadEntry(image + kInputsAt + i * kEntryBytes, &gMidiDriver.inputs[i]);
  ReadEntry(image + kSyncAt, &gMidiDriver.syncInput);
  for (int32_t i = 0; i < kMidiSyncOutputCount; ++i)
    ReadEntry(image + kSyncOutputsAt + i * kEntryBytes, &gMidiDriver.syncOutputs[i]);
  // Notification bits from the image are ignored; they always restart at zero.
  gMidiDriver.notificationBits.store(0);
  // The 184-byte form ends right after the notification bits (182 + 2), so names are read only
  // from the full image; with the old form the names already in memory stay.
  if (size == kMidiSetupSize) {
    for (int32_t i = 0; i < kMidiInputCount; ++i) {
      const uint8_t* in = image + kNamesAt + i * kMidiNameSize;
      uint8_t n = in[0] < kMidiNameSize ? in[0] : kMidiNameSize - 1;
      std::memset(gMidiDriver.names[i], 0, kMidiNameSize);
      gMidiDriver.names[i][0] = n;
      std::memcpy(gMidiDriver.names[i] + 1, in + 1, n);
    }
  }
  return true;
}

namespace {

// Hands the preferences file's 'BMID' id to take; false when the file is not open, the
// resource is absent or take refused it.
template <typename Take>
bool TakeSettingsHandle(int16_t id, Take take) {
  if (gPrefsResFile == -1) return false;
  // Remembers the current resource file so it is restored on every path, including when the
  // preferences file cannot be selected.
  SInt16 saved = CurResFile();
  bool taken = false;
  if (UsePrefsResFile() == noErr) {
    Handle h = Get1Resource(kSettingsResType, id);
    // A handle with no data (*h null) is treated as absent.
    if (h && *h) {
      taken = take(h);
      ReleaseResource(h);
    }
  }
  UseResFile(saved);
  return taken;
}

}  // namespace

bool LoadMidiSetup() {
  return TakeSettingsHandle(kMidiSetupResId, [](Handle h) {
    return ReadMidiSetupImage(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)));
  });
}

bool LoadSavedPortTable() {
  return TakeSettingsHandle(kPortTableResId,
                            [](Handle h) { return AdoptPortTable(h, int32_t(GetHandleSize(h) / kPortEntrySize)); });
}

OSErr SaveMidiSetup() {
  // A zeroed handle of the full size, so the new form with names is always saved.
  Handle h = NewHandleClear(kMidiSetupSize);
  if (!h) return memFullErr;
  WriteMidiSetupImage(reinterpret_cast<uint8_t*>(*h));
  static const unsigned char kName[] = "\004OSXM";
  OSErr err = WriteBMIDResource(&h, kMidiSetupResId, kName, true);
  DisposeHandle(h);
  return err;
}

bool FindMovedSources() {
  bool moved = false;
  for (int32_t i = 0; i < kMidiInputCount; ++i) {
    MidiEndpointEntry& in = gMidiDriver.inputs[i];
    const uint8_t* saved = gMidiDriver.names[i];
    // Only inputs that have an ID, whose source is gone and that have a saved name are searched
    // for.
    if (!in.uniqueId || FindEndpointByUniqueID(in.uniqueId, kMIDIObjectType_Source) || saved[0] == 0) continue;
    for (ItemCount s = 0; s < MIDIGetNumberOfSources(); ++s) {
      uint8_t name[kMidiNameSize] = {};
      GetEndpointDisplayName(MIDIGetSource(s), name, kMidiNameSize);
      // Names are compared by length byte and then by characters, exactly and case-sensitively.
      if (name[0] != saved[0] || std::memcmp(name + 1, saved + 1, name[0]) != 0) continue;
      uint32_t id = GetEndpointUniqueID(MIDIGetSource(s));
      bool taken = false;
      // A source already taken by an earlier input is skipped, so two slots are not moved onto the
      // same source.
      for (int32_t k = 0; k < i; ++k) taken |= gMidiDriver.inputs[k].uniqueId == id;
      if (taken) continue;
      // Only the unique ID moves; the endpoint is left for a later resolve.
      in.uniqueId = id;
      moved = true;
      break;
    }
  }
  return moved;
}
